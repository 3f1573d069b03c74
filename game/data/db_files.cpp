/*
 * Turns GAME_DATA into the byte images of the database, option and set files and back. Reading a
 * database parses the record tables into scratch copies, walks the scene section once to check it,
 * and only then commits: the tables by plain copy, the scenes by a second walk over the same
 * bytes. Writing runs the same record order in reverse roles, so each Write routine must match its
 * Parse, validate and commit counterparts field for field. Writes go out through one replaceable
 * writer, g_writer. A database write first recounts the scenes and puts the old counts back if the
 * file cannot be written.
 */
#include "data/db_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "data/command_blocks.h"
#include "data/db_images.h"
#include "data/debug_log.h"
#include "win32/clock.h"
#include "win32/le_io.h"
#include "win32/paths.h"

using qv::LeReader;
using qv::LeWriter;

namespace {

// RestartTimersAndMailbox copies these into timerPeriod by index, beside start times taken from
// GetTickCount, so they are in milliseconds.
constexpr uint32_t kTimerPeriods[6] = {333, 100, 50, 33, 16, 3000};

// A scratch copy of record tables, parsed from a file before anything is committed.
template <typename T>
struct Staged {
  // Owned by the staging object: when a parse fails halfway, the partly filled copy is freed with
  // it and the live table has not been touched.
  std::unique_ptr<T[]> rows;
  int count = 0;
};

// Parses count consecutive records into a scratch copy and stops at the first one that does not
// read. T is copied byte by byte here and in Commit, so a record type must not own memory through
// its members.
template <typename T>
bool ParseTable(LeReader& r, const T* current, int count, bool (*read)(LeReader&, T&),
                Staged<T>* out) {
  out->rows.reset(new T[count]);
  out->count = count;
  // Fields a file does not store keep their current values.
  std::memcpy(static_cast<void*>(out->rows.get()), current, sizeof(T) * count);
  for (int i = 0; i < count; ++i) {
    if (!read(r, out->rows[i])) return false;
  }
  return true;
}

// Cannot fail, which is what lets several tables be committed one after another without leaving a
// half-changed set.
template <typename T>
void Commit(T* live, const Staged<T>& s) {
  std::memcpy(static_cast<void*>(live), s.rows.get(), sizeof(T) * s.count);
}

// The counterpart of ParseTable: records follow each other with no count or separator, so both
// sides must use the same table size.
template <typename T>
void WriteTable(LeWriter& w, const T* rows, int count, void (*write)(LeWriter&, const T&)) {
  for (int i = 0; i < count; ++i) write(w, rows[i]);
}

struct AttribTables {
  Staged<CHAR_DATA> characters;
  Staged<MAGIC_DATA> magics;
  Staged<LEVEL_DATA> levelUps;
  Staged<BATTLE_DATA> battles;
  Staged<ITEM_DATA> items;
  Staged<SHOP_DATA> shops;
};

struct StoryTables {
  Staged<HISTORY_DATA> histories;
  Staged<MAIN_EVENT> mainEvents;
};

// The order of the calls is the order in the file and must match WriteStory. The && chain stops at
// the first table that runs short, leaving later ones unstaged, so the result may be committed
// only on true.
bool ParseStory(LeReader& r, const GAME_DATA& gd, StoryTables* t) {
  return ParseTable(r, gd.histories, kHistoryCount, ReadHistory, &t->histories) &&
         ParseTable(r, gd.mainEvents, kMainEventCount, ReadMainEvent, &t->mainEvents);
}

// Same contract as ParseStory, for the six tables that follow the story tables. WriteAttrib must
// keep this order, as the file holds nothing that marks where a table begins.
bool ParseAttrib(LeReader& r, const GAME_DATA& gd, AttribTables* t) {
  return ParseTable(r, gd.characters, kCharacterCount, ReadChar, &t->characters) &&
         ParseTable(r, gd.magics, kMagicCount, ReadMagic, &t->magics) &&
         ParseTable(r, gd.levelUps, kLevelUpCount, ReadLevel, &t->levelUps) &&
         ParseTable(r, gd.battles, kBattleCount, ReadBattle, &t->battles) &&
         ParseTable(r, gd.items, kItemCount, ReadItem, &t->items) &&
         ParseTable(r, gd.shops, kShopCount, ReadShop, &t->shops);
}

void CommitStory(GAME_DATA& gd, const StoryTables& t) {
  Commit(gd.histories, t.histories);
  Commit(gd.mainEvents, t.mainEvents);
}

void CommitAttrib(GAME_DATA& gd, const AttribTables& t) {
  Commit(gd.characters, t.characters);
  Commit(gd.magics, t.magics);
  Commit(gd.levelUps, t.levelUps);
  Commit(gd.battles, t.battles);
  Commit(gd.items, t.items);
  Commit(gd.shops, t.shops);
}

void WriteStory(LeWriter& w, const GAME_DATA& gd) {
  WriteTable(w, gd.histories, kHistoryCount, WriteHistory);
  WriteTable(w, gd.mainEvents, kMainEventCount, WriteMainEvent);
}

void WriteAttrib(LeWriter& w, const GAME_DATA& gd) {
  WriteTable(w, gd.characters, kCharacterCount, WriteChar);
  WriteTable(w, gd.magics, kMagicCount, WriteMagic);
  WriteTable(w, gd.levelUps, kLevelUpCount, WriteLevel);
  WriteTable(w, gd.battles, kBattleCount, WriteBattle);
  WriteTable(w, gd.items, kItemCount, WriteItem);
  WriteTable(w, gd.shops, kShopCount, WriteShop);
}

// Names a place for an error message; an index of -1 is left out. Where(3, 12, 4) gives "scene 3
// BOX 12 command 4", and the numbers are the zero-based array indexes.
std::string Where(int scene, int box = -1, int command = -1) {
  std::string s = "scene " + std::to_string(scene);
  if (box >= 0) s += " BOX " + std::to_string(box);
  if (command >= 0) s += " command " + std::to_string(command);
  return s;
}

// Walks the scene section without changing anything: every count against its table, every
// point list, command head and block against the bytes that remain.
bool ValidateScenes(LeReader& r, std::string* error) {
  for (int s = 0; s < kSceneCount; ++s) {
    // A local head record receives the counts, so the live scene stays as it is while the walk can
    // still fail.
    SCENE_DATA scene{};
    if (!ReadSceneImage(r, scene)) {
      *error = "file ends inside " + Where(s);
      return false;
    }
    // Must come before the BOX loop and, through it, before the commit: CommitScenes uses this
    // count to index scene.boxes without checking again.
    if (scene.boxCount > kBoxesPerScene) {
      *error = Where(s) + ": " + std::to_string(scene.boxCount) + " BOXes (at most 200)";
      return false;
    }
    if (scene.talkCount > kTalksPerScene) {
      *error = Where(s) + ": " + std::to_string(scene.talkCount) + " dialogue strings (at most 1000)";
      return false;
    }
    for (int b = 0; b < scene.boxCount; ++b) {
      EVENT_BOX box{};
      if (!ReadBoxImage(r, box)) {
        *error = "file ends inside " + Where(s, b);
        return false;
      }
      if (box.commandCount > kCommandsPerBox) {
        *error = Where(s, b) + ": " + std::to_string(box.commandCount) + " commands (at most 50)";
        return false;
      }
      // The count is widened to 64 bits before the multiplication, so a large one cannot wrap to a
      // small skip and pass as fitting.
      if (!r.Skip(static_cast<uint64_t>(BoxPointVectors(box)) * kPointImage)) {
        *error = "file ends inside the points of " + Where(s, b);
        return false;
      }
      for (int c = 0; c < box.commandCount; ++c) {
        uint8_t code = 0;
        // A command is 32 text bytes, two single bytes, the code, then a block whose length
        // depends on the code. The steps are not checked one by one; Failed() is asked once after
        // the last. code starts at 0 so that a failed read still hands CommandBlockSize a defined
        // value.
        r.Skip(32 + 2);
        r.U8(code);
        r.Skip(CommandBlockSize(code));
        if (r.Failed()) {
          *error = "file ends inside " + Where(s, b, c);
          return false;
        }
      }
    }
    if (!r.Skip(static_cast<uint64_t>(scene.talkCount) * kTalkImage)) {
      *error = "file ends inside the dialogue strings of " + Where(s);
      return false;
    }
  }
  // The walk must end exactly at the last byte. Leftover bytes mean that the counts and the
  // contents disagree, so the file is refused.
  if (!r.AtEnd()) {
    *error = std::to_string(r.Remaining()) + " bytes after the last scene";
    return false;
  }
  return true;
}

// Reads one command head and block from validated bytes.
void ReadCommand(LeReader& r, EVENT_CMD& cmd) {
  // Takes the same bytes per command as the walk in ValidateScenes: 32 + 1 + 1 + 1 and the block.
  // Results are not checked here because that walk has already found them all present.
  char text[32];
  uint8_t a = 0, b = 0, code = 0;
  r.Chars(text, 32);  // kept as stored, terminator or not
  r.U8(a);
  r.U8(b);
  r.U8(code);
  // Sized for the largest block and zeroed, so the bytes past a shorter block are 0 when it is
  // handed on.
  uint8_t block[kMaxCommandBlock] = {};
  int size = CommandBlockSize(code);
  r.Bytes(block, size);
  std::memcpy(cmd.text, text, 32);
  cmd.a = a;
  cmd.b = b;
  SetCommandWithBlock(cmd, code, block);
}

// Commits the validated scene section.
void CommitScenes(GAME_DATA& gd, LeReader& r, GameFileHost& host) {
  // Read once, so all BOXes loaded together carry the same loadTime.
  const float timer = host.EngineTimer();
  // Done for all scenes before the first is read; the loop below indexes scene.boxes with no null
  // check of its own.
  for (int s = 0; s < kSceneCount; ++s) RebuildSceneBoxes(gd.scenes[s]);
  for (int s = 0; s < kSceneCount; ++s) {
    SCENE_DATA& scene = gd.scenes[s];
    ReadSceneImage(r, scene);
    for (int b = 0; b < scene.boxCount; ++b) {
      EVENT_BOX& box = scene.boxes[b];
      ReadBoxImage(r, box);
      // Worked out from the BOX record, so it is valid only after ReadBoxImage has filled it.
      // ValidateScenes used the same function, so both walks step over the same number of bytes.
      const int points = BoxPointVectors(box);
      if (points > 0) {
        // The storage has to be set for this many points before the loop writes into box.points. A
        // BOX without points skips both.
        SetBoxPointStorage(box, points);
        for (int i = 0; i < points; ++i) {
          r.F32(box.points[i].x);
          r.F32(box.points[i].y);
          r.F32(box.points[i].z);
        }
      }
      for (int c = 0; c < box.commandCount; ++c) ReadCommand(r, box.commands[c]);
      // Running state starts afresh for each loaded BOX, whatever the image or the earlier session
      // held.
      box.npcKey = 0;
      box.loadTime = timer;
      box.curCommand = 0;
      box.talking = 0;
      box.textPos = 0;
      box.scriptMoving = 0;
      // target serves as an index into npcSlotOfModel, so a value of kModelIds or above is passed
      // over. The host is called with the BOX complete, commands and reset state included, but
      // before this scene's dialogue strings are read.
      if (box.boxType == BOX_CHARACTER && box.target < kModelIds) {
        host.PlaceNpcSlot(s, scene.npcSlotOfModel[box.target], box);
      }
    }
    for (int t = 0; t < scene.talkCount; ++t) ReadTalk(r, scene.talks[t]);
  }
}

void RestartTimersAndMailbox(GAME_DATA& gd, GameFileHost& host) {
  // One reading serves all six timers, so they start in step and their periods count from the same
  // moment.
  const uint32_t now = GetTickCount();
  for (int i = 0; i < 6; ++i) {
    gd.timerStart[i] = now;
    gd.timerPeriod[i] = kTimerPeriods[i];
  }
  for (int i = 0; i < 5; ++i) gd.tickFlags[i] = 0;
  host.ResetEngineTickFlags();
  // The mailbox and the fields after it up to commandTick.
  gd.inputMode = 0;
  gd.inputFlags = 0;
  gd.inputCode = 0;
  gd.inputArg = 0;
  gd.inputArg2 = 0;
  gd.inputArg3 = 0;
  gd.captureState = 0;
  gd.runningBoxType = 0;
  gd.commandTick = 0;
  for (int i = 0; i < 16; ++i) {
    if (i != SEL_SCENE && i != SEL_HISTORY) gd.selection[i] = 0;
  }
}

// Shared by the three WriteDataFile functions. Null selects the atomic file functions; it is a
// plain global with no lock, so it should not be swapped while another thread writes.
DataFileWriter g_writer = nullptr;

bool WriteImage(const char* what, const std::string& path, const std::vector<uint8_t>& bytes) {
  if (WriteDataFile(path, bytes.data(), bytes.size())) return true;
  // The caller may tell the user why: errno stays as the write left it.
  const int error = errno;
  // The reason in brackets is added only when errno is not 0. Logging may itself change errno,
  // hence the saved copy that is put back afterwards.
  DebugLog(std::string(what) + " not written: " + path + (error ? std::string(" (") + std::strerror(error) + ")" : ""));
  errno = error;
  return false;
}

}  // namespace

