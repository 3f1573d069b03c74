// The transparency table of the model renderers as pure functions: pass gates, per-mode states,
// device material, vertex value, fade values and the lighting rule.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quorvex.h"

namespace {

using qv::alpha::FadeInput;
using qv::alpha::kKeep;
using qv::alpha::Material;
using qv::alpha::ModeState;
using qv::alpha::Renderer;
using qv::alpha::Value;

// Checks the rules that turn a material's transparency mode into render states, with no device
// involved. Mat makes a zeroed material with a mode, a fade flag and a key window. The gates
// decide which pass draws it; BlendedState then gives the states for one renderer's column, with a
// vertex value that depends on the window, the alpha track and the ramps in FadeInput. The main
// column is checked as a table, and the later tests cover the fade helpers, the points where other
// renderers differ, the after-image values and the lighting rule.
TEXTURE_V20 Mat(int alphaType, int fade, int first, int last, int untextured = 0) {
  TEXTURE_V20 m;
  std::memset(&m, 0, sizeof m);
  m.alphaType = alphaType;
  m.fade = fade;
  m.fadeFirst = first;
  m.fadeLast = last;
  m.untextured = untextured;
  return m;
}

TEST(AlphaModes, KeyIsANonNegativeModuloAndZeroForNoKeys) {
  EXPECT_EQ(qv::alpha::KeyOf(85, 40), 5);
  EXPECT_EQ(qv::alpha::KeyOf(-1, 40), 39);
  // In C++ -81 % 40 is -1, so a negative remainder needs 40 added to land on key 39.
  EXPECT_EQ(qv::alpha::KeyOf(-81, 40), 39);
  // A count of 0 or less must return before the modulo, which would divide by zero.
  EXPECT_EQ(qv::alpha::KeyOf(7, 0), 0);
  EXPECT_EQ(qv::alpha::KeyOf(7, -3), 0);
}

// One row: mode, fade, untextured, key inside the material window -> passes and blended states.
struct Row {
  int alphaType;
  int fade;
  int untextured;
  bool inWindow;
  // The gates are independent: mode -1 passes the after-image gate alone, and an untextured mode 2
  // passes none.
  bool opaque, blended, afterImage;
  // Not the same as the blended gate: mode 50 passes that gate but leaves blending off.
  bool blend;
  // Compared only in rows where blend is set.
  DWORD src, dest;
  // Held as int so that a cell can also be kKeep, which leaves the device state as it is, besides
  // TRUE and FALSE.
  int zwrite, fog;
  Value value;
  // Compared only when value is not None; in the other rows the 1.0 is a filler.
  float amount;
};

TEST(AlphaModes, MainRendererTable) {
  const DWORD SA = D3DBLEND_SRCALPHA, ISA = D3DBLEND_INVSRCALPHA, ISC = D3DBLEND_INVSRCCOLOR,
              SC = D3DBLEND_SRCCOLOR;
  // Track value t = 0.2 at the key, ramp values well apart so a wrong source shows.
  const std::vector<Row> rows = {
      {-1, 0, 0, true, false, false, true, false, 0, 0, kKeep, kKeep, Value::None, 1.0f},
      {0, 0, 0, true, true, false, true, false, 0, 0, kKeep, kKeep, Value::None, 1.0f},
      {0, 0, 0, false, false, false, true, false, 0, 0, kKeep, kKeep, Value::None, 1.0f},
      {0, 0, 1, true, true, false, false, false, 0, 0, kKeep, kKeep, Value::None, 1.0f},
      {0, 1, 0, true, false, true, true, true, SA, ISA, TRUE, kKeep, Value::Alpha, 0.8f},
      {0, 1, 0, false, false, true, true, true, SA, ISA, TRUE, kKeep, Value::Alpha, 0.8f},
      {1, 0, 0, true, false, true, true, true, SA, ISA, TRUE, kKeep, Value::Alpha, 1.0f},
      {1, 0, 0, false, false, true, true, true, SA, ISA, TRUE, kKeep, Value::Alpha, 0.0f},
      {1, 1, 0, true, false, true, true, true, SA, ISA, TRUE, kKeep, Value::Alpha, 0.8f},
      {2, 0, 0, true, false, true, true, true, SA, ISC, FALSE, FALSE, Value::Color, 1.0f},
      {2, 0, 0, false, false, true, true, true, SA, ISC, FALSE, FALSE, Value::Color, 0.0f},
      {2, 1, 0, true, false, true, true, true, SA, ISC, FALSE, FALSE, Value::Color, 0.8f},
      {2, 0, 1, true, false, false, false, false, 0, 0, kKeep, kKeep, Value::None, 1.0f},
      {3, 0, 0, true, false, true, true, true, SA, ISA, FALSE, FALSE, Value::Alpha, 0.5f},
      {3, 0, 0, false, false, true, true, true, SA, ISA, FALSE, FALSE, Value::Alpha, 0.0f},
      {3, 1, 0, true, false, true, true, true, SA, ISA, FALSE, FALSE, Value::Alpha, 0.5f},
      {4, 0, 0, true, false, true, true, true, SA, ISC, FALSE, FALSE, Value::None, 1.0f},
      {5, 0, 0, true, false, true, true, true, SA, ISA, TRUE, kKeep, Value::Alpha, 1.0f},
      {6, 1, 0, true, false, true, true, true, SA, ISC, FALSE, FALSE, Value::Color, 0.8f},
      {7, 0, 0, false, false, true, true, true, SA, ISA, FALSE, FALSE, Value::Alpha, 0.0f},
      {8, 0, 0, true, false, true, true, true, SA, ISC, FALSE, FALSE, Value::None, 1.0f},
      {9, 0, 0, true, false, true, true, true, ISC, SC, FALSE, FALSE, Value::None, 1.0f},
      {50, 0, 0, true, false, true, true, false, 0, 0, kKeep, kKeep, Value::None, 1.0f},
      {100, 0, 0, true, false, true, true, true, SA, ISA, FALSE, kKeep, Value::Alpha, 0.5f},
      {108, 1, 0, false, false, true, true, true, SA, ISA, FALSE, kKeep, Value::Alpha, 0.5f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "alphaType " << r.alphaType << " fade " << r.fade << " untextured "
                                      << r.untextured << " in window " << r.inWindow);
    // The window is keys 0 to 20, with key 15 inside and key 25 outside. The tested key holds t =
    // 0.2, so a faded row expects 1 - 0.2 = 0.8, while a row without fade expects 1.0 inside and
    // 0.0 outside, or at most 0.5 in the half modes.
    float track[40] = {};
    track[15] = 0.2f;
    TEXTURE_V20 m = Mat(r.alphaType, r.fade, 0, 20, r.untextured);
    m.alphaTrack = track;
    const int key = r.inWindow ? 15 : 25;
    if (!r.inWindow) track[25] = 0.2f;
    FadeInput f;
    f.keyCount = 40;
    f.track = qv::alpha::TrackAt(m, key, 40);
    f.inOutAlpha = 0.33f;  // not used: the window starts at key 0
    f.inOutColor = 0.34f;
    f.inOutAlpha2 = 0.35f;
    EXPECT_EQ(qv::alpha::OpaqueGate(m, true, key), r.opaque);
    EXPECT_EQ(qv::alpha::BlendedGate(m, true), r.blended);
    EXPECT_EQ(qv::alpha::AfterImageGate(m, true), r.afterImage);
    // A row that the blended pass refuses has no states to compare.
    if (!r.blended) continue;
    const ModeState s = qv::alpha::BlendedState(Renderer::Main, m, key, f);
    EXPECT_EQ(s.blend, r.blend);
    if (s.blend) {
      EXPECT_EQ(s.src, r.src);
      EXPECT_EQ(s.dest, r.dest);
      // In the main column the white material goes with blending; without it the device material
      // is left alone.
      EXPECT_EQ(s.material, Material::White);
    } else {
      EXPECT_EQ(s.material, Material::Keep);
    }
    EXPECT_EQ(s.zwrite, r.zwrite);
    EXPECT_EQ(s.fog, r.fog);
    EXPECT_EQ(s.value, r.value);
    if (r.value != Value::None) {
      EXPECT_FLOAT_EQ(s.amount, r.amount);
    }
    // Modes 1 and 5 alone keep the alpha test here, and they also write depth.
    EXPECT_EQ(s.alphaTest, r.alphaType == 1 || r.alphaType == 5);
    EXPECT_EQ(s.eyeUV, r.alphaType == 4 || r.alphaType == 8);
  }
}

TEST(AlphaModes, UntexturedOrRecordlessSubsetsNeverBlend) {
  const TEXTURE_V20 m = Mat(1, 0, 0, 20);
  EXPECT_FALSE(qv::alpha::BlendedGate(m, false));
  EXPECT_FALSE(qv::alpha::AfterImageGate(m, false));
  // The table shows that this kind of material passes inside its window, so here the false
  // argument alone refuses it.
  EXPECT_FALSE(qv::alpha::OpaqueGate(Mat(0, 0, 0, 20), false, 5));
  // A fade value other than 0 and 1 on mode 0: drawn by neither pass.
  EXPECT_FALSE(qv::alpha::OpaqueGate(Mat(0, 2, 0, 20), true, 5));
  EXPECT_FALSE(qv::alpha::BlendedGate(Mat(0, 2, 0, 20), true));
}

TEST(AlphaModes, FadeValuesTakeTheRampOnlyInsideTheModelsKeys) {
  // The three ramps differ from each other and from 1 - t = 0.8, so each result shows which one
  // was read.
  FadeInput f;
  f.keyCount = 40;
  f.track = 0.2f;
  f.inOutAlpha = 0.3f;
  f.inOutColor = 0.6f;
  f.inOutAlpha2 = 0.25f;
  // Window 10..20 within 40 keys: the ramp.
  EXPECT_FLOAT_EQ(qv::alpha::FadeValue(Mat(0, 1, 10, 20), f), 0.3f);
  EXPECT_FLOAT_EQ(qv::alpha::FadeColorValue(Mat(2, 1, 10, 20), f), 0.6f);
  EXPECT_FLOAT_EQ(qv::alpha::HalfFadeValue(Mat(3, 1, 10, 20), f), 0.25f);
  // Window starting at 0, or ending beyond the keys: the track.
  EXPECT_FLOAT_EQ(qv::alpha::FadeValue(Mat(0, 1, 0, 20), f), 0.8f);
  // The window's end of 41 lies past the 40 keys, so the ramp does not apply and 1 - t is used.
  EXPECT_FLOAT_EQ(qv::alpha::FadeValue(Mat(0, 1, 10, 41), f), 0.8f);
  // Half variant of the track: never above 0.5 (alphaType 3, fade 1, t = 0.2 -> 0.5, not 0.8).
  EXPECT_FLOAT_EQ(qv::alpha::HalfFadeValue(Mat(3, 1, 0, 20), f), 0.5f);
  f.track = 0.7f;
  // 1 - 0.7 = 0.3 is already under the 0.5 cap and passes unchanged.
  EXPECT_FLOAT_EQ(qv::alpha::HalfFadeValue(Mat(3, 1, 0, 20), f), 0.3f);
}

TEST(AlphaModes, TrackOfAnOpaqueMaterialIsItsSingleValue) {
  float one[1] = {0.25f};
  TEXTURE_V20 m = Mat(0, 0, 0, 20);
  m.alphaTrack = one;
  // An opaque material without fade has a track of one entry, so key 33 must not be used as an
  // index.
  EXPECT_FLOAT_EQ(qv::alpha::TrackAt(m, 33, 40), 0.25f);
  float keys[4] = {0.0f, 0.1f, 0.2f, 0.3f};
  TEXTURE_V20 b = Mat(1, 0, 0, 20);
  b.alphaTrack = keys;
  // Key 6 wraps to 6 - 4 = 2 before the track is read.
  EXPECT_FLOAT_EQ(qv::alpha::TrackAt(b, 6, 4), 0.2f);
  b.alphaTrack = nullptr;
  // Without a track the value is 0, which means fully visible where the fade is 1 - t.
  EXPECT_FLOAT_EQ(qv::alpha::TrackAt(b, 2, 4), 0.0f);
}

TEST(AlphaModes, ChildColumnDiffersFromTheMainOne) {
  FadeInput f;
  f.keyCount = 40;
  // Mode 1: colour 1.0 and no material; alpha test kept.
  ModeState s = qv::alpha::BlendedState(Renderer::Child, Mat(1, 0, 0, 20), 30, f);
  EXPECT_EQ(s.value, Value::Color);
  EXPECT_FLOAT_EQ(s.amount, 1.0f);
  EXPECT_EQ(s.material, Material::Keep);
  EXPECT_TRUE(s.alphaTest);
  // Mode 2 without fade: colour 1.0 whatever the window.
  s = qv::alpha::BlendedState(Renderer::Child, Mat(2, 0, 0, 20), 30, f);
  EXPECT_FLOAT_EQ(s.amount, 1.0f);
  // Mode 3 without fade: 1 - t when strictly between 0 and 1, else 0.5; fog untouched.
  for (const auto& c : std::vector<std::pair<float, float>>{{0.0f, 0.5f}, {0.3f, 0.7f}, {1.0f, 0.5f}}) {
    f.track = c.first;
    s = qv::alpha::BlendedState(Renderer::Child, Mat(3, 0, 0, 20), 5, f);
    EXPECT_FLOAT_EQ(s.amount, c.second) << "t " << c.first;
    EXPECT_EQ(s.fog, kKeep);
  }
  // Modes 9 and 100: nothing in the per-child and depth-of-field columns; 9 in the light-map one.
  EXPECT_FALSE(qv::alpha::BlendedState(Renderer::Child, Mat(9, 0, 0, 20), 5, f).blend);
  EXPECT_FALSE(qv::alpha::BlendedState(Renderer::DoF, Mat(100, 0, 0, 20), 5, f).blend);
  EXPECT_TRUE(qv::alpha::BlendedState(Renderer::LightMap, Mat(9, 0, 0, 20), 5, f).blend);
  // The main renderer uses the white material for the same mode.
  EXPECT_EQ(qv::alpha::BlendedState(Renderer::LightMap, Mat(5, 0, 0, 20), 5, f).material, Material::Own);
}

TEST(AlphaModes, CharacterColumn) {
  FadeInput f;
  f.keyCount = 40;
  // ALPHA_BLEND: own material, fog off, colour 1.0, no alpha test.
  ModeState s = qv::alpha::BlendedState(Renderer::Man, Mat(1, 0, 0, 20), 5, f);
  EXPECT_EQ(s.material, Material::Own);
  EXPECT_EQ(s.fog, FALSE);
  EXPECT_FALSE(s.alphaTest);
  EXPECT_EQ(s.value, Value::Color);
  // ALPHA_HALF, fade 0: track 0 -> 0.5, track 0.3 -> 0.7.
  f.track = 0.0f;
  EXPECT_FLOAT_EQ(qv::alpha::BlendedState(Renderer::Man, Mat(3, 0, 0, 20), 5, f).amount, 0.5f);
  f.track = 0.3f;
  EXPECT_FLOAT_EQ(qv::alpha::BlendedState(Renderer::Man, Mat(3, 0, 0, 20), 5, f).amount, 0.7f);
  // ALPHA_INVERSE: eye-space coordinates; 100: nothing.
  EXPECT_TRUE(qv::alpha::BlendedState(Renderer::Man, Mat(9, 0, 0, 20), 5, f).eyeUV);
  EXPECT_FALSE(qv::alpha::BlendedState(Renderer::Man, Mat(100, 0, 0, 20), 5, f).blend);
  // The level-of-detail column: mode 1 keeps fog and material; mode 9 sets nothing.
  s = qv::alpha::BlendedState(Renderer::Lod, Mat(1, 0, 0, 20), 5, f);
  EXPECT_EQ(s.fog, kKeep);
  EXPECT_EQ(s.material, Material::Keep);
  EXPECT_FALSE(qv::alpha::BlendedState(Renderer::Lod, Mat(9, 0, 0, 20), 5, f).blend);
}

TEST(AlphaModes, AfterImageCopiesTakeTheSmallerOfRampAndStep) {
  FadeInput f;
  f.keyCount = 40;
  f.inOutAlpha = 0.6f;
  f.inOutColor = 0.1f;
  f.step = 0.24f;
  // The window 10 to 20 is inside the 40 keys, so the ramp counts: min(0.6, 0.24) = 0.24. Mode 2
  // reads the colour ramp instead: min(0.1, 0.24) = 0.1.
  EXPECT_FLOAT_EQ(qv::alpha::BlendedState(Renderer::AfterImage, Mat(0, 1, 10, 20), 15, f).amount, 0.24f);
  EXPECT_FLOAT_EQ(qv::alpha::BlendedState(Renderer::AfterImage, Mat(2, 1, 10, 20), 15, f).amount, 0.1f);
  // Mode 2 without fade: the step itself; mode 3 without fade: no value.
  EXPECT_FLOAT_EQ(qv::alpha::BlendedState(Renderer::AfterImage, Mat(2, 0, 10, 20), 15, f).amount, 0.24f);
  EXPECT_EQ(qv::alpha::BlendedState(Renderer::AfterImage, Mat(3, 0, 10, 20), 15, f).value, Value::None);
  // Main ladder: screen modes write the colour, every other mode the alpha with depth writes.
  ModeState s = qv::alpha::AfterImageState(Mat(6, 0, 0, 0), 0.4f);
  EXPECT_EQ(s.value, Value::Color);
  EXPECT_EQ(s.dest, DWORD(D3DBLEND_INVSRCCOLOR));
  // The blended gate refuses mode -1 but the after-image gate lets it through, so it needs states
  // here as well.
  s = qv::alpha::AfterImageState(Mat(-1, 0, 0, 0), 0.4f);
  EXPECT_EQ(s.value, Value::Alpha);
  EXPECT_EQ(s.zwrite, TRUE);
  // The ladder is not one formula: it halves first, then falls by 0.1 down to 0.1, and ends at
  // 0.05.
  const float ladder[7] = {1.0f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f};
  for (int d = 0; d < 7; ++d) EXPECT_FLOAT_EQ(qv::alpha::LadderValue(d), ladder[d]);
}

TEST(AlphaModes, LightingRule) {
  // These four modes turn lighting off in both renderers even though the last argument is true.
  for (int t : {1, 2, 3, 4}) {
    EXPECT_EQ(qv::alpha::LightingFor(Renderer::Main, t, true), FALSE);
    EXPECT_EQ(qv::alpha::LightingFor(Renderer::Child, t, true), FALSE);
  }
  for (int t : {0, 5, 6, 7, 8, 9, 100, 108, -1}) {
    EXPECT_EQ(qv::alpha::LightingFor(Renderer::Main, t, true), TRUE);
    // With the argument false the main renderer leaves lighting as it was, while the child
    // renderer still switches it on.
    EXPECT_EQ(qv::alpha::LightingFor(Renderer::Main, t, false), kKeep) << t;
    EXPECT_EQ(qv::alpha::LightingFor(Renderer::Child, t, false), TRUE);
  }
  EXPECT_EQ(qv::alpha::LightingFor(Renderer::DoF, 2, true), kKeep);
  EXPECT_EQ(qv::alpha::LightingFor(Renderer::Man, 2, false), kKeep);
  // The character renderer has no exception for mode 2: the last argument alone decides between
  // TRUE and kKeep.
  EXPECT_EQ(qv::alpha::LightingFor(Renderer::Man, 2, true), TRUE);
}

}  // namespace
