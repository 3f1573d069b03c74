// Movies and music: modal movie playback into the back buffer or a window rectangle, and the
// two music and sound channels.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "media/convert.h"
#include "quorvex.h"
#include "resources/resource_util.h"
#include "win32/clock.h"
#include "win32/text.h"
#include "media/modal.h"
#include "win32/window.h"

namespace {

// GetState is asked at this spacing and not for every frame; RunMovieLoop normally ends on the
// sample's own end-of-stream result.
constexpr DWORD kPlayCheckMs = 3000;  // how often the playback loop asks whether the stream runs

// Keeps the window's events flowing while a movie or a sound blocks the game loop. True when
// the player asks to stop (Esc down, or the program is closing).
bool PumpAndAskStop() {
  // An installed modal pump replaces the whole message loop below, and its answer is taken as it
  // stands.
  if (qv::media::HasModalPump()) return qv::media::PumpModalLoop();
  qv::AnswerStateRequest();
  MSG msg;
  // A tap of Esc that came and went since the last look stops it too.
  bool escapePressed = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken WM_QUIT off the queue, so it is posted again. The return must
      // follow at once: another turn of this loop would fetch the same message again without end.
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the game loop
      return true;
    }
    // Esc is only noted here, so the rest of the queue is still dispatched before the answer is
    // given.
    escapePressed = escapePressed || qv::IsKeyPress(msg, VK_ESCAPE);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The high bit of GetAsyncKeyState means the key is down right now, which catches an Esc held
  // since before this call.
  return escapePressed || (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 || qv::QuitRequested();
}

// Converts the point in place, with the media layer's conversion when one is installed and the
// Win32 call otherwise.
void ToClient(HWND window, POINT* point) {
  if (qv::media::HasScreenToClient())
    qv::media::ScreenToClientPoint(window, point);
  else
    ScreenToClient(window, point);
}

// The channel's name as wide text (the name's BIG5 bytes decoded).
void StoreWideName(wchar_t* out, size_t capacity, const char* name) {
  // A null name is treated as an empty one, so the result is then just the terminator.
  const std::string utf8 = qv::Big5ToUtf8(name ? name : "");
  size_t n = 0;
  // One place is kept back for the terminator, so a long name is cut. The capacity must be at
  // least 1, because the terminator is written in any case.
  for (size_t i = 0; i < utf8.size() && n + 1 < capacity;) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    // The lead byte of a UTF-8 sequence tells how many bytes follow it: 0xE4 lies between 0xE0 and
    // 0xF0, so two more belong to the character.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask keeps only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes.
    if (extra) cp = c & (0x3F >> extra);
    // Each following byte adds six bits. E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D. A sequence cut
    // off by the end of the string stops there instead of reading past it.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    out[n++] = static_cast<wchar_t>(cp);
  }
  out[n] = L'\0';
}

// Takes the pointer by reference, so the member itself becomes null and a second call on it does
// nothing. The cleanup code relies on this to run after a partial setup.
template <typename T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Movie player building blocks

