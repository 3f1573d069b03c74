// The texture pool: sharing by name, kinds, the folder search, full pools, DOT3 maps, DDS mode,
// scene sweeps and user-interface slots, on the recording device.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d3dx8/image.h"
#include "engine/core/engine_fixture.h"
#include "fixtures/image_files.h"
#include "fixtures/model_bytes.h"
#include "win32/paths.h"

using ImgBytes = qvtest::ImgBytes;

namespace {

// The file has 24 bits per pixel and so stores no alpha; tests expect 0xFF there when a pixel is
// read back. The iterator pair keeps zero bytes, at which a C string would end.
std::string Bmp(uint32_t colour, int w = 2, int h = 2) {
  const qvtest::ImgBytes b = qvtest::BmpFile24(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), colour));
  return std::string(b.begin(), b.end());
}

class TexturePool : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    // Redirects fixed drive paths into the scratch folder before the engine starts, so drives/c
    // stands for drive C. The setting does not belong to the engine object, which is why TearDown
    // has to clear it.
    qv::SetDriveRoot(dir_.Sub("drives"));
    ASSERT_TRUE(Init());
  }
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
    qv::SetDriveRoot("");
  }

  // Tests compare this with an earlier count instead of zero, since the engine may hold textures
  // of its own.
  size_t LiveTextures() {
    size_t n = 0;
    for (const auto& o : qv::rec::LiveResources(engine_->m_Device)) n += o.kind == "Texture";
    return n;
  }
  // Top-left pixel of level 0 of a slot's texture.
  uint32_t Pixel(int slot) {
    IDirect3DTexture8* t = engine_->m_Textures[slot];
    // An empty slot or a failed lock gives 0xDEADBEEF, a value no test picture uses, so the colour
    // check fails instead of the program crashing.
    if (!t) return 0xDEADBEEF;
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    D3DLOCKED_RECT lr;
    if (FAILED(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
    const uint32_t c = qv::img::PixelToArgb(d.Format, static_cast<const uint8_t*>(lr.pBits));
    t->UnlockRect(0);
    return c;
  }
  const QUORVEXMESH_TEXTURE& Rec(int i) { return engine_->m_TextureRecords[i]; }
  // Matches a whole line anywhere in the log and so says nothing about order; tests that need the
  // latest line use LogLines().back().
  bool Logged(const std::string& line) {
    for (const std::string& l : LogLines()) {
      if (l == line) return true;
    }
    return false;
  }
};

// A model with one child whose one subset uses a material naming the file.
struct OneTextureModel {
  // The pointers lead to members of this same object, so a copy would still point into the
  // original. Nothing here is on the heap, so the model must not be handed to Close. Subset value
  // 0 selects the one material.
  explicit OneTextureModel(const char* file) {
    std::memset(&model, 0, sizeof model);
    std::memset(&child, 0, sizeof child);
    std::memset(&material, 0, sizeof material);
    std::snprintf(material.file, sizeof material.file, "%s", file);
    child.subsetCount = 1;
    child.subsets = &subset;
    model.childCount = 1;
    model.children = &child;
    model.materialCount = 1;
    model.materials = &material;
  }
  QUORVEXOBJ_V20 model;
  CHILD_V20 child;
  TEXTURE_V20 material;
  int32_t subset = 0;
};

}  // namespace

