#include "editor/editor_hosts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "data/debug_log.h"
#include "win32/text_input.h"

namespace {

constexpr int kMenuHeight = 20;
constexpr int kStatusHeight = 22;
constexpr int kLeftColumn = 300;

RECT Inset(const RECT& r, int l, int t, int rr, int b) { return RECT{r.left + l, r.top + t, r.right - rr, r.bottom - b}; }

// The main window's page rectangle: tab control 1009 less its header and border.
RECT MainTabRect(int w, int h) { return RECT{0, kMenuHeight, w, h - kStatusHeight}; }
RECT MainPageRect(int w, int h) { return Inset(MainTabRect(w, h), 2, 20, 3, 2); }

// Inside the game view (its own client coordinates).
RECT LeftTabRect(int, int h) { return RECT{0, 0, kLeftColumn, h * 62 / 100}; }
RECT TestGroupRect(int, int h) { return RECT{0, h * 62 / 100 + 2, kLeftColumn - 16, h}; }
RECT TestScrollRect(int, int h) { return RECT{kLeftColumn - 16, h * 62 / 100 + 2, kLeftColumn, h}; }
RECT LayerTabRect(int w, int h) { return RECT{kLeftColumn + 4, 0, w, h}; }
RECT ViewFrameRect(int w, int h) { return RECT{kLeftColumn + 8, 24, w - 4, h - 4}; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A rectangle of the given size (at most the area's) centred in the area.
RECT Centred(const RECT& area, int width, int height) {
  const int w = std::min(width, Width(area)), h = std::min(height, Height(area));
  const LONG left = area.left + (Width(area) - w) / 2, top = area.top + (Height(area) - h) / 2;
  return RECT{left, top, left + w, top + h};
}

// What each read of the clipboard gave goes to the debug log, as each refusal of a field does
// (ShowRefusal): a paste that got nothing (the clipboard's owner did not answer in time) is told
// apart from one that was read and refused.
void LogClipboardRead(size_t bytes, const std::string& why) {
  if (bytes > 0) DebugLogf("剪貼簿: 讀到 %zu 位元組", bytes);
  else DebugLog(why.empty() ? std::string("剪貼簿: 沒有文字") : "剪貼簿: 沒有文字 (" + why + ")");
}

template <typename T>
std::string NameAt(const T* table, int count, int index, bool* ok) {
  *ok = table && index >= 0 && index < count;
  return *ok ? FieldText(table[index].name) : std::string();
}

}  // namespace

RECT EditorViewRect(int width, int height) {
  const RECT page = MainPageRect(width, height);
  const RECT v = ViewFrameRect(Width(page), Height(page));
  return RECT{page.left + v.left, page.top + v.top, page.left + v.right, page.top + v.bottom};
}

// ---- attribute database --------------------------------------------------------------------

void AttribDbDialog::SetData(GAME_DATA* gd) {
  m_Data = gd;
  m_CharList.SetData(gd);
  m_CharPage.SetData(gd);
}

bool AttribDbDialog::OnInitDialog() {
  const RECT r = GetWindowRect();
  const int w = Width(r), h = Height(r);
  m_Tab.Create(this, IDC_ATTRIB_TAB, RECT{0, 0, 360, h});
  m_Group.Create(this, IDC_ATTRIB_GROUP, RECT{364, 0, w, h});
  m_ListRect = Inset(m_Tab.GetWindowRect(), 2, 38, 3, 2);
  m_PageRect = Inset(m_Group.GetWindowRect(), 2, 38, 3, 2);
  const char* tabs[] = {"人物", "法術", "道具", "升級屬性", "對話資料"};
  for (int i = 0; i < 5; ++i) m_Tab.InsertItem(i, tabs[i]);
  m_Tab.m_Style |= 0x02000000;  // clip children
  m_CharList.Create(this, 136, m_ListRect);
  m_CharPage.Create(this, 145, m_PageRect);
  return true;
}

void AttribDbDialog::OnDestroy() {
  for (int i = 0; i < 5; ++i) {
    PageOf(i)->DestroyWindow();
    ListOf(i)->DestroyWindow();
  }
  m_Tab.DeleteAllItems();
}

RecordList* AttribDbDialog::ListOf(int tab) {
  switch (tab) {
    case 0: return &m_CharList;
    case 1: return &m_MagicList;
    case 2: return &m_ItemList;
    case 3: return &m_LevelList;
    default: return &m_TalkList;
  }
}

void AttribDbDialog::ShowTablesAgain() {
  ShowTab();
  const int s = m_Tab.GetCurSel();
  if (s >= 0 && s <= 4) ListOf(s)->ShowCurrentRow();
}

RecordPage* AttribDbDialog::PageOf(int tab) {
  switch (tab) {
    case 0: return &m_CharPage;
    case 1: return &m_MagicPage;
    case 2: return &m_ItemPage;
    case 3: return &m_LevelPage;
    default: return &m_TalkPage;
  }
}

void AttribDbDialog::ShowTab() {
  const int s = m_Tab.GetCurSel();
  if (s < 0 || s > 4) return;
  for (int i = 0; i < 5; ++i) {
    if (i == s || !ListOf(i)->IsWindow()) continue;
    ListOf(i)->DestroyWindow();
    PageOf(i)->DestroyWindow();
  }
  RecordList* list = ListOf(s);
  RecordPage* page = PageOf(s);
  if (!list->IsWindow()) {
    list->Create(this, 0, m_ListRect, std::string(), false);
    page->Create(this, 0, m_PageRect, std::string(), false);
  }
  list->SetData(m_Data);
  page->SetData(m_Data);
  // Each pair opens on its current record: its row chosen and in view, the page showing it and the
  // status bar naming it (not the record of the pair shown before).
  switch (s) {
    case 0:
      m_CharList.Fill(kCharacterCount);
      m_CharPage.FillMagicSlots();
      m_CharPage.SelectSlotRow(0);
      m_CharPage.Refresh();
      break;
    case 1:
      m_MagicList.Fill(kMagicCount);
      m_MagicPage.Refresh();
      break;
    case 2:
      m_ItemList.Fill(kItemCount);
      m_ItemPage.Refresh();
      break;
    case 3:
      m_LevelList.Fill(kLevelUpCount);
      m_LevelPage.FillGrid(kLevels);
      m_LevelPage.SelectGridRow(0);
      m_LevelPage.Refresh();
      break;
    default:
      m_TalkList.Fill(kTalksPerScene);
      m_TalkPage.Refresh();
      break;
  }
  list->ShowCurrentRow();
  if (list->CurrentRow() >= 0) kept = KEPT_SELECTION{WM_RECORD_SELECTED, list->Kind(), list->CurrentRow()};
  list->ShowWindow(SW_SHOW);
  page->ShowWindow(SW_SHOW);
}

void AttribDbDialog::RecheckFileLines() {
  if (m_CharPage.IsWindow()) m_CharPage.RecheckBattleModel();
  if (m_ItemPage.IsWindow()) m_ItemPage.RecheckIcon();
}

void AttribDbDialog::EmptyTables() {
  if (m_MagicPage.IsWindow()) m_MagicPage.ClearCombos();
  if (m_ItemPage.IsWindow()) m_ItemPage.ClearCombos();
  m_MagicList.Clear();
  m_ItemList.Clear();
  m_TalkList.Clear();
  m_LevelList.Clear();
  m_CharList.Clear();
  if (m_LevelPage.IsWindow()) m_LevelPage.ClearGrid();
  if (m_CharPage.IsWindow()) m_CharPage.ClearMagicSlots();
}

LRESULT AttribDbDialog::OnNotify(const NMHDR_MODEL& h) {
  if (h.from == &m_Tab && h.code == TCN_SELCHANGE && m_Data) {
    if (m_Data->running == 0) EmptyTables();
    else ShowTab();
  }
  return 0;
}

void AttribDbDialog::OnShowWindow(bool shown) {
  if (!m_Data || m_Data->running == 0) return;
  if (shown) ShowTab();
  else EmptyTables();
}

LRESULT AttribDbDialog::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int kind = int(wParam);
  if (message == WM_RECORD_SELECTED) {
    kept = KEPT_SELECTION{message, kind, int(lParam)};
    switch (kind) {
      case REC_CHARACTER: if (m_CharPage.IsWindow()) m_CharPage.Refresh(); break;
      case REC_MAGIC: if (m_MagicPage.IsWindow()) m_MagicPage.Refresh(); break;
      case REC_LEVEL_UP: if (m_LevelPage.IsWindow()) m_LevelPage.Refresh(); break;
      case REC_TALK:
        // A name typed and not applied goes with the string the page showed.
        m_TalkList.DropTypedName();
        if (m_TalkPage.IsWindow()) m_TalkPage.Refresh();
        break;
      case REC_ITEM: if (m_ItemPage.IsWindow()) m_ItemPage.Refresh(); break;
      default: break;
    }
  } else if (message == WM_NAME_CHANGED) {
    RecordList* list = nullptr;
    switch (kind) {
      case REC_CHARACTER: list = &m_CharList; break;
      case REC_MAGIC: list = &m_MagicList; break;
      case REC_LEVEL_UP: list = &m_LevelList; break;
      case REC_TALK: list = &m_TalkList; break;
      case REC_ITEM: list = &m_ItemList; break;
      default: break;
    }
    if (!list || !list->IsWindow()) return 0;
    // The dialogue page tells its name as typed (lParam 1) and as stored on apply.
    if (kind == REC_TALK && lParam == 1) m_TalkList.ShowTypedName(m_TalkPage.TypedName());
    else if (kind == REC_TALK) m_TalkList.RecountTalks();
    else list->RelabelCurrent();
    // The status bar names the record with its new name, as it named it when it was chosen (the
    // page is not shown anew: the author is typing into it).
    if (list->CurrentRow() >= 0) kept = KEPT_SELECTION{WM_RECORD_SELECTED, kind, list->CurrentRow()};
  }
  return 0;
}

// ---- the 3-D view's editor windows ---------------------------------------------------------

bool GameViewDialog::OnInitDialog() {
  const RECT r = GetWindowRect();
  const int w = Width(r), h = Height(r);
  m_LeftTab.Create(this, IDC_LEFT_TAB, LeftTabRect(w, h));
  m_TestGroup.Create(this, IDC_TEST_GROUP, TestGroupRect(w, h), "Test");
  m_TestScroll.Create(this, IDC_TEST_SCROLL, TestScrollRect(w, h));
  m_LayerTab.Create(this, IDC_LAYER_TAB, LayerTabRect(w, h));
  m_View.Create(this, IDC_VIEW, ViewFrameRect(w, h));
  // The panels in the left tab's page rectangle, then the two dialogs of the tools; only the
  // scene list shows at first.
  m_PanelRect = Inset(m_LeftTab.GetWindowRect(), 2, 20, 3, 2);
  m_SceneList.Create(this, 130, m_PanelRect);
  m_BoxList.Create(this, 132, m_PanelRect);
  m_BattleList.Create(this, 131, m_PanelRect);
  // The two tool dialogs stand framed over the 3-D view, each with its caption bar (whose close
  // button, like Esc, cancels it).
  m_Database.Create(this, 172,
                    Centred(LayerTabRect(w, h), DatabaseDialog::kWidth, DatabaseDialog::kHeight + kCaptionHeight),
                    "資料庫");
  m_Database.onImported = [this] {
    // The lists show the tables as they now stand, the current records still chosen.
    m_SceneList.Fill(kSceneCount);
    if (m_Data) m_SceneList.SelectRow(m_Data->curScene());
    if (m_BoxList.IsWindow()) {
      m_BoxList.Fill(kBoxesPerScene);
      if (m_Data) m_BoxList.SelectRow(m_Data->curBox());
    }
  };
  m_GameAttrib.Create(this, 164,
                      Centred(LayerTabRect(w, h), GameAttribDialog::kWidth, GameAttribDialog::kHeight + kCaptionHeight),
                      "設定遊戲屬性");
  m_LeftTab.InsertItem(0, "場景");
  m_LeftTab.InsertItem(1, "事件");
  m_LeftTab.InsertItem(2, "戰鬥 (場景/隊伍) ");
  m_LeftTab.m_Style |= 0x02000000;
  m_Database.ShowWindow(SW_HIDE);
  m_GameAttrib.ShowWindow(SW_HIDE);
  m_BattleList.ShowWindow(SW_HIDE);
  m_BoxList.ShowWindow(SW_HIDE);
  m_SceneList.ShowWindow(SW_SHOW);
  const char* layers[] = {"  主層  ", " 行走層 ", " 事件層 ", " 明暗層 ", " 戰鬥層 ", " 音效層 "};
  for (int i = 0; i < 6; ++i) m_LayerTab.InsertItem(i, layers[i]);
  m_LayerTab.m_Style |= 0x02000000;
  m_TestRect = Inset(m_TestGroup.GetWindowRect(), 2, 8, 3, 2);
  m_TestPanel.Create(this, 138, m_TestRect);
  m_TestPanel.ShowWindow(SW_SHOW);
  // The bar scrolls the panel's content until its last line (the command description's third)
  // stands in the group.
  m_TestScrollMax = std::max(0, m_TestPanel.ContentHeight() - Height(m_TestRect));
  m_TestScrollPos = 0;
  m_TestScroll.SetScrollRange(0, m_TestScrollMax);
  m_TestScroll.SetScrollPos(0);
  *m_ViewMode = 0;
  return true;
}

void GameViewDialog::OnDestroy() {
  m_LeftTab.DeleteAllItems();
  m_LayerTab.DeleteAllItems();
}

void GameViewDialog::SetData(GAME_DATA* gd) {
  m_Data = gd;
  m_SceneList.SetData(gd);
  m_BoxList.SetData(gd);
  m_BattleList.SetData(gd);
  m_TestPanel.SetData(gd);
  m_SceneList.Fill(kSceneCount);
}

void GameViewDialog::EmptyLists() {
  m_SceneList.Clear();
  m_BoxList.Clear();
  m_BattleList.Clear();
  m_BoxList.Page().ClearCombos();
  m_BoxList.Page().ClearCommandList();
}

void GameViewDialog::ShowLeftPanel() {
  m_Database.ShowWindow(SW_HIDE);
  m_GameAttrib.ShowWindow(SW_HIDE);
  switch (m_LeftTab.GetCurSel()) {
    case 0:
      m_BattleList.ShowWindow(SW_HIDE);
      m_BoxList.ShowWindow(SW_HIDE);
      m_BattleList.Clear();
      m_BoxList.Clear();
      m_BoxList.Page().ClearCombos();
      m_BoxList.Page().ClearCommandList();
      m_SceneList.Fill(kSceneCount);
      // The current scene's row chosen and in view, however far down the list it stands.
      m_SceneList.ShowCurrentRow();
      m_SceneList.ShowWindow(SW_SHOW);
      break;
    case 1:
      m_BattleList.ShowWindow(SW_HIDE);
      m_SceneList.ShowWindow(SW_HIDE);
      m_BattleList.Clear();
      m_SceneList.Clear();
      m_BoxList.Fill(kBoxesPerScene);
      m_BoxList.ShowCurrentRow();
      m_BoxList.Page().FillCommandList(kCommandsPerBox);
      if (*m_ViewMode != 2) {
        m_LayerTab.SetCurSel(2);
        *m_ViewMode = 2;
      }
      m_BoxList.ShowWindow(SW_SHOW);
      break;
    case 2:
      m_SceneList.ShowWindow(SW_HIDE);
      m_BoxList.ShowWindow(SW_HIDE);
      m_SceneList.Clear();
      m_BoxList.Clear();
      m_BoxList.Page().ClearCombos();
      m_BoxList.Page().ClearCommandList();
      m_BattleList.Fill(kBattleCount);
      m_BattleList.ShowCurrentRow();
      m_BattleList.ShowWindow(SW_SHOW);
      break;
    default: break;
  }
}

void GameViewDialog::LayerChanged() {
  *m_ViewMode = m_LayerTab.GetCurSel();
  if (*m_ViewMode != 2) return;
  m_SceneList.Clear();
  m_BattleList.Clear();
  m_BoxList.Fill(kBoxesPerScene);
  m_BoxList.ShowCurrentRow();
  m_BoxList.Page().FillCommandList(kCommandsPerBox);
  if (m_LeftTab.GetCurSel() != 1) m_LeftTab.SetCurSel(1);
  m_SceneList.ShowWindow(SW_HIDE);
  m_BattleList.ShowWindow(SW_HIDE);
  m_BoxList.ShowWindow(SW_SHOW);
}

LRESULT GameViewDialog::OnNotify(const NMHDR_MODEL& h) {
  if (h.code == TCN_KEYDOWN) return 0;
  if (h.code != TCN_SELCHANGE) return 0;
  if (h.from == &m_LeftTab) {
    if (!m_Data) return 0;
    if (m_Data->running != 1) EmptyLists();
    else ShowLeftPanel();
  } else if (h.from == &m_LayerTab) {
    LayerChanged();
  }
  return 0;
}

void GameViewDialog::OnShowWindow(bool shown) {
  if (!m_Data || m_Data->running != 1) return;
  if (shown) ShowLeftPanel();
  else EmptyLists();
}

void GameViewDialog::OnVScroll(int request, int position, CWnd* bar) {
  if (bar != &m_TestScroll) return;
  int pos = m_TestScrollPos;
  switch (request) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= 50; break;
    case SB_PAGEDOWN: pos += 50; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    default: return;
  }
  m_TestScrollPos = std::clamp(pos, 0, m_TestScrollMax);
  m_TestScroll.SetScrollPos(m_TestScrollPos);
  // The panel stays in its group box and its content moves: a panel moved up would draw over the
  // BOX page above it.
  m_TestPanel.MoveWindow(m_TestRect);
  m_TestPanel.ScrollContent(m_TestScrollPos);
}