bool QUORVEX::RenderAVI_Init(HWND window, bool toBackBuffer) {
  // Whatever a previous player left is let go before the members are cleared.
  if (m_DirectDraw || m_MovieStream || m_MovieSample || m_MovieSurface || m_PrimarySurface) RenderAVI_Close(toBackBuffer);
  // With every member null from here on, a failure at any later step can be answered with
  // RenderAVI_Close, which releases just what was made. This method returns false without undoing
  // everything itself, so its callers must make that call.
  m_DirectDraw = nullptr;
  m_PrimarySurface = nullptr;
  m_MovieSurface = nullptr;
  m_MovieClipper = nullptr;
  m_MovieStream = nullptr;
  m_MovieVideoStream = nullptr;
  m_MovieDDStream = nullptr;
  m_MovieSample = nullptr;

  // DDSCL_NORMAL asks for no exclusive screen access, so the display mode is left as it is for the
  // Direct3D device.
  if (FAILED(DirectDrawCreate(nullptr, &m_DirectDraw, nullptr)) ||
      FAILED(m_DirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL)))
    return false;
  // Both forms need the device: one takes its back buffer, the other presents through it.
  if (!m_Device) return false;
  if (toBackBuffer) {
    // GetBackBuffer adds a reference on each call. The one still held must go first, or it would
    // leak and keep the device from being reset.
    if (m_BackSurface) m_BackSurface->Release();
    m_BackSurface = nullptr;
    if (FAILED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_BackSurface))) {
      m_BackSurface = nullptr;
      return false;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The surface lies in system memory, where the decoder writes the frame and UpdateAVITexture
    // reads it back row by row.
    desc.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    // A rectangle turned inside out gives a negative size. Cast directly, -5 would become
    // 4294967291, so it is raised to 0 first.
    desc.dwWidth = static_cast<DWORD>(std::max(m_MovieWidth, 0));
    desc.dwHeight = static_cast<DWORD>(std::max(m_MovieHeight, 0));
    // The surface takes the back buffer's pixel format because UpdateAVITexture copies raw bytes
    // and skips the copy when the formats differ.
    desc.dwFormat = static_cast<DWORD>(m_BackBufferDesc.Format);
    if (FAILED(m_DirectDraw->CreateSurface(&desc, &m_MovieSurface, nullptr))) {
      m_MovieSurface = nullptr;
      m_BackSurface->Release();
      m_BackSurface = nullptr;
      return false;
    }
    return true;
  }
  // Windowed: the screen is the device's window; a blit onto it goes through the back buffer
  // and is presented into the rectangle.
  InstallMoviePresenter();
  DDSURFACEDESC primary{};
  primary.dwSize = sizeof primary;
  // Only the caps are given: a primary surface has the size and format of the screen and accepts
  // no others.
  primary.dwFlags = DDSD_CAPS;
  primary.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (FAILED(m_DirectDraw->CreateSurface(&primary, &m_PrimarySurface, nullptr))) {
    m_PrimarySurface = nullptr;
    return false;
  }
  // Overwrites the request with the screen's actual size and format, from which the movie surface
  // is then made.
  if (FAILED(m_PrimarySurface->GetSurfaceDesc(&primary))) return false;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  // No movie is open yet, so its frame size is unknown. The surface gets the size of the screen,
  // and RenderAVI_Render later blits only the part that the frame covers.
  desc.dwWidth = primary.dwWidth;
  desc.dwHeight = primary.dwHeight;
  desc.dwFormat = primary.dwFormat;
  if (FAILED(m_DirectDraw->CreateSurface(&desc, &m_MovieSurface, nullptr))) {
    m_MovieSurface = nullptr;
    return false;
  }
  if (FAILED(m_DirectDraw->CreateClipper(0, &m_MovieClipper, nullptr))) {
    m_MovieClipper = nullptr;
    return false;
  }
  if (FAILED(m_PrimarySurface->SetClipper(m_MovieClipper)) || FAILED(m_MovieClipper->SetHWnd(0, window))) return false;
  return true;
}

