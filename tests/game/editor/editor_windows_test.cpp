// The editor's hosts: lists and pages, the 3-D view's panels and layers, the main window's tabs,
// menu and status bar, the attribute database.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/box_page.h"
#include "editor/editor_hosts.h"
#include "editor/event_page.h"
#include "fixtures/game_data_fixture.h"
#include "runtime/main_dialog.h"
#include "win32/text.h"

namespace {

struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  std::vector<int> commands;
  Editor() : gd(*data) {
    gd.running = 1;
    main.onCommand = [this](int id) { commands.push_back(id); };
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
  }
  GameViewDialog& view() { return main.m_GameView; }
};

void SetName(char (&field)[32], const char* utf8) { StoreFieldText(field, sizeof field, utf8); }

TEST(RowLabels, ThreeAndTwoDigitLists) {
  struct Case {
    int index, digits;
    const char* label;
  } cases[] = {{0, 3, "000"}, {99, 3, "099"}, {100, 3, "100"}, {9, 2, "09"}, {150, 2, "150"}, {10, 2, "10"}};
  for (const Case& k : cases) EXPECT_EQ(RowLabel(k.index, k.digits), k.label) << k.index;
}

TEST(SceneList, ChoosingTheCurrentSceneDoesNothingAnotherPostsTheSwitch) {
  Editor e;
  SetName(e.gd.scenes[5].name, "城門");
  e.view().m_SceneList.Fill(kSceneCount);
  ASSERT_EQ(e.view().m_SceneList.RowCount(), 300);
  EXPECT_EQ(e.view().m_SceneList.RowAt(5)->value, "城門");
  e.gd.curScene() = 3;
  e.gd.inputMode = MODE_IDLE;
  PropertyList& list = e.view().m_SceneList.List();
  list.SetTopIndex(0);
  list.OnLButtonDown(POINT{150, 3 * kPropertyRowHeight + 5});
  list.OnLButtonUp(POINT{150, 3 * kPropertyRowHeight + 5});
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(e.kept.message, 0u);
  list.OnLButtonDown(POINT{150, 5 * kPropertyRowHeight + 5});
  list.OnLButtonUp(POINT{150, 5 * kPropertyRowHeight + 5});
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(e.gd.inputCode, 30u);
  EXPECT_EQ(e.gd.inputArg, 5u);
  EXPECT_EQ(e.gd.inputArg2, -1);
  EXPECT_EQ(e.gd.curScene(), 3);  // the view's switch sets it
  EXPECT_EQ(e.kept.message, WM_RECORD_SELECTED);
  EXPECT_EQ(e.kept.kind, REC_SCENE);
  EXPECT_EQ(e.kept.index, 5);
  e.main.ShowKeptSelections();
  EXPECT_EQ(e.main.StatusBar().GetText(kSelectionPart), "場景5: 城門");
  EXPECT_EQ(e.kept.message, 0u);
}

