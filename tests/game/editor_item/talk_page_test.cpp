// The dialogue list and page: insert, delete, apply, the used count and the choice lists.
#include <cstring>

#include "editor_item_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/text.h"

namespace {

using itemtest::Choose;
using itemtest::Click;
using itemtest::ClickRow;
using itemtest::Type;

class TalkPageTest : public ::testing::Test {
 protected:
  TalkPageTest() {
    e.ShowTab(4);
    previous_ = SetModalService(&modal);
  }
  ~TalkPageTest() override { SetModalService(previous_); }
  itemtest::Editor e;
  ScriptedModalService modal;
  TalkList& list() { return e.db().m_TalkList; }
  TalkPage& page() { return e.db().m_TalkPage; }
  const ItemTabControls& ctl() { return page().Controls(); }
  TALK_DATA* talks() { return e.gd.scenes[0].talks; }
  std::string Title(int k) { return FieldText(talks()[k].title); }
  // One past the last string in use.
  int Used() {
    int n = 0;
    for (int k = 0; k < kTalksPerScene; ++k)
      if (TalkUsed(talks()[k])) n = k + 1;
    return n;
  }

 private:
  ModalService* previous_ = nullptr;
};

TEST(TalkUsed, NameOrAnyTextMarksAStringInUse) {
  struct Case {
    const char* name;
    const char* line1;
    const char* line2;
    bool used;
  } cases[] = {{"", "", "", false}, {"無", "", "", false}, {"無", "hello", "", true},
               {"無", "", "x", true}, {"Ann", "", "", true},  {"無無", "", "", true}};
  for (const Case& k : cases) {
    TALK_DATA t{};
    StoreFieldText(t.title, sizeof t.title, k.name);
    StoreFieldText(t.text, sizeof t.text, k.line1);
    StoreFieldText(t.note, sizeof t.note, k.line2);
    EXPECT_EQ(TalkUsed(t), k.used) << k.name << "/" << k.line1 << "/" << k.line2;
  }
}

TEST_F(TalkPageTest, InsertAndDeleteShiftTheTableAndRelabelEveryRow) {
  struct Case {
    bool insert;
    int at;
  } cases[] = {{true, 10}, {false, 10}, {true, 999}, {false, 999}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.insert ? "insert at " : "delete at ") + std::to_string(k.at));
    SetRecordText(talks()[999].title, "");  // the last string free: no question
    SetRecordText(talks()[999].text, "");
    SetRecordText(talks()[998].title, "Last");
    std::vector<TALK_DATA> before(talks(), talks() + kTalksPerScene);
    e.gd.curTalk() = k.at;
    Click(k.insert ? &list().InsertButton() : &list().DeleteButton());
    EXPECT_TRUE(modal.calls.empty());
    for (int i = 0; i < kTalksPerScene; ++i) {
      TALK_DATA want = before[size_t(i)];
      if (k.insert && i > k.at) want = before[size_t(i - 1)];
      if (!k.insert && i >= k.at && i < 999) want = before[size_t(i + 1)];
      if (k.insert && i == k.at) {
        want = TALK_DATA{};
        StoreFieldText(want.title, sizeof want.title, "無");
      }
      ASSERT_EQ(std::memcmp(&talks()[i], &want, sizeof want), 0) << i;
      ASSERT_EQ(list().RowAt(i)->value, FieldText(want.title)) << i;
    }
    EXPECT_EQ(e.gd.scenes[0].talkCount, Used());
  }
}

TEST_F(TalkPageTest, InsertAsksBeforeDroppingAUsedLastString) {
  e.gd.curTalk() = 10;
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  modal.Push({false});
  Click(&list().InsertButton());
  ASSERT_EQ(modal.calls.size(), 1u);
  EXPECT_EQ(modal.calls[0].kind, "yesno");
  EXPECT_EQ(modal.calls[0].enter, ModalService::kEnterNo);  // yes drops a string: Enter is no
  EXPECT_EQ(itemtest::Image(e.gd), before);  // No: nothing moved
  EXPECT_EQ(Title(999), "Who999");
  modal.Push({true});
  Click(&list().InsertButton());
  EXPECT_EQ(Title(999), "Who998");
  EXPECT_EQ(Title(11), "Who10");
  EXPECT_EQ(Title(10), "無");
  EXPECT_EQ(e.db().kept.kind, REC_TALK);  // the page shows the new free string
  EXPECT_EQ(ctl().Edit(IDC_TALK_NAME)->GetWindowText(), "無");
}