// Describes the back buffer as the screen and hands over a callback that shows each blit. The
// callback holds this object's pointer, so it must not stay installed after the object is gone;
// RenderAVI_Close replaces it with an empty presenter.
void QUORVEX::InstallMoviePresenter() {
  qv::media::PrimaryPresenter presenter;
  presenter.screenWidth = static_cast<int>(m_BackBufferDesc.Width);
  presenter.screenHeight = static_cast<int>(m_BackBufferDesc.Height);
  presenter.screenFormat = static_cast<uint32_t>(m_BackBufferDesc.Format);
  presenter.present = [this](const qv::media::PrimaryBlit& blit) {
    // Pixels are copied as they are, without conversion, so a blit in another format is refused.
    if (!m_Device || blit.format != static_cast<uint32_t>(m_BackBufferDesc.Format)) return false;
    IDirect3DSurface8* back = nullptr;
    if (FAILED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
    D3DLOCKED_RECT locked;
    bool ok = SUCCEEDED(back->LockRect(&locked, nullptr, 0));
    const int bpp = qv::media::FormatBytes(blit.format);
    // The part is copied to the back buffer's top-left corner, so its width and height are limited
    // to what fits there.
    const LONG w = std::min<LONG>(blit.sourceRect.right - blit.sourceRect.left, static_cast<LONG>(m_BackBufferDesc.Width));
    const LONG h = std::min<LONG>(blit.sourceRect.bottom - blit.sourceRect.top, static_cast<LONG>(m_BackBufferDesc.Height));
    if (ok) {
      // Each side steps by its own pitch, which may be longer than the visible row. With 4 bytes
      // per pixel and a left edge of 10, reading starts 40 bytes into the source row.
      for (LONG y = 0; y < h; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                    blit.bits + (blit.sourceRect.top + y) * blit.pitch + blit.sourceRect.left * bpp,
                    static_cast<size_t>(w) * bpp);
      back->UnlockRect();
    }
    // The reference from GetBackBuffer is given back whether or not the lock worked, hence before
    // the result is tested.
    back->Release();
    if (!ok) return false;
    // The rectangle comes in screen coordinates; the device presents into its window's client area.
    RECT dst = blit.destRect;
    // Both corners are converted separately. With the client area starting at (100, 50), the
    // rectangle (120, 80)-(440, 320) becomes (20, 30)-(340, 270).
    POINT topLeft{dst.left, dst.top}, bottomRight{dst.right, dst.bottom};
    if (blit.window) {
      ToClient(blit.window, &topLeft);
      ToClient(blit.window, &bottomRight);
      dst = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    // Only the corner just filled is the source, and Present stretches it over the destination.
    // Direct3D 8 accepts such rectangles only when the swap chain uses a copy swap effect.
    RECT src{0, 0, w, h};
    return SUCCEEDED(m_Device->Present(&src, &dst, nullptr, nullptr));
  };
  qv::media::SetPrimaryPresenter(std::move(presenter));
}

// Opens from memory when bytes is given and from the file otherwise, so the file name may then be
// null. RenderAVI_Init must have succeeded first, as this uses its DirectDraw object and movie
// surface. On false, what was already opened stays in the members for RenderAVI_Close.
bool QUORVEX::OpenMovieStream(const char* file, const std::vector<uint8_t>* bytes) {
  if (FAILED(CreateMultiMediaStream(&m_MovieStream))) {
    m_MovieStream = nullptr;
    return false;
  }
  // The video and audio streams are added before the open, which connects the movie's tracks to
  // them. The audio goes to the default renderer, so no code here has to handle the movie's own
  // sound.
  if (FAILED(m_MovieStream->Initialize(STREAMTYPE_READ, 0, nullptr)) ||
      FAILED(m_MovieStream->AddMediaStream(m_DirectDraw, &MSPID_PrimaryVideo, 0, nullptr)) ||
      FAILED(m_MovieStream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr)))
    return false;
  HRESULT hr = bytes ? m_MovieStream->OpenMemory(bytes->data(), bytes->size(), 0) : m_MovieStream->OpenFile(file, 0);
  if (FAILED(hr)) return false;
  if (FAILED(m_MovieStream->GetMediaStream(MSPID_PrimaryVideo, &m_MovieVideoStream))) {
    m_MovieVideoStream = nullptr;
    return false;
  }
  // The DirectDraw side of the video stream is what offers GetFormat and CreateSample.
  if (FAILED(m_MovieVideoStream->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&m_MovieDDStream)))) {
    m_MovieDDStream = nullptr;
    return false;
  }
  DDSURFACEDESC format{};
  format.dwSize = sizeof format;
  // The frame size is known only after the open. Without a movie surface there is nothing to
  // decode into, so that counts as a failure too.
  if (FAILED(m_MovieDDStream->GetFormat(&format, nullptr, nullptr, nullptr)) || !m_MovieSurface) return false;
  // The movie's own frame size; a frame larger than the surface is cut to it.
  RECT rect{0, 0, static_cast<LONG>(format.dwWidth), static_cast<LONG>(format.dwHeight)};
  // Ties the sample to the movie surface: each later Update puts the next frame into this
  // rectangle at its top-left corner.
  if (FAILED(m_MovieDDStream->CreateSample(m_MovieSurface, &rect, 0, &m_MovieSample))) {
    m_MovieSample = nullptr;
    return false;
  }
  return true;
}

bool QUORVEX::RenderAVI_Open(const char* file, bool toBackBuffer) {
  (void)toBackBuffer;
  // The back-buffer choice was already made by RenderAVI_Init, which must come first; only the
  // file matters here.
  if (!file) return false;
  return OpenMovieStream(file, nullptr);
}

