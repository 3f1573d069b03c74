/*
 * Checks how the engine picks a display mode and depth format, and how it keeps its device through
 * loss, reset, mode change and closing. The table tests describe an adapter to the recording
 * backend, create a Direct3D object by hand and let the engine enumerate it without a device. The
 * other tests start the engine fully and then read the recorded calls, the log or the engine's
 * fields. Time comes from a fake clock, so times are exact, and the pause and timer tests depend
 * on state shared by the whole process.
 */
#include <atomic>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace enginetest {
namespace {

D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f, UINT refresh = 60) {
  D3DDISPLAYMODE m;
  m.Width = w;
  m.Height = h;
  m.RefreshRate = refresh;
  m.Format = f;
  return m;
}

// Fills the device table without starting the engine, so a test can state exactly which modes
// exist.
class DeviceTableTest : public EngineTest {
 protected:
  // Builds the engine's device table on an adapter with these modes.
  bool Table(const std::vector<D3DDISPLAYMODE>& modes, SET_GAME settings) {
    // Starting from the default adapter changes only the modes and the desktop. It must be set
    // before the Direct3D object is created and asked for its modes.
    qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
    adapter.modes = modes;
    adapter.desktop = Mode(1280, 1024, D3DFMT_X8R8G8B8);
    qv::rec::SetAdapter(adapter);
    engine_->m_Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    engine_->m_GameSettings = settings;
    // These limits are normally in place before enumeration; here they are set by hand because
    // Init is not run.
    engine_->m_UseDepthBuffer = 1;
    engine_->m_MinDepthBits = 16;
    engine_->m_MinStencilBits = 4;
    const bool ok = engine_->GetDirectXMode(settings);
    engine_->m_Direct3D->Release();
    // The pointer is cleared after the release, so the engine keeps no dangling object and the
    // next call can create another.
    engine_->m_Direct3D = nullptr;
    return ok;
  }
  // Follows the indices the mode choice left behind. The reference shows the table as it is now,
  // so the next call of Table changes what it refers to.
  const MODE_RECORD& Current() const {
    const DEVICE_RECORD& d = engine_->m_Adapters[0].devices[0];
    return d.modes[d.currentMode];
  }
};

TEST_F(DeviceTableTest, ModeChoiceTable) {
  // Formats sort by number, highest first, and D3DFMT_R5G6B5 is 23 while D3DFMT_X8R8G8B8 is 22.
  // The sorted table therefore starts with the 16-bit modes 640 x 480 and 1024 x 768, followed by
  // the four 32-bit modes from the smallest width up.
  const std::vector<D3DDISPLAYMODE> modes = {
      Mode(640, 480, D3DFMT_R5G6B5),   Mode(640, 480, D3DFMT_X8R8G8B8),
      Mode(1024, 768, D3DFMT_R5G6B5),  Mode(1024, 768, D3DFMT_X8R8G8B8),
      Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_X8R8G8B8),
  };
  struct Case {
    SET_GAME settings;
    UINT width, height;
    D3DFORMAT format;
  } cases[] = {
      {Settings(1024, 768, 32, 1), 1024, 768, D3DFMT_X8R8G8B8},
      // 24 bits without an R8G8B8 mode: the last mode of that size (formats sort high first).
      {Settings(1024, 768, 24, 1), 1024, 768, D3DFMT_X8R8G8B8},
      {Settings(1024, 768, 16, 1), 1024, 768, D3DFMT_R5G6B5},
      // A size the adapter lacks: mode 0, the smallest mode of the highest format number.
      {Settings(1600, 1200, 32, 1), 640, 480, D3DFMT_R5G6B5},
      // Windowed: a 16-bit mode of the size whatever the colour bits.
      {Settings(640, 480, 32, 0), 640, 480, D3DFMT_R5G6B5},
      {Settings(800, 600, 16, 0), 800, 600, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Table(modes, c.settings));
    EXPECT_EQ(Current().width, c.width) << c.settings.width << " " << c.settings.colorBits;
    EXPECT_EQ(Current().height, c.height);
    EXPECT_EQ(Current().format, c.format) << c.settings.width << " " << c.settings.colorBits;
  }
  // The checks from here on look at the table left by the sixth case. One adapter and six modes
  // show that each pass builds the table anew instead of adding to it.
  EXPECT_EQ(engine_->m_AdapterCount, 1u);
  EXPECT_EQ(engine_->m_Windowed, 1);
  const DEVICE_RECORD& hal = engine_->m_Adapters[0].devices[0];
  EXPECT_EQ(hal.deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(hal.modeCount, 6u);
  EXPECT_TRUE(hal.windowed);
}

