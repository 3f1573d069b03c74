// The editor's tool dialogs and the test panel as the drawing layer shows them on the OpenGL
// device: the test-play set-up's inventory list draws its entries and its chosen one, the two tool
// dialogs stand framed under their captions, Esc closes the import tool without reaching the game,
// and the scrolled test panel stays in its group box.
#include <functional>

#include "data/party.h"
#include "game/editor/editor_gl_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"

namespace {

using namespace edgl;

// What a message box does in these tests (it answers OK).
std::function<void(const std::string& text)> g_onBox;
int OnBox(const char* text, const char*, UINT) {
  if (g_onBox) g_onBox(text);
  return IDOK;
}

class EditorTools : public EditorGlTest {
 protected:
  EditorTools() : EditorGlTest(QV_SAMPLE_DIR) {}
  void Post(UINT message, int x, int y, WPARAM wParam = 0) {
    PostMessageA(window_, message, wParam, MAKELONG(x, y));
    MSG m;
    for (int i = 0; i < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) main_->LoopPass();
  }
};

// Pixels of a region darker than mid grey (text drawn on a light ground).
int DarkPixels(const Image& img, RECT r) {
  int n = 0;
  for (int y = int(r.top); y < int(r.bottom); ++y)
    for (int x = int(r.left); x < int(r.right); ++x) {
      const uint32_t c = img.At(x, y);
      if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 100) ++n;
    }
  return n;
}

// Pixels of a region of exactly one colour (0xRRGGBB).
int PixelsOf(const Image& img, RECT r, uint32_t rgb) {
  int n = 0;
  for (int y = int(r.top); y < int(r.bottom); ++y)
    for (int x = int(r.left); x < int(r.right); ++x)
      if ((img.At(x, y) & 0xFFFFFF) == rgb) ++n;
  return n;
}

RECT Row(const RECT& list, int i, int height) {
  return RECT{list.left + 2, list.top + i * height + 1, list.right - 10, list.top + (i + 1) * height - 1};
}

TEST_F(EditorTools, TheTestPlayInventoryDrawsItsEntriesAndTheChosenOne) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  gd.inventoryCount = 0;
  AddItem(gd, 1, 3);
  AddItem(gd, 2, 1);
  AddItem(gd, 3, 5);
  ed.m_GameView.ShowGameAttribDialog();
  GameAttribDialog& dlg = ed.m_GameView.m_GameAttrib;
  ASSERT_EQ(dlg.Inventory().GetCount(), 3);
  Frames(2);
  Image shown = Grab();
  EXPECT_TRUE(SavePng(shown, FramePath("vtrpg_editor_test_play.png")));
  const RECT list = InTopWindow(dlg.Inventory());
  const int h = dlg.Inventory().GetItemHeight();
  for (int i = 0; i < 3; ++i) EXPECT_GT(DarkPixels(shown, Row(list, i, h)), 20) << "entry " << i << " is drawn";
  EXPECT_EQ(DarkPixels(shown, Row(list, 4, h)), 0) << "no entry below the last";
  EXPECT_EQ(PixelsOf(shown, list, 0x99C8F0), 0) << "nothing chosen yet";
  // The caption bar names the dialog.
  const RECT d = InTopWindow(dlg);
  const RECT caption{d.left + 2, d.top + 2, d.left + 200, d.top + kCaptionHeight - 2};
  EXPECT_GT(PixelsOf(shown, caption, 0x0A246A), 200) << "the caption bar";
  EXPECT_GT(Colours(shown, caption), 2) << "its text";

  // A click on the second entry chooses it: its row is highlighted, its quantity shown.
  const RECT second = Row(list, 1, h);
  const int x = int(second.left + 40), y = int(second.top + second.bottom) / 2;
  Post(WM_MOUSEMOVE, x, y);
  Post(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Post(WM_LBUTTONUP, x, y);
  Frames(2);
  EXPECT_EQ(dlg.Inventory().GetCurSel(), 1);
  EXPECT_EQ(dlg.Edit(IDC_ITEM_QUANTITY)->GetWindowText(), "1");
  Image chosen = Grab();
  EXPECT_TRUE(SavePng(chosen, FramePath("vtrpg_editor_test_play_chosen.png")));
  EXPECT_GT(PixelsOf(chosen, second, 0x99C8F0), 200) << "the chosen entry is highlighted";
  EXPECT_GT(DarkPixels(chosen, second), 20) << "and its text still shows";
  EXPECT_EQ(PixelsOf(chosen, Row(list, 0, h), 0x99C8F0), 0);
}

