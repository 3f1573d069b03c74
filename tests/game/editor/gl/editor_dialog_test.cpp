// The editor's modal dialogs on the OpenGL device, answered as an author answers them, through the
// window's messages: Esc cancels and Enter accepts each of them, an open drop-down list closes on
// Esc and leaves the dialog up, the first click on a button answers, and a long folder leaves the
// file dialogs whole. Behind a dialog the program's loop goes on: its frames are drawn (the 3-D
// view with them), the state signal is answered, and the program asked to end closes the dialog.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "data/command_blocks.h"
#include "data/debug_log.h"
#include "editor/box_page.h"
#include "editor/scene_pages.h"
#include "runtime/loop_input.h"
#include "game/editor/editor_gl_fixture.h"
#include "mfc/afxdlgs.h"
#include "runtime/game_app.h"
#include "win32/quit.h"

namespace {

using namespace edgl;

// The state lines the program has written to its debug log.
int StateLines() {
  std::ifstream f(DebugLogPath());
  std::string line;
  int n = 0;
  while (std::getline(f, line))
    if (line.rfind("state ", 0) == 0) ++n;
  return n;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}
std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A ceiling on a dialog nothing closes: after a minute it is ended the way the program's end ends
// it, so a dialog deaf to its keys fails the test instead of holding it.
class Ceiling {
 public:
  Ceiling()
      : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!wake_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
            fired = true;
            qv::RequestQuit();
          }
        }) {}
  ~Ceiling() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  std::atomic<bool> fired{false};

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

class EditorDialogs : public EditorGlTest {
 protected:
  EditorDialogs() : EditorGlTest(QV_SAMPLE_DIR) {}
  ~EditorDialogs() override {
    if (watching_) SetEditorDialogPass(program_);
    qv::ClearQuitRequest();
  }

  // Runs `step` after each pass of the program's own loop while a dialog is up.
  void Watch(std::function<void()> step) {
    if (!watching_) program_ = SetEditorDialogPass(nullptr);
    watching_ = true;
    std::function<bool()> program = program_;
    SetEditorDialogPass([this, program, step] {
      const bool going = program && program();
      ++passes_;
      if (EditorDialogOpen()) step();
      return going;
    });
  }

  // The dialog drawn (past the frame in which it measures itself).
  static bool Drawn() {
    RECT r{};
    return EditorDialogRect(&r) && r.right - r.left > 100;
  }
  void KeyDown(int vk) { PostMessageA(window_, WM_KEYDOWN, WPARAM(vk), LPARAM(1) << 16); }
  void KeyUp(int vk) { PostMessageA(window_, WM_KEYUP, WPARAM(vk), (LPARAM(1) << 16) | (LPARAM(3) << 30)); }
  void Key(int vk) {
    KeyDown(vk);
    KeyUp(vk);
  }
  void Move(POINT p) { PostMessageA(window_, WM_MOUSEMOVE, 0, MAKELONG(p.x, p.y)); }
  void Press(POINT p) { PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(p.x, p.y)); }
  void Release(POINT p) { PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(p.x, p.y)); }
  void Click(POINT p) {
    Move(p);
    Press(p);
    Release(p);
  }
  // The loop run until `done` holds (at most `passes` passes); false when it never did.
  template <typename Done>
  bool PassUntil(Done done, int passes = 600) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      main_->LoopPass();
    }
    return done();
  }
  // The game took a key as its own action (the keyboard's request code).
  bool GameTookKey() const { return main_->m_GameData->inputCode == kKeyActionCode; }

  std::function<bool()> program_;
  bool watching_ = false;
  int passes_ = 0;
};

