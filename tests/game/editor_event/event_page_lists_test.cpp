// The lists of the event command editor (entry index = stored value), their emptying, and the
// page's OK and Cancel.
#include "event_page_fixture.h"

namespace evtpage {
namespace {

using namespace evpage;
using EventPageLists = EventPageTest;

std::vector<std::string> Entries(const CComboBox* c) {
  std::vector<std::string> v;
  for (int i = 0; i < c->GetCount(); ++i) v.push_back(c->GetLBText(i));
  return v;
}

TEST_F(EventPageLists, EveryComboIsFilledWithEntryZeroSelected) {
  for (int id : kComboIds) {
    SCOPED_TRACE(id);
    const CComboBox* c = page_.Combo(id);
    ASSERT_NE(c, nullptr);
    if (id == kCameraBox) continue;  // no camera BOX in the scene
    EXPECT_GT(c->GetCount(), 0);
    EXPECT_EQ(c->GetCurSel(), 0);
  }
  EXPECT_TRUE(page_.Filled());
  EXPECT_EQ(page_.Edit(kMainEvent)->GetWindowText(), "0");
  EXPECT_EQ(page_.Edit(kMediaDelay)->GetWindowText(), "0");
}

TEST_F(EventPageLists, EveryControlLiesInsideThePageWithoutOverlapping) {
  const std::vector<CWnd*>& all = page_.Children();
  std::vector<RECT> controls;
  for (const CWnd* w : all) {
    const RECT r = w->GetWindowRect();
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 849) << w->GetDlgCtrlID();
    EXPECT_LE(r.bottom, 760) << w->GetDlgCtrlID();
    if (w->Kind() != CTL_GROUP) controls.push_back(r);
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const RECT& a = controls[i];
      const RECT& b = controls[j];
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << i << " " << j;
    }
  }
}