// The scene list shown again (its rows are rebuilt each time) stands where the author scrolled it,
// however it was hidden, so that a row clicked is the scene the author saw there; a scene made
// current meanwhile is scrolled into view instead.
TEST(SceneList, IsShownAgainWhereTheAuthorScrolledIt) {
  struct Case {
    const char* what;
    std::function<void(Editor&)> away, back;
  } cases[] = {
      {"the BOX tab", [](Editor& e) { e.view().LeftTab().UserSelect(1); },
       [](Editor& e) { e.view().LeftTab().UserSelect(0); }},
      {"the battle tab", [](Editor& e) { e.view().LeftTab().UserSelect(2); },
       [](Editor& e) { e.view().LeftTab().UserSelect(0); }},
      {"the event layer",
       [](Editor& e) {
         e.view().LayerTab().UserSelect(0);
         e.view().LayerTab().UserSelect(2);
       },
       [](Editor& e) { e.view().LeftTab().UserSelect(0); }},
      {"another main tab", [](Editor& e) { e.main.Tab().UserSelect(1); }, [](Editor& e) { e.main.Tab().UserSelect(0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Editor e;
    SceneList& s = e.view().m_SceneList;
    e.gd.curScene() = 3;
    e.view().LeftTab().UserSelect(2);
    e.view().LeftTab().UserSelect(0);
    ASSERT_EQ(s.RowCount(), kSceneCount);
    s.List().SetTopIndex(150);  // the wheel
    k.away(e);
    ASSERT_EQ(s.RowCount(), 0);
    k.back(e);
    ASSERT_EQ(s.RowCount(), kSceneCount);
    EXPECT_EQ(s.List().GetTopIndex(), 150);
    EXPECT_EQ(s.List().GetCurSel(), 3);
    EXPECT_EQ(s.List().hotRow, 3);
    // The current scene changed while the list was away: its row is brought into view.
    k.away(e);
    e.gd.curScene() = 40;
    k.back(e);
    EXPECT_EQ(s.List().GetCurSel(), 40);
    EXPECT_LE(s.List().GetTopIndex(), 40);
    EXPECT_GT(s.List().GetTopIndex() + s.List().GetWindowRect().bottom / kPropertyRowHeight, 40);
  }
}

TEST(GameViewPanels, TheEventLayerSwitchesToTheBoxListWithItsCommands) {
  Editor e;
  ASSERT_EQ(e.view().LeftTab().GetCurSel(), 0);
  ASSERT_TRUE(e.view().m_SceneList.IsWindowVisible());
  e.view().LayerTab().UserSelect(2);
  EXPECT_EQ(e.viewMode, 2);
  EXPECT_EQ(e.view().LeftTab().GetCurSel(), 1);
  EXPECT_EQ(e.view().m_BoxList.RowCount(), 200);
  EXPECT_EQ(e.view().m_BoxList.Page().CommandRows(), 50);
  EXPECT_EQ(e.view().m_SceneList.RowCount(), 0);
  EXPECT_TRUE(e.view().m_BoxList.IsWindowVisible());
  EXPECT_FALSE(e.view().m_SceneList.IsWindowVisible());
  e.view().LayerTab().UserSelect(3);
  EXPECT_EQ(e.viewMode, 3);
  EXPECT_EQ(e.view().LeftTab().GetCurSel(), 1);
}

TEST(GameViewPanels, TheBoxTabSetsTheEventLayerAndTheBattleTabFillsThirtyRows) {
  Editor e;
  e.view().LeftTab().UserSelect(1);
  EXPECT_EQ(e.viewMode, 2);
  EXPECT_EQ(e.view().LayerTab().GetCurSel(), 2);
  EXPECT_EQ(e.view().m_BoxList.RowCount(), 200);
  e.view().LeftTab().UserSelect(2);
  EXPECT_EQ(e.view().m_BattleList.RowCount(), 30);
  EXPECT_EQ(e.view().m_BattleList.RowAt(9)->name, "09");
  EXPECT_EQ(e.view().m_BoxList.RowCount(), 0);
  EXPECT_EQ(e.view().m_BoxList.Page().CommandRows(), 0);
  // While the loop does not run every list is emptied instead.
  e.gd.running = 0;
  e.view().LeftTab().UserSelect(0);
  EXPECT_EQ(e.view().m_SceneList.RowCount(), 0);
  EXPECT_EQ(e.view().m_BattleList.RowCount(), 0);
}

TEST(GameViewPanels, PanelPagesScrollWithinTheirRange) {
  Editor e;
  SceneList& s = e.view().m_SceneList;
  const RECT base = s.PageRect();
  ASSERT_FALSE(s.Page().Children().empty());
  CWnd* first = s.Page().Children().front();
  const RECT firstAt = first->GetWindowRect();
  s.ScrollBar().UserScroll(SB_LINEDOWN);
  EXPECT_EQ(s.ScrollPos(), 2);
  s.ScrollBar().UserScroll(SB_PAGEDOWN);
  EXPECT_EQ(s.ScrollPos(), 27);
  s.ScrollBar().UserScroll(SB_PAGEDOWN);
  EXPECT_EQ(s.ScrollPos(), 50);
  // The page keeps its place in the group box (it would draw over the list above it); its
  // controls move up inside it.
  EXPECT_EQ(s.Page().GetWindowRect().top, base.top);
  EXPECT_EQ(s.Page().GetWindowRect().bottom, base.bottom);
  EXPECT_EQ(first->GetWindowRect().top, firstAt.top - 50 * 8);
  EXPECT_EQ(s.Page().ContentOffset(), 50 * 8);
  s.ScrollBar().UserScroll(SB_THUMBTRACK, 0);
  s.ScrollBar().UserScroll(SB_LINEUP);
  EXPECT_EQ(s.ScrollPos(), 0);
  EXPECT_EQ(first->GetWindowRect().top, firstAt.top);
}

// The test panel scrolls as the list panels do: the panel keeps its place in its group box (moved
// up, it drew over the BOX page above it) and its controls move up inside it, until the last of
// the command description's three lines stands whole in the panel.
TEST(GameViewPanels, TheTestPanelScrollsItsContentInsideItsGroup) {
  Editor e;
  TestPanel& panel = e.view().m_TestPanel;
  const RECT place = e.view().TestRect();
  ASSERT_EQ(panel.GetWindowRect().top, place.top);
  const RECT group = e.view().m_BoxList.GetWindowRect();
  ASSERT_LE(group.bottom, place.top) << "the BOX panel stands above the test panel";
  CWnd* firstCheck = panel.Check(1009);
  ASSERT_NE(firstCheck, nullptr);
  CWnd* third = panel.GetDlgItem(IDC_TP_CONTENT);
  ASSERT_NE(third, nullptr);
  const RECT checkAt = firstCheck->GetWindowRect();
  const RECT thirdAt = third->GetWindowRect();
  const int height = int(place.bottom - place.top);
  ASSERT_GT(thirdAt.bottom, height) << "the panel's content is taller than the panel";

  int lo = 0, hi = 0;
  e.view().TestScroll().GetScrollRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  e.view().TestScroll().UserScroll(SB_LINEDOWN);
  EXPECT_EQ(e.view().TestScroll().GetScrollPos(), 1);
  e.view().TestScroll().UserScroll(SB_PAGEDOWN);
  EXPECT_EQ(e.view().TestScroll().GetScrollPos(), 51);
  EXPECT_EQ(firstCheck->GetWindowRect().top, checkAt.top - 51);
  // Scrolled to the end (and past it: held at the end).
  e.view().TestScroll().UserScroll(SB_THUMBTRACK, hi + 40);
  EXPECT_EQ(e.view().TestScroll().GetScrollPos(), hi);
  EXPECT_EQ(panel.GetWindowRect().top, place.top);
  EXPECT_EQ(panel.GetWindowRect().bottom, place.bottom);
  EXPECT_EQ(panel.ContentOffset(), hi);
  const RECT thirdEnd = third->GetWindowRect();
  EXPECT_EQ(thirdEnd.top, thirdAt.top - hi);
  EXPECT_GE(thirdEnd.top, 0);
  EXPECT_LE(thirdEnd.bottom, height) << "the description's third line stands whole in the panel";
  EXPECT_GE(height - thirdEnd.bottom, 2) << "with a margin below it";
  EXPECT_LE(height - thirdEnd.bottom, 8) << "the scroll ends at the last line";
  // Back to the top, everything where it began.
  e.view().TestScroll().UserScroll(SB_THUMBTRACK, 0);
  EXPECT_EQ(firstCheck->GetWindowRect().top, checkAt.top);
  EXPECT_EQ(third->GetWindowRect().top, thirdAt.top);
}

TEST(MainTabs, AnArrowKeyMovesTheHighlightButKeepsThePage) {
  Editor e;
  e.main.Tab().OnKeyDown(VK_RIGHT);
  EXPECT_EQ(e.main.Tab().GetCurSel(), 1);
  EXPECT_TRUE(e.view().IsWindowVisible());
  EXPECT_FALSE(e.main.m_AttribDb.IsWindow());
  EXPECT_FALSE(e.main.IgnoreTabChange());  // the skipped change cleared it
  // A click switches.
  e.main.Tab().UserSelect(2);
  EXPECT_FALSE(e.view().IsWindowVisible());
  EXPECT_TRUE(e.main.m_MainEventPage.IsWindowVisible());
  EXPECT_EQ(e.main.m_MainEventPage.Rows(), 300);
}

TEST(MainTabs, APageIsDestroyedWhenLeftAndBuiltAgainOnReturn) {
  Editor e;
  e.gd.framesPaused = 1;
  e.main.Tab().UserSelect(2);
  EXPECT_EQ(e.gd.framesPaused, 0);
  const int refreshes = e.main.m_MainEventPage.RefreshCount();
  e.main.Tab().UserSelect(3);
  EXPECT_FALSE(e.main.m_MainEventPage.IsWindow());
  EXPECT_EQ(e.main.m_ShopPage.Rows(), 30);
  e.main.Tab().UserSelect(2);
  EXPECT_TRUE(e.main.m_MainEventPage.IsWindow());
  EXPECT_FALSE(e.main.m_ShopPage.IsWindow());
  EXPECT_EQ(e.main.m_MainEventPage.RefreshCount(), refreshes + 1);
  e.main.Tab().UserSelect(0);
  EXPECT_TRUE(e.view().IsWindowVisible());
  EXPECT_FALSE(e.main.m_MainEventPage.IsWindow());
}

TEST(MainMenu, ItemsReachTheCommandHandlerAndToolsPostUnlessAnEventRuns) {
  Editor e;
  e.main.Menu().UserChoose(kMenuSaveDat);
  e.main.Menu().UserChoose(kMenuTestPlay);
  e.main.Menu().UserChoose(12345);  // no such item
  EXPECT_EQ(e.commands, (std::vector<int>{kMenuSaveDat, kMenuTestPlay}));
  // The main window's handler turns them into tool requests.
  MainDialog md;
  md.m_GameData = &e.gd;
  e.gd.inputMode = MODE_REQUEST;
  e.gd.inputArg = 77;
  md.OnCommand(kMenuLoadDat);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_TOOL));
  EXPECT_EQ(e.gd.inputCode, uint32_t(TOOL_LOAD_DAT));
  EXPECT_EQ(e.gd.inputArg, 77u);
  e.gd.inputMode = MODE_EVENT;
  e.gd.inputCode = 4;
  md.OnCommand(kMenuImport);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EVENT));
  EXPECT_EQ(e.gd.inputCode, 4u);
  md.m_GameData = nullptr;
}