// Each dialog answers Esc as its Cancel and Enter as its OK (the default button), while the loop
// goes on behind it: frames are drawn, the 3-D view among them, the state signal is answered, and
// the game takes neither key as its own.
TEST_F(EditorDialogs, EveryDialogAnswersEscAndEnterWhileTheLoopGoesOnBehindIt) {
  Start();
  Frames(3);
  InstallStateSignal();
  const std::string database = dir_.File("data") + "/Veltrane.dat";
  const std::string newFile = dir_.File("data") + "/new.dat";
  std::string path;
  COLORREF colour = 0;
  ModalService::SaveChoice choice = ModalService::kSave;
  struct Case {
    const char* name;
    std::vector<int> keys;          // posted one after another, each once the dialog drew 3 frames
    std::function<int()> open;      // the answer, as a number
    int answer;
  } cases[] = {
      {"色彩 Esc", {VK_ESCAPE}, [&] { colour = RGB(10, 20, 30); return Modal().ChooseColor(&colour) ? 1 : 0; }, 0},
      {"色彩 Enter", {VK_RETURN}, [&] { colour = RGB(10, 20, 30); return Modal().ChooseColor(&colour) ? 1 : 0; }, 1},
      // With no face chosen Enter leaves the font dialog up; Esc then cancels it.
      {"字型 Enter, Esc", {VK_RETURN, VK_ESCAPE}, [&] { path.clear(); return Modal().ChooseFont(&path) ? 1 : 0; }, 0},
      {"開啟 Esc", {VK_ESCAPE}, [&] { path = database; return Modal().OpenFile("", "Dat File(*.dat)|*.dat||", &path) ? 1 : 0; }, 0},
      {"開啟 Enter", {VK_RETURN}, [&] { path = database; return Modal().OpenFile("", "Dat File(*.dat)|*.dat||", &path) ? 1 : 0; }, 1},
      {"另存 Esc", {VK_ESCAPE}, [&] { path = newFile; return Modal().SaveFile("", "Dat File(*.dat)|*.dat||", &path) ? 1 : 0; }, 0},
      {"另存 Enter", {VK_RETURN}, [&] { path = newFile; return Modal().SaveFile("", "Dat File(*.dat)|*.dat||", &path) ? 1 : 0; }, 1},
      {"是否 Esc", {VK_ESCAPE}, [&] { return Modal().YesNo("要取代它嗎?", "確認") ? 1 : 0; }, 0},
      {"是否 Enter", {VK_RETURN}, [&] { return Modal().YesNo("要取代它嗎?", "確認") ? 1 : 0; }, 1},
      // A question whose yes replaces or deletes the author's work: Enter is no.
      {"是否 Enter, yes destroys", {VK_RETURN},
       [&] { return Modal().YesNo("要取代它嗎?", "確認", ModalService::kEnterNo) ? 1 : 0; }, 0},
      {"存檔 Esc", {VK_ESCAPE}, [&] { choice = Modal().SaveChanges("要先存檔嗎?", ""); return int(choice); }, ModalService::kCancel},
      {"存檔 Enter", {VK_RETURN}, [&] { choice = Modal().SaveChanges("要先存檔嗎?", ""); return int(choice); }, ModalService::kSave},
  };
  const RECT view = EditorViewRect(kEditorWidth, kEditorHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t firstFrame = 0;
    int statesBefore = 0, statesSeen = 0;
    size_t posted = 0;
    bool tookKey = false, viewDrawn = false;
    uint64_t lastFrame = 0;
    Watch([&] {
      tookKey = tookKey || GameTookKey();
      lastFrame = main_->m_FrameCount;
      if (!Drawn()) return;
      if (firstFrame == 0) {
        firstFrame = main_->m_FrameCount;
        statesBefore = StateLines();
        std::raise(SIGUSR1);
        return;
      }
      statesSeen = std::max(statesSeen, StateLines() - statesBefore);
      if (posted == 0 && main_->m_FrameCount >= firstFrame + 3) {
        // The picture behind the dialog: the 3-D view beside it is drawn.
        Image shot = Grab();
        RECT d{};
        EditorDialogRect(&d);
        const RECT left{view.left, view.top, std::max(view.left + 1, std::min(view.right, d.left)), view.bottom};
        viewDrawn = Colours(shot, left) > 8;
        if (std::string(c.name) == "色彩 Esc") { EXPECT_TRUE(SavePng(shot, FramePath("vtrpg_editor_colour_dialog.png"))); }
      }
      // A key as a person presses it: down, and up only a while later (the key that answers the
      // dialog comes up after it closed).
      if (posted < c.keys.size() && main_->m_FrameCount >= firstFrame + 3 * (posted + 1) && statesSeen > 0) {
        if (posted > 0) KeyUp(c.keys[posted - 1]);
        KeyDown(c.keys[posted]);
        ++posted;
      }
    });
    Ceiling ceiling;
    const int answer = c.open();
    for (int i = 0; i < 3; ++i) {
      main_->LoopPass();
      tookKey = tookKey || GameTookKey();
    }
    if (posted > 0) KeyUp(c.keys[posted - 1]);
    EXPECT_FALSE(ceiling.fired) << "the dialog's keys did not close it";
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(posted, c.keys.size()) << "the dialog closed before its last key";
    EXPECT_GE(lastFrame, firstFrame + 3) << "no frames were drawn behind the dialog";
    EXPECT_GT(statesSeen, 0) << "the state signal was not answered while the dialog was up";
    EXPECT_TRUE(viewDrawn) << "the 3-D view was not drawn behind the dialog";
    EXPECT_FALSE(EditorDialogOpen());
    // The keys come up; the game never took them.
    PassUntil([&] {
      tookKey = tookKey || GameTookKey();
      return !EditorHoldsKeys();
    }, 50);
    for (int i = 0; i < 5; ++i) {
      main_->LoopPass();
      tookKey = tookKey || GameTookKey();
    }
    EXPECT_FALSE(tookKey) << "the game took the dialog's key as its own";
    EXPECT_FALSE(EditorHoldsKeys());
    qv::ClearQuitRequest();
  }
  // What Enter accepted is the dialog's start: the colour, the file offered.
  EXPECT_EQ(colour, RGB(10, 20, 30));
}

