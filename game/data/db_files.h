// The game database "Veltrane.dat", the option file "Veltrane.sys" and the attribute (".set") and
// story (".set2") set files.
//
// Every reader reads the whole file, validates every count, size and block against the file and
// the tables, and only then changes GAME_DATA; a short, long or inconsistent file writes a log line,
// changes nothing and returns false. Every writer builds the image in memory and writes it through
// the atomic write (temporary file, flush, rename), so a failed write leaves the old file whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_host.h"
#include "data/game_data.h"

// Every data file writer writes through this (the atomic write by default). Tests replace it to
// simulate a failed write; the previous writer is returned.
typedef bool (*DataFileWriter)(std::string_view path, const void* data, size_t size);
bool WriteDataFile(std::string_view path, const void* data, size_t size);
// A data file replaced only while `stillSame` says the file there is the one the caller knows,
// looked at right before the new file takes its place (qv::WriteFileAtomicIf); false with errno
// ESTALE when it says no. A test writer writes once `stillSame` has said yes.
bool WriteDataFileIf(std::string_view path, const void* data, size_t size, const std::function<bool()>& stillSame);
// Two files that belong together (a save and its picture) replaced as one: neither lands unless
// both were written (a test writer writes them one after the other).
bool WriteDataFilePair(std::string_view first, const void* firstData, size_t firstSize, std::string_view second,
                       const void* secondData, size_t secondSize);
DataFileWriter SetDataFileWriterForTest(DataFileWriter writer);

// Why a data file was not read: it is not there, or it is there and does not read whole
// (`detail` says why, for the log).
struct FILE_FAULT {
  enum Kind { NONE, MISSING, DAMAGED };
  Kind kind = NONE;
  std::string detail;
};

// "%sVeltrane.dat" and "%sVeltrane.sys" with dataPath.
std::string DatabasePath(const GAME_DATA& gd);
std::string OptionPath(const GAME_DATA& gd);

// Reads the database file, then the option file; restarts the timers, resets the mailbox and the
// selections (except the scene and the history entry) and logs "-- 資料結構 ok --". True when the
// database was read. A missing database file leaves the tables as they were but still does the rest
// (as at a first start); a bad one changes nothing at all. `fault`, when given, says why the file
// was not read (NONE when it was).
bool ReadDatabase(GAME_DATA& gd, const char* path, GameFileHost* host = nullptr, FILE_FAULT* fault = nullptr);
// The same from a database image held in memory (`name` names it in the log).
bool ReadDatabaseFrom(GAME_DATA& gd, const std::vector<uint8_t>& image, const char* name, GameFileHost* host = nullptr,
                      FILE_FAULT* fault = nullptr);
// Recounts every scene, writes the database file, then, once it is written, the option file. True
// when the database was written.
bool WriteDatabase(GAME_DATA& gd, const char* path);

// The image layer used by the file functions, the fuzz targets and the benchmark.
// Recounts the BOXes of every scene and the commands of each BOX so that no BOX or command in use
// lies beyond a count: boxCount becomes one past the last BOX whose type is not 0, commandCount
// one past the last command whose code is not 0 (for packed lists these are the plain counts);
// the current scene's BOXes get curCommand 0.
void RecountAllScenes(GAME_DATA& gd);
// The same counts for one scene (boxCount, and each BOX's commandCount; 0 for an empty BOX),
// nothing else touched.
void RecountSceneCounts(SCENE_DATA& scene);
// Those counts as a recount would give them, without changing the records: the scene's BOXes up to
// the last one whose type is not 0, and a BOX's commands up to its last one whose code is not 0
// (none for an empty BOX).
int CountedBoxes(const SCENE_DATA& scene);
int CountedCommands(const EVENT_BOX& box);
std::vector<uint8_t> BuildDatabaseImage(const GAME_DATA& gd);
// The table section alone (histories, main events, characters .. shops); with `fields`, the offset
// where each stored field starts.
std::vector<uint8_t> BuildTableImage(const GAME_DATA& gd, std::vector<uint32_t>* fields = nullptr);
// Validates `data` as a database image; on success commits it into gd and returns true. On
// failure *error says why and gd is untouched.
bool ApplyDatabaseImage(GAME_DATA& gd, const uint8_t* data, size_t size, GameFileHost* host,
                        std::string* error);

// The option file: the low byte of testSwitch, option bytes 1..8 and running. `running` is not
// read back.
bool ReadOptions(GAME_DATA& gd);
// Whether the option file reads: NONE, MISSING, or DAMAGED (a file of another size, or one that
// cannot be opened). Nothing is changed.
FILE_FAULT CheckOptionFile(const GAME_DATA& gd);
bool WriteOptions(const GAME_DATA& gd);
bool ApplyOptionImage(GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error);
std::vector<uint8_t> BuildOptionImage(const GAME_DATA& gd);

// Set files: exact slices of the database's table section. The path is used as given (no
// extension is added).
bool ReadAttribSet(GAME_DATA& gd, const char* path);
bool WriteAttribSet(const GAME_DATA& gd, const char* path);
bool ReadStorySet(GAME_DATA& gd, const char* path);
bool WriteStorySet(const GAME_DATA& gd, const char* path);
std::vector<uint8_t> BuildAttribSetImage(const GAME_DATA& gd);
std::vector<uint8_t> BuildStorySetImage(const GAME_DATA& gd);
bool ApplyAttribSetImage(GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error);
bool ApplyStorySetImage(GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error);