LRESULT GameViewDialog::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RECORD_SELECTED) *m_Kept = KEPT_SELECTION{message, int(wParam), int(lParam)};
  return 0;
}

void GameViewDialog::ShowDatabaseDialog() {
  m_Database.SetData(m_Data);
  m_Database.ShowWindow(SW_SHOW);
}

void GameViewDialog::ShowGameAttribDialog() {
  m_GameAttrib.SetData(m_Data);
  m_GameAttrib.ShowWindow(SW_SHOW);
  m_GameAttrib.Fill();
}

void GameViewDialog::ShowTablesAgain() {
  if (!m_Data || m_Data->running != 1 || !IsWindowVisible()) return;
  // The left panel is refilled as when it is shown (which hides the two tool dialogs).
  const bool attrib = m_GameAttrib.IsWindowVisible(), import = m_Database.IsWindowVisible();
  ShowLeftPanel();
  // The current scene's and BOX's rows are the chosen ones.
  if (m_SceneList.RowCount() > 0) m_SceneList.SelectRow(m_Data->curScene());
  if (m_BoxList.RowCount() > 0) m_BoxList.SelectRow(m_Data->curBox());
  if (attrib) ShowGameAttribDialog();
  if (import) m_Database.ShowWindow(SW_SHOW);
}

