// Records of the effects; included by quorvex.h before the engine class.
#pragma once

namespace qv::effects {

// The turn that lays an effect's Z axis along the direction from `from` to `position`: the rows
// r = u x d, u, d with d the direction and u the camera's up vector made perpendicular to d. When
// the direction is parallel to `up` the world axis least aligned with it stands in for `up`.
// Returns false and the identity when the two points are equal (in every component).
QUORVEX_API bool FacingTurn(D3DXVECTOR3 position, D3DXVECTOR3 from, D3DXVECTOR3 up, D3DXMATRIX* out);

// The vertex value of the magic effects' after-image copy `step` keys back (0 to 6; 0 beyond).
QUORVEX_API float MagicLadder(int step);

// The states of a blended subset of a magic effect at `key`: every group unlit, depth writes off,
// never alpha-tested. A mode without a row leaves `blend` false: nothing is set for it.
QUORVEX_API qv::alpha::ModeState MagicBlendedState(const TEXTURE_V20& m, int key, const qv::alpha::FadeInput& f);

// Lightning bolts: 41 points (40 segments) and the colour of each segment, 4 equal bytes that fade
// in over the first 7 segments and out over the last 7.
constexpr int kBoltPoints = 41;
QUORVEX_API DWORD BoltColour(int segment);

// The band form's bright stretch: the counter after one more call.
QUORVEX_API int NextBandPosition(int position);

// One damped wave step over the 64 x 64 water grid, cell (x, y) being pair y * 64 + x of `cells`
// (height, velocity); every cell steps from the heights of the grid before the step. Cells at or
// beyond `pairs` are not present: they read as still water and are never written.
constexpr int kWaterSide = 64;
constexpr int kWaterCells = kWaterSide * kWaterSide;
QUORVEX_API void WaterStep(float* cells, int pairs);

}  // namespace qv::effects
