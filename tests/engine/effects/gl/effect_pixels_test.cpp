// Magic effects, weapon trails and lightning on the OpenGL device, read back from a small target
// seen from (0, 0, -50) along +z (about 1.1 pixels a unit at z = 0).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixtures/gl_model_fixture.h"

namespace enginetest {
namespace {

using glmodel::kSize;
using glmodel::Rgb;

class GlEffectTest : public glmodel::GlModelFixture {
 protected:
  void Start(int keys = 10) {
    OpenView(0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(q().m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
    model_ = std::make_unique<qvtest::HandModel>(q(), keys);
  }
  void Clear() { q().m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); }
  QUORVEXANI_V20* Effect(int curKey) {
    std::memset(&ani_, 0, sizeof ani_);
    ani_.model = &model_->model;
    model_->model.curKey = curKey;
    return &ani_;
  }
  // The pixel of a point of the plane z = 0.
  static int Px(float x) { return int(32.0f + x * 32.0f / 28.8675f); }
  static int Py(float y) { return int(32.0f - y * 32.0f / 28.8675f); }
  QUORVEXANI_V20 ani_;
};

TEST_F(GlEffectTest, MagicEffectFacesAlongItsDirectionAndLeavesFadingCopies) {
  Start();
  if (HasFatalFailure()) return;
  qvtest::HandModel& m = *model_;
  const int red = m.AddTexture(0xFFFF0000);
  m.AddChild("body", {m.AddMaterial(ALPHA_NONE)}, {red}, -4, -4, 8, 0);
  QUORVEXANI_V20* e = Effect(0);
  const D3DXVECTOR3 at(-14, 0, 0);
  struct Case {
    const char* name;
    D3DXVECTOR3 from;
    bool facing;
  };
  const Case cases[] = {
      {"magic_own_axes", at, true},
      {"magic_along_z", at - D3DXVECTOR3(0, 0, 5), true},
      // Its Z axis along +x: the quad is seen edge-on, a sliver in perspective.
      {"magic_edge_on", at - D3DXVECTOR3(5, 0, 0), false},
  };
  for (const Case& c : cases) {
    Clear();
    ASSERT_TRUE(q().RenderMagic(e, at, c.from, true));
    const std::vector<Rgb> px = Frame(c.name);
    int red = 0;
    for (int x = 0; x < kSize; ++x) red += At(px, x, Py(0)).r > 200;
    if (c.facing) {
      // 8 units wide: about 9 pixels, around x = -14.
      EXPECT_NEAR(red, 9, 1) << c.name;
      Near(At(px, Px(-14), Py(0)), {255, 0, 0}, 2, c.name);
    } else {
      EXPECT_LE(red, 2) << c.name;
    }
    Near(At(px, Px(0), Py(0)), {0, 0, 0}, 0, c.name);
  }

  // A ghost moving 12 units a key, at key 2: copies at keys 2, 1 and 0 fading 1.0, 0.40, 0.32
  // over black.
  const int white = m.AddTexture(0xFFFFFFFF);
  const int ghost = m.AddChild("ghost", {m.AddMaterial(ALPHA_BLEND)}, {white}, -20, -3, 6, 0);
  m.KeyMatrices(ghost, 12.0f);
  m.Child(ghost).afterImage = 1;
  e = Effect(2);
  Clear();
  ASSERT_TRUE(q().RenderMagic(e, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), true));
  const std::vector<Rgb> px = Frame("magic_after_images");
  const float want[3] = {255.0f, 102.0f, 81.6f};
  for (int j = 0; j < 3; ++j) {
    const float x = -17.0f + 12.0f * float(2 - j);
    Near(At(px, Px(x), Py(0)), {int(want[j] + 0.5f), int(want[j] + 0.5f), int(want[j] + 0.5f)}, 3, "copy");
  }
  Near(At(px, Px(-17.0f + 36.0f), Py(0)), {0, 0, 0}, 0, "no copy ahead of the current key");
}

TEST_F(GlEffectTest, TrailFadesFromTheNewestKeyToTheOldest) {
  Start(20);
  if (HasFatalFailure()) return;
  qvtest::HandModel& m = *model_;
  m.AddMaterial(ALPHA_NONE);
  // Anchors whose vertex 1 is (-10, 10) and (-10, -10), moving 5 units a key.
  const int top = m.AddChild("+A1", {0}, {-1}, -11, 9, 1, 0);
  const int bottom = m.AddChild("+A2", {0}, {-1}, -11, -11, 1, 0);
  for (int c : {top, bottom}) m.KeyMatrices(c, 5.0f);
  m.Child(top).color[0] = 1.0f;  // red
  q().m_FrameKey = 4;            // the newest edge at x = 10, the oldest at x = -10
  ASSERT_TRUE(q().RenderAlphaLight(&m.model, 4));
  const std::vector<Rgb> px = Frame("trail");
  // Alpha 210 at x = 10 down to 42 at x = -10, over black.
  auto red = [&](float x) { return At(px, Px(x), Py(0)).r; };
  EXPECT_NEAR(red(8), 193, 12);
  EXPECT_NEAR(red(0), 126, 12);
  EXPECT_NEAR(red(-8), 59, 12);
  EXPECT_EQ(At(px, Px(0), Py(0)).g, 0);
  Near(At(px, Px(14), Py(0)), {0, 0, 0}, 0, "ahead of the trail");
  Near(At(px, Px(0), Py(14)), {0, 0, 0}, 0, "above the trail");
}

TEST_F(GlEffectTest, BoltGlowsThroughAWallInFrontOfIt) {
  Start();
  if (HasFatalFailure()) return;
  qvtest::HandModel& m = *model_;
  // A dark blue wall over the whole target at z = 0, written to depth.
  m.AddChild("wall", {m.AddMaterial(ALPHA_NONE)}, {m.AddTexture(0xFF000040)}, -40, -40, 80, 0);
  q().RenderQuorvex(&m.model);
  const int white = m.AddTexture(0xFFFFFFFF);
  std::srand(1);
  // Behind the wall: at z = 20 a unit is about 0.8 pixels.
  q().RenderLevin(white, 1.0f, D3DXVECTOR3(-20, 0, 20), D3DXVECTOR3(20, 0, 20));
  const std::vector<Rgb> px = Frame("bolt_behind_wall");
  // The bolt crosses the middle column somewhere within its jitter; it adds to the wall.
  int brightest = 0;
  for (int y = 20; y < 45; ++y) brightest = std::max(brightest, At(px, 32, y).r);
  EXPECT_GE(brightest, 250);
  Near(At(px, 32, 2), {0, 0, 0x40}, 1, "wall above the bolt");
  Near(At(px, 2, 32), {0, 0, 0x40}, 1, "wall beyond the bolt's end");
}

TEST_F(GlEffectTest, BandAndRibbonAddTheirLight) {
  Start();
  if (HasFatalFailure()) return;
  const int white = model_->AddTexture(0xFFFFFFFF);
  const int slot = q().m_TextureRecords[white].slot;
  // A band reaching 2 units above and below the line from (-20, 0) to (20, 0), mode 3 at full
  // colour.
  std::srand(4);
  q().RenderLevin(3, slot, D3DXVECTOR3(-20, 0, 0), D3DXVECTOR3(20, 0, 0), 2.0f);
  std::vector<Rgb> px = Frame("band");
  for (int x : {-15, 0, 15}) {
    Near(At(px, Px(float(x)), Py(1)), {255, 255, 255}, 2, "in the band");
    Near(At(px, Px(float(x)), Py(-1)), {255, 255, 255}, 2, "in the band");
    Near(At(px, Px(float(x)), Py(4)), {0, 0, 0}, 0, "above the band");
  }
  Near(At(px, Px(25), Py(0)), {0, 0, 0}, 0, "beyond the band's end");
  Clear();
  // A ribbon between two vertical lines on the left.
  std::srand(4);
  q().RenderLevin(slot, D3DXVECTOR3(-20, -5, 0), D3DXVECTOR3(-20, 5, 0), D3DXVECTOR3(10, -5, 0),
                  D3DXVECTOR3(10, 5, 0));
  px = Frame("ribbon");
  Near(At(px, Px(-8), Py(2)), {255, 255, 255}, 2, "inside the ribbon");
  Near(At(px, Px(0), Py(20)), {0, 0, 0}, 0, "above the ribbon");
}

}  // namespace
}  // namespace enginetest