bool WriteDataFile(std::string_view path, const void* data, size_t size) {
  if (g_writer) return g_writer(path, data, size);
  return qv::WriteFileAtomic(path, data, size);
}

bool WriteDataFileIf(std::string_view path, const void* data, size_t size, const std::function<bool()>& stillSame) {
  if (!g_writer) return qv::WriteFileAtomicIf(path, data, size, stillSame);
  // An empty function counts as consent and is not called, since calling an empty std::function
  // throws.
  if (stillSame && !stillSame()) {
    errno = ESTALE;
    return false;
  }
  return g_writer(path, data, size);
}

bool WriteDataFilePair(std::string_view first, const void* firstData, size_t firstSize, std::string_view second,
                       const void* secondData, size_t secondSize) {
  // With a replacement writer the second file is not attempted once the first has failed.
  if (g_writer) return g_writer(first, firstData, firstSize) && g_writer(second, secondData, secondSize);
  return qv::WriteFilePairAtomic(first, firstData, firstSize, second, secondData, secondSize);
}

// Keep the returned writer and pass it back when done; passing null returns to the atomic
// functions.
DataFileWriter SetDataFileWriterForTest(DataFileWriter writer) {
  DataFileWriter old = g_writer;
  g_writer = writer;
  return old;
}

std::string DatabasePath(const GAME_DATA& gd) {
  // strnlen stops at the end of the array, so a dataPath that fills it with no terminator is still
  // read within bounds. No separator is added: "data/" gives "data/Veltrane.dat", while "data"
  // would give "dataVeltrane.dat".
  return std::string(gd.dataPath, strnlen(gd.dataPath, sizeof gd.dataPath)) + "Veltrane.dat";
}