void QUORVEX::RenderAVI_Play() {
  if (m_MovieStream) m_MovieStream->SetState(STREAMSTATE_RUN);
}

void QUORVEX::RenderAVI_Stop() {
  if (m_MovieStream) m_MovieStream->SetState(STREAMSTATE_STOP);
}

bool QUORVEX::RenderAVI_IsPlay() {
  // Starting from the stopped state, a missing stream or a failed query counts as not playing.
  STREAM_STATE state = STREAMSTATE_STOP;
  return m_MovieStream && SUCCEEDED(m_MovieStream->GetState(&state)) && state == STREAMSTATE_RUN;
}

void QUORVEX::RenderAVI_Render(IDirectDrawSurface* primary, RECT rect, bool toBackBuffer) {
  if (!m_MovieSurface) return;
  // The movie's frame lies at its own size in the top-left corner of the movie surface: that part
  // is what is stretched over the caller's rectangle, so a movie smaller than the rectangle fills it.
  RECT frame{0, 0, m_MovieWidth, m_MovieHeight};
  // Replaces the assumed size with the rectangle the sample really decodes into.
  if (m_MovieSample) m_MovieSample->GetSurface(nullptr, &frame);
  if (toBackBuffer) {
    // The frame is copied to the corner of the back buffer, then Flip gets that corner's size and
    // the full size. A 320x240 frame on an 800x600 back buffer gives Flip(320, 240, 800, 600). The
    // caller's rectangle plays no part in this form.
    UpdateAVITexture(m_MovieSurface, m_MovieWidth, m_MovieHeight);
    Flip(std::min<LONG>(frame.right, m_MovieWidth), std::min<LONG>(frame.bottom, m_MovieHeight),
         static_cast<int>(m_BackBufferDesc.Width), static_cast<int>(m_BackBufferDesc.Height));
    if (m_Device) ++m_MovieFramesShown;
    return;
  }
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  m_MovieSurface->GetSurfaceDesc(&desc);
  // The smallest of the three sizes wins. A 640-wide rectangle, a 320-wide frame and a 1024-wide
  // surface give a source 320 wide, which Blt stretches to the rectangle.
  RECT source{0, 0, std::min<LONG>({m_MovieWidth, frame.right, static_cast<LONG>(desc.dwWidth)}),
              std::min<LONG>({m_MovieHeight, frame.bottom, static_cast<LONG>(desc.dwHeight)})};
  if (!primary || source.right <= 0 || source.bottom <= 0 ||
      FAILED(primary->Blt(&rect, m_MovieSurface, &source, DDBLT_WAIT, nullptr))) {
    // Closing makes m_MovieSample null, and that is how RunMovieLoop learns that it must stop. An
    // empty source rectangle ends the movie in the same way.
    RenderAVI_Close(false);
    return;
  }
  ++m_MovieFramesShown;
}

bool QUORVEX::UpdateAVITexture(IDirectDrawSurface* surface, int width, int height) {
  // The result is true on every path, also when nothing was copied, so it says nothing about
  // whether a frame arrived.
  if (!surface || !m_BackSurface) return true;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return true;
  const int p = qv::media::FormatBytes(static_cast<uint32_t>(m_BackBufferDesc.Format));
  D3DLOCKED_RECT locked;
  if (FAILED(m_BackSurface->LockRect(&locked, nullptr, 0))) {
    // The movie surface is already locked here and must be unlocked before leaving, or the next
    // frame could not be decoded into it.
    surface->Unlock(nullptr);
    return true;
  }
  D3DSURFACE_DESC back;
  m_BackSurface->GetDesc(&back);
  // Rows of the movie go to the top of the back buffer; neither side is read or written past
  // its edge.
  const int w = std::min({width, static_cast<int>(desc.dwWidth), static_cast<int>(back.Width)});
  const int h = std::min({height, static_cast<int>(desc.dwHeight), static_cast<int>(back.Height)});
  // With differing or unknown pixel formats nothing is copied, and the back buffer keeps its
  // earlier content.
  if (p > 0 && desc.dwFormat == static_cast<DWORD>(back.Format)) {
    const size_t row = static_cast<size_t>(w) * p;
    const auto* src = static_cast<const BYTE*>(desc.lpSurface);
    auto* dst = static_cast<BYTE*>(locked.pBits);
    // One block copy is right only when both pitches are equal and without padding. At 640 pixels
    // of 4 bytes a row is 2560 bytes: two pitches of 2560 allow it, while a pitch of 2816 needs
    // the copy row by row.
    if (desc.lPitch == locked.Pitch && static_cast<size_t>(locked.Pitch) == row)
      std::memcpy(dst, src, row * std::max(h, 0));
    else
      for (int y = 0; y < h; ++y) std::memcpy(dst + y * locked.Pitch, src + y * desc.lPitch, row);
  }
  m_BackSurface->UnlockRect();
  surface->Unlock(nullptr);
  return true;
}

