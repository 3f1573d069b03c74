/*
 * Finds which BOXes an event command points to, and from that which commands are left pointing at
 * a BOX that is gone. BoxesNamedBy resolves a command through a BoxTypeOf function, so the same
 * rules serve the live tables and a database image. CommandsNaming searches the tables for the
 * users of one BOX, CommandsNamingGoneBoxes searches an image, and the text functions turn the
 * results into messages. Camera paths count camera BOXes instead of storing an index, so
 * CameraOrdinal has to be asked while the BOX is still a camera, and FollowDeletedCamera then
 * renumbers the paths.
 */
#include "editor/box_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/command_blocks.h"
#include "data/db_images.h"
#include "editor/event_page_write.h"
#include "editor/record_list.h"
#include "win32/text.h"
#include "win32/le_io.h"

// The returned function holds a reference to `gd` and reads the type at each call: it sees later
// changes, and it must not outlive the tables.
BoxTypeOf LiveBoxTypes(const GAME_DATA& gd) {
  return [&gd](int scene, int box) {
    if (!gd.scenes || scene < 0 || scene >= kSceneCount || box < 0 || box >= kBoxesPerScene) return -1;
    const SCENE_DATA& s = gd.scenes[scene];
    return s.boxes ? int(s.boxes[box].boxType) : -1;
  };
}

std::vector<int> BoxFieldsOf(int code) {
  switch (code) {
    case CMD_SWITCH_TALK: return {cmdblk::kSwitchBox};
    case CMD_MOVE: return {cmdblk::kMoveBox};
    // Byte offsets of four u16 fields in a row, one for each answer. All four are listed here,
    // also those of answers without a text, which BoxesNamedBy leaves out.
    case CMD_CHOICE: return {cmdblk::kChoiceBox, cmdblk::kChoiceBox + 2, cmdblk::kChoiceBox + 4, cmdblk::kChoiceBox + 6};
    case CMD_BATTLE_BRANCH: return {cmdblk::kBranchWon, cmdblk::kBranchOther};
    case CMD_CHAIN_EVENT: return {cmdblk::kChainBox};
    case CMD_ACTOR_ACTION: return {cmdblk::kActorBox};
    case CMD_ACTOR_VANISH: return {cmdblk::kVanishBox};
    case CMD_STAGED_EVENT: return {0, 2, 4};
    case CMD_ACTOR_TURN: return {cmdblk::kTurnBox};
    default: return {};
  }
}

// The two codes tested by name have no entry in BoxFieldsOf: one names a BOX of another scene, the
// other a camera by its number.
bool NamesBoxes(int code) { return code == CMD_CHANGE_SCENE || code == CMD_CAMERA_PATH || !BoxFieldsOf(code).empty(); }

std::vector<NAMED_BOX> BoxesNamedBy(const EVENT_CMD& cmd, int scene, const BoxTypeOf& types) {
  std::vector<NAMED_BOX> out;
  // Skips a pair already listed, so a command that names one BOX in two fields gives it once, at
  // the place of the first.
  auto add = [&out](int s, int b) {
    for (const NAMED_BOX& n : out)
      if (n.scene == s && n.box == b) return;
    out.push_back(NAMED_BOX{s, b});
  };
  switch (cmd.code) {
    case CMD_CHANGE_SCENE:
      add(CmdU16(cmd, cmdblk::kChangeScene), CmdU16(cmd, cmdblk::kChangeBox));
      break;
    case CMD_CAMERA_PATH: {
      // The n-th camera BOX of the scene, as the game counts its rails.
      const int ordinal = CmdU8(cmd, cmdblk::kCameraRail);
      int seen = 0, found = -1;
      for (int b = 0; b < kBoxesPerScene && found < 0; ++b) {
        // `seen` rises only at camera BOXes and counts from 0. With cameras in BOXes 4, 9 and 12,
        // number 1 finds BOX 9, and number 3 finds none and leaves -1.
        if (types(scene, b) == BOX_CAMERA && seen++ == ordinal) found = b;
      }
      add(scene, found);
      break;
    }
    case CMD_CHOICE: {
      // The game shows as many answers as have a text, each leading to the BOX in its place: the
      // BOXes after them are not used.
      int answers = 0;
      for (int i = 0; i < 4; ++i)
        answers += CmdText(cmd, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen).empty() ? 0 : 1;
      // Goes by the number of texts, not by their places: with texts in places 0 and 2, `answers`
      // is 2 and the BOXes of places 0 and 1 are named.
      for (int i = 0; i < answers; ++i) add(scene, CmdU16(cmd, cmdblk::kChoiceBox + 2 * i));
      break;
    }
    default:
      for (int off : BoxFieldsOf(cmd.code)) add(scene, CmdU16(cmd, off));
      break;
  }
  return out;
}