// The program asked to end (SIGTERM) closes a dialog as cancelled at once, and the loop then ends.
TEST_F(EditorDialogs, TheProgramAskedToEndClosesTheDialog) {
  Start();
  Frames(3);
  int passesAtRequest = -1;
  Watch([&] {
    if (Drawn() && passesAtRequest < 0) {
      passesAtRequest = passes_;
      qv::RequestQuit();
    }
  });
  Ceiling ceiling;
  COLORREF colour = RGB(1, 2, 3);
  EXPECT_FALSE(Modal().ChooseColor(&colour));
  EXPECT_FALSE(ceiling.fired);
  ASSERT_GE(passesAtRequest, 0);
  EXPECT_LE(passes_ - passesAtRequest, 2) << "the dialog stayed up after the program was asked to end";
  EXPECT_EQ(colour, RGB(1, 2, 3));
  EXPECT_FALSE(main_->LoopPass()) << "the loop went on after the program was asked to end";
}

// An open drop-down list closes on Esc, and that Esc does nothing else: the file dialog under the
// list stays up (the next Esc cancels it), a pop-up dialog of the editor's stays, and the game
// takes no key action.
TEST_F(EditorDialogs, AnOpenListClosesOnEscAndTheDialogUnderItStays) {
  Start();
  Frames(3);
  // In a modal dialog: the save dialog's file type list.
  int stage = 0;
  uint64_t mark = 0;
  bool upAfterListClosed = false;
  Watch([&] {
    if (!Drawn()) return;
    RECT filter{};
    switch (stage) {
      case 0:
        if (!EditorDialogItemRect("##filter", &filter)) return;
        Click(Centre(filter));
        stage = 1;
        break;
      case 1:
        if (!EditorListOpen()) return;
        Key(VK_ESCAPE);
        stage = 2;
        break;
      case 2:
        if (EditorListOpen()) return;
        mark = main_->m_FrameCount;
        stage = 3;
        break;
      case 3:
        // A few frames on, the dialog is still up.
        if (main_->m_FrameCount < mark + 4) return;
        upAfterListClosed = EditorDialogOpen();
        Key(VK_ESCAPE);
        stage = 4;
        break;
      default: break;
    }
  });
  {
    Ceiling ceiling;
    std::string path = dir_.File("data") + "/new.dat";
    EXPECT_FALSE(Modal().SaveFile("", "Dat File(*.dat)|*.dat|所有檔案(*.*)|*.*||", &path));
    EXPECT_FALSE(ceiling.fired) << "stage " << stage;
  }
  EXPECT_EQ(stage, 4) << "the list never opened or never closed";
  EXPECT_TRUE(upAfterListClosed) << "the Esc that closed the list closed the dialog too";
  PassUntil([] { return !EditorHoldsKeys(); }, 50);

  // On a page: the scene page's type list, in the main window.
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  CWnd* type = ed.m_GameView.m_SceneList.Page().GetDlgItem(1051);
  ASSERT_NE(type, nullptr);
  bool tookKey = false;
  auto watchKeys = [&] {
    tookKey = tookKey || GameTookKey();
    return false;
  };
  Click(Centre(InTopWindow(*type)));
  ASSERT_TRUE(PassUntil([&] { return watchKeys() || EditorListOpen(); })) << "the scene type list did not open";
  Key(VK_ESCAPE);
  EXPECT_TRUE(PassUntil([&] { return watchKeys() || !EditorListOpen(); })) << "Esc left the list open";
  PassUntil([&] { return watchKeys() || !EditorHoldsKeys(); }, 50);
  for (int i = 0; i < 5; ++i) main_->LoopPass();
  EXPECT_FALSE(tookKey || GameTookKey()) << "the game took the list's Esc as its own";

  // In a pop-up dialog over the view: 試玩's first item list.
  ed.m_GameView.ShowGameAttribDialog();
  Frames(3);
  GameAttribDialog& attrib = ed.m_GameView.m_GameAttrib;
  CWnd* items = attrib.Combo(1055);
  ASSERT_NE(items, nullptr);
  Click(Centre(InTopWindow(*items)));
  ASSERT_TRUE(PassUntil([] { return EditorListOpen(); })) << "the item list did not open";
  Key(VK_ESCAPE);
  EXPECT_TRUE(PassUntil([] { return !EditorListOpen(); })) << "Esc left the list open";
  for (int i = 0; i < 8; ++i) main_->LoopPass();
  EXPECT_TRUE(attrib.IsWindowVisible()) << "the Esc that closed the list closed the dialog too";
  Key(VK_ESCAPE);
  EXPECT_TRUE(PassUntil([&] { return !attrib.IsWindowVisible(); })) << "the next Esc did not close the dialog";
  EXPECT_NE(gd.inputCode, kKeyActionCode);
}

