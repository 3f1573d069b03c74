// Records of the model renderers; included by quorvex.h before the engine class.
#pragma once

// Transparency modes of the model renderers: which pass draws a material subset, with which
// blend, depth-write, fog and alpha-test states, which device material and which vertex alpha or
// colour. Pure functions of the material and the key; QUORVEX::ApplyModeState puts a result on
// the device.

namespace qv::alpha {

// A state the mode leaves as it finds it.
constexpr int kKeep = -1;

// The renderers whose blended passes read the table, each with its own column.
enum class Renderer {
  Main,        // the main model renderer
  Child,       // the per-child renderer (also the BSP's)
  DoF,         // the depth-of-field lists
  LightMap,    // the light-map renderer
  Man,         // the character and placed-model renderers
  Lod,         // the level-of-detail renderers
  AfterImage,  // the after-image copies of the placed forms
  ManAlpha,    // a whole character faded by one value
};

enum class Material { Keep, White, Own };
enum class Value { None, Alpha, Color };

// What a mode sets for one subset.
struct ModeState {
  bool blend = false;          // ALPHABLENDENABLE TRUE and the two factors below
  DWORD src = 0;
  DWORD dest = 0;
  int zwrite = kKeep;          // TRUE, FALSE or kKeep
  int fog = kKeep;             // FALSE or kKeep
  bool alphaTest = false;      // ALPHATESTENABLE, ALPHAREF 8, GREATEREQUAL where the device has it
  Material material = Material::Keep;
  bool eyeUV = false;          // texture coordinates from the eye-space normals
  Value value = Value::None;   // written into the whole child's vertices
  float amount = 1.0f;
};

// What the fade of a material reads at the key being drawn.
struct FadeInput {
  int keyCount = 1;            // F
  float track = 0.0f;          // alphaTrack at the key (t; the alpha is 1 - t)
  float inOutAlpha = 1.0f;     // the fade ramp, full variant
  float inOutColor = 1.0f;     // the fade ramp of the colour factor
  float inOutAlpha2 = 0.5f;    // the fade ramp, half variant (at most 0.5)
  float step = 1.0f;           // after-image step value of this copy
};

// The key of a model: key modulo count, never negative; 0 when the count is not positive.
QUORVEX_API int KeyOf(int key, int count);

// The material's key window holds the key.
QUORVEX_API bool InWindow(const TEXTURE_V20& m, int key);
// The fade ramp applies: the window starts after key 0 and ends within the model's keys.
QUORVEX_API bool RampWindow(const TEXTURE_V20& m, int keyCount);
// The alpha track value at the key (0 without a track). A material keeps one value per key only
// when it is transparent or fades; any other reads its single value.
QUORVEX_API float TrackAt(const TEXTURE_V20& m, int key, int keyCount);

// The fade value, the fade colour value and the half fade value.
QUORVEX_API float FadeValue(const TEXTURE_V20& m, const FadeInput& f);
QUORVEX_API float FadeColorValue(const TEXTURE_V20& m, const FadeInput& f);
QUORVEX_API float HalfFadeValue(const TEXTURE_V20& m, const FadeInput& f);

// Pass gates of the main renderer. hasTexture: the subset has a texture record.
// Opaque: inside the key window, alphaType 0, fade 0 (textured with a record, or untextured).
QUORVEX_API bool OpaqueGate(const TEXTURE_V20& m, bool hasTexture, int key);
// Blended: textured with a record, alphaType above 0, or 0 with fade 1.
QUORVEX_API bool BlendedGate(const TEXTURE_V20& m, bool hasTexture);
// After-image: textured with a record, whatever the mode.
QUORVEX_API bool AfterImageGate(const TEXTURE_V20& m, bool hasTexture);

// The states of a subset in the blended pass of a renderer, at `key` (the window test of the
// vertex value).
QUORVEX_API ModeState BlendedState(Renderer r, const TEXTURE_V20& m, int key, const FadeInput& f);

// The states of one copy of the main renderer's after-image ladder with value v.
QUORVEX_API ModeState AfterImageState(const TEXTURE_V20& m, float v);

// LIGHTING for a subset: TRUE, FALSE or kKeep. engineLighting: the engine's lighting switch.
QUORVEX_API int LightingFor(Renderer r, int alphaType, bool engineLighting);

// The after-image ladder of the main renderer: value of the copy d keys back (0..6).
QUORVEX_API float LadderValue(int d);

}  // namespace qv::alpha