TEST(MainMenu, TheAboutBoxShowsTheProgramsLineUntilOk) {
  Editor e;
  const MENU_ITEM* about = nullptr;
  for (const MENU_ITEM& m : e.main.Menu().Items())
    for (const MENU_ITEM& it : m.items)
      if (it.id == IDM_ABOUTBOX) about = &it;
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text, "關於 VTRPG(&A)...");
  e.main.ShowAbout();
  AboutDialog& box = e.main.m_About;
  ASSERT_TRUE(box.IsWindow());
  EXPECT_EQ(box.GetWindowText(), "關於 VTRPG");
  EXPECT_EQ(box.m_Version.GetWindowText(), "VTRPG Version 1.0");
  EXPECT_EQ(box.m_Ok.GetWindowText(), "確定");
  box.m_Ok.UserClick();
  EXPECT_FALSE(box.IsWindow());
}

TEST(StatusBar, SelectionTextsByKind) {
  Editor e;
  SetName(e.gd.characters[4].name, "阿明");
  SetName(e.gd.magics[2].name, "火球");
  SetName(e.gd.items[7].name, "藥草");
  SetName(e.gd.battles[1].name, "山道");
  SetName(e.gd.levelUps[3].name, "劍士");
  SetName(e.gd.scenes[0].name, "村");
  SetName(e.gd.scenes[0].boxes[6].name, "門口");
  SetName(e.gd.scenes[0].talks[8].title, "你好");
  e.gd.curScene() = 0;
  struct Case {
    int kind, index, part;
    const char* text;
  } cases[] = {{REC_CHARACTER, 4, kSelectionPart, "人物4: 阿明"}, {REC_MAGIC, 2, kSelectionPart, "魔法2: 火球"},
               {REC_SCENE, 0, kSelectionPart, "場景0: 村"},    {REC_LEVEL_UP, 3, kSelectionPart, "升級3: 劍士"},
               {REC_BATTLE, 1, kSelectionPart, "戰鬥1: 山道"},  {REC_TALK, 8, kSelectionPart, "對話8: 你好"},
               {REC_ITEM, 7, kSelectionPart, "道具7: 藥草"},    {REC_EVENT_BOX, 6, kSelectionPart, "事件6: 門口"},
               {REC_SCENE_SWITCH, 6, 5, "切換場景(6): 門口"},  {REC_SCENE_CLICK, 12, 6, "點中場景: 12"}};
  for (const Case& k : cases) {
    e.main.StatusBar().SetText(k.part, "");
    e.main.ShowSelectionStatus(k.kind, k.index);
    EXPECT_EQ(e.main.StatusBar().GetText(k.part), k.text) << k.kind;
  }
  // Kinds 10 to 15, unknown kinds and indexes outside the tables write nothing.
  for (int part = 0; part < kStatusParts; ++part) e.main.StatusBar().SetText(part, "");
  for (int kind : {0, 10, 11, 12, 13, 14, 15, 17}) e.main.ShowSelectionStatus(kind, 1);
  e.main.ShowSelectionStatus(REC_CHARACTER, 300);
  e.main.ShowSelectionStatus(REC_EVENT_BOX, -1);
  for (int part = 0; part < kStatusParts; ++part) EXPECT_EQ(e.main.StatusBar().GetText(part), "") << part;
  EXPECT_EQ(e.main.StatusBar().Parts().size(), size_t(kStatusParts));
}

