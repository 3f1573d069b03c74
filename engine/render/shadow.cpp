// Stencil shadow volumes: silhouettes extruded away from a light, counted in the stencil buffer,
// and the full-screen darkening of the pixels they mark.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "quorvex.h"

namespace {

// An out-of-range number falls back to entry 0 instead of failing, so the result can index a pool
// directly: -1 and MESH_POOL_SIZE both give 0. The same bound serves mesh records and the
// vertex-buffer numbers stored in them.
int PoolIndex(int i) { return i >= 0 && i < MESH_POOL_SIZE ? i : 0; }

// The comparison is exact. A zero light is how the RenderManShadow overloads are asked for their
// built-in direction.
bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// Toggles an undirected edge: a new one is appended, one already listed in either direction is
// removed, so an edge shared by two chosen faces cancels and the outline remains. Faces (0,1,2)
// and (2,1,3) first list 0-1, 1-2, 2-0; then 2-1 removes 1-2, and 1-3 and 3-2 are added, leaving
// four edges. Matching is by vertex number, not position, and the caller must provide room for
// three edges per face.
void QUORVEX::AddEdge(WORD (*edges)[2], unsigned int& count, WORD a, WORD b) {
  for (unsigned int i = 0; i < count; ++i) {
    if ((edges[i][0] == a && edges[i][1] == b) || (edges[i][0] == b && edges[i][1] == a)) {
      if (count > 1) {
        // The last edge fills the gap, so removal is cheap but the list keeps no order.
        edges[i][0] = edges[count - 1][0];
        edges[i][1] = edges[count - 1][1];
      }
      --count;
      return;
    }
  }
  edges[count][0] = a;
  edges[count][1] = b;
  ++count;
}

// Rebuilds the mesh record's shadow volume for a light direction L given in the child's own space.
// Faces are chosen by their side to the light, AddEdge reduces them to an outline, and each
// outline edge becomes a quad stretched away from L. The returns before the old volume is freed
// leave the record as it was.
void QUORVEX::CreateShadow(CHILD_V20* child, D3DXVECTOR3 L, int meshIndex) {
  if (!child || child->subsetCount < 1 || !m_Device) return;
  MESH_RECORD& mesh = m_Meshes[PoolIndex(meshIndex)];
  IDirect3DVertexBuffer8* vb = m_VertexBuffers[PoolIndex(mesh.vbIndex)].mainVB;
  if (!vb) return;
  const int faceCount = child->faces ? child->faceCount : 0;
  // Three edges per face is the worst case, when nothing cancels; the extra entry keeps the array
  // from being empty when there are no faces.
  std::unique_ptr<WORD[][2]> edges(new WORD[static_cast<size_t>(3 * (faceCount > 0 ? faceCount : 0)) + 1][2]);
  unsigned int count = 0;
  D3DVERTEXBUFFER_DESC desc;
  if (FAILED(vb->GetDesc(&desc))) return;
  BYTE* bytes = nullptr;
  if (FAILED(vb->Lock(0, 0, &bytes, 0)) || !bytes) return;
  const UINT vertexCount = desc.Size / sizeof(RENDER_VERTEX);
  const RENDER_VERTEX* v = reinterpret_cast<const RENDER_VERTEX*>(bytes);
  for (int f = 0; f < faceCount; ++f) {
    const WORD i0 = child->faces[f][0], i1 = child->faces[f][1], i2 = child->faces[f][2];
    // A face naming a vertex beyond the buffer has no positions to read: it is skipped.
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
    const D3DXVECTOR3 e1 = v[i2].pos - v[i1].pos;
    const D3DXVECTOR3 e2 = v[i1].pos - v[i0].pos;
    D3DXVECTOR3 n;
    // The operand order makes n the reverse of (v1 - v0) x (v2 - v0). Corners (0,0,0), (1,0,0),
    // (0,1,0) give e1 = (-1,1,0), e2 = (1,0,0) and n = (0,0,-1).
    D3DXVec3Cross(&n, &e1, &e2);
    // Zero counts as chosen, so faces edge-on to the light and faces without area add their edges
    // too.
    if (D3DXVec3Dot(&L, &n) >= 0.0f) {
      AddEdge(edges.get(), count, i0, i1);
      AddEdge(edges.get(), count, i1, i2);
      AddEdge(edges.get(), count, i2, i0);
    }
  }
  // The record owns this array. Pointer and count are cleared together, so a child without outline
  // edges ends with null and 0, which RenderShadow turns away.
  delete[] mesh.shadowVolume;
  mesh.shadowVolume = nullptr;
  mesh.shadowVolumeCount = 0;
  if (count > 0) {
    mesh.shadowVolume = new D3DXVECTOR3[static_cast<size_t>(count) * 6];
    // L is not normalised, so its length sets how far the volume reaches: L = (3,50,-1) pushes
    // points by (-30,-500,10).
    const D3DXVECTOR3 push = L * 10.0f;
    for (unsigned int e = 0; e < count; ++e) {
      const D3DXVECTOR3 A = v[edges[e][0]].pos, B = v[edges[e][1]].pos;
      const D3DXVECTOR3 A2 = A - push, B2 = B - push;
      D3DXVECTOR3* out = mesh.shadowVolume + 6 * e;
      // Two triangles, (A,B,A2) and (B,B2,A2), form the side wall; no end caps are built. Four
      // edges give 24 points, which CastShadows passes on as 8 triangles.
      out[0] = A;
      out[1] = B;
      out[2] = A2;
      out[3] = B;
      out[4] = B2;
      out[5] = A2;
    }
    mesh.shadowVolumeCount = static_cast<int32_t>(6 * count);
  }
  // The buffer stays locked until here because the wall points are read through v.
  vb->Unlock();
}

// Counts a volume into the stencil buffer without touching colour or depth. The caller must have
// set the world matrix. Returns 1 when there is no volume and 0 otherwise, even if nothing could
// be drawn.
long QUORVEX::RenderShadow(D3DXVECTOR3* positions, int triangles) {
  if (!positions) return 1;
  if (!m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  static const D3DRENDERSTATETYPE kSaved[] = {
      D3DRS_FOGENABLE,   D3DRS_ZWRITEENABLE, D3DRS_ZENABLE,      D3DRS_CULLMODE,     D3DRS_ALPHABLENDENABLE,
      D3DRS_STENCILENABLE, D3DRS_SHADEMODE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,    D3DRS_STENCILFUNC,
      D3DRS_STENCILZFAIL, D3DRS_STENCILFAIL, D3DRS_STENCILREF,   D3DRS_STENCILMASK,  D3DRS_STENCILWRITEMASK,
      D3DRS_STENCILPASS};
  constexpr size_t kCount = sizeof(kSaved) / sizeof(kSaved[0]);
  DWORD saved[kCount];
  for (size_t i = 0; i < kCount; ++i) {
    saved[i] = 0;
    d->GetRenderState(kSaved[i], &saved[i]);
  }
  SetTextureState(1);
  d->SetVertexShader(D3DFVF_XYZ);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  // The volume is tested against scene depth but must not write it, or its walls would hide later
  // walls and spoil their counts.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // ZERO and ONE keep the destination colour exactly as it is.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILREF, 1);
  d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  // Walls facing the viewer add one and walls facing away take one off. A visible point inside the
  // volume passes only the near wall and ends at 1; a point behind both walls returns to 0.
  const struct {
    DWORD cull, pass;
  } passes[2] = {{D3DCULL_CCW, D3DSTENCILOP_INCR}, {D3DCULL_CW, D3DSTENCILOP_DECR}};
  for (const auto& p : passes) {
    d->SetRenderState(D3DRS_CULLMODE, p.cull);
    d->SetRenderState(D3DRS_STENCILPASS, p.pass);
    if (triangles > 0 && SUCCEEDED(BeginScene())) {
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(triangles), positions, sizeof(D3DXVECTOR3));
      EndScene();
    }
  }
  for (size_t i = 0; i < kCount; ++i) d->SetRenderState(kSaved[i], saved[i]);
  return 0;
}

// Builds and draws one volume at a time for the children that cast shadows. Callers check m_Device
// first. The result says that a caster was found, not that a volume was drawn.
bool QUORVEX::CastShadows(QUORVEXOBJ_V20* model, bool staticModel, const D3DXMATRIX& placement,
                          D3DXVECTOR3 light, D3DXVECTOR3 offset) {
  QUORVEX& q = *this;
  if (!model || model->materialCount < 1 || model->childCount < 1 || !model->children) return false;
  bool any = false;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    // Static models also accept children whose name starts with '!'; characters go by shadowProxy
    // alone.
    const bool caster = staticModel ? ((c.shadowProxy == 1 || c.name[0] == '!') && c.subsetCount > 0)
                                              : c.shadowProxy == 1;
    if (!caster) continue;
    const int mesh = PoolIndex(c.meshIndex);
    any = true;
    // A character's shadow follows the model's own current key, the key its morph vertices and
    // its drawing take, not the engine's running key.
    D3DXMATRIX W = staticModel ? q.GetMatrix(model, i) : q.GetMatrix(model, i, model->curKey);
    if (staticModel) {
      if (c.facingMode > 0) W = W * q.GetInCameraMatrix(c.facingMode, W);
    } else {
      W = W * placement;
      // The morph step comes before CreateShadow, which reads the mesh's vertex buffer.
      if (c.morphFrames > 0 && c.matrixMode == 2) q.MarkAniVertex(model, i, model->curKey);
    }
    D3DXMATRIX inv;
    // A matrix that cannot be inverted, such as one with a zero scale, leaves the light direction
    // unchanged.
    if (!D3DXMatrixInverse(&inv, nullptr, &W)) D3DXMatrixIdentity(&inv);
    D3DXVECTOR3 l = light, local;
    q.MulMatrixByVector(inv, l, local);
    q.CreateShadow(&c, local, mesh);
    D3DXMATRIX world = W;
    // The offset joins only the drawing matrix, after the light has been converted, so it moves
    // the volume without altering its shape.
    world._41 += offset.x;
    world._42 += offset.y;
    world._43 += offset.z;
    q.m_Device->SetTransform(D3DTS_WORLD, &world);
    MESH_RECORD& m = q.m_Meshes[mesh];
    // The volume is drawn before the next child, since a child with the same mesh number would
    // replace it.
    q.RenderShadow(m.shadowVolume, m.shadowVolumeCount / 3);
  }
  return any;
}

