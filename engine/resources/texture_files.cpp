// Screenshots and texture files: the save-slot thumbnail (DDS), JPEG screenshots, textures saved
// to image files, and resized copies of image files.
#include <cstring>
#include <functional>
#include <vector>

#include "d3dx8/d3dx8tex.h"
#include "d3dx8/image.h"
#include "quorvex.h"
#include "win32/paths.h"

namespace {

// Sizes the pixel stride for FrameToRGB. Formats not listed count as one byte, which does no harm
// there because their pixels are never decoded.
int BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8: return 2;
    default: return 1;
  }
}

}  // namespace

// Converts a locked frame to tightly packed R, G, B bytes, the layout WriteJPEGFile is given for
// three channels. rgb must hold width * height * 3 bytes. Rows are found through pitch, which can
// be larger than width times the pixel size.
void QUORVEX::FrameToRGB(D3DFORMAT format, const BYTE* bits, int pitch, int width, int height, BYTE* rgb) {
  const int bpp = BytesPerPixel(format);
  std::memset(rgb, 0, static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const BYTE* row = bits + static_cast<ptrdiff_t>(y) * pitch;
    BYTE* out = rgb + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, out += 3) {
      const BYTE* p = row + x * bpp;
      // Only 16-bit formats need the assembled little-endian word; the others are read byte by
      // byte.
      const unsigned v = bpp == 2 ? static_cast<unsigned>(p[0] | (p[1] << 8)) : 0;
      switch (format) {
        case D3DFMT_R8G8B8:
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          // Direct3D stores these formats as blue, green, red in memory, so the outer bytes swap.
          out[0] = p[2];
          out[1] = p[1];
          out[2] = p[0];
          break;
        case D3DFMT_R5G6B5:
          // Each field is moved to the top of its byte and the low bits stay zero, so full red
          // 0xF800 becomes 0xF8 (248), not 255.
          out[0] = static_cast<BYTE>((v >> 8) & 0xF8);
          out[1] = static_cast<BYTE>((v >> 3) & 0xFC);
          out[2] = static_cast<BYTE>((v << 3) & 0xFF);
          break;
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
          // The masks also drop the top bit, which is alpha or unused: 0x7C00 >> 7 gives 0xF8 for
          // full red.
          out[0] = static_cast<BYTE>((v >> 7) & 0xF8);
          out[1] = static_cast<BYTE>((v >> 2) & 0xF8);
          out[2] = static_cast<BYTE>((v << 3) & 0xFF);
          break;
        default: break;  // stays black
      }
    }
  }
}

// Returns a new[] block that the caller must free with delete[]. size is written only on success,
// so it means nothing after a null return.
BYTE* QUORVEX::WriteJPEGFile(const BYTE* pixels, int width, int height, int channels, DWORD* size, int quality) {
  if (!pixels || width <= 0 || height <= 0 || !size) return nullptr;
  // The encoder writes into a buffer that grows as it needs (a block of width x height x channels
  // bytes is too small for small or noisy pictures at high quality).
  std::vector<uint8_t> out;
  if (!qv::img::EncodeJpeg(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels, quality,
                           &out)) {
    return nullptr;
  }
  // The vector dies with this call, so the bytes move to a block the caller can own.
  BYTE* block = new BYTE[out.size()];
  std::memcpy(block, out.data(), out.size());
  *size = static_cast<DWORD>(out.size());
  return block;
}

namespace {

// The back buffer scaled to width x height in an image surface of its format (the caller releases
// it); null when the device cannot give one.
IDirect3DSurface8* ScaledBackBuffer(IDirect3DDevice8* device, int width, int height) {
  if (!device || width <= 0 || height <= 0) return nullptr;
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return nullptr;
  D3DSURFACE_DESC desc;
  IDirect3DSurface8* image = nullptr;
  // The image takes the back buffer's own format, so the copy only has to scale. An image surface
  // lives in system memory, where it can be read and saved even if the back buffer cannot be
  // locked.
  if (FAILED(back->GetDesc(&desc)) || FAILED(device->CreateImageSurface(width, height, desc.Format, &image))) {
    back->Release();
    return nullptr;
  }
  const RECT rect{0, 0, width, height};
  D3DXLoadSurfaceFromSurface(image, nullptr, &rect, back, nullptr, nullptr, D3DX_DEFAULT, 0);
  // GetBackBuffer added a reference, which has to be given back on each path; a held back buffer
  // would make a later device reset fail.
  back->Release();
  return image;
}

}  // namespace

