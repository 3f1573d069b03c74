// The write step of the event command editor: a group's controls set as a user sets them become the
// current command, with the code, argument, block bytes and display text the runtime reads.
#include <functional>

#include "editor/talk_names.h"

#include "event_page_fixture.h"

namespace evtpage {
namespace {

using namespace evpage;
using Fields = std::vector<std::pair<int, std::vector<uint8_t>>>;

struct WriteCase {
  const char* name;
  std::function<void(EventPageTest&)> act;
  int code;
  int argA;
  Fields fields;  // laid into a zeroed block of the code's size
  const char* text;
};

class EventPageWrite : public EventPageTest {
 public:
  using EventPageTest::Choose;
  using EventPageTest::Click;
  using EventPageTest::Type;
};

TEST_F(EventPageWrite, EveryGroupWritesItsCodeBlockAndText) {
  using T = EventPageWrite;
  auto sel = [](int id, int e) { return [=](EventPageTest& t) { static_cast<T&>(t).Choose(id, e); }; };
  auto type = [](int id, const char* s) { return [=](EventPageTest& t) { static_cast<T&>(t).Type(id, s); }; };
  auto click = [](int id) { return [=](EventPageTest& t) { static_cast<T&>(t).Click(id); }; };
  auto seq = [](std::vector<std::function<void(EventPageTest&)>> steps) {
    return [=](EventPageTest& t) {
      for (auto& s : steps) s(t);
    };
  };
  const std::vector<WriteCase> cases = {
      {"end", click(kEndButton), CMD_END, 0, {}, "1.結束"},
      {"blank", seq({sel(kBlankKind, 1), sel(kBlankKind, 0)}), CMD_BLANK, 0, {}, "2.空格"},
      {"wait click", sel(kBlankKind, 1), CMD_WAIT_CLICK, 0, {}, "35.等待按鍵"},
      {"restore", sel(kBlankKind, 2), CMD_RESTORE_ALL, 0, {}, "36. HP/MP全補滿"},
      {"quit", sel(kBlankKind, 3), CMD_QUIT_TO_TITLE, 0, {}, "98.離開遊戲"},
      {"main event", seq({type(kMainEvent, "5"), sel(kMainState, 2), sel(kMainSub, 1)}), CMD_SET_MAIN_EVENT, 0,
       {{0, {5, 0, 2}}, {5, {1}}}, "3.主事件(5)觸發後-己完成"},
      {"main event state 0", seq({type(kMainEvent, "258"), sel(kMainSub, 1), sel(kMainState, 0)}),
       CMD_SET_MAIN_EVENT, 0, {{0, {2, 1, 0, 1}}}, "3.主事件(258)觸發前-己完成"},
      {"remove", seq({type(kRemoveFirst, "4"), type(kRemoveCount, "200")}), CMD_REMOVE_COMMANDS, 0,
       {{0, {4, 0, 200}}}, "4.移除子指令(4/200)"},
      {"talk", sel(kTalk, 7), CMD_TALK, 0, {{0, {7, 0}}}, "5.對話字串(7)"},
      {"switch talk",
       seq({sel(kSwitchBox, 3), sel(kSwitchCamera, 2), sel(kSwitchTalk, 258), sel(kSwitchPose, 12)}),
       CMD_SWITCH_TALK, 0, {{0, {3, 0, 2, 0, 2, 1, 12}}}, "6.切換角色(3)對話(258)"},
      {"wait time", type(kWaitMs, "1500"), CMD_WAIT_TIME, 0, {{0, {0xDC, 5, 0, 0}}}, "8.停止(1500)秒"},
      {"change scene", seq({sel(kSceneCombo, 5), sel(kSceneBox, 17)}), CMD_CHANGE_SCENE, 0, {{0, {5, 0, 17, 0}}},
       "9.切換場景(5)(17)"},
      {"item", seq({sel(kItemAdd, 5), sel(kItemRemove, 199)}), CMD_ITEM, 0, {{0, {5, 199}}}, "10.道具增減(5)(199)"},
      {"money", type(kMoney, "-20"), CMD_MONEY, 0, {{0, {0xEC, 0xFF, 0xFF, 0xFF}}}, "11.金錢增減(-20)"},
      {"tint", sel(kEffectKind, 1), CMD_SCREEN_EFFECT, 0, {{0, {1}}, {8, {0xFF, 0, 0xFF}}}, "12.畫面變化(變色)"},
      {"brighten", sel(kEffectKind, 2), CMD_SCREEN_EFFECT, 0, {{0, {2}}, {4, {0xFF, 0xFF, 0xFF, 0xFF}}, {10, {25}}},
       "12.畫面變化(變亮)"},
      {"fade out", sel(kEffectKind, 5), CMD_SCREEN_EFFECT, 0, {{0, {5}}, {7, {0xFF}}, {10, {25}}},
       "12.畫面變化(淡出)"},
      {"party", seq({sel(kPartyAdd, 2), sel(kPartyRemove, 4)}), CMD_PARTY, 0, {{0, {2, 0, 4, 0}}},
       "13.夥伴增加(2)(4)"},
      {"attribute", seq({sel(kAttribChar, 7), type(kAttribAmount, "4464"), sel(kAttribValue, 2)}), CMD_ATTRIBUTE, 0,
       {{0, {7, 2, 0x70, 0x11}}}, "14.角色(7)屬性變化(MP)"},
      {"music", sel(kMusic, 67), CMD_MUSIC, 0, {{0, {67}}}, "15.切換音樂(67)"},
      {"shop", sel(kShop, 29), CMD_SHOP, 0, {{0, {29}}}, "16.呼叫商店(29)"},
      {"battle", seq({sel(kBattleScene, 4), sel(kBattleTeam, 9)}), CMD_BATTLE, 0, {{0, {4, 9}}}, "17.呼叫戰鬥(4)(9)"},
      {"passage", sel(kPassage, 2), CMD_PASSAGE, 0, {{0, {2}}}, "18.地點(阻礙)"},
      {"cinematic on", click(kCinematic), CMD_CINEMATIC, 0, {{0, {1, 0}}}, "19.全畫面劇情(Yes)"},
      {"cinematic off", seq({click(kCinematic), click(kCinematic)}), CMD_CINEMATIC, 0, {}, "19.全畫面劇情(No)"},
      {"move", seq({sel(kMoveBox, 4), sel(kMoveWait, 2)}), CMD_MOVE, 0, {{0, {4}}, {73, {2}}}, "20.移動新位置(4)"},
      {"hide hero", sel(kHideHero, 3), CMD_HIDE_HERO, 0, {{0, {3}}}, " 21.隱藏主角"},
      {"full text", type(kFullText, "Hello"), CMD_FULLSCREEN_TEXT, 0, {{0, Str("Hello")}}, "22.全畫面文字(Hello)"},
      {"choice",
       seq({sel(kChoiceTalk, 2), type(kChoiceText1, "Yes"), type(kChoiceText3, "01234567890123456789xyz"),
            sel(kChoiceBox1, 5), sel(kChoiceBox3, 9)}),
       CMD_CHOICE, 0, {{0, {2}}, {2, Str("Yes")}, {44, Str("0123456789012345678")}, {86, {5}}, {90, {9}}},
       "23.多重對話(2)"},
      {"staged talk", seq({sel(kStaged1, 1), sel(kStaged2, 2), sel(kStaged3, 300)}), CMD_STAGED_TALK, 0,
       {{0, {1, 0, 2, 0, 0x2C, 1}}}, "24.事件式多段對話(1-2-300)"},
      {"branch", seq({sel(kBranch1, 10), sel(kBranch2, 11)}), CMD_BATTLE_BRANCH, 0, {{0, {10, 0, 11}}},
       " 25.雙條件事件(執行是否)(10/11)"},
      {"chain", sel(kChainBox, 6), CMD_CHAIN_EVENT, 0, {{0, {6}}}, " 26.單條件事件(6)"},
      {"actor action", seq({sel(kActorBox, 2), type(kActorAngle, "90"), sel(kActorPose, 5)}), CMD_ACTOR_ACTION, 0,
       {{0, {2, 0, 5, 0, 90}}}, " 27.指定角色(2)-切換動作(5)"},
      {"camera path without camera BOXes", sel(kCameraWait, 3), CMD_CAMERA_PATH, 0, {{1, {3}}}, " 28.指定鏡頭動線(0)"},
      {"vanish", sel(kVanishBox, 8), CMD_ACTOR_VANISH, 0, {{0, {8}}}, " 29.指定角色消失(8)"},
      {"hero animation", seq({type(kAnimName, "walk.qva"), sel(kAnimPose, 13), sel(kAnimMember, 1)}),
       CMD_HERO_ANIMATION, 0, {{0, {1}}, {1, Str("walk.qva")}, {32, {13}}}, " 30.切換主角動作檔(1)"},
      {"show hero", sel(kShowHero, 2), CMD_SHOW_HERO, 0, {{0, {2}}}, " 31.顯示主角"},
      {"staged event", seq({sel(kStagedEvent1, 1), sel(kStagedEvent2, 2), sel(kStagedEvent3, 3)}), CMD_STAGED_EVENT, 0,
       {{0, {1, 0, 2, 0, 3}}}, "32.多選擇式執行事件(1-2-3)"},
      {"turn right", seq({sel(kTurnBox, 4), type(kTurnAngle, "45"), sel(kTurnMode, 1)}), CMD_ACTOR_TURN, 0,
       {{0, {4, 0, 1, 0, 45}}}, "32.角色(4)-右轉(45)"},
      {"turn set", seq({sel(kTurnMode, 2), type(kTurnAngle, "360")}), CMD_ACTOR_TURN, 0, {{2, {2, 0, 0x68, 1}}},
       "32.角色(0)-指定旋轉(360)"},
      {"story hint", seq({type(kStoryHint, "12"), sel(kStoryState, 2)}), CMD_STORY_HINT, 0, {{0, {12, 0, 2}}},
       "37.劇情提示(12)"},
      {"history hint", seq({type(kHistoryHint, "3"), sel(kHistoryState, 1)}), CMD_HISTORY_HINT, 0, {{0, {3, 0, 1}}},
       "38.歷史劇情提示(3)"},
      {"inn", type(kInnCost, "150"), CMD_INN, 0, {{0, {150}}}, "39.睡覺(150)"},
      // The forms and members are named as the database names their characters (here the
      // defaults of a database that names them: the golden dragon form is template 3's, the
      // companion template 11's); a form whose template has no name keeps its fixed label.
      {"hero form", sel(kHeroForm, 5), CMD_HERO_FORM, 5, {}, "40.設定 Tavel(黃金龍騎士)"},
      {"unnamed hero form", sel(kHeroForm, 7), CMD_HERO_FORM, 7, {}, "40.設定 聖靈天使"},
      {"control", sel(kControlHero, 3), CMD_CONTROL, 3, {}, "41.操作: Nesk(靈體版) "},
      {"shake", sel(kShake, 1), CMD_CAMERA_SHAKE, 1, {}, "42.鏡頭震動:開"},
      {"clear actors", sel(kClearScene, 12), CMD_CLEAR_ACTORS, 0, {{0, {12}}}, "43.場景角色全消失:12"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    PutTalkCommand();
    Cmd().b = 7;
    page_.FillEventPage(nullptr);
    for (int id : {kChoiceText1, kChoiceText3, kAnimName}) page_.Edit(id)->SetTextQuiet("");
    page_.Button(kCinematic)->SetCheck(BST_UNCHECKED);
    c.act(*this);
    EXPECT_EQ(Cmd().code, c.code);
    EXPECT_EQ(Cmd().a, c.argA);
    EXPECT_EQ(Cmd().b, 0);
    const int size = CommandBlockSize(c.code);
    if (size == 0) {
      EXPECT_EQ(Cmd().block, nullptr);
    } else {
      EXPECT_EQ(BlockHex(Cmd()), Layout(size, c.fields));
    }
    EXPECT_EQ(DisplayText(), c.text);
  }
}

// A number parameter takes only what its bytes in the command hold as typed: a value beyond them,
// a sign where the parameter has none, or letters are refused; the edit keeps its text and the
// command is not written.
TEST_F(EventPageWrite, NumberParametersTakeOnlyWhatTheirBytesHold) {
  struct Case {
    int id;
    const char* fits;     // the largest (or smallest) value the bytes hold
    const char* refused;  // just beyond it, or no number
  } cases[] = {
      {kMainEvent, "65535", "65536"},   {kMainEvent, "1", "-1"},          {kRemoveFirst, "65535", "70000"},
      {kRemoveCount, "255", "256"},     {kRemoveCount, "2", "abc"},       {kMediaDelay, "999999999", "1000000000"},
      {kWaitMs, "1500", "-1500"},       {kWaitMs, "7", "12abc"},          {kMoney, "-99999999", "-100000000"},
      {kMoney, "999999999", "x"},       {kAttribAmount, "65535", "65536"}, {kActorAngle, "65535", "99999"},
      {kTurnAngle, "360", "-90"},       {kStoryHint, "65535", "65536"},   {kHistoryHint, "65535", "65536"},
      {kInnCost, "65535", "99999"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.id) + " " + k.refused);
    page_.FillEventPage(nullptr);
    PutTalkCommand();
    Type(k.id, k.fits);
    ASSERT_EQ(page_.Edit(k.id)->GetWindowText(), k.fits);
    const std::string written = DisplayText();
    const std::string block = Cmd().block ? BlockHex(Cmd()) : std::string();
    PutTalkCommand();
    Type(k.id, k.refused);
    EXPECT_EQ(page_.Edit(k.id)->GetWindowText(), k.fits) << "the refused text stands";
    EXPECT_EQ(Cmd().code, CMD_TALK) << "a refused text rewrote the command";
    EXPECT_EQ(DisplayText(), "old");
    // What fits is written as typed.
    Type(k.id, k.fits);
    EXPECT_EQ(DisplayText(), written);
    EXPECT_EQ(Cmd().block ? BlockHex(Cmd()) : std::string(), block);
  }
}

// The page opened on a stored command shows its values in its group's controls: choosing each
// value shown again writes nothing (the display text, set apart here, stays too).
TEST_F(EventPageWrite, AReopenedCommandShowsItsValuesAndChoosingThemAgainWritesNothing) {
  auto sel = [this](int id, int e) { return [this, id, e] { Choose(id, e); }; };
  auto type = [this](int id, const char* t) { return [this, id, t] { Type(id, t); }; };
  auto seq = [](std::vector<std::function<void()>> steps) {
    return [=] {
      for (auto& f : steps) f();
    };
  };
  const std::vector<std::pair<const char*, std::function<void()>>> written = {
      {"wait click", sel(kBlankKind, 1)},
      {"main event", seq({type(kMainEvent, "7"), sel(kMainState, 1), sel(kMainSub, 1)})},
      {"remove", seq({type(kRemoveFirst, "4"), type(kRemoveCount, "20")})},
      {"talk", sel(kTalk, 17)},
      {"switch talk", seq({sel(kSwitchBox, 3), sel(kSwitchCamera, 2), sel(kSwitchTalk, 258), sel(kSwitchPose, 12)})},
      {"wait time", type(kWaitMs, "1500")},
      {"change scene", seq({sel(kSceneCombo, 5), sel(kSceneBox, 17)})},
      {"item", seq({sel(kItemAdd, 5), sel(kItemRemove, 199)})},
      {"money", type(kMoney, "-20")},
      {"effect", sel(kEffectKind, 4)},
      {"party", seq({sel(kPartyAdd, 2), sel(kPartyRemove, 4)})},
      {"attribute", seq({sel(kAttribChar, 7), type(kAttribAmount, "4464"), sel(kAttribValue, 2)})},
      {"music", sel(kMusic, 67)},
      {"shop", sel(kShop, 2)},
      {"battle", seq({sel(kBattleScene, 4), sel(kBattleTeam, 9)})},
      {"passage", sel(kPassage, 2)},
      {"move", seq({sel(kMoveBox, 4), sel(kMoveWait, 2)})},
      {"hide hero", sel(kHideHero, 3)},
      {"full text", type(kFullText, "Hello")},
      {"choice", seq({sel(kChoiceTalk, 2), type(kChoiceText1, "Yes"), type(kChoiceText4, "No"), sel(kChoiceBox1, 5),
                      sel(kChoiceBox4, 9)})},
      {"staged talk", seq({sel(kStaged1, 1), sel(kStaged2, 2), sel(kStaged3, 300)})},
      {"branch", seq({sel(kBranch1, 10), sel(kBranch2, 11)})},
      {"chain", sel(kChainBox, 6)},
      {"actor action", seq({sel(kActorBox, 2), type(kActorAngle, "90"), sel(kActorPose, 5)})},
      {"vanish", sel(kVanishBox, 8)},
      {"hero animation", seq({type(kAnimName, "walk.qva"), sel(kAnimPose, 13), sel(kAnimMember, 1)})},
      {"show hero", sel(kShowHero, 2)},
      {"staged event", seq({sel(kStagedEvent1, 1), sel(kStagedEvent2, 2), sel(kStagedEvent3, 3)})},
      {"turn", seq({sel(kTurnBox, 4), type(kTurnAngle, "45"), sel(kTurnMode, 1)})},
      {"story hint", seq({type(kStoryHint, "12"), sel(kStoryState, 2)})},
      {"history hint", seq({type(kHistoryHint, "3"), sel(kHistoryState, 1)})},
      {"inn", type(kInnCost, "150")},
      {"hero form", sel(kHeroForm, 5)},
      {"control", sel(kControlHero, 3)},
      {"shake", sel(kShake, 1)},
      {"clear actors", sel(kClearScene, 12)},
  };
  const std::vector<int> keptEdits = {kChoiceText1, kChoiceText2, kChoiceText3, kChoiceText4, kAnimName, kFullText};
  for (const auto& [name, write] : written) {
    SCOPED_TRACE(name);
    PutTalkCommand();
    page_.FillEventPage(nullptr);
    write();
    const int code = Cmd().code, argA = Cmd().a;
    const std::string block = BlockHex(Cmd()), text = DisplayText();
    // Another command shown meanwhile, and the fields that keep their text emptied.
    gd().curCommand() = 1;
    page_.FillEventPage(nullptr);
    for (int id : keptEdits) page_.Edit(id)->SetTextQuiet("");
    gd().curCommand() = 0;
    page_.FillEventPage(nullptr);
    std::snprintf(Cmd().text, sizeof Cmd().text, "mark");
    for (int id : EventPage::ControlsOfCode(code)) {
      if (CComboBox* c = page_.Combo(id)) {
        if (c->GetCurSel() >= 0) c->UserSelect(c->GetCurSel());
      } else if (CEdit* e = page_.Edit(id)) {
        Type(id, e->GetWindowText());
      }
    }
    EXPECT_EQ(Cmd().code, code);
    EXPECT_EQ(Cmd().a, argA);
    EXPECT_EQ(BlockHex(Cmd()), block) << text;
    EXPECT_EQ(DisplayText(), "mark");
  }
}

// A change to one control of the stored command's group changes only that value; bytes the group
// does not show (a move's picked points, another state's sub-state) and values its lists do not
// hold stay; a control of another group still makes the command that group's.
TEST_F(EventPageWrite, AChangeToOneControlChangesOnlyItsValue) {
  // Main event 1, 觸發中, 己完成 (every state's sub-state set).
  SetCommandWithBlock(Cmd(), CMD_SET_MAIN_EVENT, std::vector<uint8_t>{1, 0, 1, 1, 1, 1}.data());
  std::snprintf(Cmd().text, sizeof Cmd().text, "stored");
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Edit(kMainEvent)->GetWindowText(), "1");
  EXPECT_EQ(page_.Combo(kMainState)->ShownText(), "1:觸發中");
  EXPECT_EQ(page_.Combo(kMainSub)->ShownText(), "1:己完成");
  EXPECT_EQ(DisplayText(), "stored");
  Choose(kMainSub, 0);
  EXPECT_EQ(BlockHex(Cmd()), "010001010001");
  EXPECT_EQ(DisplayText(), "3.主事件(1)觸發中-未完成");
  Choose(kMainState, 2);
  EXPECT_EQ(BlockHex(Cmd()), "010002010000");
  EXPECT_EQ(DisplayText(), "3.主事件(1)觸發後-未完成");

