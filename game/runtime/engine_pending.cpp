#include "runtime/engine_pending.h"

namespace engine_pending {

void CreateSphere(QUORVEX&, float, int, int) {}
void CreateBox(QUORVEX&, float, float, float) {}
void CloseSphere(QUORVEX&) {}
void CloseBox(QUORVEX&) {}

void RenderSum(QUORVEX&, int, D3DXVECTOR3, D3DXVECTOR3, DWORD) {}
void FlipShadow(QUORVEX&) {}
void RenderSkyCube(QUORVEX&, QUORVEXOBJ_V20*, QUORVEXOBJ_V20*, int, D3DXVECTOR3) {}
void GetMinMap(QUORVEX&, QUORVEXOBJ_V20*, D3DXVECTOR3, float, float) {}
void RenderMinMapMan(QUORVEX&, D3DXVECTOR3, float) {}
void FlipMinMap(QUORVEX&, int) {}
void ShowLine(QUORVEX&) {}
void ShowPickFace(QUORVEX&, int, D3DXVECTOR3, RECT, float) {}

}  // namespace engine_pending
