// Shared set-up of the program tests: a data folder of their own as working directory, the debug
// log and the settings inside it, the fake clock, the recording device backend, message boxes
// answered, and a main window started for real with scripted messages, cursor and keys.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/recording.h"
#include "fixtures/game_data_fixture.h"
#include "fixtures/scratch_dir.h"
#include "input/dinput.h"
#include "runtime/game_app.h"
#include "runtime/main_dialog.h"
#include "win32/clock.h"
#include "win32/msgbox.h"
#include "win32/settings.h"

namespace rttest {

// Messages, the cursor and held virtual keys, as the test sets them.
class ScriptedInput : public LoopInput {
 public:
  bool Fetch(MSG* msg, bool) override {
    if (queue.empty()) return false;
    *msg = queue.front();
    queue.pop_front();
    return true;
  }
  POINT CursorPos() override { return cursor; }
  void SetCursorPos(POINT p) override { cursor = p; }
  bool KeyHeld(int vk) override { return vk >= 0 && vk < 256 && held[vk]; }
  // A button's message was made where the scripted cursor stood when it was posted.
  bool ButtonPoint(const MSG& msg, POINT* screen) override {
    *screen = msg.pt;
    return true;
  }
  bool Waiting(UINT message) override {
    return std::any_of(queue.begin(), queue.end(), [message](const MSG& m) { return m.message == message; });
  }

  // Posting a button's press or release moves the button as the device tells it (KeyHeld), as a
  // real button is down from its press on, though the loop has not taken the message yet. A
  // message is stamped with the time it is posted, as the window system stamps its input.
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { PostAt(GetTickCount(), message, wParam, lParam); }
  void PostAt(DWORD time, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) held[VK_LBUTTON] = message == WM_LBUTTONDOWN;
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) held[VK_RBUTTON] = message == WM_RBUTTONDOWN;
    MSG m{};
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    m.pt = cursor;
    queue.push_back(m);
  }

  std::deque<MSG> queue;
  POINT cursor{0, 0};
  bool held[256] = {};
};

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path) {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof buffer) ? buffer : ".";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedCwd() { (void)chdir(old_.c_str()); }

 private:
  std::string old_;
};

// Writes the three option values (a negative value leaves that one out).
inline void WriteOptions(int mode, int music, int sound) {
  qv::SettingsStore& s = qv::UserSettings();
  const std::string key = "Software\\Ardentia\\Veltrane";
  s.DeleteValue(key, "mode");
  s.DeleteValue(key, "music");
  s.DeleteValue(key, "sound");
  if (mode >= 0) s.SetDword(key, "mode", static_cast<DWORD>(mode));
  if (music >= 0) s.SetDword(key, "music", static_cast<DWORD>(music));
  if (sound >= 0) s.SetDword(key, "sound", static_cast<DWORD>(sound));
  s.Save();
}

// The environment every program test runs in.
class RuntimeEnv : public ::testing::Test {
 protected:
  RuntimeEnv()
      : clock_(100000),
        scopedClock_(&clock_),
        dataEnv_(dir_),
        cwd_(dir_.Path()),
        runtimeDir_("XDG_RUNTIME_DIR", dir_.Path().c_str()) {
    clock_.SetAutoStep(1);
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    qv::ClearInjectedKeys();
    previousHook_ = qv::SetMessageBoxHook([](const char*, const char*, UINT) {
      ++s_messageBoxes;
      return IDOK;
    });
    s_messageBoxes = 0;
    cursorCountBefore_ = CursorCount();
  }
  // The cursor's show count (visible at 0 and above).
  static int CursorCount() {
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
  }
  int cursorCountBefore_ = 0;
  ~RuntimeEnv() override {
    qv::ClearInjectedKeys();
    qv::rec::ResetAll();
    qv::SetMessageBoxHook(previousHook_);
    ClearQuitRequest();
  }

  static inline int s_messageBoxes = 0;
  fixture::TempDir dir_;
  qv::FakeClock clock_;
  qv::ScopedClock scopedClock_;
  fixture::ScopedDataEnv dataEnv_;
  ScopedCwd cwd_;
  qvtest::ScopedEnv runtimeDir_;
  qv::MessageBoxHook previousHook_ = nullptr;
};

