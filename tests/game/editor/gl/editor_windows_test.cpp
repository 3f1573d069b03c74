// The editor's windows over one another, on the OpenGL device, their input posted as window
// messages: a window shown over others takes every press, release, double click and wheel inside
// its rectangle (nothing under it sees one), the command editor's controls over the layer tab take
// their clicks, and a drop-down list moves with Up and Down and takes its row with Enter, as a
// desktop drop-down list does.
#include <functional>
#include <string>

#include "data/command_blocks.h"
#include "editor/box_page.h"
#include "editor/event_page.h"
#include "editor/magic_select_dialog.h"
#include "runtime/main_dialog.h"
#include <SDL2/SDL.h>

#include "game/editor/editor_gl_fixture.h"

namespace {

using namespace edgl;

enum class Input { Click, DoubleClick, RightClick, Wheel };

const char* Name(Input k) {
  switch (k) {
    case Input::Click: return "click";
    case Input::DoubleClick: return "double click";
    case Input::RightClick: return "right click";
    case Input::Wheel: return "wheel";
  }
  return "";
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class EditorWindows : public EditorGlTest {
 protected:
  EditorWindows() : EditorGlTest(QV_SAMPLE_DIR) {}

  void PostAt(UINT message, POINT p, WPARAM wParam = 0) { PostMessageA(window_, message, wParam, MAKELONG(p.x, p.y)); }
  void Key(int vk) {
    PostMessageA(window_, WM_KEYDOWN, WPARAM(vk), 1);
    PostMessageA(window_, WM_KEYUP, WPARAM(vk), LPARAM(1) | (LPARAM(3) << 30));
  }
  // Runs the loop until it has read every message, then the frames of what the editor took (each
  // press, release and key reaches a frame of its own).
  void Settle() {
    MSG m;
    for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) main_->LoopPass();
    Frames(6);
  }
  void Do(Input k, POINT p) {
    PostAt(WM_MOUSEMOVE, p);
    Settle();
    switch (k) {
      case Input::Click:
        PostAt(WM_LBUTTONDOWN, p, MK_LBUTTON);
        PostAt(WM_LBUTTONUP, p);
        break;
      case Input::DoubleClick:
        PostAt(WM_LBUTTONDOWN, p, MK_LBUTTON);
        PostAt(WM_LBUTTONUP, p);
        PostAt(WM_LBUTTONDOWN, p, MK_LBUTTON);
        PostAt(WM_LBUTTONUP, p);
        break;
      case Input::RightClick:
        PostAt(WM_RBUTTONDOWN, p, MK_RBUTTON);
        PostAt(WM_RBUTTONUP, p);
        break;
      case Input::Wheel: PostMessageA(window_, WM_MOUSEWHEEL, WPARAM(DWORD(uint16_t(int16_t(-240))) << 16), MAKELONG(p.x, p.y)); break;
    }
    Settle();
  }
  EditorMainDialog& Editor() { return *main_->View().Editor(); }
  // The event layer: the BOX list and its page.
  BoxList& EventLayer() {
    Editor().m_GameView.LayerTab().UserSelect(2);
    Frames(2);
    return Editor().m_GameView.m_BoxList;
  }
  // The command editor on command 0 of the current BOX, as a double click on its row opens it.
  EventPage& OpenCommandEditor() {
    GAME_DATA& gd = *main_->m_GameData;
    BoxPage& box = Editor().m_GameView.m_BoxList.Page();
    EventPage& page = box.Events();
    gd.inputMode = MODE_EDIT;
    page.ShowWindow(SW_SHOW);
    page.FillEventPage(&box);
    Frames(3);
    return page;
  }
};

// A window over the BOX list (the command editor, the point dialogs, the test-play set-up and the
// import tool) takes each press, release, double click, right click and wheel that falls in its
// rectangle: the list under it sees none. Without the window the same input at the same place is
// the list's (a click or a double click chooses the BOX, a right click moves the highlight, the
// wheel scrolls).
TEST_F(EditorWindows, AWindowOverTheBoxListTakesEveryInputInItsRectangle) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  BoxList& boxes = EventLayer();
  PropertyList& list = boxes.List();
  GameViewDialog& view = Editor().m_GameView;
  BoxPage& page = boxes.Page();
  struct Case {
    const char* name;
    CWnd* window;
    std::function<void()> show;
  } cases[] = {
      {"子事件設定種類", &page.Events(), [&] { OpenCommandEditor(); }},
      {"行走設定", &page.WalkSet(), [&] { page.WalkSet().ShowWindow(SW_SHOW); }},
      {"鏡頭設定", &page.CameraSet(), [&] { page.CameraSet().ShowWindow(SW_SHOW); }},
      {"設定遊戲屬性", &view.m_GameAttrib, [&] { view.ShowGameAttribDialog(); }},
      {"資料庫", &view.m_Database, [&] { view.ShowDatabaseDialog(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.SetTopIndex(0);
    Frames(2);
    const RECT rows = InTopWindow(list);
    // The window stands over the list's fourth to tenth rows: a point of its own there (the
    // command editor's margin left of its groups, a dialog's caption left of its close button).
    c.show();
    RECT at = InTopWindow(*c.window);
    POINT p{};
    if (c.window->CaptionHeight() > 0) {
      const RECT r = c.window->GetWindowRect();
      const int dx = int(rows.left + 40 - at.left), dy = int(rows.top + 3 * kPropertyRowHeight - at.top);
      c.window->MoveWindow(RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
      at = InTopWindow(*c.window);
      p = POINT{at.left + 12, at.top + kCaptionHeight / 2};
    } else {
      p = POINT{at.left + 2, rows.top + 4 * kPropertyRowHeight + 8};
    }
    ASSERT_TRUE(Overlap(RECT{p.x, p.y, p.x + 1, p.y + 1}, rows)) << "the window does not stand over the list";
    ASSERT_LT(p.y, rows.bottom - 2 * kPropertyRowHeight);
    const int row = list.ItemFromPoint(POINT{p.x - rows.left, p.y - rows.top});
    Frames(2);
    for (Input k : {Input::Click, Input::DoubleClick, Input::RightClick, Input::Wheel}) {
      SCOPED_TRACE(Name(k));
      // The list keeps its BOX, its highlight and its scroll.
      boxes.SelectRow(0);
      list.SetTopIndex(0);
      Frames(2);
      const int box = gd.curBox(), hot = list.hotRow;
      Do(k, p);
      EXPECT_TRUE(c.window->IsWindowVisible());
      EXPECT_EQ(gd.curBox(), box) << "the list under the window chose a BOX";
      EXPECT_EQ(list.hotRow, hot) << "the list under the window moved its highlight";
      EXPECT_EQ(list.GetTopIndex(), 0) << "the list under the window scrolled";
    }
    // Without the window the place is the list's.
    c.window->ShowWindow(SW_HIDE);
    if (c.window == &page.Events()) page.Events().OnCancel();
    gd.inputMode = MODE_IDLE;
    gd.inputCode = 0;
    Frames(2);
    boxes.SelectRow(0);
    Frames(2);
    Do(Input::Click, p);
    EXPECT_EQ(gd.curBox(), row) << "without the window the click is not the list's";
    Do(Input::Wheel, p);
    EXPECT_GT(list.GetTopIndex(), 0) << "without the window the wheel is not the list's";
  }
}

// The command editor stands over the layer tab: a click on its 效果 list (12.畫面變化) opens the
// list and leaves the layer as it was; Down and Enter then write the command of that group.
TEST_F(EditorWindows, TheCommandEditorsListOverTheLayerTabOpensAndTheLayerStays) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EventLayer();
  CTabCtrl& layers = Editor().m_GameView.LayerTab();
  ASSERT_EQ(layers.GetCurSel(), 2);
  EventPage& page = OpenCommandEditor();
  CComboBox* effect = page.Combo(evpage::kEffectKind);
  ASSERT_NE(effect, nullptr);
  const RECT r = InTopWindow(*effect), tab = InTopWindow(layers);
  ASSERT_TRUE(Overlap(r, tab)) << "the 效果 list does not stand over the layer tab";
  // A point of the list over the tab control's row of tabs.
  const POINT p{(std::max(r.left, tab.left) + std::min(r.right, tab.right)) / 2, (r.top + r.bottom) / 2};
  Do(Input::Click, p);
  EXPECT_EQ(layers.GetCurSel(), 2) << "the click on the command editor's list switched the layer";
  EXPECT_TRUE(page.IsWindowVisible());
  ASSERT_TRUE(EditorListOpen()) << "the 效果 list did not open";
  Key(VK_DOWN);
  Settle();
  Key(VK_RETURN);
  Settle();
  EXPECT_FALSE(EditorListOpen());
  EXPECT_EQ(effect->GetCurSel(), 1);
  const SCENE_DATA& scene = gd.scenes[gd.curScene()];
  const EVENT_CMD& cmd = scene.boxes[gd.curBox()].commands[gd.curCommand()];
  EXPECT_EQ(cmd.code, CMD_SCREEN_EFFECT);
  EXPECT_EQ(layers.GetCurSel(), 2);
  page.OnCancel();
}

// The command editor has a caption whose close button, clicked, closes it as 取消 does: the BOX's
// command is back as it was when the editor opened.
TEST_F(EditorWindows, TheCommandEditorsCloseBoxPutsTheCommandBack) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EventLayer();
  EventPage& page = OpenCommandEditor();
  const EVENT_CMD& cmd = gd.scenes[gd.curScene()].boxes[gd.curBox()].commands[gd.curCommand()];
  const uint32_t code = cmd.code;
  const std::string text = cmd.text;
  ASSERT_NE(code, uint32_t(CMD_SCREEN_EFFECT));
  page.Combo(evpage::kEffectKind)->UserSelect(1);
  ASSERT_EQ(cmd.code, uint32_t(CMD_SCREEN_EFFECT)) << "the change was not written";
  ASSERT_EQ(page.CaptionHeight(), kCaptionHeight) << "the command editor has no caption";
  const RECT at = InTopWindow(page);
  Do(Input::Click, POINT{at.right - 12, at.top + kCaptionHeight / 2});
  Frames(2);
  EXPECT_FALSE(page.IsWindowVisible()) << "the close button did not close the command editor";
  EXPECT_EQ(cmd.code, code) << "the close button kept the changed command";
  EXPECT_EQ(std::string(cmd.text), text);
}

// Every drop-down list of the editor answers the keys as a desktop one does: open, Up and Down move
// its highlight and Enter takes that row (the parent is told, the record takes it); Esc closes it
// and takes nothing; closed with the focus, Up and Down choose the entry before or after. The game
// takes none of these keys as its own (its camera does not move).
TEST_F(EditorWindows, ADropDownListMovesWithUpAndDownAndTakesItsRowWithEnter) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  GameView& game = main_->View();
  BoxList& boxes = EventLayer();
  boxes.SelectRow(1);
  Frames(2);
  EVENT_BOX& box = gd.scenes[gd.curScene()].boxes[gd.curBox()];
  struct Case {
    const char* name;
    std::function<CComboBox*()> open;       // shows the list's window; the combo
    std::function<int()> stored;            // the value the record holds
  } cases[] = {
      {"狀態 (command editor)",
       [&] { return OpenCommandEditor().Combo(evpage::kMainState); },
       [&] {
         const EVENT_CMD& c = gd.scenes[gd.curScene()].boxes[gd.curBox()].commands[gd.curCommand()];
         return c.code == CMD_SET_MAIN_EVENT && c.block ? int(c.block[cmdblk::kMainEventState]) : -1;
       }},
      {"執行方式 (BOX page)",
       [&] {
         CComboBox* c = boxes.Page().Combo(1055);
         // The page scrolled until the list shows.
         const RECT shown = InTopWindow(boxes.Page());
         for (int pos = 0; pos <= 100; ++pos) {
           boxes.ScrollBar().UserScroll(SB_THUMBTRACK, pos);
           const RECT r = InTopWindow(*c);
           if (r.top >= shown.top + 4 && r.bottom <= shown.bottom - 4) break;
         }
         Frames(2);
         return c;
       },
       [&] { return int(box.runMode); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CComboBox* combo = c.open();
    ASSERT_NE(combo, nullptr);
    const POINT p = Centre(InTopWindow(*combo));
    const D3DXVECTOR3 eye = game.m_Engine.m_CameraEye;
    // Open: Down, Down, Up, Enter takes the row after the chosen one.
    const int start = std::max(0, combo->GetCurSel());
    ASSERT_GE(combo->GetCount(), start + 3);
    Do(Input::Click, p);
    ASSERT_TRUE(EditorListOpen()) << "the list did not open";
    for (int vk : {VK_DOWN, VK_DOWN, VK_UP}) {
      Key(vk);
      Settle();
    }
    EXPECT_TRUE(EditorListOpen()) << "the arrows closed the list";
    EXPECT_EQ(combo->GetCurSel(), start) << "the arrows chose a row of the open list";
    Key(VK_RETURN);
    Settle();
    EXPECT_FALSE(EditorListOpen()) << "Enter left the list open";
    EXPECT_EQ(combo->GetCurSel(), start + 1) << "Enter did not take the highlighted row";
    EXPECT_EQ(c.stored(), start + 1) << "the record did not take the row";
    // Esc closes the list and takes nothing.
    Do(Input::Click, p);
    ASSERT_TRUE(EditorListOpen());
    Key(VK_DOWN);
    Settle();
    Key(VK_ESCAPE);
    Settle();
    EXPECT_FALSE(EditorListOpen()) << "Esc left the list open";
    EXPECT_EQ(combo->GetCurSel(), start + 1) << "Esc took a row";
    EXPECT_TRUE(combo->IsShownOnScreen()) << "the Esc that closed the list closed its window";
    // Closed, with the focus: Down chooses the next entry, Up the one before.
    EXPECT_EQ(CWnd::GetFocus(), combo);
    Key(VK_DOWN);
    Settle();
    EXPECT_EQ(combo->GetCurSel(), start + 2);
    EXPECT_EQ(c.stored(), start + 2);
    Key(VK_UP);
    Settle();
    EXPECT_EQ(combo->GetCurSel(), start + 1);
    EXPECT_EQ(c.stored(), start + 1);
    // The game's camera did not move with the keys, nor did its mailbox take them.
    EXPECT_EQ(game.m_Engine.m_CameraEye, eye) << "the game moved the camera with the list's keys";
    EXPECT_NE(gd.inputCode, kKeyActionCode);
    if (boxes.Page().Events().IsWindowVisible()) boxes.Page().Events().OnCancel();
    gd.inputMode = MODE_IDLE;
    Frames(2);
  }
  // A press on the 3-D view gives the keyboard back to the game: Up walks the camera again.
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  Do(Input::Click, POINT{(v.left + v.right) / 2, v.bottom - 20});
  EXPECT_NE(CWnd::GetFocus()->Kind(), CTL_COMBO);
}

// Enter in the command editor with no list open and no text field taking the keys presses its
// default button, 確定: the editor closes as OK closes it and the command's row shows the command.
// An open list takes Enter for its row, a text field with the keyboard keeps it.
TEST_F(EditorWindows, EnterInTheCommandEditorIsItsOk) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  BoxList& boxes = EventLayer();
  boxes.SelectRow(1);
  Frames(2);
  EventPage& page = OpenCommandEditor();
  CComboBox* shop = page.Combo(evpage::kShop);
  ASSERT_NE(shop, nullptr);
  Do(Input::Click, Centre(InTopWindow(*shop)));
  ASSERT_TRUE(EditorListOpen());
  Key(VK_DOWN);
  Settle();
  Key(VK_RETURN);
  Settle();
  EXPECT_FALSE(EditorListOpen());
  EXPECT_TRUE(page.IsWindowVisible()) << "the Enter that took the list's row closed the editor";
  const EVENT_CMD& cmd = gd.scenes[gd.curScene()].boxes[gd.curBox()].commands[gd.curCommand()];
  EXPECT_EQ(cmd.code, CMD_SHOP);
  // A text field with the keyboard keeps Enter.
  CEdit* money = page.Edit(evpage::kMoney);
  Do(Input::Click, Centre(InTopWindow(*money)));
  Key(VK_RETURN);
  Settle();
  EXPECT_TRUE(page.IsWindowVisible()) << "Enter in a text field closed the editor";
  // Back on the list (closed, with the focus): Enter is OK.
  Do(Input::Click, Centre(InTopWindow(*shop)));
  ASSERT_TRUE(EditorListOpen());
  Key(VK_ESCAPE);
  Settle();
  ASSERT_FALSE(EditorListOpen());
  ASSERT_TRUE(page.IsWindowVisible());
  Key(VK_RETURN);
  Settle();
  EXPECT_FALSE(page.IsWindowVisible()) << "Enter did not close the editor";
  EXPECT_FALSE(page.Filled());
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(boxes.Page().Commands().GetRowValue(gd.curCommand()), FieldText(cmd.text));
  EXPECT_EQ(cmd.code, CMD_SHOP);
}

}  // namespace

namespace {

using namespace edgl;

// Enter and Esc are OK and Cancel of every dialog the editor shows over its windows (the point
// dialogs, the command editor, the test-play set-up, the import tool, the magic condition form),
// with the keyboard where an author leaves it: after a click in the 3-D view beside the dialog (for
// the walk point dialog, the pick of a way point on the ground). The game never takes either key.
TEST_F(EditorWindows, EnterAndEscAreOkAndCancelOfEveryDialogAlsoAfterAClickInTheView) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  GameView& game = main_->View();
  BoxList& boxes = EventLayer();
  BoxPage& page = boxes.Page();
  GameViewDialog& view = Editor().m_GameView;
  GameAttribDialog& setup = view.m_GameAttrib;
  MagicSelectDialog magic(&view);
  const SCENE_DATA& scene = gd.scenes[gd.curScene()];
  int walker = -1;
  for (int b = 0; b < kBoxesPerScene && walker < 0; ++b)
    if (scene.boxes[b].boxType == BOX_CHARACTER && scene.boxes[b].pointCount >= 2) walker = b;
  ASSERT_GE(walker, 0) << "the sample's first scene has a walking character";
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  const POINT ground{(v.left + v.right) / 2 + 40, v.bottom - 60};
  std::string reported;
  view.m_Database.onReport = [&reported](const std::string& text) { reported = text; };
  struct Case {
    const char* name;
    CWnd* window;
    std::function<void()> open;
    std::function<bool()> okDone;      // what OK does that Cancel does not (null: the same)
  } cases[] = {
      {"行走設定", &page.WalkSet(),
       [&] {
         gd.curBox() = walker;
         page.Refresh();
         page.Button(1031)->UserClick();  // 座標設定
         page.WalkSet().PointCombo().UserSelect(1);
       },
       nullptr},
      {"鏡頭設定", &page.CameraSet(), [&] { page.CameraSet().ShowWindow(SW_SHOW); }, nullptr},
      {"子事件設定種類", &page.Events(), [&] { OpenCommandEditor(); }, nullptr},
      {"設定遊戲屬性", &setup,
       [&] {
         gd.partyIds[1] = 0;
         view.ShowGameAttribDialog();
         setup.Button(1009)->SetCheck(BST_CHECKED);
       },
       [&] { return gd.partyIds[1] != 0; }},
      {"匯入資料", &view.m_Database,
       [&] {
         reported.clear();
         view.ShowDatabaseDialog();
       },
       [&] { return reported.find("尚未選擇檔案") != std::string::npos; }},
      {"選擇魔法技能", &magic, [&] { ASSERT_TRUE(magic.Open()); },
       [&] { return magic.Result() == MagicSelectDialog::IDC_OK; }},
  };
  for (const Case& c : cases) {
    for (int key : {VK_RETURN, VK_ESCAPE}) {
      SCOPED_TRACE(std::string(c.name) + (key == VK_RETURN ? ": Enter" : ": Esc"));
      c.open();
      Frames(2);
      ASSERT_TRUE(c.window->IsWindowVisible());
      // A click on the ground beside the dialog (posted messages do not move the pointer the view
      // reads: it is put where the press is).
      const RECT d = InTopWindow(*c.window);
      POINT at{-1, -1};
      for (POINT p : {ground, POINT{v.left + 60, v.bottom - 60}, POINT{v.right - 60, v.bottom - 60}})
        if (at.x < 0 && !Overlap(RECT{p.x, p.y, p.x + 1, p.y + 1}, d)) at = p;
      ASSERT_GE(at.x, 0) << "the dialog covers the view";
      game.m_CursorPos = POINT{at.x - v.left, at.y - v.top};
      Do(Input::Click, at);
      ASSERT_TRUE(c.window->IsWindowVisible()) << "the click in the view closed the dialog";
      if (c.window == &page.WalkSet()) {
        ASSERT_EQ(gd.inputMode, uint32_t(MODE_EDIT)) << "the pick was disarmed";
      }
      // The key as the keyboard gives it: the game reads the keys' state before the editor takes
      // the key's message.
      const int scancode = key == VK_RETURN ? SDL_SCANCODE_RETURN : SDL_SCANCODE_ESCAPE;
      ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window_), scancode, true));
      bool gameTook = false;
      for (int i = 0; i < 8; ++i) {
        main_->LoopPass();
        gameTook = gameTook || gd.inputCode == kKeyActionCode;
      }
      EXPECT_FALSE(gameTook) << "the game took the dialog's key";
      ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window_), scancode, false));
      Settle();
      EXPECT_FALSE(c.window->IsWindowVisible()) << "the key did not close the dialog";
      if (c.okDone) { EXPECT_EQ(c.okDone(), key == VK_RETURN) << "the key was not the dialog's OK or Cancel"; }
      if (c.window->IsWindowVisible()) c.window->UserClose();
      gd.inputMode = MODE_IDLE;
      gd.inputCode = 0;
      Frames(2);
    }
  }
}

}  // namespace
