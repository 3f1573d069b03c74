// Video textures: AVI frames decoded into textures on the recording device.
#include <cstring>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/media_builders.h"

namespace enginetest {
namespace {

using qvtest::Bgr;

class VideoTextureTest : public EngineTest {
 protected:
  ~VideoTextureTest() override {
    if (texture_) texture_->Release();
    engine_->CloseAVIStream(&video_);
    engine_->Close();
  }
  void WriteMovie(const char* name, int w, int h, int frames) {
    qvtest::AviContent content;
    content.width = w;
    content.height = h;
    content.rate = 15;
    for (int f = 0; f < frames; ++f) content.frames.push_back(qvtest::PatternFrame(w, h, f));
    qvtest::WriteBytes(dir_.Sub(name), qvtest::BuildAvi(content));
  }
  std::vector<BYTE> Texels() {
    D3DSURFACE_DESC desc;
    texture_->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture_->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<BYTE> out(static_cast<size_t>(locked.Pitch) * desc.Height);
    std::memcpy(out.data(), locked.pBits, out.size());
    texture_->UnlockRect(0);
    pitch_ = locked.Pitch;
    return out;
  }
  AVI_TEXTURE video_{nullptr, nullptr, {}, -1, -1};
  IDirect3DTexture8* texture_ = nullptr;
  int pitch_ = 0;
};

TEST_F(VideoTextureTest, FrameNOfTheTextureIsFrameNOfTheMovie) {
  ASSERT_TRUE(Init());
  WriteMovie("screen.avi", 8, 4, 30);
  ASSERT_EQ(engine_->OpenAVIStream(&video_, "SCREEN.avi"), S_OK);
  EXPECT_EQ(video_.info.dwLength, 30u);
  auto log = LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 4], "Open our AVI file");
  EXPECT_EQ(log[log.size() - 3], "Get the stream info");
  EXPECT_EQ(log[log.size() - 2], "Load the video stream");
  EXPECT_EQ(log.back(), "Start:0 Page / End:30 Page / Sec:15.00 Page");
  ASSERT_EQ(engine_->CreateAVIFrameTexture(&video_, D3DFMT_A8R8G8B8, &texture_), S_OK);
  D3DSURFACE_DESC desc;
  texture_->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(texture_->GetLevelCount(), 1u);
  for (int frame : {0, 7, 29, 30, 31}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(engine_->DecodeAVIFrame(&video_, texture_, frame), S_OK);
    auto t = Texels();
    const int n = frame % 30;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const BYTE* p = t.data() + y * pitch_ + x * 4;
        ASSERT_EQ((Bgr{p[0], p[1], p[2]}), qvtest::PixelOf(n, x, y)) << x << "," << y;
        ASSERT_EQ(p[3], 0xFF);
      }
  }
}

TEST_F(VideoTextureTest, SixteenBitTexels) {
  ASSERT_TRUE(Init());
  qvtest::AviContent content;
  content.width = 4;
  content.height = 2;
  content.rate = 15;
  content.frames = {std::vector<uint8_t>(2 * 12, 0xFF)};  // white
  qvtest::WriteBytes(dir_.Sub("white.avi"), qvtest::BuildAvi(content));
  for (auto [format, texel] : {std::pair{D3DFMT_A1R5G5B5, 0x7FFF}, std::pair{D3DFMT_R5G6B5, 0xFFFF}}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(engine_->OpenAVIStream(&video_, "white.avi"), S_OK);
    ASSERT_EQ(engine_->CreateAVIFrameTexture(&video_, format, &texture_), S_OK);
    ASSERT_EQ(engine_->DecodeAVIFrame(&video_, texture_, 0), S_OK);
    auto t = Texels();
    EXPECT_EQ(t[0] | (t[1] << 8), texel);
    texture_->Release();
    texture_ = nullptr;
    engine_->CloseAVIStream(&video_);
  }
}

TEST_F(VideoTextureTest, FailuresCloseWhatWasOpened) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(engine_->OpenAVIStream(&video_, "missing.avi"), E_FAIL);
  EXPECT_EQ(video_.stream, nullptr);
  qvtest::WriteBytes(dir_.Sub("junk.avi"), std::vector<uint8_t>(200, 0x11));
  EXPECT_EQ(engine_->OpenAVIStream(&video_, "junk.avi"), E_FAIL);
  EXPECT_EQ(video_.stream, nullptr);
  EXPECT_EQ(video_.frameReader, nullptr);
  WriteMovie("ok.avi", 4, 4, 2);
  ASSERT_EQ(engine_->OpenAVIStream(&video_, "ok.avi"), S_OK);
  qv::rec::FailNext("CreateTexture", E_OUTOFMEMORY);
  EXPECT_EQ(engine_->CreateAVIFrameTexture(&video_, D3DFMT_A8R8G8B8, &texture_), 1);
  EXPECT_EQ(texture_, nullptr);
  EXPECT_EQ(video_.stream, nullptr);
  EXPECT_EQ(LogLines().back(), " CloseAVITexture()");
  // Nothing open: decoding is harmless.
  EXPECT_EQ(engine_->DecodeAVIFrame(&video_, nullptr, 3), 0);
  EXPECT_EQ(engine_->DecodeAVIFrame(nullptr, nullptr, 3), 1);
}

}  // namespace
}  // namespace enginetest
