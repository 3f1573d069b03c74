// Full-screen blur: a captured copy of the back buffer, blurred on the processor in place.
#include <cstring>

#include "quorvex.h"

namespace {

// Gives the step between neighbouring pixels in a locked row, and the row length when the lock
// reports a pitch of zero. A format outside the list counts as four bytes.
int BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 2;
    default: return 4;
  }
}

// Vertical half of the smear used by RenderAmorphous2. The screen is cut into 11 by 11 cells,
// indexed [row][column], and the entry is subtracted from a pixel's y to find the pixel it is
// mixed with. The top row holds -3 and -4, so it reads 3 or 4 lines further down; the bottom row
// holds 3 and 4 and reads upward.
const signed char kSmearDy[11][11] = {
    {-4, -4, -4, -3, -3, -3, -3, -3, -4, -4, -4}, {-4, -4, -3, -3, -3, -2, -3, -3, -3, -4, -4},
    {-4, -3, -3, -3, -2, -2, -2, -3, -3, -3, -4}, {-3, -3, -3, -2, -2, -1, -2, -2, -3, -3, -3},
    {-3, -3, -2, -2, -1, -1, -1, -2, -2, -3, -3}, {-3, -2, -2, -1, -1, 0, -1, -1, -2, -2, -3},
    {3, 3, 2, 2, 1, 1, 1, 2, 2, 3, 3},            {3, 3, 3, 2, 2, 1, 2, 2, 3, 3, 3},
    {4, 3, 3, 3, 2, 2, 2, 3, 3, 3, 4},            {4, 4, 3, 3, 3, 2, 3, 3, 3, 4, 4},
    {4, 4, 4, 3, 3, 3, 3, 3, 4, 4, 4}};

// Horizontal half, subtracted from x in the same way: in row 0 the first entry, -4, reads x + 4
// and the last, 4, reads x - 4. Cell [5][5] is zero in both tables, so its pixels are mixed with
// themselves and keep their value.
const signed char kSmearDx[11][11] = {
    {-4, -4, -4, -3, -3, -3, 3, 3, 4, 4, 4}, {-4, -4, -3, -3, -3, -2, 3, 3, 3, 4, 4},
    {-4, -3, -3, -3, -2, -2, 2, 3, 3, 3, 4}, {-3, -3, -3, -2, -2, -1, 2, 2, 3, 3, 3},
    {-3, -3, -2, -2, -1, -1, 1, 2, 2, 3, 3}, {-3, -2, -2, -1, -1, 0, 1, 1, 2, 2, 3},
    {-3, -3, -2, -2, -1, -1, 1, 2, 2, 3, 3}, {-3, -3, -3, -2, -2, -1, 2, 2, 3, 3, 3},
    {-4, -3, -3, -3, -2, -2, 2, 3, 3, 3, 4}, {-4, -4, -3, -3, -3, -2, 3, 3, 3, 4, 4},
    {-4, -4, -4, -3, -3, -3, 3, 3, 4, 4, 4}};

}  // namespace

// Must succeed before either render method has an effect, because both return early while a
// surface or the buffer is null. On false m_BackSurface is null, which is enough to turn them into
// no-ops.
bool QUORVEX::CreateAmorphous() {
  if (!m_Device) return false;
  // The surfaces of an earlier capture are given back before they are replaced.
  ReleaseSavedTarget();
  m_Device->GetRenderTarget(&m_SavedTarget);
  m_Device->GetDepthStencilSurface(&m_SavedDepth);
  if (FAILED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_BackSurface))) {
    m_BackSurface = nullptr;
    return false;
  }
  const UINT w = m_BackBufferDesc.Width;
  const UINT h = m_BackBufferDesc.Height;
  // Shared failure path once the back buffer is held: it drops that reference and binds the
  // remembered target and depth surface again.
  auto restoreTarget = [this]() {
    m_BackSurface->Release();
    m_BackSurface = nullptr;
    if (m_SavedTarget) m_Device->SetRenderTarget(m_SavedTarget, m_SavedDepth);
  };
  // CopyRects does not convert between formats, so the work surface has to take the back buffer's
  // format as well as its size.
  if (FAILED(m_Device->CreateImageSurface(w, h, m_BackBufferDesc.Format, &m_WorkSurface))) {
    m_WorkSurface = nullptr;
    restoreTarget();
    return false;
  }
  delete[] m_WorkBuffer;
  // Three bytes per pixel whatever the format, so 640 by 480 takes 921600 bytes. The 16-bit path
  // that stores packed words uses just the first two thirds of each row.
  m_WorkBuffer = new BYTE[static_cast<size_t>(w) * h * 3]();
  RECT rect{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  POINT origin{0, 0};
  if (FAILED(m_Device->CopyRects(m_BackSurface, &rect, 1, m_WorkSurface, &origin))) {
    restoreTarget();
    return false;
  }
  return true;
}