std::string OptionPath(const GAME_DATA& gd) {
  return std::string(gd.dataPath, strnlen(gd.dataPath, sizeof gd.dataPath)) + "Veltrane.sys";
}

bool ApplyDatabaseImage(GAME_DATA& gd, const uint8_t* data, size_t size, GameFileHost* host,
                        std::string* error) {
  GameFileHost& h = host ? *host : NullGameFileHost();
  // Gives the checks below a string to write to, so they need not test error for null each time.
  std::string dummy;
  if (!error) error = &dummy;
  // Also protects the subtraction further down: size is unsigned, and size - kTableSection would
  // wrap to a huge length for a shorter file.
  if (size < kTableSection) {
    *error = "file of " + std::to_string(size) + " bytes is shorter than the table section";
    return false;
  }
  // Limited to the table section, so a table cannot read on into the scenes. AtEnd() then requires
  // that the eight tables use up the section exactly.
  LeReader tables(data, kTableSection);
  StoryTables story;
  AttribTables attrib;
  if (!ParseStory(tables, gd, &story) || !ParseAttrib(tables, gd, &attrib) || !tables.AtEnd()) {
    *error = "table section unreadable";
    return false;
  }
  LeReader scenes(data + kTableSection, size - kTableSection);
  if (!ValidateScenes(scenes, error)) return false;
  // Everything checked: commit.
  CommitStory(gd, story);
  CommitAttrib(gd, attrib);
  // A fresh reader over the same bytes, because the one used for validation now stands at the end.
  LeReader commit(data + kTableSection, size - kTableSection);
  CommitScenes(gd, commit, h);
  return true;
}

