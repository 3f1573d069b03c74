/*
 * Both effects report false and leave their arguments untouched, so nothing is drawn.
 */
#include "runtime/engine_pending.h"

namespace engine_pending {

bool RenderMagic(QUORVEX&, QUORVEXANI_V20*, D3DXVECTOR3, D3DXVECTOR3, bool) { return false; }
bool MarkLevin(QUORVEX&, QUORVEXANI_V20*, D3DXVECTOR3, D3DXVECTOR3, bool) { return false; }

}  // namespace engine_pending