// A group's fields are labelled: each label stands in its field's row, left of it.
TEST_F(EventPageLists, TheFieldsOfAGroupCarryTheirLabels) {
  const struct {
    int id;
    const char* label;
  } cases[] = {{kMainEvent, "主事件"}, {kMainState, "狀態"},  {kMainSub, "子狀態"},   {kRemoveFirst, "起始"},
               {kRemoveCount, "數量"}, {kSwitchBox, "角色"}, {kSwitchPose, "動作"},  {kWaitMs, "毫秒"},
               {kChoiceText1, "選擇1"}, {kChoiceBox4, "執行4"}, {kStaged3, "觸發後"}, {kBranch2, "否則"},
               {kTurnAngle, "角度"},   {kStoryHint, "主事件"}, {kInnCost, "價錢"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CWnd* field = page_.GetDlgItem(c.id);
    ASSERT_NE(field, nullptr);
    const RECT f = field->GetWindowRect();
    const CWnd* label = nullptr;
    for (const CWnd* w : page_.Children()) {
      const RECT r = w->GetWindowRect();
      if (w->Kind() == CTL_STATIC && r.top >= f.top && r.bottom <= f.bottom + 2 && r.right <= f.left &&
          r.right > f.left - 10)
        label = w;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetWindowText(), c.label);
  }
}

TEST_F(EventPageLists, ListsFollowTheStoredValues) {
  GAME_DATA& g = gd();
  SetRecordText(g.scenes[3].boxes[7].name, "gate");
  SetRecordText(g.scenes[3].talks[999].title, "last words");
  SetRecordText(g.scenes[250].name, "far");
  SetRecordText(g.items[199].name, "key");
  SetRecordText(g.characters[12].name, "Ann");
  SetRecordText(g.shops[29].name, "inn shop");
  SetRecordText(g.battles[0].teams[9].name, "wolves");
  SetRecordText(g.battles[3].teams[9].name, "bats");
  // The party's slots are named by their members' templates (1, 5, 9, 11).
  SetRecordText(g.characters[1].name, qv::Utf8ToBig5("塔維爾").c_str());
  SetRecordText(g.characters[11].name, qv::Utf8ToBig5("米波").c_str());
  page_.FillEventPage(nullptr);
  struct Case {
    int id;
    int count;
    int entry;
    const char* text;
  };
  for (const Case& c : {
           Case{kSwitchBox, 200, 7, "7:gate"},
           Case{kChainBox, 200, 7, "7:gate"},
           Case{kTalk, 1000, 999, "999:last words"},
           Case{kSceneCombo, 300, 250, "250:far"},
           Case{kClearScene, 300, 250, "250:far"},
           Case{kItemAdd, 200, 199, "199:key"},
           Case{kAttribChar, 300, 12, "12:Ann"},
           Case{kShop, 30, 29, "29:inn shop"},
           Case{kBattleTeam, 10, 9, "9:wolves"},
           Case{kBlankKind, 4, 1, "等待按鍵"},
           Case{kMainState, 3, 0, "0:觸發前"},
           Case{kMainState, 3, 2, "2:觸發後"},
           Case{kMainSub, 2, 1, "1:己完成"},
           Case{kSwitchCamera, 7, 6, "全景鏡頭3"},
           Case{kEffectKind, 6, 5, "淡出"},
           Case{kPartyAdd, 5, 4, "4:米波"},
           Case{kPartyRemove, 5, 1, "1:塔維爾"},
           Case{kAnimMember, 5, 4, "4:米波"},
           Case{kHideHero, 5, 0, "0:無"},
           Case{kShowHero, 5, 1, "1:塔維爾"},
           Case{kSwitchPose, 13, 1, " 1.插腰一"},
           Case{kActorPose, 13, 1, " 1.插腰"},
           Case{kAnimPose, 14, 13, "13.連續播放"},
           Case{kAnimPose, 14, 2, " 2.插腰二"},
           Case{kCameraWait, 11, 10, "停60秒"},
           Case{kMovePoint, 5, 4, "4 Pos"},
           Case{kMoveWait, 3, 2, "2.移動跟隨"},
           Case{kHeroForm, 8, 7, "聖靈天使"},
           Case{kStoryState, 3, 2, "完成"},
           Case{kHistoryState, 2, 1, "開啟"},
           Case{kMusic, 68, 0, "無"},
           Case{kMusic, 68, 1, "01.主選單"},
           Case{kMusic, 68, 34, "34.小組基地音樂"},
           Case{kMusic, 68, 67, "67.動畫-結界"},
       }) {
    SCOPED_TRACE(c.id);
    const CComboBox* combo = page_.Combo(c.id);
    ASSERT_EQ(combo->GetCount(), c.count);
    EXPECT_EQ(combo->GetLBText(c.entry), c.text);
  }
  // Every music entry n is title n.
  const CComboBox* music = page_.Combo(kMusic);
  for (int n = 1; n <= 67; ++n) EXPECT_EQ(std::stoi(music->GetLBText(n).substr(0, 2)), n);
}

// The hero forms (list 40), the members the control command hands over (list 41) and the party
// members' music themes are named as the database names the characters: a form by the template of
// the party record it makes act, a member by her slot's template; a fixed label only where the
// template has no name. A name changed in the data is shown at the next fill, and in the text
// written for the command.
TEST_F(EventPageLists, FormsMembersAndThemesAreNamedAsTheDatabaseNamesTheCharacters) {
  GAME_DATA& g = gd();
  const struct {
    int character;
    const char* name;
  } names[] = {{1, "塔維爾"}, {2, "藍龍塔維爾"}, {3, ""}, {5, "莉瑞莎"}, {6, ""},
               {9, "歐布倫"}, {11, "米波"}, {12, "戰鬥米波"}, {14, "金米波"}};
  for (const auto& n : names) StoreFieldText(g.characters[n.character].name, sizeof g.characters[n.character].name, n.name);
  page_.FillEventPage(nullptr);
  struct Case {
    int id;
    int entry;
    const char* text;
  };
  for (const Case& c : {
           Case{kHeroForm, 0, "塔維爾"},     Case{kHeroForm, 1, "莉瑞莎"},   Case{kHeroForm, 2, "歐布倫"},
           Case{kHeroForm, 3, "戰鬥米波"},   Case{kHeroForm, 4, "藍龍塔維爾"}, Case{kHeroForm, 5, "黃金龍騎士"},
           Case{kHeroForm, 6, "金米波"},     Case{kHeroForm, 7, "聖靈天使"},
           Case{kControlHero, 0, "塔維爾"},  Case{kControlHero, 1, "莉瑞莎"}, Case{kControlHero, 2, "歐布倫"},
           Case{kControlHero, 3, "米波"},
           Case{kMusic, 24, "24.塔維爾主題"}, Case{kMusic, 25, "25.莉瑞莎主題"}, Case{kMusic, 26, "26.歐布倫主題"},
           Case{kMusic, 27, "27.藍龍主題"},
       }) {
    SCOPED_TRACE(testing::Message() << c.id << " entry " << c.entry);
    ASSERT_GT(page_.Combo(c.id)->GetCount(), c.entry);
    EXPECT_EQ(page_.Combo(c.id)->GetLBText(c.entry), c.text);
  }
  // Renamed in the data: the lists and the written text follow.
  StoreFieldText(g.characters[11].name, sizeof g.characters[11].name, "Mibo");
  StoreFieldText(g.characters[12].name, sizeof g.characters[12].name, "Mibo in battle");
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Combo(kControlHero)->GetLBText(3), "Mibo");
  EXPECT_EQ(page_.Combo(kHeroForm)->GetLBText(3), "Mibo in battle");
  Choose(kControlHero, 3);
  EXPECT_EQ(Utf8(Cmd().text, sizeof Cmd().text), "41.操作: Mibo ");
  Choose(kHeroForm, 4);
  EXPECT_EQ(Utf8(Cmd().text, sizeof Cmd().text), "40.設定 藍龍塔維爾");
}