// Blurs the work surface through m_WorkBuffer and copies it to the back buffer. The result stays
// in the work surface, so a second call without a new capture blurs the already blurred picture
// further.
void QUORVEX::RenderAmorphous() {
  if (!m_Device || !m_WorkSurface || !m_WorkBuffer || !m_BackSurface) return;
  D3DLOCKED_RECT locked;
  if (FAILED(m_WorkSurface->LockRect(&locked, nullptr, 0))) return;
  const int W = static_cast<int>(m_BackBufferDesc.Width);
  const int H = static_cast<int>(m_BackBufferDesc.Height);
  const D3DFORMAT format = m_BackBufferDesc.Format;
  const int bpp = BytesPerPixel(format);
  const int pitch = locked.Pitch ? locked.Pitch : W * bpp;
  BYTE* bits = static_cast<BYTE*>(locked.pBits);
  BYTE* buffer = m_WorkBuffer;
  auto row = [&](int y) { return bits + static_cast<ptrdiff_t>(y) * pitch; };
  // Rows lie bottom-up in the buffer, with y = 0 in the last one. Filling and copying back both go
  // through this helper, so the flip cancels out and the picture stays upright.
  auto bufRow = [&](int y) { return buffer + static_cast<ptrdiff_t>(H - 1 - y) * W * 3; };

  if (format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
    for (int y = 0; y < H; ++y) {
      BYTE* out = bufRow(y);
      for (int x = 0; x < W; ++x) {
        const BYTE* p = row(y) + x * bpp;
        // Pixels near the edge are copied unblurred, which keeps the taps two pixels away inside
        // the picture. With W = 640 the blur covers x from 9 to 631.
        if (x <= 8 || x >= W - 8 || y <= 8 || y >= H - 8) {
          out[x * 3 + 0] = p[0];
          out[x * 3 + 1] = p[1];
          out[x * 3 + 2] = p[2];
          continue;
        }
        const BYTE* l = p - 2 * bpp;
        const BYTE* r = p + 2 * bpp;
        const BYTE* d = row(y + 2) + (x + 2) * bpp;
        // Averages the pixel with those two to the left, two to the right, and two right and two
        // down. Four full channels sum to 1020, and the shift brings that back to 255. The result
        // goes to the buffer because later pixels still need the unblurred neighbours.
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<BYTE>((l[c] + p[c] + r[c] + d[c]) >> 2);
      }
    }
    for (int y = 0; y < H; ++y) {
      const BYTE* in = bufRow(y);
      for (int x = 0; x < W; ++x) {
        BYTE* p = row(y) + x * bpp;
        // Three channels are written back; in the four-byte formats the last byte of the pixel
        // keeps its captured value.
        p[0] = in[x * 3 + 0];
        p[1] = in[x * 3 + 1];
        p[2] = in[x * 3 + 2];
      }
    }
  } else if (format == D3DFMT_R5G6B5) {
    auto px = [&](int x, int y) {
      WORD v;
      std::memcpy(&v, row(y) + x * 2, 2);
      return v;
    };
    for (int y = 0; y < H; ++y) {
      BYTE* out = bufRow(y);
      for (int x = 0; x < W; ++x) {
        const bool border = x <= 4 || x >= W - 3 || y <= 4 || y >= H - 3;
        // The two outermost columns on each side look one pixel sideways instead of two. At x = 1
        // the left tap is column 0; at x = 0 it would be -1, so the pixel itself is used.
        const int d = (border && (x < 2 || x > W - 3)) ? 1 : 2;
        const WORD c = px(x, y);
        const WORD left = x - d >= 0 ? px(x - d, y) : c;
        const WORD right = x + d < W ? px(x + d, y) : c;
        // The last two rows have no row y + 2 and use the pixel itself in its place.
        const WORD below = (border && y > H - 3) ? c : px(x, y + 2);
        // Each field is averaged apart so that no carry reaches its neighbour: four times 31 is
        // 124, and shifting by two gives 31, which still fits five bits.
        const int b = ((c & 31) + (left & 31) + (right & 31) + (below & 31)) >> 2;
        const int g = (((c >> 5) & 63) + ((left >> 5) & 63) + ((right >> 5) & 63) +
                       ((below >> 5) & 63)) >> 2;
        const int r = ((c >> 11) + (left >> 11) + (right >> 11) + (below >> 11)) >> 2;
        const WORD v = static_cast<WORD>((r << 11) | (g << 5) | b);
        std::memcpy(out + x * 2, &v, 2);
      }
    }
    for (int y = 0; y < H; ++y) {
      std::memcpy(row(y), bufRow(y), static_cast<size_t>(W) * 2);
    }
  } else if (format == D3DFMT_A1R5G5B5) {
    auto px = [&](int x, int y) {
      WORD v;
      std::memcpy(&v, row(y) + x * 2, 2);
      return v;
    };
    // The fields are widened to bytes with differing scales: a full 31 becomes 248 for blue and
    // green but 124 for red. The packing below undoes exactly these shifts, so change both
    // together.
    auto blue = [](WORD w) { return (w << 3) & 0xFF; };
    auto green = [](WORD w) { return (w >> 2) & 0xF8; };
    auto red = [](WORD w) { return (w >> 8) & 0x7C; };
    for (int y = 0; y < H; ++y) {
      BYTE* out = bufRow(y);
      for (int x = 0; x < W; ++x) {
        const WORD c = px(x, y);
        if (x <= 8 || x >= W - 8 || y <= 8 || y >= H - 8) {
          out[x * 3 + 0] = static_cast<BYTE>(blue(c));
          out[x * 3 + 1] = static_cast<BYTE>(green(c));
          out[x * 3 + 2] = static_cast<BYTE>(red(c));
          continue;
        }
        // The side taps are one pixel away here, and the fourth is one right and two down.
        const WORD a = px(x - 1, y), b = px(x + 1, y), d = px(x + 1, y + 2);
        out[x * 3 + 0] = static_cast<BYTE>((blue(a) + blue(c) + blue(b) + blue(d)) >> 2);
        out[x * 3 + 1] = static_cast<BYTE>((green(a) + green(c) + green(b) + green(d)) >> 2);
        out[x * 3 + 2] = static_cast<BYTE>((red(a) + red(c) + red(b) + red(d)) >> 2);
      }
    }
    for (int y = 0; y < H; ++y) {
      const BYTE* in = bufRow(y);
      for (int x = 0; x < W; ++x) {
        const int b = in[x * 3 + 0], g = in[x * 3 + 1], r = in[x * 3 + 2];
        // Truncates the averages back to five bits each and leaves the top bit of the word clear.
        const WORD v = static_cast<WORD>(((r & 0x7C) << 8) | ((g >> 3) << 5) | (b >> 3));
        std::memcpy(row(y) + x * 2, &v, 2);
      }
    }
  }
  // A format without a branch above, such as X1R5G5B5, arrives here unchanged. The surface has to
  // be unlocked before CopyRects can read it.
  m_WorkSurface->UnlockRect();
  RECT rect{0, 0, W, H};
  POINT origin{0, 0};
  m_Device->CopyRects(m_WorkSurface, &rect, 1, m_BackSurface, &origin);
}

