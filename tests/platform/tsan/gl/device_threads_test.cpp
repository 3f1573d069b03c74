// Two threads taking turns on one OpenGL device: each clears, draws a quad and presents with the
// context, then lets go of it for the other. Built with ThreadSanitizer (label tsan).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "win32/window.h"
#include "fixtures/device_params.h"

namespace {

struct TLVertex {  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  DWORD color;
};
constexpr DWORD kFvfTL = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class DeviceThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d_) GTEST_SKIP() << "no video driver";
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(32, 32, D3DFMT_UNKNOWN, true);
    const HRESULT hr =
        d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_);
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(hr, D3D_OK);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }
  void TearDown() override {
    if (dev_) { EXPECT_EQ(dev_->Release(), 0u); }
    if (d3d_) d3d_->Release();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // One frame: clear to `back`, a quad of `quad` over the left half, present; then the two pixels
  // read back from the back buffer.
  void Frame(DWORD back, DWORD quad, DWORD* left, DWORD* right) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, back, 1.0f, 0);
    dev_->BeginScene();
    const TLVertex v[4] = {{0, 0, 0.5f, 1, quad}, {16, 0, 0.5f, 1, quad}, {0, 32, 0.5f, 1, quad},
                           {16, 32, 0.5f, 1, quad}};
    dev_->SetVertexShader(kFvfTL);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
    dev_->EndScene();
    IDirect3DSurface8* surface = nullptr;
    *left = *right = 0;
    if (dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) == D3D_OK) {
      D3DLOCKED_RECT lr{};
      if (surface->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + 16 * lr.Pitch);
        *left = row[4] & 0xFFFFFF;
        *right = row[28] & 0xFFFFFF;
        surface->UnlockRect();
      }
      surface->Release();
    }
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* dev_ = nullptr;
};

TEST_F(DeviceThreads, TurnsWithTheContextHandedOverGiveEachThreadsFrames) {
  constexpr int kRounds = 12;
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;  // even: this thread, odd: the other
  std::vector<DWORD> mine(2 * kRounds), theirs(2 * kRounds);

  // This thread made the device and holds the context: it gives it up before the first turn.
  qv::ReleaseCurrentGLContext();
  std::thread other([&] {
    for (int r = 0; r < kRounds; ++r) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return turn == 2 * r + 1; });
      Frame(0xFF0000FF, 0xFF00FF00, &theirs[2 * r], &theirs[2 * r + 1]);
      qv::ReleaseCurrentGLContext();
      ++turn;
      cv.notify_all();
    }
    qv::EndThreadGraphics();
  });
  for (int r = 0; r < kRounds; ++r) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return turn == 2 * r; });
    Frame(0xFFFF0000, 0xFFFFFFFF, &mine[2 * r], &mine[2 * r + 1]);
    qv::ReleaseCurrentGLContext();
    ++turn;
    cv.notify_all();
  }
  other.join();
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(mine[2 * r], 0xFFFFFFu);      // its quad
    EXPECT_EQ(mine[2 * r + 1], 0xFF0000u);  // its clear
    EXPECT_EQ(theirs[2 * r], 0x00FF00u);
    EXPECT_EQ(theirs[2 * r + 1], 0x0000FFu);
  }
}

}  // namespace