// Reaches the back buffer through m_AviSurface and CopyRects instead of locking the back buffer
// itself. Like UpdateAVITexture, it returns true whatever happened.
bool QUORVEX::UpdateAVITexture2(IDirectDrawSurface* surface, int width, int height) {
  // Goes through the capture's read-back surface, which exists only while recording.
  if (!surface || !m_AviSurface || !m_BackSurface) return true;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return true;
  D3DSURFACE_DESC avi;
  m_AviSurface->GetDesc(&avi);
  const int p = qv::media::FormatBytes(static_cast<uint32_t>(avi.Format));
  const int w = std::min({width, static_cast<int>(desc.dwWidth), static_cast<int>(avi.Width)});
  const int h = std::min({height, static_cast<int>(desc.dwHeight), static_cast<int>(avi.Height)});
  D3DLOCKED_RECT locked;
  // The lock is the last condition, so it is taken only when there is something to copy, and the
  // unlock inside the block always matches it.
  if (p > 0 && w > 0 && h > 0 && desc.dwFormat == static_cast<DWORD>(avi.Format) &&
      SUCCEEDED(m_AviSurface->LockRect(&locked, nullptr, 0))) {
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                  static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch, static_cast<size_t>(w) * p);
    // The surface must be unlocked before CopyRects, which fails on a locked one.
    m_AviSurface->UnlockRect();
    RECT rect{0, 0, w, h};
    POINT origin{0, 0};
    m_Device->CopyRects(m_AviSurface, &rect, 1, m_BackSurface, &origin);
  }
  surface->Unlock(nullptr);
  return true;
}

// Can be called after a partial setup or twice in a row, since null members are passed over. The
// flag should match the one given to RenderAVI_Init: it decides whether the back buffer reference
// or the clipper is released.
void QUORVEX::RenderAVI_Close(bool toBackBuffer) {
  ReleaseAndClear(m_MovieStream);
  ReleaseAndClear(m_MovieSample);
  ReleaseAndClear(m_MovieDDStream);
  ReleaseAndClear(m_MovieVideoStream);
  ReleaseAndClear(m_PrimarySurface);
  ReleaseAndClear(m_MovieSurface);
  if (toBackBuffer)
    ReleaseAndClear(m_BackSurface);
  else
    ReleaseAndClear(m_MovieClipper);
  // The DirectDraw object goes after the surfaces and the clipper that were made from it.
  ReleaseAndClear(m_DirectDraw);
  // Removes the callback that holds this object's pointer, in the back-buffer form as well, where
  // none was installed.
  qv::media::SetPrimaryPresenter({});
}

// The playback loop of the rectangle forms, after a successful open.
void QUORVEX::RunMovieLoop(RECT rect, bool toBackBuffer) {
  // Playback starts from the first frame, with the stream stopped once before it is set running.
  m_MovieStream->Seek(0);
  m_MovieStream->SetState(STREAMSTATE_STOP);
  m_MovieStream->SetState(STREAMSTATE_RUN);
  DWORD t = GetTickCount();
  for (;;) {
    // A program asked to end shows no more of the movie, not even its first frame.
    if (qv::QuitRequested()) break;
    // Without flags or an event, Update waits until the next frame is due, so the stream itself
    // sets the pace. The end of the stream is reported by a success code other than S_OK, which is
    // why the test is not FAILED.
    if (!m_MovieSample || m_MovieSample->Update(0, nullptr, nullptr, 0) != S_OK) break;
    // Update may have waited for some time, so the request to end is looked at again before the
    // frame is shown.
    if (qv::QuitRequested()) break;
    RenderAVI_Render(m_PrimarySurface, rect, toBackBuffer);
    if (!m_MovieSample) break;  // the frame could not be shown: the player is closed
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (GetTickCount() - t > kPlayCheckMs) {
      t = GetTickCount();
      if (!RenderAVI_IsPlay()) break;
    }
    if (PumpAndAskStop()) break;
  }
  // The stream is already null when RenderAVI_Render closed the player.
  if (m_MovieStream) m_MovieStream->SetState(STREAMSTATE_STOP);
}

