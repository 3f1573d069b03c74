// The program started for real on the OpenGL device in a copy of the sample game's folder, and
// the back buffer read back (QV_SCENE_DUMP=folder keeps each frame read as a PPM picture).
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/runtime/runtime_fixture.h"

namespace rttest {

class SampleGlTest : public RuntimeEnv {
 protected:
  void SetUp() override {
    std::filesystem::copy(QV_SAMPLE_DIR, dir_.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    WriteOptions(0, 0, 0);
    main_ = std::make_unique<MainDialog>();
    main_->m_GameView->m_Input = &input_;
    VIEW_OPTIONS options;
    options.windowed = true;
    ASSERT_TRUE(main_->OnInitDialog(nullptr, options));
    main_->BeginGameLoop();
  }
  void TearDown() override {
    if (main_) main_->DestroyWindow();
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  struct Frame {
    int width = 0, height = 0;
    std::vector<DWORD> rgb;
    DWORD At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    // How many different colours the frame holds, and how many pixels the commonest one covers.
    size_t Colours() const {
      std::map<DWORD, int> n;
      for (DWORD c : rgb) ++n[c];
      return n.size();
    }
    int LargestColour() const {
      std::map<DWORD, int> n;
      int largest = 0;
      for (DWORD c : rgb) largest = std::max(largest, ++n[c]);
      return largest;
    }
    // Pixels of the lower half that are (nearly) black.
    int DarkInLowerHalf() const {
      int dark = 0;
      for (int y = height / 2; y < height; ++y)
        for (int x = 0; x < width; ++x) dark += (At(x, y) & 0xF0F0F0) == 0 ? 1 : 0;
      return dark;
    }
  };
  // The back buffer as 0xRRGGBB values, top row first.
  Frame ReadBack(const char* name) {
    Frame f;
    IDirect3DSurface8* back = nullptr;
    IDirect3DDevice8* device = main_->View().m_Engine.m_Device;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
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
    back->Release();
    // The frame as read, top row first, as a PPM picture.
    if (const char* folder = std::getenv("QV_SCENE_DUMP")) {
      std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
      out << "P6\n" << f.width << " " << f.height << "\n255\n";
      for (DWORD c : f.rgb) out.put(char(c >> 16)).put(char(c >> 8)).put(char(c));
    }
    return f;
  }

  ScriptedInput input_;
  std::unique_ptr<MainDialog> main_;
};

}  // namespace rttest
