// Movies, music and capture on the recording device, the fake clock and a silent mixer.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "fixtures/media_builders.h"
#include "media/audio.h"
#include "media/avi_writer.h"
#include "media/convert.h"
#include "media/modal.h"
#include "media/movie.h"
#include "win32/quit.h"
#include "win32/window.h"

#include <SDL2/SDL_scancode.h>

namespace enginetest {
namespace {

using qvtest::Bgr;

// Puts the audio, capture and modal hooks into a known state around each test. Those settings live
// outside the engine object, so a test that changes one would otherwise pass it on to the next
// test in the process.
class MediaTest : public EngineTest {
 protected:
  // One test switches the mixer to the clock, so the manual drive is set again for each test. With
  // it, a test decides through MixerPull how many frames of sound have gone by.
  MediaTest() { qv::media::SetMixerDrive(qv::media::MixerDrive::kManual); }
  ~MediaTest() override {
    // Channels and the recording are closed while the engine and the audio layer still exist, then
    // the engine, then audio. The calls go through engine_, so a test that destroys the engine has
    // to put a new one in its place.
    engine_->CloseMP3(0);
    engine_->CloseMP3(1);
    engine_->CloseAVIFile();
    engine_->Close();
    qv::media::ShutdownAudio();
    qv::media::SetCaptureCodecChooser({});
    // A hook may hold references to locals of the test that installed it, so it must not outlive
    // that test.
    qv::media::SetModalHooks({});
  }

  // Fills the back buffer: pixel (x, y) from `pixel` as the format's bytes.
  template <typename F>
  void FillBackBuffer(F pixel) {
    // GetBackBuffer hands out a counted reference. It is released at the end, since one left over
    // would keep the surface alive past the device's own shutdown.
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(engine_->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, 0), S_OK);
    // The pixel size comes from the surface's real format, so the same fill serves 32-bit colours
    // and raw 16-bit words.
    const int bpp = qv::media::FormatBytes(desc.Format);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t v = pixel(static_cast<int>(x), static_cast<int>(y));
        // Copies the low bpp bytes of v, which come first on a little-endian machine: at 2 bytes
        // per pixel, 0x001F is stored as 1F 00. Rows are stepped by Pitch, which is in bytes and
        // may be larger than Width * bpp.
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * bpp, &v, bpp);
      }
    back->UnlockRect();
    back->Release();
  }

  std::vector<uint8_t> WavBytes(size_t frames) {
    // Two samples per frame, at the mixer's own rate, so kMixRate / 2 frames last half a second.
    // The constant 500 is not zero, which lets a test tell this sound from silence.
    return qvtest::BuildWav(qv::media::kMixRate, 2, std::vector<int16_t>(frames * 2, 500));
  }

  // An archive: count, 40-byte names, sizes, then the entries.
  void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> b;
    auto put32 = [&](uint32_t v) {
      // Writes the lowest byte first, whatever the byte order of the machine.
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<uint32_t>(entries.size()));
    for (auto& e : entries) {
      std::string n = e.first;
      // Pads a short name with zeros and would cut a longer one, so the name table keeps its fixed
      // step of 40 bytes.
      n.resize(40, '\0');
      b.insert(b.end(), n.begin(), n.end());
    }
    // No offsets are stored: an entry's place follows from the sizes before it. With two entries
    // the data starts at 4 + 2 * 40 + 2 * 4 = 92, and the second entry at 92 plus the first size.
    // Sizes and data must therefore be written in the same order as the names.
    for (auto& e : entries) put32(static_cast<uint32_t>(e.second.size()));
    for (auto& e : entries) b.insert(b.end(), e.second.begin(), e.second.end());
    qvtest::WriteBytes(dir_.Sub(name), b);
  }
};