  // A move whose points were picked keeps them when its wait changes.
  std::vector<uint8_t> move(76, 0);
  move[0] = 4;
  for (int i = 4; i < 28; ++i) move[size_t(i)] = uint8_t(i);
  move[65] = 2;
  move[73] = 1;
  SetCommandWithBlock(Cmd(), CMD_MOVE, move.data());
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Combo(kMoveBox)->GetCurSel(), 4);
  Choose(kMoveWait, 2);
  move[73] = 2;
  EXPECT_EQ(BlockHex(Cmd()), Hex(move.data(), 76));

  // A talk beyond the scene's list is shown as its number and kept.
  SetCommandWithBlock(Cmd(), CMD_SWITCH_TALK, std::vector<uint8_t>{3, 0, 0, 0, 0xDC, 0x05, 0, 0}.data());
  page_.FillEventPage(nullptr);
  EXPECT_TRUE(page_.Combo(kSwitchTalk)->HasUnlisted());
  Choose(kSwitchPose, 5);
  EXPECT_EQ(BlockHex(Cmd()), "03000000DC050500");
  EXPECT_EQ(DisplayText(), "6.切換角色(3)對話(1500)");

  // A tint keeps its colour through a change of kind and back.
  std::vector<uint8_t> tint(12, 0);
  tint[0] = 1;
  tint[4] = 0x30, tint[5] = 0x20, tint[6] = 0x10, tint[7] = 0x80;
  tint[8] = 0xFF, tint[10] = 0xFF;
  SetCommandWithBlock(Cmd(), CMD_SCREEN_EFFECT, tint.data());
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.PageColour(), 0x80102030u);
  Choose(kEffectKind, 3);
  Choose(kEffectKind, 1);
  EXPECT_EQ(BlockHex(Cmd()), Hex(tint.data(), 12));

  // Another group's control: that group's command.
  SetCommandWithBlock(Cmd(), CMD_SET_MAIN_EVENT, std::vector<uint8_t>{1, 0, 1, 0, 1, 0}.data());
  page_.FillEventPage(nullptr);
  Choose(kChainBox, 3);
  EXPECT_EQ(Cmd().code, CMD_CHAIN_EVENT);
  EXPECT_EQ(BlockHex(Cmd()), "0300");
}

