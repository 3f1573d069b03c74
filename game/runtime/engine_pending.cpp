#include "runtime/engine_pending.h"

namespace engine_pending {

void FlipShadow(QUORVEX&) {}

}  // namespace engine_pending
