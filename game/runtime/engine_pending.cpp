#include "runtime/engine_pending.h"

#include <cmath>
#include <cstring>

namespace engine_pending {

void CreateMesh(QUORVEX&, QUORVEXOBJ_V20*, int) {}
void ScaleMesh(QUORVEX&, QUORVEXOBJ_V20*, float, float, float) {}
void CreateSphere(QUORVEX&, float, int, int) {}
void CreateBox(QUORVEX&, float, float, float) {}
void CloseSphere(QUORVEX&) {}
void CloseBox(QUORVEX&) {}

bool GetSceneMaxY(QUORVEX&, QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z) {
  if (!model || child < 0 || child >= model->childCount || !model->children) return false;
  const CHILD_V20& c = model->children[child];
  if (!c.faces || !c.vertices) return false;
  const int stored = c.subsetCount > 0 ? c.renderVertexCount : c.vertexCount;
  for (int f = 0; f < c.faceCount; ++f) {
    const WORD* idx = c.faces[f];
    if (idx[0] >= stored || idx[1] >= stored || idx[2] >= stored) continue;
    const D3DXVECTOR3& a = c.vertices[idx[0]].pos;
    const D3DXVECTOR3& b = c.vertices[idx[1]].pos;
    const D3DXVECTOR3& d = c.vertices[idx[2]].pos;
    // Barycentric test in the xz plane.
    const float det = (b.x - a.x) * (d.z - a.z) - (d.x - a.x) * (b.z - a.z);
    if (std::fabs(det) < 1e-12f) continue;
    const float u = ((x - a.x) * (d.z - a.z) - (d.x - a.x) * (z - a.z)) / det;
    const float v = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
    if (u < 0.0f || v < 0.0f || u + v > 1.0f) continue;
    const float h = a.y + u * (b.y - a.y) + v * (d.y - a.y);
    if (std::fabs(y - h) <= 12.0f) {
      y = h;
      return true;
    }
  }
  y = 999999.875f;
  return false;
}

D3DXVECTOR3 GetSceneObjPos(QUORVEX&, QUORVEXOBJ_V20* model, char c0, char c1, char c2) {
  if (!model || !model->children) return D3DXVECTOR3(0, 0, 0);
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.name[0] != c0 || c.name[1] != c1 || c.name[2] != c2 || !c.matrices) continue;
    int key = 0;
    if (c.matrixMode != 0 && model->keyCount > 0) {
      key = model->curKey % model->keyCount;
      if (key < 0) key = 0;
    }
    const D3DXMATRIX& m = c.matrices[key];
    return D3DXVECTOR3(m._41, m._42, m._43);
  }
  return D3DXVECTOR3(0, 0, 0);
}

void MarkFastScene(QUORVEX&, QUORVEXOBJ_V20*) {}
int MarkSceneAutoAlpha(QUORVEX&, QUORVEXOBJ_V20*, int) { return 0; }
void RenderFastScene(QUORVEX&, QUORVEXOBJ_V20*, int) {}
void RenderSum(QUORVEX&, int, D3DXVECTOR3, D3DXVECTOR3, DWORD) {}
void FlipShadow(QUORVEX&) {}
void RenderSkyCube(QUORVEX&, QUORVEXOBJ_V20*, QUORVEXOBJ_V20*, int, D3DXVECTOR3) {}
void GetMinMap(QUORVEX&, QUORVEXOBJ_V20*, D3DXVECTOR3, float, float) {}
void RenderMinMapMan(QUORVEX&, D3DXVECTOR3, float) {}
void FlipMinMap(QUORVEX&, int) {}
void Render2D(QUORVEX&, RECT, RECT, int, float, int, bool) {}
void ShowLine(QUORVEX&) {}
void ShowPickFace(QUORVEX&, int, D3DXVECTOR3, RECT, float) {}
void RenderNoTexture(QUORVEX&, QUORVEXOBJ_V20*, int) {}
void RenderMan(QUORVEX&, QUORVEXANI_V20*, int, int) {}

}  // namespace engine_pending