namespace {
// Reads the database image (when there is one), then the option file, and restarts as the file
// reader does.
bool ReadDatabaseBytes(GAME_DATA& gd, const std::vector<uint8_t>* bytes, const char* name, GameFileHost* host,
                       FILE_FAULT* fault) {
  // A null host is replaced by NullGameFileHost(), so the calls below need no test.
  GameFileHost& h = host ? *host : NullGameFileHost();
  FILE_FAULT none;
  if (!fault) fault = &none;
  *fault = FILE_FAULT{};
  // Stays false for a missing file even though the steps at the end still run. A caller that gets
  // false must look at fault: MISSING means options were read and timers restarted, DAMAGED means
  // neither happened.
  bool read = false;
  if (bytes) {
    std::string error;
    if (!ApplyDatabaseImage(gd, bytes->data(), bytes->size(), &h, &error)) {
      DebugLog(std::string("Database file not read (") + (name ? name : "") + "): " + error);
      *fault = FILE_FAULT{FILE_FAULT::DAMAGED, error};
      return false;
    }
    read = true;
  } else if (name && (qv::FileExists(name) || qv::DirectoryExists(name))) {
    // There, but it cannot be opened or read (a folder, no permission): nothing is changed.
    DebugLog(std::string("Database file not read (") + name + "): cannot be opened");
    *fault = FILE_FAULT{FILE_FAULT::DAMAGED, "cannot be opened"};
    return false;
  } else {
    *fault = FILE_FAULT{FILE_FAULT::MISSING, "not there"};
  }
  // The result is ignored on purpose of the return value: a missing or damaged option file leaves
  // the settings as they are and does not turn a good database read into a failure.
  ReadOptions(gd);
  RestartTimersAndMailbox(gd, h);
  DebugLog("-- 資料結構 ok --");
  return read;
}
}  // namespace