// The pool's key is the bare file name, without folder or case. The second request therefore gets
// the first record and picture, although b/stone.BMP is a different file, and one texture is
// created. The stored name keeps the first spelling.
TEST_F(TexturePool, OneRecordPerNameWhateverTheFolderOrCase) {
  dir_.Write("a/Stone.bmp", Bmp(0xFFFF0000));
  dir_.Write("b/stone.BMP", Bmp(0xFF00FF00));
  const size_t before = LiveTextures();
  const int r = engine_->CreateTexture("a\\Stone.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(engine_->CreateTexture("b\\STONE.bmp"), r);
  EXPECT_EQ(engine_->IsTexture("stone.bmp"), r);
  EXPECT_TRUE(engine_->IsTexture(r, "STONE.BMP"));
  EXPECT_EQ(LiveTextures(), before + 1);
  EXPECT_EQ(Rec(r).kind, 1);
  EXPECT_STREQ(Rec(r).fileName, "Stone.bmp");
}

TEST_F(TexturePool, KindsFollowTheName) {
  dir_.Write("bump01.bmp", Bmp(0xFF808080, 4, 4));
  dir_.Write("Bump02.bmp", Bmp(0xFF808080));
  dir_.Write("pic.png", "\x89PNG\r\n\x1a\n0000");
  const int bump = engine_->CreateTexture("bump01.bmp");
  ASSERT_GE(bump, 0);
  EXPECT_EQ(Rec(bump).kind, 3);
  EXPECT_GE(Rec(bump).dot3Slot, 0);
  EXPECT_EQ(engine_->m_Dot3, 2);
  const int image = engine_->CreateTexture("Bump02.bmp");
  ASSERT_GE(image, 0);
  EXPECT_EQ(Rec(image).kind, 1);
  EXPECT_EQ(Rec(image).dot3Slot, -1);
  EXPECT_EQ(engine_->CreateTexture("pic.png"), -1);
  EXPECT_TRUE(Logged("Read CreateTexture() - bmp Err:(pic.png)"));
  EXPECT_EQ(engine_->CreateTexture("clip.AVI"), -1);
  EXPECT_TRUE(Logged("Read CreateTexture() - avi Err:(clip.AVI)"));
}

// The colours tell which file was taken: blue shows models/wall.bmp, the name as given, beating
// the red tex/wall.bmp. Later steps give names that exist in one place, so a hit proves that this
// place is searched.
TEST_F(TexturePool, SearchOrder) {
  engine_->SetTexturePath("tex\\");
  dir_.Write("models/wall.bmp", Bmp(0xFF0000FF));
  dir_.Write("tex/wall.bmp", Bmp(0xFFFF0000));
  // As given beats the texture folder.
  int r = engine_->CreateTexture("models\\wall.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Pixel(Rec(r).slot), 0xFF0000FFu);
  // The name's own folder dropped, in the texture folder.
  dir_.Write("tex/only.bmp", Bmp(0xFF00FF00));
  r = engine_->CreateTexture("elsewhere\\only.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Pixel(Rec(r).slot), 0xFF00FF00u);
  // The fixed drive folder.
  dir_.Write("drives/c/texture/drive.bmp", Bmp(0xFF123456));
  r = engine_->CreateTexture("drive.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Pixel(Rec(r).slot), 0xFF123456u);
  // An extra folder is searched once it has been added.
  dir_.Write("extra/far.bmp", Bmp(0xFF654321));
  EXPECT_EQ(engine_->CreateTexture("far.bmp"), -1);
  EXPECT_TRUE(Logged("---- 無法找到貼圖檔:far.bmp -----"));
  // The failed search for far.bmp is not remembered, so the same name is found once index 2 has
  // been set. Index 20 is dropped and does not disturb the entry before it.
  engine_->AddTexturePath(2, "extra\\");
  engine_->AddTexturePath(20, "ignored\\");
  r = engine_->CreateTexture("far.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Pixel(Rec(r).slot), 0xFF654321u);
}

TEST_F(TexturePool, FoldersAndEmptyNamesAreNotFound) {
  engine_->SetTexturePath("tex\\");
  // A directory carries the texture's name here. A bare existence check would accept it and end
  // the search too early.
  std::filesystem::create_directories(dir_.Sub("tex/wall.bmp"));
  char out[MAX_PATH] = {};
  const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"", "---- 無法找到貼圖檔: -----"},  // its candidates would be the texture folders
      {"wall.bmp", "---- 無法找到貼圖檔:wall.bmp -----"},
      {"models\\wall.bmp", "---- 無法找到貼圖檔:models\\wall.bmp -----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(engine_->FindTextureFile(out, c.name, engine_->m_TexturePath, engine_->m_TextureSearchPath,
                                          engine_->m_TextureSearchCount));
    EXPECT_EQ(LogLines().back(), c.line);
  }
  EXPECT_EQ(engine_->CreateTexture(""), -1);
  EXPECT_TRUE(Logged("Read CreateTexture() - bmp Err:()"));
  EXPECT_EQ(engine_->CreateTexture("wall.bmp"), -1);
  // A folder does not stop the search: a file further on is found.
  dir_.Write("drives/c/texture/wall.bmp", Bmp(0xFF00FF00));
  const int r = engine_->CreateTexture("wall.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Pixel(Rec(r).slot), 0xFF00FF00u);
}

TEST_F(TexturePool, FullPoolsAnswerMinusOne) {
  dir_.Write("new.bmp", Bmp(0xFFFFFFFF));
  for (int i = 0; i < TEXTURE_POOL_SIZE; ++i) {
    engine_->m_TextureRecords[i].kind = 1;
    std::snprintf(engine_->m_TextureRecords[i].fileName, 100, "t%d.bmp", i);
  }
  engine_->m_TextureRecordCount = TEXTURE_POOL_SIZE;
  EXPECT_EQ(engine_->CreateTexture("new.bmp"), -1);
  // The lookup by name comes before the check for room, so a full pool still serves what it holds.
  EXPECT_EQ(engine_->CreateTexture("T5.BMP"), 5);
  // Cleared so that the next part fails for lack of a slot and not for lack of a record.
  for (auto& r : engine_->m_TextureRecords) r = QUORVEXMESH_TEXTURE();
  engine_->m_TextureRecordCount = 0;

  // Every slot taken: the slot search logs its line and creation fails.
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(engine_->m_Device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // One pointer fills the whole table without extra references. The slots are nulled again before
  // Release, or closing the engine could release the same texture many times.
  for (auto& slot : engine_->m_Textures) slot = t;
  EXPECT_EQ(engine_->GetFreeTexture(), -1);
  EXPECT_TRUE(Logged("[ Texture Buffer 無法再使用 ]"));
  EXPECT_EQ(engine_->CreateTexture("new.bmp"), -1);
  EXPECT_EQ(engine_->CreateTextureMenu("new.bmp"), -1);
  for (auto& slot : engine_->m_Textures) slot = nullptr;
  t->Release();
  EXPECT_EQ(engine_->GetFreeTexture(), 0);
}

// Each row of the ramp holds red 0, 60, 120 and 180, so the picture has a slope along x to turn
// into a map. The generated map is saved as bumpy-dot3.bmp.
TEST_F(TexturePool, BumpMapIsGeneratedWrittenAndReadOnTheNextLoad) {
  std::vector<uint32_t> ramp(16);
  for (int i = 0; i < 16; ++i) ramp[i] = 0xFF000000u | (static_cast<uint32_t>((i % 4) * 60) << 16);
  const qvtest::ImgBytes b = qvtest::BmpFile24(4, 4, ramp);
  dir_.Write("maps/bumpy.bmp", std::string(b.begin(), b.end()));
  int r = engine_->CreateTexture("maps\\bumpy.bmp");
  ASSERT_GE(r, 0);
  const std::string written = dir_.Read("maps/bumpy-dot3.bmp");
  ASSERT_FALSE(written.empty()) << "the generated map is saved beside the colour file";
  qv::img::Info info;
  ASSERT_TRUE(qv::img::ReadInfo(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &info, nullptr));
  EXPECT_EQ(info.width, 4u);
  EXPECT_EQ(Pixel(Rec(r).dot3Slot) >> 24, 0xFFu);

  // The next load takes the file as it is now.
  dir_.Write("maps/bumpy-dot3.bmp", Bmp(0xFF123456, 4, 4));
  // Without this the name would still be in the pool, and CreateTexture would hand back the old
  // record without reading a file. The colour 0x123456 afterwards proves that the saved map was
  // read and not generated anew.
  engine_->CloseTexture(r);
  r = engine_->CreateTexture("maps\\bumpy.bmp");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Pixel(Rec(r).dot3Slot), 0xFF123456u);
}

// The map file is present but is no image, which fails the whole load; no generated map takes its
// place. The colour texture must then be released and its record given up, or the next lookup
// would find half a bump map.
TEST_F(TexturePool, FailedDot3StepGivesBackTheColourTexture) {
  dir_.Write("bumpbad.bmp", Bmp(0xFF808080));
  dir_.Write("bumpbad-dot3.bmp", "not an image");
  const size_t before = LiveTextures();
  EXPECT_EQ(engine_->CreateTexture("bumpbad.bmp"), -1);
  EXPECT_EQ(LiveTextures(), before);
  EXPECT_EQ(engine_->IsTexture("bumpbad.bmp"), -1);
}

TEST_F(TexturePool, DdsModeTakesTheDdsFileAsStored) {
  qvtest::DdsDesc d;
  d.width = d.height = 2;
  d.pfFlags = 0x41;
  d.a = 0xFF000000;
  qvtest::ImgBytes px;
  for (int i = 0; i < 4; ++i) qvtest::Put32(px, 0x80102030);
  const qvtest::ImgBytes dds = qvtest::DdsFile(d, px);
  dir_.Write("drives/c/veltrane/texture/stone.dds", std::string(dds.begin(), dds.end()));
  engine_->SetDDS(true);
  engine_->SetTextureFormat(2);
  // Asks for a .bmp and gets the .dds of the same bare name. The file's one level stays one level,
  // unlike the image test that follows, where a mipmap chain is built.
  const int r = engine_->CreateTexture("models\\stone.bmp");
  ASSERT_GE(r, 0);
  D3DSURFACE_DESC desc;
  engine_->m_Textures[Rec(r).slot]->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(engine_->m_Textures[Rec(r).slot]->GetLevelCount(), 1u);
  EXPECT_EQ(Pixel(Rec(r).slot), 0x80102030u);
}

TEST_F(TexturePool, LoadFormatAndColourKeyApplyToImages) {
  dir_.Write("key.bmp", Bmp(0xFF00FF00));
  engine_->SetTextureFormat(4);
  engine_->SetColorKey(1);
  const int r = engine_->CreateTexture("key.bmp");
  ASSERT_GE(r, 0);
  D3DSURFACE_DESC desc;
  engine_->m_Textures[Rec(r).slot]->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  // A 2x2 picture has the levels 2x2 and 1x1, hence 2.
  EXPECT_EQ(engine_->m_Textures[Rec(r).slot]->GetLevelCount(), 2u);
  EXPECT_EQ(Pixel(Rec(r).slot) >> 24, 0u) << "green is the key";
}

// A switch marks the textures of the model that stays, sweeps the unmarked ones, then loads 30
// scene textures. With kept.bmp that makes 31 records, a limit that holds over 70 * 30 = 2100
// loads because swept records are reused.
TEST_F(TexturePool, SceneSwitchesKeepSharedTexturesAndNeverFillThePool) {
  dir_.Write("kept.bmp", Bmp(0xFFABCDEF));
  for (int i = 0; i < 30; ++i) dir_.Write("s" + std::to_string(i) + ".bmp", Bmp(0xFF000000u + i));
  OneTextureModel kept("kept.bmp");
  const int keptRecord = engine_->CreateTexture("kept.bmp");
  ASSERT_GE(keptRecord, 0);
  IDirect3DTexture8* keptTexture = engine_->m_Textures[Rec(keptRecord).slot];
  for (int sw = 0; sw < 70; ++sw) {
    // Marking has to come before the sweep, which would otherwise close kept.bmp as unused.
    engine_->CheckSceneTexture(&kept.model);
    engine_->ReleaseSceneTexture();
    EXPECT_EQ(engine_->IsTexture("kept.bmp"), keptRecord);
    for (int i = 0; i < 30; ++i) {
      ASSERT_GE(engine_->CreateTexture(("s" + std::to_string(i) + ".bmp").c_str()), 0) << "switch " << sw;
    }
    EXPECT_LE(engine_->m_TextureRecordCount, 31);
  }
  EXPECT_EQ(engine_->m_Textures[Rec(keptRecord).slot], keptTexture) << "not loaded again";
  // A model that is dropped clears its marks; the sweep then closes its textures.
  engine_->ReleaseSceneTexture(&kept.model);
  engine_->ReleaseSceneTexture();
  EXPECT_EQ(engine_->IsTexture("kept.bmp"), -1);
  EXPECT_EQ(engine_->m_TextureRecordCount, 0);
}

// Menu textures are not shared: asking for the same file twice gives two slots. The result is an
// index into m_Textures, not a record index.
TEST_F(TexturePool, UserInterfaceSlots) {
  dir_.Write("ui/menu.bmp", Bmp(0xFF112233));
  const int a = engine_->CreateTextureMenu("menu.bmp", "ui\\");
  const int b = engine_->CreateTextureMenu("ui\\menu.bmp");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(engine_->CreateTextureMenu("ui\\none.bmp"), -1);
  EXPECT_EQ(engine_->CreateTextureMenu(3, "menu.abs", "x.bmp", ""), -1);
  dir_.Write("owned.bmp", Bmp(0xFF445566));
  const int r = engine_->CreateTexture("owned.bmp");
  ASSERT_GE(r, 0);
  // A slot owned by a record is left alone, since whoever uses that record would lose its texture.
  engine_->CloseTextureMenu(Rec(r).slot);
  EXPECT_NE(engine_->m_Textures[Rec(r).slot], nullptr) << "a record's texture is not a menu slot";
  engine_->CloseTextureMenu(a);
  EXPECT_EQ(engine_->m_Textures[a], nullptr);
  engine_->CloseTextureMenu(-1);
  engine_->CloseTextureMenu(5000);
}

TEST_F(TexturePool, ArchiveEntriesAndChannels) {
  const auto bmp = [](uint32_t c, int side) {
    const ImgBytes b = qvtest::BmpFile24(side, side, std::vector<uint32_t>(static_cast<size_t>(side * side), c));
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  const std::vector<uint8_t> abs = qvtest::BuildAbs(
      {{"stone.bmp", bmp(0xFF102030, 2)}, {"bumpa.bmp", bmp(0xFF808080, 4)}, {"ui.bmp", bmp(0xFF405060, 2)}});
  dir_.Write("tex/texture.abs", std::string(abs.begin(), abs.end()));
  const int r = engine_->CreateTexture("texture.abs", "stone.bmp", "tex\\");
  ASSERT_GE(r, 0);
  EXPECT_EQ(Rec(r).kind, 1);
  EXPECT_EQ(Pixel(Rec(r).slot), 0xFF102030u);
  EXPECT_EQ(engine_->CreateTexture("texture.abs", "STONE.bmp", "tex\\"), r);
  EXPECT_EQ(engine_->CreateTexture("texture.abs", "missing.bmp", "tex\\"), -1);
  EXPECT_TRUE(Logged("Read bmp/tga Err:(missing.bmp)"));
  // A bump entry without its map: generated, and saved as a loose file for the next run.
  const int bump = engine_->CreateTexture("texture.abs", "bumpa.bmp", "tex\\");
  ASSERT_GE(bump, 0);
  EXPECT_EQ(Rec(bump).kind, 3);
  // The map lands in the working folder, not beside the archive in tex.
  EXPECT_FALSE(dir_.Read("bumpa-dot3.bmp").empty());
  // User-interface slots from an archive channel.
  const int ui = engine_->CreateTextureMenu(1, "texture.abs", "ui.bmp", "tex\\");
  ASSERT_GE(ui, 0);
  EXPECT_EQ(Pixel(ui), 0xFF405060u);
  EXPECT_EQ(engine_->CreateTextureMenu(2, "texture.abs", "none.bmp", "tex\\"), -1);
}

namespace {

// A texture whose file or archive entry is there but does not read whole (cut short, bytes that
// are no image, empty) is a fault the engine keeps for the program to tell: each name once, with
// its archive, until taken. A missing entry or file and a whole one are none.
TEST_F(TexturePool, TexturesThatDoNotReadWholeAreKeptAsFaultsOnce) {
  qvtest::DdsDesc d;
  d.width = d.height = 8;
  d.pfFlags = 0x41;
  d.a = 0xFF000000;
  qvtest::ImgBytes px;
  for (int i = 0; i < 64; ++i) qvtest::Put32(px, 0xFF306090);
  const qvtest::ImgBytes whole = qvtest::DdsFile(d, px);
  // The whole file is 128 bytes of header and 8 * 8 * 4 = 256 of pixels. Half of 384 is 192, so
  // the header stays intact and 64 pixel bytes remain: the damage lies in the pixels alone.
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2));
  std::vector<uint8_t> noise(whole.size());
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::vector<uint8_t> abs = qvtest::BuildAbs({{"ground.dds", std::vector<uint8_t>(whole.begin(), whole.end())},
                                                     {"cut.dds", cut},
                                                     {"noise.dds", noise},
                                                     {"empty.dds", {}}});
  dir_.Write("tex/texture.abs", std::string(abs.begin(), abs.end()));
  dir_.Write("loose/cut.dds", std::string(cut.begin(), cut.end()));
  dir_.Write("loose/ground.dds", std::string(whole.begin(), whole.end()));

  EXPECT_GE(engine_->CreateTexture("texture.abs", "ground.dds", "tex\\"), 0);
  // gone.dds is not in the archive and so leaves no fault. The other three are asked for three
  // times each, twice for the pool and once for a menu slot, and still count once.
  for (const char* name : {"cut.dds", "noise.dds", "empty.dds", "gone.dds"}) {
    SCOPED_TRACE(name);
    // Asked for again (another model, another scene): still one fault.
    EXPECT_EQ(engine_->CreateTexture("texture.abs", name, "tex\\"), -1);
    EXPECT_EQ(engine_->CreateTexture("texture.abs", name, "tex\\"), -1);
    EXPECT_EQ(engine_->CreateTextureMenu(ABS_CHANNEL_MENU, "texture.abs", name, "tex\\"), -1);
  }
  EXPECT_GE(engine_->CreateTexture("loose\\ground.dds"), 0);
  // This shares its bare name with the archive's cut.dds but is a separate fault: archive and name
  // as asked are kept together, and a loose file has an empty archive.
  EXPECT_EQ(engine_->CreateTexture("loose\\cut.dds"), -1);
  EXPECT_EQ(engine_->CreateTexture("loose\\gone.dds"), -1);

  std::vector<std::string> faults;
  for (const QUORVEX::TEXTURE_FAULT& f : engine_->TakeTextureFaults()) faults.push_back(f.archive + "|" + f.file);
  EXPECT_EQ(faults, (std::vector<std::string>{"texture.abs|cut.dds", "texture.abs|noise.dds", "texture.abs|empty.dds",
                                              "|loose\\cut.dds"}));
  EXPECT_TRUE(engine_->TakeTextureFaults().empty()) << "taken faults are forgotten";
  // Asked for after they were taken: told again to whoever takes them next.
  EXPECT_EQ(engine_->CreateTexture("texture.abs", "noise.dds", "tex\\"), -1);
  // Taking the list also forgets which names were told, so a texture that is still broken is
  // reported afresh.
  ASSERT_EQ(engine_->TakeTextureFaults().size(), 1u);
}

}  // namespace