TEST_F(EventPageWrite, AnyGroupReplacesTheCommandAndFreesTheOldBlock) {
  PutTalkCommand(12);
  Choose(kChainBox, 3);
  EXPECT_EQ(Cmd().code, CMD_CHAIN_EVENT);
  EXPECT_EQ(BlockHex(Cmd()), "0300");
  // And the other way round: a block-less code leaves no block.
  Choose(kShake, 0);
  EXPECT_EQ(Cmd().code, CMD_CAMERA_SHAKE);
  EXPECT_EQ(Cmd().block, nullptr);
}

TEST_F(EventPageWrite, LongTextsAreCutOnCharacterBoundaries) {
  // 40 ASCII characters: 39 stored and a NUL; the display text is 31 bytes.
  const std::string ascii(40, 'x');
  Type(kFullText, ascii);
  EXPECT_EQ(CmdText(Cmd(), cmdblk::kFullText, cmdblk::kFullTextLen), std::string(39, 'x'));
  EXPECT_EQ(Cmd().block[39], 0);
  EXPECT_EQ(strnlen(Cmd().text, 32), 31u);
  // 40 Chinese characters: 19 whole characters (38 bytes) fit the 39 the field allows.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "字";
  Type(kFullText, wide);
  const std::string stored = CmdText(Cmd(), cmdblk::kFullText, cmdblk::kFullTextLen);
  EXPECT_EQ(stored.size(), 38u);
  EXPECT_EQ(qv::Big5ToUtf8(stored), wide.substr(0, 19 * 3));
  const size_t n = strnlen(Cmd().text, 32);
  EXPECT_LE(n, 31u);
  EXPECT_EQ(qv::Big5CutLength(std::string(Cmd().text, n), n), n) << "no split character at the end";
  // A long file name from a file button fills the name field less its NUL; the field shows the
  // name stored, and the status bar says it was cut.
  static std::string said;
  said.clear();
  SetRefusalHook([](void*, CWnd*, const std::string& why) { said = why; }, &said);
  modal_.Push({true, "/media/" + std::string(40, 'n') + ".avi", 0});
  Click(kMediaButton);
  EXPECT_EQ(CmdText(Cmd(), cmdblk::kMediaFile, cmdblk::kMediaFileLen), std::string(31, 'n'));
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kMediaKind), 1);
  EXPECT_EQ(page_.Edit(kMediaName)->GetWindowText(), std::string(31, 'n'));
  EXPECT_NE(said.find("只存入 31 位元組 (此欄最多 31, 中文字一字 2), 超出的 13 位元組未存入"),
            std::string::npos)
      << said;
  ClearRefusalHook(&said);
}

