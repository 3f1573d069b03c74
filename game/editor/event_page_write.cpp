// The write step of the event command editor: the controls of one code's group become the
// current command (its block laid out byte for byte as the database stores it), with its display
// text.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/command_blocks.h"
#include "editor/command_records.h"
#include "editor/event_page.h"
#include "editor/event_page_write.h"
#include "editor/record_list.h"

#include "editor/command_text.h"
#include "win32/text.h"

using namespace evpage;

namespace {


// Gives entry i of a table of UTF-8 literals as Big5, the encoding of the display texts. The index
// usually comes from Sel, which can return a stored value the list does not hold, so an index
// outside the table has to be caught here: Name(kStateNames, 3) gives "?" instead of reading past
// the third entry.
std::string Name(const char* const* names, int count, int i) {
  if (i < 0 || i >= count) return "?";
  return qv::Utf8ToBig5(names[i]);
}
// Takes the entry count from the array's own type, so a name added to a table is in range at once,
// with no separate count to update.
template <size_t N>
std::string Name(const char* const (&names)[N], int i) {
  return Name(names, static_cast<int>(N), i);
}

// The tables are indexed with the list selection that is also stored in the command. An entry's
// position is therefore its stored value: reordering a table would mislabel commands, and a new
// value belongs at the end.
constexpr const char* kStateNames[] = {"觸發前", "觸發中", "觸發後"};
constexpr const char* kSubNames[] = {"未完成", "己完成"};
constexpr const char* kEffectNames[] = {"無", "變色", "變亮", "變暗", "淡入", "淡出"};
constexpr const char* kValueNames[] = {"無", "HP", "MP", "SP"};
constexpr const char* kPassageNames[] = {"無", "通行", "阻礙"};
constexpr const char* kShakeNames[] = {"關", "開"};

// A little-endian block being filled; writes outside it are dropped.
struct Block {
  // Every byte starts at zero. A code whose block size is 0 gets an empty vector, and then Put
  // drops whatever is written.
  explicit Block(int code) : bytes(static_cast<size_t>(CommandBlockSize(code)), 0) {}
  // Keeps the low byte only: 300 would be stored as 44. U16 keeps the low 16 bits in the same way,
  // so -50 becomes 0xFFCE.
  void U8(int off, int v) { Put(off, 1, static_cast<uint32_t>(v)); }
  void U16(int off, int v) { Put(off, 2, static_cast<uint32_t>(v)); }
  void U32(int off, uint32_t v) { Put(off, 4, v); }
  // A NUL-terminated text of at most fieldSize - 1 bytes, cut on a character boundary.
  void Text(int off, int fieldSize, const std::string& big5) {
    // The whole field has to lie inside the block, not just the text; otherwise nothing is
    // written.
    if (off < 0 || fieldSize <= 0 || off + fieldSize > static_cast<int>(bytes.size())) return;
    const size_t n = qv::Big5CutLength(big5, static_cast<size_t>(fieldSize - 1));
    std::memcpy(bytes.data() + off, big5.data(), n);
    // Clears the rest of the field, which also supplies the NUL because n is at most fieldSize -
    // 1. The block may have started as a copy of the current command's, so without this the tail
    // of a longer old text would remain behind the new one.
    std::memset(bytes.data() + off + n, 0, static_cast<size_t>(fieldSize) - n);
  }
  void Put(int off, int n, uint32_t v) {
    // A value that would cross the end is dropped whole, never written in part.
    if (off < 0 || off + n > static_cast<int>(bytes.size())) return;
    // Low byte first: 0x1234 written with n = 2 at offset 4 puts 0x34 in byte 4 and 0x12 in byte
    // 5.
    for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(off + i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

// The value of a list as it goes into the command: the selected index, or 0 when the control is
// missing or nothing is selected. Because an unlisted stored value is passed through, the result
// can be larger than the list; code that indexes a table with it must check the range itself.
int EventPageWriter::Sel(const EventPage& p, int id) {
  const CComboBox* c = p.Combo(id);
  if (!c) return 0;
  const int s = c->GetCurSel();
  // A stored value the list does not hold is kept as it is.
  if (s < 0 && c->HasUnlisted()) return static_cast<int>(c->Unlisted());
  return s < 0 ? 0 : s;
}

// The limit counts Big5 bytes, not characters: 99 leaves room for 49 two-byte characters. The cut
// is made after the conversion from UTF-8, since lengths differ between the two encodings.
std::string EventPageWriter::Text(const EventPage& p, int id, size_t limit) {
  const CEdit* e = p.Edit(id);
  if (!e) return std::string();
  const std::string big5 = qv::Utf8ToBig5(e->GetWindowText());
  return big5.substr(0, qv::Big5CutLength(big5, limit));
}

// The longest text, in Big5 bytes, that Write takes from an edit: a fixed maximum, or the block
// field less its NUL if that is smaller. Other ids give 0, with which Text returns an empty
// string, so a new text control needs a case here.
size_t EventPageWriter::TextLimit(int id) {
  switch (id) {
    case kFullText: return std::min<size_t>(99, cmdblk::kFullTextLen - 1);
    case kChoiceText1: case kChoiceText2: case kChoiceText3: case kChoiceText4:
      return std::min<size_t>(19, cmdblk::kChoiceTextLen - 1);
    case kAnimName: return std::min<size_t>(11, cmdblk::kAnimFileLen - 1);
    default: return 0;
  }
}

int EventPageWriter::Number(const std::string& text, size_t maxChars) { return EditNumber(text, maxChars); }

// A missing edit counts as 0. Most callers pass a limit of 9; nine digits, 999999999 at most,
// still fit in an int.
int EventPageWriter::Num(const EventPage& p, int id, size_t limit) {
  // The field's text whole, read as every number field reads it (a field holds its own number
  // only: what it shows not taken stays out of the window text).
  const CEdit* e = p.Edit(id);
  return e ? Number(e->GetWindowText(), limit) : 0;
}

uint32_t EventPageWriter::MediaKind(const std::string& name) {
  // Searching bytes is sound in Big5 too: the second byte of a character is 0x40 or higher, so it
  // can't be mistaken for a dot (0x2E). The last dot counts, so "a.b.MP3" gives ".MP3" and kind 2.
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return 0;
  std::string ext = name.substr(dot);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // Big5 bytes are where char is signed.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == ".avi") return 1;
  if (ext == ".mp3") return 2;
  return 0;
}

// Replaces the whole command: parameters, code, both argument bytes and display text. The block is
// passed as a separate vector because the command's own parameters are freed before the new bytes
// are copied in.
void EventPageWriter::Store(EVENT_CMD& cmd, int code, const std::vector<uint8_t>& block, int argA,
                            const std::string& text) {
  FreeCommandParams(&cmd);
  // A zeroed block of the code's size from the shared table, then the bytes laid out above.
  SetCommandCode(cmd, static_cast<uint8_t>(code));
  if (cmd.block && !block.empty()) {
    std::memcpy(cmd.block, block.data(), std::min<size_t>(block.size(), size_t(CommandBlockSize(code))));
  }
  // One byte only, so a value kept here has to lie in 0 to 255.
  cmd.a = static_cast<uint8_t>(argA);
  cmd.b = 0;
  // A display text too long for the command's text field is cut; a file name or full-screen text
  // keeps its own copy in the block, cut to that field's size instead.
  qv::Big5CopyTruncate(cmd.text, sizeof cmd.text, text);
}

// These builders are outside the class and the anonymous namespace, so a command made elsewhere
// can carry the same display text as one made by Write. The leading number is part of the label
// and not the command code: code 18 shows 19, while code 32 shows 32.
std::string BlankCommandText() { return Big5Printf("2.空格"); }
std::string TalkCommandText(int talk) { return Big5Printf("5.對話字串(%d)", talk); }
std::string SwitchTalkCommandText(int box, int talk) { return Big5Printf("6.切換角色(%d)對話(%d)", box, talk); }
std::string ChoiceCommandText(int talk) { return Big5Printf("23.多重對話(%d)", talk); }
// The leading space is part of the text, as in several other labels; code that compares display
// texts has to allow for it.
std::string CameraPathCommandText(int ordinal) { return Big5Printf(" 28.指定鏡頭動線(%d)", ordinal); }
std::string StagedTalkCommandText(int talk0, int talk1, int talk2) {
  return Big5Printf("24.事件式多段對話(%d-%d-%d)", talk0, talk1, talk2);
}

// Builds the block, argument byte and display text aside, then hands them to Store, so the current
// command stays untouched until everything is ready. Returns false when there is no current
// command or the code has no case, and true both when the command was replaced and when it already
// held the same values. fileName is used by the media and picture commands, and by the hero
// animation when fromFileButton is set.
bool EventPageWriter::Write(EventPage& p, int code, const std::string& fileName, bool fromFileButton) {
  EVENT_CMD* cmd = p.Current();
  if (!cmd) return false;
  Block b(code);
  // A command of the group's own code is changed where the group's controls say: the bytes they
  // do not write (the other states' sub-states, a move's picked points) stay as they are.
  const bool sameCode = cmd->code == code;
  // Copies as many bytes as the code's block size, so it relies on an existing block having the
  // full size for its code. A command of another code starts from zeros instead, as its bytes
  // would mean something else.
  if (sameCode && cmd->block) std::memcpy(b.bytes.data(), cmd->block, b.bytes.size());
  // Ends up in the command's byte a. Hero form, control and camera shake keep their value there
  // and write no block bytes; the other codes leave it 0.
  int argA = 0;
  std::string text;
  switch (code) {
    case CMD_END:
      text = Big5Printf("1.結束");
      break;
    case CMD_BLANK:
      text = BlankCommandText();
      break;
    case CMD_WAIT_CLICK:
      text = Big5Printf("35.等待按鍵");
      break;
    case CMD_RESTORE_ALL:
      text = Big5Printf("36. HP/MP全補滿");
      break;
    case CMD_QUIT_TO_TITLE:
      text = Big5Printf("98.離開遊戲");
      break;
    case CMD_SET_MAIN_EVENT: {
      const int m = Num(p, kMainEvent, 9), state = Sel(p, kMainState), sub = Sel(p, kMainSub);
      b.U16(cmdblk::kMainEvent, m);
      b.U8(cmdblk::kMainEventState, state);
      // There is one sub-state byte per state, and only the chosen state's is written: state 1
      // writes the byte at kMainEventSub0 + 1.
      b.U8(cmdblk::kMainEventSub0 + state, sub);
      text = Big5Printf("3.主事件(%d)%s-%s", m, Name(kStateNames, state).c_str(), Name(kSubNames, sub).c_str());
      break;
    }
    case CMD_REMOVE_COMMANDS: {
      const int first = Num(p, kRemoveFirst, 9), count = Num(p, kRemoveCount, 9);
      b.U16(cmdblk::kRemoveFirst, first);
      b.U8(cmdblk::kRemoveCount, count);
      text = Big5Printf("4.移除子指令(%d/%d)", first, count);
      break;
    }
    case CMD_TALK: {
      const int t = Sel(p, kTalk);
      b.U16(cmdblk::kTalk, t);
      text = TalkCommandText(t);
      break;
    }
    case CMD_SWITCH_TALK: {
      const int box = Sel(p, kSwitchBox), talk = Sel(p, kSwitchTalk);
      b.U16(cmdblk::kSwitchBox, box);
      // The second BOX field takes the camera list's selection. Neither it nor the pose appears in
      // the display text, so a change to them shows only in the block bytes.
      b.U16(cmdblk::kSwitchBox2, Sel(p, kSwitchCamera));
      b.U16(cmdblk::kSwitchTalk, talk);
      b.U8(cmdblk::kSwitchAction, Sel(p, kSwitchPose));
      text = SwitchTalkCommandText(box, talk);
      break;
    }
    case CMD_PLAY_MEDIA:
      // The name comes from the caller, not from the edit that shows it. A call made because the
      // repeat or delay changed must pass the file already chosen, or the stored name is
      // overwritten.
      b.Text(cmdblk::kMediaFile, cmdblk::kMediaFileLen, fileName);
      b.U32(cmdblk::kMediaRepeat, static_cast<uint32_t>(Sel(p, kMediaRepeat)));
      b.U32(cmdblk::kMediaDelay, static_cast<uint32_t>(Num(p, kMediaDelay, 9)));
      // Derived from the same name in the same step, so kind and file agree: "x.AVI" gives 1,
      // "x.mp3" gives 2, another extension 0.
      b.U8(cmdblk::kMediaKind, static_cast<int>(MediaKind(fileName)));
      text = Big5Printf("7.播放(%s)", fileName.c_str());
      break;
    case CMD_WAIT_TIME: {
      const int ms = Num(p, kWaitMs, 9);
      b.U32(cmdblk::kWaitMs, static_cast<uint32_t>(ms));
      text = Big5Printf("8.停止(%d)秒", ms);
      break;
    }
    case CMD_CHANGE_SCENE: {
      const int scene = Sel(p, kSceneCombo), box = Sel(p, kSceneBox);
      b.U16(cmdblk::kChangeScene, scene);
      b.U16(cmdblk::kChangeBox, box);
      text = Big5Printf("9.切換場景(%d)(%d)", scene, box);
      break;
    }
    case CMD_ITEM: {
      const int add = Sel(p, kItemAdd), remove = Sel(p, kItemRemove);
      b.U8(cmdblk::kItemAdd, add);
      b.U8(cmdblk::kItemRemove, remove);
      text = Big5Printf("10.道具增減(%d)(%d)", add, remove);
      break;
    }
    case CMD_MONEY: {
      const int amount = Num(p, kMoney, 9);
      b.U32(cmdblk::kMoney, static_cast<uint32_t>(amount));
      text = Big5Printf("11.金錢增減(%d)", amount);
      break;
    }
    case CMD_SCREEN_EFFECT: {
      const int kind = Sel(p, kEffectKind);
      // The colour picked on the page applies to kinds 0 and 1, with level and step 255. Kind 2
      // (變亮) always uses opaque white and kinds from 3 up (變暗, 淡入, 淡出) opaque black, both with
      // level 0 and step 25.
      uint32_t colour = p.PageColour();
      int level = 255, step = 255;
      if (kind == 2) {
        colour = 0xFFFFFFFFu;
        level = 0;
        step = 25;
      } else if (kind >= 3) {
        colour = 0xFF000000u;
        level = 0;
        step = 25;
      }
      b.U8(cmdblk::kEffectKind, kind);
      // Writing A R G B as a little-endian number puts blue in the first byte, hence the offset's
      // name: 0xFF000000 is stored as 00 00 00 FF, with alpha last.
      b.U32(cmdblk::kEffectBlue, colour);
      // The level takes two bytes, 8 and 9, so the step follows at 10.
      b.U16(8, level);
      b.U8(10, step);
      text = Big5Printf("12.畫面變化(%s)", Name(kEffectNames, kind).c_str());
      break;
    }
    case CMD_PARTY: {
      const int add = Sel(p, kPartyAdd), remove = Sel(p, kPartyRemove);
      b.U16(cmdblk::kPartyFill, add);
      b.U16(cmdblk::kPartyEmpty, remove);
      text = Big5Printf("13.夥伴增加(%d)(%d)", add, remove);
      break;
    }
    case CMD_ATTRIBUTE: {
      const int who = Sel(p, kAttribChar), value = Sel(p, kAttribValue);
      b.U8(cmdblk::kAttribSlot, who);
      b.U8(cmdblk::kAttribValue, value);
      b.U16(cmdblk::kAttribAmount, Num(p, kAttribAmount, 127));
      text = Big5Printf("14.角色(%d)屬性變化(%s)", who, Name(kValueNames, value).c_str());
      break;
    }
    case CMD_MUSIC: {
      const int m = Sel(p, kMusic);
      b.U8(0, m);
      text = Big5Printf("15.切換音樂(%d)", m);
      break;
    }
    case CMD_SHOP: {
      const int s = Sel(p, kShop);
      b.U8(0, s);
      text = Big5Printf("16.呼叫商店(%d)", s);
      break;
    }
    case CMD_BATTLE: {
      const int scene = Sel(p, kBattleScene), team = Sel(p, kBattleTeam);
      b.U8(cmdblk::kBattleScene, scene);
      b.U8(cmdblk::kBattleTeam, team);
      text = Big5Printf("17.呼叫戰鬥(%d)(%d)", scene, team);
      break;
    }
    case CMD_PASSAGE: {
      const int e = Sel(p, kPassage);
      b.U8(0, e);
      text = Big5Printf("18.地點(%s)", Name(kPassageNames, e).c_str());
      break;
    }
    case CMD_CINEMATIC: {
      const CButton* check = p.Button(kCinematic);
      // A missing check box counts as unchecked.
      const int on = check && check->GetCheck() == BST_CHECKED ? 1 : 0;
      b.U8(cmdblk::kCinematicOn, on);
      // Cleared on every write, because the copy of an existing block would otherwise carry its
      // old value over.
      b.U8(cmdblk::kCinematicWork, 0);
      text = Big5Printf(on ? "19.全畫面劇情(Yes)" : "19.全畫面劇情(No)");
      break;
    }
    case CMD_MOVE: {
      const int box = Sel(p, kMoveBox);
      b.U16(cmdblk::kMoveBox, box);
      b.U8(cmdblk::kMoveWait, Sel(p, kMoveWait));
      text = Big5Printf("20.移動新位置(%d)", box);
      break;
    }
    case CMD_HIDE_HERO:
      b.U8(0, Sel(p, kHideHero));
      text = Big5Printf(" 21.隱藏主角");
      break;
    case CMD_FULLSCREEN_TEXT: {
      // Cut once before use, so block and display text are made from the same string.
      const std::string t = Text(p, kFullText, TextLimit(kFullText));
      b.Text(cmdblk::kFullText, cmdblk::kFullTextLen, t);
      text = Big5Printf("22.全畫面文字(%s)", t.c_str());
      break;
    }
    case CMD_CHOICE: {
      // The ids are listed because they are not consecutive: texts 1 and 2 are 1030 and 1031,
      // texts 3 and 4 are 1036 and 1037. Both arrays must keep the same order, since index i pairs
      // a text with its BOX.
      static const int texts[4] = {kChoiceText1, kChoiceText2, kChoiceText3, kChoiceText4};
      static const int boxes[4] = {kChoiceBox1, kChoiceBox2, kChoiceBox3, kChoiceBox4};
      const int talk = Sel(p, kChoiceTalk);
      b.U16(cmdblk::kChoiceTalk, talk);
      for (int i = 0; i < 4; ++i) {
        // The four texts lie one after another, kChoiceTextLen bytes apart, and the BOX numbers
        // form their own run two bytes apart; the fourth choice is at 3 * kChoiceTextLen and at 6
        // from the two starts.
        b.Text(cmdblk::kChoiceText + cmdblk::kChoiceTextLen * i, cmdblk::kChoiceTextLen, Text(p, texts[i], TextLimit(texts[i])));
        b.U16(cmdblk::kChoiceBox + 2 * i, Sel(p, boxes[i]));
      }
      text = ChoiceCommandText(talk);
      break;
    }
    case CMD_STAGED_TALK: {
      const int t0 = Sel(p, kStaged1), t1 = Sel(p, kStaged2), t2 = Sel(p, kStaged3);
      b.U16(0, t0);
      b.U16(2, t1);
      b.U16(4, t2);
      text = StagedTalkCommandText(t0, t1, t2);
      break;
    }
    case CMD_BATTLE_BRANCH: {
      const int x = Sel(p, kBranch1), y = Sel(p, kBranch2);
      b.U16(cmdblk::kBranchWon, x);
      b.U16(cmdblk::kBranchOther, y);
      text = Big5Printf(" 25.雙條件事件(執行是否)(%d/%d)", x, y);
      break;
    }
    case CMD_CHAIN_EVENT: {
      const int box = Sel(p, kChainBox);
      b.U16(cmdblk::kChainBox, box);
      text = Big5Printf(" 26.單條件事件(%d)", box);
      break;
    }
    case CMD_ACTOR_ACTION: {
      const int box = Sel(p, kActorBox), pose = Sel(p, kActorPose);
      b.U16(cmdblk::kActorBox, box);
      b.U8(cmdblk::kActorAction, pose);
      b.U16(cmdblk::kActorFacing, Num(p, kActorAngle, 9));
      text = Big5Printf(" 27.指定角色(%d)-切換動作(%d)", box, pose);
      break;
    }
    case CMD_CAMERA_PATH: {
      const int ordinal = Sel(p, kCameraBox);
      b.U8(cmdblk::kCameraRail, ordinal);
      b.U8(cmdblk::kCameraWait, Sel(p, kCameraWait));
      text = CameraPathCommandText(ordinal);
      break;
    }
    case CMD_ACTOR_VANISH: {
      const int box = Sel(p, kVanishBox);
      b.U16(cmdblk::kVanishBox, box);
      text = Big5Printf(" 29.指定角色消失(%d)", box);
      break;
    }
    case CMD_HERO_ANIMATION: {
      const int member = Sel(p, kAnimMember);
      b.U8(cmdblk::kAnimSlot, member);
      // Right after the file button the new name is in fileName; for a change in another control
      // of the group it is read back from the edit. Either way b.Text cuts it to the field.
      b.Text(cmdblk::kAnimFile, cmdblk::kAnimFileLen, fromFileButton ? fileName : Text(p, kAnimName, TextLimit(kAnimName)));
      b.U8(cmdblk::kAnimLoop, Sel(p, kAnimPose));
      text = Big5Printf(fromFileButton ? "30.切換主角動作檔(%d)" : " 30.切換主角動作檔(%d)", member);
      break;
    }
    case CMD_SHOW_HERO:
      b.U8(0, Sel(p, kShowHero));
      text = Big5Printf(" 31.顯示主角");
      break;
    case CMD_STAGED_EVENT: {
      const int x = Sel(p, kStagedEvent1), y = Sel(p, kStagedEvent2), z = Sel(p, kStagedEvent3);
      b.U16(0, x);
      b.U16(2, y);
      b.U16(4, z);
      text = Big5Printf("32.多選擇式執行事件(%d-%d-%d)", x, y, z);
      break;
    }
    case CMD_ACTOR_TURN: {
      const int box = Sel(p, kTurnBox), mode = Sel(p, kTurnMode), angle = Num(p, kTurnAngle, 9);
      b.U16(cmdblk::kTurnBox, box);
      b.U8(cmdblk::kTurnMode, mode);
      b.U16(cmdblk::kTurnAngle, angle);
      static const char* const formats[3] = {"32.角色(%d)-左轉(%d)", "32.角色(%d)-右轉(%d)",
                                             "32.角色(%d)-指定旋轉(%d)"};
      // An unlisted mode above 2 would index past the formats, so it is shown with the third one;
      // the block still keeps the mode itself, for example 5.
      text = Big5Printf(formats[std::min(mode, 2)], box, angle);
      break;
    }
    case CMD_PICTURE:
      // As with media, the caller has to pass the chosen file even when only the wait setting
      // changed.
      b.Text(cmdblk::kPictureName, cmdblk::kPictureNameLen, fileName);
      b.U8(cmdblk::kPictureWait, Sel(p, kPictureWait));
      text = Big5Printf("34.顯示單張圖(%s)", fileName.c_str());
      break;
    case CMD_STORY_HINT: {
      const int m = Num(p, kStoryHint, 9);
      // Story and history hints use the same two block fields; only the command code tells them
      // apart.
      b.U16(cmdblk::kHintIndex, m);
      b.U8(cmdblk::kHintValue, Sel(p, kStoryState));
      text = Big5Printf("37.劇情提示(%d)", m);
      break;
    }
    case CMD_HISTORY_HINT: {
      const int h = Num(p, kHistoryHint, 9);
      b.U16(cmdblk::kHintIndex, h);
      b.U8(cmdblk::kHintValue, Sel(p, kHistoryState));
      text = Big5Printf("38.歷史劇情提示(%d)", h);
      break;
    }
    case CMD_INN: {
      const int cost = Num(p, kInnCost, 9);
      b.U16(cmdblk::kInnPrice, cost);
      text = Big5Printf("39.睡覺(%d)", cost);
      break;
    }
    case CMD_HERO_FORM:
      argA = Sel(p, kHeroForm);
      // Reads the name from the game data, so SetData must have been given a valid pointer before
      // this case or the next is reached.
      text = Big5Printf("40.設定 %s", qv::Utf8ToBig5(HeroFormName(*p.m_Data, argA)).c_str());
      break;
    case CMD_CONTROL:
      argA = Sel(p, kControlHero);
      text = Big5Printf("41.操作: %s ", qv::Utf8ToBig5(ControlledHeroName(*p.m_Data, argA)).c_str());
      break;
    case CMD_CAMERA_SHAKE:
      argA = Sel(p, kShake);
      text = Big5Printf("42.鏡頭震動:%s", Name(kShakeNames, argA).c_str());
      break;
    case CMD_CLEAR_ACTORS: {
      const int e = Sel(p, kClearScene);
      b.U16(cmdblk::kClearScene, e);
      text = Big5Printf("43.場景角色全消失:%d", e);
      break;
    }
    default:
      // Nothing has been freed or changed yet, so an unknown code leaves the command as it was.
      return false;
  }
  // Choosing what the command already holds writes nothing (an empty slot, code 0 without a text,
  // still becomes the end command it is chosen to be).
  if (sameCode && cmd->text[0] != '\0' && cmd->a == argA && cmd->b == 0 &&
      (b.bytes.empty() || (cmd->block && std::memcmp(cmd->block, b.bytes.data(), b.bytes.size()) == 0))) {
    // The display text is not part of the comparison, so a command with equal values also keeps
    // the text it had, even if the one just built differs.
    return true;
  }
  // Frees the old block, which is fine here because b holds its own copy of the bytes carried over
  // from it.
  Store(*cmd, code, b.bytes, argA, text);
  return true;
}