// Smears instead of blurring evenly: each pixel is averaged with one other, chosen by its cell in
// the two tables. Like RenderAmorphous it leaves its result in the work surface, so repeated calls
// add up. Other formats, or a side under 11 pixels, which would make a cell size zero, just copy
// the surface back.
void QUORVEX::RenderAmorphous2() {
  if (!m_Device || !m_WorkSurface || !m_WorkBuffer || !m_BackSurface) return;
  D3DLOCKED_RECT locked;
  if (FAILED(m_WorkSurface->LockRect(&locked, nullptr, 0))) return;
  const int W = static_cast<int>(m_BackBufferDesc.Width);
  const int H = static_cast<int>(m_BackBufferDesc.Height);
  const D3DFORMAT format = m_BackBufferDesc.Format;
  if ((format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) &&
      W >= 11 && H >= 11) {
    const int bpp = BytesPerPixel(format);
    const int pitch = locked.Pitch ? locked.Pitch : W * bpp;
    BYTE* bits = static_cast<BYTE*>(locked.pBits);
    const int cellW = W / 11;
    const int cellH = H / 11;
    const long long limit = static_cast<long long>(W) * H * bpp;
    for (int y = 0; y < H; ++y) {
      // Division leaves a remainder that would give a twelfth cell. With W = 640 a cell is 58
      // wide, so x = 638 gives 11 and is held at 10.
      const int cr = y / cellH > 10 ? 10 : y / cellH;
      BYTE* out = m_WorkBuffer + static_cast<ptrdiff_t>(y) * W * 3;
      for (int x = 0; x < W; ++x) {
        const int cc = x / cellW > 10 ? 10 : x / cellW;
        const BYTE* p = bits + static_cast<ptrdiff_t>(y) * pitch + x * bpp;
        const long long offset = static_cast<long long>(y - kSmearDy[cr][cc]) * pitch +
                                 static_cast<long long>(x - kSmearDx[cr][cc]) * bpp;
        // An offset outside the range falls back to the pixel itself, and the average then changes
        // nothing. Pixel (0, 0) lies in cell [0][0] and reads (4, 4).
        const BYTE* s = (offset <= 0 || offset >= limit) ? p : bits + offset;
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<BYTE>((p[c] + s[c]) / 2);
      }
    }
    for (int y = 0; y < H; ++y) {
      const BYTE* in = m_WorkBuffer + static_cast<ptrdiff_t>(y) * W * 3;
      BYTE* dst = bits + static_cast<ptrdiff_t>(y) * pitch;
      if (bpp == 3) {
        std::memcpy(dst, in, static_cast<size_t>(W) * 3);
      } else {
        for (int x = 0; x < W; ++x) {
          dst[x * 4 + 0] = in[x * 3 + 0];
          dst[x * 4 + 1] = in[x * 3 + 1];
          dst[x * 4 + 2] = in[x * 3 + 2];
        }
      }
    }
  }
  m_WorkSurface->UnlockRect();
  RECT rect{0, 0, W, H};
  POINT origin{0, 0};
  m_Device->CopyRects(m_WorkSurface, &rect, 1, m_BackSurface, &origin);
}

// Ends the effect; the render methods do nothing until the next CreateAmorphous. The saved target
// and depth surface are not released here but in ReleaseSavedTarget. Cleared pointers make a
// repeated call harmless.
void QUORVEX::CloseAmorphous() {
  delete[] m_WorkBuffer;
  m_WorkBuffer = nullptr;
  if (m_WorkSurface) {
    m_WorkSurface->Release();
    m_WorkSurface = nullptr;
  }
  if (m_BlurTexture) {
    m_BlurTexture->Release();
    m_BlurTexture = nullptr;
  }
  if (m_BackSurface) {
    m_BackSurface->Release();
    m_BackSurface = nullptr;
  }
}

// Drops the references obtained by GetRenderTarget and GetDepthStencilSurface. It does not bind
// anything on the device.
void QUORVEX::ReleaseSavedTarget() {
  if (m_SavedTarget) {
    m_SavedTarget->Release();
    m_SavedTarget = nullptr;
  }
  if (m_SavedDepth) {
    m_SavedDepth->Release();
    m_SavedDepth = nullptr;
  }
}