bool NamesGoneBox(const EVENT_CMD& cmd, int scene, const BoxTypeOf& types, NAMED_BOX* which) {
  if (!NamesBoxes(cmd.code)) return false;
  for (const NAMED_BOX& n : BoxesNamedBy(cmd, scene, types)) {
    // A missing camera has box -1 and is tested first, so no type is asked for it. `which` is
    // written only when the result is true.
    if (n.box < 0 || BoxGone(types(n.scene, n.box))) {
      if (which) *which = n;
      return true;
    }
  }
  return false;
}

namespace {

std::string Text(const char* big5, size_t n) { return FieldText(big5, n); }

}  // namespace

std::vector<BOX_USER> CommandsNaming(const GAME_DATA& gd, int scene, int box) {
  std::vector<BOX_USER> users;
  if (!gd.scenes) return users;
  const BoxTypeOf types = LiveBoxTypes(gd);
  for (int s = 0; s < kSceneCount; ++s) {
    const SCENE_DATA& sc = gd.scenes[s];
    if (!sc.boxes) continue;
    // All slots are searched, not just the counted ones, so a command beyond a BOX's stored count
    // is found too.
    for (int b = 0; b < kBoxesPerScene; ++b) {
      const EVENT_BOX& x = sc.boxes[b];
      // An empty BOX's commands are not stored, a deleted BOX's are gone with it, and a BOX's own
      // commands go with the BOX.
      if (!x.commands || x.boxType == BOX_EMPTY || x.boxType == BOX_DELETED || (s == scene && b == box)) continue;
      for (int c = 0; c < kCommandsPerBox; ++c) {
        const EVENT_CMD& cmd = x.commands[c];
        if (!NamesBoxes(cmd.code)) continue;
        // Only a scene change names a BOX of another scene.
        if (s != scene && cmd.code != CMD_CHANGE_SCENE) continue;
        for (const NAMED_BOX& n : BoxesNamedBy(cmd, s, types)) {
          if (n.scene != scene || n.box != box) continue;
          users.push_back(BOX_USER{s, b, c, Text(sc.name, sizeof sc.name), Text(x.name, sizeof x.name),
                                   Text(cmd.text, sizeof cmd.text), n});
          break;
        }
      }
    }
  }
  return users;
}

