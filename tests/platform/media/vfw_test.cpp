/*
 * Exercises the Video for Windows calls against AVI files in scratch folders. Captured frames go
 * through a compressed stream into a file, which is then reopened and read back byte for byte. The
 * remaining tests cover refusals: a cancelled codec choice, bad paths and formats, and a name
 * already taken. A recording must have its format set before the first write and must be closed
 * before the file is read. The codec chooser is shared between tests, so one that changes it has
 * to put it back.
 */
#include "media/vfw.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/media_builders.h"
#include "fixtures/scratch_dir.h"
#include "media/avi_writer.h"
#include "media/convert.h"

namespace {

using qvtest::Bgr;

// The capture's calls, in order: file, stream, options, compressed stream, format.
struct Recording {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PAVISTREAM compressed = nullptr;
  // Stops at the first call that fails and returns its code. Handles obtained up to then stay in
  // the members, so the caller runs Close after a failure too.
  HRESULT Create(const std::string& path, int w, int h, int fps) {
    HRESULT hr = AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr);
    if (hr != AVIERR_OK) return hr;
    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = static_cast<DWORD>(fps);
    info.dwQuality = 0xFFFFFFFFu;
    info.rcFrame = RECT{0, 0, w, h};
    if ((hr = AVIFileCreateStream(file, &stream, &info)) != AVIERR_OK) return hr;
    AVICOMPRESSOPTIONS opts{};
    AVICOMPRESSOPTIONS* list[1] = {&opts};
    // A false result means the choice was cancelled, which becomes AVIERR_USERABORT before a
    // compressed stream exists.
    if (!AVISaveOptions(nullptr, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1, &stream, list)) {
      AVISaveOptionsFree(1, list);
      return AVIERR_USERABORT;
    }
    if ((hr = AVIMakeCompressedStream(&compressed, stream, &opts, nullptr)) != AVIERR_OK) return hr;
    AVISaveOptionsFree(1, list);
    // The header fills the first 40 bytes and the last four stay zero, so biSize and the length
    // passed on both say 44.
    uint8_t format[44] = {};
    BITMAPINFOHEADER bih{};
    bih.biSize = 44;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    // Rows are counted without padding. At width 16 a row is 16 * 3 = 48 bytes, already a multiple
    // of four, so packed and DWORD-aligned rows agree.
    bih.biSizeImage = static_cast<DWORD>(w * h * 3);
    std::memcpy(format, &bih, sizeof bih);
    return AVIStreamSetFormat(compressed, 0, format, 44);
  }
  // The null checks let this run on a half-built recording, and clearing the handles makes a
  // second call do nothing. The file goes last, after both streams.
  void Close() {
    if (stream) AVIStreamRelease(stream);
    if (compressed) AVIStreamRelease(compressed);
    if (file) AVIFileRelease(file);
    stream = compressed = nullptr;
    file = nullptr;
  }
};

// The pixels depend only on seed and position, so a test can rebuild the expected frame later
// instead of keeping it.
std::vector<uint8_t> CaptureFrame(int w, int h, int seed) {
  std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Bgr p = qvtest::PixelOf(seed, x, y);
      // Flips the picture so that its top row is stored last: with w = 16 and h = 10, pixel (0, 0)
      // lands at (9 * 16 + 0) * 3 = 432.
      uint8_t* d = f.data() + (static_cast<size_t>(h - 1 - y) * w + x) * 3;
      d[0] = p.b;
      d[1] = p.g;
      d[2] = p.r;
    }
  return f;
}