// ---- the main window -----------------------------------------------------------------------

EditorMainDialog::EditorMainDialog() {
  MENU_ITEM file{0, "檔案", {}};
  file.items = {{kMenuNew, "新檔", {}},
                {kMenuLoadDat, "讀檔", {}},
                {kMenuSaveDat, "存檔", {}},
                {0, "", {}},
                {kMenuLoadSet, "讀取-屬性檔", {}},
                {kMenuSaveSet, "儲存-屬性檔", {}},
                {0, "", {}},
                {kMenuLoadSet2, "讀取-劇情提示/歷史結構", {}},
                {kMenuSaveSet2, "儲存-劇情提示/歷史結構", {}},
                {0, "", {}},
                {kMenuImport, "匯入資料(場景)", {}},
                {0, "", {}},
                {kMenuQuit, "離開", {}}};
  m_Menu.Append(file);
  m_Menu.Append(MENU_ITEM{kMenuTestPlay, "試玩", {}});
  m_Menu.Append(MENU_ITEM{0, "說明", {{IDM_ABOUTBOX, "關於 VTRPG(&A)...", {}}}});
  m_Menu.SetOwner(this);
}

void EditorMainDialog::Start(int width, int height, GAME_DATA* gd, int32_t* viewMode, KEPT_SELECTION* kept) {
  m_Data = gd;
  Create(nullptr, 102, RECT{0, 0, width, height}, "VTRPG");
  m_Tab.Create(this, IDC_MAIN_TAB, MainTabRect(width, height));
  m_PageRect = MainPageRect(width, height);
  m_GameView.Bind(viewMode, kept);
  m_GameView.Create(this, 139, m_PageRect);
  const char* tabs[] = {" 場景設定  ", " 屬性資料庫 ", " 主事件列表 ", " 商店列表 ", " 歷史資料列表 "};
  for (int i = 0; i < 5; ++i) m_Tab.InsertItem(i, tabs[i]);
  m_Tab.m_Style |= 0x02000000;
  m_StatusBar.Create(this, IDC_STATUS_BAR, RECT{0, height - kStatusHeight, width, height});
  SetStatusText(0, 0, std::string());
  SetStatusText(1, 1, " Veltrane編輯器 v1.0");
  m_IgnoreTabChange = false;
  m_GameView.SetData(gd);
  // A record chosen on a table page is named in the status bar, as the lists' records are.
  for (TablePage* t : std::initializer_list<TablePage*>{&m_MainEventPage, &m_ShopPage, &m_HistoryPage})
    t->onRecordChosen = [this, t] { SetStatusText(1, kSelectionPart, t->RecordStatus()); };
  // What the import tool took is said where the editor says what it saved.
  m_GameView.m_Database.onReport = [this](const std::string& text) { SetStatusText(1, kSelectionPart, text); };
  // A field that refuses what was typed says why in the status bar.
  SetRefusalHook([](void* self, CWnd*, const std::string& why) { static_cast<EditorMainDialog*>(self)->ShowRefusal(why); },
                 this);
  qv::SetClipboardReadHook(LogClipboardRead);
}