// The battle group's team list names the teams of the battle scene chosen beside it; what is stored
// is the team's number, as before.
TEST_F(EventPageLists, TheTeamListNamesTheTeamsOfTheChosenBattleScene) {
  GAME_DATA& g = gd();
  for (int b : {0, 3, 5})
    for (int t = 0; t < kTeamsPerBattle; ++t)
      SetRecordText(g.battles[b].teams[t].name, ("b" + std::to_string(b) + "t" + std::to_string(t)).c_str());
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Combo(kBattleTeam)->GetLBText(2), "2:b0t2");
  Choose(kBattleTeam, 2);
  Choose(kBattleScene, 3);
  const CComboBox* teams = page_.Combo(kBattleTeam);
  ASSERT_EQ(teams->GetCount(), kTeamsPerBattle);
  for (int t = 0; t < kTeamsPerBattle; ++t)
    EXPECT_EQ(teams->GetLBText(t), std::to_string(t) + ":b3t" + std::to_string(t));
  EXPECT_EQ(teams->GetCurSel(), 2) << "the team chosen changed with the battle scene";
  EXPECT_EQ(Cmd().code, CMD_BATTLE);
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kBattleScene), 3);
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kBattleTeam), 2);
  Choose(kBattleTeam, 7);
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kBattleScene), 3);
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kBattleTeam), 7);
  // A stored battle command opens with its own battle scene's teams.
  SetCmdU8(Cmd(), cmdblk::kBattleScene, 5);
  SetCmdU8(Cmd(), cmdblk::kBattleTeam, 4);
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Combo(kBattleScene)->GetCurSel(), 5);
  EXPECT_EQ(teams->GetCurSel(), 4);
  EXPECT_EQ(teams->GetLBText(4), "4:b5t4");
  EXPECT_EQ(BlockHex(Cmd()), "0504") << "showing the command wrote it";
}

// The dialogue lists say each line's first words beside its speaker, so that the lines one speaker
// says are told apart; the entry's number is still the dialogue stored.
TEST_F(EventPageLists, DialogueEntriesShowTheFirstWordsOfTheirLine) {
  SCENE_DATA& s = gd().scenes[3];
  const struct {
    int talk;
    const char* speaker;
    const char* line;
    const char* entry;
  } cases[] = {
      {12, "村長", "塔維爾，北方荒野最近不太平靜。", "12:村長「塔維爾，北方荒野最近…」"},
      {13, "村長", "你平安回來了！", "13:村長「你平安回來了！」"},
      {14, "米波", "一二三四五六七八九十", "14:米波「一二三四五六七八九十」"},
      {15, "Ann", "Good morning to you", "15:Ann「Good morni…」"},
      {16, "無", "", "16:無"},
      {17, "", "", "17:"},
  };
  for (const auto& k : cases) {
    StoreFieldText(s.talks[k.talk].title, sizeof s.talks[k.talk].title, k.speaker);
    StoreFieldText(s.talks[k.talk].text, sizeof s.talks[k.talk].text, k.line);
  }
  page_.FillEventPage(nullptr);
  for (int id : {kTalk, kSwitchTalk, kChoiceTalk, kStaged1, kStaged2, kStaged3}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(page_.Combo(id)->GetCount(), kTalksPerScene);
    for (const auto& k : cases) EXPECT_EQ(page_.Combo(id)->GetLBText(k.talk), k.entry);
  }
  Choose(kTalk, 12);
  EXPECT_EQ(BlockHex(Cmd()), "0C00");
  EXPECT_EQ(DisplayText(), "5.對話字串(12)");
}

TEST_F(EventPageLists, CameraBoxesAreListedByTheirOwnIndex) {
  EXPECT_EQ(page_.Combo(kCameraBox)->GetCount(), 0);
  SCENE_DATA& s = gd().scenes[3];
  s.boxes[5].boxType = BOX_CAMERA;
  SetRecordText(s.boxes[5].name, "pan");
  s.boxes[17].boxType = BOX_CAMERA;
  SetRecordText(s.boxes[17].name, "tilt");
  s.boxes[9].boxType = BOX_CHARACTER;
  page_.FillEventPage(nullptr);
  EXPECT_EQ(Entries(page_.Combo(kCameraBox)), (std::vector<std::string>{"5:pan", "17:tilt"}));
  // Entry 1 stores ordinal 1 (the second camera BOX), not the BOX index.
  page_.Combo(kCameraBox)->UserSelect(1);
  EXPECT_EQ(Cmd().code, CMD_CAMERA_PATH);
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kCameraRail), 1);
}

