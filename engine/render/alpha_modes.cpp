// The transparency table of the model renderers, one column per renderer.
#include "quorvex.h"

#include <algorithm>

namespace qv::alpha {

namespace {

// Chooses how a model texture is blended. BlendedState picks a column function by renderer, and
// the column turns alphaType into blend factors, depth write, fog, material and a strength, first
// through Blend and then through With. The strength mostly comes from the fade helpers, which
// return a ready ramp value from FadeInput or 1 minus the track value, as RampWindow decides. The
// gates answer whether a texture qualifies for opaque, blended or after-image drawing. The
// functions only return values; they set nothing on the device.
bool InRange(int t, int lo, int hi) { return t >= lo && t <= hi; }
bool IsBlend(int t) { return t == ALPHA_BLEND || t == ALPHA_BLEND_LIT; }
bool IsScreen(int t) { return t == ALPHA_SCREEN || t == ALPHA_SCREEN_LIT; }
bool IsHalf(int t) { return t == ALPHA_HALF || t == ALPHA_HALF_LIT; }
bool IsScreenEnv(int t) { return t == ALPHA_SCREEN_ENV || t == ALPHA_SCREEN_ENV_LIT; }
bool IsHalfFixed(int t) { return InRange(t, ALPHA_HALF_FIXED, ALPHA_HALF_FIXED_LAST); }

// alphaTest, eyeUV, value and amount keep the defaults of ModeState. zwrite and fog are int
// because they carry kKeep as a third answer beside TRUE and FALSE.
ModeState Blend(DWORD src, DWORD dest, int zwrite, int fog, Material material) {
  ModeState s;
  s.blend = true;
  s.src = src;
  s.dest = dest;
  s.zwrite = zwrite;
  s.fog = fog;
  s.material = material;
  return s;
}

// Changes s in place, so it has to follow the assignment from Blend, which replaces the whole
// state.
ModeState& With(ModeState& s, Value v, float amount) {
  s.value = v;
  s.amount = amount;
  return s;
}

// 1 - t, used only strictly between 0 and 1; 0.5 otherwise.
float HalfTrackRule(const FadeInput& f) {
  // A track of 0.25 gives 0.75. A track of 0 gives 1, which the strict test rejects, so the
  // texture lands on 0.5 instead of turning opaque.
  const float a = 1.0f - f.track;
  return (a > 0.0f && a < 1.0f) ? a : 0.5f;
}

// BlendedGate does not look at the key, so a texture outside its window still gets a state; a
// strength of 0 is what marks it there.
float OneOrZero(const TEXTURE_V20& m, int key, float inside) { return InWindow(m, key) ? inside : 0.0f; }

ModeState MainColumn(const TEXTURE_V20& m, int key, const FadeInput& f) {
  const int t = m.alphaType;
  ModeState s;
  if (t == ALPHA_NONE) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep, Material::White);
    // fade is not tested here, because BlendedGate lets ALPHA_NONE through only when fade is 1.
    With(s, Value::Alpha, FadeValue(m, f));
  } else if (IsBlend(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep, Material::White);
    s.alphaTest = true;
    With(s, Value::Alpha, m.fade == 1 ? FadeValue(m, f) : OneOrZero(m, key, 1.0f));
  } else if (IsScreen(t)) {
    // The destination factor is one minus the source colour, so black texels leave the background
    // as it was. The strength goes into the colour because that drives both terms; alpha would
    // scale only the source term.
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::White);
    With(s, Value::Color, m.fade == 1 ? FadeColorValue(m, f) : OneOrZero(m, key, 1.0f));
  } else if (IsHalf(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, FALSE, Material::White);
    With(s, Value::Alpha, m.fade == 1 ? HalfFadeValue(m, f) : OneOrZero(m, key, 0.5f));
  } else if (IsScreenEnv(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::White);
    s.eyeUV = true;
  } else if (t == ALPHA_INVERSE) {
    s = Blend(D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE, FALSE, Material::White);
  } else if (IsHalfFixed(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, kKeep, Material::White);
    // Neither fade nor the key window changes this type, and the other columns have no case for
    // it.
    With(s, Value::Alpha, 0.5f);
  }
  return s;
}