void EditorMainDialog::ShowRefusal(const std::string& why) {
  if (!why.empty()) {
    m_Refusal = " " + why;
    m_RefusalNew = true;
    DebugLog("欄位不收:" + m_Refusal);
    SetStatusText(1, kSelectionPart, m_Refusal);
    return;
  }
  // The field took a text again: its refusal goes, unless the status bar has said something since.
  if (!m_Refusal.empty() && m_StatusBar.GetText(kSelectionPart) == m_Refusal) SetStatusText(1, kSelectionPart, std::string());
  m_Refusal.clear();
}

void EditorMainDialog::SetStatusText(int kind, int part, const std::string& utf8) {
  if (!m_StatusBar.IsWindow()) return;
  // Part 1 is wide enough for the editor's title.
  if (kind == 0) m_StatusBar.SetParts({0, 160, 240, 320, 520, 670, 830, 2660});
  else if (kind == 1) m_StatusBar.SetText(part, utf8);
}

void EditorMainDialog::ShowSelectionStatus(int kind, int index) {
  if (!m_Data) return;
  GAME_DATA& gd = *m_Data;
  const char* format = nullptr;
  std::string name;
  bool ok = false;
  int part = kSelectionPart;
  switch (kind) {
    case REC_CHARACTER: format = "人物%d: %s"; name = NameAt(gd.characters, kCharacterCount, index, &ok); break;
    case REC_MAGIC: format = "魔法%d: %s"; name = NameAt(gd.magics, kMagicCount, index, &ok); break;
    case REC_SCENE: format = "場景%d: %s"; name = NameAt(gd.scenes, kSceneCount, index, &ok); break;
    case REC_LEVEL_UP: format = "升級%d: %s"; name = NameAt(gd.levelUps, kLevelUpCount, index, &ok); break;
    case REC_BATTLE: format = "戰鬥%d: %s"; name = NameAt(gd.battles, kBattleCount, index, &ok); break;
    case REC_TALK: {
      format = "對話%d: %s";
      const SCENE_DATA* s = SceneAt(gd, gd.curScene());
      ok = s && s->talks && index >= 0 && index < kTalksPerScene;
      if (ok) name = FieldText(s->talks[index].title);
      break;
    }
    case REC_ITEM: format = "道具%d: %s"; name = NameAt(gd.items, kItemCount, index, &ok); break;
    case REC_EVENT_BOX:
    case REC_SCENE_SWITCH: {
      format = kind == REC_EVENT_BOX ? "事件%d: %s" : "切換場景(%d): %s";
      if (kind == REC_SCENE_SWITCH) part = 5;
      const EVENT_BOX* b = BoxAt(gd, gd.curScene(), index);
      ok = b != nullptr;
      if (ok) name = FieldText(b->name);
      break;
    }
    case REC_SCENE_CLICK: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "點中場景: %d", index);
      SetStatusText(1, 6, buf);
      return;
    }
    default: return;
  }
  if (!ok) return;
  char buf[160];
  std::snprintf(buf, sizeof buf, format, index, name.c_str());
  SetStatusText(1, part, buf);
}

