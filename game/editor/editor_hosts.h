// The editor's hosts: the main window's editor tabs, menu and status bar; the 3-D view's left
// panels, layer tabs, view frame and developer panel; the attribute database with its five
// list/page pairs.
#pragma once
#include <functional>

#include "editor/authored_data.h"
#include "editor/database_dialog.h"
#include "editor/editor_panels.h"
#include "editor/game_attrib_dialog.h"
#include "editor/test_panel.h"
#include "runtime/about_dialog.h"

// A kept WM_RECORD_SELECTED: the game loop shows it in the status bar and clears it.
struct KEPT_SELECTION {
  UINT message = 0;
  int kind = 0;
  int index = 0;
};

class AttribDbDialog : public CDialog {
 public:
  void SetData(GAME_DATA* gd);
  void ShowTab();
  // The tables were read anew: the shown pair shows them, its list on the current record.
  void ShowTablesAgain();
  // Empties every table (the game loop is not running).
  void EmptyTables();
  // The shown page's lines that name files of the data folder look again (CharPage, ItemPage).
  void RecheckFileLines();
  CTabCtrl& Tab() { return m_Tab; }
  KEPT_SELECTION kept;

  CharList m_CharList;
  MagicList m_MagicList;
  ItemList m_ItemList;
  LevelList m_LevelList;
  TalkList m_TalkList;
  CharPage m_CharPage;
  MagicPage m_MagicPage;
  ItemPage m_ItemPage;
  LevelPage m_LevelPage;
  TalkPage m_TalkPage;
  RECT ListRect() const { return m_ListRect; }
  RECT PageRect() const { return m_PageRect; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  LRESULT OnNotify(const NMHDR_MODEL& h) override;
  void OnShowWindow(bool shown) override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  RecordList* ListOf(int tab);
  RecordPage* PageOf(int tab);
  GAME_DATA* m_Data = nullptr;
  CTabCtrl m_Tab;
  CStatic m_Group{CTL_GROUP};
  RECT m_ListRect{0, 0, 0, 0};
  RECT m_PageRect{0, 0, 0, 0};
};

// The 3-D view's editor windows (the game view's template).
class GameViewDialog : public CDialog {
 public:
  // The game view's view mode and kept selection (the dialog's own when not bound).
  void Bind(int32_t* viewMode, KEPT_SELECTION* kept) {
    m_ViewMode = viewMode ? viewMode : &m_OwnViewMode;
    m_Kept = kept ? kept : &m_OwnKept;
  }
  void SetData(GAME_DATA* gd);
  void ShowLeftPanel();
  void EmptyLists();
  // TOOL_IMPORT and TOOL_ATTRIB show their dialogs.
  void ShowDatabaseDialog();
  void ShowGameAttribDialog();
  // The tables were read anew: the shown list and page show them, the test-play set-up is filled
  // again where it is open.
  void ShowTablesAgain();

  int32_t ViewMode() const { return *m_ViewMode; }
  KEPT_SELECTION& Kept() { return *m_Kept; }
  CTabCtrl& LeftTab() { return m_LeftTab; }
  CTabCtrl& LayerTab() { return m_LayerTab; }
  CStatic& View() { return m_View; }
  CScrollBar& TestScroll() { return m_TestScroll; }
  RECT PanelRect() const { return m_PanelRect; }
  RECT TestRect() const { return m_TestRect; }