TEST_F(DeviceTableTest, ModesBelow640x480AreLeftOutAndRefreshRatesMerge) {
  // The first two modes miss the limit by one line and one column. The other two differ only in
  // refresh rate and share one entry.
  std::vector<D3DDISPLAYMODE> modes = {
      Mode(640, 479, D3DFMT_X8R8G8B8), Mode(639, 480, D3DFMT_X8R8G8B8),
      Mode(640, 480, D3DFMT_X8R8G8B8, 60), Mode(640, 480, D3DFMT_X8R8G8B8, 75),
  };
  ASSERT_TRUE(Table(modes, Settings(640, 480, 32, 1)));
  EXPECT_EQ(engine_->m_Adapters[0].devices[0].modeCount, 1u);
}

TEST_F(DeviceTableTest, FrameworkTableKeepsItsLimits) {
  // 120 sizes and 25 formats: the table keeps 100 modes; nothing overflows.
  std::vector<D3DDISPLAYMODE> modes;
  modes.push_back(Mode(640, 399, D3DFMT_X8R8G8B8));
  modes.push_back(Mode(640, 400, D3DFMT_X8R8G8B8));
  for (UINT i = 0; i < 120; ++i) modes.push_back(Mode(700 + i, 500, D3DFMT_X8R8G8B8));
  // Each of these modes has a format number of its own, which also strains the list of distinct
  // formats.
  for (int f = 0; f < 25; ++f) modes.push_back(Mode(2000, 1500, static_cast<D3DFORMAT>(100 + f)));
  qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
  adapter.modes = modes;
  adapter.desktop = Mode(1280, 1024, D3DFMT_X8R8G8B8);
  qv::rec::SetAdapter(adapter);
  engine_->m_Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  // This path has a lower height limit than the one above: 400 lines instead of 480. Of the 147
  // modes offered, 146 are large enough, well over the 100 that fit.
  EXPECT_EQ(engine_->EnumerateDevices(), S_OK);
  const DEVICE_RECORD& d = engine_->m_Adapters[0].devices[0];
  EXPECT_EQ(d.modeCount, 100u);
  EXPECT_EQ(d.modes[0].width, 640u);  // 640 x 400 is listed, 640 x 399 is not
  EXPECT_EQ(d.modes[0].height, 400u);
  engine_->m_Direct3D->Release();
  engine_->m_Direct3D = nullptr;
}

TEST(CompareModes, FormatDescendingThenWidthThenHeight) {
  // The fourth and fifth fields play no part in the order, so they get fixed values.
  auto m = [](UINT w, UINT h, D3DFORMAT f) { return MODE_RECORD{w, h, f, 0, D3DFMT_UNKNOWN}; };
  struct Case {
    MODE_RECORD a, b;
    int result;
  } cases[] = {
      {m(640, 480, D3DFMT_X8R8G8B8), m(640, 480, D3DFMT_R5G6B5), 1},
      {m(640, 480, D3DFMT_R5G6B5), m(640, 480, D3DFMT_X8R8G8B8), -1},
      {m(640, 480, D3DFMT_A8R8G8B8), m(800, 600, D3DFMT_A8R8G8B8), -1},
      {m(800, 600, D3DFMT_A8R8G8B8), m(800, 480, D3DFMT_A8R8G8B8), 1},
      {m(800, 600, D3DFMT_A8R8G8B8), m(800, 600, D3DFMT_A8R8G8B8), 0},
  };
  // The function takes two pointers and returns a sign, as qsort expects. A result of 1 puts the
  // first mode after the second, so the lower format number goes last.
  for (const Case& c : cases) EXPECT_EQ(RENDER_FRAMEWORK::CompareModes(&c.a, &c.b), c.result);
}