void EditorMainDialog::ShowKeptSelections() {
  const std::string before = m_StatusBar.GetText(kSelectionPart);
  bool shown = false;
  for (KEPT_SELECTION* k : {&m_GameView.Kept(), &m_AttribDb.kept}) {
    if (k->message == 0) continue;
    ShowSelectionStatus(k->kind, k->index);
    *k = KEPT_SELECTION{};
    shown = true;
  }
  if (!shown) return;
  // The first record chosen after a number was left not taken (choosing it left the field): what
  // the status bar said of the number stays, after the record's text.
  const std::string now = m_StatusBar.GetText(kSelectionPart);
  if (m_RefusalNew && !m_Refusal.empty() && before == m_Refusal && now != before) {
    m_Refusal = now + " " + m_Refusal;
    SetStatusText(1, kSelectionPart, m_Refusal);
  }
  m_RefusalNew = false;
}

void EditorMainDialog::RecheckFileLines() {
  if (m_AttribDb.IsWindow()) m_AttribDb.RecheckFileLines();
  if (m_GameView.m_BattleList.Page().IsWindow()) m_GameView.m_BattleList.Page().RecheckGround();
}

void EditorMainDialog::ShowAbout() { m_About.Open(this); }

void EditorMainDialog::ShowViewTab() {
  if (!m_Tab.IsWindow() || m_Tab.GetCurSel() == 0) return;
  m_IgnoreTabChange = false;
  m_Tab.SetCurSel(0);
  TabChanged();
}

