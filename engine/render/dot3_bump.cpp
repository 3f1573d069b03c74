// DOT3 bump mapping: the whole-model and one-subset draws, and the tangent-frame builder.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "quorvex.h"

namespace {

// Guards two kinds of index, texture records and texture slots, which the callers use with
// m_TextureRecords and m_Textures.
bool InTexturePool(int i) { return i >= 0 && i < TEXTURE_POOL_SIZE; }

using qv::alpha::KeyOf;

// Both draws place a child by its key 0 matrix, whatever the current key is. A child without
// matrices gets the identity and so stays in model space.
D3DXMATRIX FirstKeyMatrix(const CHILD_V20& c) {
  D3DXMATRIX m;
  if (c.matrices) {
    m = c.matrices[0];
  } else {
    D3DXMatrixIdentity(&m);
  }
  return m;
}

bool ChildMorphs(const CHILD_V20& c) { return c.morphFrames > 0 && c.matrixMode == 2; }

// Normalised, or zero for a zero-length vector.
D3DXVECTOR3 SafeNormal(const D3DXVECTOR3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated test also catches a NaN length, which a plain len <= 0 would let through to the
  // divisions.
  if (!(len > 0.0f)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return D3DXVECTOR3(v.x / len, v.y / len, v.z / len);
}

// The operand order matters to SetDot3Vectors: exchanging a and b reverses the result.
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The tangent-frame vertex: position, normal, 12 bytes left alone, u v, S, T, S x T.
struct FrameVertex {
  float pos[3];
  float normal[3];
  float other[3];
  float u, v;
  float s[3];
  float t[3];
  float sxt[3];
};
// Twenty floats of 4 bytes make 80. SetDot3Vectors lays this struct directly over the locked
// buffer and derives the vertex count from its size, so a changed field would shift every vertex
// after the first.
static_assert(sizeof(FrameVertex) == 80, "tangent-frame vertex image");

}  // namespace

// Draws one subset through the vertex shader, with the record's dot3Slot texture on stage 0 and
// its slot texture on stage 1. The shader reads its matrices and light from constants, so
// SetDOT3Data must have run for this child first.
void QUORVEX::DrawBumpSubset(const CHILD_V20& c, const MESH_RECORD& mesh, const MESH_SUBSET& sub) {
  IDirect3DDevice8* d = m_Device;
  if (!InTexturePool(sub.textureRecord)) return;
  const QUORVEXMESH_TEXTURE& rec = m_TextureRecords[sub.textureRecord];
  VB_RECORD* vb = DrawableVB(mesh);
  IDirect3DIndexBuffer8* ib = SubsetIndices(sub);
  // Without the bump buffer, the indices or the shader there is nothing this draw can use.
  if (!vb || !vb->dot3VB || !ib || !m_Dot3Shader) return;
  SetTextureState(3);
  // A slot outside the pool falls back to texture 0, so the array is not read out of bounds.
  const int normalSlot = InTexturePool(rec.dot3Slot) ? rec.dot3Slot : 0;
  const int colourSlot = InTexturePool(rec.slot) ? rec.slot : 0;
  d->SetTexture(0, m_Textures[normalSlot]);
  d->SetTexture(1, m_Textures[colourSlot]);
  d->SetVertexShader(m_Dot3Shader);
  d->SetStreamSource(0, vb->dot3VB, sizeof(DOT3_VERTEX));
  // The one-subset overload does not test the vertex count, so a negative one is raised to 0 here;
  // cast directly, it would become a huge unsigned number.
  DrawIndexed(ib, static_cast<UINT>(std::max(0, c.renderVertexCount)), static_cast<UINT>(sub.subsetFaces));
}

// Ends the two-stage set-up: stage 0 goes back to the texture alone and stage 1 is switched off.
// SELECTARG1 passes only the first argument, so the diffuse colour named as the second has no
// effect.
void QUORVEX::CloseDot3Stages() {
  IDirect3DDevice8* d = m_Device;
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // Unbinding also drops the reference the device holds on the colour texture.
  d->SetTexture(1, nullptr);
}

// Draws the whole model in two passes, bump and opaque subsets first and blended ones after.
// PushState and PopState bracket both passes, so an early return added between them would leave
// the pushed state behind.
void QUORVEX::RenderDot3Bump(QUORVEXOBJ_V20* model) {
  if (!m_Device || !model || model->materialCount < 1 || model->childCount < 1 || !model->children) return;
  IDirect3DDevice8* d = m_Device;
  const int F = std::max(1, model->keyCount);
  const int f = KeyOf(m_FrameKey, model->keyCount);
  D3DXMATRIX view, projection;
  d->GetTransform(D3DTS_VIEW, &view);
  d->GetTransform(D3DTS_PROJECTION, &projection);

  PushState(1);
  // The vector runs from the look-at point to the eye: eye (0,0,10) and target (0,0,4) give
  // (0,0,6), which SetDOT3Data reduces to (0,0,1). The shader takes absolute values, so its sign
  // does not affect the bump shading.
  D3DXVECTOR3 direction = m_CameraEye - m_CameraAt;
  D3DLIGHT8 light;
  std::memset(&light, 0, sizeof(light));
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
  light.Diffuse.a = 0.0f;
  light.Direction = direction;
  light.Range = 9999.0f;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  for (DWORD stage = 0; stage < 2; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  }
  d->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
  d->SetRenderState(D3DRS_WRAP1, D3DWRAP_V);
  d->SetPixelShader(0);

  // Both passes use this one test, so a subset the first pass treats as bump is left out of the
  // second. With m_HasDot3 at 0 no subset qualifies, and the kind 3 ones are drawn like the rest.
  auto isBump = [&](const MESH_SUBSET& sub) {
    return m_HasDot3 != 0 && InTexturePool(sub.textureRecord) && m_TextureRecords[sub.textureRecord].kind == 3;
  };

  // First pass: bump subsets through the shader, the other opaque subsets lit.
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.renderVertexCount <= 0 || c.faceCount <= 0) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    D3DXMATRIX world = FirstKeyMatrix(c);
    // The fixed-function draws use this transform. The vertex shader does not see it, which is why
    // SetDOT3Data receives the same matrix below.
    d->SetTransform(D3DTS_WORLD, &world);
    // Subsets of one child may draw from either vertex buffer, so both calls are made. The second
    // pass draws from mainVB without repeating them.
    if (ChildMorphs(c)) {
      MarkAniDOT3Vertex(model, i, f);
      MarkAniVertex(model, i, f);
    }
    SetDOT3Data(direction, 1.0f, 1.0f, 1.0f, &world, &view, &projection);
    for (int s = 0; s < c.subsetCount; ++s) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, s);
      if (!sub || sub->subsetFaces <= 0 || sub->textureRecord < 0) continue;
      if (isBump(*sub)) {
        DrawBumpSubset(c, *mesh, *sub);
        continue;
      }
      TEXTURE_V20* mat = SubsetMaterial(model, c, s);
      // Needed for each such subset, because a bump subset before it may have left
      // SetTextureState(3) in force.
      SetTextureState(2);
      DWORD lighting = TRUE;
      d->GetRenderState(D3DRS_LIGHTING, &lighting);
      d->SetRenderState(D3DRS_LIGHTING, TRUE);
      IDirect3DIndexBuffer8* ib = SubsetIndices(*sub);
      // Only plain materials are drawn here. A blended one waits for the second pass, and a subset
      // without a material is drawn in neither.
      if (mat && mat->alphaType == 0 && mat->fade == 0 && ib && InTexturePool(sub->textureRecord)) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetVertexShader(D3DFVF_RENDER_VERTEX);
        d->SetStreamSource(0, DrawableVB(*mesh)->mainVB, sizeof(RENDER_VERTEX));
        // The texture is chosen by the key counted from the material's first key: f = 12 with
        // fadeFirst = 10 passes 2.
        SetTexture(sub->textureRecord, f - mat->fadeFirst);
        DrawIndexed(ib, static_cast<UINT>(c.renderVertexCount), static_cast<UINT>(sub->subsetFaces));
      }
      ResetStage0();
      d->SetRenderState(D3DRS_LIGHTING, lighting);
    }
  }

  // Second pass: the blended subsets that are not bump subsets.
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.renderVertexCount <= 0 || c.faceCount <= 0) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    D3DXMATRIX world = FirstKeyMatrix(c);
    d->SetTransform(D3DTS_WORLD, &world);
    for (int s = 0; s < c.subsetCount; ++s) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, s);
      if (!sub || sub->subsetFaces <= 0 || sub->textureRecord < 0 || isBump(*sub)) continue;
      TEXTURE_V20* mat = SubsetMaterial(model, c, s);
      if (!mat || (mat->alphaType == 0 && mat->fade == 0)) continue;
      IDirect3DIndexBuffer8* ib = SubsetIndices(*sub);
      if (!ib || !InTexturePool(sub->textureRecord)) continue;
      SetTextureState(2);
      DWORD lighting = TRUE;
      d->GetRenderState(D3DRS_LIGHTING, &lighting);
      d->SetRenderState(D3DRS_LIGHTING, TRUE);
      const bool ramp = qv::alpha::RampWindow(*mat, F);
      // The track value counts as transparency: the cases below use 1 - track, so 0.25 gives 0.75.
      const float track = qv::alpha::TrackAt(*mat, f, F);
      auto blend = [&](DWORD src, DWORD dst) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, src);
        d->SetRenderState(D3DRS_DESTBLEND, dst);
      };
      switch (mat->alphaType) {
        // Reached only with a nonzero fade, since the test above has already dropped the opaque
        // materials.
        case 0:
          blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
          d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
          SetVertexAlpha(&c, ramp ? SetTextureInOutAlpha(model, i, s) : 1.0f - track);
          break;
        case 1:
        case 5:
          blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
          d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
          // Depth is still written in this mode, so pixels with an alpha below 8 of 255 are
          // rejected; otherwise nearly invisible texels would hide what is drawn behind them
          // later. A device without this comparison draws without the test.
          if (m_DeviceCaps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL) {
            d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            d->SetRenderState(D3DRS_ALPHAREF, 8);
          }
          SetVertexColor(&c, 1.0f);
          break;
        case 2:
        case 6:
          // The target is scaled by 1 - source colour, which brightens without running past white:
          // source 0.5 at full alpha over 0.5 gives 0.5 + 0.25 = 0.75.
          blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR);
          // Fog would tint the black parts of the texture, which must add nothing to the target in
          // this blend.
          d->SetRenderState(D3DRS_FOGENABLE, FALSE);
          d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
          SetVertexColor(&c, mat->fade == 1 ? (ramp ? SetTextureInOutColor(model, i, s) : 1.0f - track) : 1.0f);
          break;
        case 3:
        case 7: {
          blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
          d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
          float v;
          if (mat->fade == 1) {
            // Without a ramp the opacity is capped at one half: track 0.25 gives 0.75 and is cut
            // to 0.5, while track 0.8 keeps 0.2.
            v = ramp ? SetTextureInOutAlpha2(model, i, s) : std::min(1.0f - track, 0.5f);
          } else {
            v = 1.0f - track;
            // Only a value strictly between 0 and 1 is kept. Track 0.3 gives 0.7, but track 0
            // gives 1 and so becomes 0.5, which keeps the subset see-through.
            if (!(v > 0.0f && v < 1.0f)) v = 0.5f;
          }
          SetVertexAlpha(&c, v);
          break;
        }
        case 4:
        case 8:
          blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR);
          d->SetRenderState(D3DRS_FOGENABLE, FALSE);
          d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
          MarkEyeUV(&c, s, world);
          break;
        case 9:
          // The result is source x (1 - source) + target x source. White leaves the target
          // unchanged and black turns it black, so the texture darkens what lies behind it.
          blend(D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR);
          d->SetRenderState(D3DRS_FOGENABLE, FALSE);
          d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
          MarkEyeUV(&c, s, world);
          break;
        default:
          break;
      }
      SetMaterial(mat, f);
      d->SetVertexShader(D3DFVF_RENDER_VERTEX);
      d->SetStreamSource(0, DrawableVB(*mesh)->mainVB, sizeof(RENDER_VERTEX));
      SetTexture(sub->textureRecord, f - mat->fadeFirst);
      DrawIndexed(ib, static_cast<UINT>(c.renderVertexCount), static_cast<UINT>(sub->subsetFaces));
      ResetStage0();
      d->SetRenderState(D3DRS_LIGHTING, lighting);
    }
  }

  CloseDot3Stages();
  PopState(1);
}

