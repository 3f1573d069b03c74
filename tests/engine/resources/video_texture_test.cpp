// Video textures: AVI frames decoded into textures on the recording device.
#include <cstring>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/image_files.h"
#include "fixtures/media_builders.h"

namespace enginetest {
namespace {

using qvtest::Bgr;

// Each test leaves its open stream and texture in video_ and texture_, and the destructor cleans
// them up, so a test that stops at a failed ASSERT still releases them. A test that releases the
// texture itself has to null texture_ as well.
class VideoTextureTest : public EngineTest {
 protected:
  // The texture and the stream go first, while the engine they came from is still open.
  // CloseAVIStream also runs when the test has already closed the stream or never got one open.
  ~VideoTextureTest() override {
    if (texture_) texture_->Release();
    engine_->CloseAVIStream(&video_);
    engine_->Close();
  }
  // Frame f is PatternFrame(w, h, f), so a decoded texel can be checked against PixelOf(f, x, y)
  // and tells which frame it came from.
  void WriteMovie(const char* name, int w, int h, int frames) {
    qvtest::AviContent content;
    content.width = w;
    content.height = h;
    content.rate = 15;
    for (int f = 0; f < frames; ++f) content.frames.push_back(qvtest::PatternFrame(w, h, f));
    qvtest::WriteBytes(dir_.Sub(name), qvtest::BuildAvi(content));
  }
  // Copies level 0 whole, Pitch * Height bytes with any row padding included, and stores the pitch
  // in pitch_ as a side effect. Callers must step rows by pitch_, not by width times texel size,
  // and read it only after this call.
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
  // The file was written as "screen.avi", so this open also shows that letter case in the name
  // does not matter.
  ASSERT_EQ(engine_->OpenAVIStream(&video_, "SCREEN.avi"), S_OK);
  EXPECT_EQ(video_.info.dwLength, 30u);
  auto log = LogLines();
  // The size is unsigned, so without this stop a log of fewer than four lines would make size() -
  // 4 wrap round to a huge index.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 4], "Open our AVI file");
  EXPECT_EQ(log[log.size() - 3], "Get the stream info");
  EXPECT_EQ(log[log.size() - 2], "Load the video stream");
  // The figure after "Sec:" is the frame rate of 15 set in WriteMovie, not a duration: 30 frames
  // at that rate last 2 seconds.
  EXPECT_EQ(log.back(), "Start:0 Page / End:30 Page / Sec:15.00 Page");
  ASSERT_EQ(engine_->CreateAVIFrameTexture(&video_, D3DFMT_A8R8G8B8, &texture_), S_OK);
  D3DSURFACE_DESC desc;
  texture_->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(texture_->GetLevelCount(), 1u);
  // 29 is the last real frame; 30 and 31 lie past the end and must wrap to 30 % 30 = 0 and 31 % 30
  // = 1.
  for (int frame : {0, 7, 29, 30, 31}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(engine_->DecodeAVIFrame(&video_, texture_, frame), S_OK);
    auto t = Texels();
    const int n = frame % 30;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        // A8R8G8B8 is stored low byte first, so the bytes run blue, green, red, alpha. The movie's
        // 24-bit pixels carry no alpha, and the decoder has to supply the 0xFF checked below.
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
  // Two rows of four 3-byte pixels. A row of 12 bytes is already a multiple of four, so it needs
  // no padding.
  content.frames = {std::vector<uint8_t>(2 * 12, 0xFF)};  // white
  qvtest::WriteBytes(dir_.Sub("white.avi"), qvtest::BuildAvi(content));
  // White sets all the colour bits: 15 of them in A1R5G5B5, giving 0x7FFF with the alpha bit left
  // clear, and all 16 in R5G6B5, giving 0xFFFF.
  for (auto [format, texel] : {std::pair{D3DFMT_A1R5G5B5, 0x7FFF}, std::pair{D3DFMT_R5G6B5, 0xFFFF}}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(engine_->OpenAVIStream(&video_, "white.avi"), S_OK);
    ASSERT_EQ(engine_->CreateAVIFrameTexture(&video_, format, &texture_), S_OK);
    ASSERT_EQ(engine_->DecodeAVIFrame(&video_, texture_, 0), S_OK);
    auto t = Texels();
    EXPECT_EQ(t[0] | (t[1] << 8), texel);
    texture_->Release();
    // Nulled because the next pass may stop before it creates a new texture, and the destructor
    // would then release this one a second time.
    texture_ = nullptr;
    engine_->CloseAVIStream(&video_);
  }
}

TEST_F(VideoTextureTest, FailuresCloseWhatWasOpened) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(engine_->OpenAVIStream(&video_, "missing.avi"), E_FAIL);
  EXPECT_EQ(video_.stream, nullptr);
  // This file exists but holds 200 equal bytes and no AVI header, so the failure comes from its
  // content and not from the lookup as with "missing.avi".
  qvtest::WriteBytes(dir_.Sub("junk.avi"), std::vector<uint8_t>(200, 0x11));
  EXPECT_EQ(engine_->OpenAVIStream(&video_, "junk.avi"), E_FAIL);
  EXPECT_EQ(video_.stream, nullptr);
  EXPECT_EQ(video_.frameReader, nullptr);
  WriteMovie("ok.avi", 4, 4, 2);
  ASSERT_EQ(engine_->OpenAVIStream(&video_, "ok.avi"), S_OK);
  // Makes the recording device refuse the next CreateTexture call. CreateAVIFrameTexture answers
  // with its own code 1, not the device's HRESULT, and closes the stream, so the caller must open
  // it again before a retry.
  qv::rec::FailNext("CreateTexture", E_OUTOFMEMORY);
  EXPECT_EQ(engine_->CreateAVIFrameTexture(&video_, D3DFMT_A8R8G8B8, &texture_), 1);
  EXPECT_EQ(texture_, nullptr);
  EXPECT_EQ(video_.stream, nullptr);
  EXPECT_EQ(LogLines().back(), " CloseAVITexture()");
  // Nothing open: decoding is harmless.
  EXPECT_EQ(engine_->DecodeAVIFrame(&video_, nullptr, 3), 0);
  // A null AVI_TEXTURE is an error and gives 1, while a valid one with no open stream gives 0.
  EXPECT_EQ(engine_->DecodeAVIFrame(nullptr, nullptr, 3), 1);
}

class VideoRecordTest : public EngineTest {
 protected:
  // ReleaseMesh runs while the engine is still open; the tests leave the records they created to
  // this teardown.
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
  // Reads one texel straight from the pool slot, assuming four bytes per texel. The slot must hold
  // a texture, so the tests check that it is not negative before they come here.
  Bgr Texel(int slot, int x, int y) {
    IDirect3DTexture8* t = engine_->m_Textures[slot];
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    const BYTE* p = static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * 4;
    Bgr out{p[0], p[1], p[2]};
    t->UnlockRect(0);
    return out;
  }
  // Overwrites only texel (0, 0) with 0x5A bytes. If Texel(slot, 0, 0) still reads 0x5A after a
  // SetTexture call, no frame was decoded in between.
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
  // GetTexture adds a reference, which is given back at once. The returned pointer is therefore
  // good for comparing, and the caller must not release it.
  IDirect3DBaseTexture8* Bound(DWORD stage) {
    IDirect3DBaseTexture8* t = nullptr;
    engine_->m_Device->GetTexture(stage, &t);
    if (t) t->Release();
    return t;
  }
  // An image record over a small BMP; created first, it takes texture slot 0.
  int ImageRecord(const char* name) {
    qvtest::WriteBytes(dir_.Sub(name), qvtest::BmpFile24(2, 2, std::vector<uint32_t>(4, 0xFF102030)));
    return engine_->CreateTexture(name);
  }
};

TEST_F(VideoRecordTest, PoolRecordsDecodeTheKeysFrameOnceAndWrapAround) {
  ASSERT_TRUE(Init());
  WriteMovie("screen.avi", 30);
  const int index = engine_->CreateTexture("screen.avi");
  ASSERT_GE(index, 0);
  // A reference into the pool, not a copy, so the checks after CloseTexture see the record as it
  // then stands.
  const QUORVEXMESH_TEXTURE& r = engine_->m_TextureRecords[index];
  EXPECT_EQ(r.kind, 2);
  ASSERT_NE(r.video, nullptr);
  // Kept in a local because r.video is null after CloseTexture, yet the slot still has to be
  // checked for being empty.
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
  // The zero fill above would leave every entry naming record 0, which is a real record; -1 stands
  // for none.
  for (ATT_AVI& a : table) a.textureIndex = -1;
  std::snprintf(table[0].fileName, sizeof table[0].fileName, "Screen.AVI");
  // Opening decodes this key at once, which is why lastFrame is 3 below without any SetTexture
  // call.
  table[0].firstKey = 3;
  std::snprintf(table[1].fileName, sizeof table[1].fileName, "new.avi");
  std::snprintf(table[3].fileName, sizeof table[3].fileName, "missing.avi");
  // Set beforehand so that the 0 expected after the failed open shows the flag being cleared, not
  // merely left alone.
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
  EXPECT_EQ(engine_->m_TextureRecords[added].slot, -1);
  EXPECT_GE(engine_->m_TextureRecords[added].video->slot, 0);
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

TEST_F(VideoRecordTest, MovieNamedByAnArchiveEntryOpensAsALooseFile) {
  ASSERT_TRUE(Init());
  WriteMovie("screen.avi", 30);
  // No archive is needed: the entry name is opened as a loose file along the texture folders.
  const int index = engine_->CreateTexture("texture.abs", "models\\Screen.avi", "");
  ASSERT_GE(index, 0);
  const QUORVEXMESH_TEXTURE& r = engine_->m_TextureRecords[index];
  EXPECT_EQ(r.kind, 2);
  // The record keeps the name without its folder but in its original letter case. Later lookups
  // ignore case, so "screen.AVI" and "screen.avi" both find it.
  EXPECT_STREQ(r.fileName, "Screen.avi");
  ASSERT_NE(r.video, nullptr);
  ASSERT_GE(r.video->slot, 0);
  EXPECT_EQ(r.slot, -1);
  engine_->SetTexture(index, 31);
  EXPECT_EQ(Texel(r.video->slot, 7, 3), qvtest::PixelOf(1, 7, 3));
  // The same name again is the same record, from either form.
  EXPECT_EQ(engine_->CreateTexture("texture.abs", "screen.AVI", ""), index);
  EXPECT_EQ(engine_->CreateTexture("screen.avi"), index);

  // Compared after the failed open to show that it leaves no half-made record in the pool.
  const int records = engine_->m_TextureRecordCount;
  EXPECT_EQ(engine_->CreateTexture("texture.abs", "gone.avi", ""), -1);
  EXPECT_EQ(engine_->m_TextureRecordCount, records);
  const auto log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "---- 無法找到貼圖檔:gone.avi -----");
  EXPECT_EQ(log.back(), "Read avi Err:(gone.avi)");
}

TEST_F(VideoRecordTest, VideoRecordsBindOnlyTheirOwnFrames) {
  ASSERT_TRUE(Init());
  const int image = ImageRecord("wall.bmp");
  ASSERT_GE(image, 0);
  // The image must sit in slot 0, so that a video record wrongly falling back to that slot would
  // bind the wall and be noticed by the Bound(0) check at the end.
  ASSERT_EQ(engine_->m_TextureRecords[image].slot, 0);
  WriteMovie("screen.avi", 30);
  const int video = engine_->CreateTexture("screen.avi");
  ASSERT_GE(video, 0);
  QUORVEXMESH_TEXTURE& r = engine_->m_TextureRecords[video];
  EXPECT_EQ(r.slot, -1) << "the frames live in the video block's slot";
  const int slot = r.video->slot;
  IDirect3DTexture8* frames = engine_->m_Textures[slot];

  // The one-record form shows the frame last decoded, and decodes nothing.
  engine_->SetTexture(video, 4);
  Scribble(slot);
  // Stage 0 still holds the frames from the call with key 4; emptying it makes the next check
  // prove that the one-record form binds them itself.
  engine_->m_Device->SetTexture(0, nullptr);
  engine_->SetTexture(video);
  EXPECT_EQ(Bound(0), frames);
  EXPECT_EQ(Texel(slot, 0, 0), (Bgr{0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(r.video->lastFrame, 4);

  // A pool slot that is not the record's own is never released as a user-interface image.
  engine_->CloseTextureMenu(slot);
  EXPECT_EQ(engine_->m_Textures[slot], frames);

  // A closed stream binds nothing, in particular not slot 0.
  engine_->CloseAVITexture(&r);
  engine_->m_Device->SetTexture(0, nullptr);
  const int count = engine_->m_TextureCount;
  engine_->SetTexture(video);
  engine_->SetTexture(video, 9);
  EXPECT_EQ(Bound(0), nullptr);
  EXPECT_EQ(engine_->m_TextureCount, count);
  EXPECT_NE(engine_->m_Textures[0], nullptr);
}

TEST_F(VideoRecordTest, LightMappedPairsDecodeTheKeysFrameOnTheirStage) {
  ASSERT_TRUE(Init());
  const int image = ImageRecord("wall.bmp");
  ASSERT_GE(image, 0);
  IDirect3DTexture8* wall = engine_->m_Textures[engine_->m_TextureRecords[image].slot];
  WriteMovie("screen.avi", 30);
  const int video = engine_->CreateTexture("screen.avi");
  ASSERT_GE(video, 0);
  QUORVEXMESH_TEXTURE& r = engine_->m_TextureRecords[video];
  const int slot = r.video->slot;
  IDirect3DTexture8* frames = engine_->m_Textures[slot];
  const int count = engine_->m_TextureCount;

  // The first record goes to stage 0 and the second to stage 1; the last argument is the key for
  // whichever of them is a video.
  engine_->SetTexture(image, video, 5);
  EXPECT_EQ(Bound(0), wall);
  EXPECT_EQ(Bound(1), frames);
  EXPECT_EQ(Texel(slot, 3, 2), qvtest::PixelOf(5, 3, 2));
  EXPECT_EQ(r.video->lastFrame, 5);
  // The same key decodes nothing.
  Scribble(slot);
  engine_->SetTexture(image, video, 5);
  EXPECT_EQ(Texel(slot, 0, 0), (Bgr{0x5A, 0x5A, 0x5A}));
  // The video first: its frame on stage 0, the image on stage 1.
  engine_->SetTexture(video, image, 36);
  EXPECT_EQ(Bound(0), frames);
  EXPECT_EQ(Bound(1), wall);
  EXPECT_EQ(Texel(slot, 0, 0), qvtest::PixelOf(6, 0, 0));
  EXPECT_EQ(engine_->m_TextureCount, count) << "the pair form counts nothing";

  // A video whose stream is closed is skipped; the other record is still bound.
  engine_->CloseAVITexture(&r);
  // The previous pair left the frames on stage 0 and the wall on stage 1. Both are emptied so that
  // a null stage 1 below means the closed video bound nothing.
  engine_->m_Device->SetTexture(0, nullptr);
  engine_->m_Device->SetTexture(1, nullptr);
  engine_->SetTexture(image, video, 7);
  EXPECT_EQ(Bound(0), wall);
  EXPECT_EQ(Bound(1), nullptr);
  engine_->m_Device->SetTexture(0, nullptr);
}

}  // namespace
}  // namespace enginetest
