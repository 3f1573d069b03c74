// The private folder a test or benchmark program runs in (private_folder.cpp, linked into every
// test and benchmark program).
#pragma once
#include <string>

namespace qvtest {

// Removes a folder and everything in it, first making everything writable again, in case a test
// took permissions away.
void RemoveFolder(const std::string& folder);

// Gives the case about to run a fresh set of folders of its own inside the private folder.
void BeginCaseFolders();
// Removes the case's folders, points the variables back at the program's own and returns to the
// working folder the program started in.
void EndCaseFolders();

}  // namespace qvtest
