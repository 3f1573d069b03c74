// The back buffer of a device read back as RGB pixels, top row first (saved as a PPM picture named
// `name` when QV_FRAME_DIR names a folder, for a person to look at).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"

namespace glshots {

struct Rgb {
  int r, g, b;
};

inline std::vector<Rgb> ReadBack(IDirect3DDevice8* device, const char* name, int* width, int* height) {
  IDirect3DSurface8* back = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
  if (!back) return {};
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  *width = static_cast<int>(desc.Width);
  *height = static_cast<int>(desc.Height);
  std::vector<Rgb> px(static_cast<size_t>(*width) * *height);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
  for (int y = 0; y < *height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    for (int x = 0; x < *width; ++x) px[y * *width + x] = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
  }
  back->UnlockRect();
  back->Release();
  if (const char* dir = std::getenv("QV_FRAME_DIR")) {
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", *width, *height);
      for (const Rgb& p : px) {
        const unsigned char c[3] = {BYTE(p.r), BYTE(p.g), BYTE(p.b)};
        std::fwrite(c, 1, 3, f);
      }
      std::fclose(f);
    }
  }
  return px;
}

}  // namespace glshots