bool QUORVEX::RenderShadow(QUORVEXOBJ_V20* model, D3DXVECTOR3) {
  if (!m_Device) return false;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // The light of a static model is fixed; the argument is not used.
  return CastShadows(model, true, identity, D3DXVECTOR3(3.0f, 50.0f, -1.0f),
                     D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

bool QUORVEX::RenderManShadow(QUORVEXANI_V20* man, D3DXVECTOR3 light) {
  if (!m_Device || !man) return false;
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, man->shownHeading);
  // A non-zero light is a position, turned into a direction from the character: light (10,20,0)
  // and pos (10,0,0) give (0,20,0).
  const D3DXVECTOR3 l = IsZero(light) ? D3DXVECTOR3(30.0f, 40.0f, -20.0f) : light - man->pos;
  return CastShadows(man->model, false, turn, l, man->pos);
}

// Takes orientation and place from a full matrix. The translation is stripped before the turns are
// combined and handed over separately as the offset, while the light direction is still measured
// from man->pos.
bool QUORVEX::RenderManShadow(QUORVEXANI_V20* man, D3DXMATRIX placement, D3DXVECTOR3 light) {
  if (!m_Device || !man) return false;
  D3DXMATRIX p = placement;
  p._41 = p._42 = p._43 = 0.0f;
  p = RotateX(-D3DX_PI / 2.0f) * RotateZ(D3DX_PI) * p;
  p._11 = -p._11;
  const D3DXVECTOR3 l = IsZero(light) ? D3DXVECTOR3(30.0f, 40.0f, -20.0f) : light - man->pos;
  return CastShadows(man->model, false, p, l,
                     D3DXVECTOR3(placement._41, placement._42, placement._43));
}

// A null model needs no test here, as CastShadows returns false for it.
bool QUORVEX::RenderManShadow(QUORVEXOBJ_V20* model, D3DXVECTOR3 light, D3DXVECTOR3 position, float angle) {
  if (!m_Device) return false;
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, angle);
  const D3DXVECTOR3 l = IsZero(light) ? D3DXVECTOR3(30.0f, 40.0f, -20.0f) : light - position;
  return CastShadows(model, false, turn, l, position);
}