TEST(AttribDb, EachTabRebuildsItsPairFromTheCurrentData) {
  Editor e;
  e.main.Tab().UserSelect(1);
  AttribDbDialog& db = e.main.m_AttribDb;
  ASSERT_TRUE(db.IsWindowVisible());
  EXPECT_EQ(db.m_CharList.RowCount(), 300);
  EXPECT_EQ(db.m_CharList.RowAt(299)->name, "299");
  // The current character's row is chosen and highlighted.
  EXPECT_EQ(db.m_CharList.List().GetCurSel(), 0);
  EXPECT_EQ(db.m_CharList.List().hotRow, 0);
  db.Tab().UserSelect(2);
  EXPECT_FALSE(db.m_CharList.IsWindow());
  EXPECT_FALSE(db.m_CharPage.IsWindow());
  EXPECT_EQ(db.m_ItemList.RowCount(), 200);
  SetName(e.gd.characters[1].name, "新名");
  db.Tab().UserSelect(0);
  EXPECT_FALSE(db.m_ItemList.IsWindow());
  EXPECT_EQ(db.m_CharList.RowAt(1)->value, "新名");
  db.Tab().UserSelect(3);
  EXPECT_EQ(db.m_LevelList.RowAt(5)->name, "05");
  EXPECT_EQ(db.m_LevelPage.GridRows(), 100);
  db.Tab().UserSelect(4);
  EXPECT_EQ(db.m_TalkList.RowCount(), 1000);
}