// A click as a person makes it (press, a pause, release) on the colour dialog's 取消, the dialog
// opened by a click on the scene page's fog colour: the first click closes it, in the frames of the
// click; so does the first click on 確定. What the game's frames change behind the dialog (a
// villager walking moves his BOX) is no edit of the author's: after 取消 nothing is left unsaved.
TEST_F(EditorDialogs, TheFirstClickOnAButtonOfTheColourDialogAnswers) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  SceneList& scenes = ed.m_GameView.m_SceneList;
  ColorSwatch& swatch = scenes.Page().Swatch();
  // The page scrolled until the swatch shows in the panel.
  const RECT panel = InTopWindow(scenes);
  RECT at{};
  for (int pos = 0; pos <= 50; ++pos) {
    scenes.ScrollBar().UserScroll(SB_THUMBTRACK, pos);
    at = InTopWindow(swatch);
    if (at.top >= panel.top + 30 && at.bottom <= panel.bottom - 10) break;
  }
  ASSERT_TRUE(at.top >= panel.top + 30 && at.bottom <= panel.bottom - 10) << "the swatch never came into view";
  Frames(2);
  const uint32_t fog = gd.scenes[gd.curScene()].fogColour;
  SCENE_DATA& scene = gd.scenes[gd.curScene()];
  int villager = -1;
  for (int b = 0; b < scene.boxCount && villager < 0; ++b)
    if (scene.boxes[b].boxType == BOX_CHARACTER) villager = b;
  ASSERT_GE(villager, 0) << "the sample's first scene has a villager";
  ASSERT_FALSE(ed.authored.Dirty());
  for (const char* button : {"取消", "確定"}) {
    SCOPED_TRACE(button);
    int stage = 0;
    uint64_t moved = 0, released = 0;
    int clicks = 0;
    Watch([&] {
      RECT b{};
      if (!Drawn() || !EditorDialogItemRect(button, &b)) return;
      const POINT p = Centre(b);
      if (stage == 0) {
        // The game goes on behind the dialog: the villager walks a step.
        scene.boxes[villager].centre.x += 5.0f;
        Move(p);
        moved = main_->m_FrameCount;
        stage = 1;
      } else if (stage == 1 && main_->m_FrameCount > moved + 1) {
        Press(p);
        ++clicks;
        released = main_->m_FrameCount + 2;
        stage = 2;
      } else if (stage == 2 && main_->m_FrameCount >= released) {
        Release(p);
        released = main_->m_FrameCount;
        stage = 3;
      } else if (stage == 3 && main_->m_FrameCount > released + 30) {
        // Not closed by its first click: Esc ends it.
        Key(VK_ESCAPE);
        stage = 4;
      }
    });
    Ceiling ceiling;
    Click(Centre(at));
    uint64_t closedAt = 0;
    ASSERT_TRUE(PassUntil([&] {
      if (stage >= 3 && !EditorDialogOpen() && closedAt == 0) closedAt = main_->m_FrameCount;
      return stage >= 3 && !EditorDialogOpen();
    }));
    EXPECT_FALSE(ceiling.fired);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(stage, 3) << "the first click did not answer the dialog";
    EXPECT_LE(closedAt, released + 3) << "the dialog closed long after the click";
    // Either answer leaves the colour as it was (確定 on the colour shown).
    EXPECT_EQ(gd.scenes[gd.curScene()].fogColour & 0xFFFFFF, fog & 0xFFFFFF);
    if (std::string(button) == "取消") { EXPECT_FALSE(ed.authored.Dirty()) << "the game's frames behind the dialog were taken for an edit"; }
    for (int i = 0; i < 5; ++i) main_->LoopPass();
  }
}

