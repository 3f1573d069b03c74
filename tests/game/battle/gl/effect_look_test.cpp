// The sample game's effect models on the OpenGL device (QV_SAMPLE_DIR), drawn by the magic renderer
// as the battle draws them: each shows at every stage of its clip, and the hero's fire brings its
// falling ball with the fading copies of its after-image and its lash of flame between two lightning
// anchors. Set QV_SCENE_DUMP to a folder to keep the frames as PPM pictures to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/runtime/sample_gl_fixture.h"
#include "sample_data.h"

namespace {

class EffectLookTest : public rttest::SampleGlTest {
 protected:
  // A camera 130 units south of the effect's point, looking at 25 units above it.
  void LookAtTheEffect() {
    QUORVEX& e = main_->View().m_Engine;
    IDirect3DDevice8* d = e.m_Device;
    D3DXVECTOR3 eye(0, 30, -130), at(0, 25, 0), up(0, 1, 0);
    e.m_CameraEye = eye;
    e.m_CameraAt = at;
    e.m_CameraUp = up;
    D3DXMATRIX view, proj;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 3.0f, 4.0f / 3.0f, 1.0f, 5000.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  }
  // Reads an effect model of the sample and builds its meshes as the battle does.
  bool Load(const std::string& file) {
    QUORVEX& e = main_->View().m_Engine;
    Unload();
    ani_.model = &body_;
    e.ReadAct(&ani_, file.c_str());
    if (body_.childCount < 1 || body_.keyCount < 2) return false;
    e.CreateMesh(&body_, 5);
    return true;
  }
  void Unload() {
    QUORVEX& e = main_->View().m_Engine;
    if (body_.childCount > 0 || body_.materialCount > 0) {
      e.ReleaseSceneVB(&body_);
      e.Close(&body_);
    }
    delete[] ani_.actionKeys;
    delete[] ani_.actionRates;
    ani_ = QUORVEXANI_V20{};
    body_ = QUORVEXOBJ_V20{};
  }
  void TearDown() override {
    if (main_) Unload();
    SampleGlTest::TearDown();
  }
  // The pixels lit in a frame.
  static int Lit(const Frame& f) {
    return static_cast<int>(std::count_if(f.rgb.begin(), f.rgb.end(), [](DWORD c) { return (c & 0xF0F0F0) != 0; }));
  }
  // Draws the effect at key k at the origin and reads the frame back.
  Frame DrawAt(int k, const std::string& name) {
    QUORVEX& e = main_->View().m_Engine;
    e.Clear(7, 0);
    body_.curKey = k;
    const D3DXVECTOR3 p(0, 0, 0);
    EXPECT_TRUE(e.RenderMagic(&ani_, p, p, true));
    return ReadBack(name.c_str());
  }

  QUORVEXOBJ_V20 body_{};
  QUORVEXANI_V20 ani_{};
};

// Every effect model of the sample shows from the first key of its clip to the last: a spell, a
// strike flash or a fall ring stays on screen while the battle plays it, not for one frame.
TEST_F(EffectLookTest, EveryEffectShowsOverItsWholeClip) {
  LookAtTheEffect();
  std::vector<std::string> files;
  for (const char* f : {"blast1", "blast2", "die01", "useing", "getdie"})
    files.push_back(std::string("att\\") + f + ".qva");
  char name[64];
  for (int skill : sample::kRunInSkills) {
    std::snprintf(name, sizeof name, "magic\\magic%03d.qva", skill);
    files.push_back(name);
  }
  for (int skill : {1, 2, 6, sample::kFireSkill})
    for (const char* part : {"-1", "-3"}) {
      std::snprintf(name, sizeof name, "magic\\magic%03d%s.qva", skill, part);
      files.push_back(name);
    }
  files.push_back("magic\\Nesk-1.qva");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(Load(file));
    const int F = body_.keyCount;
    for (int k : {0, F / 4, F / 2, 3 * F / 4, F - 1}) {
      const Frame f = DrawAt(k, "effect-key" + std::to_string(k));
      // The choosing marker and the soul are small at their first keys: a few pixels at this
      // distance; a child out of its key window lights none.
      EXPECT_GT(Lit(f), 2) << "key " << k << " of " << F;
    }
  }
}

// The hero's fire: while its ball falls, the after-image child leaves fading copies above it (more
// of the view lit than the ball drawn once), and the bolt between its anchors "<A1" (high above)
// and "<A2" (at the ground) is drawn from top to bottom.
TEST_F(EffectLookTest, TheFireFallsWithItsTrailAndItsLashOfFlame) {
  LookAtTheEffect();
  char file[64];
  std::snprintf(file, sizeof file, "magic\\magic%03d-3.qva", sample::kFireSkill);
  ASSERT_TRUE(Load(file));
  int ball = -1;
  for (int i = 0; i < body_.childCount; ++i)
    if (body_.children[i].afterImage > 0) ball = i;
  ASSERT_GE(ball, 0);
  const int falling = body_.keyCount / 5;
  ASSERT_GE(falling, 6);
  const int withCopies = Lit(DrawAt(falling, "fire-trail"));
  body_.children[ball].afterImage = 0;
  const int once = Lit(DrawAt(falling, "fire-once"));
  body_.children[ball].afterImage = 1;
  EXPECT_GT(withCopies, once + 100) << once;

  QUORVEX& e = main_->View().m_Engine;
  e.Clear(7, 0);
  body_.curKey = body_.keyCount / 2;
  const D3DXVECTOR3 p(0, 0, 0);
  ASSERT_TRUE(e.MarkLevin(&ani_, p, p, true));
  const Frame bolt = ReadBack("fire-bolt");
  int top = bolt.height, bottom = -1, lit = 0;
  for (int y = 0; y < bolt.height; ++y)
    for (int x = 0; x < bolt.width; ++x)
      if ((bolt.At(x, y) & 0xF0F0F0) != 0) {
        ++lit;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GT(lit, 200);
  // From 60 units up to the ground: well over a third of the view's height.
  EXPECT_GT(bottom - top, bolt.height / 3);
}

}  // namespace