TEST_F(EditorTools, TheImportToolIsFramedAndEscClosesItWithoutReachingTheGame) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  DatabaseDialog& tool = ed.m_GameView.m_Database;
  ed.Menu().UserChoose(kMenuImport);
  for (int i = 0; i < 4 && !tool.IsWindowVisible(); ++i) main_->LoopPass();
  ASSERT_TRUE(tool.IsWindowVisible());
  Frames(2);
  Image shown = Grab();
  EXPECT_TRUE(SavePng(shown, FramePath("vtrpg_editor_import.png")));
  const RECT d = InTopWindow(tool);
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  ASSERT_TRUE(d.left > v.left && d.right < v.right && d.top > v.top && d.bottom < v.bottom) << "over the view";
  const RECT caption{d.left + 2, d.top + 2, d.left + 120, d.top + kCaptionHeight - 2};
  EXPECT_GT(PixelsOf(shown, caption, 0x0A246A), 200) << "the caption bar";
  // The frame's ground hides the view under it: below the OK button, inside the frame.
  const RECT ground{d.left + 4, d.bottom - 8, d.right - 4, d.bottom - 2};
  EXPECT_GT(PixelsOf(shown, ground, 0xECE9D8), (ground.right - ground.left) * 5) << "the dialog's ground";

  const LPARAM esc = LPARAM(1) << 16;
  PostMessageA(window_, WM_KEYDOWN, VK_ESCAPE, esc);
  for (int i = 0; i < 6; ++i) {
    main_->LoopPass();
    EXPECT_NE(gd.inputCode, 4096u) << "the game took the tool's Esc as a key action";
  }
  ASSERT_FALSE(tool.IsWindowVisible()) << "Esc did not close the tool";
  PostMessageA(window_, WM_KEYUP, VK_ESCAPE, esc | (LPARAM(1) << 30) | (LPARAM(1) << 31));
  for (int i = 0; i < 3; ++i) main_->LoopPass();
  EXPECT_NE(gd.inputCode, 4096u);

  // The caption's close button.
  ed.Menu().UserChoose(kMenuImport);
  for (int i = 0; i < 4 && !tool.IsWindowVisible(); ++i) main_->LoopPass();
  ASSERT_TRUE(tool.IsWindowVisible());
  // (Without a caption bar the click would land on the tool's file button.)
  ASSERT_EQ(tool.CaptionHeight(), kCaptionHeight);
  const int cx = int(d.right) - 12, cy = int(d.top) + kCaptionHeight / 2;
  Post(WM_MOUSEMOVE, cx, cy);
  Post(WM_LBUTTONDOWN, cx, cy, MK_LBUTTON);
  Post(WM_LBUTTONUP, cx, cy);
  Frames(2);
  EXPECT_FALSE(tool.IsWindowVisible()) << "the caption's close button did not close the tool";

  // A file that is no database: the author is told in a message box, over a frame that no longer
  // shows the tool.
  const std::string notes = dir_.File("Notes.dat");
  FILE* f = std::fopen(notes.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a database", f);
  std::fclose(f);
  ScriptedModalService modal;
  ModalService* oldModal = SetModalService(&modal);
  modal.Push({true, notes, 0});
  std::vector<std::string> told;
  int toolPixels = -1;
  g_onBox = [&](const std::string& text) {
    told.push_back(text);
    toolPixels = PixelsOf(Grab(), caption, 0x0A246A);
  };
  const qv::MessageBoxHook oldHook = qv::SetMessageBoxHook(OnBox);
  ed.Menu().UserChoose(kMenuImport);
  for (int i = 0; i < 4 && !tool.IsWindowVisible(); ++i) main_->LoopPass();
  tool.BrowseButton().UserClick();
  const RECT ok = InTopWindow(*tool.GetDlgItem(IDOK));
  const int ox = int(ok.left + ok.right) / 2, oy = int(ok.top + ok.bottom) / 2;
  Post(WM_MOUSEMOVE, ox, oy);
  Post(WM_LBUTTONDOWN, ox, oy, MK_LBUTTON);
  Post(WM_LBUTTONUP, ox, oy);
  Frames(3);
  qv::SetMessageBoxHook(oldHook);
  SetModalService(oldModal);
  g_onBox = nullptr;
  EXPECT_FALSE(tool.IsWindowVisible());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("無法匯入"), std::string::npos) << told[0];
  EXPECT_EQ(toolPixels, 0) << "the message box stood over a frame still showing the tool";
}

// Scrolled to its end, the test panel keeps to its group box: the BOX page's command list above it
// looks as it did, and the description's last line stands in the panel.
TEST_F(EditorTools, TheScrolledTestPanelStaysInItsGroup) {
  Start();
  Frames(3);
  EditorMainDialog& ed = *main_->View().Editor();
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(3);
  BoxList& boxes = ed.m_GameView.m_BoxList;
  ASSERT_TRUE(boxes.IsWindowVisible());
  TestPanel& panel = ed.m_GameView.m_TestPanel;
  const RECT group = InTopWindow(panel);
  // The strip of the BOX panel just above the test panel's group.
  const RECT strip{group.left + 4, group.top - 110, group.right - 4, group.top - 14};
  Image before = Grab();
  int lo = 0, hi = 0;
  ed.m_GameView.TestScroll().GetScrollRange(&lo, &hi);
  ed.m_GameView.TestScroll().UserScroll(SB_THUMBTRACK, hi);
  panel.GetDlgItem(IDC_TP_CONTENT)->SetWindowText("CONTENT LINE");
  Frames(2);
  Image after = Grab();
  EXPECT_TRUE(SavePng(after, FramePath("vtrpg_editor_test_panel_scrolled.png")));
  int changed = 0;
  for (int y = int(strip.top); y < int(strip.bottom); ++y)
    for (int x = int(strip.left); x < int(strip.right); ++x) changed += before.At(x, y) != after.At(x, y);
  EXPECT_EQ(changed, 0) << "the scrolled panel drew over the BOX panel above it";
  const RECT line = InTopWindow(*panel.GetDlgItem(IDC_TP_CONTENT));
  EXPECT_LE(line.bottom, group.bottom);
  EXPECT_GT(DarkPixels(after, RECT{line.left, line.top, line.left + 120, line.bottom}), 20) << "the third line shows";
}

}  // namespace
