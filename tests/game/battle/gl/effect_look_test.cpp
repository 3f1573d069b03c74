// The sample game's effect models on the OpenGL device (QV_SAMPLE_DIR), drawn by the magic renderer
// as the battle draws them: each shows at every stage of its clip; the hero's fire is a ball of
// flame that flies from the caster to the target, with the fading copies of its after-image, and
// bursts there in flames; the lightning strike draws its bolt between two lightning anchors. Set
// QV_SCENE_DUMP to a folder to keep the frames as PPM pictures to look at.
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
  void LookAtTheEffect() { LookFrom(D3DXVECTOR3(0, 30, -130), D3DXVECTOR3(0, 25, 0)); }
  void LookFrom(D3DXVECTOR3 eye, D3DXVECTOR3 at) {
    QUORVEX& e = main_->View().m_Engine;
    IDirect3DDevice8* d = e.m_Device;
    D3DXVECTOR3 up(0, 1, 0);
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
    const D3DXVECTOR3 p(0, 0, 0);
    return DrawAt(k, p, p, name);
  }
  // Draws the effect at key k at `at`, laid along the way from `from` to it, as the battle draws it.
  Frame DrawAt(int k, D3DXVECTOR3 at, D3DXVECTOR3 from, const std::string& name) {
    QUORVEX& e = main_->View().m_Engine;
    e.Clear(7, 0);
    body_.curKey = k;
    EXPECT_TRUE(e.RenderMagic(&ani_, at, from, true));
    return ReadBack(name.c_str());
  }
  // Only the named child of the model is drawn, once (the others and its after-image are left
  // out until Restore).
  void Only(const char* child) {
    faces_.clear();
    afterImages_.clear();
    for (int i = 0; i < body_.childCount; ++i) {
      faces_.push_back(body_.children[i].faceCount);
      afterImages_.push_back(body_.children[i].afterImage);
      body_.children[i].afterImage = 0;
      if (std::strcmp(body_.children[i].name, child) != 0) body_.children[i].faceCount = 0;
    }
  }
  void Restore() {
    for (size_t i = 0; i < faces_.size(); ++i) {
      body_.children[i].faceCount = faces_[i];
      body_.children[i].afterImage = afterImages_[i];
    }
    faces_.clear();
  }
  // The lit pixels of a frame: how many, where their middle is (weighted by their light), how much
  // light they give, and how red they are against blue.
  struct Light {
    int width = 0, n = 0;
    float x = 0, y = 0;
    double sum = 0, red = 0, blue = 0;
  };
  static Light LightOf(const Frame& f) {
    Light l;
    l.width = f.width;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const DWORD c = f.At(x, y);
        if ((c & 0xF0F0F0) == 0) continue;
        const double v = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
        ++l.n;
        l.x += static_cast<float>(x * v);
        l.y += static_cast<float>(y * v);
        l.sum += v;
        l.red += (c >> 16) & 0xFF;
        l.blue += c & 0xFF;
      }
    if (l.sum > 0) {
      l.x = static_cast<float>(l.x / l.sum);
      l.y = static_cast<float>(l.y / l.sum);
    }
    return l;
  }
  std::vector<int32_t> faces_, afterImages_;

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
  for (int skill : {1, 2, 6, sample::kFireSkill, sample::kLightningSkill})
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

