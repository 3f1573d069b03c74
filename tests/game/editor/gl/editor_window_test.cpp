// The editor on the OpenGL device under SDL's offscreen driver, on the sample game's data: the
// window shows the 3-D view beside the panels, the tabs are walked through the window model, and
// frames are saved as PNG files for a person to look at.
#include <fstream>
#include <iterator>

#include "editor/item_pages.h"
#include "game/editor/editor_gl_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"
#include "win32/text.h"

namespace {

using namespace edgl;

class EditorWindowTest : public EditorGlTest {
 protected:
  EditorWindowTest() : EditorGlTest(QV_SAMPLE_DIR) {}
};

TEST_F(EditorWindowTest, ShowsTheViewBesideThePanelsAndWalksTheTabs) {
  Start();
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  // The editor opens in the sample's first scene, in the world; another scene is chosen through
  // the scene list.
  EXPECT_EQ(gd.curScene(), 26);
  EXPECT_NE(gd.screen, 1);
  SceneList& scenes = ed.m_GameView.m_SceneList;
  ASSERT_EQ(scenes.RowCount(), 300);
  scenes.List().SetTopIndex(20);
  const POINT row27{150, (27 - 20) * kPropertyRowHeight + 5};
  scenes.List().OnLButtonDown(row27);
  scenes.List().OnLButtonUp(row27);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  Frames(6);
  EXPECT_EQ(gd.curScene(), 27);
  EXPECT_EQ(scenes.List().GetCurSel(), 27);  // the switch selected its row
  EXPECT_GT(EditorFramesDrawn(), 3);

  Image frame = Grab();
  ASSERT_EQ(frame.w, kEditorWidth);
  ASSERT_EQ(frame.h, kEditorHeight);
  const std::string scenePng = FramePath("vtrpg_editor_scene.png");
  EXPECT_TRUE(SavePng(frame, scenePng));
  std::printf("editor frame: %s\n", scenePng.c_str());
  const RECT view = EditorViewRect(kEditorWidth, kEditorHeight);
  EXPECT_GT(Colours(frame, view), 8) << "the 3-D view shows the scene";
  // The status bar's title part and the list's white rows.
  EXPECT_EQ(ed.StatusBar().GetText(1), " Veltrane編輯器 v1.0");

  // The event layer through the layer tab: the left tab follows.
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(2);
  EXPECT_EQ(ed.m_GameView.LeftTab().GetCurSel(), 1);
  Image events = Grab();
  EXPECT_TRUE(SavePng(events, FramePath("vtrpg_editor_events.png")));

  // The attribute database tab, then the shops, then back to the view.
  ed.Tab().UserSelect(1);
  Frames(2);
  EXPECT_EQ(ed.m_AttribDb.m_CharList.RowCount(), 300);
  Image attrib = Grab();
  EXPECT_TRUE(SavePng(attrib, FramePath("vtrpg_editor_attrib.png")));
  ed.Tab().UserSelect(3);
  Frames(1);
  EXPECT_EQ(ed.m_ShopPage.Rows(), 30);
  ed.Tab().UserSelect(0);
  ed.m_GameView.LayerTab().UserSelect(0);
  ed.m_GameView.LeftTab().UserSelect(0);
  Frames(3);
  Image back = Grab();
  EXPECT_GT(Colours(back, view), 8);
  EXPECT_TRUE(SavePng(back, FramePath("vtrpg_editor_back.png")));

  // The window's own input: a press and a release on the header of main tab 2, posted together, are
  // seen by two frames and switch the page; a click on a scene row chooses that scene.
  auto click = [&](int x, int y) {
    PostMessageA(window_, WM_MOUSEMOVE, 0, MAKELONG(x, y));
    PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y));
    PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(x, y));
    for (int i = 0; i < 12; ++i) main_->LoopPass();
  };
  click(230, 30);
  EXPECT_EQ(ed.Tab().GetCurSel(), 2);
  EXPECT_TRUE(ed.m_MainEventPage.IsWindowVisible());
  click(40, 30);
  EXPECT_EQ(ed.Tab().GetCurSel(), 0);
  EXPECT_TRUE(ed.m_GameView.IsWindowVisible());
  // Row 3 of the scene list (list box at the left tab's page, rows of 20 pixels).
  gd.inputMode = MODE_IDLE;
  const RECT page = ed.PageRect();
  const RECT panel = ed.m_GameView.PanelRect();
  const RECT list = scenes.List().GetWindowRect();
  scenes.List().SetTopIndex(0);
  const int x = int(page.left + panel.left + list.left + 150);
  const int y = int(page.top + panel.top + list.top + 3 * kPropertyRowHeight + 8);
  PostMessageA(window_, WM_MOUSEMOVE, 0, MAKELONG(x, y));
  PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y));
  PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(x, y));
  for (int i = 0; i < 8 && gd.inputMode != MODE_EDIT; ++i) main_->LoopPass();
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd.inputArg, 3u);
}