// ------------------------------------------------------------------------------------------------
// Movie forms

void QUORVEX::RenderAVI(char* file, HWND window, RECT rect, bool toBackBuffer) {
  // Must be set before RenderAVI_Init, which sizes the back-buffer form's surface from these two
  // members.
  m_MovieWidth = rect.right - rect.left;
  m_MovieHeight = rect.bottom - rect.top;
  if (!RenderAVI_Init(window, toBackBuffer) || !RenderAVI_Open(file, toBackBuffer)) {
    RenderAVI_Close(toBackBuffer);
    return;
  }
  RunMovieLoop(rect, toBackBuffer);
  RenderAVI_Close(toBackBuffer);
}

void QUORVEX::RenderAVI(char* file, char* music, HWND window, RECT rect, bool toBackBuffer) {
  m_MovieWidth = rect.right - rect.left;
  m_MovieHeight = rect.bottom - rect.top;
  if (!RenderAVI_Init(window, toBackBuffer) || !RenderAVI_Open(file, toBackBuffer)) {
    RenderAVI_Close(toBackBuffer);
    return;
  }
  // The music starts only once the movie is open, so a movie that fails leaves channel 1 as it
  // was.
  PlayMP3(1, music, false);
  RunMovieLoop(rect, toBackBuffer);
  StopMP3(1);
  RenderAVI_Close(toBackBuffer);
}

bool QUORVEX::RenderAVI(char* archive, char* entry, char* folder, HWND window, RECT rect, bool toBackBuffer) {
  m_MovieWidth = rect.right - rect.left;
  m_MovieHeight = rect.bottom - rect.top;
  // The entry is played from memory; its size is checked against the archive.
  std::vector<uint8_t> bytes;
  // The entry is loaded before the player is set up, so a missing one costs no DirectDraw work.
  // The result is true here as well and does not tell whether the movie was shown.
  if (!qvres::LoadArchiveEntry(this, archive, entry, folder, &bytes) || bytes.empty()) return true;
  // The vector lives until this method returns, and so outlasts the stream that reads from it.
  if (!RenderAVI_Init(window, toBackBuffer) || !OpenMovieStream(nullptr, &bytes)) {
    RenderAVI_Close(toBackBuffer);
    return true;
  }
  RunMovieLoop(rect, toBackBuffer);
  RenderAVI_Close(toBackBuffer);
  return true;
}

int QUORVEX::PlayAVI(char* file, HWND window) {
  // Full screen: the movie at its own size, stretched over the whole back buffer.
  m_MovieWidth = static_cast<int>(m_BackBufferDesc.Width);
  m_MovieHeight = static_cast<int>(m_BackBufferDesc.Height);
  if (!RenderAVI_Init(window, true) || !RenderAVI_Open(file, true)) {
    RenderAVI_Close(true);
    return 0;
  }
  DDSURFACEDESC format{};
  format.dwSize = sizeof format;
  // The size can only shrink to the frame's: on an 800x600 back buffer a 320x240 movie gives
  // 320x240, while a frame 1024 wide stays at 800.
  if (SUCCEEDED(m_MovieDDStream->GetFormat(&format, nullptr, nullptr, nullptr))) {
    m_MovieWidth = std::min(m_MovieWidth, static_cast<int>(format.dwWidth));
    m_MovieHeight = std::min(m_MovieHeight, static_cast<int>(format.dwHeight));
  }
  RunMovieLoop(RECT{0, 0, m_MovieWidth, m_MovieHeight}, true);
  RenderAVI_Close(true);
  return 0;
}

// ------------------------------------------------------------------------------------------------
// Music and sound channels