bool ReadDatabase(GAME_DATA& gd, const char* path, GameFileHost* host, FILE_FAULT* fault) {
  std::vector<uint8_t> bytes;
  // When the file cannot be read, null is passed on instead of an empty image, so that
  // ReadDatabaseBytes can tell a missing file from one that exists but does not open. An empty
  // file that does read counts as damaged.
  const bool have = qv::ReadWholeFile(path ? path : "", &bytes);
  return ReadDatabaseBytes(gd, have ? &bytes : nullptr, path, host, fault);
}

bool ReadDatabaseFrom(GAME_DATA& gd, const std::vector<uint8_t>& image, const char* name, GameFileHost* host,
                      FILE_FAULT* fault) {
  return ReadDatabaseBytes(gd, &image, name, host, fault);
}

int CountedCommands(const EVENT_BOX& box) {
  if (box.boxType == BOX_EMPTY || !box.commands) return 0;
  // Looks at every slot instead of stopping at the first CMD_END, so gaps are kept. With codes set
  // only in slots 0 and 3 the result is 4, not 2.
  int n = 0;
  for (int c = 0; c < kCommandsPerBox; ++c)
    if (box.commands[c].code != CMD_END) n = c + 1;
  return n;
}

int CountedBoxes(const SCENE_DATA& scene) {
  if (!scene.boxes) return 0;
  // Same rule as for commands: BOXes in slots 0 and 5 alone give 6, and the empty slots between
  // them are counted so that the indexes hold.
  int n = 0;
  for (int b = 0; b < kBoxesPerScene; ++b)
    if (scene.boxes[b].boxType != BOX_EMPTY) n = b + 1;
  return n;
}

void RecountSceneCounts(SCENE_DATA& scene) {
  // Without BOX storage there is nothing to count, and the old boxCount is left alone.
  if (!scene.boxes) return;
  for (int b = 0; b < kBoxesPerScene; ++b) {
    EVENT_BOX& box = scene.boxes[b];
    box.commandCount = static_cast<uint8_t>(CountedCommands(box));
  }
  scene.boxCount = static_cast<uint16_t>(CountedBoxes(scene));
}