// A main window started on the recording backend (no window of its own), with scripted input.
class RuntimeTest : public RuntimeEnv {
 protected:
  void Start(int mode = 0, int music = 1, int sound = 1) {
    WriteOptions(mode, music, sound);
    main_ = std::make_unique<MainDialog>();
    main_->m_GameView->m_Input = &input_;
    VIEW_OPTIONS options;
    options.windowed = true;
    ASSERT_TRUE(main_->OnInitDialog(nullptr, options));
    main_->BeginGameLoop();
  }
  // The world on a map screen, keyboard on, no title.
  void EnterWorld() {
    GAME_DATA& g = gd();
    g.sessionFlag = 0;
    g.screen = 0;
    g.keyboardControl = 1;
    g.inputMode = MODE_IDLE;
    g.inputFlags = g.inputCode = g.inputArg = 0;
  }
  GameView& view() { return main_->View(); }
  QUORVEX& engine() { return main_->View().m_Engine; }
  GAME_DATA& gd() { return *main_->m_GameData; }
  IDirect3DDevice8* device() { return engine().m_Device; }

  ScriptedInput input_;
  std::unique_ptr<MainDialog> main_;
};

// A flat ground of '%' faces over -half..half in x and z at height y, and optionally a sun marker
// child "###" at `sun`, written by the engine's model writer to `path`.
inline bool WriteGroundScene(QUORVEX& engine, const std::string& path, float half, float y, bool withSun,
                             D3DXVECTOR3 sun = D3DXVECTOR3(0, 0, 0)) {
  QUORVEXOBJ_V20 model{};
  std::snprintf(model.name, sizeof model.name, "ground");
  model.keyCount = 1;
  model.keysPerSecond = 30;
  model.childCount = withSun ? 2 : 1;
  model.children = new CHILD_V20[model.childCount]();
  auto fill = [](CHILD_V20& c, const char* name, std::vector<D3DXVECTOR3> corners, D3DXMATRIX m) {
    std::snprintf(c.name, sizeof c.name, "%s", name);
    std::snprintf(c.name2, sizeof c.name2, "%s", name);
    c.meshIndex = -1;
    c.vertexCount = static_cast<int32_t>(corners.size());
    c.vertices = new MODEL_VERTEX[corners.size()]();
    for (size_t i = 0; i < corners.size(); ++i) {
      c.vertices[i].pos = corners[i];
      c.vertices[i].normal = D3DXVECTOR3(0, 1, 0);
      c.vertices[i].color = 0xFFFFFFFF;
    }
    c.faceCount = static_cast<int32_t>(corners.size()) - 2;
    c.faces = new WORD[c.faceCount][3];
    for (int f = 0; f < c.faceCount; ++f) {
      c.faces[f][0] = 0;
      c.faces[f][1] = static_cast<WORD>(f + 1);
      c.faces[f][2] = static_cast<WORD>(f + 2);
    }
    c.matrixMode = 0;
    c.matrices = new D3DXMATRIX[1];
    c.matrices[0] = m;
    c.boxMax = corners[0];
    c.boxMin = corners[0];
    for (const D3DXVECTOR3& p : corners) {
      c.boxMax = D3DXVECTOR3(std::max(c.boxMax.x, p.x), std::max(c.boxMax.y, p.y), std::max(c.boxMax.z, p.z));
      c.boxMin = D3DXVECTOR3(std::min(c.boxMin.x, p.x), std::min(c.boxMin.y, p.y), std::min(c.boxMin.z, p.z));
    }
  };
  D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  fill(model.children[0], "%ground",
       {D3DXVECTOR3(-half, y, -half), D3DXVECTOR3(-half, y, half), D3DXVECTOR3(half, y, half),
        D3DXVECTOR3(half, y, -half)},
       identity);
  if (withSun) {
    D3DXMATRIX at = identity;
    at._41 = sun.x;
    at._42 = sun.y;
    at._43 = sun.z;
    fill(model.children[1], "###sun", {D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0)}, at);
  }
  model.boxMax = D3DXVECTOR3(half, y, half);
  model.boxMin = D3DXVECTOR3(-half, y, -half);
  const bool saved = engine.Save(&model, path.c_str());
  engine.Close(&model);
  return saved;
}

}  // namespace rttest