TEST_F(MediaTest, CapturedFramesReadBackExactly) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  // With 1 the picture is copied pixel for pixel; with 0 it is taken from every second column and
  // row.
  engine_->m_AviFullFrame = 1;
  ASSERT_EQ(engine_->CreateAVIFile(const_cast<char*>("cap.avi"), 100, 640, 480, 15), 1);
  EXPECT_EQ(engine_->m_AviRecording, 1);
  for (int f = 0; f < 3; ++f) {
    // Each pixel carries its own position in blue and green and the frame in red (0, 50, 100), so
    // a swapped channel, a flipped row or a repeated frame shows up as a wrong colour.
    FillBackBuffer([f](int x, int y) { return D3DCOLOR_XRGB(f * 50, y & 0xFF, x & 0xFF); });
    ASSERT_EQ(engine_->WriteAVIFrame(), 1);
  }
  EXPECT_EQ(engine_->m_AviFrame, 3);
  engine_->CloseAVIFile();
  EXPECT_EQ(engine_->m_AviRecording, 0);
  qv::media::VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir_.Sub("cap.avi"))) << reader.Error();
  ASSERT_EQ(reader.Info().length, 3);
  for (int f = 0; f < 3; ++f) {
    const uint8_t* dib = reader.GetFrame(f);
    ASSERT_NE(dib, nullptr);
    // Picture (x, y) is bitmap row 479 - y.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{17, 300}, std::pair{639, 479}}) {
      // The frame is a header followed by rows of 3-byte pixels in blue, green, red order, bottom
      // row first. Picture pixel (639, 479) is thus in the first stored row, 1917 bytes in.
      const uint8_t* p = dib + qv::media::kDibHeaderSize + (479 - y) * qv::media::DibStride(640) + x * 3;
      // The casts wrap the same way as the masks in the fill: column 639 gives 127 and row 479
      // gives 223.
      EXPECT_EQ((Bgr{p[0], p[1], p[2]}), (Bgr{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(f * 50)}));
    }
  }
}

TEST_F(MediaTest, HalfSizeTakesEverySecondPixel) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  engine_->m_AviFullFrame = 0;
  // At half size a width of 321 would need 642 columns of a 640 wide back buffer, while 320 needs
  // exactly 640 and is accepted below.
  EXPECT_EQ(engine_->CreateAVIFile(const_cast<char*>("big.avi"), 0, 321, 240, 15), -1);  // reads past the buffer
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("big.avi")));
  ASSERT_EQ(engine_->CreateAVIFile(const_cast<char*>("half.avi"), 0, 320, 240, 15), 1);
  FillBackBuffer([](int x, int y) { return D3DCOLOR_XRGB(0, y & 0xFF, x & 0xFF); });
  ASSERT_EQ(engine_->WriteAVIFrame(), 1);
  engine_->CloseAVIFile();
  qv::media::VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir_.Sub("half.avi")));
  const uint8_t* dib = reader.GetFrame(0);
  ASSERT_NE(dib, nullptr);
  // Picture row 100 of 240 is bitmap row 139. Its source is column 120 and row 200, both below
  // 256, so the mask in the fill leaves them unchanged and they can be compared directly.
  const uint8_t* p = dib + qv::media::kDibHeaderSize + (239 - 100) * qv::media::DibStride(320) + 60 * 3;
  EXPECT_EQ(p[0], 120);  // column 60 from 120
  EXPECT_EQ(p[1], 200);  // row 100 from 200
}

TEST_F(MediaTest, SixteenBitBackBufferConverts) {
  ASSERT_TRUE(Init(Settings(640, 480, 16, 1)));
  // The fill below writes raw 5-6-5 words, so the test means nothing unless the device really
  // chose this format.
  ASSERT_EQ(engine_->m_BackBufferDesc.Format, D3DFMT_R5G6B5);
  ASSERT_EQ(engine_->CreateAVIFile(const_cast<char*>("r565.avi"), 0, 64, 32, 15), 1);
  // White above row 16 and pure blue from there on. The checks look at the first and last picture
  // rows, which fall on either side of that edge at full and at half size alike.
  FillBackBuffer([](int x, int y) { return y < 16 ? 0xFFFFu : 0x001Fu; });
  ASSERT_EQ(engine_->WriteAVIFrame(), 1);
  engine_->CloseAVIFile();
  qv::media::VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir_.Sub("r565.avi")));
  const uint8_t* dib = reader.GetFrame(0);
  ASSERT_NE(dib, nullptr);
  const uint8_t* top = dib + qv::media::kDibHeaderSize + 31 * qv::media::DibStride(64);
  // The channels are widened by a shift with the low bits left zero: 31 << 3 is 0xF8 and 63 << 2
  // is 0xFC, so white does not come back as 0xFF.
  EXPECT_EQ((Bgr{top[0], top[1], top[2]}), (Bgr{0xF8, 0xFC, 0xF8}));
  const uint8_t* bottom = dib + qv::media::kDibHeaderSize;
  EXPECT_EQ((Bgr{bottom[0], bottom[1], bottom[2]}), (Bgr{0xF8, 0, 0}));
}