// The BOX page's 色彩 dialog, opened by a click on its 方向 swatch (which lies over the colour
// button), takes the first Esc and the first Enter: the click opens one dialog, not one for the
// swatch and another for the button under it.
TEST_F(EditorDialogs, TheBoxPagesColourDialogTakesTheFirstEscAndTheFirstEnter) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(2);
  BoxList& boxes = ed.m_GameView.m_BoxList;
  boxes.SelectRow(1);
  Frames(2);
  const ColourSwatch& swatch = boxes.Page().Swatch();
  // The page scrolled until the swatch shows in the panel.
  const RECT shown = InTopWindow(boxes.Page());
  RECT at{};
  for (int pos = 0; pos <= 100; ++pos) {
    boxes.ScrollBar().UserScroll(SB_THUMBTRACK, pos);
    at = InTopWindow(swatch);
    if (at.top >= shown.top + 4 && at.bottom <= shown.bottom - 4) break;
  }
  ASSERT_TRUE(at.top >= shown.top + 4 && at.bottom <= shown.bottom - 4) << "the swatch never came into view";
  Frames(2);
  const EVENT_BOX& box = gd.scenes[gd.curScene()].boxes[gd.curBox()];
  const uint8_t colour[3] = {box.colour[0], box.colour[1], box.colour[2]};
  for (int vk : {VK_ESCAPE, VK_RETURN}) {
    SCOPED_TRACE(vk == VK_ESCAPE ? "Esc" : "Enter");
    int dialogs = 0, keys = 0;
    bool drawn = false, keyDown = false;
    uint64_t since = 0;
    Watch([&] {
      const bool now = Drawn();
      if (now && !drawn) {
        // A dialog (again): its key comes a few frames after it shows.
        ++dialogs;
        since = main_->m_FrameCount;
        if (keyDown) KeyUp(vk);
        keyDown = false;
      }
      drawn = now;
      if (now && !keyDown && main_->m_FrameCount >= since + 3) {
        KeyDown(vk);
        keyDown = true;
        ++keys;
      }
    });
    Ceiling ceiling;
    Click(Centre(at));
    ASSERT_TRUE(PassUntil([&] { return dialogs > 0 && !EditorDialogOpen(); }));
    if (keyDown) KeyUp(vk);
    for (int i = 0; i < 10; ++i) main_->LoopPass();
    EXPECT_FALSE(ceiling.fired);
    EXPECT_EQ(dialogs, 1) << "one click opened more than one 色彩 dialog";
    EXPECT_EQ(keys, 1) << "the first key did not close the dialog";
    EXPECT_FALSE(EditorDialogOpen());
    // Esc keeps the colour, Enter takes the colour the dialog started from.
    EXPECT_EQ(box.colour[0], colour[0]);
    EXPECT_EQ(box.colour[1], colour[1]);
    EXPECT_EQ(box.colour[2], colour[2]);
    PassUntil([] { return !EditorHoldsKeys(); }, 50);
  }
}

// The window's close box pressed while a dialog is up goes to the dialog as its Cancel, and then
// the close asks as it always does: with unsaved work the question comes (its Esc keeps the
// editor), without it the program ends.
TEST_F(EditorDialogs, TheCloseBoxCancelsTheDialogUpAndThenAsks) {
  Start();
  Frames(3);
  EditorMainDialog& ed = *main_->View().Editor();
  for (bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved ? "unsaved work" : "nothing unsaved");
    if (unsaved) {
      auto* name = static_cast<CEdit*>(ed.m_GameView.m_SceneList.Page().GetDlgItem(IDC_SCENE_NAME));
      ASSERT_NE(name, nullptr);
      name->UserType(name->GetWindowText() + "x");
      ASSERT_TRUE(ed.authored.Dirty());
    } else {
      ASSERT_FALSE(ed.authored.Dirty());
    }
    // 1: the colour dialog, closed by the close box; 2: the question, answered with Esc.
    int stage = 0, questions = 0;
    uint64_t closedAt = 0;
    Watch([&] {
      if (!Drawn()) return;
      RECT save{};
      const bool question = EditorDialogItemRect("存檔", &save);
      if (question) {
        if (stage < 2) {
          stage = 2;
          ++questions;
          Key(VK_ESCAPE);
        }
        return;
      }
      if (stage == 0) {
        PostMessageA(window_, WM_CLOSE, 0, 0);
        closedAt = main_->m_FrameCount;
        stage = 1;
      } else if (stage == 1 && main_->m_FrameCount > closedAt + 20) {
        // Still up long after the close: Esc ends it (the test fails below).
        Key(VK_ESCAPE);
        stage = 3;
      }
    });
    Ceiling ceiling;
    COLORREF colour = RGB(1, 2, 3);
    EXPECT_FALSE(Modal().ChooseColor(&colour));
    EXPECT_EQ(stage, 1) << "the close box did not close the dialog";
    EXPECT_EQ(colour, RGB(1, 2, 3));
    // The close comes again once the dialog is gone.
    bool going = true;
    for (int i = 0; i < 20 && going; ++i) going = main_->LoopPass();
    EXPECT_FALSE(ceiling.fired);
    if (unsaved) {
      EXPECT_EQ(questions, 1) << "the close did not ask about the unsaved work after the dialog";
      EXPECT_TRUE(going) << "the question's Esc ended the editor";
      EXPECT_FALSE(QuitRequested());
      EXPECT_TRUE(ed.authored.Dirty());
      PassUntil([] { return !EditorHoldsKeys(); }, 50);
      // The work saved: nothing is left unsaved for the next round.
      ASSERT_TRUE(main_->View().SaveEditorDatabase(dir_.File("data") + "/Veltrane.dat"));
      ASSERT_FALSE(ed.authored.Dirty());
    } else {
      EXPECT_EQ(questions, 0);
      EXPECT_TRUE(QuitRequested()) << "the close did not end the program after the dialog";
      EXPECT_FALSE(going) << "the loop went on after the close";
    }
  }
}