// Writes the scaled back buffer straight to a file; the overload below does the same into memory.
bool QUORVEX::SaveDDS(const char* path, int width, int height) {
  if (!path) return false;
  IDirect3DSurface8* image = ScaledBackBuffer(m_Device, width, height);
  if (!image) return false;
  const bool ok = SUCCEEDED(D3DXSaveSurfaceToFile(path, D3DXIFF_DDS, image, nullptr, nullptr));
  image->Release();
  return ok;
}

// The image surface is released whether or not the save worked, since ScaledBackBuffer hands over
// its ownership.
bool QUORVEX::SaveDDS(std::vector<BYTE>* bytes, int width, int height) {
  if (!bytes) return false;
  IDirect3DSurface8* image = ScaledBackBuffer(m_Device, width, height);
  if (!image) return false;
  const bool ok = SUCCEEDED(D3DXSaveSurfaceToFileInMemory(bytes, D3DXIFF_DDS, image, nullptr, nullptr));
  image->Release();
  return ok;
}

// The picture is encoded completely in memory first, so a failed capture never touches a file
// already at path.
void QUORVEX::SaveJPEG(const char* path, int quality) {
  if (!path) return;
  std::vector<BYTE> bytes;
  if (SaveJPEG(&bytes, quality)) qv::WriteFileAtomic(path, bytes.data(), bytes.size());
}

// Two routes to the same result: the D3DX saver on the back buffer itself, then, if that fails, a
// manual lock, FrameToRGB and WriteJPEGFile. quality reaches only the second route.
bool QUORVEX::SaveJPEG(std::vector<BYTE>* bytes, int quality) {
  // A call made while another capture is running returns false instead of nesting.
  if (m_SavingJPEG || !bytes || !m_Device) return false;
  m_SavingJPEG = 1;
  // Clears the flag on every return below; a flag left set would block all later screenshots.
  struct Guard {
    BYTE& flag;
    ~Guard() { flag = 0; }
  } guard{m_SavingJPEG};
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    const bool encoded = SUCCEEDED(D3DXSaveSurfaceToFileInMemory(bytes, D3DXIFF_JPG, back, nullptr, nullptr));
    back->Release();
    // Cleared so that the second GetBackBuffer check cannot pass on the released pointer.
    back = nullptr;
    if (encoded) return true;
  }
  const int width = static_cast<int>(m_BackBufferDesc.Width), height = static_cast<int>(m_BackBufferDesc.Height);
  if (width <= 0 || height <= 0) return false;
  // Starts black, so if the back buffer cannot be locked the result is a black picture rather than
  // a failure.
  std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3, 0);
  if (SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    D3DLOCKED_RECT lr;
    D3DSURFACE_DESC d;
    // FrameToRGB reads width x height pixels without bounds checks, so the surface must be at
    // least that large.
    if (SUCCEEDED(back->GetDesc(&d)) && d.Width >= static_cast<UINT>(width) && d.Height >= static_cast<UINT>(height) &&
        SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      FrameToRGB(m_BackBufferDesc.Format, static_cast<const BYTE*>(lr.pBits), lr.Pitch, width, height, rgb.data());
      back->UnlockRect();
    }
    back->Release();
  }
  DWORD size = 0;
  BYTE* block = WriteJPEGFile(rgb.data(), width, height, 3, &size, quality);
  if (!block) return false;
  bytes->assign(block, block + size);
  delete[] block;
  return true;
}

// kind picks the first format to try: 0 BMP, 1 TGA, 2 JPG, 3 DDS. A failure moves on to the later
// ones only, so kind 1 may end as JPG or DDS but never as BMP. The path stays the same, so its
// extension may not match the contents.
bool QUORVEX::SaveTexture(int kind, const char* path, IDirect3DTexture8* texture) {
  static const D3DXIMAGE_FILEFORMAT kOrder[4] = {D3DXIFF_BMP, D3DXIFF_TGA, D3DXIFF_JPG, D3DXIFF_DDS};
  if (kind < 0 || kind > 3 || !path || !texture) return false;
  for (int k = kind; k < 4; ++k) {
    if (SUCCEEDED(D3DXSaveTextureToFile(path, kOrder[k], texture, nullptr))) return true;
  }
  return false;
}