TEST_F(MediaTest, CaptureFailures) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  EXPECT_EQ(engine_->WriteAVIFrame(), -1);  // not recording
  // The codec choice cancelled: nothing open, no file.
  qv::media::SetCaptureCodecChooser([](HWND, qv::media::CaptureCodec*) { return false; });
  EXPECT_EQ(engine_->CreateAVIFile(const_cast<char*>("c.avi"), 0, 64, 64, 15), -1);
  EXPECT_EQ(engine_->m_AviRecording, 0);
  EXPECT_EQ(engine_->m_AviFile, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("c.avi")));
  // An empty chooser ends the cancelling, so the -1 for the 641 wide recording comes from its
  // size, one column more than the back buffer has.
  qv::media::SetCaptureCodecChooser({});
  EXPECT_EQ(engine_->CreateAVIFile(const_cast<char*>("w.avi"), 0, 641, 480, 15), -1);
  // A copy that fails: logged, the recording stays open and records nothing more.
  ASSERT_EQ(engine_->CreateAVIFile(const_cast<char*>("f.avi"), 0, 64, 64, 15), 1);
  ASSERT_EQ(engine_->WriteAVIFrame(), 1);
  // One failure is queued, and it hits the second frame. The third call fails without any further
  // injection, which shows that the recording itself refuses frames after an error.
  qv::rec::FailNext("CopyRects", E_FAIL);
  EXPECT_EQ(engine_->WriteAVIFrame(), -1);
  EXPECT_EQ(LogLines().back(), "[ AVI Errer ]");
  EXPECT_EQ(engine_->m_AviRecording, 1);
  EXPECT_EQ(engine_->WriteAVIFrame(), -1);
  engine_->CloseAVIFile();
  qv::media::VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir_.Sub("f.avi")));
  // The frame written before the failure is kept and the file can still be opened after the close.
  EXPECT_EQ(reader.Info().length, 1);
}

TEST_F(MediaTest, PlayingLooksOnlyOnTheSlowTickAndReportsTheEndOnce) {
  ASSERT_TRUE(Init());
  qvtest::WriteBytes(dir_.Sub("hit.wav"), WavBytes(100));
  ASSERT_TRUE(engine_->PlayMP3(5, const_cast<char*>("hit.wav"), false));  // 5 plays on 1
  EXPECT_NE(engine_->m_Mp3[1].control, nullptr);
  EXPECT_EQ(engine_->m_Mp3[0].control, nullptr);
  std::vector<int16_t> out(2 * 200);
  // Pulls 200 frames from a sound of 100, so it has run out before the channel is asked about. The
  // buffer holds 400 samples because each frame has a left and a right one.
  qv::media::MixerPull(out.data(), 200);  // plays it out
  // This 5 is the index of a tick flag and has nothing to do with the channel number 5 above.
  // While the flag is 0 the call answers true without noticing that the sound is over.
  engine_->m_TimeFlag[5] = 0;
  EXPECT_TRUE(engine_->PlayingMP3(1));
  engine_->m_TimeFlag[5] = 1;
  EXPECT_FALSE(engine_->PlayingMP3(1));
  EXPECT_TRUE(engine_->PlayingMP3(1));  // reported once
  engine_->m_TimeFlag[5] = 0;
  EXPECT_TRUE(engine_->PlayingMP3(1));
  // Closing maps the channel number as playing does, so 5 closes channel 1. After that there is
  // nothing to play, and a slow tick answers false.
  engine_->CloseMP3(5);
  EXPECT_EQ(engine_->m_Mp3[1].graph, nullptr);
  engine_->m_TimeFlag[5] = 1;
  EXPECT_FALSE(engine_->PlayingMP3(1));
  // Negative channels are refused; stop and close on an empty channel do nothing.
  EXPECT_FALSE(engine_->PlayMP3(-1, const_cast<char*>("hit.wav"), false));
  EXPECT_FALSE(engine_->PlayingMP3(-1));
  engine_->StopMP3(-1);
  engine_->CloseMP3(-1);
  engine_->StopMP3(0);
  engine_->CloseMP3(0);
  EXPECT_FALSE(engine_->PlayMP3(0, const_cast<char*>("missing.ma"), false));
  EXPECT_EQ(engine_->m_Mp3[0].graph, nullptr);
}

