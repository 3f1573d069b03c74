// Engine operations the game calls that the engine library does not offer yet. Each stands here
// under the engine's name, with the engine object first, and draws nothing. When the engine gains
// an operation, its caller switches to the engine's method and the stand-in goes.
#pragma once
#include "quorvex.h"

namespace engine_pending {

// Magic effects: one animated effect model at `position`, turned from `from` toward it.
bool RenderMagic(QUORVEX& e, QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag);
// Lightning: the bolts between the anchor children of an effect model placed like RenderMagic.
bool MarkLevin(QUORVEX& e, QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag);

}  // namespace engine_pending
