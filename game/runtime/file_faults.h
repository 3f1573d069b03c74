// What the program tells the user about its files: a data folder that does not hold the game, a
// database, option file, archive, font or model that is missing or does not read whole, a save
// that was not written, a save slot that is damaged. Every message goes to the debug log too.
#pragma once
#include <string>

#include "win32/msgbox.h"

// Before anything else starts (the program's entry): changes into `dataDir` when one was given,
// then checks that the folder holds the game: the database "Veltrane.dat", the archives and the
// fonts. What is wrong is told in one message box and logged; the log lines are also appended to
// `log` (the program empties its log when it starts and writes them again). False when the
// program must not start: the folder cannot be used; the game (or `--data`) without the database;
// the game with an archive or a font missing or damaged. The editor is told about archives and
// fonts and starts all the same, and without `--data` it starts in a folder that has no database
// yet (a new one).
bool EnterDataFolder(const char* dataDir, bool editor, std::string* log = nullptr);

// Each line of `text` into the debug log.
void LogLines(const std::string& text);

// A message box over `owner` (UTF-8 text; the caption names the program), its text also written
// to the debug log. The button chosen.
int ShowUserMessage(HWND owner, const std::string& caption, const std::string& text, UINT type);

// Why a file could not be written, in the program's words (errno of the failed write).
std::string WriteErrorText(int error);

// A last line of a message: where the debug log keeps the details, or, when it cannot be
// written, that they could not be kept and where they should have gone.
std::string DebugLogHint();

// A data file name as the user finds it on disk: the data's backslashes as slashes.
std::string ShownName(const std::string& dataName);

// "folder/name" with the folder as the user gave it ("" for the working folder).
std::string ShownPath(const std::string& folderShown, const std::string& name);

// The highest number n of the files named "<prefix><n><ext>" in a folder (a Linux path): n of one
// to nine digits, the extension's letter case aside. 0 when there is none or the folder cannot be
// read. Numbered pictures and captures take the number after it.
int HighestNumberedFile(const std::string& folder, const std::string& prefix, const std::string& ext);