void RecountAllScenes(GAME_DATA& gd) {
  const int current = gd.curScene();
  for (int s = 0; s < kSceneCount; ++s) {
    SCENE_DATA& scene = gd.scenes[s];
    if (!scene.boxes) continue;
    // Only the scene now selected loses its place in the command lists. Because this changes more
    // than counts, SceneCounts saves curCommand as well.
    if (s == current)
      for (int b = 0; b < kBoxesPerScene; ++b) scene.boxes[b].curCommand = 0;
    RecountSceneCounts(scene);
  }
}

namespace {
// The size of the image BuildDatabaseImage writes, so its buffer is allocated once.
size_t DatabaseImageSize(const GAME_DATA& gd) {
  // Adds up the same pieces that BuildDatabaseImage writes and should be changed with it. The sum
  // is only used to reserve memory, so it does not affect the bytes written.
  size_t n = kTableSection;
  for (int s = 0; s < kSceneCount; ++s) {
    const SCENE_DATA& scene = gd.scenes[s];
    const int boxes = StoredBoxCount(scene);
    n += kSceneImage + static_cast<size_t>(StoredTalkCount(scene)) * kTalkImage;
    for (int b = 0; b < boxes; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      const int cmds = StoredCommandCount(box);
      n += kBoxImage + static_cast<size_t>(BoxPointVectors(box)) * kPointImage;
      for (int c = 0; c < cmds; ++c) n += kCommandHead + CommandBlockSize(box.commands[c].code);
    }
  }
  return n;
}
}  // namespace

// Fixes the file layout: story tables, attribute tables, then for each scene its head, its BOXes
// (head, points, commands) and its dialogue strings. ValidateScenes and CommitScenes walk exactly
// this order, so a change here needs the same change in both.
std::vector<uint8_t> BuildDatabaseImage(const GAME_DATA& gd) {
  LeWriter w;
  w.Data().reserve(DatabaseImageSize(gd));
  WriteStory(w, gd);
  WriteAttrib(w, gd);
  for (int s = 0; s < kSceneCount; ++s) {
    const SCENE_DATA& scene = gd.scenes[s];
    WriteStoredSceneHead(w, scene);
    // The loop limits must agree with the counts stored in the heads, since a reader has only
    // those to find where the next record begins.
    const int boxes = StoredBoxCount(scene);
    for (int b = 0; b < boxes; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      WriteStoredBoxHead(w, box);
      WriteBoxPoints(w, box);
      const int cmds = StoredCommandCount(box);
      for (int c = 0; c < cmds; ++c) WriteCommandImage(w, box.commands[c]);
    }
    const int talks = StoredTalkCount(scene);
    for (int t = 0; t < talks; ++t) WriteTalk(w, scene.talks[t]);
  }
  // Data() refers to the writer's own buffer, so without the move the whole image would be copied
  // on return.
  return std::move(w.Data());
}

namespace {
// The counts RecountAllScenes rewrites, so that a database that could not be written leaves the
// scenes as they were.
struct SceneCounts {
  // Must be built before the recount. A scene without BOX storage contributes only its boxCount,
  // and its rows stay 0.
  explicit SceneCounts(const GAME_DATA& gd) {
    for (int s = 0; s < kSceneCount; ++s) {
      const SCENE_DATA& scene = gd.scenes[s];
      boxCount[s] = scene.boxCount;
      if (!scene.boxes) continue;
      for (int b = 0; b < kBoxesPerScene; ++b) {
        curCommand[s][b] = scene.boxes[b].curCommand;
        commandCount[s][b] = scene.boxes[b].commandCount;
      }
    }
  }
  // Expects the same scenes with BOX storage as at construction; the recount changes values only,
  // so this holds within WriteDatabase.
  void Restore(GAME_DATA& gd) const {
    for (int s = 0; s < kSceneCount; ++s) {
      SCENE_DATA& scene = gd.scenes[s];
      scene.boxCount = boxCount[s];
      if (!scene.boxes) continue;
      for (int b = 0; b < kBoxesPerScene; ++b) {
        scene.boxes[b].curCommand = curCommand[s][b];
        scene.boxes[b].commandCount = commandCount[s][b];
      }
    }
  }
  // Indexed by scene and BOX slot. The element types must be able to hold the fields they save, or
  // Restore would bring back cut values.
  uint16_t boxCount[kSceneCount] = {};
  uint8_t curCommand[kSceneCount][kBoxesPerScene] = {};
  uint8_t commandCount[kSceneCount][kBoxesPerScene] = {};
};
}  // namespace