// The window's close box pressed while one of the editor's own windows is up (the command editor,
// the import tool) with unsaved work: the window closes as cancelled first (the command editor's
// command is as it was before it opened), then the question comes alone; its Cancel (Esc) leaves
// the editor running with no window of the editor's left up.
TEST_F(EditorDialogs, TheCloseBoxClosesTheEditorsWindowsAsCancelledBeforeItAsks) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  BoxPage& page = ed.m_GameView.m_BoxList.Page();
  auto currentCode = [&] {
    const EVENT_CMD* c = CommandAt(gd, gd.curScene(), gd.curBox(), gd.curCommand());
    return c ? int(c->code) : -1;
  };
  auto typeSceneName = [&] {
    auto* name = static_cast<CEdit*>(ed.m_GameView.m_SceneList.Page().GetDlgItem(IDC_SCENE_NAME));
    ASSERT_NE(name, nullptr);
    name->UserType(name->GetWindowText() + "x");
  };
  struct Case {
    const char* what;
    std::function<CWnd&()> open;  // opens the window and makes an unsaved edit
  } cases[] = {
      {"the command editor",
       [&]() -> CWnd& {
         ed.m_GameView.LayerTab().UserSelect(0);
         Frames(2);
         typeSceneName();  // unsaved work the command editor's cancel leaves
         ed.m_GameView.LayerTab().UserSelect(2);  // the event layer: the BOX page and its commands
         Frames(2);
         // A double click on command row 1.
         page.Commands().OnLButtonDblClk(POINT{20, kPropertyRowHeight + kPropertyRowHeight / 2});
         // An edit in it: the command becomes 等待按鍵.
         if (CComboBox* kind = page.Events().Combo(1108)) kind->UserSelect(1);
         EXPECT_EQ(currentCode(), CMD_WAIT_CLICK);
         return page.Events();
       }},
      {"the import tool",
       [&]() -> CWnd& {
         ed.m_GameView.LayerTab().UserSelect(0);
         gd.inputMode = MODE_TOOL;
         gd.inputCode = TOOL_IMPORT;
         Frames(2);
         typeSceneName();
         return ed.m_GameView.m_Database;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWnd& window = c.open();
    Frames(2);
    ASSERT_TRUE(window.IsShownOnScreen()) << "the window did not open";
    ASSERT_TRUE(ed.authored.Dirty()) << "the edit left nothing unsaved";
    int questions = 0;
    bool upAtQuestion = false;
    Watch([&] {
      RECT save{};
      if (!Drawn() || !EditorDialogItemRect("存檔", &save) || questions > 0) return;
      ++questions;
      upAtQuestion = window.IsShownOnScreen();
      Key(VK_ESCAPE);
    });
    Ceiling ceiling;
    PostMessageA(window_, WM_CLOSE, 0, 0);
    bool going = true;
    for (int i = 0; i < 20 && going && questions == 0; ++i) going = main_->LoopPass();
    PassUntil([] { return !EditorHoldsKeys() && !EditorDialogOpen(); }, 100);
    for (int i = 0; i < 5 && going; ++i) going = main_->LoopPass();
    EXPECT_FALSE(ceiling.fired);
    EXPECT_EQ(questions, 1) << "the close did not ask about the unsaved work";
    EXPECT_FALSE(upAtQuestion) << "the question came over the window still up";
    EXPECT_TRUE(going) << "the question's Cancel ended the editor";
    EXPECT_FALSE(QuitRequested());
    EXPECT_FALSE(window.IsWindowVisible()) << "the window stayed up after the question's Cancel";
    EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE)) << "the window's Cancel left a request posted";
    EXPECT_TRUE(ed.authored.Dirty());
    if (&window == &page.Events()) {
      EXPECT_NE(currentCode(), CMD_WAIT_CLICK) << "the command editor's command stayed written";
    }
  }
}

