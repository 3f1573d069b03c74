// The sample folder on the engine with the recording device: the models become meshes the way the
// game builds them (model textures from "texture.abs", DDS mode), with every drawable child given a
// mesh and no texture reported missing; the bitmap fonts' glyphs reach the glyph cache as stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/media_builders.h"
#include "quorvex.h"

namespace {

class SampleOnEngine : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Init());
    const std::string folder = std::string(QV_SAMPLE_DIR) + "/";
    std::snprintf(engine_->m_GamePath, sizeof engine_->m_GamePath, "%s", folder.c_str());
    std::snprintf(engine_->m_TexturePath, sizeof engine_->m_TexturePath, "%s", folder.c_str());
    engine_->InitMesh();
    engine_->SetReleaseVer(true);
    engine_->SetDDS(true);
  }
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }

  // Builds the model and checks its children and the log; closes it again.
  void Build(QUORVEXOBJ_V20& model, int mode, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_GT(model.childCount, 0);
    ASSERT_TRUE(engine_->CreateMesh(&model, mode));
    for (int i = 0; i < model.childCount; ++i) {
      const CHILD_V20& c = model.children[i];
      // Layers and the attack and defence markers are not drawn.
      if (c.faceCount > 0 && c.name[0] != '%' && c.name[0] != '$' && c.name[0] != '+' && c.name[0] != '-') {
        EXPECT_GE(c.meshIndex, 0) << c.name;
      }
    }
    engine_->ReleaseSceneVB(&model);
    engine_->Close(&model);
  }

  std::vector<std::string> Complaints() const {
    std::vector<std::string> out;
    for (const std::string& line : LogLines())
      if (line.find("Err") != std::string::npos || line.find("失敗") != std::string::npos ||
          line.find("fail") != std::string::npos)
        out.push_back(line);
    return out;
  }
};

TEST_F(SampleOnEngine, ScenesCharactersChestsAndTheTitleBuildWithTheirTextures) {
  for (int s : {26, 27, 28, 29}) {
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    QUORVEXOBJ_V20 model{};
    engine_->Read(&model, name);
    Build(model, 0, name);
  }
  for (int id : {1, 5, 9, 11, 40, 70}) {
    char name[32];
    std::snprintf(name, sizeof name, "man\\man%03d.qva", id);
    QUORVEXOBJ_V20 body{};
    QUORVEXANI_V20 ani{};
    ani.model = &body;
    engine_->ReadAct(&ani, name);
    Build(body, 1, name);
    delete[] ani.actionKeys;
    delete[] ani.actionRates;
  }
  const std::string folder = std::string(QV_SAMPLE_DIR) + "/";
  for (const char* chest : {"tools_close.qve", "tools_open.qve"}) {
    QUORVEXOBJ_V20 model{};
    engine_->Read(&model, "tools.abs", chest, folder.c_str());
    Build(model, 5, chest);
  }
  QUORVEXOBJ_V20 title{};
  engine_->Read(&title, "start.abs", "start_scene.qve", folder.c_str());
  Build(title, 0, "start_scene.qve");
  EXPECT_TRUE(Complaints().empty()) << Complaints().front();
  // The textures came from the archive: image records with a texture, and the stone's DOT3 map.
  for (const char* file : {"grass.dds", "crate.bmp", "sky-all_FR.dds", "fig3050C0.bmp"}) {
    const int record = engine_->IsTexture(file);
    ASSERT_GE(record, 0) << file;
    EXPECT_GE(engine_->m_TextureRecords[record].slot, 0) << file;
  }
  const int stone = engine_->IsTexture("bump_stone.bmp");
  ASSERT_GE(stone, 0);
  EXPECT_EQ(engine_->m_TextureRecords[stone].kind, 3);
  EXPECT_GE(engine_->m_TextureRecords[stone].dot3Slot, 0);
}

// The glyph the engine puts in its cache is the file's glyph: ink where the file has a set bit, in
// the slot's colour, for a character (stdfont) and a symbol (spcfont) at two sizes.
TEST_F(SampleOnEngine, GlyphsReachTheCacheAsTheFontFilesHoldThem) {
  engine_->CloseFont();
  ASSERT_TRUE(engine_->InitFont());
  struct Case {
    WORD code;
    int size;
  };
  const Case cases[] = {{0xB1E1, 16}, {0xB1E1, 24}, {0xA141, 16}, {0xADB7, 32}};  // 晨 晨 ， 風
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.size));
    const DWORD colour = 0xFF20C040;
    engine_->ShowBIG5(4, 4, c.code, c.size, colour, 0, 0);
    const int slot = engine_->GetBig5ID(c.code, colour, static_cast<WORD>(c.size));
    ASSERT_GE(slot, 0);
    const bool symbol = c.code < 0xA440;
    const std::vector<uint8_t> file = qvtest::ReadBytes(std::string(QV_SAMPLE_DIR) + "/font/" +
                                                       (symbol ? "spcfont." : "stdfont.") +
                                                       std::to_string(c.size));
    const int rowBytes = c.size <= 16 ? 2 : c.size <= 24 ? 3 : 4;
    const size_t first = size_t(c.code - (symbol ? 0xA140 : 0xA440)) * rowBytes * c.size;
    ASSERT_LE(first + size_t(rowBytes) * c.size, file.size());
    IDirect3DTexture8* texture = engine_->m_Big5Cache[slot].texture;
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int ink = 0;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < rowBytes * 8; ++x) {
        const bool set = file[first + size_t(y) * rowBytes + x / 8] & (0x80 >> (x % 8));
        const DWORD texel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        EXPECT_EQ(texel, set ? colour : 0u) << x << ", " << y;
        ink += set;
      }
    texture->UnlockRect(0);
    EXPECT_GT(ink, 3);  // a comma has few pixels
  }
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("Font file"), std::string::npos) << line;
}

}  // namespace