// The per-child, depth-of-field and light-map columns.
ModeState ChildColumn(Renderer r, const TEXTURE_V20& m, const FadeInput& f) {
  const int t = m.alphaType;
  ModeState s;
  if (t == ALPHA_NONE) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep, Material::White);
    With(s, Value::Alpha, FadeValue(m, f));
  } else if (IsBlend(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep,
              r == Renderer::LightMap ? Material::Own : Material::Keep);
    s.alphaTest = true;
    With(s, Value::Color, 1.0f);
  } else if (IsScreen(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::White);
    With(s, Value::Color, m.fade == 1 ? FadeColorValue(m, f) : 1.0f);
  } else if (IsHalf(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, kKeep, Material::White);
    With(s, Value::Alpha, m.fade == 1 ? HalfFadeValue(m, f) : HalfTrackRule(f));
  } else if (IsScreenEnv(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::White);
    s.eyeUV = true;
  } else if (t == ALPHA_INVERSE && r == Renderer::LightMap) {
    s = Blend(D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE, FALSE, Material::White);
  }
  return s;
}

// The character renderers and the level-of-detail renderers.
ModeState ManColumn(Renderer r, const TEXTURE_V20& m, const FadeInput& f) {
  const int t = m.alphaType;
  // Man turns fog off and takes Material::Own for the blend types, and it alone has a case for
  // ALPHA_INVERSE here; Lod gets the default state for that type.
  const bool man = r == Renderer::Man;
  ModeState s;
  if (t == ALPHA_NONE) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep, Material::White);
    With(s, Value::Alpha, FadeValue(m, f));
  } else if (IsBlend(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, man ? FALSE : kKeep,
              man ? Material::Own : Material::Keep);
    With(s, Value::Color, 1.0f);
  } else if (IsScreen(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::White);
    With(s, Value::Color, m.fade == 1 ? FadeColorValue(m, f) : 1.0f);
  } else if (IsHalf(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, kKeep, Material::White);
    With(s, Value::Alpha, m.fade == 1 ? HalfFadeValue(m, f) : HalfTrackRule(f));
  } else if (IsScreenEnv(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::White);
    s.eyeUV = true;
  } else if (t == ALPHA_INVERSE && man) {
    s = Blend(D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE, FALSE, Material::White);
    s.eyeUV = true;
  }
  return s;
}

// One copy of the placed forms' after-image pass; f.step is the copy's step value.
ModeState AfterImageColumn(const TEXTURE_V20& m, const FadeInput& f) {
  const int t = m.alphaType;
  // With a ramp, a fading copy takes the smaller of the ramp value and its step: ramp 0.8 and step
  // 0.3 give 0.3. Without one it uses 1 - track and leaves the step out.
  const bool ramp = RampWindow(m, f.keyCount);
  const float s1 = f.step;
  ModeState s;
  if (t == ALPHA_NONE || IsBlend(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kKeep, kKeep, Material::Keep);
    With(s, Value::Alpha, ramp ? std::min(f.inOutAlpha, s1) : 1.0f - f.track);
  } else if (IsScreen(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, kKeep, FALSE, Material::Keep);
    if (m.fade == 1) {
      With(s, Value::Color, ramp ? std::min(f.inOutColor, s1) : 1.0f - f.track);
    } else {
      With(s, Value::Color, s1);
    }
  } else if (IsHalf(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kKeep, kKeep, Material::Keep);
    if (m.fade == 1) {
      With(s, Value::Alpha, ramp ? std::min(f.inOutAlpha2, s1) : std::min(1.0f - f.track, 0.5f));
    }
  } else if (IsScreenEnv(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kKeep, FALSE, Material::Keep);
    s.eyeUV = true;
  } else if (t == ALPHA_INVERSE) {
    s = Blend(D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, kKeep, FALSE, Material::Keep);
  }
  return s;
}

// A whole character faded by one value; f.step is that value.
ModeState ManAlphaColumn(const TEXTURE_V20& m, const FadeInput& f) {
  const int t = m.alphaType;
  // Only alphaType is read from the texture; fade, window and track play no part, so the parts of
  // a figure fade together.
  ModeState s;
  if (t == ALPHA_NONE) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep, Material::Keep);
    With(s, Value::Alpha, f.step);
  } else if (IsBlend(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, FALSE, Material::Keep);
    With(s, Value::Color, f.step);
  } else if (IsScreen(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::Keep);
    With(s, Value::Color, f.step);
  } else if (IsHalf(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, kKeep, Material::Keep);
    With(s, Value::Alpha, f.step);
  } else if (IsScreenEnv(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, Material::Keep);
    s.eyeUV = true;
    With(s, Value::Color, f.step);
  }
  return s;
}

}  // namespace

// C++ gives a negative remainder for a negative key, hence the correction: with count 10, key 23
// gives 3 and key -1 gives 9. A count of 0 or less gives 0 and avoids a division by zero.
int KeyOf(int key, int count) {
  if (count <= 0) return 0;
  const int k = key % count;
  return k < 0 ? k + count : k;
}