namespace {

// Channels above 1 are channel 1; negative channels are refused.
bool LimitChannel(int& channel) {
  if (channel < 0) return false;
  if (channel > 1) channel = 1;
  return true;
}

// The two interfaces each hold a reference of their own to the graph, so all three are released.
// Null members are passed over.
void ReleaseGraph(MP3_GRAPH& g) {
  ReleaseAndClear(g.eventEx);
  ReleaseAndClear(g.control);
  ReleaseAndClear(g.graph);
}

// Leaves either all three members set or none, so later code can take a non-null control as the
// sign of a complete graph.
bool MakeGraph(MP3_GRAPH& g) {
  if (FAILED(CreateFilterGraph(&g.graph))) {
    g.graph = nullptr;
    return false;
  }
  if (FAILED(g.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g.control))) ||
      FAILED(g.graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&g.eventEx)))) {
    ReleaseGraph(g);
    return false;
  }
  return true;
}

}  // namespace

bool QUORVEX::PlayMP3(int channel, char* file, bool loop) {
  (void)loop;  // repeating is the program's business
  if (!LimitChannel(channel)) return false;
  // The channel's earlier sound ends here even when the new file is null or cannot be opened.
  CloseMP3(channel);
  MP3_GRAPH& g = m_Mp3[channel];
  StoreWideName(g.name, sizeof g.name / sizeof g.name[0], file);
  if (!file || !MakeGraph(g)) return false;
  if (FAILED(g.graph->RenderFile(file, nullptr))) {
    ReleaseGraph(g);
    return false;
  }
  // Run returns at once and the sound goes on in the background; PlayingMP3 later looks for its
  // end.
  g.control->Run();
  return true;
}

bool QUORVEX::PlayMP3(int channel, char* archive, char* entry, char* folder, bool loop) {
  (void)loop;
  if (!LimitChannel(channel)) return false;
  if (!entry || !*entry) return false;
  // The entry is played from memory; its size is checked against the archive.
  std::vector<uint8_t> bytes;
  // Loading comes before CloseMP3, so a missing or empty entry leaves the channel's present sound
  // playing, unlike in the file form.
  if (!qvres::LoadArchiveEntry(this, archive, entry, folder, &bytes) || bytes.empty()) return false;
  CloseMP3(channel);
  MP3_GRAPH& g = m_Mp3[channel];
  StoreWideName(g.name, sizeof g.name / sizeof g.name[0], entry);
  if (!MakeGraph(g)) return false;
  if (FAILED(g.graph->RenderMemory(bytes.data(), bytes.size()))) {
    ReleaseGraph(g);
    return false;
  }
  g.control->Run();
  return true;
}

int QUORVEX::PlayMP3(char* file) {
  if (!file || !IsFile(file)) return 0;
  // A graph of its own, so the two channels and their sounds are left alone. This form blocks
  // until the sound ends or the player stops it.
  MP3_GRAPH g{};
  if (!MakeGraph(g)) return 0;
  if (SUCCEEDED(g.graph->RenderFile(file, nullptr))) {
    g.control->Run();
    for (;;) {
      long code;
      LONG_PTR_T p1, p2;
      bool complete = false, pending = false;
      // Empties the event queue without waiting. Each event's parameters must be freed after
      // reading, or they would leak.
      while (g.eventEx->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        pending = true;
        g.eventEx->FreeEventParams(code, p1, p2);
        if (code == EC_COMPLETE) complete = true;
      }
      if (complete) break;
      // The pump runs only in rounds that brought no event.
      if (!pending && PumpAndAskStop()) break;
      // A short sleep keeps the waiting loop from taking a whole processor core.
      Sleep(1);
    }
    g.control->Stop();
  }
  ReleaseGraph(g);
  return 0;
}

// Only halts the sound: the graph stays in the channel until CloseMP3 releases it.
void QUORVEX::StopMP3(int channel) {
  if (!LimitChannel(channel)) return;
  if (m_Mp3[channel].control) m_Mp3[channel].control->Stop();
}

void QUORVEX::CloseMP3(int channel) {
  if (!LimitChannel(channel)) return;
  MP3_GRAPH& g = m_Mp3[channel];
  if (g.control) g.control->Stop();
  ReleaseGraph(g);
}