TEST_F(MediaTest, ArchiveEntriesPlayFromMemory) {
  ASSERT_TRUE(Init());
  qvtest::AviContent content;
  content.width = 8;
  content.height = 8;
  content.rate = 10;
  content.frames = {qvtest::PatternFrame(8, 8, 0), qvtest::PatternFrame(8, 8, 1)};
  WriteArchive("movie.abs", {{"intro.avi", qvtest::BuildAvi(content)}, {"03.ma", WavBytes(50)}});
  // The folder is joined directly to the archive's name, so it brings its own slash.
  std::string folder = dir_.Path() + "/";
  // This form answers true even for an entry that is not in the archive, so the result does not
  // tell whether a movie was shown. PlayMP3 does answer false for a missing entry.
  EXPECT_TRUE(engine_->RenderAVI(const_cast<char*>("movie.abs"), const_cast<char*>("none.avi"), folder.data(), nullptr,
                                 RECT{0, 0, 640, 480}, true));
  EXPECT_FALSE(engine_->PlayMP3(0, const_cast<char*>("movie.abs"), const_cast<char*>("none.ma"), folder.data(), false));
  EXPECT_FALSE(engine_->PlayMP3(0, const_cast<char*>("movie.abs"), const_cast<char*>(""), folder.data(), false));
  ASSERT_TRUE(engine_->PlayMP3(0, const_cast<char*>("movie.abs"), const_cast<char*>("03.ma"), folder.data(), false));
  EXPECT_EQ(std::wstring(engine_->m_Mp3[0].name), L"03.ma");
  // Forgets the calls recorded so far, so that the two Presents counted below belong to the two
  // frames of this movie.
  qv::rec::ClearCalls(engine_->m_Device);
  EXPECT_TRUE(engine_->RenderAVI(const_cast<char*>("movie.abs"), const_cast<char*>("intro.avi"), folder.data(), nullptr,
                                 RECT{0, 0, 8, 8}, true));
  EXPECT_EQ(qv::rec::CallsNamed(engine_->m_Device, "Present").size(), 2u);
  EXPECT_EQ(engine_->m_MovieStream, nullptr);
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
}