bool InWindow(const TEXTURE_V20& m, int key) { return m.fadeFirst <= key && key <= m.fadeLast; }

// Decides between ramp value and track. With 30 keys, a window of 5 to 20 counts as a ramp, while
// 0 to 20 and 5 to 40 fall back to the track.
bool RampWindow(const TEXTURE_V20& m, int keyCount) { return m.fadeFirst > 0 && m.fadeLast <= keyCount; }

float TrackAt(const TEXTURE_V20& m, int key, int keyCount) {
  if (!m.alphaTrack) return 0.0f;
  // An opaque texture without fade uses the first entry for every key. Otherwise alphaTrack must
  // hold keyCount entries, since KeyOf wraps the key into that range.
  const bool perKey = m.alphaType > 0 || m.fade == 1;
  if (!perKey || keyCount <= 0) return m.alphaTrack[0];
  return m.alphaTrack[KeyOf(key, keyCount)];
}

float FadeValue(const TEXTURE_V20& m, const FadeInput& f) {
  return RampWindow(m, f.keyCount) ? f.inOutAlpha : 1.0f - f.track;
}

float FadeColorValue(const TEXTURE_V20& m, const FadeInput& f) {
  return RampWindow(m, f.keyCount) ? f.inOutColor : 1.0f - f.track;
}

// The track branch is capped at one half: track 0.2 gives 0.5, track 0.7 gives 0.3. The ramp value
// is passed on uncapped.
float HalfFadeValue(const TEXTURE_V20& m, const FadeInput& f) {
  return RampWindow(m, f.keyCount) ? f.inOutAlpha2 : std::min(1.0f - f.track, 0.5f);
}

// A texture flagged untextured passes without a texture; otherwise one must be present. The fade
// test keeps this apart from BlendedGate, which takes ALPHA_NONE when fade is 1.
bool OpaqueGate(const TEXTURE_V20& m, bool hasTexture, int key) {
  if (!InWindow(m, key) || m.alphaType != ALPHA_NONE || m.fade != 0) return false;
  return m.untextured != 0 || hasTexture;
}

bool BlendedGate(const TEXTURE_V20& m, bool hasTexture) {
  if (m.untextured != 0 || !hasTexture) return false;
  return m.alphaType > 0 || (m.alphaType == ALPHA_NONE && m.fade == 1);
}

bool AfterImageGate(const TEXTURE_V20& m, bool hasTexture) { return m.untextured == 0 && hasTexture; }

ModeState BlendedState(Renderer r, const TEXTURE_V20& m, int key, const FadeInput& f) {
  ModeState s;
  switch (r) {
    case Renderer::Main: s = MainColumn(m, key, f); break;
    case Renderer::Child:
    case Renderer::DoF:
    case Renderer::LightMap: s = ChildColumn(r, m, f); break;
    case Renderer::Man:
    case Renderer::Lod: s = ManColumn(r, m, f); break;
    case Renderer::AfterImage: s = AfterImageColumn(m, f); break;
    case Renderer::ManAlpha: s = ManAlphaColumn(m, f); break;
  }
  return s;
}

ModeState AfterImageState(const TEXTURE_V20& m, float v) {
  ModeState s;
  if (IsScreen(m.alphaType)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, kKeep, FALSE, Material::White);
    With(s, Value::Color, v);
  } else {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, kKeep, Material::White);
    With(s, Value::Alpha, v);
  }
  return s;
}

int LightingFor(Renderer r, int alphaType, bool engineLighting) {
  // A range test on the numeric values, so the order of the ALPHA_ constants matters: a new one
  // placed between these two becomes unlit here.
  const bool unlit = alphaType >= ALPHA_BLEND && alphaType <= ALPHA_SCREEN_ENV;
  switch (r) {
    case Renderer::Main:
    case Renderer::AfterImage:
      if (unlit) return FALSE;
      return engineLighting ? TRUE : kKeep;
    case Renderer::Child:
    case Renderer::LightMap:
    case Renderer::Lod:
      return unlit ? FALSE : TRUE;
    case Renderer::Man:
      return engineLighting ? TRUE : kKeep;
    case Renderer::DoF:
    case Renderer::ManAlpha:
      return kKeep;
  }
  return kKeep;
}

// Position 0 gives 1, 3 gives 0.3 and 6 gives 0.05; a negative d or one from 7 up gives 0. The
// bound in the test must stay equal to the table's length.
float LadderValue(int d) {
  static const float kLadder[7] = {1.0f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f};
  return d >= 0 && d < 7 ? kLadder[d] : 0.0f;
}

}  // namespace qv::alpha
