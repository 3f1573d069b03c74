/*
 * Drives the multimedia stream and DirectDraw interfaces in the order a movie player uses them,
 * then inspects the surfaces they filled. A movie built in memory is opened on a stream object, a
 * sample ties its video to a surface, and each update decodes one frame into that surface when the
 * clock says it is due. A fake clock makes the pacing exact. The DirectDraw test covers locking,
 * stretching and the hand-over of screen blits to a presenter callback.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/media_builders.h"
#include "media/audio.h"
#include "media/convert.h"
#include "media/ddraw.h"
#include "media/mmstream.h"
#include "win32/clock.h"

namespace {

using qvtest::Bgr;
using namespace qv::media;

// Returns a reference the caller must release. The creation result is checked with EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
IDirectDrawSurface* MakeSurface(IDirectDraw* dd, int w, int h, uint32_t format) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = static_cast<DWORD>(w);
  desc.dwHeight = static_cast<DWORD>(h);
  desc.dwFormat = format;
  IDirectDrawSurface* s = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
  return s;
}

// Reads the first three bytes of the pixel, so it suits the 24-bit and 32-bit formats but not the
// 16-bit ones. The row offset uses the pitch reported by Lock, and the colour is copied out before
// Unlock ends access to the memory.
Bgr PixelAt(IDirectDrawSurface* s, int x, int y) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  const uint8_t* p = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch + x * FormatBytes(d.dwFormat);
  Bgr out{p[0], p[1], p[2]};
  s->Unlock(nullptr);
  return out;
}

// gtest runs TearDown even when an ASSERT ends a test early, so audio is shut down after each test
// and the next one sets its mixer drive afresh.
class MovieStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMixerDrive(MixerDrive::kManual); }
  void TearDown() override { ShutdownAudio(); }
};

// The movie player's calls: a 16 x 12 movie into an 8 x 8 surface (the caller's rectangle).
TEST_F(MovieStreamTest, FramesGoIntoTheSurfaceClippedAndPaced) {
  qv::FakeClock clock(0);
  // Declared after the clock it refers to, so it is destroyed first and the fake clock is never
  // left in use after its own lifetime.
  qv::ScopedClock use(&clock);
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* surface = MakeSurface(dd, 8, 8, kFmtX8R8G8B8);
  ASSERT_NE(surface, nullptr);

  qvtest::AviContent content;
  content.width = 16;
  content.height = 12;
  content.rate = 20;
  for (int f = 0; f < 3; ++f) content.frames.push_back(qvtest::PatternFrame(16, 12, f));
  auto bytes = qvtest::BuildAvi(content);

  IAMMultiMediaStream* mm = nullptr;
  ASSERT_EQ(CreateMultiMediaStream(&mm), S_OK);
  ASSERT_EQ(mm->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
  // Both streams are added before the movie is opened. The video stream is given the DirectDraw
  // object, while the audio stream gets none and asks for the default renderer.
  ASSERT_EQ(mm->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), S_OK);
  ASSERT_EQ(mm->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr), S_OK);
  ASSERT_EQ(mm->OpenMemory(bytes.data(), bytes.size(), 0), S_OK);
  IMediaStream* video = nullptr;
  ASSERT_EQ(mm->GetMediaStream(MSPID_PrimaryVideo, &video), S_OK);
  IDirectDrawMediaStream* ddStream = nullptr;
  ASSERT_EQ(video->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&ddStream)), S_OK);
  DDSURFACEDESC format{};
  format.dwSize = sizeof format;
  ASSERT_EQ(ddStream->GetFormat(&format, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(format.dwWidth, 16u);
  EXPECT_EQ(format.dwHeight, 12u);
  // The rectangle asks for the full 16 x 12 picture on an 8 x 8 surface; the sample must cut it
  // down to 8 x 8, as read back below.
  RECT movieRect{0, 0, static_cast<LONG>(format.dwWidth), static_cast<LONG>(format.dwHeight)};
  IDirectDrawStreamSample* sample = nullptr;
  ASSERT_EQ(ddStream->CreateSample(surface, &movieRect, 0, &sample), S_OK);
  RECT clipped{};
  sample->GetSurface(nullptr, &clipped);
  EXPECT_EQ(clipped.right, 8);
  EXPECT_EQ(clipped.bottom, 8);

  EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_E_NOTRUNNING);
  ASSERT_EQ(mm->Seek(0), S_OK);
  ASSERT_EQ(mm->SetState(STREAMSTATE_STOP), S_OK);
  ASSERT_EQ(mm->SetState(STREAMSTATE_RUN), S_OK);
  STREAM_STATE state;
  ASSERT_EQ(mm->GetState(&state), S_OK);
  EXPECT_EQ(state, STREAMSTATE_RUN);
  for (int f = 0; f < 3; ++f) {
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    // Nothing in this loop advances the clock, so the time must come from Update waiting for the
    // frame. At 20 frames a second the three frames fall at 0, 50 and 100 ms.
    EXPECT_EQ(clock.Milliseconds(), static_cast<uint64_t>(f * 50));
    // The last pixel the surface can hold. A picture scaled to fit instead of clipped would put
    // another movie pixel here.
    EXPECT_EQ(PixelAt(surface, 7, 7), qvtest::PixelOf(f, 7, 7));
  }
  EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);

  // Released in the player's order: the stream first, the sample after.
  mm->Release();
  // The sample keeps its own reference and must remain callable after the stream is released,
  // answering with something other than S_OK instead of touching a movie that is gone.
  EXPECT_NE(sample->Update(0, nullptr, nullptr, 0), S_OK);
  sample->Release();
  ddStream->Release();
  video->Release();
  surface->Release();
  dd->Release();
}

TEST_F(MovieStreamTest, MissingOrBadMoviesDoNotOpen) {
  IAMMultiMediaStream* mm = nullptr;
  ASSERT_EQ(CreateMultiMediaStream(&mm), S_OK);
  EXPECT_EQ(mm->OpenFile("nothing.avi", 0), MS_E_NOTINIT);  // no video stream added
  ASSERT_EQ(mm->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
  ASSERT_EQ(mm->AddMediaStream(nullptr, &MSPID_PrimaryVideo, 0, nullptr), S_OK);
  EXPECT_EQ(mm->OpenFile("/nonexistent/nothing.avi", 0), E_FAIL);
  const char junk[] = "not a movie at all";
  EXPECT_EQ(mm->OpenMemory(junk, sizeof junk, 0), E_FAIL);
  // The failed opens leave the object without a movie, so seeking, running and asking for the
  // format all answer MS_E_NOTINIT. The video stream itself can still be fetched, since it was
  // added earlier.
  EXPECT_EQ(mm->Seek(0), MS_E_NOTINIT);
  EXPECT_EQ(mm->SetState(STREAMSTATE_RUN), MS_E_NOTINIT);
  IMediaStream* video = nullptr;
  ASSERT_EQ(mm->GetMediaStream(MSPID_PrimaryVideo, &video), S_OK);
  IDirectDrawMediaStream* ddStream = nullptr;
  ASSERT_EQ(video->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&ddStream)), S_OK);
  DDSURFACEDESC format{};
  EXPECT_EQ(ddStream->GetFormat(&format, nullptr, nullptr, nullptr), MS_E_NOTINIT);
  ddStream->Release();
  video->Release();
  mm->Release();
}

TEST(DirectDraw, BlitsStretchAndTheScreenGoesToThePresenter) {
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  IDirectDrawSurface* small = MakeSurface(dd, 2, 2, kFmtR8G8B8);
  IDirectDrawSurface* big = MakeSurface(dd, 4, 4, kFmtR8G8B8);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(small->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(small->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  // The pointer is taken from d after the second Lock was refused, so a refused Lock must leave
  // the first lock's pointer and pitch in d untouched.
  auto* bits = static_cast<uint8_t*>(d.lpSurface);
  // Sets only the blue bytes, to 10 and 20 in the top row and 30 and 40 in the bottom one.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) bits[y * d.lPitch + x * 3] = static_cast<uint8_t>(10 * (y * 2 + x + 1));
  ASSERT_EQ(small->Unlock(nullptr), DD_OK);
  EXPECT_EQ(small->Unlock(nullptr), DDERR_NOTLOCKED);
  // Null rectangles mean the whole of each surface, so every source pixel covers a 2 x 2 block:
  // (1, 1) still shows 10, (2, 1) shows 20 and (3, 3) shows 40.
  ASSERT_EQ(big->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(PixelAt(big, 0, 0).b, 10);
  EXPECT_EQ(PixelAt(big, 1, 1).b, 10);
  EXPECT_EQ(PixelAt(big, 2, 1).b, 20);
  EXPECT_EQ(PixelAt(big, 3, 3).b, 40);

  // No screen without a presenter.
  DDSURFACEDESC pd{};
  pd.dwSize = sizeof pd;
  pd.dwFlags = DDSD_CAPS;
  pd.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* primary = nullptr;
  EXPECT_NE(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  PrimaryBlit seen{};
  int calls = 0;
  // The callback holds references to the local variables seen and calls, so it must be removed
  // again before this test returns.
  SetPrimaryPresenter({640, 480, kFmtR8G8B8, [&](const PrimaryBlit& b) {
                         seen = b;
                         ++calls;
                         return true;
                       }});
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  ASSERT_EQ(primary->GetSurfaceDesc(&pd), DD_OK);
  EXPECT_EQ(pd.dwWidth, 640u);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  clipper->SetHWnd(0, reinterpret_cast<HWND>(0x1234));
  primary->SetClipper(clipper);
  RECT src{0, 0, 2, 2}, dst{100, 50, 300, 250};
  // The 2 x 2 source and the 200 x 200 destination reach the presenter as given, along with the
  // window set on the clipper.
  ASSERT_EQ(primary->Blt(&dst, small, &src, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.destRect.left, 100);
  EXPECT_EQ(seen.destRect.bottom, 250);
  EXPECT_EQ(seen.sourceRect.right, 2);
  EXPECT_EQ(seen.window, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(seen.bits[0], 10);
  SetPrimaryPresenter({});
  clipper->Release();
  primary->Release();
  small->Release();
  big->Release();
  dd->Release();
}

}  // namespace