TEST_F(EventPageWrite, ColourButtonSetsPageColourAndWritesTheEffect) {
  struct Case {
    COLORREF chosen;
    uint32_t colour;
  };
  for (const Case& c : {Case{RGB(0, 0, 0), 0xFF000000u}, Case{RGB(255, 255, 255), 0xFFFFFFFFu},
                        Case{RGB(255, 0, 0), 0x80FF0000u}, Case{RGB(1, 2, 3), 0x80010203u}}) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(EventPage::ColourFromChoice(c.chosen), c.colour);
  }
  Choose(kEffectKind, 1);
  modal_.Push({true, "", RGB(255, 0, 0)});
  PutTalkCommand();
  Click(kColourButton);
  ASSERT_EQ(modal_.calls.size(), 1u);
  EXPECT_EQ(modal_.calls[0].kind, "color");
  EXPECT_EQ(modal_.calls[0].colour, RGB(0, 0, 0));  // starts from black
  EXPECT_EQ(page_.PageColour(), 0x80FF0000u);
  EXPECT_EQ(page_.SwatchColour(), RGB(255, 0, 0));
  EXPECT_EQ(Cmd().code, CMD_SCREEN_EFFECT);
  EXPECT_EQ(BlockHex(Cmd()), "010000000000FF80FF00FF00");
  // Cancelled: the colour stays and the command is written all the same.
  PutTalkCommand();
  Click(kColourButton);
  EXPECT_EQ(page_.PageColour(), 0x80FF0000u);
  EXPECT_EQ(Cmd().code, CMD_SCREEN_EFFECT);
  EXPECT_EQ(CmdU32(Cmd(), cmdblk::kEffectBlue), 0x80FF0000u);
  // A new fill starts from colour 0 (on a command that is no tint).
  PutTalkCommand();
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.PageColour(), 0u);
  Choose(kEffectKind, 1);
  EXPECT_EQ(CmdU32(Cmd(), cmdblk::kEffectBlue), 0u);
}