TEST(AttribDb, SelectionsAreKeptAndRefreshOnlyTheirOwnPage) {
  Editor e;
  e.main.Tab().UserSelect(1);
  AttribDbDialog& db = e.main.m_AttribDb;
  struct Case {
    int kind;
    bool refreshes;
  } cases[] = {{REC_CHARACTER, true}, {REC_SCENE, false}, {REC_BATTLE, false}, {REC_EVENT_BOX, false}};
  for (const Case& k : cases) {
    const int before = db.m_CharPage.RefreshCount();
    db.SendMessage(WM_RECORD_SELECTED, WPARAM(k.kind), 9);
    EXPECT_EQ(db.kept.kind, k.kind);
    EXPECT_EQ(db.kept.index, 9);
    EXPECT_EQ(db.m_CharPage.RefreshCount() - before, k.refreshes ? 1 : 0) << k.kind;
  }
  // A list row chosen by the user makes it current and tells the host.
  PropertyList& list = db.m_CharList.List();
  list.OnLButtonDown(POINT{100, 2 * kPropertyRowHeight + 5});
  list.OnLButtonUp(POINT{100, 2 * kPropertyRowHeight + 5});
  EXPECT_EQ(e.gd.curCharacter(), 2);
  EXPECT_EQ(db.kept.kind, REC_CHARACTER);
  // Renaming relabels the current row.
  SetName(e.gd.characters[2].name, "改");
  db.SendMessage(WM_NAME_CHANGED, REC_CHARACTER, 0);
  EXPECT_EQ(db.m_CharList.RowAt(2)->value, "改");
}

