// Engine operations the game calls that the engine library does not offer yet. Each stands here
// under the engine's name, with the engine object first, and draws nothing. When the engine gains
// an operation, its caller switches to the engine's method and the stand-in goes.
#pragma once
#include "quorvex.h"

namespace engine_pending {

// Stencil shadows: the darkening quad over the pixels the shadow volumes marked.
void FlipShadow(QUORVEX& e);
// Stencil shadows: the volumes of an animated model at its position and shown heading, cast from
// `light`.
bool RenderManShadow(QUORVEX& e, QUORVEXANI_V20* man, D3DXVECTOR3 light);
// Magic effects: one animated effect model at `position`, turned from `from` toward it.
bool RenderMagic(QUORVEX& e, QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag);

}  // namespace engine_pending