void EditorMainDialog::OnCommand(int id, int, CWnd* control) {
  if (control == nullptr && onCommand) onCommand(id);
}

LRESULT EditorMainDialog::OnNotify(const NMHDR_MODEL& h) {
  if (h.from != &m_Tab) return 0;
  switch (h.code) {
    case TCN_KEYDOWN:
      if (h.flags != 0 && h.key >= VK_LEFT && h.key <= VK_DOWN) {
        m_IgnoreTabChange = true;
        return -1;
      }
      if (h.flags == 0) m_IgnoreTabChange = false;
      return 0;
    case NM_CLICK: m_IgnoreTabChange = false; return 0;
    case TCN_SELCHANGE: TabChanged(); return 0;
    default: return 0;
  }
}

void EditorMainDialog::TabChanged() {
  if (m_IgnoreTabChange) {
    m_IgnoreTabChange = false;
    return;
  }
  const int s = m_Tab.GetCurSel();
  if (m_Data) m_Data->framesPaused = 0;
  // The selection shown belongs to the tab: another tab's record is not named under this one.
  SetStatusText(1, kSelectionPart, std::string());
  if (s != 1) m_AttribDb.kept = KEPT_SELECTION{};
  if (s == 0 && m_Data) ShowSelectionStatus(REC_SCENE, m_Data->curScene());
  CWnd* pages[5] = {nullptr, &m_AttribDb, &m_MainEventPage, &m_ShopPage, &m_HistoryPage};
  for (int i = 1; i < 5; ++i)
    if (i != s) pages[i]->DestroyWindow();
  if (s == 0) {
    // One game loop: the view shows again; the loop already running keeps drawing it.
    if (onViewTab) onViewTab();
    m_GameView.ShowWindow(SW_SHOW);
    m_GameView.SetFocus();
    return;
  }
  if (s < 1 || s > 4) return;
  m_GameView.ShowWindow(SW_HIDE);
  CWnd* page = pages[s];
  if (!page->IsWindow()) page->Create(this, 0, m_PageRect, std::string(), false);
  page->MoveWindow(m_PageRect);
  if (s == 1) {
    m_AttribDb.SetData(m_Data);
  } else {
    // The page opens on its current record, its row chosen, the status bar naming it.
    TablePage* t = static_cast<TablePage*>(pages[s]);
    t->SetData(m_Data);
    t->Fill(s == 2 ? kMainEventCount : s == 3 ? kShopCount : kHistoryCount);
    t->Refresh();
    t->ShowCurrentRow();
    SetStatusText(1, kSelectionPart, t->RecordStatus());
  }
  page->ShowWindow(SW_SHOW);
}