// No chooser is installed here, so Create relies on the default codec choice succeeding.
TEST(VideoForWindows, CaptureThenReadFramesBack) {
  AVIFileInit();
  EXPECT_GE(VideoForWindowsVersion() >> 16, 0x010Au);
  qvtest::ScratchDir dir;
  const int w = 16, h = 10;
  Recording rec;
  ASSERT_EQ(rec.Create(dir.Sub("cap.avi"), w, h, 15), AVIERR_OK);
  for (LONG f = 0; f < 3; ++f) {
    auto frame = CaptureFrame(w, h, f);
    LONG written = 0;
    ASSERT_EQ(AVIStreamWrite(rec.compressed, f, 1, frame.data(), static_cast<LONG>(frame.size()), 0, &written, nullptr),
              AVIERR_OK);
    EXPECT_EQ(written, 1);
  }
  auto frame = CaptureFrame(w, h, 9);
  // Frames 0 to 2 are written, so 3 would be next and 7 is refused. The length of 3 checked after
  // reopening shows that the refused frame left no trace.
  EXPECT_EQ(AVIStreamWrite(rec.compressed, 7, 1, frame.data(), static_cast<LONG>(frame.size()), 0, nullptr, nullptr),
            AVIERR_BADPARAM);  // out of order
  rec.Close();

  PAVISTREAM stream = nullptr;
  // The file was created as cap.avi; opening CAP.avi checks that the lookup ignores case.
  ASSERT_EQ(AVIStreamOpenFromFile(&stream, dir.Sub("CAP.avi").c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
  AVISTREAMINFO info{};
  ASSERT_EQ(AVIStreamInfo(stream, &info, sizeof info), AVIERR_OK);
  EXPECT_EQ(info.fccType, streamtypeVIDEO);
  EXPECT_EQ(info.dwLength, 3u);
  EXPECT_EQ(info.dwRate / info.dwScale, 15u);
  EXPECT_EQ(info.rcFrame.right, w);
  EXPECT_EQ(info.rcFrame.bottom, h);
  EXPECT_EQ(AVIStreamLength(stream), 3);
  PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr);
  ASSERT_NE(reader, nullptr);
  // Stepping forward and then back to frame 0 shows that frames can be fetched in an order other
  // than the one they were written in.
  for (LONG f : {1, 2, 0}) {
    auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(reader, f));
    ASSERT_NE(dib, nullptr);
    BITMAPINFOHEADER bih;
    // Copied out because a byte pointer gives no promise of the alignment that the header struct
    // needs.
    std::memcpy(&bih, dib, sizeof bih);
    EXPECT_EQ(bih.biWidth, w);
    EXPECT_EQ(bih.biHeight, h);
    EXPECT_EQ(bih.biBitCount, 24);
    // Bitmap rows are bottom-up, the captured frame too: the same bytes row for row.
    auto expect = CaptureFrame(w, h, f);
    for (int r = 0; r < h; ++r)
      ASSERT_EQ(std::memcmp(dib + qv::media::kDibHeaderSize + r * qv::media::DibStride(w), expect.data() + r * w * 3, w * 3), 0)
          << "frame " << f << " row " << r;
  }
  // Frame numbers start at 0, so 3 is the first one past the end.
  EXPECT_EQ(AVIStreamGetFrame(reader, 3), nullptr);
  AVIStreamGetFrameClose(reader);
  // A count of zero means this was the last reference: the closed frame reader holds none.
  EXPECT_EQ(AVIStreamRelease(stream), 0u);
  AVIFileExit();
}

TEST(VideoForWindows, CancelledChoiceLeavesNoFile) {
  qvtest::ScratchDir dir;
  // Has to be in place before Create, which asks for the codec through AVISaveOptions. Returning
  // false plays the user pressing Cancel.
  qv::media::SetCaptureCodecChooser([](HWND, qv::media::CaptureCodec*) { return false; });
  Recording rec;
  EXPECT_EQ(rec.Create(dir.Sub("cancel.avi"), 8, 8, 15), AVIERR_USERABORT);
  rec.Close();
  // An empty chooser restores the default, without which later recordings in this process would be
  // cancelled as well.
  qv::media::SetCaptureCodecChooser({});
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("cancel.avi")));
}