// Whether a row stands among the rows a list shows.
bool RowShown(CListBox& list, int row) {
  const RECT r = list.GetWindowRect();
  const int shown = int(r.bottom - r.top) / list.GetItemHeight();
  return row >= list.GetTopIndex() && row < list.GetTopIndex() + shown;
}

// The current record's row: chosen, highlighted and among the rows shown.
void ExpectCurrentRow(PropertyList& list, int row) {
  SCOPED_TRACE("row " + std::to_string(row));
  EXPECT_EQ(list.GetCurSel(), row);
  EXPECT_EQ(list.hotRow, row);
  EXPECT_TRUE(RowShown(list, row)) << "row " << row << " is out of view (top " << list.GetTopIndex() << ")";
}

// After a tab switch the 3-D view's lists show their current record: the scene far down the list,
// the BOX and the battle scene, whichever tab took the author away.
TEST(GameViewPanels, AfterATabSwitchEachListShowsItsCurrentRecord) {
  Editor e;
  e.gd.curScene() = 150;
  e.gd.curBox() = 120;
  e.gd.curBattle() = 25;
  // Away to another main tab and back.
  e.main.Tab().UserSelect(1);
  e.main.Tab().UserSelect(0);
  ExpectCurrentRow(e.view().m_SceneList.List(), 150);
  // Through the left tabs.
  e.view().LeftTab().UserSelect(1);
  ExpectCurrentRow(e.view().m_BoxList.List(), 120);
  e.view().LeftTab().UserSelect(2);
  ExpectCurrentRow(e.view().m_BattleList.List(), 25);
  e.view().LeftTab().UserSelect(0);
  ExpectCurrentRow(e.view().m_SceneList.List(), 150);
  // The event layer shows the BOX list on the current BOX.
  e.view().LayerTab().UserSelect(0);
  e.view().LayerTab().UserSelect(2);
  ExpectCurrentRow(e.view().m_BoxList.List(), 120);
}

// Each pair of the attribute database opens on its current record: its row chosen, the page
// showing it, and the status bar naming it, not the record of the pair shown before.
TEST(AttribDb, EachPairOpensOnItsCurrentRecordAndTheStatusBarNamesIt) {
  Editor e;
  SetName(e.gd.characters[40].name, "阿明");
  SetName(e.gd.magics[60].name, "火球");
  SetName(e.gd.items[70].name, "藥草");
  SetName(e.gd.levelUps[15].name, "劍士");
  SetName(e.gd.scenes[0].talks[500].title, "你好");
  e.gd.curScene() = 0;
  e.gd.curCharacter() = 40;
  e.gd.curMagic() = 60;
  e.gd.curItem() = 70;
  e.gd.curLevelUp() = 15;
  e.gd.curTalk() = 500;
  e.main.Tab().UserSelect(1);
  AttribDbDialog& db = e.main.m_AttribDb;
  struct Case {
    int tab;
    RecordList* list;
    int row;
    const char* status;
  } cases[] = {{0, &db.m_CharList, 40, "人物40: 阿明"}, {3, &db.m_LevelList, 15, "升級15: 劍士"},
               {1, &db.m_MagicList, 60, "魔法60: 火球"}, {2, &db.m_ItemList, 70, "道具70: 藥草"},
               {4, &db.m_TalkList, 500, "對話500: 你好"}, {3, &db.m_LevelList, 15, "升級15: 劍士"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.status);
    db.Tab().UserSelect(k.tab);
    ExpectCurrentRow(k.list->List(), k.row);
    e.main.ShowKeptSelections();
    EXPECT_EQ(e.main.StatusBar().GetText(kSelectionPart), k.status);
  }
  // The level page shows its table at once.
  EXPECT_EQ(db.m_LevelPage.Controls().Edit(IDC_LEVEL_NAME)->GetWindowText(), "劍士");
}

