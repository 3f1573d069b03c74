// Engine operations the game calls that the engine library does not offer yet: mesh building,
// ground and marker queries, the scene, model, quad, shape, sky-cube and minimap renderers, and the
// 2-D primitives. Each stands here under the engine's name, with the engine object first; the
// drawing ones draw nothing, the two queries answer from the model records. When the engine gains
// an operation, its caller switches to the engine's method and the stand-in goes.
#pragma once
#include "quorvex.h"

namespace engine_pending {

// Mesh building and model scaling.
void CreateMesh(QUORVEX& e, QUORVEXOBJ_V20* model, int mode);
void ScaleMesh(QUORVEX& e, QUORVEXOBJ_V20* model, float x, float y, float z);
// Shared shapes.
void CreateSphere(QUORVEX& e, float radius, int slices, int stacks);
void CreateBox(QUORVEX& e, float x, float y, float z);
void CloseSphere(QUORVEX& e);
void CloseBox(QUORVEX& e);

// The ground height under (x, z) on one child of the model, as stored (no matrix): true with y set
// when a face holding the point lies within 12 units of y; otherwise y = 999999.875 and false.
bool GetSceneMaxY(QUORVEX& e, QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z);
// The translation at the model's current key of the first child whose name starts with c0 c1 c2;
// (0, 0, 0) when there is none.
D3DXVECTOR3 GetSceneObjPos(QUORVEX& e, QUORVEXOBJ_V20* model, char c0, char c1, char c2);

// Fast-scene lists.
void MarkFastScene(QUORVEX& e, QUORVEXOBJ_V20* scene);
int MarkSceneAutoAlpha(QUORVEX& e, QUORVEXOBJ_V20* scene, int mode);
void RenderFastScene(QUORVEX& e, QUORVEXOBJ_V20* scene, int list);
// Camera-facing additive quad.
void RenderSum(QUORVEX& e, int textureSlot, D3DXVECTOR3 pos, D3DXVECTOR3 size, DWORD color);
// Stencil shadows: the darkening quad over the marked pixels.
void FlipShadow(QUORVEX& e);
// Environment cube and minimap.
void RenderSkyCube(QUORVEX& e, QUORVEXOBJ_V20* scene, QUORVEXOBJ_V20* sky, int sunSlot, D3DXVECTOR3 pos);
void GetMinMap(QUORVEX& e, QUORVEXOBJ_V20* scene, D3DXVECTOR3 pos, float heading, float range);
void RenderMinMapMan(QUORVEX& e, D3DXVECTOR3 pos, float heading);
void FlipMinMap(QUORVEX& e, int textureSlot);
// Screen-space textured rectangle: destination first, source second.
void Render2D(QUORVEX& e, RECT dst, RECT src, int textureSlot, float rhw, int level, bool blend);
// Debug axis crosses and the walk marker.
void ShowLine(QUORVEX& e);
void ShowPickFace(QUORVEX& e, int textureSlot, D3DXVECTOR3 pos, RECT texels, float size);
// Editor layers.
void RenderNoTexture(QUORVEX& e, QUORVEXOBJ_V20* model, int child);
void RenderMan(QUORVEX& e, QUORVEXANI_V20* actor, int a, int b);

}  // namespace engine_pending