// Works in two passes. A command may name a BOX further on or in a later scene, so the types of
// all scenes are gathered first and the commands are judged afterwards.
std::vector<BOX_USER> CommandsNamingGoneBoxes(const uint8_t* image, size_t size) {
  std::vector<BOX_USER> users;
  if (!image || size < kTableSection) return users;
  // The scenes as the file stores them: each BOX's type and name, each stored command.
  struct Command {
    int box, row;
    EVENT_CMD cmd;
  };
  struct Scene {
    std::string name;
    // A BOX beyond the scene's stored count keeps the type BOX_EMPTY, so a command that names it
    // is listed as naming a gone BOX.
    std::vector<int> types = std::vector<int>(kBoxesPerScene, BOX_EMPTY);
    std::vector<std::string> boxNames = std::vector<std::string>(kBoxesPerScene);
    std::vector<Command> commands;
  };
  std::vector<Scene> scenes(kSceneCount);
  const uint8_t* base = image + kTableSection;
  qv::LeReader r(base, size - kTableSection);
  for (int s = 0; s < kSceneCount && r.Ok(); ++s) {
    SCENE_DATA head{};
    if (!ReadSceneImage(r, head)) break;
    Scene& sc = scenes[size_t(s)];
    sc.name = Text(head.name, sizeof head.name);
    const int boxes = std::min<int>(head.boxCount, kBoxesPerScene);
    for (int b = 0; b < boxes && r.Ok(); ++b) {
      EVENT_BOX box{};
      if (!ReadBoxImage(r, box) || !r.Skip(uint64_t(BoxPointVectors(box)) * kPointImage)) break;
      sc.types[size_t(b)] = box.boxType;
      sc.boxNames[size_t(b)] = Text(box.name, sizeof box.name);
      for (int c = 0; c < std::min<int>(box.commandCount, kCommandsPerBox); ++c) {
        Command k{b, c, EVENT_CMD{}};
        r.Chars(k.cmd.text, sizeof k.cmd.text);
        r.U8(k.cmd.a);
        r.U8(k.cmd.b);
        r.U8(k.cmd.code);
        const int blockSize = CommandBlockSize(k.cmd.code);
        // The block must lie whole inside the image before a pointer to it is kept. Fail also ends
        // the loops over BOXes and scenes, which test Ok.
        if (!r.Has(uint64_t(blockSize))) {
          r.Fail();
          break;
        }
        // Read in place: the command is only looked at, never changed.
        if (blockSize > 0) k.cmd.block = const_cast<uint8_t*>(base + r.Tell());
        r.Skip(uint64_t(blockSize));
        if (r.Failed()) break;
        // Commands that name no BOX are dropped here, but only after their block was skipped,
        // since the reader has to stand at the next command.
        if (NamesBoxes(k.cmd.code)) sc.commands.push_back(k);
      }
    }
    // The dialogue strings are not needed, but the next scene's head starts right after them.
    r.Skip(uint64_t(std::min<int>(head.talkCount, kTalksPerScene)) * kTalkImage);
  }
  const BoxTypeOf types = [&scenes](int s, int b) {
    if (s < 0 || s >= kSceneCount || b < 0 || b >= kBoxesPerScene) return -1;
    return scenes[size_t(s)].types[size_t(b)];
  };
  for (int s = 0; s < kSceneCount; ++s) {
    const Scene& sc = scenes[size_t(s)];
    for (const Command& k : sc.commands) {
      // The commands of a BOX that is not used are not the game's.
      if (BoxGone(sc.types[size_t(k.box)])) continue;
      NAMED_BOX n;
      if (!NamesGoneBox(k.cmd, s, types, &n)) continue;
      // One entry for each command, with the first gone BOX it names, even when it names several.
      users.push_back(BOX_USER{s, k.box, k.row, sc.name, sc.boxNames[size_t(k.box)], Text(k.cmd.text, sizeof k.cmd.text), n});
    }
  }
  return users;
}

// Each line ends in a line break, the last one too, so GoneBoxQuestion can add its next sentence
// directly. With 10 users and `shown` 8, eight lines are followed by one that says 2 more.
std::string BoxUsersText(const std::vector<BOX_USER>& users, size_t shown) {
  std::string out;
  const size_t n = std::min(users.size(), shown);
  for (size_t i = 0; i < n; ++i) {
    const BOX_USER& u = users[i];
    char where[64];
    std::snprintf(where, sizeof where, "場景 %03d BOX %03d", u.scene, u.box);
    out += where;
    if (!u.boxName.empty()) out += "「" + u.boxName + "」";
    std::snprintf(where, sizeof where, " 指令 %02d", u.row);
    out += where;
    if (!u.text.empty()) out += ": " + u.text;
    out += "\n";
  }
  if (users.size() > n) {
    char more[48];
    std::snprintf(more, sizeof more, "(還有 %zu 個)\n", users.size() - n);
    out += more;
  }
  return out;
}

std::string GoneBoxQuestion(const GAME_DATA& gd, int scene, int box, int type, bool cleared,
                            const std::vector<BOX_USER>& users, int laterPaths) {
  const std::string label = BoxLabel(gd, scene, box);
  const bool deleting = type == BOX_DELETED;
  std::string question;
  // Without users the text is a short question. With users it is the list, then what happens to
  // those commands, and the question itself comes last, after the note on camera paths. `cleared`
  // changes the wording only when there are users and the BOX is not being deleted.
  if (users.empty()) {
    question = deleting ? "要把 " + label + " 改為刪除物件嗎?\n遊戲中不再有這個物件。"
                        : "要把 " + label + " 清除為空的BOX (種類「無」) 嗎?\n遊戲中不再有這個物件。";
  } else {
    char count[64];
    std::snprintf(count, sizeof count, " 有 %zu 個指令用到它:\n", users.size());
    question = label + count + BoxUsersText(users);
    if (deleting) question += "刪除後這些指令指向已刪除的BOX, 指令清單中會標為失效。";
    else question += std::string(cleared ? "清除後" : "改為「無」後") + "這些指令指向空的BOX, 在遊戲中不再有作用, 指令清單中會標為失效。";
  }
  if (laterPaths > 0) question += "\n後面鏡頭的鏡頭動線指令跟著改號, 仍指向原來的鏡頭。";
  if (!users.empty()) {
    if (deleting) question += "\n要把它改為刪除物件嗎?";
    else if (cleared) question += "\n要清除它嗎? (種類改為「無」, 位置、大小和路徑點歸零)";
    else question += "\n要把它的種類改為「無」嗎?";
  }
  return question;
}