// A drop-down list hides what lies under it: opened over the scene page's lower rows (their
// fields, arrow buttons and borders), the right part of the scene type list, where its entries'
// texts do not reach, shows only the list's own colours (its background, the chosen entry's bar).
TEST_F(EditorWindowTest, AnOpenDropDownListHidesThePageUnderIt) {
  Start();
  Frames(3);
  EditorMainDialog& ed = *main_->View().Editor();
  CWnd* combo = ed.m_GameView.m_SceneList.Page().GetDlgItem(1051);
  ASSERT_NE(combo, nullptr);
  const RECT r = InTopWindow(*combo);
  const RECT strip{r.right - 24, r.bottom + 6, r.right - 6, r.bottom + 86};
  auto colours = [](const Image& img, RECT a) {
    std::vector<uint32_t> seen;
    for (int y = int(a.top); y < int(a.bottom); ++y)
      for (int x = int(a.left); x < int(a.right); ++x)
        if (std::find(seen.begin(), seen.end(), img.At(x, y)) == seen.end()) seen.push_back(img.At(x, y));
    return seen.size();
  };
  Image closed = Grab();
  ASSERT_LE(strip.bottom, closed.h);
  EXPECT_GT(colours(closed, strip), 3u) << "the rows under the combo show their controls";
  const int x = int(r.left + r.right) / 2, y = int(r.top + r.bottom) / 2;
  PostMessageA(window_, WM_MOUSEMOVE, 0, MAKELONG(x, y));
  PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y));
  PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(x, y));
  for (int i = 0; i < 8; ++i) main_->LoopPass();
  Image open = Grab();
  EXPECT_TRUE(SavePng(open, FramePath("vtrpg_editor_drop_down.png")));
  EXPECT_LE(colours(open, strip), 3u) << "what lies under the open list shows through it";
}

// The item page's notes on where the game cuts an item's name and description, for a name every
// place cuts and a description at its limit: each note's red letters stand inside its own lines on
// the page, the whole note in sight (none runs on past its lines or the window's edge).
TEST_F(EditorWindowTest, AnItemsNotesStandWholeOnThePage) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  SetRecordText(gd.items[1].name, qv::Utf8ToBig5("WMWMWMWMWMWMWMWMWMWMWMWMWMWMWMW").c_str());
  SetRecordText(gd.items[1].description,
                qv::Utf8ToBig5("拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100%這是村長親手採的").c_str());
  ed.Tab().UserSelect(1);
  AttribDbDialog& db = ed.m_AttribDb;
  db.Tab().UserSelect(2);
  PropertyList& list = db.m_ItemList.List();
  list.SetTopIndex(1);
  list.OnLButtonDown(POINT{100, 5});
  list.OnLButtonUp(POINT{100, 5});
  Frames(3);
  CStatic& nameNote = db.m_ItemPage.NameNote();
  CStatic& descriptionNote = db.m_ItemPage.DescriptionNote();
  ASSERT_NE(nameNote.GetWindowText().find("戰利品"), std::string::npos) << nameNote.GetWindowText();
  ASSERT_NE(descriptionNote.GetWindowText().find("商店的說明"), std::string::npos) << descriptionNote.GetWindowText();
  const Image frame = Grab();
  EXPECT_TRUE(SavePng(frame, FramePath("vtrpg_editor_item_notes.png")));
  // The notes' red (0xC00000, smoothed at the letters' edges) and where it lies.
  const RECT lines[2] = {InTopWindow(nameNote), InTopWindow(descriptionNote)};
  const RECT page = InTopWindow(db.m_ItemPage);
  for (const RECT& r : lines) {
    EXPECT_GE(r.left, page.left);
    EXPECT_LE(r.right, page.right);
  }
  int red = 0, outside = 0;
  POINT first{-1, -1};
  for (int y = 0; y < frame.h; ++y)
    for (int x = 0; x < frame.w; ++x) {
      const uint32_t p = frame.At(x, y);
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      if (r < 150 || g > r / 2 || b > r / 2) continue;
      ++red;
      bool in = false;
      for (const RECT& l : lines) in = in || (x >= l.left && x < l.right && y >= l.top && y < l.bottom);
      if (!in && outside++ == 0) first = POINT{x, y};
    }
  EXPECT_GT(red, 400) << "the notes are drawn";
  EXPECT_EQ(outside, 0) << "red at (" << first.x << ", " << first.y << ") outside the notes' lines";
}