// The main window's table pages open on their current record, its row chosen and in view, and the
// status bar names it; a row chosen there is named in its turn.
TEST(MainTabs, TheTablePagesOpenOnTheirCurrentRecordAndNameIt) {
  Editor e;
  SetName(e.gd.shops[7].name, "雜貨店");
  SetName(e.gd.shops[9].name, "武器店");
  SetName(e.gd.mainEvents[120].name, "救出村長");
  SetName(e.gd.histories[150].title, "古戰場");
  e.gd.curShop() = 7;
  e.gd.curMainEvent() = 120;
  e.gd.curHistory() = 150;
  // Another page's record named first: the tab switch does not leave it standing.
  e.main.ShowSelectionStatus(REC_SCENE, 0);
  e.main.Tab().UserSelect(3);
  ExpectCurrentRow(e.main.m_ShopPage.List(), 7);
  EXPECT_EQ(e.main.StatusBar().GetText(kSelectionPart), "商店7: 雜貨店");
  PropertyList& shops = e.main.m_ShopPage.List();
  const int y = (9 - shops.GetTopIndex()) * kPropertyRowHeight + 5;
  shops.OnLButtonDown(POINT{100, y});
  shops.OnLButtonUp(POINT{100, y});
  EXPECT_EQ(e.gd.curShop(), 9);
  EXPECT_EQ(e.main.StatusBar().GetText(kSelectionPart), "商店9: 武器店");
  e.main.Tab().UserSelect(2);
  ExpectCurrentRow(e.main.m_MainEventPage.List(), 120);
  EXPECT_EQ(e.main.StatusBar().GetText(kSelectionPart), "主事件120: 救出村長");
  e.main.Tab().UserSelect(4);
  ExpectCurrentRow(e.main.m_HistoryPage.List(), 150);
  EXPECT_EQ(e.main.StatusBar().GetText(kSelectionPart), "歷史150: 古戰場");
}

TEST(AttribDb, ATabChangeWhileTheLoopIsNotRunningEmptiesEverything) {
  Editor e;
  e.main.Tab().UserSelect(1);
  AttribDbDialog& db = e.main.m_AttribDb;
  ASSERT_EQ(db.m_CharList.RowCount(), 300);
  e.gd.running = 0;
  db.Tab().UserSelect(1);
  EXPECT_EQ(db.m_CharList.RowCount(), 0);
  EXPECT_EQ(db.m_MagicList.RowCount(), 0);
  EXPECT_FALSE(db.m_MagicList.IsWindow());
}

}  // namespace