bool QUORVEX::PlayingMP3(int channel) {
  if (!LimitChannel(channel)) return false;
  // While the flag is down the answer is true without a look, even for an empty channel, so the
  // end of a sound may be noticed late.
  if (!m_TimeFlag[5]) return true;  // looked at only on the 3000-ms frames
  MP3_GRAPH& g = m_Mp3[channel];
  if (!g.control) return false;
  long code;
  LONG_PTR_T p1, p2;
  while (g.eventEx && g.eventEx->GetEvent(&code, &p1, &p2, 0) == S_OK) {
    g.eventEx->FreeEventParams(code, p1, p2);
    // Reading takes the event off the queue, so the end is reported by the call that finds it.
    if (code == EC_COMPLETE) return false;
  }
  return true;
}

// Reaches the media members through the engine pointer, so the engine's memory must still be valid
// when this runs.
QUORVEX::MediaCleanup::~MediaCleanup() {
  for (MP3_GRAPH& g : engine->m_Mp3) {
    if (g.control) g.control->Stop();
    ReleaseGraph(g);
  }
  // The file is completed; the device surfaces are the device's to drop.
  if (engine->m_AviStream) AVIStreamRelease(engine->m_AviStream);
  if (engine->m_AviCompressed) AVIStreamRelease(engine->m_AviCompressed);
  // The file is released after the streams that were opened on it, and the pointers are then
  // cleared against a second release.
  if (engine->m_AviFile) AVIFileRelease(engine->m_AviFile);
  engine->m_AviStream = engine->m_AviCompressed = nullptr;
  engine->m_AviFile = nullptr;
  delete[] engine->m_AviBuffer;
  engine->m_AviBuffer = nullptr;
}

// ------------------------------------------------------------------------------------------------
// The texture form: the movie decoded into a video texture of its own, drawn as a screen
// rectangle every 33 ms.

namespace {

constexpr DWORD kTextureFrameMs = 33;

}  // namespace

void QUORVEX::DrawMovieRectangle(IDirect3DTexture8* texture, int x, int y, int w, int h) {
  PushState(0);
  SetTextureState(2);
  // If the scene cannot begin nothing is drawn, but the texture state is still set back and the
  // pushed state popped below.
  if (SUCCEEDED(BeginScene())) {
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = static_cast<float>(x + w), b = static_cast<float>(y + h);
    // The corners run top left, top right, bottom left, bottom right, the order in which a strip
    // of two triangles covers the rectangle. The positions are already in screen pixels, so no
    // transform applies to them.
    SCREEN_TEX_VERTEX quad[4] = {
        {l, t, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f},
        {r, t, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f},
        {l, b, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f},
        {r, b, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f},
    };
    m_Device->SetTexture(0, texture);
    // In Direct3D 8 the vertex format code is passed through SetVertexShader when no shader is
    // used.
    m_Device->SetVertexShader(D3DFVF_SCREEN_TEX_VERTEX);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SCREEN_TEX_VERTEX));
    EndScene();
  }
  SetTextureState(1);
  PopState(0);
}

bool QUORVEX::RenderAVI(char* file, int x, int y, int w, int h) {
  if (!file || !m_Device) return false;
  WriteEngineLog(file);
  QUORVEXMESH_TEXTURE record;
  // Owned by this method: both ways out below delete it, each time after CloseAVITexture has been
  // given the record.
  record.video = new AVI_TEXTURE{nullptr, nullptr, {}, -1, -1};
  if (CreateAVITexture(&record, file, D3DFMT_A8R8G8B8) != S_OK) {
    CloseAVITexture(&record);
    delete record.video;
    return false;
  }
  const int frames = static_cast<int>(record.video->info.dwLength);
  DWORD last = GetTickCount();
  // A program asked to end shows no more of it.
  for (int frame = 0; frame < frames && !qv::QuitRequested(); ++frame) {
    while (GetTickCount() - last < kTextureFrameMs && !qv::QuitRequested()) Sleep(1);
    // Counted from the moment this frame starts, so a late frame is not caught up: no frame is
    // skipped, and a slow machine just takes longer.
    last = GetTickCount();
    RenderAVITexture(&record, frame);
    Clear(3, 0);
    DrawMovieRectangle(m_Textures[record.video->slot], x, y, w, h);
    Flip();
  }
  CloseAVITexture(&record);
  delete record.video;
  return true;
}