// The loop's input with the pointer where the test's messages put it (the offscreen window has no
// pointer of its own).
class PointerInput : public LoopInput {
 public:
  PointerInput(LoopInput* real, HWND window) : real_(real), window_(window) {}
  bool Fetch(MSG* msg, bool wait) override { return real_->Fetch(msg, wait); }
  POINT CursorPos() override {
    POINT p = at;
    ClientToScreen(window_, &p);
    return p;
  }
  void SetCursorPos(POINT) override {}
  bool KeyHeld(int virtualKey) override { return real_->KeyHeld(virtualKey); }
  bool Waiting(UINT message) override { return real_->Waiting(message); }
  POINT at{0, 0};  // the window's client pixels

 private:
  LoopInput* real_;
  HWND window_;
};

// A click on a button of the editor's questions (press, a pause, release, over the 3-D view)
// answers the question and reaches nothing behind it: the game's input sees no press, during the
// dialog nor after it, and while the question is over the view the game sees no pointer there (no
// hover, no cursor of its own under the dialog); once it is gone the view has the pointer again.
TEST_F(EditorDialogs, AClickOnAQuestionsButtonDoesNotReachTheGame) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  GameView& view = main_->View();
  LoopInput* real = view.m_Input;
  PointerInput pointer(real, window_);
  view.m_Input = &pointer;
  struct Restore {
    GameView& v;
    LoopInput* input;
    ~Restore() { v.m_Input = input; }
  } restore{view, real};
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  auto inView = [&](POINT c) { return c.x >= 0 && c.y >= 0 && c.x < v.right - v.left && c.y < v.bottom - v.top; };
  struct Case {
    const char* button;
    std::function<int()> ask;
    int answer;
  } cases[] = {
      {"取消", [] { return int(Modal().SaveChanges("資料已修改,尚未存檔。要先存檔嗎?", "")); }, ModalService::kCancel},
      {"不存檔", [] { return int(Modal().SaveChanges("資料已修改,尚未存檔。要先存檔嗎?", "")); }, ModalService::kDiscard},
      {"存檔", [] { return int(Modal().SaveChanges("資料已修改,尚未存檔。要先存檔嗎?", "")); }, ModalService::kSave},
      {"否", [] { return Modal().YesNo("要取代它嗎?", "確認") ? 1 : 0; }, 0},
      {"是", [] { return Modal().YesNo("要取代它嗎?", "確認") ? 1 : 0; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    bool reached = false;
    std::string seen;
    auto look = [&] {
      if (view.m_LeftDown != 0 || (gd.inputFlags & 0x100) != 0 || gd.inputMode == MODE_ACTION) {
        reached = true;
        seen = "left=" + std::to_string(view.m_LeftDown) + " flags=" + std::to_string(gd.inputFlags) +
               " mode=" + std::to_string(gd.inputMode);
      }
    };
    int stage = 0;
    uint64_t mark = 0;
    POINT p{};
    bool pointerSeen = false;
    Watch([&] {
      look();
      RECT b{};
      if (!Drawn() || !EditorDialogItemRect(c.button, &b)) return;
      p = Centre(b);
      if (stage > 0) pointerSeen = pointerSeen || inView(view.GetCursorPoint());
      if (stage == 0) {
        Move(p);
        pointer.at = p;
        mark = main_->m_FrameCount;
        stage = 1;
      } else if (stage == 1 && main_->m_FrameCount > mark + 1) {
        Press(p);
        mark = main_->m_FrameCount;
        stage = 2;
      } else if (stage == 2 && main_->m_FrameCount >= mark + 2) {
        Release(p);
        stage = 3;
      }
    });
    Ceiling ceiling;
    const int answer = c.ask();
    EXPECT_FALSE(ceiling.fired);
    EXPECT_EQ(answer, c.answer);
    ASSERT_TRUE(p.x > v.left && p.x < v.right && p.y > v.top && p.y < v.bottom) << "the button is not over the view";
    for (int i = 0; i < 10; ++i) {
      main_->LoopPass();
      look();
    }
    EXPECT_FALSE(reached) << "the click on " << c.button << " reached the game: " << seen;
    EXPECT_FALSE(pointerSeen) << "the game saw the pointer under the question";
    const POINT after = view.GetCursorPoint();
    EXPECT_TRUE(inView(after)) << "without the question the view has no pointer: " << after.x << "," << after.y;
    PassUntil([] { return !EditorHoldsKeys(); }, 50);
  }
}

// The file dialogs keep their size and their places whatever the folder: with a folder of 250
// characters the folder field and the buttons stand where they stand with a short one, inside the
// dialog, and the dialog inside the window.
TEST_F(EditorDialogs, TheFileDialogsStayWholeWithALongFolder) {
  Start();
  Frames(3);
  // A folder whose path is 250 characters long.
  std::string longDir = dir_.Path();
  while (250 - longDir.size() > 61) longDir += "/" + std::string(60, 'd');
  const size_t rest = 250 - longDir.size();
  if (rest == 1) longDir += "e";
  else longDir += "/" + std::string(rest - 1, 'f');
  ASSERT_EQ(longDir.size(), 250u);
  std::filesystem::create_directories(longDir);
  std::filesystem::copy_file(dir_.File("data") + "/Veltrane.dat", longDir + "/Veltrane.dat");
  const std::string shortDir = dir_.File("data");
  struct Shown {
    RECT dialog{}, ok{}, cancel{}, folder{};
  };
  auto show = [&](bool save, const std::string& folder) {
    Shown s;
    bool left = false;
    Watch([&] {
      if (!Drawn() || left) return;
      EditorDialogRect(&s.dialog);
      EditorDialogItemRect("確定", &s.ok);
      EditorDialogItemRect("取消", &s.cancel);
      EditorDialogItemRect("##folder", &s.folder);
      Key(VK_ESCAPE);
      left = true;
    });
    Ceiling ceiling;
    std::string path = folder + "/Veltrane.dat";
    if (save) Modal().SaveFile("", "Dat File(*.dat)|*.dat||", &path);
    else Modal().OpenFile("", "Dat File(*.dat)|*.dat||", &path);
    EXPECT_FALSE(ceiling.fired);
    PassUntil([] { return !EditorHoldsKeys(); }, 50);
    return s;
  };
  const RECT window{0, 0, kEditorWidth, kEditorHeight};
  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    const Shown a = show(save, shortDir), b = show(save, longDir);
    EXPECT_TRUE(Inside(b.dialog, window)) << Text(b.dialog);
    for (const RECT* r : {&b.ok, &b.cancel, &b.folder}) EXPECT_TRUE(Inside(*r, b.dialog)) << Text(*r) << " in " << Text(b.dialog);
    EXPECT_EQ(Text(b.dialog), Text(a.dialog)) << "the long folder changed the dialog's size";
    EXPECT_EQ(Text(b.ok), Text(a.ok));
    EXPECT_EQ(Text(b.cancel), Text(a.cancel));
    EXPECT_EQ(Text(b.folder), Text(a.folder));
  }
}