TEST_F(MediaTest, FullScreenMovieIsStretchedOverTheBackBuffer) {
  ASSERT_TRUE(Init(Settings(1024, 768, 32, 1)));
  qvtest::AviContent content;
  content.width = 640;
  content.height = 480;
  content.rate = 15;
  content.frames = {qvtest::PatternFrame(640, 480, 0), qvtest::PatternFrame(640, 480, 1)};
  qvtest::WriteBytes(dir_.Sub("start.avi"), qvtest::BuildAvi(content));
  qv::rec::ClearCalls(engine_->m_Device);
  const uint64_t start = clock_.Milliseconds();
  engine_->RenderAVI(const_cast<char*>("start.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  auto presents = qv::rec::CallsNamed(engine_->m_Device, "Present");
  ASSERT_EQ(presents.size(), 2u);
  // The first recorded rectangle is the source and the second the destination. Present does the
  // stretching, from 640 x 480 to 1024 x 768.
  ASSERT_EQ(presents[1].rects.size(), 2u);
  EXPECT_EQ(presents[1].rects[0].right, 640);
  EXPECT_EQ(presents[1].rects[0].bottom, 480);
  EXPECT_EQ(presents[1].rects[1].right, 1024);
  EXPECT_EQ(presents[1].rects[1].bottom, 768);
  // 1/15 s is 66.7 ms, and the clock counts whole milliseconds, so 66 is the smallest wait that is
  // right.
  EXPECT_GE(clock_.Milliseconds() - start, 66u);  // the second frame was due at 1/15 s
  // The back buffer holds the last frame at its top left, the rest untouched.
  IDirect3DSurface8* back = nullptr;
  engine_->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
  // The last pixel of the 640 x 480 picture, at 4 bytes per pixel. It matches the source pixel
  // unscaled, because the stretch does not touch the back buffer's contents.
  const BYTE* p = static_cast<const BYTE*>(locked.pBits) + 479 * locked.Pitch + 639 * 4;
  EXPECT_EQ((Bgr{p[0], p[1], p[2]}), qvtest::PixelOf(1, 639, 479));
  back->UnlockRect();
  back->Release();
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
}

TEST_F(MediaTest, OversizedMovieIsClippedAndAMissingMovieEndsTheCall) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  qvtest::AviContent content;
  content.width = 64;
  content.height = 48;
  content.rate = 15;
  content.frames = {qvtest::PatternFrame(64, 48, 2)};
  qvtest::WriteBytes(dir_.Sub("big.avi"), qvtest::BuildAvi(content));
  qv::rec::ClearCalls(engine_->m_Device);
  // The 64 x 48 picture is larger than the 32 x 16 rectangle in both directions, and its single
  // frame must still lead to exactly one Present.
  engine_->RenderAVI(const_cast<char*>("big.avi"), nullptr, RECT{0, 0, 32, 16}, true);
  ASSERT_EQ(qv::rec::CallsNamed(engine_->m_Device, "Present").size(), 1u);
  // Cleared again so that the Present of the first movie does not hide one made for the missing
  // file.
  qv::rec::ClearCalls(engine_->m_Device);
  engine_->RenderAVI(const_cast<char*>("nothing.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  EXPECT_TRUE(qv::rec::CallsNamed(engine_->m_Device, "Present").empty());
  EXPECT_EQ(engine_->m_DirectDraw, nullptr);
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
}

TEST_F(MediaTest, EscHeldShowsOneFrameThenEnds) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  qvtest::AviContent content;
  content.width = 16;
  content.height = 16;
  content.rate = 15;
  for (int f = 0; f < 5; ++f) content.frames.push_back(qvtest::PatternFrame(16, 16, f));
  qvtest::WriteBytes(dir_.Sub("m.avi"), qvtest::BuildAvi(content));
  int pumps = 0;
  // The first hook answers whether Esc is down. It is asked once here: the first of the five
  // frames is shown, then the call ends and lets go of its stream and surface.
  qv::media::SetModalHooks({[&] {
                              ++pumps;
                              return true;  // Esc down from the start
                            },
                            {}});
  qv::rec::ClearCalls(engine_->m_Device);
  engine_->RenderAVI(const_cast<char*>("m.avi"), nullptr, RECT{0, 0, 16, 16}, true);
  EXPECT_EQ(qv::rec::CallsNamed(engine_->m_Device, "Present").size(), 1u);
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(engine_->m_MovieStream, nullptr);
  EXPECT_EQ(engine_->m_MovieSurface, nullptr);
}

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The game keeps every key from its windows (its keyboard hook); a tap of Esc, pressed and let go
// before the movie looked, still ends the movie after the frame it shows.
TEST_F(MediaTest, AnEscTapTheGameKeepsFromItsWindowEndsAMovie) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  qvtest::AviContent content;
  content.width = 16;
  content.height = 16;
  content.rate = 15;
  for (int f = 0; f < 5; ++f) content.frames.push_back(qvtest::PatternFrame(16, 16, f));
  qvtest::WriteBytes(dir_.Sub("m.avi"), qvtest::BuildAvi(content));
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "Movie Keys";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("Movie Keys", "", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  MSG m;
  // Empties the queue of what creating the window left there, before the hook is installed and the
  // keys are sent.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  // The hook must be in place before the keys arrive, since it is what keeps them from the window.
  engine_->InitHook(window);
  ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window), SDL_SCANCODE_ESCAPE, true));
  // Down and up are both sent before the movie starts, so a look at the current key state would
  // find Esc released. The tap has to be remembered for the movie to end after one frame.
  ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window), SDL_SCANCODE_ESCAPE, false));
  qv::rec::ClearCalls(engine_->m_Device);
  engine_->RenderAVI(const_cast<char*>("m.avi"), window, RECT{0, 0, 16, 16}, true);
  engine_->CloseHook();
  EXPECT_EQ(qv::rec::CallsNamed(engine_->m_Device, "Present").size(), 1u);
  EXPECT_EQ(engine_->m_MovieStream, nullptr);
  DestroyWindow(window);
}

