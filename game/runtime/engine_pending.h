// Engine operations the game calls that the engine library does not offer yet: the model, quad,
// shape, shadow, sky-cube and minimap renderers and the debug lines. Each stands here under the
// engine's name, with the engine object first, and draws nothing. When the engine gains an
// operation, its caller switches to the engine's method and the stand-in goes.
#pragma once
#include "quorvex.h"

namespace engine_pending {

// Shared shapes.
void CreateSphere(QUORVEX& e, float radius, int slices, int stacks);
void CreateBox(QUORVEX& e, float x, float y, float z);
void CloseSphere(QUORVEX& e);
void CloseBox(QUORVEX& e);

// Camera-facing additive quad.
void RenderSum(QUORVEX& e, int textureSlot, D3DXVECTOR3 pos, D3DXVECTOR3 size, DWORD color);
// Stencil shadows: the darkening quad over the marked pixels.
void FlipShadow(QUORVEX& e);
// Environment cube and minimap.
void RenderSkyCube(QUORVEX& e, QUORVEXOBJ_V20* scene, QUORVEXOBJ_V20* sky, int sunSlot, D3DXVECTOR3 pos);
void GetMinMap(QUORVEX& e, QUORVEXOBJ_V20* scene, D3DXVECTOR3 pos, float heading, float range);
void RenderMinMapMan(QUORVEX& e, D3DXVECTOR3 pos, float heading);
void FlipMinMap(QUORVEX& e, int textureSlot);
// Debug axis crosses and the walk marker.
void ShowLine(QUORVEX& e);
void ShowPickFace(QUORVEX& e, int textureSlot, D3DXVECTOR3 pos, RECT texels, float size);

}  // namespace engine_pending