// Draws one subset with the caller's light, without testing the record's kind. It pushes no state,
// so the wrap modes and the world transform it sets stay in force after it returns.
void QUORVEX::RenderDot3Bump(QUORVEXOBJ_V20* model, int child, int subset, D3DXVECTOR3 light) {
  if (!m_Device || !model || model->materialCount < 1 || model->childCount < 1 || !model->children) return;
  // The caller's child and subset numbers are checked: a number beyond its table draws nothing.
  if (child < 0 || child >= model->childCount) return;
  CHILD_V20& c = model->children[child];
  if (subset < 0 || subset >= c.subsetCount) return;
  IDirect3DDevice8* d = m_Device;
  const int f = KeyOf(m_FrameKey, model->keyCount);
  D3DXMATRIX view, projection;
  d->GetTransform(D3DTS_VIEW, &view);
  d->GetTransform(D3DTS_PROJECTION, &projection);
  for (DWORD stage = 0; stage < 2; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  }
  d->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
  d->SetRenderState(D3DRS_WRAP1, D3DWRAP_V);
  SetTextureState(3);
  d->SetPixelShader(0);
  D3DXMATRIX world = FirstKeyMatrix(c);
  d->SetTransform(D3DTS_WORLD, &world);
  // Only the bump buffer is drawn from here, so the main vertices are not updated.
  if (ChildMorphs(c)) MarkAniDOT3Vertex(model, child, f);
  SetDOT3Data(light, 1.0f, 1.0f, 1.0f, &world, &view, &projection);
  MESH_RECORD* mesh = DrawableMesh(c);
  const MESH_SUBSET* sub = mesh ? DrawableSubset(*mesh, subset) : nullptr;
  if (sub && sub->subsetFaces > 0 && InTexturePool(sub->textureRecord)) DrawBumpSubset(c, *mesh, *sub);
  CloseDot3Stages();
}