// A program asked to end (SIGTERM) shows no more of a movie, not even its first frame (Esc shows
// that one), in the modal and the texture form alike, and the player is closed.
TEST_F(MediaTest, AProgramAskedToEndShowsNoFrameOfAMovie) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  qvtest::AviContent content;
  content.width = 16;
  content.height = 16;
  content.rate = 15;
  for (int f = 0; f < 5; ++f) content.frames.push_back(qvtest::PatternFrame(16, 16, f));
  qvtest::WriteBytes(dir_.Sub("m.avi"), qvtest::BuildAvi(content));
  // The request lasts until it is cleared and would stop the movies of later tests too. From here
  // on only EXPECT checks are used, since a failed ASSERT would leave the test before
  // ClearQuitRequest.
  qv::RequestQuit();
  qv::rec::ClearCalls(engine_->m_Device);
  engine_->RenderAVI(const_cast<char*>("m.avi"), nullptr, RECT{0, 0, 16, 16}, true);
  EXPECT_TRUE(qv::rec::CallsNamed(engine_->m_Device, "Present").empty());
  EXPECT_EQ(engine_->m_MovieStream, nullptr);
  EXPECT_EQ(engine_->m_MovieSurface, nullptr);
  // The texture form answers true although no frame was shown: being asked to end does not count
  // as a failure.
  EXPECT_TRUE(engine_->RenderAVI(const_cast<char*>("m.avi"), 0, 0, 16, 16));
  EXPECT_TRUE(qv::rec::CallsNamed(engine_->m_Device, "Present").empty());
  qv::ClearQuitRequest();
}

TEST_F(MediaTest, WindowedMovieIsPresentedIntoTheWindowRectangle) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 0)));
  qvtest::AviContent content;
  content.width = 32;
  content.height = 24;
  content.rate = 15;
  content.frames = {qvtest::PatternFrame(32, 24, 0), qvtest::PatternFrame(32, 24, 1)};
  const auto bytes = qvtest::BuildAvi(content);
  // Stored in lower case under a forward slash, then opened as movie\W.AVI, so the lookup has to
  // cope with both the backslash and the different case.
  dir_.Write("movie/w.avi", std::string(bytes.begin(), bytes.end()));
  // Screen points map into the client area 100 pixels left and 50 up.
  qv::media::SetModalHooks({{}, [](HWND, POINT* p) {
                              p->x -= 100;
                              p->y -= 50;
                              return true;
                            }});
  // This handle belongs to no real window, so the position of the client area can come only from
  // the hook above.
  HWND window = reinterpret_cast<HWND>(0x77);
  qv::rec::ClearCalls(engine_->m_Device);
  // The corners (100, 50) and (420, 290) map to (0, 0) and (320, 240), which is the destination
  // expected below.
  engine_->RenderAVI(const_cast<char*>("movie\\W.AVI"), window, RECT{100, 50, 420, 290}, false);
  auto presents = qv::rec::CallsNamed(engine_->m_Device, "Present");
  ASSERT_EQ(presents.size(), 2u);
  ASSERT_EQ(presents[1].rects.size(), 2u);
  // The movie's own 32 x 24 frame, stretched over the caller's rectangle.
  EXPECT_EQ(presents[1].rects[0].right, 32);
  EXPECT_EQ(presents[1].rects[0].bottom, 24);
  EXPECT_EQ(presents[1].rects[1].left, 0);
  EXPECT_EQ(presents[1].rects[1].top, 0);
  EXPECT_EQ(presents[1].rects[1].right, 320);
  EXPECT_EQ(presents[1].rects[1].bottom, 240);
  EXPECT_EQ(engine_->m_PrimarySurface, nullptr);
  EXPECT_EQ(engine_->m_MovieClipper, nullptr);
}

TEST_F(MediaTest, ModalSoundPlaysToItsEnd) {
  ASSERT_TRUE(Init());
  // The call returns when the sound is over, and nothing pulls the mixer by hand meanwhile, so the
  // sound has to move on with the clock.
  qv::media::SetMixerDrive(qv::media::MixerDrive::kClock);
  qvtest::WriteBytes(dir_.Sub("jingle.wav"), WavBytes(qv::media::kMixRate / 2));  // half a second
  const uint64_t start = clock_.Milliseconds();
  EXPECT_EQ(engine_->PlayMP3(const_cast<char*>("jingle.wav")), 0);
  EXPECT_GE(clock_.Milliseconds() - start, 500u);
  // The upper bound leaves 100 ms for the steps in which the call waits, yet still catches one
  // that runs on after the end.
  EXPECT_LT(clock_.Milliseconds() - start, 600u);
  // A missing file also gives 0, so this result cannot tell whether anything was played.
  EXPECT_EQ(engine_->PlayMP3(const_cast<char*>("none.wav")), 0);
}

