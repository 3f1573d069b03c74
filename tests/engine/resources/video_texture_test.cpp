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

class VideoRecordTest : public EngineTest {
 protected:
  ~VideoRecordTest() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }
  void WriteMovie(const char* name, int frames) {
    qvtest::AviContent content;
    content.width = 8;
    content.height = 4;
    content.rate = 15;
    for (int f = 0; f < frames; ++f) content.frames.push_back(qvtest::PatternFrame(8, 4, f));
    qvtest::WriteBytes(dir_.Sub(name), qvtest::BuildAvi(content));
  }
  Bgr Texel(int slot, int x, int y) {
    IDirect3DTexture8* t = engine_->m_Textures[slot];
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    const BYTE* p = static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * 4;
    Bgr out{p[0], p[1], p[2]};
    t->UnlockRect(0);
    return out;
  }
  void Scribble(int slot) {
    IDirect3DTexture8* t = engine_->m_Textures[slot];
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    std::memset(lr.pBits, 0x5A, 4);
    t->UnlockRect(0);
  }
  bool Logged(const std::string& line) {
    for (const std::string& l : LogLines())
      if (l == line) return true;
    return false;
  }
};

TEST_F(VideoRecordTest, PoolRecordsDecodeTheKeysFrameOnceAndWrapAround) {
  ASSERT_TRUE(Init());
  WriteMovie("screen.avi", 30);
  const int index = engine_->CreateTexture("screen.avi");
  ASSERT_GE(index, 0);
  const QUORVEXMESH_TEXTURE& r = engine_->m_TextureRecords[index];
  EXPECT_EQ(r.kind, 2);
  ASSERT_NE(r.video, nullptr);
  const int slot = r.video->slot;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(r.video->lastFrame, -1);
  EXPECT_TRUE(Logged(" CreateAVITexture() ok"));
  engine_->SetTexture(index, 30);  // past the end: picture 0
  EXPECT_EQ(Texel(slot, 0, 0), qvtest::PixelOf(0, 0, 0));
  engine_->SetTexture(index, 31);
  EXPECT_EQ(Texel(slot, 7, 3), qvtest::PixelOf(1, 7, 3));
  // The same key again decodes nothing.
  Scribble(slot);
  engine_->SetTexture(index, 31);
  EXPECT_EQ(Texel(slot, 0, 0), (Bgr{0x5A, 0x5A, 0x5A}));
  engine_->SetTexture(index, 2);
  EXPECT_EQ(Texel(slot, 0, 0), qvtest::PixelOf(2, 0, 0));
  engine_->CloseTexture(index);
  EXPECT_EQ(r.video, nullptr);
  EXPECT_EQ(engine_->m_Textures[slot], nullptr);
  // A movie that is not there makes no record.
  EXPECT_EQ(engine_->CreateTexture("gone.avi"), -1);
  EXPECT_TRUE(Logged("---- 無法找到貼圖檔:gone.avi -----"));
}

TEST_F(VideoRecordTest, ScreenMoviesOfAModel) {
  ASSERT_TRUE(Init());
  WriteMovie("screen.avi", 4);
  WriteMovie("new.avi", 4);
  const int pooled = engine_->CreateTexture("screen.avi");
  ASSERT_GE(pooled, 0);
  ATT_AVI table[ATT_AVI_COUNT] = {};
  for (ATT_AVI& a : table) a.textureIndex = -1;
  std::snprintf(table[0].fileName, sizeof table[0].fileName, "Screen.AVI");
  table[0].firstKey = 3;
  std::snprintf(table[1].fileName, sizeof table[1].fileName, "new.avi");
  std::snprintf(table[3].fileName, sizeof table[3].fileName, "missing.avi");
  table[3].active = 1;
  QUORVEXOBJ_V20 model;
  std::memset(&model, 0, sizeof model);
  model.attAvi = table;

  engine_->OpenAttAVI(&model, 0);  // the record already in the pool, letter case aside
  EXPECT_EQ(table[0].textureIndex, pooled);
  EXPECT_EQ(table[0].active, 1);
  EXPECT_EQ(engine_->m_TextureRecords[pooled].video->lastFrame, 3);
  EXPECT_TRUE(Logged("Read Att Ani:(Screen.AVI)(id:" + std::to_string(pooled) + ")"));

  engine_->OpenAttAVI(&model, 1);  // a new record at the end of the pool
  const int added = table[1].textureIndex;
  ASSERT_GT(added, pooled);
  EXPECT_EQ(engine_->m_TextureRecords[added].kind, 2);
  EXPECT_TRUE(Logged("讀取戰鬥動畫:(new.avi)(id:" + std::to_string(added) + ")"));

  // Another extension only closes the entry's previous record.
  std::snprintf(table[1].fileName, sizeof table[1].fileName, "still.bmp");
  engine_->OpenAttAVI(&model, 1);
  EXPECT_EQ(table[1].textureIndex, -1);
  EXPECT_EQ(engine_->m_TextureRecords[added].kind, 0);

  engine_->OpenAttAVI(&model, 3);
  EXPECT_EQ(table[3].textureIndex, -1);
  EXPECT_EQ(table[3].active, 0);
  EXPECT_TRUE(Logged("讀取 avi 失敗:(missing.avi)"));
  engine_->OpenAttAVI(&model, 10);  // outside the table: nothing
  engine_->OpenAttAVI(nullptr, 0);
}

}  // namespace
}  // namespace enginetest
