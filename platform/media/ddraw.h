// DirectDraw, as far as the movie player uses it: system-memory surfaces that receive decoded
// frames, a primary surface standing for the screen, and a clipper bound to the window.
// Surfaces keep their pixels in one of the MediaFormat formats (media/convert.h, the Direct3D
// numbers) instead of DirectDraw's pixel-format masks.
//
// The screen itself belongs to the device layer: whoever shows the window installs a presenter
// (SetPrimaryPresenter) that a blit onto the primary surface hands its pixels to. Without one,
// the primary surface cannot be created.
#pragma once
#include <cstdint>
#include <functional>

#include "win32/types.h"

#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_NOTLOCKED ((HRESULT)0x887601B8L)
#define DDERR_SURFACEBUSY ((HRESULT)0x887601B6L)
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_NODIRECTDRAWHW ((HRESULT)0x88760253L)

// Cooperative levels.
#define DDSCL_NORMAL 0x00000008L
// Surface description flags.
#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
#define DDSD_PIXELFORMAT 0x00001000L
#define DDSD_LPSURFACE 0x00000800L
// Surface capabilities.
#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
// Lock and blit flags.
#define DDLOCK_WAIT 0x00000001L
#define DDLOCK_READONLY 0x00000010L
#define DDLOCK_WRITEONLY 0x00000020L
#define DDBLT_WAIT 0x01000000L

typedef struct _DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  LPVOID lpSurface;  // set by Lock
  DWORD dwFormat;    // a MediaFormat (Direct3D format number)
  DWORD dwCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

struct IDirectDrawClipper;

struct IDirectDrawSurface {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
  // The whole surface (rect null) or a rectangle; one lock at a time.
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Unlock(LPVOID rect) = 0;
  // Copies `sourceRect` of `source` (null: all of it) stretched onto `destRect` of this surface
  // (null: all of it), clipped by the clipper's window when one is attached. Both surfaces
  // must have the same format. Onto the primary surface, the pixels go to the presenter.
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags, void* fx) = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;

 protected:
  virtual ~IDirectDrawSurface() = default;
};
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

struct IDirectDrawClipper {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
  virtual HRESULT GetHWnd(HWND* window) = 0;

 protected:
  virtual ~IDirectDrawClipper() = default;
};
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

struct IDirectDraw {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  // DDSD_CAPS with DDSCAPS_PRIMARYSURFACE: the screen (size and format from the presenter).
  // Otherwise a system-memory surface of dwWidth x dwHeight in dwFormat (DDSD_PIXELFORMAT; without
  // it, the screen's format).
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, void* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) = 0;

 protected:
  virtual ~IDirectDraw() = default;
};
typedef IDirectDraw* LPDIRECTDRAW;

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, void* outer);

namespace qv::media {

// What a blit onto the primary surface shows: `bits` (pitch, format) holds the picture, of which
// `sourceRect` goes to `destRect` in screen coordinates; `window` is the clipper's window or null.
struct PrimaryBlit {
  const uint8_t* bits;
  long pitch;
  int width, height;
  uint32_t format;
  RECT sourceRect;
  RECT destRect;
  HWND window;
};
struct PrimaryPresenter {
  int screenWidth = 0;
  int screenHeight = 0;
  uint32_t screenFormat = 0;
  std::function<bool(const PrimaryBlit&)> present;
};
// Installs (or with an empty presenter removes) the screen behind the primary surface.
void SetPrimaryPresenter(PrimaryPresenter presenter);

}  // namespace qv::media