// Counts the cameras before `box`, which gives the number BoxesNamedBy resolves: with cameras in
// BOXes 4, 9 and 12, BOX 9 gives 1. Once the type has been changed the answer is -1, and
// FollowDeletedCamera then does nothing.
int CameraOrdinal(const SCENE_DATA& scene, int box) {
  if (!scene.boxes || box < 0 || box >= kBoxesPerScene || scene.boxes[box].boxType != BOX_CAMERA) return -1;
  int n = 0;
  for (int b = 0; b < box; ++b) n += scene.boxes[b].boxType == BOX_CAMERA ? 1 : 0;
  return n;
}

namespace {

// Every camera path of the scene's BOXes, with its rail number.
template <typename Fn>
void ForEachCameraPath(SCENE_DATA& scene, Fn fn) {
  // Visits every command slot of every BOX, whatever the BOX's type or command count, so counting
  // and renumbering look at the same commands.
  if (!scene.boxes) return;
  for (int b = 0; b < kBoxesPerScene; ++b) {
    EVENT_BOX& box = scene.boxes[b];
    if (!box.commands) continue;
    for (int c = 0; c < kCommandsPerBox; ++c) {
      if (box.commands[c].code == CMD_CAMERA_PATH) fn(box.commands[c]);
    }
  }
}

}  // namespace

int PathsNamingLaterCameras(const SCENE_DATA& scene, int ordinal) {
  int n = 0;
  // The cast only lets the shared loop be used; this callback reads and changes nothing.
  ForEachCameraPath(const_cast<SCENE_DATA&>(scene), [&](EVENT_CMD& cmd) {
    const int rail = CmdU8(cmd, cmdblk::kCameraRail);
    // kNoCameraRail is greater than any real number and would count as a later camera, so it is
    // left out.
    n += rail > ordinal && rail != kNoCameraRail ? 1 : 0;
  });
  return n;
}

// Run it once for each camera deleted, as a second run would shift the later paths again. A
// negative `ordinal` must stop here: each path would compare as later and be moved down by one.
int FollowDeletedCamera(SCENE_DATA& scene, int ordinal) {
  if (ordinal < 0) return 0;
  int changed = 0;
  ForEachCameraPath(scene, [&](EVENT_CMD& cmd) {
    const int rail = CmdU8(cmd, cmdblk::kCameraRail);
    if (rail < ordinal || rail == kNoCameraRail) return;
    // With ordinal 1, a path to 0 stays, 1 becomes kNoCameraRail, 2 becomes 1 and 3 becomes 2.
    const int now = rail == ordinal ? kNoCameraRail : rail - 1;
    // The editor's own text says the number: it says the new one. An author's own text stays.
    char cut[sizeof cmd.text] = {};
    // The expected text is cut to the field's size just as the stored one is, so a text too long
    // for the field still compares equal. It is built from the old number, which the stored text
    // would show.
    qv::Big5CopyTruncate(cut, sizeof cut, CameraPathCommandText(rail));
    const bool editorText = std::strncmp(cut, cmd.text, sizeof cmd.text) == 0;
    SetCmdU8(cmd, cmdblk::kCameraRail, static_cast<uint8_t>(now));
    if (editorText) {
      // Zeroes the whole field first, so nothing of a longer old text stays behind the new one.
      std::memset(cmd.text, 0, sizeof cmd.text);
      qv::Big5CopyTruncate(cmd.text, sizeof cmd.text, CameraPathCommandText(now));
    }
    ++changed;
  });
  return changed;
}

std::string BoxLabel(const GAME_DATA& gd, int scene, int box) {
  char label[16];
  std::snprintf(label, sizeof label, "BOX %03d", box);
  // An index outside the tables, or a scene without BOXes, gives the bare number, so a label can
  // be made for any value.
  const EVENT_BOX* b = gd.scenes && scene >= 0 && scene < kSceneCount && gd.scenes[scene].boxes && box >= 0 &&
                               box < kBoxesPerScene
                           ? &gd.scenes[scene].boxes[box]
                           : nullptr;
  const std::string name = b ? FieldText(b->name) : std::string();
  return name.empty() ? std::string(label) : std::string(label) + "「" + name + "」";
}
