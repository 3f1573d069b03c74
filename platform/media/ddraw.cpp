/*
 * Keeps pictures in system memory and passes them to an installed presenter when they are blitted
 * onto the surface standing for the screen. A caller starts at DirectDrawCreate, makes surfaces
 * and clippers, writes pixels between Lock and Unlock, then calls Blt. Between two memory surfaces
 * Blt copies the pixels itself; onto the primary surface it describes the source in a PrimaryBlit
 * and calls the presenter. The presenter is process-wide, guarded by a mutex, and must be
 * installed before a primary surface is created. Objects start with one reference, owned by the
 * caller, and delete themselves at zero.
 */
#include "media/ddraw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/convert.h"

namespace qv::media {
namespace {

std::mutex g_presenterMutex;
PrimaryPresenter g_presenter;

// Returns a copy so that the callback later runs without the mutex held; a presenter that calls
// SetPrimaryPresenter would otherwise deadlock.
PrimaryPresenter CurrentPresenter() {
  std::lock_guard<std::mutex> lock(g_presenterMutex);
  return g_presenter;
}

class Clipper final : public IDirectDrawClipper {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetHWnd(DWORD, HWND window) override {
    window_ = window;
    return DD_OK;
  }
  HRESULT GetHWnd(HWND* window) override {
    if (!window) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  HWND window_ = nullptr;
};

// Right and bottom are exclusive: on 640 x 480, {0, 0, 640, 480} passes and {0, 0, 641, 480}
// fails. Empty rectangles fail too.
bool ValidRect(const RECT& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w && r.bottom <= h;
}

class Surface final : public IDirectDrawSurface {
 public:
  Surface(int w, int h, uint32_t format, bool primary)
      : width_(w), height_(h), format_(format), bpp_(FormatBytes(format)), primary_(primary) {
    if (!primary) {
      // Rows are padded to 4 bytes: 3 pixels of R8G8B8 take 9 bytes, and (9 + 3) & ~3 gives a
      // pitch of 12. A primary surface keeps pitch 0 and no pixels.
      pitch_ = (static_cast<long>(w) * bpp_ + 3) & ~3L;
      bits_.assign(static_cast<size_t>(pitch_) * h, 0);
    }
  }
  ~Surface() override {
    if (clipper_) clipper_->Release();
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    Describe(desc);
    desc->lpSurface = nullptr;
    return DD_OK;
  }
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (primary_) return DDERR_UNSUPPORTED;  // the screen is not readable here
    if (locked_) return DDERR_SURFACEBUSY;
    RECT r = rect ? *rect : RECT{0, 0, width_, height_};
    if (!ValidRect(r, width_, height_)) return DDERR_INVALIDPARAMS;
    Describe(desc);
    // Points at the rectangle's first pixel, while the description still gives the size of the
    // whole surface. With pitch 1280 and 2 bytes per pixel, left 10 and top 2 give offset 2 * 1280
    // + 10 * 2 = 2580.
    desc->lpSurface = bits_.data() + r.top * pitch_ + r.left * bpp_;
    locked_ = true;
    return DD_OK;
  }
  HRESULT Unlock(LPVOID) override {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
  }
  HRESULT SetClipper(IDirectDrawClipper* clipper) override {
    // The new clipper is referenced before the old one is released, so setting the same clipper
    // again cannot destroy it in between.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = clipper;
    return DD_OK;
  }
  HRESULT Blt(LPRECT destRect, IDirectDrawSurface* sourceBase, LPRECT sourceRect, DWORD, void*) override {
    // The cast relies on the source having been made by CreateSurface here; another implementation
    // of the interface must not be passed in.
    auto* source = static_cast<Surface*>(sourceBase);
    if (!source || source->primary_ || source->locked_ || locked_) return DDERR_INVALIDPARAMS;
    RECT src = sourceRect ? *sourceRect : RECT{0, 0, source->width_, source->height_};
    if (!ValidRect(src, source->width_, source->height_)) return DDERR_INVALIDPARAMS;
    if (primary_) {
      PrimaryPresenter p = CurrentPresenter();
      // Checked again because the presenter may have been removed since this surface was created.
      if (!p.present) return DDERR_GENERIC;
      RECT dst = destRect ? *destRect : RECT{0, 0, p.screenWidth, p.screenHeight};
      if (dst.right <= dst.left || dst.bottom <= dst.top) return DDERR_INVALIDPARAMS;
      HWND window = nullptr;
      if (clipper_) clipper_->GetHWnd(&window);
      // The blit borrows the source's pixels for the duration of the call. Formats are not
      // compared on this path: the blit carries the source's own, and the destination may reach
      // past the screen.
      PrimaryBlit blit{source->bits_.data(), source->pitch_, source->width_, source->height_, source->format_, src, dst, window};
      return p.present(blit) ? DD_OK : DDERR_GENERIC;
    }
    if (source->format_ != format_) return DDERR_UNSUPPORTED;
    RECT dst = destRect ? *destRect : RECT{0, 0, width_, height_};
    if (dst.right <= dst.left || dst.bottom <= dst.top) return DDERR_INVALIDPARAMS;
    // Nearest-pixel stretch; destination pixels outside the surface are skipped.
    const long dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    const long sw = src.right - src.left, sh = src.bottom - src.top;
    // Clipping moves the loop bounds but not the mapping, which still counts from dst.top.
    // Stretching 240 rows onto 480 with dst.top at -10, row 0 reads source row 10 * 240 / 480 = 5.
    // As y - dst.top stays below dh, sy stays inside the source rectangle.
    for (long y = std::max<long>(0, dst.top); y < std::min<long>(height_, dst.bottom); ++y) {
      long sy = src.top + (y - dst.top) * sh / dh;
      const uint8_t* srow = source->bits_.data() + sy * source->pitch_;
      uint8_t* drow = bits_.data() + y * pitch_;
      for (long x = std::max<long>(0, dst.left); x < std::min<long>(width_, dst.right); ++x) {
        long sx = src.left + (x - dst.left) * sw / dw;
        std::memcpy(drow + x * bpp_, srow + sx * bpp_, bpp_);
      }
    }
    return DD_OK;
  }