TEST_F(TalkPageTest, ChoiceListsAreFilledWhateverTheLoadState) {
  ASSERT_NE(e.gd.dataLoaded, 0u);
  CComboBox* speaker = ctl().Combo(IDC_TALK_SPEAKER);
  CComboBox* pose = ctl().Combo(IDC_TALK_POSE);
  ASSERT_EQ(speaker->GetCount(), kTalkFixedSpeakers + kBoxesPerScene);
  EXPECT_EQ(speaker->GetLBText(0), "0: 預設事件Box說話");
  EXPECT_EQ(speaker->GetLBText(5), "5: Door");
  EXPECT_EQ(speaker->GetLBText(204), "204: ");
  ASSERT_EQ(pose->GetCount(), 13);
  EXPECT_EQ(pose->GetLBText(12), "12.跑步");
}

// Speakers 1 to 4 are the party's slots, named as the database names the members of those slots
// (character templates 1, 5, 9 and 11), as the other lists name them; a member renamed in the
// database is named anew when a string is shown.
TEST_F(TalkPageTest, ThePartySpeakersAreNamedAsTheDatabaseNamesThem) {
  const struct {
    int character;
    const char* name;
    const char* entry;  // the speaker entry of that slot
  } slots[] = {{1, "塔維爾", "1: 塔維爾"}, {5, "莉瑞莎", "2: 莉瑞莎"}, {9, "歐布倫", "3: 歐布倫"}, {11, "米波", "4: 米波"}};
  for (const auto& k : slots) {
    CHAR_DATA& c = e.gd.characters[k.character];
    StoreFieldText(c.name, sizeof c.name, k.name);
  }
  ClickRow(list().List(), 3);
  CComboBox* speaker = ctl().Combo(IDC_TALK_SPEAKER);
  ASSERT_EQ(speaker->GetCount(), kTalkFixedSpeakers + kBoxesPerScene);
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slots[slot].name);
    EXPECT_EQ(speaker->GetLBText(slot + 1), slots[slot].entry);
  }
  StoreFieldText(e.gd.characters[11].name, sizeof e.gd.characters[11].name, "小米");
  ClickRow(list().List(), 4);
  EXPECT_EQ(speaker->GetLBText(4), "4: 小米");
  // The stored speaker is the slot whatever its name: choosing entry 4 and applying stores 4.
  Choose(ctl().Combo(IDC_TALK_SPEAKER), 4);
  Click(ctl().Button(IDC_TALK_APPLY));
  EXPECT_EQ(talks()[4].speaker, 4);
}

TEST_F(TalkPageTest, EditsChangeNothingUntilApplyAndApplyStoresEveryField) {
  ClickRow(list().List(), 11);
  ASSERT_EQ(e.gd.curTalk(), 11);
  EXPECT_EQ(ctl().Edit(IDC_TALK_LINE1)->GetWindowText(), "Line11");
  EXPECT_EQ(ctl().Combo(IDC_TALK_SPEAKER)->GetCurSel(), 11 % 7);
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  Type(ctl().Edit(IDC_TALK_NAME), "老人");
  // A line of 131 bytes in the data's encoding: cut to 119 bytes without halving a character.
  std::string line = "a";
  for (int i = 0; i < 65; ++i) line += "中";
  Type(ctl().Edit(IDC_TALK_LINE1), line);
  Type(ctl().Edit(IDC_TALK_LINE2), std::string(70, 'n'));
  Choose(ctl().Combo(IDC_TALK_SPEAKER), 7);
  Choose(ctl().Combo(IDC_TALK_POSE), 12);
  Click(ctl().Button(IDC_TALK_FLAG));
  EXPECT_EQ(itemtest::Image(e.gd), before);
  Click(ctl().Button(IDC_TALK_APPLY));
  const TALK_DATA& t = talks()[11];
  EXPECT_EQ(FieldText(t.title), "老人");
  EXPECT_EQ(strnlen(t.text, sizeof t.text), 119u);
  EXPECT_EQ(FieldText(t.text), line.substr(0, 1 + 59 * 3));
  EXPECT_EQ(std::string(t.note), std::string(56, 'n'));
  EXPECT_EQ(t.speaker, 7);
  EXPECT_EQ(t.pose, 12);
  EXPECT_EQ(t.talkByte, 1);
  EXPECT_EQ(list().RowAt(11)->value, "老人");
  EXPECT_EQ(e.gd.scenes[0].talkCount, Used());
}

