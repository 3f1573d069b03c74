// One model per frame by the engine's switches, the child-mesh BSP drawn back to front, and the
// skinned meshes.
#include <algorithm>

#include "quorvex.h"

// Depth of field takes precedence over dot-3 bump mapping, and both take precedence over
// m_RenderMode. The result is 0 on every path, so it tells the caller nothing about success.
long QUORVEX::Render(QUORVEXOBJ_V20* model) {
  if (!m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  // A nonzero m_NoClear keeps what is already in the target, depth and stencil buffers. Otherwise
  // the background takes the fog colour.
  if (m_NoClear == 0) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, m_FogColor, 1.0f, 0);
  }
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  if (m_DepthOfField == 1) {
    MarkDoF(model);
    SetTextureState(2);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // A missing list array counts as four empty lists, so nothing is drawn from it.
    auto listed = [&](int list) { return m_RenderLists && m_RenderLists[list].count > 0; };
    if (listed(0)) RenderDoF(model, 0);
    if (listed(1)) RenderDoF(model, 1);
    // The blur works on the surfaces CreateAmorphous made; without them the two halves meet
    // unblurred.
    if (m_BackSurface && m_WorkSurface && m_WorkBuffer) RenderAmorphous();
    // Lists 2 and 3 must follow RenderAmorphous, so that they are drawn over its result instead of
    // being part of its input.
    if (listed(2)) RenderDoF(model, 2);
    if (listed(3)) RenderDoF(model, 3);
    ResetStage0();
  } else if (m_Dot3 > 0) {
    RenderDot3Bump(model);
  } else {
    switch (m_RenderMode) {
      case 0: RenderQuorvex(model); break;
      case 1:
        // RenderBSP only adds to these counters, so they have to start at zero here.
        m_BSPChildCount = 0;
        m_BSPFaceCount = 0;
        RenderBSP(m_BSPRoot, model, m_BSPChildCount, m_BSPFaceCount);
        break;
      case 2: RenderLOD(model); break;
      case 4: RenderLightMapQuorvex(model); break;
      // Any other mode, 3 included, leaves just the cleared picture.
      default: break;
    }
  }
  PopState(1);
  return 0;
}

// Walks the back subtree, then this node, then the front subtree. The counters are references, so
// the whole recursion adds to one pair of totals.
void QUORVEX::RenderBSP(treenode* node, QUORVEXOBJ_V20* model, int& childCount, int& faceCount) {
  if (!node) return;
  RenderBSP(node->back, model, childCount, faceCount);
  // A node with an unusable child index draws nothing itself, but both of its subtrees are still
  // visited.
  if (model && model->children && node->child >= 0 && node->child < model->childCount) {
    D3DXVECTOR3 boxMax, boxMin;
    GetBSPPoints(model, node->child, boxMax, boxMin);
    // The test uses the middle of the child's box: corners (0, 0, 0) and (4, 2, 6) give (2, 1, 3).
    // Only a result of 2 leads to drawing and counting.
    if (NormalFacingViewer((boxMax + boxMin) * 0.5f) == 2) {
      RenderQuorvex(model, node->child);
      ++childCount;
      faceCount += model->children[node->child].faceCount;
    }
  }
  RenderBSP(node->front, model, childCount, faceCount);
}

void QUORVEX::RenderTempBSP(treenode* node, QUORVEXOBJ_V20* model, int& childCount, int& faceCount) {
  if (!node) return;
  RenderBSP(node->back, model, childCount, faceCount);
  if (model && model->children && node->child >= 0 && node->child < model->childCount) {
    D3DXVECTOR3 boxMax, boxMin;
    GetBSPPoints(model, node->child, boxMax, boxMin);
    if (NormalFacingViewer((boxMax + boxMin) * 0.5f) == 2) {
      ++childCount;
      faceCount += model->children[node->child].faceCount;
    }
  }
  RenderBSP(node->front, model, childCount, faceCount);
}

long QUORVEX::RenderQuorvex_Skin(QUORVEXOBJ_V20* model, QuorvexSkin* skins, int count) {
  if (!model || !m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  const int k = qv::alpha::KeyOf(m_FrameKey, model->keyCount);
  if (m_NoClear == 0) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, m_FogColor, 1.0f, 0);
  }
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetTexture(0, nullptr);
  // With no skin array the loop is skipped, yet the clear above and the state changes around it
  // still happen.
  for (int n = 0; skins && n < count; ++n) {
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    // Every skin is placed by child 0 at the same key; a model without children leaves it at the
    // identity.
    if (model->children && model->childCount > 0) world = GetMatrix(model, 0, k);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS);
    const int mesh = skins[n].skinMesh;
    IDirect3DVertexBuffer8* vb = nullptr;
    // Both the mesh index and the buffer index it leads to are range-checked. If either is out of
    // range, vb stays null and this skin is skipped.
    if (mesh >= 0 && mesh < MESH_POOL_SIZE) {
      const int v = m_Meshes[mesh].vbIndex;
      if (v >= 0 && v < MESH_POOL_SIZE) vb = m_VertexBuffers[v].skinVB;
    }
    D3DVERTEXBUFFER_DESC desc{};
    if (vb && SUCCEEDED(vb->GetDesc(&desc))) {
      // Never more triangles than the skin's buffer holds.
      const int held = static_cast<int>(desc.Size / sizeof(SKIN_VERTEX));
      // Integer division keeps whole triangles: 100 vertices in a buffer that holds 90 give 30
      // triangles, and with enough room they give 33 and leave one vertex unused.
      const int triangles = std::min(skins[n].skinVertexCount, held) / 3;
      d->SetVertexShader(D3DFVF_SKIN_VERTEX);
      d->SetStreamSource(0, vb, sizeof(SKIN_VERTEX));
      if (triangles > 0 && SUCCEEDED(BeginScene())) {
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        EndScene();
      }
    }
    d->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  }
  // Lighting is left on whatever it was before, since this method does not push and pop state.
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  return 0;
}
