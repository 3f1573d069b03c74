// Windows-style paths on Linux.
//
// The code builds paths with backslashes ("%sscene\\scene00%d.qve"). The resolver turns them into
// Linux paths and finds each existing component without regard to ASCII case, so a data folder
// copied from Windows works. Drive-letter folders ("c:\\texture\\") map under one configurable root.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Root that drive-letter paths map under: "c:\\texture\\a.dds" -> <root>/c/texture/a.dds.
// Default: $QV_DRIVE_ROOT when set, else $XDG_DATA_HOME/vtrpg/drives (~/.local/share/vtrpg/drives).
// SetDriveRoot("") goes back to the default.
void SetDriveRoot(const std::string& root);
std::string DriveRoot();

// Backslashes become slashes; "x:" prefixes map under DriveRoot(); each component that exists on
// disk is matched without regard to ASCII case (an exact match wins). Components that do not exist
// are kept as written, so the result can be used to create a file. Relative paths stay relative
// to the working directory.
std::string ResolvePath(std::string_view windowsPath);

// Joins a name read from a data file (a sound, movie, model or texture name) to a folder prefix.
// The name must stay inside the folder: an absolute name, a drive letter or a ".." component is
// refused (returns false, *out untouched). Separators may be either slash.
bool JoinDataName(std::string_view folder, std::string_view name, std::string* out);

// Existence checks through the resolver.
bool FileExists(std::string_view windowsPath);
bool DirectoryExists(std::string_view windowsPath);
// Creates the folder (and its parents) named by a Windows-style path. True when it exists after.
bool MakeDirectories(std::string_view windowsPath);
// Creates the last folder of the path only, inside a parent that must exist already (a data
// folder moved away or removed is not made anew). True when the folder exists after; false with
// errno set otherwise (ENOENT: the parent is gone; ENOTDIR or EEXIST: a file holds a name).
bool MakeDirectory(std::string_view windowsPath);

// Whole-file helpers through the resolver.
bool ReadWholeFile(std::string_view windowsPath, std::vector<uint8_t>* out);
// Writes a temporary file beside the target, flushes it and renames it over the target, so a
// failure leaves the old file as it was; errno then says why (EROFS, ENOSPC, ENOTDIR, ...).
// The temporary file is "<name>.vtrpg-tmp-<16 hex digits>", a name only this program makes, and
// its writer holds an exclusive flock on it while it exists under that name. What a killed
// process left of an earlier write of the same file is removed first.
bool WriteFileAtomic(std::string_view windowsPath, const void* data, size_t size);
// The same for a file that must still be the one the caller knows when it is replaced: once the
// new file is written whole and flushed, `stillSame` looks at the file standing under the name, with
// the folder locked (as the pair writes lock it), and the new file takes its place right after,
// before the lock goes. Writers that replace files this way never land between another's look and
// its rename; a program that writes the file otherwise still can, in the moment between the look
// and the rename. False, the file as it stood and errno ESTALE, when `stillSame` says no.
bool WriteFileAtomicIf(std::string_view windowsPath, const void* data, size_t size,
                       const std::function<bool()>& stillSame);
// Writes a new file: like WriteFileAtomic, but nothing already standing under the name is ever
// replaced: the whole file takes the name only while no file holds it (false with errno EEXIST
// when one does, also one that appears while the file is written). errno of the call that failed
// otherwise.
bool WriteFileNew(std::string_view windowsPath, const void* data, size_t size);
// Replaces two files that belong together (a save and its picture): both are written whole and
// flushed before either takes its place, and the second waits as "<second>.vtrpg-for-<inode of
// the first>" (locked like a temporary) until the first has landed. The files change places under
// an exclusive flock on their folder, so two writers of the pair (two copies of the program) never
// leave one's first with the other's second. True only when both stand in place as written;
// false, with both files as they were, when either cannot be written or placed (errno says why;
// EWOULDBLOCK: another writer held the folder for seconds; EISDIR: a folder stands in the way).
// Only a second that fails to take its place after its first replaced an old one (a disk error
// between two renames) is left waiting, as after a kill. A process killed between the renames
// leaves the waiting name; FinishPairWrite (run by the next pair write and at start-up) then puts
// it in place when the first file it names is there and removes it otherwise, once its writer has
// ended.
bool WriteFilePairAtomic(std::string_view first, const void* firstData, size_t firstSize, std::string_view second,
                         const void* secondData, size_t secondSize);
void FinishPairWrite(std::string_view first, std::string_view second);
// Removes the temporary files of this program's writes in a folder whose writer has ended (a
// write killed half-way): only files of its own names, and only those whose lock is free. Files
// of any other name, those of earlier versions included, stay.
void RemoveStaleTemporaries(std::string_view windowsFolder);

// The same helpers on Linux paths as they stand (no case matching, no drive mapping): for the
// files the Linux build keeps itself (settings, logs, locks).
bool MakeDirectoriesNative(const std::string& linuxPath);
bool ReadWholeFileNative(const std::string& linuxPath, std::vector<uint8_t>* out);
bool WriteFileAtomicNative(const std::string& linuxPath, const void* data, size_t size);
bool WriteFileAtomicIfNative(const std::string& linuxPath, const void* data, size_t size,
                             const std::function<bool()>& stillSame);
bool WriteFileNewNative(const std::string& linuxPath, const void* data, size_t size);
bool WriteFilePairAtomicNative(const std::string& first, const void* firstData, size_t firstSize,
                               const std::string& second, const void* secondData, size_t secondSize);
void FinishPairWriteNative(const std::string& first, const std::string& second);
// `name` empty: the temporaries of every file of the folder.
void RemoveStaleTemporariesNative(const std::string& linuxFolder, const std::string& name);
// Removes a file the caller made and holds open as `fd` under `linuxPath`, while the name still
// names it: a file another program has put under the name since stays.
void RemoveOwnFileNative(const std::string& linuxPath, int fd);

}  // namespace qv
