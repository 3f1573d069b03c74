#include "runtime/engine_pending.h"

namespace engine_pending {

void FlipShadow(QUORVEX&) {}
bool RenderManShadow(QUORVEX&, QUORVEXANI_V20*, D3DXVECTOR3) { return false; }
bool RenderMagic(QUORVEX&, QUORVEXANI_V20*, D3DXVECTOR3, D3DXVECTOR3, bool) { return false; }

}  // namespace engine_pending
