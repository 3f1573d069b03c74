/*
 * Takes data from another database file into the live tables: one whole scene, or the trigger
 * fields of the BOXes that match. Both imports load the file into memory and walk its scenes with
 * WalkScene, which checks counts and lengths without touching the live data; writing starts after
 * that, so a refused file changes nothing. Scenes vary in length and stand one after another, so a
 * scene is reached by walking those before it. Failures go through Fail, which logs the reason and
 * hands it to the caller.
 */
#include "editor/db_import.h"

#include <cstdio>
#include <cstring>

#include "data/command_blocks.h"
#include "data/db_images.h"
#include "data/debug_log.h"
#include "win32/le_io.h"
#include "win32/paths.h"
#include "win32/text.h"

using qv::LeReader;

namespace {

// Names a place for an error message; a part left at -1 is omitted. Where(3, 12, 4) gives "scene 3
// BOX 12 command 4".
std::string Where(int scene, int box = -1, int command = -1) {
  std::string s = "scene " + std::to_string(scene);
  if (box >= 0) s += " BOX " + std::to_string(box);
  if (command >= 0) s += " command " + std::to_string(command);
  return s;
}

// Returns false so that a caller can report and leave in one statement. The reason is logged even
// when `error` is null.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  DebugLog("import: " + why);
  return false;
}

// The trigger fields of one BOX of the file, as ImportBoxFields compares and copies them.
struct BoxKey {
  // The position in the file, which is also the position in the live tables where the counterpart
  // is looked for.
  int scene, box;
  EVENT_BOX image;  // stored fields only
};

// Walks one scene of the file, checking every count and block against the tables and the bytes
// left; fills *head with the scene's stored fields and, when `boxes` is given, the BOX heads.
bool WalkScene(LeReader& r, int s, SCENE_DATA* head, std::vector<BoxKey>* boxes, std::string* error) {
  // Read into a local record, so *head is set only when the whole scene has passed.
  SCENE_DATA scene{};
  if (!ReadSceneImage(r, scene)) return Fail(error, "file ends inside " + Where(s));
  // ImportScene later uses these counts as loop limits over the live tables, so a larger one must
  // be refused here.
  if (scene.boxCount > kBoxesPerScene)
    return Fail(error, Where(s) + ": " + std::to_string(scene.boxCount) + " BOXes (at most 200)");
  if (scene.talkCount > kTalksPerScene)
    return Fail(error, Where(s) + ": " + std::to_string(scene.talkCount) + " dialogue strings (at most 1000)");
  for (int b = 0; b < scene.boxCount; ++b) {
    EVENT_BOX box{};
    if (!ReadBoxImage(r, box)) return Fail(error, "file ends inside " + Where(s, b));
    if (box.commandCount > kCommandsPerBox)
      return Fail(error, Where(s, b) + ": " + std::to_string(box.commandCount) + " commands (at most 50)");
    // Widened to 64 bits before the multiplication, so a large point count cannot wrap to a small
    // skip.
    if (!r.Skip(static_cast<uint64_t>(BoxPointVectors(box)) * kPointImage))
      return Fail(error, "file ends inside the points of " + Where(s, b));
    for (int c = 0; c < box.commandCount; ++c) {
      uint8_t code = 0;
      // The code is the last byte of the command head and decides the length of the block that
      // follows. One check after the three steps covers them all.
      r.Skip(kCommandHead - 1);
      r.U8(code);
      r.Skip(CommandBlockSize(code));
      if (!r.Ok()) return Fail(error, "file ends inside " + Where(s, b, c));
    }
    if (boxes) boxes->push_back(BoxKey{s, b, box});
  }
  if (!r.Skip(static_cast<uint64_t>(scene.talkCount) * kTalkImage))
    return Fail(error, "file ends inside the dialogue strings of " + Where(s));
  if (head) *head = scene;
  return true;
}

// Leaves the reader at the first scene of the table, where the walks begin.
bool OpenTable(const char* path, std::vector<uint8_t>* bytes, LeReader* r, std::string* error) {
  if (!path || !qv::ReadWholeFile(path, bytes)) return Fail(error, std::string("cannot read ") + (path ? path : ""));
  *r = LeReader(*bytes);
  if (!r->Seek(kTableSection)) return Fail(error, "file ends before the scene table");
  return true;
}

// Reads one command head and block from checked bytes into a command whose block was released.
void ReadCommandInto(LeReader& r, EVENT_CMD& cmd) {
  // The fields are read in file order. The code must come before the block because it gives the
  // block's length; `block` has room for the largest.
  uint8_t a = 0, b = 0, code = 0;
  uint8_t block[kMaxCommandBlock] = {};
  r.Chars(cmd.text, sizeof cmd.text);
  r.U8(a);
  r.U8(b);
  r.U8(code);
  r.Bytes(block, CommandBlockSize(code));
  cmd.a = a;
  cmd.b = b;
  SetCommandWithBlock(cmd, code, block);
}

}  // namespace

std::vector<std::string> ImportModeChoices() {
  // The order is fixed: the import dialog acts on the index, 0 for a scene and 2 for the BOX
  // fields.
  return {qv::Utf8ToBig5("全部場景"), qv::Utf8ToBig5("全部文字"), qv::Utf8ToBig5("全部事件BOX: 前中後 欄位設定")};
}