bool WriteDatabase(GAME_DATA& gd, const char* path) {
  // Kept on the heap because it holds two bytes for every BOX slot of every scene, which is a lot
  // for a stack frame.
  const auto before = std::make_unique<SceneCounts>(gd);
  RecountAllScenes(gd);
  const bool ok = WriteImage("Database file", path ? path : "", BuildDatabaseImage(gd));
  if (!ok) {
    before->Restore(gd);  // the file was not written: nothing changes
    return false;
  }
  // The options go with the database they were saved with: never beside a database not written.
  WriteOptions(gd);
  // The result speaks for the database alone: a failed option write is logged by WriteImage but
  // still ends in true here.
  return true;
}

std::vector<uint8_t> BuildOptionImage(const GAME_DATA& gd) {
  // The position of each byte is its only label, so this order must match the indexes in
  // ApplyOptionImage. Of testSwitch only the low byte is stored: 0x1201 is saved as 1.
  return {static_cast<uint8_t>(gd.testSwitch & 0xFF),
          gd.skyOn,
          gd.lightsOn,
          gd.stencilShadows,
          gd.dot3Wanted,
          gd.testSwitchC,
          gd.debugLines,
          gd.wireframe,
          gd.envMapOn,
          gd.running};
}

namespace {
// An option image is exactly the ten option bytes, each a switch: 0 or 1 (the program never
// writes anything else). A value out of that range is a damaged file, not a setting.
bool OptionImageFits(const uint8_t* data, size_t size, std::string* error) {
  // Checked before the loop and before any caller indexes data[0] to data[8].
  if (size != kOptionFileSize) {
    if (error) *error = "option file of " + std::to_string(size) + " bytes (10 expected)";
    return false;
  }
  for (size_t i = 0; i < size; ++i) {
    if (data[i] <= 1) continue;
    if (error) *error = "option byte " + std::to_string(i) + " is " + std::to_string(data[i]) + " (0 or 1 expected)";
    return false;
  }
  return true;
}
}  // namespace

bool ApplyOptionImage(GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error) {
  // The whole image is checked before the first assignment, so a bad byte near the end cannot
  // leave half of the settings changed.
  if (!OptionImageFits(data, size, error)) return false;
  // Replaces the low byte and keeps the upper three: 0x1200 with a stored 1 becomes 0x1201. The
  // work is done unsigned so that a negative testSwitch keeps its bits.
  gd.testSwitch = static_cast<int32_t>((static_cast<uint32_t>(gd.testSwitch) & 0xFFFFFF00u) | data[0]);
  gd.skyOn = data[1];
  gd.lightsOn = data[2];
  gd.stencilShadows = data[3];
  gd.dot3Wanted = data[4];
  gd.testSwitchC = data[5];
  gd.debugLines = data[6];
  gd.wireframe = data[7];
  gd.envMapOn = data[8];
  // data[9] is the loop switch of the session that wrote the file; the game loop's own switch is
  // not taken from a file.
  return true;
}

bool ReadOptions(GAME_DATA& gd) {
  std::vector<uint8_t> bytes;
  // A file that cannot be read returns false with no log line; one that reads but does not fit is
  // logged below. CheckOptionFile tells these cases apart.
  if (!qv::ReadWholeFile(OptionPath(gd), &bytes)) return false;
  std::string error;
  if (!ApplyOptionImage(gd, bytes.data(), bytes.size(), &error)) {
    DebugLog("Veltrane.sys: " + error);
    return false;
  }
  return true;
}