TEST_F(TalkPageTest, ApplyKeepsSpeakerAndPoseWithoutAChoice) {
  talks()[500].pose = 200;     // no such pose: shown unchosen
  talks()[500].speaker = 250;  // no such speaker
  ClickRow(list().List(), 500);
  EXPECT_EQ(ctl().Combo(IDC_TALK_POSE)->GetCurSel(), -1);
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  Click(ctl().Button(IDC_TALK_APPLY));
  EXPECT_EQ(talks()[500].pose, 200);
  EXPECT_EQ(talks()[500].speaker, 250);
  EXPECT_EQ(itemtest::Image(e.gd), before);  // an unchanged page stores the same bytes
}

// Strings in use after a free one are counted in, so the database writer, which keeps a scene's
// first talkCount strings, saves them.
TEST_F(TalkPageTest, TheCountReachesTheLastUsedStringSoSavingKeepsIt) {
  for (int k : {998, 999}) {
    SetRecordText(talks()[k].title, "");
    SetRecordText(talks()[k].text, "");
  }
  ClickRow(list().List(), 12);
  Type(ctl().Edit(IDC_TALK_NAME), "Late");
  Click(ctl().Button(IDC_TALK_APPLY));
  EXPECT_EQ(e.gd.scenes[0].talkCount, 501);  // string 500 is the last in use
  const std::string path = e.dir.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(e.gd, path.c_str()));
  fixture::ScopedGameData back;
  SetRecordText(back->dataPath, (e.dir.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*back, path.c_str()));
  EXPECT_EQ(FieldText(back->scenes[0].talks[500].title), "Who500");
  EXPECT_EQ(FieldText(back->scenes[0].talks[12].title), "Late");
}

TEST_F(TalkPageTest, ShowingStringsWritesNothing) {
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  for (int k : {0, 1, 10, 500, 998, 999, 3}) ClickRow(list().List(), k);
  EXPECT_EQ(itemtest::Image(e.gd), before);
}

}  // namespace

namespace {

// The list follows the name as it is typed, as the other lists do; the page says the string does
// not hold it yet. Another string chosen without apply: the row shows its stored name again.
TEST_F(TalkPageTest, TheListFollowsTheTypedNameAndTheStoredOneComesBackUnapplied) {
  ClickRow(list().List(), 11);
  EXPECT_EQ(page().ApplyNote().GetWindowText(), "");
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  ctl().Edit(IDC_TALK_NAME)->UserType("老人");
  EXPECT_EQ(list().RowAt(11)->value, "老人");
  EXPECT_NE(page().ApplyNote().GetWindowText().find("確定修改"), std::string::npos);
  EXPECT_EQ(itemtest::Image(e.gd), before);
  ClickRow(list().List(), 12);
  EXPECT_EQ(list().RowAt(11)->value, "Who11");
  EXPECT_EQ(page().ApplyNote().GetWindowText(), "");
  // Typed and applied: the row keeps the name, now stored.
  ClickRow(list().List(), 11);
  ctl().Edit(IDC_TALK_NAME)->UserType("獵人");
  EXPECT_EQ(list().RowAt(11)->value, "獵人");
  Click(ctl().Button(IDC_TALK_APPLY));
  EXPECT_EQ(Title(11), "獵人");
  EXPECT_EQ(list().RowAt(11)->value, "獵人");
  EXPECT_EQ(page().ApplyNote().GetWindowText(), "");
}

}  // namespace