std::vector<std::string> ImportSceneChoices(const GAME_DATA& gd) {
  std::vector<std::string> items;
  // Entry s stands for scene s, so a combo selection can be used as the scene number. Without a
  // scene table the list is empty.
  for (int s = 0; gd.scenes && s < kSceneCount; ++s) {
    items.push_back(std::to_string(s) + ":" + std::string(RecordText(gd.scenes[s].name)));
  }
  return items;
}

// Compares two names of at most `n` bytes, ignoring case for ASCII letters only. A name may fill
// its field without a terminator; reaching `n` without a difference counts as equal.
bool SameBoxName(const char* a, const char* b, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == 0 || y == 0) return x == y;
    // The second byte of a BIG5 character can have the value of an ASCII letter, so folding it
    // would make different characters equal: A4 41 and A4 61 must stay distinct.
    if (qv::IsBig5Lead(x)) {
      // A double-byte character: both bytes must match as they stand.
      if (x != y) return false;
      // The bound covers a lead byte that is the last byte of the field and has no partner.
      if (i + 1 < n && a[i + 1] != b[i + 1]) return false;
      i += 2;
      continue;
    }
    const int fx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
    const int fy = (y >= 'A' && y <= 'Z') ? y + 32 : y;
    if (fx != fy) return false;
    ++i;
  }
  return true;
}

bool ImportScene(GAME_DATA& gd, const char* path, int s, std::string* error) {
  if (!gd.scenes || s < 0 || s >= kSceneCount) return Fail(error, "no scene " + std::to_string(s));
  SCENE_DATA& live = gd.scenes[s];
  if (!live.boxes || !live.talks) return Fail(error, Where(s) + " has no storage");
  std::vector<uint8_t> bytes;
  LeReader r;
  if (!OpenTable(path, &bytes, &r, error)) return false;
  // Check the scenes before the target and the target itself before anything is written.
  for (int c = 0; c < s; ++c) {
    if (!WalkScene(r, c, nullptr, nullptr, error)) return false;
  }
  // The walk over the target moves the reader past it, so its start is kept for the second
  // reading.
  const uint64_t start = r.Tell();
  SCENE_DATA head{};
  if (!WalkScene(r, s, &head, nullptr, error)) return false;
  // Checked for all BOXes before the first write, so that missing storage cannot leave the scene
  // half replaced.
  for (int b = 0; b < head.boxCount; ++b) {
    if (!live.boxes[b].commands) return Fail(error, Where(s, b) + " has no command storage");
  }

  // The bytes are known good: read them into the scene.
  r.Seek(start);
  // Replaces the live counts too, so the loops below run over the file's BOXes and talks.
  ReadSceneImage(r, live);
  for (int b = 0; b < live.boxCount; ++b) {
    EVENT_BOX& box = live.boxes[b];
    ReadBoxImage(r, box);
    const int points = BoxPointVectors(box);
    if (points > 0) {
      // The storage is sized before the points are read into it.
      SetBoxPointStorage(box, points);
      for (int i = 0; i < points; ++i) {
        r.F32(box.points[i].x);
        r.F32(box.points[i].y);
        r.F32(box.points[i].z);
      }
    }
    for (int c = 0; c < box.commandCount; ++c) {
      // ReadCommandInto expects a command whose old block is already released.
      ClearCommand(box.commands[c]);
      ReadCommandInto(r, box.commands[c]);
    }
    // Zeroed, so that nothing left by the BOX that stood here before carries over to the imported
    // one.
    box.npcKey = 0;
    box.loadTime = 0.0f;
    box.curCommand = 0;
    box.talking = 0;
    box.textPos = 0;
    box.scriptMoving = 0;
  }
  for (int t = 0; t < live.talkCount; ++t) ReadTalk(r, live.talks[t]);
  return true;
}

bool ImportBoxFields(GAME_DATA& gd, const char* path, std::string* error, int* matched) {
  if (matched) *matched = 0;
  if (!gd.scenes) return Fail(error, "no scenes");
  std::vector<uint8_t> bytes;
  LeReader r;
  if (!OpenTable(path, &bytes, &r, error)) return false;
  std::vector<BoxKey> keys;
  // All scenes are checked and their BOX heads collected first; an error in the last scene still
  // leaves the live BOXes untouched.
  for (int c = 0; c < kSceneCount; ++c) {
    if (!WalkScene(r, c, nullptr, &keys, error)) return false;
  }
  for (const BoxKey& k : keys) {
    DebugLog(qv::Big5ToUtf8(RecordText(k.image.name)));
    SCENE_DATA& scene = gd.scenes[k.scene];
    if (!scene.boxes) continue;
    EVENT_BOX& box = scene.boxes[k.box];
    // A BOX matches at the same scene and index, with the same name, type, target and target
    // argument. One that has moved to another slot is passed over.
    if (!SameBoxName(box.name, k.image.name, sizeof box.name) || box.boxType != k.image.boxType ||
        box.target != k.image.target || box.targetArg != k.image.targetArg)
      continue;
    box.mainEvent = k.image.mainEvent;
    box.requiredState = k.image.requiredState;
    std::memcpy(box.conditions, k.image.conditions, sizeof box.conditions);
    if (matched) ++*matched;
  }
  // True even when no BOX matched; the count in *matched tells the difference.
  return true;
}