void EditorMainDialog::ShowTablesAgain() {
  BoxPage& boxes = m_GameView.m_BoxList.Page();
  for (CWnd* popup : std::initializer_list<CWnd*>{&boxes.Events(), &boxes.WalkSet(), &boxes.CameraSet()})
    if (popup->IsWindowVisible()) popup->UserClose();
  if (!m_Data || m_Data->running != 1) return;
  const int s = m_Tab.GetCurSel();
  if (s == 0) {
    m_GameView.ShowTablesAgain();
  } else if (s == 1) {
    if (m_AttribDb.IsWindowVisible()) m_AttribDb.ShowTablesAgain();
  } else if (s >= 2 && s <= 4) {
    TablePage* t = s == 2 ? static_cast<TablePage*>(&m_MainEventPage)
                          : s == 3 ? static_cast<TablePage*>(&m_ShopPage) : static_cast<TablePage*>(&m_HistoryPage);
    if (t->IsWindow()) {
      t->Fill(s == 2 ? kMainEventCount : s == 3 ? kShopCount : kHistoryCount);
      t->ShowCurrentRow();
      t->Refresh();
    }
  }
}

EditorMainDialog::~EditorMainDialog() {
  ClearRefusalHook(this);
  qv::SetClipboardReadHook(nullptr);
}

void EditorMainDialog::OnDestroy() {
  ClearRefusalHook(this);
  qv::SetClipboardReadHook(nullptr);
  m_MainEventPage.DestroyWindow();
  m_ShopPage.DestroyWindow();
  m_HistoryPage.DestroyWindow();
  m_AttribDb.DestroyWindow();
  m_GameView.DestroyWindow();
}