TEST(VideoForWindows, RefusedOpensAndFormats) {
  qvtest::ScratchDir dir;
  // Starts from a non-null dummy so that the null check below proves the failed open cleared the
  // handle.
  PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
  EXPECT_EQ(AVIFileOpen(&file, dir.Sub("no/such/folder/x.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(file, nullptr);
  PAVISTREAM stream = reinterpret_cast<PAVISTREAM>(1);
  EXPECT_EQ(AVIStreamOpenFromFile(&stream, dir.Sub("none.avi").c_str(), streamtypeVIDEO, 0, OF_READ, nullptr),
            AVIERR_FILEOPEN);
  EXPECT_EQ(stream, nullptr);
  // This file exists but holds no AVI structure, so the result is AVIERR_NODATA and not
  // AVIERR_FILEOPEN.
  qvtest::WriteBytes(dir.Sub("junk.avi"), std::vector<uint8_t>(64, 0x33));
  EXPECT_EQ(AVIStreamOpenFromFile(&stream, dir.Sub("junk.avi").c_str(), streamtypeVIDEO, 0, OF_READ, nullptr),
            AVIERR_NODATA);

  // A 16-bit format is refused and the recording leaves no file.
  Recording rec;
  // Built by hand because Create always asks for options and sets a 24-bit format.
  ASSERT_EQ(AVIFileOpen(&rec.file, dir.Sub("f.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVISTREAMINFO info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 15;
  ASSERT_EQ(AVIFileCreateStream(rec.file, &rec.stream, &info), AVIERR_OK);
  AVICOMPRESSOPTIONS opts{};
  opts.fccHandler = mmioFOURCC('c', 'v', 'i', 'd');
  EXPECT_EQ(AVIMakeCompressedStream(&rec.compressed, rec.stream, &opts, nullptr), AVIERR_NOCOMPRESSOR);
  // The refused codec leaves the source stream usable, so the same stream is tried again with
  // uncompressed frames.
  opts.fccHandler = comptypeDIB;
  ASSERT_EQ(AVIMakeCompressedStream(&rec.compressed, rec.stream, &opts, nullptr), AVIERR_OK);
  BITMAPINFOHEADER bih{};
  bih.biSize = 40;
  bih.biWidth = 8;
  bih.biHeight = 8;
  bih.biBitCount = 16;
  EXPECT_EQ(AVIStreamSetFormat(rec.compressed, 0, &bih, sizeof bih), AVIERR_BADFORMAT);
  uint8_t byte = 0;
  // With no accepted format the stream takes no frames, and the write reports the format as the
  // cause.
  EXPECT_EQ(AVIStreamWrite(rec.compressed, 0, 1, &byte, 1, 0, nullptr, nullptr), AVIERR_BADFORMAT);
  rec.Close();
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("f.avi")));
}

// A recording never replaces a file: one that holds the name (a file, a folder, a link, also one
// that leads nowhere) stays as it was, the open is refused with errno EEXIST, and the writer alone
// refuses the name the same way.
TEST(VideoForWindows, ARecordingNeverReplacesAFile) {
  struct Case {
    const char* name;
    void (*place)(const qvtest::ScratchDir&);
  } cases[] = {
      {"a file", [](const qvtest::ScratchDir& d) { d.Write("cap.avi", "an earlier recording"); }},
      {"a folder", [](const qvtest::ScratchDir& d) { d.Write("cap.avi/inside", "keep"); }},
      {"a link that leads nowhere",
       [](const qvtest::ScratchDir& d) { ASSERT_EQ(::symlink("gone", d.Sub("cap.avi").c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::ScratchDir dir;
    c.place(dir);
    // Comparing the folder listing before and after also catches stray files left under another
    // name.
    const std::vector<std::string> before = qvtest::FolderEntries(dir.Path());
    PAVIFILE file = nullptr;
    // Cleared first, so that EEXIST can only come from the call that follows.
    errno = 0;
    EXPECT_EQ(AVIFileOpen(&file, dir.Sub("cap.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_FILEOPEN);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(file, nullptr);
    qv::media::AviWriter writer;
    errno = 0;
    EXPECT_FALSE(writer.Open(dir.Sub("cap.avi"), 8, 8, 15, qv::media::CaptureCodec::kUncompressed));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(qvtest::FolderEntries(dir.Path()), before);
    if (std::string(c.name) == "a file") EXPECT_EQ(dir.Read("cap.avi"), "an earlier recording");
    if (std::string(c.name) == "a folder") EXPECT_EQ(dir.Read("cap.avi/inside"), "keep");
    // A plain create would follow the dangling link and make its target, so the target must still
    // be missing.
    EXPECT_FALSE(std::filesystem::exists(dir.Sub("gone")));
  }
}

}  // namespace