TEST_F(MediaTest, EngineGoingAwayLetsGoOfChannelsAndCompletesTheRecording) {
  ASSERT_TRUE(Init());
  qvtest::WriteBytes(dir_.Sub("m.wav"), WavBytes(1000));
  ASSERT_TRUE(engine_->PlayMP3(0, const_cast<char*>("m.wav"), false));
  ASSERT_EQ(engine_->CreateAVIFile(const_cast<char*>("rec.avi"), 0, 32, 32, 15), 1);
  ASSERT_EQ(engine_->WriteAVIFrame(), 1);
  // The surfaces are given back as the program's shutdown does; the file stays open.
  engine_->m_AviSurface->Release();
  // Cleared after the release so that the engine, which is closed and destroyed next, does not
  // release the same surface again.
  engine_->m_AviSurface = nullptr;
  engine_->m_AviBackBuffer->Release();
  engine_->m_AviBackBuffer = nullptr;
  engine_->Close();
  engine_.reset();
  // Filled with 1 beforehand, so a zero proves that the mixer wrote silence. The sound has 1000
  // frames at a constant 500 and none were pulled, so a voice still alive would be heard here.
  std::vector<int16_t> out(2 * 10, 1);
  qv::media::MixerPull(out.data(), 10);
  EXPECT_EQ(out[0], 0);  // the channel's voice is gone
  qv::media::VideoFrameReader reader;
  // Nobody called CloseAVIFile: destroying the engine must have completed the file for it to open
  // with its one frame.
  ASSERT_TRUE(reader.OpenFile(dir_.Sub("rec.avi")));
  EXPECT_EQ(reader.Info().length, 1);
  // The fixture's destructor calls through engine_, so an engine has to be there again.
  engine_ = std::make_unique<QUORVEX>();
}

TEST_F(MediaTest, TextureFormDrawsEachFrameAsARectangle) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  qvtest::AviContent content;
  content.width = 8;
  content.height = 8;
  content.rate = 15;
  for (int f = 0; f < 3; ++f) content.frames.push_back(qvtest::PatternFrame(8, 8, f));
  qvtest::WriteBytes(dir_.Sub("tex.avi"), qvtest::BuildAvi(content));
  qv::rec::ClearCalls(engine_->m_Device);
  const uint64_t start = clock_.Milliseconds();
  EXPECT_TRUE(engine_->RenderAVI(const_cast<char*>("tex.avi"), 10, 20, 100, 50));
  EXPECT_GE(clock_.Milliseconds() - start, 99u);  // three frames, 33 ms apart
  EXPECT_EQ(qv::rec::CallsNamed(engine_->m_Device, "Present").size(), 3u);
  auto draws = qv::rec::CallsNamed(engine_->m_Device, "DrawPrimitiveUP");
  ASSERT_EQ(draws.size(), 3u);
  ASSERT_EQ(draws[0].vertices.size(), 4 * sizeof(SCREEN_TEX_VERTEX));
  SCREEN_TEX_VERTEX v[4];
  // The recorded vertices are plain bytes, so they are copied into typed storage before their
  // fields are read.
  std::memcpy(v, draws[0].vertices.data(), sizeof v);
  EXPECT_EQ(v[0].x, 10.0f);
  EXPECT_EQ(v[0].y, 20.0f);
  // Corner 0 is the top left and corner 3 the bottom right: 10 + 100 and 20 + 50. The last two
  // arguments are therefore a width and a height, not a second corner.
  EXPECT_EQ(v[3].x, 110.0f);
  EXPECT_EQ(v[3].y, 70.0f);
  EXPECT_FALSE(engine_->RenderAVI(const_cast<char*>("none.avi"), 0, 0, 10, 10));
}

}  // namespace
}  // namespace enginetest