 private:
  void Describe(LPDDSURFACEDESC d) const {
    std::memset(d, 0, sizeof *d);
    d->dwSize = sizeof *d;
    d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d->dwWidth = static_cast<DWORD>(width_);
    d->dwHeight = static_cast<DWORD>(height_);
    d->lPitch = pitch_;
    d->dwFormat = format_;
    d->dwCaps = primary_ ? DDSCAPS_PRIMARYSURFACE : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  }

  std::atomic<ULONG> refs_{1};
  int width_, height_;
  uint32_t format_;
  int bpp_;
  bool primary_;
  long pitch_ = 0;
  std::vector<uint8_t> bits_;
  bool locked_ = false;
  IDirectDrawClipper* clipper_ = nullptr;
};

class DirectDraw final : public IDirectDraw {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DD_OK; }
  HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, void*) override {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!desc) return DDERR_INVALIDPARAMS;
    PrimaryPresenter p = CurrentPresenter();
    if ((desc->dwFlags & DDSD_CAPS) && (desc->dwCaps & DDSCAPS_PRIMARYSURFACE)) {
      if (!p.present || FormatBytes(p.screenFormat) == 0) return DDERR_NODIRECTDRAWHW;
      *surface = new Surface(p.screenWidth, p.screenHeight, p.screenFormat, true);
      return DD_OK;
    }
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    // With neither a pixel format nor a presenter the format is 0, which has no pixel size and is
    // refused below.
    uint32_t format = (desc->dwFlags & DDSD_PIXELFORMAT) ? desc->dwFormat : p.screenFormat;
    // The limit also bounds the size arithmetic: 8192 pixels of 4 bytes are 32768 bytes per row
    // and 268435456 in all, which fits a 32-bit long.
    if (FormatBytes(format) == 0 || desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > 8192 ||
        desc->dwHeight > 8192)
      return DDERR_INVALIDPARAMS;
    *surface = new Surface(static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), format, false);
    return DD_OK;
  }
  HRESULT CreateClipper(DWORD, IDirectDrawClipper** clipper, void*) override {
    if (!clipper) return DDERR_INVALIDPARAMS;
    *clipper = new Clipper();
    return DD_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

void SetPrimaryPresenter(PrimaryPresenter presenter) {
  std::lock_guard<std::mutex> lock(g_presenterMutex);
  // Replaced as a whole under the lock, so a reader gets size, format and callback from the same
  // installation.
  g_presenter = std::move(presenter);
}

}  // namespace qv::media

HRESULT DirectDrawCreate(GUID*, IDirectDraw** directDraw, void*) {
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = new qv::media::DirectDraw();
  return DD_OK;
}
