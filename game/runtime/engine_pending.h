// Engine operations the game calls that the engine library does not offer yet. Each stands here
// under the engine's name, with the engine object first, and draws nothing. When the engine gains
// an operation, its caller switches to the engine's method and the stand-in goes.
#pragma once
#include "quorvex.h"

namespace engine_pending {

// Stencil shadows: the darkening quad over the pixels the shadow volumes marked.
void FlipShadow(QUORVEX& e);

}  // namespace engine_pending
