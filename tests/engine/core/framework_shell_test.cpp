#include <cmath>
#include <string>

#include "engine_fixture.h"
#include "win32/dialog.h"

namespace {

using enginetest::EngineTest;
using enginetest::Settings;

class ShellTest : public EngineTest {
 protected:
  ~ShellTest() override {
    qv::SetDialogRunner(nullptr);
    if (engine_->GetD3DDevice8()) engine_->Close();
  }
  IDirect3DDevice8* Device() { return engine_->GetD3DDevice8(); }
  size_t ViewSets() {
    size_t n = 0;
    for (const auto& c : qv::rec::CallsNamed(Device(), "SetTransform")) n += !c.args.empty() && c.args[0] == D3DTS_VIEW;
    return n;
  }
  size_t Presents() { return qv::rec::CallsNamed(Device(), "Present").size(); }
};

TEST_F(ShellTest, SingleStepMovesExactlyOneFrame) {
  ASSERT_TRUE(Init());
  engine_->m_FrameMoving = 1;
  engine_->HandleMessage(nullptr, WM_COMMAND, 40005, 0);
  EXPECT_EQ(engine_->m_FrameMoving, 0);
  EXPECT_EQ(engine_->m_SingleStep, 1);
  qv::rec::ClearCalls(Device());
  clock_.Advance(16);
  EXPECT_EQ(engine_->RenderEnvironmentFrame(), S_OK);
  clock_.Advance(16);
  EXPECT_EQ(engine_->RenderEnvironmentFrame(), S_OK);
  EXPECT_EQ(ViewSets(), 1u);
  EXPECT_EQ(Presents(), 2u);
  EXPECT_EQ(engine_->m_SingleStep, 0);
  // While stopped, a single step advances the time by a tenth of a second.
  const float before = ControlTimer(TIMER_GETAPPTIME);
  engine_->HandleMessage(nullptr, WM_COMMAND, 40005, 0);
  EXPECT_NEAR(ControlTimer(TIMER_GETAPPTIME) - before, 0.1f, 1e-4f);
  engine_->RenderEnvironmentFrame();
  EXPECT_EQ(ViewSets(), 2u);
}

TEST_F(ShellTest, FrameStatisticsNameTheModeDepthAndMultisampling) {
  ASSERT_TRUE(Init());
  ADAPTER_RECORD& ar = engine_->m_Adapters[0];
  engine_->m_CurrentAdapter = 0;
  ar.currentDevice = 0;
  ar.desktopMode.Format = D3DFMT_X8R8G8B8;
  ar.devices[0].currentMode = 0;
  ar.devices[0].modes[0].depthStencilFormat = D3DFMT_D24S8;
  ar.devices[0].windowedMultiSample = D3DMULTISAMPLE_NONE;
  ar.devices[0].fullscreenMultiSample = D3DMULTISAMPLE_NONE;
  engine_->m_UseDepthBuffer = 1;
  engine_->m_Windowed = 0;
  engine_->RenderEnvironmentFrame();
  clock_.Advance(1500);
  engine_->RenderEnvironmentFrame();
  std::string stats = engine_->m_FrameStats;
  const size_t at = stats.find(" fps ");
  ASSERT_NE(at, std::string::npos) << stats;
  EXPECT_EQ(stats.substr(at), " fps (640x480x32) (D24S8)");
  ar.devices[0].fullscreenMultiSample = D3DMULTISAMPLE_4_SAMPLES;
  ar.desktopMode.Format = D3DFMT_R5G6B5;
  engine_->RenderEnvironmentFrame();  // within the second: unchanged
  EXPECT_EQ(std::string(engine_->m_FrameStats), stats);
  clock_.Advance(1100);
  engine_->RenderEnvironmentFrame();
  stats = engine_->m_FrameStats;
  EXPECT_EQ(stats.substr(stats.find(" fps ")), " fps (640x480x16) (D24S8) (4x Multisample)");
}

TEST_F(ShellTest, ALostDeviceDrawsNothingAndNotResetResets) {
  ASSERT_TRUE(Init());
  qv::rec::ClearCalls(Device());
  qv::rec::SetCooperativeLevel(Device(), D3DERR_DEVICELOST);
  EXPECT_EQ(engine_->RenderEnvironmentFrame(), S_OK);
  EXPECT_EQ(Presents(), 0u);
  qv::rec::SetCooperativeLevel(Device(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(engine_->RenderEnvironmentFrame(), S_OK);
  EXPECT_EQ(qv::rec::CallsNamed(Device(), "Reset").size(), 1u);
  EXPECT_EQ(Presents(), 0u);
}

TEST_F(ShellTest, FullScreenIgnoresMaximiseAndClaimsTheClientArea) {
  engine_->m_Windowed = 0;
  EXPECT_EQ(engine_->HandleMessage(nullptr, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1);
  EXPECT_EQ(engine_->HandleMessage(nullptr, WM_NCHITTEST, 0, 0), HTCLIENT);
  engine_->m_Windowed = 1;
  EXPECT_EQ(engine_->HandleMessage(nullptr, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
  EXPECT_EQ(engine_->HandleMessage(nullptr, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
  MINMAXINFO info{};
  engine_->HandleMessage(nullptr, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 100);
  engine_->HandleMessage(nullptr, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(engine_->m_Active, 0);
  engine_->HandleMessage(nullptr, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_EQ(engine_->m_Active, 1);
}

void PressOk(HWND dialog) { qv::ClickButton(dialog, IDOK); }
void ChooseFullScreen(HWND dialog) {
  EXPECT_FALSE(qv::ControlEnabled(dialog, 1003));  // modes only in full screen
  qv::ClickButton(dialog, 1018);
  EXPECT_TRUE(qv::ControlEnabled(dialog, 1003));
  EXPECT_FALSE(qv::ComboItems(dialog, 1003).empty());
  EXPECT_EQ(qv::ComboItems(dialog, 1005).front(), "none");
  qv::ClickButton(dialog, IDOK);
}

TEST_F(ShellTest, DeviceDialogOkWithTheSameChoiceChangesNothing) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 0)));
  ASSERT_EQ(engine_->EnumerateDevices(), S_OK);
  ADAPTER_RECORD& ar = engine_->m_Adapters[engine_->m_CurrentAdapter];
  ar.devices[ar.currentDevice].windowed = TRUE;
  engine_->m_Windowed = 1;
  IDirect3DDevice8* before = Device();
  qv::SetDialogRunner(PressOk);
  EXPECT_EQ(engine_->ChooseNewDevice(), S_OK);
  EXPECT_EQ(Device(), before);
  EXPECT_EQ(engine_->m_Windowed, 1);
}

TEST_F(ShellTest, DeviceDialogChoosingFullScreenRecreatesTheDevice) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 0)));
  ASSERT_EQ(engine_->EnumerateDevices(), S_OK);
  ADAPTER_RECORD& ar = engine_->m_Adapters[engine_->m_CurrentAdapter];
  ar.devices[ar.currentDevice].windowed = TRUE;
  engine_->m_Windowed = 1;
  engine_->m_FrameMoving = 0;
  qv::SetDialogRunner(ChooseFullScreen);
  EXPECT_EQ(engine_->ChooseNewDevice(), S_OK);
  EXPECT_EQ(engine_->m_Windowed, 0);
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(engine_->m_SingleStep, 1);
}

// The exported device choice runs the dialog; a new device gets the engine's render states and
// shared buffers made on it, and the time runs on. A choice that leaves no device closes the
// engine.
TEST_F(ShellTest, SelectNewDeviceMakesTheSharedBuffersForTheChosenDevice) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 0)));
  engine_->InitMesh();  // as the program does at start-up: buffers that hold the device
  ASSERT_EQ(engine_->EnumerateDevices(), S_OK);
  ADAPTER_RECORD& ar = engine_->m_Adapters[engine_->m_CurrentAdapter];
  ar.devices[ar.currentDevice].windowed = TRUE;
  engine_->m_Windowed = 1;
  engine_->m_FrameMoving = 1;
  // A mark left on the old device: a device made anew (even at the old one's address, which the
  // allocator may give again) has not seen it.
  constexpr DWORD kMark = 0x00123456;
  Device()->SetRenderState(D3DRS_AMBIENT, kMark);
  auto marked = [&] {
    for (const auto& c : qv::rec::CallsNamed(Device(), "SetRenderState"))
      if (c.args.size() == 2 && c.args[0] == D3DRS_AMBIENT && c.args[1] == kMark) return true;
    return false;
  };
  ASSERT_TRUE(marked());
  qv::SetDialogRunner(ChooseFullScreen);
  engine_->SelectNewDevice();
  ASSERT_NE(Device(), nullptr);
  EXPECT_FALSE(marked()) << "the old device kept";
  EXPECT_EQ(engine_->m_Windowed, 0);
  // The shared buffers were made on the new device.
  ASSERT_NE(engine_->m_LODIndexBuffer, nullptr);
  IDirect3DDevice8* owner = nullptr;
  engine_->m_LODIndexBuffer->GetDevice(&owner);
  EXPECT_EQ(owner, Device());
  if (owner) owner->Release();
  ASSERT_NE(engine_->m_ShadowQuadVB, nullptr);
  owner = nullptr;
  engine_->m_ShadowQuadVB->GetDevice(&owner);
  EXPECT_EQ(owner, Device());
  if (owner) owner->Release();
  // The time runs again.
  const float t = ControlTimer(TIMER_GETAPPTIME);
  clock_.Advance(100);
  EXPECT_NEAR(ControlTimer(TIMER_GETAPPTIME), t + 0.1f, 1e-4f);

  // Not ready: nothing happens.
  engine_->m_Ready = 0;
  IDirect3DDevice8* now = Device();
  engine_->SelectNewDevice();
  EXPECT_EQ(Device(), now);
  engine_->m_Ready = 1;

  // A choice whose device cannot be made: the engine is closed, no device is left.
  qv::SetDialogRunner(ChooseFullScreen);
  qv::rec::FailNext("CreateDevice", D3DERR_NOTAVAILABLE, 1000);
  engine_->SelectNewDevice();
  qv::rec::ClearFailures();
  EXPECT_EQ(Device(), nullptr);
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
}