FILE_FAULT CheckOptionFile(const GAME_DATA& gd) {
  const std::string path = OptionPath(gd);
  std::vector<uint8_t> bytes;
  if (!qv::ReadWholeFile(path, &bytes)) {
    // Asked only after the read has failed: something of that name that does not open, a folder
    // included, is damaged and not missing.
    if (qv::FileExists(path) || qv::DirectoryExists(path)) return FILE_FAULT{FILE_FAULT::DAMAGED, "cannot be opened"};
    return FILE_FAULT{FILE_FAULT::MISSING, "not there"};
  }
  // Starts as NONE and changes only if OptionImageFits refuses the bytes. This is the same test
  // that ApplyOptionImage makes, so the two agree on what is readable.
  FILE_FAULT fault;
  if (!OptionImageFits(bytes.data(), bytes.size(), &fault.detail)) fault.kind = FILE_FAULT::DAMAGED;
  return fault;
}

bool WriteOptions(const GAME_DATA& gd) {
  return WriteImage("Veltrane.sys", OptionPath(gd), BuildOptionImage(gd));
}

std::vector<uint8_t> BuildTableImage(const GAME_DATA& gd, std::vector<uint32_t>* fields) {
  LeWriter w;
  w.Data().reserve(kTableSection);
  // Set before the first write, so that the offsets begin with the first field of the first
  // history.
  w.MarkFields(fields);
  WriteStory(w, gd);
  WriteAttrib(w, gd);
  return std::move(w.Data());
}

// Uses the same WriteAttrib as the database, which keeps a set file byte for byte equal to that
// part of the table section.
std::vector<uint8_t> BuildAttribSetImage(const GAME_DATA& gd) {
  LeWriter w;
  WriteAttrib(w, gd);
  return std::move(w.Data());
}

std::vector<uint8_t> BuildStorySetImage(const GAME_DATA& gd) {
  LeWriter w;
  WriteStory(w, gd);
  return std::move(w.Data());
}

bool ApplyAttribSetImage(GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error) {
  // The exact size is required up front, so a longer file is refused here and no AtEnd() test is
  // needed after parsing.
  if (size != kAttribSetSize) {
    if (error) *error = "attribute set of " + std::to_string(size) + " bytes (225100 expected)";
    return false;
  }
  LeReader r(data, size);
  AttribTables t;
  if (!ParseAttrib(r, gd, &t)) {
    if (error) *error = "attribute set unreadable";
    return false;
  }
  // Reached only when all six tables have parsed. The story tables and the scenes are not touched.
  CommitAttrib(gd, t);
  return true;
}

bool ApplyStorySetImage(GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error) {
  if (size != kStorySetSize) {
    if (error) *error = "story set of " + std::to_string(size) + " bytes (94400 expected)";
    return false;
  }
  LeReader r(data, size);
  // Staged first, like the attribute set: if the main events do not parse, the histories already
  // read are dropped with it.
  StoryTables t;
  if (!ParseStory(r, gd, &t)) {
    if (error) *error = "story set unreadable";
    return false;
  }
  CommitStory(gd, t);
  return true;
}

namespace {
// Shared by both kinds of set; apply does the checking and committing. A file that cannot be read
// fails without a log line, while one that apply refuses is logged with its reason.
bool ReadSet(GAME_DATA& gd, const char* path,
             bool (*apply)(GAME_DATA&, const uint8_t*, size_t, std::string*)) {
  std::vector<uint8_t> bytes;
  if (!qv::ReadWholeFile(path ? path : "", &bytes)) return false;
  std::string error;
  if (!apply(gd, bytes.data(), bytes.size(), &error)) {
    DebugLog(std::string(path) + ": " + error);
    return false;
  }
  return true;
}
}  // namespace

bool ReadAttribSet(GAME_DATA& gd, const char* path) { return ReadSet(gd, path, ApplyAttribSetImage); }
bool ReadStorySet(GAME_DATA& gd, const char* path) { return ReadSet(gd, path, ApplyStorySetImage); }

bool WriteAttribSet(const GAME_DATA& gd, const char* path) {
  // A null path becomes an empty one, so the attempt goes through the usual write and failure
  // path.
  return WriteImage("Attribute set", path ? path : "", BuildAttribSetImage(gd));
}

bool WriteStorySet(const GAME_DATA& gd, const char* path) {
  return WriteImage("Story set", path ? path : "", BuildStorySetImage(gd));
}