// Blends the shadow quad over the pixels marked by RenderShadow, so it belongs after the volumes
// are drawn. The stencil counts are left in place.
void QUORVEX::FlipShadow() {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  static const D3DRENDERSTATETYPE kSaved[] = {D3DRS_FOGENABLE,  D3DRS_ZENABLE,    D3DRS_ALPHABLENDENABLE,
                                              D3DRS_ZWRITEENABLE, D3DRS_STENCILENABLE, D3DRS_SRCBLEND,
                                              D3DRS_DESTBLEND, D3DRS_STENCILREF, D3DRS_STENCILFUNC,
                                              D3DRS_STENCILPASS};
  constexpr size_t kCount = sizeof(kSaved) / sizeof(kSaved[0]);
  DWORD saved[kCount];
  for (size_t i = 0; i < kCount; ++i) {
    saved[i] = 0;
    d->GetRenderState(kSaved[i], &saved[i]);
  }
  // Depth is ignored; the stencil test alone decides which pixels darken.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // No texture takes part: a texture left bound by an earlier draw would change the shadow's
  // strength.
  d->SetTexture(0, nullptr);
  d->SetRenderState(D3DRS_STENCILREF, 1);
  // The reference is the left operand: 1 <= count passes for 1, 2 and above, and fails for 0, so
  // overlapping shadows darken a pixel just once.
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  if (m_ShadowQuadVB && SUCCEEDED(BeginScene())) {
    d->SetVertexShader(D3DFVF_SCREEN_VERTEX);
    d->SetStreamSource(0, m_ShadowQuadVB, sizeof(SCREEN_VERTEX));
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    EndScene();
  }
  // The hand-saved states go back before PopState, undoing the two saves in reverse order.
  for (size_t i = 0; i < kCount; ++i) d->SetRenderState(kSaved[i], saved[i]);
  PopState(1);
}