TEST_F(EventPageWrite, FileButtonsKeepTheNameAndTellTheMediaKind) {
  struct Case {
    const char* path;
    const char* name;
    int kind;
  };
  for (const Case& c : {Case{"/data/movie/INTRO.AVI", "INTRO.AVI", 1}, Case{"C:\\snd\\hit.Mp3", "hit.Mp3", 2},
                        Case{"/data/ding.wav", "ding.wav", 0}, Case{"noext", "noext", 0}}) {
    SCOPED_TRACE(c.path);
    Choose(kMediaRepeat, 1);
    Type(kMediaDelay, "250");
    modal_.Push({true, c.path, 0});
    PutTalkCommand();
    Click(kMediaButton);
    EXPECT_EQ(modal_.calls.back().filter, "AVI File(*.avi)|*.avi|MP3 File(*.mp3)|*.mp3|所有檔案(*.*)|*.*||");
    EXPECT_EQ(Cmd().code, CMD_PLAY_MEDIA);
    EXPECT_EQ(page_.Edit(kMediaName)->GetWindowText(), c.name);
    EXPECT_EQ(CmdText(Cmd(), cmdblk::kMediaFile, cmdblk::kMediaFileLen), c.name);
    EXPECT_EQ(CmdU32(Cmd(), cmdblk::kMediaRepeat), 1u);
    EXPECT_EQ(CmdU32(Cmd(), cmdblk::kMediaDelay), 250u);
    EXPECT_EQ(CmdU8(Cmd(), cmdblk::kMediaKind), c.kind);
    EXPECT_EQ(DisplayText(), std::string("7.播放(") + c.name + ")");
  }
  // Repeat and delay update a media command in place ...
  Choose(kMediaRepeat, 0);
  Type(kMediaDelay, "9");
  EXPECT_EQ(CmdU32(Cmd(), cmdblk::kMediaRepeat), 0u);
  EXPECT_EQ(CmdU32(Cmd(), cmdblk::kMediaDelay), 9u);
  EXPECT_EQ(DisplayText(), "7.播放(noext)");
  // ... and leave any other command alone, as does a typed name.
  PutTalkCommand();
  Choose(kMediaRepeat, 1);
  Type(kMediaDelay, "77");
  Type(kMediaName, "x.avi");
  EXPECT_EQ(Cmd().code, CMD_TALK);
  EXPECT_EQ(BlockHex(Cmd()), "0900");
  EXPECT_EQ(DisplayText(), "old");
  // A cancelled file dialog changes nothing.
  Click(kMediaButton);
  EXPECT_EQ(Cmd().code, CMD_TALK);
}