// The minimum bits are lower limits, not exact demands: 4 stencil bits may be met by a format with
// 8. Choosing needs only the Direct3D object, not a device.
TEST_F(EngineTest, DepthStencilChoiceFollowsTheMinimumBits) {
  engine_->m_Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  struct Case {
    DWORD depth, stencil;
    std::vector<D3DFORMAT> allowed;
  } cases[] = {
      {16, 4, {D3DFMT_D24S8, D3DFMT_D24X4S4}},
      {16, 0, {D3DFMT_D16}},
      {24, 8, {D3DFMT_D24S8}},
  };
  for (const Case& c : cases) {
    engine_->m_MinDepthBits = c.depth;
    engine_->m_MinStencilBits = c.stencil;
    D3DFORMAT f = D3DFMT_UNKNOWN;
    ASSERT_TRUE(engine_->PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &f));
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), f), c.allowed.end()) << f;
  }
  // No depth format has 40 bits, so the search must fail and say so.
  engine_->m_MinDepthBits = 40;
  D3DFORMAT f = D3DFMT_UNKNOWN;
  EXPECT_FALSE(engine_->PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &f));
  engine_->m_Direct3D->Release();
  engine_->m_Direct3D = nullptr;
}

TEST_F(EngineTest, ConfirmDeviceTable) {
  // Only the two fields that matter are filled and the rest stay 0. The two copies below each
  // spoil one of them, so a refusal can be traced to that field.
  D3DCAPS8 good{};
  good.VertexProcessingCaps = D3DVTXPCAPS_POSITIONALLIGHTS;
  good.VertexShaderVersion = D3DVS_VERSION(1, 1);
  D3DCAPS8 oldShader = good;
  oldShader.VertexShaderVersion = D3DVS_VERSION(1, 0);
  D3DCAPS8 noLights = good;
  noLights.VertexProcessingCaps = 0;
  struct Case {
    D3DCAPS8* caps;
    DWORD flags;
    bool accepted;
  } cases[] = {
      {&good, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, false},
      {&good, D3DCREATE_HARDWARE_VERTEXPROCESSING, true},
      {&good, D3DCREATE_MIXED_VERTEXPROCESSING, true},
      {&oldShader, D3DCREATE_HARDWARE_VERTEXPROCESSING, false},
      {&oldShader, D3DCREATE_SOFTWARE_VERTEXPROCESSING, true},
      {&noLights, D3DCREATE_MIXED_VERTEXPROCESSING, false},
      {&noLights, D3DCREATE_SOFTWARE_VERTEXPROCESSING, true},
  };
  // Hardware and mixed processing depend on the device's abilities, while software processing is
  // accepted even where they are lacking. A pure device is refused although its abilities are
  // good.
  for (const Case& c : cases) {
    EXPECT_EQ(SUCCEEDED(engine_->ConfirmDevice(c.caps, c.flags, D3DFMT_X8R8G8B8)), c.accepted)
        << std::hex << c.flags;
  }
}

// Records the order of the device-object hooks against the device's resets.
class HookedEngine : public QUORVEX {
 public:
  // Each entry is the hook's name and the number of resets the device had seen at that moment, so
  // "restore@1" means after the first reset.
  std::vector<std::string> order;
  HRESULT InvalidateDeviceObjects() override {
    order.push_back("invalidate@" + std::to_string(Resets()));
    // The base method still runs, so the engine behaves as usual while being watched.
    return QUORVEX::InvalidateDeviceObjects();
  }
  HRESULT RestoreDeviceObjects() override {
    order.push_back("restore@" + std::to_string(Resets()));
    return QUORVEX::RestoreDeviceObjects();
  }

 private:
  // The hooks may run while there is no device, and then the count is 0.
  size_t Resets() { return m_Device ? qv::rec::CallsNamed(m_Device, "Reset").size() : 0; }
};