  SceneList m_SceneList;
  BoxList m_BoxList;
  BattleList m_BattleList;
  TestPanel m_TestPanel;
  DatabaseDialog m_Database;
  GameAttribDialog m_GameAttrib;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  LRESULT OnNotify(const NMHDR_MODEL& h) override;
  void OnShowWindow(bool shown) override;
  void OnVScroll(int request, int position, CWnd* bar) override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LayerChanged();
  GAME_DATA* m_Data = nullptr;
  CTabCtrl m_LeftTab;
  CTabCtrl m_LayerTab;
  CStatic m_View{CTL_VIEW};
  CStatic m_TestGroup{CTL_GROUP};
  CScrollBar m_TestScroll;
  RECT m_PanelRect{0, 0, 0, 0};
  RECT m_TestRect{0, 0, 0, 0};
  int m_TestScrollPos = 0;
  int m_TestScrollMax = 0;
  int32_t m_OwnViewMode = 0;
  KEPT_SELECTION m_OwnKept;
  int32_t* m_ViewMode = &m_OwnViewMode;
  KEPT_SELECTION* m_Kept = &m_OwnKept;
};

// The parts of the status bar: 1 the title, 2-4 the frame statistics, 5 the selected scene
// switch, 6 the clicked scene, 7 the selected record (its own part, so the frame statistics of
// the next frame do not overwrite it).
constexpr int kStatusParts = 8;
constexpr int kSelectionPart = 7;

// The main window's editor: menu, tab control 1009, status bar and the pages of tabs 1 to 4.
class EditorMainDialog : public CDialog {
 public:
  EditorMainDialog();
  ~EditorMainDialog() override;
  // Builds the window tree in a client area of the given size.
  void Start(int width, int height, GAME_DATA* gd, int32_t* viewMode, KEPT_SELECTION* kept);
  void SetStatusText(int kind, int part, const std::string& utf8);
  // The status text of a record selected in the editor.
  void ShowSelectionStatus(int kind, int index);
  // Shows and clears the selections the view and the attribute database kept.
  void ShowKeptSelections();
  // Each pass of the game loop: the lines of the shown page that name files look again whether
  // the files are there (each at most once in kFileRecheckMs).
  void RecheckFileLines();
  // The About box over the window.
  void ShowAbout();
  // Tab 0 (the 3-D view and its panels) is shown, as a click on it shows it.
  void ShowViewTab();
  // A database or set file was read (the reader puts the selections back at the first records):
  // every open list and page shows the tables as read and their current records; the BOX page's
  // command editor and point dialogs, which worked on a command or BOX of the data before, close
  // as their Cancel.
  void ShowTablesAgain();

  CMenu& Menu() { return m_Menu; }
  CTabCtrl& Tab() { return m_Tab; }
  CStatusBar& StatusBar() { return m_StatusBar; }
  RECT PageRect() const { return m_PageRect; }
  bool IgnoreTabChange() const { return m_IgnoreTabChange; }

  GameViewDialog m_GameView;
  AttribDbDialog m_AttribDb;
  // The database as the author made it (what the editor saves).
  AuthoredDatabase authored;
  MainEventPage m_MainEventPage;
  ShopPage m_ShopPage;
  HistoryPage m_HistoryPage;
  AboutDialog m_About;

  // Menu commands go to the main window's command handler.
  std::function<void(int)> onCommand;
  // Choosing tab 0 clears the main window's loop-entry latch.
  std::function<void()> onViewTab;

 protected:
  void OnCommand(int id, int code, CWnd* control) override;
  LRESULT OnNotify(const NMHDR_MODEL& h) override;
  void OnDestroy() override;

 private:
  void TabChanged();
  // What a number field said of a text it did not take (empty: it takes its text again).
  void ShowRefusal(const std::string& why);
  GAME_DATA* m_Data = nullptr;
  std::string m_Refusal;  // the refusal the status bar shows, while it shows it
  bool m_RefusalNew = false;  // said since the kept selections were last shown
  CMenu m_Menu;
  CTabCtrl m_Tab;
  CStatusBar m_StatusBar;
  RECT m_PageRect{0, 0, 0, 0};
  bool m_IgnoreTabChange = false;
};

// The menu ids of the main window.
enum EDITOR_MENU : int {
  kMenuNew = 32777,
  kMenuLoadDat = 32778,
  kMenuSaveDat = 32779,
  kMenuQuit = 32780,
  kMenuTestPlay = 32781,
  kMenuLoadSet = 32782,
  kMenuSaveSet = 32783,
  kMenuImport = 32784,
  kMenuLoadSet2 = 32785,
  kMenuSaveSet2 = 32786,
};

// The editor window's size and where the 3-D view sits in it (main-window client coordinates):
// the engine's device is made that size before the windows exist.
constexpr int kEditorWidth = 1280;
constexpr int kEditorHeight = 800;
RECT EditorViewRect(int width, int height);