// Builds S, T and S x T for each vertex from the triangles that share it. Null buffers, a failed
// description or an unknown index format return E_FAIL; a failed lock returns S_OK and leaves the
// vertices untouched.
HRESULT QUORVEX::SetDot3Vectors(IDirect3DVertexBuffer8* vertices, int, IDirect3DIndexBuffer8* indices, int) {
  if (!vertices || !indices) return E_FAIL;
  D3DVERTEXBUFFER_DESC vdesc;
  D3DINDEXBUFFER_DESC idesc;
  if (FAILED(vertices->GetDesc(&vdesc)) || FAILED(indices->GetDesc(&idesc))) return E_FAIL;
  UINT indexSize = 0;
  if (idesc.Format == D3DFMT_INDEX16) {
    indexSize = 2;
  } else if (idesc.Format == D3DFMT_INDEX32) {
    indexSize = 4;
  } else {
    return E_FAIL;
  }
  BYTE* vbytes = nullptr;
  BYTE* ibytes = nullptr;
  if (FAILED(vertices->Lock(0, 0, &vbytes, 0)) || !vbytes) return S_OK;
  if (FAILED(indices->Lock(0, 0, &ibytes, 0)) || !ibytes) {
    vertices->Unlock();
    return S_OK;
  }
  // Counts come from the buffer sizes, not from the two unnamed arguments: 8000 bytes hold 100
  // vertices.
  const UINT vertexCount = vdesc.Size / sizeof(FrameVertex);
  const UINT indexCount = idesc.Size / indexSize;
  FrameVertex* v = reinterpret_cast<FrameVertex*>(vbytes);
  auto indexAt = [&](UINT k) -> UINT {
    if (indexSize == 2) {
      WORD w;
      std::memcpy(&w, ibytes + k * 2, 2);
      return w;
    }
    DWORD w;
    std::memcpy(&w, ibytes + k * 4, 4);
    return w;
  };
  // The loop below accumulates into these fields, so whatever the buffer held must be cleared
  // first.
  for (UINT k = 0; k < vertexCount; ++k) {
    for (int c = 0; c < 3; ++c) v[k].s[c] = v[k].t[c] = 0.0f;
  }
  // Whole triangles only; a triangle naming a vertex beyond the buffer is skipped.
  for (UINT k = 0; k + 2 < indexCount; k += 3) {
    const UINT i0 = indexAt(k), i1 = indexAt(k + 1), i2 = indexAt(k + 2);
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
    FrameVertex& a = v[i0];
    FrameVertex& b = v[i1];
    FrameVertex& e = v[i2];
    // For each axis, the edges in (position, u, v) span a plane whose normal gives the slope of
    // position along u and v. Edges (2,1,0) and (0,0,1) give p = (1,-2,0), so ds = -2 and
    // subtracting it adds 2, the change in position per unit of u.
    for (int c = 0; c < 3; ++c) {
      const D3DXVECTOR3 e1(b.pos[c] - a.pos[c], b.u - a.u, b.v - a.v);
      const D3DXVECTOR3 e2(e.pos[c] - a.pos[c], e.u - a.u, e.v - a.v);
      const D3DXVECTOR3 p = Cross(e1, e2);
      // p.x depends only on the texture coordinates and is twice the triangle's area in them. A
      // triangle with no such area has no slope and contributes nothing.
      if (std::fabs(p.x) > 1e-12f) {
        const float ds = p.y / p.x, dt = p.z / p.x;
        a.s[c] -= ds;
        b.s[c] -= ds;
        e.s[c] -= ds;
        a.t[c] -= dt;
        b.t[c] -= dt;
        e.t[c] -= dt;
      }
    }
  }
  for (UINT k = 0; k < vertexCount; ++k) {
    FrameVertex& x = v[k];
    // Normalising the sum blends the directions of the sharing triangles. A vertex that received
    // none keeps zero vectors.
    const D3DXVECTOR3 s = SafeNormal(D3DXVECTOR3(x.s[0], x.s[1], x.s[2]));
    const D3DXVECTOR3 t = SafeNormal(D3DXVECTOR3(x.t[0], x.t[1], x.t[2]));
    D3DXVECTOR3 sxt = Cross(s, t);
    const D3DXVECTOR3 n = SafeNormal(D3DXVECTOR3(x.normal[0], x.normal[1], x.normal[2]));
    // Mirrored texture coordinates turn the cross product away from the surface, so it is flipped
    // to the normal's side. S = (1,0,0), T = (0,1,0) and normal (0,0,-1) give (0,0,1), which
    // becomes (0,0,-1).
    if (sxt.x * n.x + sxt.y * n.y + sxt.z * n.z < 0.0f) sxt = -sxt;
    x.s[0] = s.x, x.s[1] = s.y, x.s[2] = s.z;
    // T is stored negated, but S x T was taken from the vector before negation. Recomputing it
    // from the stored fields could give the opposite sign.
    x.t[0] = -t.x, x.t[1] = -t.y, x.t[2] = -t.z;
    x.sxt[0] = sxt.x, x.sxt[1] = sxt.y, x.sxt[2] = sxt.z;
    x.normal[0] = n.x, x.normal[1] = n.y, x.normal[2] = n.z;
  }
  indices->Unlock();
  vertices->Unlock();
  return S_OK;
}