namespace {

// The editable text fields in a window and the windows it holds.
void TextFieldsIn(CWnd* w, std::vector<CEdit*>* out) {
  for (CWnd* c : w->Children()) {
    if (c->Kind() == CTL_EDIT) {
      CEdit* e = static_cast<CEdit*>(c);
      if (e->IsWindow() && !e->IsReadOnly() && !e->IsNumberField()) out->push_back(e);
    }
    TextFieldsIn(c, out);
  }
}

// Every text field of every page keeps what is typed or pasted to what its record holds, in
// whole characters, and shows that text: the page showing its record again shows the same. A paste
// of 119 bytes (Chinese, Latin letters and digits) goes into each (kept whole where the record holds
// it, with a word in the status bar where it is cut); the field is then shown anew from the record.
TEST(TextFields, EveryTextFieldKeepsWhatItsRecordHoldsAndShowsIt) {
  Editor e;
  const std::string paste = "拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100% 這是村長給你的東西，路上小心，"
                            "不要讓怪物拿走了它。早去早回！我們在村口等。";
  ASSERT_EQ(qv::Utf8ToBig5(paste).size(), 119u);
  AttribDbDialog& db = e.main.m_AttribDb;
  BoxPage& box = e.view().m_BoxList.Page();
  EventPage& commands = box.Events();
  struct Page {
    const char* name;
    CWnd* window;
    std::function<void()> open;
    std::function<void()> store;      // the page's apply step, where it has one
    std::function<void()> showAgain;  // the page shows its record anew
  } pages[] = {
      {"人物", &db.m_CharPage, [&] { e.main.Tab().UserSelect(1), db.Tab().UserSelect(0); }, nullptr,
       [&] { db.m_CharPage.Refresh(); }},
      {"法術", &db.m_MagicPage, [&] { e.main.Tab().UserSelect(1), db.Tab().UserSelect(1); }, nullptr,
       [&] { db.m_MagicPage.Refresh(); }},
      {"道具", &db.m_ItemPage, [&] { e.main.Tab().UserSelect(1), db.Tab().UserSelect(2); }, nullptr,
       [&] { db.m_ItemPage.Refresh(); }},
      {"升級", &db.m_LevelPage, [&] { e.main.Tab().UserSelect(1), db.Tab().UserSelect(3); }, nullptr,
       [&] { db.m_LevelPage.Refresh(); }},
      {"對話", &db.m_TalkPage, [&] { e.main.Tab().UserSelect(1), db.Tab().UserSelect(4); },
       [&] { db.m_TalkPage.ApplyTalk(); }, [&] { db.m_TalkPage.Refresh(); }},
      {"主事件", &e.main.m_MainEventPage, [&] { e.main.Tab().UserSelect(2); }, nullptr,
       [&] { e.main.m_MainEventPage.Refresh(); }},
      {"商店", &e.main.m_ShopPage, [&] { e.main.Tab().UserSelect(3); }, nullptr, [&] { e.main.m_ShopPage.Refresh(); }},
      {"歷史", &e.main.m_HistoryPage, [&] { e.main.Tab().UserSelect(4); }, nullptr,
       [&] { e.main.m_HistoryPage.Refresh(); }},
      {"場景", &e.view().m_SceneList.Page(), [&] { e.main.Tab().UserSelect(0), e.view().LeftTab().UserSelect(0); },
       nullptr, [&] { e.view().m_SceneList.Page().Refresh(); }},
      {"戰鬥", &e.view().m_BattleList.Page(), [&] { e.main.Tab().UserSelect(0), e.view().LeftTab().UserSelect(2); },
       nullptr, [&] { e.view().m_BattleList.Page().Refresh(); }},
      {"事件BOX", &box, [&] { e.main.Tab().UserSelect(0), e.view().LeftTab().UserSelect(1); }, nullptr,
       [&] { box.Refresh(); }},
      {"子事件", &commands,
       [&] {
         e.main.Tab().UserSelect(0), e.view().LeftTab().UserSelect(1);
         commands.ShowWindow(SW_SHOW);
         commands.FillEventPage(&box);
       },
       nullptr, [&] { commands.FillEventPage(&box); }},
      {"測試", &e.view().m_TestPanel, [&] { e.main.Tab().UserSelect(0); }, nullptr,
       [&] { e.view().m_TestPanel.SetData(&e.gd); }},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    p.open();
    ASSERT_TRUE(p.window->IsWindow());
    std::vector<CEdit*> fields;
    TextFieldsIn(p.window, &fields);
    EXPECT_FALSE(fields.empty()) << "the page has no text field";
    for (CEdit* f : fields) {
      SCOPED_TRACE("field " + std::to_string(f->GetDlgCtrlID()));
      const size_t limit = f->GetLimitText();
      ASSERT_GT(limit, 0u) << "a text field without the limit of what its record holds";
      f->UserType(paste);
      const std::string kept = f->GetWindowText();
      const std::string big5 = qv::Utf8ToBig5(kept);
      const std::string status = e.main.StatusBar().GetText(kSelectionPart);
      if (limit < 119) {
        EXPECT_LE(big5.size(), limit);
        EXPECT_GE(big5.size() + 1, limit) << "less than the field holds was kept";
        EXPECT_EQ(paste.rfind(kept, 0), 0u) << "the field keeps no start of the paste";
        EXPECT_NE(status.find("(此欄最多 " + std::to_string(limit) + ","), std::string::npos) << status;
      } else {
        EXPECT_EQ(kept, paste);
        EXPECT_EQ(status.find("此欄最多"), std::string::npos) << status;
      }
      if (p.store) p.store();
      p.showAgain();
      EXPECT_EQ(f->GetWindowText(), kept) << "the record holds another text than the field showed";
      e.main.SetStatusText(1, kSelectionPart, std::string());
    }
  }
}

}  // namespace