TEST_F(EventPageWrite, AnimationAndPictureFileButtons) {
  Choose(kAnimMember, 2);
  modal_.Push({true, "/x/anim/hero_run.qva", 0});
  Click(kAnimButton);
  EXPECT_EQ(modal_.calls.back().filter, "Quorvex Ani File(*.qva)|*.qva|所有檔案(*.*)|*.*||");
  EXPECT_EQ(Cmd().code, CMD_HERO_ANIMATION);
  EXPECT_EQ(page_.Edit(kAnimName)->GetWindowText(), "hero_run.qva");
  EXPECT_EQ(CmdText(Cmd(), cmdblk::kAnimFile, cmdblk::kAnimFileLen), "hero_run.qva");
  EXPECT_EQ(DisplayText(), "30.切換主角動作檔(2)");  // the file button's text has no leading blank

  Choose(kPictureWait, 4);
  modal_.Push({true, "/x/pic/map.dds", 0});
  Click(kPictureButton);
  EXPECT_EQ(Cmd().code, CMD_PICTURE);
  EXPECT_EQ(page_.Edit(kPictureName)->GetWindowText(), "map.dds");
  EXPECT_EQ(BlockHex(Cmd()), Layout(33, {{0, Str("map.dds")}, {32, {4}}}));
  EXPECT_EQ(DisplayText(), "34.顯示單張圖(map.dds)");
  // The wait combo updates only a picture command.
  Choose(kPictureWait, 6);
  EXPECT_EQ(CmdU8(Cmd(), cmdblk::kPictureWait), 6);
  PutTalkCommand();
  Choose(kPictureWait, 2);
  EXPECT_EQ(Cmd().code, CMD_TALK);
  EXPECT_EQ(BlockHex(Cmd()), "0900");
}