// Every word the editor's status bar gives stands whole in the 1280-wide window, at its end as at
// its start: a name pasted longer than its field keeps (said after the item chosen), a save refused
// over a file another program changed (in a folder whose path is 250 characters long), a save that
// leaves commands naming a deleted BOX. Each word is drawn as said and once more without its last
// character: the pictures differ (the end is drawn, inside the window, over what lies under it),
// and the bar stands inside the window from its bottom up.
TEST_F(EditorWindowTest, EveryStatusWordStandsWholeInTheWindow) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  GameView& view = main_->View();
  ScriptedModalService modal;
  ModalService* oldModal = SetModalService(&modal);
  const qv::MessageBoxHook oldBox = qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
  struct Restore {
    ModalService* modal;
    qv::MessageBoxHook box;
    ~Restore() {
      SetModalService(modal);
      qv::SetMessageBoxHook(box);
    }
  } restore{oldModal, oldBox};
  const auto said = [&] { return ed.StatusBar().GetText(kSelectionPart); };
  std::vector<std::pair<const char*, std::string>> words;

  // A name pasted into item 1's name field, longer than the field keeps; then item 1 chosen again.
  ed.Tab().UserSelect(1);
  AttribDbDialog& db = ed.m_AttribDb;
  db.Tab().UserSelect(2);
  PropertyList& items = db.m_ItemList.List();
  items.SetTopIndex(0);
  const auto chooseItem1 = [&] {
    items.OnLButtonDown(POINT{100, kPropertyRowHeight + 5});
    items.OnLButtonUp(POINT{100, kPropertyRowHeight + 5});
    main_->LoopPass();
  };
  chooseItem1();
  auto* name = static_cast<CEdit*>(db.m_ItemPage.GetDlgItem(IDC_ITEM_NAME));
  ASSERT_NE(name, nullptr);
  name->UserType("這是一個非常非常長的名字用來測試狀態列能不能把整句話顯示完整而不被截斷的情形ABCDEFGHIJ");
  chooseItem1();
  ASSERT_NE(said().find("位元組未存入"), std::string::npos) << said();
  ASSERT_EQ(said().rfind("道具1: ", 0), 0u) << said();
  words.emplace_back("a paste kept short", said());

  // The database saved once into a folder with a long path, then changed there by another program:
  // the next save there is refused (the author says no).
  const std::string folder = LongFolder(250);
  ASSERT_EQ(folder.size(), 250u);
  const std::string file = folder + "/Veltrane.dat";
  ASSERT_TRUE(view.SaveEditorDatabase(file));
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('X');
  }
  modal.Push({false, "", 0});
  EXPECT_FALSE(view.SaveEditorDatabase(file));
  ASSERT_NE(said().find("在讀取後已有改變"), std::string::npos) << said();
  words.emplace_back("a save refused over a changed file", said());

  // BOX 0 of the scene deleted while commands name it: the save tells how many.
  ed.authored.Begin(gd);
  gd.scenes[gd.curScene()].boxes[0].boxType = BOX_DELETED;
  ed.authored.End(gd);
  ASSERT_TRUE(view.SaveEditorDatabase(dir_.File("data") + "/Veltrane.dat"));
  ASSERT_NE(said().find("個指令指向已刪除或空的BOX"), std::string::npos) << said();
  words.emplace_back("a save with commands naming a deleted BOX", said());

  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w].second;
    SCOPED_TRACE(words[w].first);
    ed.SetStatusText(1, kSelectionPart, word);
    Frames(3);
    const Image whole = Grab();
    const RECT bar = InTopWindow(ed.StatusBar());
    EXPECT_GE(bar.top, 0);
    EXPECT_EQ(bar.bottom, kEditorHeight);
    // The word without its last character.
    size_t end = word.size();
    do --end;
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80);
    ed.SetStatusText(1, kSelectionPart, word.substr(0, end));
    Frames(3);
    const Image cut = Grab();
    // Compared above the bar's row and in the word's part of it (the frame statistics beside it
    // change from frame to frame).
    const int row = int(bar.bottom) - ed.StatusBar().RowHeight();
    const int part = ed.StatusBar().Parts()[size_t(kSelectionPart) - 1];
    int differ = 0;
    for (int y = 0; y < whole.h; ++y)
      for (int x = y < row ? 0 : part; x < whole.w; ++x) differ += whole.At(x, y) != cut.At(x, y) ? 1 : 0;
    EXPECT_GT(differ, 10) << "the end of \"" << word << "\" is not drawn in the window";
    EXPECT_TRUE(SavePng(whole, FramePath("vtrpg_editor_status_" + std::to_string(w) + ".png")));
  }
  // A short word: the bar is its row again.
  ed.SetStatusText(1, kSelectionPart, "道具1: 藥草");
  Frames(3);
  const RECT bar = InTopWindow(ed.StatusBar());
  EXPECT_EQ(bar.bottom - bar.top, ed.StatusBar().RowHeight());
}

}  // namespace
