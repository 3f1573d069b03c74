// The loading transition on the OpenGL device: the worker draws with the device's context and
// the user-interface thread gets it back.
#include <chrono>
#include <thread>

#include "engine/core/engine_fixture.h"

namespace {

using enginetest::EngineTest;
using enginetest::Settings;

template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class GlWorkerTest : public EngineTest {
 protected:
  void SetUp() override { qv::SetDeviceBackend(qv::DeviceBackend::OpenGL); }
  void TearDown() override {
    engine_->CloseThread();
    if (engine_->GetD3DDevice8()) engine_->Close();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }
  IDirect3DDevice8* Device() { return engine_->GetD3DDevice8(); }
  std::vector<BYTE> BackPixel(int x, int y) {
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(Device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4;
    std::vector<BYTE> out(p, p + 4);
    back->UnlockRect();
    back->Release();
    return out;
  }
};

TEST_F(GlWorkerTest, TheWorkerDrawsWithTheContextAndGivesItBack) {
  ASSERT_TRUE(Init(Settings(160, 120, 32, 0)));
  ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0), D3D_OK);
  engine_->InitThread();
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 6; }));
  engine_->SetThread(3);
  // The passes reached the back buffer through the worker's context.
  const std::vector<BYTE> bright = BackPixel(80, 60);
  EXPECT_GE(bright[0], 0x40 + 9);
  // And this thread draws again.
  ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  const std::vector<BYTE> cleared = BackPixel(80, 60);
  EXPECT_EQ(cleared[0], 0x30);
  EXPECT_EQ(cleared[1], 0x20);
  EXPECT_EQ(cleared[2], 0x10);
}

}  // namespace