TEST_F(EventPageWrite, SceneChoiceRefillsTheEntryBoxesBeforeWriting) {
  SetRecordText(gd().scenes[3].boxes[17].name, "here");
  SetRecordText(gd().scenes[0].boxes[17].name, "zero");
  SetRecordText(gd().scenes[5].boxes[17].name, "there");
  page_.FillEventPage(nullptr);
  EXPECT_EQ(page_.Combo(kSceneBox)->GetLBText(17), "17:here");  // opened on the current scene
  // Any change refills the BOXes from the scene the scene combo names (entry 0 here).
  Choose(kSceneBox, 17);
  EXPECT_EQ(page_.Combo(kSceneBox)->GetLBText(17), "17:zero");
  Choose(kSceneCombo, 5);
  EXPECT_EQ(page_.Combo(kSceneBox)->GetCount(), kBoxesPerScene);
  EXPECT_EQ(page_.Combo(kSceneBox)->GetLBText(17), "17:there");
  EXPECT_EQ(page_.Combo(kSceneBox)->GetCurSel(), 17);
  EXPECT_EQ(BlockHex(Cmd()), "05001100");
}

TEST_F(EventPageWrite, MovePointPicksPostToTheMailbox) {
  Choose(kMoveBox, 2);
  ASSERT_EQ(Cmd().code, CMD_MOVE);
  Choose(kMovePoint, 3);
  EXPECT_EQ(gd().inputMode, MODE_EDIT);
  EXPECT_EQ(gd().inputCode, 6u);
  EXPECT_EQ(gd().inputArg, 3u);
  Click(kMovePause);
  EXPECT_EQ(gd().inputMode, MODE_EDIT);
  EXPECT_EQ(gd().inputCode, 7u);
  // Neither touches the command.
  EXPECT_EQ(BlockHex(Cmd()), Layout(76, {{0, {2}}}));
}