TEST(ShellApp, CreateAppRunsTheLoopUntilExit) {
  qvtest::ScratchDir dir;
  enginetest::ScopedCwd cwd(dir.Path());
  qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  {
    RENDER_FRAMEWORK app;
    app.m_WindowTitle = "Shell";
    app.m_CreationWidth = 320;
    app.m_CreationHeight = 240;
    ASSERT_EQ(app.CreateApp(GetModuleHandleA(nullptr)), S_OK);
    ASSERT_NE(app.m_Window, nullptr);
    EXPECT_EQ(app.m_Ready, 1);
    EXPECT_EQ(app.m_ClientRect.right, 320);
    PostMessageA(app.m_Window, WM_COMMAND, 40006, 0);
    EXPECT_EQ(app.RunLoop(), 0);
    EXPECT_FALSE(IsWindow(app.m_Window));
    EXPECT_EQ(app.m_Device, nullptr);
  }
  qv::rec::ResetAll();
}

// A mode change puts the window back where it was saved, and in full screen the cursor is kept
// inside the window (also after a reset, as after a lost device); windowed it is free.
TEST(ShellApp, ModeChangesRestoreTheWindowAndKeepTheCursorInFullScreen) {
  qvtest::ScratchDir dir;
  enginetest::ScopedCwd cwd(dir.Path());
  qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  qv::MessageBoxHook oldHook = qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
  {
    RENDER_FRAMEWORK app;
    app.m_WindowTitle = "Shell";
    app.m_CreationWidth = 320;
    app.m_CreationHeight = 240;
    ASSERT_EQ(app.CreateApp(GetModuleHandleA(nullptr)), S_OK);
    ASSERT_EQ(app.m_Windowed, 1);
    const RECT saved = app.m_WindowBounds;
    ASSERT_GT(saved.right - saved.left, 0);
    auto windowRect = [&] {
      RECT r{};
      GetWindowRect(app.m_Window, &r);
      return r;
    };
    auto clip = [] {
      RECT r{};
      GetClipCursor(&r);
      return r;
    };
    auto same = [](const RECT& a, const RECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    auto moveAway = [&] { SetWindowPos(app.m_Window, nullptr, saved.left + 70, saved.top + 50, 100, 80, SWP_NOZORDER); };

    // To full screen: the cursor is confined to the window.
    ASSERT_EQ(app.SwitchFullScreen(), S_OK);
    ASSERT_EQ(app.m_Windowed, 0);
    EXPECT_TRUE(same(clip(), windowRect()));
    // A reset in full screen (a lost device) keeps it confined.
    ClipCursor(nullptr);
    ASSERT_EQ(app.ResetEnvironment(), S_OK);
    EXPECT_TRUE(same(clip(), windowRect()));
    // Back to a window: at its saved bounds, and the cursor free.
    moveAway();
    ASSERT_EQ(app.SwitchFullScreen(), S_OK);
    ASSERT_EQ(app.m_Windowed, 1);
    EXPECT_TRUE(same(windowRect(), saved));
    EXPECT_FALSE(same(clip(), windowRect()));
    // A device made anew for the window puts it back at its bounds as well.
    moveAway();
    ASSERT_EQ(app.ForceWindowMode(), S_OK);
    EXPECT_TRUE(same(windowRect(), saved));
    // A full-screen device made anew confines the cursor.
    ADAPTER_RECORD& ar = app.m_Adapters[app.m_CurrentAdapter];
    ar.devices[ar.currentDevice].windowed = FALSE;
    app.m_Windowed = 0;
    app.InvalidateDeviceObjects();
    app.DeleteDeviceObjects();
    app.m_Device->Release();
    app.m_Device = nullptr;
    ClipCursor(nullptr);
    ASSERT_EQ(app.InitEnvironment(), S_OK);
    EXPECT_TRUE(same(clip(), windowRect()));
    app.CleanupEnvironment();
    DestroyWindow(app.m_Window);
    ClipCursor(nullptr);
  }
  qv::SetMessageBoxHook(oldHook);
  qv::rec::ResetAll();
}

}  // namespace

namespace {

TEST_F(ShellTest, TheDefaultFrameMoveOrbitsTheOrigin) {
  engine_->m_Time = 2.0f;  // t = 1
  ASSERT_EQ(engine_->FrameMove(), S_OK);
  D3DXMATRIX want;
  const D3DXVECTOR3 eye(500.0f * std::sin(1.0f), 250.0f, 600.0f * engine_->FastCos(1.0f));
  const D3DXVECTOR3 at(0.0f, 4.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&want, &eye, &at, &up);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(engine_->m_ViewMatrix.m[r][c], want.m[r][c]);
}

}  // namespace