TEST_F(EngineTest, NotResetDeviceIsResetAndStateComesBack) {
  // A 16-bit desktop under a 32-bit full-screen device.
  qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
  adapter.desktop.Format = D3DFMT_R5G6B5;
  qv::rec::SetAdapter(adapter);
  auto hooked = std::make_unique<HookedEngine>();
  ASSERT_TRUE(hooked->Init(nullptr, nullptr, nullptr, Settings(640, 480, 32, 1), CRect(), 0));
  IDirect3DDevice8* device = hooked->m_Device;
  // Drops whatever Init recorded, leaving only the hooks run by the reset.
  hooked->order.clear();
  // The camera and the depth state are moved off their defaults, so that finding the defaults
  // again proves the restore ran.
  hooked->m_CameraEye = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  ASSERT_EQ(hooked->m_PresentParams.BackBufferFormat, D3DFMT_X8R8G8B8);

  // A lost device cannot be reset yet, so the engine may only report 0 and must touch nothing.
  qv::rec::SetCooperativeLevel(device, D3DERR_DEVICELOST);
  EXPECT_EQ(hooked->TestCooperative(), 0);
  EXPECT_TRUE(qv::rec::CallsNamed(device, "Reset").empty());
  EXPECT_TRUE(hooked->order.empty());

  qv::rec::SetCooperativeLevel(device, D3DERR_DEVICENOTRESET);
  EXPECT_EQ(hooked->TestCooperative(), 0);
  // The order matters: Direct3D 8 refuses a reset while resources in the default pool are still
  // held, and new ones can be made only afterwards. The call still returns 0 although the reset
  // worked.
  EXPECT_EQ(hooked->order, (std::vector<std::string>{"invalidate@0", "restore@1"}));
  EXPECT_EQ(hooked->m_CameraEye, D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  EXPECT_EQ(hooked->m_CameraAt, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(State(device, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_USEW));
  // Full screen keeps its own back-buffer format through the reset (the desktop's is 16-bit).
  EXPECT_EQ(hooked->m_Windowed, 1);
  EXPECT_EQ(hooked->m_PresentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
  hooked->Close();
  // The fixture's own engine was never started, so after this Close no device at all may be left.
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
}

TEST_F(EngineTest, FlipPresentsAndStampsTheTime) {
  ASSERT_TRUE(Init());
  IDirect3DDevice8* device = engine_->m_Device;
  // The clock moves only when told to, so 500 ms after Init is exactly 0.5 seconds of application
  // time.
  clock_.Advance(500);
  engine_->Flip();
  EXPECT_FLOAT_EQ(engine_->m_FlipTime, 0.5f);
  clock_.Advance(250);
  engine_->Flip(640, 480, 1024, 768);
  EXPECT_FLOAT_EQ(engine_->m_FlipTime, 0.75f);
  const std::vector<qv::rec::Call> presents = qv::rec::CallsNamed(device, "Present");
  ASSERT_EQ(presents.size(), 2u);
  // The four numbers become the source and the destination rectangle of Present, in that order,
  // each from the origin.
  ASSERT_EQ(presents[1].rects.size(), 2u);
  EXPECT_EQ(presents[1].rects[0].right, 640);
  EXPECT_EQ(presents[1].rects[0].bottom, 480);
  EXPECT_EQ(presents[1].rects[1].right, 1024);
  EXPECT_EQ(presents[1].rects[1].bottom, 768);
  engine_->Close();
  // Without a device nothing happens.
  engine_->Flip();
}

// Pauses are counted: two calls with true need two with false before the engine is ready and the
// time runs again.
TEST_F(EngineTest, NestedPauseStopsAndStartsTheTimerOnce) {
  ASSERT_TRUE(Init());
  clock_.Advance(100);
  engine_->PauseApp(true);
  engine_->PauseApp(true);
  EXPECT_EQ(engine_->m_Ready, 0);
  // These 100 ms pass while paused and must not count: the final time is 0.1 + 0.1 = 0.2, not 0.3.
  clock_.Advance(100);
  engine_->PauseApp(false);
  EXPECT_EQ(engine_->m_Ready, 0);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.1f);  // still stopped
  engine_->PauseApp(false);
  EXPECT_EQ(engine_->m_Ready, 1);
  clock_.Advance(100);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.2f);
  // The counter is global, so a value left over would keep engines in later tests paused.
  EXPECT_EQ(g_PauseCount, 0);

  // A reset while the time stands still leaves one frame move to do.
  engine_->m_FrameMoving = 0;
  EXPECT_EQ(engine_->ResetEnvironment(), S_OK);
  EXPECT_EQ(engine_->m_SingleStep, 1);
  engine_->Close();
}

TEST_F(EngineTest, SmallDeviceQueries) {
  // Without a device the queries answer with fixed values instead of using a null pointer.
  EXPECT_EQ(engine_->GetDepth(), 0xFFFFFFFFu);
  EXPECT_EQ(engine_->GetDXTexture(), 0u);
  ASSERT_TRUE(Init(Settings(800, 600, 32, 1)));
  // Either format meets the minimum of 4 stencil bits, so the test does not depend on which is
  // tried first.
  EXPECT_TRUE(engine_->GetDepth() == D3DFMT_D24S8 || engine_->GetDepth() == D3DFMT_D24X4S4);
  EXPECT_GT(engine_->GetDXTexture(), 0u);
  int w = 0, h = 0, bits = 0, pitch = 0;
  engine_->GetDXSurface(w, h, bits, pitch);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(bits, 32);
  EXPECT_GE(pitch, 800);
  EXPECT_EQ(engine_->GetD3D_hWnd(true), engine_->m_FocusWindow);
  engine_->Close();
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

TEST_F(EngineTest, SetScreenSizeMakesTheDeviceAgain) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  // The log already has lines from Init, so the new ones are found by their offset from this
  // count.
  const size_t before = LogLines().size();
  // 800 x 600 in 32 bits with any depth format: found, the device is made for it.
  EXPECT_EQ(engine_->SetScreenSize(Settings(800, 600, 32, 1, 0)), 0);
  ASSERT_NE(engine_->m_Device, nullptr);
  EXPECT_EQ(engine_->m_BackBufferDesc.Width, 800u);
  EXPECT_EQ(engine_->m_PresentParams.SwapEffect, D3DSWAPEFFECT_DISCARD);
  const std::vector<std::string> log = LogLines();
  ASSERT_GT(log.size(), before + 3);
  EXPECT_EQ(log[before], "[ 尋找切換顯示模式 Start ]");
  EXPECT_EQ(log[before + 1], "目前使用 第 0 筆 ");
  EXPECT_NE(log[before + 2].find(" Bit (D3DFMT_"), std::string::npos);
  EXPECT_NE(log[before + 2].find(" (ZBuffer - D24"), std::string::npos);

  // Stencil bits 2 match no mode: the device is made again for the mode it had.
  EXPECT_EQ(engine_->SetScreenSize(Settings(1024, 768, 32, 1, 2)), 0);
  ASSERT_NE(engine_->m_Device, nullptr);
  EXPECT_EQ(engine_->m_BackBufferDesc.Width, 800u);
  engine_->Close();
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
}

// Four threads read the global timer while one of them stops and starts it and the main thread
// moves the clock. No thread may see the time run backwards or below 0.
TEST(ControlTimer, ManyThreadsReadAndStampTogether) {
  qv::FakeClock clock(1000);
  qv::ScopedClock scoped(&clock);
  ControlTimer(TIMER_RESET);
  std::vector<std::thread> threads;
  // Atomic because all threads count their failures in it; gtest checks are made only after they
  // have ended.
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&bad, t] {
      // Each thread compares with its own last reading, since readings of different threads have
      // no fixed order.
      float last = 0.0f;
      for (int i = 0; i < 2000; ++i) {
        if (t == 0 && i % 100 == 0) {
          ControlTimer(TIMER_STOP);
          ControlTimer(TIMER_START);
        }
        const float now = ControlTimer(TIMER_GETAPPTIME);
        if (now < last || now < 0.0f) ++bad;
        last = now;
      }
    });
  }
  for (int i = 0; i < 200; ++i) clock.AdvanceMicroseconds(50);
  // All threads must end before the count is read and before the clock and the counter they use go
  // out of scope.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace enginetest
