#include "editor/talk_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/command_blocks.h"
#include "editor/event_page_write.h"
#include "editor/record_list.h"
#include "win32/text.h"

std::vector<int> TalkFieldsOf(int code) {
  switch (code) {
    case CMD_TALK: return {cmdblk::kTalk};
    case CMD_SWITCH_TALK: return {cmdblk::kSwitchTalk};
    case CMD_CHOICE: return {cmdblk::kChoiceTalk};
    case CMD_STAGED_TALK: return {0, 2, 4};
    default: return {};
  }
}

namespace {

// The display text the command editor writes for a command naming strings, from its block, as it
// stands in the record (cut to its 31 bytes); empty for another code.
std::string EditorText(const EVENT_CMD& cmd) {
  auto u16 = [&cmd](int off) { return static_cast<int>(CmdU16(cmd, off)); };
  std::string text;
  switch (cmd.code) {
    case CMD_TALK: text = TalkCommandText(u16(cmdblk::kTalk)); break;
    case CMD_SWITCH_TALK: text = SwitchTalkCommandText(u16(cmdblk::kSwitchBox), u16(cmdblk::kSwitchTalk)); break;
    case CMD_CHOICE: text = ChoiceCommandText(u16(cmdblk::kChoiceTalk)); break;
    case CMD_STAGED_TALK: text = StagedTalkCommandText(u16(0), u16(2), u16(4)); break;
    default: return std::string();
  }
  char cut[sizeof cmd.text] = {};
  qv::Big5CopyTruncate(cut, sizeof cut, text);
  return std::string(cut, strnlen(cut, sizeof cut));
}

std::string RecordText(const EVENT_CMD& cmd) { return std::string(cmd.text, strnlen(cmd.text, sizeof cmd.text)); }

void MakeBlank(EVENT_CMD& cmd) {
  ClearCommand(cmd);
  cmd.code = CMD_BLANK;
  std::memset(cmd.text, 0, sizeof cmd.text);
  qv::Big5CopyTruncate(cmd.text, sizeof cmd.text, BlankCommandText());
}

}  // namespace

std::vector<TALK_NAME> TalkNames(const SCENE_DATA& scene) {
  std::vector<TALK_NAME> names;
  if (!scene.boxes) return names;
  for (int b = 0; b < kBoxesPerScene; ++b) {
    const EVENT_BOX& box = scene.boxes[b];
    if (!box.commands) continue;
    // Every slot: a command written past the count is stored with the next recount.
    for (int c = 0; c < kCommandsPerBox; ++c) {
      const EVENT_CMD& cmd = box.commands[c];
      for (int off : TalkFieldsOf(cmd.code)) names.push_back(TALK_NAME{b, c, off, CmdU16(cmd, off)});
    }
  }
  return names;
}

TALK_USERS TalkUsers(const SCENE_DATA& scene, int talk) {
  TALK_USERS users;
  int lastBox = -1, lastCommand = -1;
  for (const TALK_NAME& n : TalkNames(scene)) {
    if (n.talk != talk) continue;
    if (n.box != lastBox || n.command != lastCommand) ++users.commands;
    if (n.box != lastBox) users.boxes.push_back(n.box);
    lastBox = n.box;
    lastCommand = n.command;
  }
  return users;
}

std::string TalkUsersText(const SCENE_DATA& scene, const TALK_USERS& users) {
  std::string out;
  const size_t shown = std::min<size_t>(users.boxes.size(), 6);
  for (size_t i = 0; i < shown; ++i) {
    const int b = users.boxes[i];
    char label[16];
    std::snprintf(label, sizeof label, "BOX %03d", b);
    if (!out.empty()) out += ", ";
    out += label;
    const std::string name = scene.boxes ? FieldText(scene.boxes[b].name) : std::string();
    if (!name.empty()) out += " " + name;
  }
  if (users.boxes.size() > shown) {
    char more[48];
    std::snprintf(more, sizeof more, " 等 %zu 個", users.boxes.size());
    out += more;
  }
  return out;
}

int FollowMovedTalks(SCENE_DATA& scene, int at, int by) {
  if (!scene.boxes || (by != 1 && by != -1) || at < 0 || at >= kTalksPerScene) return 0;
  int changed = 0;
  for (int b = 0; b < kBoxesPerScene; ++b) {
    EVENT_BOX& box = scene.boxes[b];
    if (!box.commands) continue;
    for (int c = 0; c < kCommandsPerBox; ++c) {
      EVENT_CMD& cmd = box.commands[c];
      const std::vector<int> fields = TalkFieldsOf(cmd.code);
      if (fields.empty()) continue;
      // Where each name goes; -1: its string is gone.
      bool moved = false, gone = false;
      std::vector<int> now;
      for (int off : fields) {
        const int t = CmdU16(cmd, off);
        int n = t;
        if (by > 0 && t >= at) n = t + 1 < kTalksPerScene ? t + 1 : -1;
        if (by < 0 && t == at) n = -1;
        if (by < 0 && t > at && t < kTalksPerScene) n = t - 1;
        moved = moved || n != t;
        gone = gone || n < 0;
        now.push_back(n);
      }
      if (!moved) continue;
      ++changed;
      if (gone) {
        MakeBlank(cmd);
        continue;
      }
      // The editor's own text says the numbers: it says the new ones. A text of the author's own
      // stays as it is.
      const bool editorText = RecordText(cmd) == EditorText(cmd);
      for (size_t i = 0; i < fields.size(); ++i) SetCmdU16(cmd, fields[i], static_cast<uint16_t>(now[i]));
      if (editorText) {
        std::memset(cmd.text, 0, sizeof cmd.text);
        qv::Big5CopyTruncate(cmd.text, sizeof cmd.text, EditorText(cmd));
      }
    }
  }
  return changed;
}