// The question before a save over a file another program changed names the file: with a folder of
// 250 characters it stands inside the window, its text broken into lines that stand whole inside
// it (the library would make a dialog no wider than the window and cut its lines at the edge), its
// buttons inside it.
TEST_F(EditorDialogs, AQuestionNamingALongPathStandsInsideTheWindow) {
  Start();
  Frames(3);
  const std::string folder = LongFolder(250);
  ASSERT_EQ(folder.size(), 250u);
  const std::string file = folder + "/Veltrane.dat";
  GameView& view = main_->View();
  ASSERT_TRUE(view.SaveEditorDatabase(file));
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('X');
  }
  RECT dialog{}, text{}, yes{}, no{};
  bool seen = false, textSeen = false;
  Watch([&] {
    if (!Drawn() || seen) return;
    EditorDialogRect(&dialog);
    textSeen = EditorDialogItemRect("##text", &text);
    EditorDialogItemRect("是", &yes);
    EditorDialogItemRect("否", &no);
    Key(VK_ESCAPE);
    seen = true;
  });
  Ceiling ceiling;
  EXPECT_FALSE(view.SaveEditorDatabase(file));
  EXPECT_FALSE(ceiling.fired);
  ASSERT_TRUE(seen) << "no question was asked";
  const RECT window{0, 0, kEditorWidth, kEditorHeight};
  EXPECT_TRUE(Inside(dialog, window)) << Text(dialog);
  EXPECT_LT(dialog.right - dialog.left, kEditorWidth - 100) << "a dialog as wide as the window: " << Text(dialog);
  ASSERT_TRUE(textSeen) << "the dialog's text was not drawn";
  EXPECT_TRUE(Inside(text, dialog)) << Text(text) << " in " << Text(dialog);
  EXPECT_TRUE(Inside(yes, dialog)) << Text(yes) << " in " << Text(dialog);
  EXPECT_TRUE(Inside(no, dialog)) << Text(no) << " in " << Text(dialog);
  PassUntil([] { return !EditorHoldsKeys(); }, 50);
}

}  // namespace
