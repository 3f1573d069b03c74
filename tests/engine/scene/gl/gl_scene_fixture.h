// Scene-drawing tests on the OpenGL device: a small windowed engine with its shared buffers, and
// the back buffer read back as 0xRRGGBB values, top row first.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "d3dx8/d3dx8tex.h"
#include "engine/scene/scene_fixture.h"

namespace enginetest {

class GlSceneTest : public SceneTest {
 protected:
  void SetUp() override { qv::SetDeviceBackend(qv::DeviceBackend::OpenGL); }
  void TearDown() override {
    SceneTest::TearDown();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  void StartGl(int width, int height) {
    StartEngine(Settings(width, height, 32, 0));
    ASSERT_NE(device_, nullptr) << ::testing::PrintToString(LogLines());
  }

  struct Frame {
    int width = 0, height = 0;
    std::vector<DWORD> rgb;
    DWORD At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  };

  Frame ReadBack() {
    Frame f;
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    if (!back) return f;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    f.width = static_cast<int>(desc.Width);
    f.height = static_cast<int>(desc.Height);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < f.height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (int x = 0; x < f.width; ++x)
        f.rgb.push_back((DWORD(row[x * 4 + 2]) << 16) | (DWORD(row[x * 4 + 1]) << 8) | row[x * 4]);
    }
    back->UnlockRect();
    // QV_SCENE_DUMP=folder saves each frame read as a BMP picture to look at.
    if (const char* folder = std::getenv("QV_SCENE_DUMP")) {
      const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
      const std::string path = std::string(folder) + "/" + info->name() + "-" + std::to_string(dumps_++) + ".bmp";
      D3DXSaveSurfaceToFile(path.c_str(), D3DXIFF_BMP, back, nullptr, nullptr);
    }
    back->Release();
    return f;
  }

  int dumps_ = 0;
};

inline int Channel(DWORD rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

}  // namespace enginetest