TEST_F(EventPageWrite, NoCurrentCommandWritesNothing) {
  gd().curCommand() = kCommandsPerBox;
  Choose(kTalk, 3);
  gd().curScene() = -1;
  Choose(kTalk, 3);
  gd().curScene() = 3;
  gd().curCommand() = 0;
  EXPECT_EQ(Cmd().code, 0);
  EXPECT_EQ(Cmd().block, nullptr);
}

// A command the editor wrote naming dialogue strings says the new numbers after a string is
// inserted before them, in the very words the editor writes for those numbers: compared with the
// same command written anew, whatever the words are.
TEST_F(EventPageWrite, ATalkCommandWrittenHereIsWrittenAgainWhenItsStringsMove) {
  struct Case {
    const char* name;
    std::function<void(int)> write;  // the command, its strings from the given number on
  } cases[] = {
      {"talk", [this](int t) { Choose(kTalk, t); }},
      {"switch talk", [this](int t) {
         Choose(kSwitchBox, 3);
         Choose(kSwitchTalk, t);
       }},
      {"choice", [this](int t) { Choose(kChoiceTalk, t); }},
      {"staged talk", [this](int t) {
         Choose(kStaged1, t);
         Choose(kStaged2, t + 1);
         Choose(kStaged3, t + 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 2; ++i) {
      gd().curCommand() = i;
      SetCommandCode(Cmd(i), CMD_TALK);
      std::snprintf(Cmd(i).text, sizeof Cmd(i).text, "old");
      page_.FillEventPage(nullptr);
      c.write(i == 0 ? 7 : 8);
    }
    ASSERT_NE(DisplayText(0), DisplayText(1));
    // String 5 inserted: the first command's strings 7.. become 8..; the second's 8.. become 9...
    ASSERT_GE(FollowMovedTalks(gd().scenes[3], 5, 1), 2);
    const std::string shifted = DisplayText(0);
    gd().curCommand() = 1;
    page_.FillEventPage(nullptr);
    c.write(8);
    EXPECT_EQ(shifted, DisplayText(1));
    for (int i = 0; i < 2; ++i) ClearCommand(Cmd(i));
  }
  gd().curCommand() = 0;
}

}  // namespace
}  // namespace evtpage