// The hero's fire as the battle draws it, seen from the side: the cast model laid along the way
// from the caster (west) to the target (east) shows a ball of flame over the caster that flies off
// toward the target; the impact model at the target shows the ball coming in from the caster's side
// (the party stands south of the enemies) and bursting on the target in flames that die down. It is
// the colour of fire, and no lightning comes with it.
TEST_F(EffectLookTest, TheFireFliesFromTheCasterToTheTargetAndBurstsThere) {
  LookAtTheEffect();
  char file[64];
  std::snprintf(file, sizeof file, "magic\\magic%03d-1.qva", sample::kFireSkill);
  ASSERT_TRUE(Load(file));
  const D3DXVECTOR3 caster(-60, 2, 0), target(60, 2, 0);
  Only("fireball");
  // The cast lasts until 9 keys before the end of the caster's 24-key clip: keys 0 to 14 show.
  const Light gathering = LightOf(DrawAt(4, caster, target, "fire-cast-gathering"));
  const Light flying = LightOf(DrawAt(14, caster, target, "fire-cast-flying"));
  Restore();
  QUORVEX& e = main_->View().m_Engine;
  const float width = static_cast<float>(flying.width);
  ASSERT_GT(gathering.n, 20);
  ASSERT_GT(flying.n, 20);
  EXPECT_LT(gathering.x, width * 0.3f) << "the ball does not gather over the caster";
  EXPECT_GT(flying.x, gathering.x + width * 0.15f) << "the ball does not fly toward the target";
  EXPECT_FALSE(e.MarkLevin(&ani_, caster, target, true)) << "the fire's cast draws lightning";

  // The impact, seen from the east side of the way the ball comes (from the south).
  std::snprintf(file, sizeof file, "magic\\magic%03d-3.qva", sample::kFireSkill);
  ASSERT_TRUE(Load(file));
  LookFrom(D3DXVECTOR3(150, 30, -40), D3DXVECTOR3(0, 12, -40));
  const D3DXVECTOR3 at(0, 0, 0);
  Only("fireball");
  const Light coming = LightOf(DrawAt(2, at, at, "fire-impact-coming"));
  const Light arriving = LightOf(DrawAt(7, at, at, "fire-impact-arriving"));
  Restore();
  // The south lies to the left of this view: the ball comes from there to the target.
  ASSERT_GT(coming.n, 20);
  ASSERT_GT(arriving.n, 20);
  EXPECT_GT(arriving.x, coming.x + width * 0.1f) << "the ball does not come in on the target";
  const Light ball = LightOf(DrawAt(4, at, at, "fire-impact-ball"));
  const Light burst = LightOf(DrawAt(14, at, at, "fire-impact-burst"));
  const Light after = LightOf(DrawAt(body_.keyCount - 1, at, at, "fire-impact-after"));
  EXPECT_GT(burst.sum, 3 * ball.sum) << "no burst where the ball strikes";
  EXPECT_LT(after.sum, burst.sum / 4) << "the flames do not die down";
  EXPECT_GT(burst.red, 1.5 * burst.blue) << "the burst is not the colour of fire";
  EXPECT_FALSE(e.MarkLevin(&ani_, at, at, true)) << "the fire's impact draws lightning";

  // The ball leaves fading copies of itself behind it: more of the view lit than the ball drawn
  // once.
  int ballChild = -1;
  for (int i = 0; i < body_.childCount; ++i)
    if (body_.children[i].afterImage > 0) ballChild = i;
  ASSERT_GE(ballChild, 0);
  const int withCopies = LightOf(DrawAt(6, at, at, "fire-trail")).n;
  body_.children[ballChild].afterImage = 0;
  const int once = LightOf(DrawAt(6, at, at, "fire-once")).n;
  body_.children[ballChild].afterImage = 1;
  EXPECT_GT(withCopies, once + 100) << once;
}

// The lightning strike: its bolt between the anchors "<A1" (high above) and "<A2" (at the ground)
// is drawn from top to bottom.
TEST_F(EffectLookTest, TheLightningStrikeDrawsItsBoltFromHighAbove) {
  LookAtTheEffect();
  char file[64];
  std::snprintf(file, sizeof file, "magic\\magic%03d-3.qva", sample::kLightningSkill);
  ASSERT_TRUE(Load(file));
  QUORVEX& e = main_->View().m_Engine;
  e.Clear(7, 0);
  body_.curKey = body_.keyCount / 2;
  const D3DXVECTOR3 p(0, 0, 0);
  ASSERT_TRUE(e.MarkLevin(&ani_, p, p, true));
  const Frame bolt = ReadBack("lightning-bolt");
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
