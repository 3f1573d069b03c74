// Inserting or deleting a dialogue string keeps the story: the commands naming the strings that
// move follow them in the same edit, the author's copy carries them into the saved file, and a
// string a command says is deleted only when the author agrees.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "editor/talk_names.h"
#include "fixtures/game_data_fixture.h"
#include "game/editor/editor_program_fixture.h"
#include "sample_data.h"
#include "win32/text.h"

namespace {

// What a command field says: where it stands and the line its string holds.
struct Said {
  int box, command, offset;
  std::string title, line;
  bool operator==(const Said& o) const {
    return std::tie(box, command, offset, title, line) == std::tie(o.box, o.command, o.offset, o.title, o.line);
  }
};

std::vector<Said> Spoken(const SCENE_DATA& s) {
  std::vector<Said> out;
  for (const TALK_NAME& n : TalkNames(s)) {
    const TALK_DATA& t = s.talks[n.talk];
    out.push_back(Said{n.box, n.command, n.offset, FieldText(t.title), FieldText(t.text)});
  }
  return out;
}

std::string CommandText(const EVENT_CMD& c) { return FieldText(c.text); }

// A command of `code` with its u16 fields and its display text (UTF-8).
void Put(EVENT_CMD& c, int code, std::initializer_list<std::pair<int, int>> fields, const char* text) {
  SetCommandCode(c, static_cast<uint8_t>(code));
  for (const auto& f : fields) SetCmdU16(c, f.first, static_cast<uint16_t>(f.second));
  std::memset(c.text, 0, sizeof c.text);
  SetRecordText(c.text, qv::Utf8ToBig5(text).c_str());
}

// Every code whose block names a string follows it, and no other code's fields move; the editor's
// own display texts say the new numbers, an author's text stays; a command whose string is gone
// is a blank command.
TEST(TalkNames, TheCommandsNamingAStringFollowItAndNoOthers) {
  fixture::ScopedGameData data;
  SCENE_DATA& s = data->scenes[0];
  EVENT_CMD* cmd = s.boxes[3].commands;
  Put(cmd[0], CMD_TALK, {{cmdblk::kTalk, 5}}, "5.對話字串(5)");
  Put(cmd[1], CMD_SWITCH_TALK, {{cmdblk::kSwitchBox, 5}, {cmdblk::kSwitchBox2, 6}, {cmdblk::kSwitchTalk, 7}},
      "6.切換角色(5)對話(7)");
  Put(cmd[2], CMD_CHOICE, {{cmdblk::kChoiceTalk, 5}, {cmdblk::kChoiceBox, 5}, {cmdblk::kChoiceBox + 2, 6}}, "問路");
  Put(cmd[3], CMD_STAGED_TALK, {{0, 4}, {2, 5}, {4, 6}}, "24.事件式多段對話(4-5-6)");
  Put(cmd[4], CMD_BATTLE_BRANCH, {{cmdblk::kBranchWon, 5}, {cmdblk::kBranchOther, 6}}, "branch");
  Put(cmd[5], CMD_SET_MAIN_EVENT, {{cmdblk::kMainEvent, 5}}, "main");
  Put(cmd[6], CMD_STAGED_EVENT, {{0, 5}, {2, 6}, {4, 7}}, "staged boxes");
  Put(cmd[7], CMD_TALK, {{cmdblk::kTalk, 3}}, "5.對話字串(3)");
  // Past a gap in the slots, in another BOX.
  Put(s.boxes[150].commands[20], CMD_TALK, {{cmdblk::kTalk, 999}}, "5.對話字串(999)");
  EXPECT_EQ(TalkNames(s).size(), 8u);
  const TALK_USERS five = TalkUsers(s, 5);
  EXPECT_EQ(five.commands, 3);
  ASSERT_EQ(five.boxes.size(), 1u);
  EXPECT_EQ(five.boxes[0], 3);

  // A string inserted at 5: 5 and on grow by one; the last string is pushed off, its talk blank.
  EXPECT_EQ(FollowMovedTalks(s, 5, 1), 5);
  auto u16 = [&](int c, int off) { return int(CmdU16(cmd[c], off)); };
  auto text = [&](const EVENT_CMD& c) { return FieldText(c.text); };
  EXPECT_EQ(u16(0, cmdblk::kTalk), 6);
  EXPECT_EQ(text(cmd[0]), "5.對話字串(6)");
  EXPECT_EQ(u16(1, cmdblk::kSwitchTalk), 8);
  EXPECT_EQ(u16(1, cmdblk::kSwitchBox), 5);
  EXPECT_EQ(u16(1, cmdblk::kSwitchBox2), 6);
  EXPECT_EQ(text(cmd[1]), "6.切換角色(5)對話(8)");
  EXPECT_EQ(u16(2, cmdblk::kChoiceTalk), 6);
  EXPECT_EQ(u16(2, cmdblk::kChoiceBox), 5);
  EXPECT_EQ(text(cmd[2]), "問路");
  EXPECT_EQ(u16(3, 0), 4);
  EXPECT_EQ(u16(3, 2), 6);
  EXPECT_EQ(u16(3, 4), 7);
  EXPECT_EQ(text(cmd[3]), "24.事件式多段對話(4-6-7)");
  EXPECT_EQ(u16(4, cmdblk::kBranchWon), 5);
  EXPECT_EQ(u16(5, cmdblk::kMainEvent), 5);
  EXPECT_EQ(u16(6, 0), 5);
  EXPECT_EQ(u16(7, cmdblk::kTalk), 3);
  EXPECT_EQ(text(cmd[7]), "5.對話字串(3)");
  const EVENT_CMD& pushed = s.boxes[150].commands[20];
  EXPECT_EQ(pushed.code, CMD_BLANK);
  EXPECT_EQ(pushed.block, nullptr);
  EXPECT_EQ(text(pushed), "2.空格");

  // String 6 deleted: the commands saying it are blank, the later ones come up one place.
  EXPECT_EQ(FollowMovedTalks(s, 6, -1), 4);
  EXPECT_EQ(cmd[0].code, CMD_BLANK);
  EXPECT_EQ(u16(1, cmdblk::kSwitchTalk), 7);
  EXPECT_EQ(text(cmd[1]), "6.切換角色(5)對話(7)");
  EXPECT_EQ(cmd[2].code, CMD_BLANK);
  EXPECT_EQ(cmd[3].code, CMD_BLANK);
  EXPECT_EQ(u16(4, cmdblk::kBranchWon), 5);
  EXPECT_EQ(u16(6, 2), 6);
  EXPECT_EQ(u16(7, cmdblk::kTalk), 3);
  // Nothing at or after the last string moves further.
  EXPECT_EQ(FollowMovedTalks(s, 100, -1), 0);
}

constexpr int kForest = 27, kHunter = 4, kMeet = 6;

class TalkShift : public edtest::EditorProgramTest {
 protected:
  void SetUp() override {
    // The sample's database, as the sample folder holds it.
    sample::Output out(dir_.Path());
    ASSERT_TRUE(sample::WriteSampleDatabase(out)) << out.Error();
    StartEditor();
    gd().running = 1;
    gd().curScene() = kForest;
    ed().Tab().UserSelect(1);
    ed().m_AttribDb.Tab().UserSelect(4);
    ASSERT_EQ(list().RowCount(), kTalksPerScene);
  }
  TalkList& list() { return ed().m_AttribDb.m_TalkList; }
  SCENE_DATA& forest() { return gd().scenes[kForest]; }
  EVENT_CMD& command(int box, int slot) { return forest().boxes[box].commands[slot]; }
  // Saves through the editor's save tool, as the menu does, and reads the file back.
  void SaveAndReadBack(GAME_DATA& back) {
    const std::string file = dir_.File("Veltrane.dat");
    modal_.Push({true, file, 0});
    Post(MODE_TOOL, TOOL_SAVE_DAT);
    view().UpdateFrame();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    ASSERT_TRUE(ApplyDatabaseImage(back, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, &error))
        << error;
    EXPECT_FALSE(ed().authored.Dirty());
  }
  // The slots of BOX `box` holding commands of `code`.
  std::vector<int> Slots(const SCENE_DATA& s, int box, int code) {
    std::vector<int> out;
    for (int c = 0; c < kCommandsPerBox; ++c)
      if (s.boxes[box].commands[c].code == code) out.push_back(c);
    return out;
  }
};

// 新增 at string 2 of the forest: the hunter's lines 2 and 3 move to 3 and 4, and the meeting's
// talk and the hunter's talk follow them, in the tables at once and in the file after a save.
TEST_F(TalkShift, InsertingAStringKeepsEveryTalkOnItsLine) {
  const std::vector<Said> before = Spoken(forest());
  ASSERT_GE(before.size(), 5u) << "the forest's commands name fewer strings than the sample's story has";
  const std::vector<int> meetTalk = Slots(forest(), kMeet, CMD_TALK), hunterTalk = Slots(forest(), kHunter, CMD_TALK);
  ASSERT_EQ(meetTalk.size(), 1u);
  ASSERT_EQ(hunterTalk.size(), 1u);
  ASSERT_EQ(CmdU16(command(kMeet, meetTalk[0]), cmdblk::kTalk), 2);
  ASSERT_EQ(CmdU16(command(kHunter, hunterTalk[0]), cmdblk::kTalk), 3);
  const uint16_t count = forest().talkCount;

  gd().curTalk() = 2;
  list().InsertButton().UserClick();
  EXPECT_TRUE(modal_.calls.empty()) << "an insert moving no string off the end asked";
  EXPECT_EQ(FieldText(forest().talks[2].title), "無");
  EXPECT_EQ(Spoken(forest()), before) << "a talk says another line after the insert";
  EXPECT_EQ(CmdU16(command(kMeet, meetTalk[0]), cmdblk::kTalk), 3);
  EXPECT_EQ(CmdU16(command(kHunter, hunterTalk[0]), cmdblk::kTalk), 4);
  // The staged talk: lines 0 and 1 stay, line 2 follows.
  const std::vector<int> staged = Slots(forest(), kMeet, CMD_STAGED_TALK);
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(CmdU16(command(kMeet, staged[0]), 0), 0);
  EXPECT_EQ(CmdU16(command(kMeet, staged[0]), 2), 1);
  EXPECT_EQ(CmdU16(command(kMeet, staged[0]), 4), 3);
  EXPECT_TRUE(ed().authored.Dirty());

  fixture::ScopedGameData back;
  SaveAndReadBack(*back);
  const SCENE_DATA& saved = back->scenes[kForest];
  EXPECT_EQ(saved.talkCount, count + 1);
  EXPECT_EQ(Spoken(saved), before) << "the saved file's talks say other lines";
  EXPECT_EQ(CmdU16(saved.boxes[kHunter].commands[hunterTalk[0]], cmdblk::kTalk), 4);
  // Nothing else of the scene's commands changed.
  for (int b = 0; b < kBoxesPerScene; ++b)
    for (int c = 0; c < kCommandsPerBox; ++c) {
      const EVENT_CMD& x = gd().scenes[kForest].boxes[b].commands[c];
      const EVENT_CMD& y = saved.boxes[b].commands[c];
      ASSERT_EQ(x.code, y.code) << b << "/" << c;
      ASSERT_EQ(CommandText(x), CommandText(y)) << b << "/" << c;
      const int size = CommandBlockSize(x.code);
      if (size > 0) {
        ASSERT_EQ(std::memcmp(x.block, y.block, size_t(size)), 0) << b << "/" << c;
      }
    }
}

// 刪除 of a string a command says asks first, naming the commands and their BOXes; 否 changes
// nothing. 是 deletes it: the staged talk that said it becomes a blank command, and the talks of
// the later strings follow them up one place, in the tables and in the file.
TEST_F(TalkShift, DeletingANamedStringAsksAndKeepsTheOtherTalksOnTheirLines) {
  const std::vector<uint8_t> tables = BuildDatabaseImage(gd());
  const std::vector<Said> before = Spoken(forest());
  const std::vector<int> staged = Slots(forest(), kMeet, CMD_STAGED_TALK);
  ASSERT_EQ(staged.size(), 1u);
  ASSERT_EQ(CmdU16(command(kMeet, staged[0]), 2), 1);

  gd().curTalk() = 1;
  modal_.Push({false});
  list().DeleteButton().UserClick();
  ASSERT_EQ(modal_.calls.size(), 1u);
  EXPECT_EQ(modal_.calls[0].kind, "yesno");
  EXPECT_EQ(modal_.calls[0].enter, ModalService::kEnterNo);  // yes deletes: Enter is no
  const std::string& question = modal_.calls[0].start;
  EXPECT_NE(question.find("有 1 個指令用到它"), std::string::npos) << question;
  EXPECT_NE(question.find("BOX 006 獵人指路"), std::string::npos) << question;
  EXPECT_NE(question.find("2.空格"), std::string::npos) << question;
  EXPECT_EQ(BuildDatabaseImage(gd()), tables) << "否 changed the tables";
  EXPECT_EQ(Spoken(forest()), before);
  EXPECT_FALSE(ed().authored.Dirty());

  modal_.Push({true});
  list().DeleteButton().UserClick();
  ASSERT_EQ(modal_.calls.size(), 2u);
  EXPECT_EQ(command(kMeet, staged[0]).code, CMD_BLANK);
  EXPECT_EQ(CommandText(command(kMeet, staged[0])), "2.空格");
  // Every other talk says the line it said, one string up.
  std::vector<Said> kept;
  for (const Said& s : before)
    if (!(s.box == kMeet && s.command == staged[0])) kept.push_back(s);
  EXPECT_EQ(Spoken(forest()), kept);

  fixture::ScopedGameData back;
  SaveAndReadBack(*back);
  const SCENE_DATA& saved = back->scenes[kForest];
  EXPECT_EQ(Spoken(saved), kept);
  EXPECT_EQ(saved.boxes[kMeet].commands[staged[0]].code, CMD_BLANK);
  // The meeting's commands keep their slots: the blank stands where the staged talk stood.
  EXPECT_EQ(saved.boxes[kMeet].commandCount, forest().boxes[kMeet].commandCount);

  // A string no command names goes without a question.
  const size_t asked = modal_.calls.size();
  gd().curTalk() = forest().talkCount + 3;
  list().DeleteButton().UserClick();
  EXPECT_EQ(modal_.calls.size(), asked);
}

}  // namespace