// Filling again leaves no duplicates; the lists of the current command's group show its values,
// the others entry 0.
TEST_F(EventPageLists, FillingTwiceLeavesNoDuplicatesAndSelectsEntryZero) {
  page_.Combo(kTalk)->UserSelect(20);
  page_.Combo(kSwitchTalk)->SetCurSel(30);
  page_.FillEventPage(nullptr);
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Combo(kTalk)->GetCount(), kTalksPerScene);
  EXPECT_EQ(page_.Combo(kTalk)->GetCurSel(), 20);
  EXPECT_EQ(page_.Combo(kSwitchTalk)->GetCurSel(), 0);
  EXPECT_EQ(page_.Combo(kMusic)->GetCount(), 68);
  EXPECT_EQ(page_.Combo(kBlankKind)->GetCount(), 4);
}

TEST_F(EventPageLists, FillingNeverWritesTheCurrentCommand) {
  PutTalkCommand(4);
  page_.Edit(kFullText)->SetTextQuiet("kept");
  page_.FillEventPage(nullptr);
  EXPECT_EQ(Cmd().code, CMD_TALK);
  EXPECT_EQ(BlockHex(Cmd()), "0400");
  EXPECT_EQ(DisplayText(), "old");
  EXPECT_EQ(page_.Edit(kFullText)->GetWindowText(), "kept");
}

TEST_F(EventPageLists, CloseDataEmptiesEveryComboAndLogsOnlyWhenFilled) {
  ResetDebugLog();
  page_.CloseData();
  for (int id : kComboIds) EXPECT_EQ(page_.Combo(id)->GetCount(), 0) << id;
  EXPECT_FALSE(page_.Filled());
  const std::string log = fixture::ReadText(DebugLogPath());
  EXPECT_EQ(log, "* EventPage - CloseData() *\n* EventPage - CloseData() - ok *\n");
  // Not filled: nothing to do, nothing logged.
  ResetDebugLog();
  page_.CloseData();
  EXPECT_EQ(fixture::ReadText(DebugLogPath()), "");
  // The 58 ids are distinct combos.
  std::vector<int> ids(std::begin(kComboIds), std::end(kComboIds));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST_F(EventPageLists, CancelPutsBackWhatWasWrittenAndResetsTheMailbox) {
  PutTalkCommand(9);
  page_.Combo(kTalk)->UserSelect(42);
  page_.Combo(kChainBox)->UserSelect(3);
  ASSERT_EQ(Cmd().code, CMD_CHAIN_EVENT);
  gd().inputCode = 6;
  gd().inputArg = 2;
  gd().inputFlags = 0x100;
  page_.Button(IDCANCEL)->UserClick();
  EXPECT_EQ(Cmd().code, CMD_TALK);
  EXPECT_EQ(CmdU16(Cmd(), 0), 9);
  EXPECT_EQ(DisplayText(), "old");
  EXPECT_EQ(gd().inputMode, 0u);
  EXPECT_EQ(gd().inputFlags, 0u);
  EXPECT_EQ(gd().inputCode, 0u);
  EXPECT_EQ(gd().inputArg, 0u);
  EXPECT_FALSE(page_.IsWindowVisible());
  EXPECT_FALSE(page_.Filled());
  EXPECT_EQ(page_.Combo(kTalk)->GetCount(), 0);
}

TEST_F(EventPageLists, OkClosesTheListsResetsTheMailboxAndHides) {
  page_.Combo(kChainBox)->UserSelect(3);
  gd().inputCode = 7;
  page_.Button(IDOK)->UserClick();
  EXPECT_EQ(Cmd().code, CMD_CHAIN_EVENT);
  EXPECT_EQ(gd().inputMode, 0u);
  EXPECT_EQ(gd().inputCode, 0u);
  EXPECT_FALSE(page_.IsWindowVisible());
  EXPECT_FALSE(page_.Filled());
  // Destroying the window empties the lists too.
  page_.ShowWindow(SW_SHOW);
  page_.FillEventPage(nullptr);
  page_.DestroyWindow();
  EXPECT_FALSE(page_.Filled());
  EXPECT_EQ(page_.Combo(kMusic)->GetCount(), 0);
}

}  // namespace
}  // namespace evtpage