namespace {

// Source image file at its own size into a new size, written in the source's file format.
void ResizeImageFile(IDirect3DDevice8* device, const char* source, const char* target,
                     const std::function<bool(UINT, UINT, UINT*, UINT*)>& newSize) {
  D3DXIMAGE_INFO info;
  // Cube and volume images are turned away here, because the code below handles plain 2D surfaces.
  if (!device || !source || !target || FAILED(D3DXGetImageInfoFromFile(source, &info)) ||
      info.ResourceType != D3DRTYPE_TEXTURE) {
    return;
  }
  UINT w = 0, h = 0;
  // newSize decides the target size from the source size; false or a zero side cancels the job
  // before anything is created or written.
  if (!newSize(info.Width, info.Height, &w, &h) || w == 0 || h == 0) return;
  IDirect3DTexture8* src = nullptr;
  IDirect3DTexture8* dst = nullptr;
  IDirect3DSurface8* s0 = nullptr;
  IDirect3DSurface8* d0 = nullptr;
  // The && chain stops at the first failure. Pointers not reached stay null, so the releases at
  // the end free just what was created.
  if (SUCCEEDED(D3DXCreateTextureFromFileEx(device, source, info.Width, info.Height, info.MipLevels, 0, info.Format,
                                            D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr,
                                            nullptr, &src)) &&
      SUCCEEDED(D3DXCreateTexture(device, w, h, info.MipLevels, 0, info.Format, D3DPOOL_SYSTEMMEM, &dst)) &&
      SUCCEEDED(src->GetSurfaceLevel(0, &s0)) && SUCCEEDED(dst->GetSurfaceLevel(0, &d0))) {
    const RECT rect{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    if (SUCCEEDED(D3DXLoadSurfaceFromSurface(d0, nullptr, &rect, s0, nullptr, nullptr, D3DX_FILTER_TRIANGLE, 0))) {
      D3DXSaveTextureToFile(target, info.ImageFileFormat, dst, nullptr);
    }
  }
  if (d0) d0->Release();
  if (s0) s0->Release();
  if (dst) dst->Release();
  if (src) src->Release();
}

}  // namespace

// Fixed target size, whatever the source measures. The three overloads differ only in the size
// rule they pass to ResizeImageFile.
void QUORVEX::ChangTexture(const char* source, const char* target, int width, int height) {
  ResizeImageFile(m_Device, source, target, [&](UINT, UINT, UINT* w, UINT* h) {
    if (width <= 0 || height <= 0) return false;
    *w = static_cast<UINT>(width);
    *h = static_cast<UINT>(height);
    return true;
  });
}

void QUORVEX::ChangTexture(const char* source, const char* target, float scale) {
  ResizeImageFile(m_Device, source, target, [&](UINT sw, UINT sh, UINT* w, UINT* h) {
    const float fw = sw * scale, fh = sh * scale;
    // Written as a negated range test so that NaN is rejected too, and done before the casts,
    // which are undefined for values outside UINT. Fractions are cut off: 75 * 0.5 gives 37.
    if (!(fw >= 1.0f && fh >= 1.0f && fw <= 16384.0f && fh <= 16384.0f)) return false;
    *w = static_cast<UINT>(fw);
    *h = static_cast<UINT>(fh);
    return true;
  });
}

void QUORVEX::ChangTexture(const char* source, const char* target, int mode) {
  ResizeImageFile(m_Device, source, target, [&](UINT sw, UINT sh, UINT* w, UINT* h) {
    switch (mode) {
      // A side of 1 halves to 0, which ResizeImageFile then refuses.
      case 0: *w = sw / 2; *h = sh / 2; return true;
      case 1:
        // One side over 256 is enough: 512x64 becomes 256x32, while 256x256 is left alone and no
        // target is written.
        if (sw <= 256 && sh <= 256) return false;
        *w = sw / 2;
        *h = sh / 2;
        return true;
      case 2:
        // Forces a 128x128 square without keeping the proportions, so 512x64 shrinks in width and
        // grows in height.
        if (sw <= 128 && sh <= 128) return false;
        *w = *h = 128;
        return true;
      default: return false;
    }
  });
}
