// Level-of-detail drawing: one subset through the collapse map for a vertex budget, and the
// three model forms with their budget rules.
#include <algorithm>
#include <cmath>

#include "quorvex.h"

using qv::alpha::Renderer;

namespace {

// Indices the shared level-of-detail buffer holds; longer subsets are drawn in several lists.
constexpr int kLodIndices = 10000;
// Rounds down to whole triangles: 3333 faces use 9999 of the 10000 indices.
constexpr int kLodFacesPerDraw = kLodIndices / 3;
// The budget of a child without detail levels: every face as it stands.
constexpr int kWhole = 0xFFFF;

// The passes index children and materials without further null checks, so this must hold before
// they start.
bool Usable(const QUORVEXOBJ_V20* m) {
  return m && m->children && m->materials && m->childCount >= 1 && m->materialCount >= 1;
}

// A collapse map is usable when every entry names an earlier vertex (entry 0 names itself):
// following it always ends.
bool MapIsSound(const CHILD_V20& c) {
  if (!c.lodMap || c.lodCount <= 0) return false;
  // Entry 0 is where every chain of collapses can end, so it must point to itself.
  if (c.lodMap[0] != 0) return false;
  for (int k = 1; k < c.lodCount; ++k) {
    // Each step must go to a lower index. With the map 0, 0, 1, 2 and a budget of 1, vertex 3 goes
    // to 2 and then to 1, where it stops.
    if (c.lodMap[k] >= k) return false;
  }
  return true;
}

// The angle is in radians, as D3DX takes it.
D3DXMATRIX RotY(float angle) {
  D3DXMATRIX r;
  D3DXMatrixRotationY(&r, angle);
  return r;
}

}  // namespace

// Collapses the child's faces to the budget, writes those of one subset to the shared index buffer
// and draws them, in several lists if needed. Returns the number of faces written. The caller must
// already have set the vertex stream, shader, textures and world matrix.
int QUORVEX::DrawLod(CHILD_V20* child, int subset, int budget, int previous, bool rebuild) {
  if (!m_Device || !m_LODIndexBuffer || !child) return 0;
  IDirect3DDevice8* d = m_Device;
  if (!rebuild) {
    // What the buffer holds from the last list written.
    const int faces = std::clamp(previous, 0, kLodFacesPerDraw);
    d->SetIndices(m_LODIndexBuffer, 0);
    if (SUCCEEDED(BeginScene())) {
      if (faces > 0) d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, child->renderVertexCount, 0, faces);
      EndScene();
    }
    return previous;
  }
  if (budget < 1) return 0;
  // A child without detail levels (a model loaded without them) is drawn whole: it has nothing to
  // collapse to, and dropping it would make the model vanish at the lower settings.
  const bool levels = child->lodCount > 0;
  if (!child->faces || !child->vertices || child->faceCount <= 0 || (levels && !MapIsSound(*child))) return 0;
  // Upper limit for corner indices: the render vertices when the child has subsets, its plain
  // vertices otherwise. A face that reaches past it is dropped.
  const int vertexArray = child->subsetCount > 0 ? child->renderVertexCount : child->vertexCount;
  // The budget acts as the highest index kept: a budget of 10 keeps vertices 0 to 10. The cap
  // matches the 16-bit indices.
  const unsigned b = static_cast<unsigned>(std::min(budget, 0xFFFF));
  const int lodCount = child->lodCount;

  BYTE* bytes = nullptr;
  if (FAILED(m_LODIndexBuffer->Lock(0, 0, &bytes, 0)) || !bytes) return 0;
  WORD* out = reinterpret_cast<WORD*>(bytes);
  int inList = 0;
  int total = 0;
  bool locked = true;
  // Ends the current list: the buffer is unlocked before the draw, and an empty list is unlocked
  // without drawing. Clearing locked tells the face loop to lock again before it writes.
  auto flush = [&]() {
    m_LODIndexBuffer->Unlock();
    locked = false;
    if (inList == 0) return;
    d->SetIndices(m_LODIndexBuffer, 0);
    if (SUCCEEDED(BeginScene())) {
      d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, child->renderVertexCount, 0, inList);
      EndScene();
    }
    inList = 0;
  };
  for (int f = 0; f < child->faceCount; ++f) {
    WORD corner[3];
    bool valid = true;
    for (int n = 0; n < 3 && valid; ++n) {
      unsigned c = child->faces[f][n];
      // Follows the map down until the corner is within the budget. An index beyond the map cannot
      // be looked up, so its face is dropped.
      while (levels && c > b) {
        if (c >= static_cast<unsigned>(lodCount)) {
          valid = false;
          break;
        }
        c = child->lodMap[c];
      }
      if (valid && c >= static_cast<unsigned>(vertexArray)) valid = false;
      corner[n] = static_cast<WORD>(c);
    }
    if (!valid) continue;
    // Two corners that collapsed onto the same vertex leave a triangle without area. Dropping
    // these is what makes a lower budget draw fewer faces.
    if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]) continue;
    // Membership is tested on the collapsed corners, so a face whose corners end up in different
    // subsets is drawn by none of them.
    if (child->vertices[corner[0]].subset != subset || child->vertices[corner[1]].subset != subset ||
        child->vertices[corner[2]].subset != subset) {
      continue;
    }
    // Locks again only when another face needs room, so a list that was exactly full is not
    // followed by an empty one.
    if (!locked) {
      bytes = nullptr;
      // The faces counted so far have already been passed to flush, so their total is still the
      // right result.
      if (FAILED(m_LODIndexBuffer->Lock(0, 0, &bytes, 0)) || !bytes) return total;
      out = reinterpret_cast<WORD*>(bytes);
      locked = true;
    }
    out[inList * 3 + 0] = corner[0];
    out[inList * 3 + 1] = corner[1];
    out[inList * 3 + 2] = corner[2];
    ++inList;
    ++total;
    // A subset of 5000 faces goes out as one list of 3333 and one of 1667.
    if (inList == kLodFacesPerDraw) flush();
  }
  // If the last face filled the list, the buffer is already unlocked and must not be unlocked
  // twice.
  if (locked) flush();
  return total;
}

int QUORVEX::Mark_LOD(CHILD_V20* child, int subset, int budget) { return DrawLod(child, subset, budget, 0, true); }

// With rebuild false, the first previous faces in the shared buffer are drawn again. That gives
// this subset only if no other list has been written since.
int QUORVEX::Mark_LOD(CHILD_V20* child, int subset, int budget, int previous, bool rebuild) {
  return DrawLod(child, subset, budget, previous, rebuild);
}

// The index list does not depend on the vertex layout, so this takes the same path as Mark_LOD;
// the caller's stream and shader make the difference.
int QUORVEX::Mark_LOD_DOT3(CHILD_V20* child, int subset, int budget) {
  return DrawLod(child, subset, budget, 0, true);
}

int QUORVEX::Mark_LOD_DOT3(CHILD_V20* child, int subset, int budget, int previous, bool rebuild) {
  return DrawLod(child, subset, budget, previous, rebuild);
}

namespace {

// The distance rule: n (1 - slope d) inside the range, 0.1 n beyond it.
int DistanceBudget(const D3DXVECTOR3& centre, const D3DXVECTOR3& origin, float range, float slope, int n) {
  // With n = 1000, range 1000 and slope 0.001, a distance of 250 gives 750, and anything from 1000
  // on gives 100. Just inside the range the result nears 0, so the callers apply a floor.
  const D3DXVECTOR3 v = centre - origin;
  const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return d < range ? static_cast<int>(n * (1.0f - slope * d)) : static_cast<int>(n * 0.1f);
}

}  // namespace

// form 0: an animated model; 1: a static model at the engine key; 2: a static model at a
// position with a heading.
long QUORVEX::RenderLodForm(QUORVEXOBJ_V20* model, QUORVEXANI_V20* ani, int form, D3DXVECTOR3 pos, float heading,
                            BYTE dark) {
  // Leaves before PushState, so an unusable model does not unbalance the state stack.
  if (!Usable(model) || !m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  D3DXMATRIX view, projection;
  // Read back once because the bump-mapped subsets pass both matrices to SetDOT3Data.
  d->GetTransform(D3DTS_VIEW, &view);
  d->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXVECTOR3 dir = m_CameraEye - m_CameraAt;
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  if (form == 0) {
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  }
  if (form == 1) d->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Form 1 follows the engine's frame key; the other forms use the key stored in the model.
  const int k = form == 1 ? qv::alpha::KeyOf(m_FrameKey, model->keyCount) : model->curKey;
  if (form == 0) {
    // An animated model supplies its own place and heading, replacing the arguments. Form 0
    // therefore needs a non-null ani.
    pos = ani->pos;
    heading = ani->shownHeading;
  }
  const D3DXMATRIX r = RotY(heading);
  // Mode 1 chooses the budget by distance; any other mode takes a fixed percentage.
  const bool percent = m_LODMode != 1;

  // World matrix of child i. In form 1 a camera-facing child is turned only for the blended pass;
  // the other forms turn it in both passes.
  auto world = [&](int i, bool blended) {
    const CHILD_V20& c = model->children[i];
    if (form == 1) {
      D3DXMATRIX m = GetMatrix(model, i);
      return blended && c.facingMode > 0 ? GetInCameraMatrix(c.facingMode, m) : m;
    }
    D3DXMATRIX m = form == 0 ? GetMatrix(ani, i) : GetMatrix(model, i, k);
    // A camera-facing child skips the heading, which would turn it away again. The position is
    // added last so that the heading does not rotate it.
    m = c.facingMode > 0 ? GetInCameraMatrix(c.facingMode, m) : m * r;
    m._41 += pos.x;
    m._42 += pos.y;
    m._43 += pos.z;
    return m;
  };
  // The centre is the midpoint of the two box corners after they have been moved into world space.
  auto centreOf = [&](const CHILD_V20& c, D3DXMATRIX& m) {
    D3DXVECTOR3 hi = c.boxMax, lo = c.boxMin, a, b;
    MulMatrixByVector(m, hi, a);
    MulMatrixByVector(m, lo, b);
    return (a + b) * 0.5f;
  };
  // Vertex budget for the opaque pass. With n = 1000 and a percentage of 60, form 1 gets 600 and
  // form 2 half of that, 300.
  auto opaqueBudget = [&](const CHILD_V20& c, D3DXMATRIX& m) {
    const int n = c.lodCount;
    const D3DXVECTOR3 centre = centreOf(c, m);
    int b;
    if (form == 0) {
      b = percent ? static_cast<int>(m_LODPercent * n * 0.01f) : DistanceBudget(centre, m_PickNear, 200.0f, 0.005f, n);
      // Form 0 never goes above n nor below a tenth of it. It measures distance from m_PickNear
      // and loses detail five times as fast per unit as the static forms.
      return std::max(std::min(b, n), n / 10);
    }
    b = percent ? static_cast<int>(m_LODPercent * n * 0.01f) : DistanceBudget(centre, m_CameraEye, 1000.0f, 0.001f, n);
    if (form == 2) b /= 2;
    return std::max(b, n / 5);
  };
  // Blended subsets follow the distance rule even in percentage mode, halved for forms 0 and 2,
  // with a fifth of n as the floor.
  auto blendedBudget = [&](const CHILD_V20& c, D3DXMATRIX& m) {
    const int n = c.lodCount;
    int b = DistanceBudget(centreOf(c, m), m_CameraEye, 1000.0f, 0.001f, n);
    if (form != 1) b /= 2;
    return std::max(b, n / 5);
  };
  // Test shared by both passes: the subset has faces and a texture, and its material is textured
  // and active at key k.
  auto open = [&](const MESH_SUBSET* sub, const TEXTURE_V20* mat) {
    return sub && mat && sub->subsetFaces > 0 && qv::alpha::InWindow(*mat, k) && mat->untextured == 0 &&
           sub->textureRecord >= 0;
  };
  // A record outside the pool, of another kind or with a bad slot leaves stage 0 as it was.
  auto bindImage = [&](int record) {
    if (record < 0 || record >= TEXTURE_POOL_SIZE) return;
    const QUORVEXMESH_TEXTURE& rec = m_TextureRecords[record];
    if (rec.kind == 1 && rec.slot >= 0 && rec.slot < TEXTURE_POOL_SIZE) d->SetTexture(0, m_Textures[rec.slot]);
  };
  // An animated model keeps the face count of its last list, one entry for plain opaque subsets
  // and one for bump-mapped and blended ones. Static models have no such store.
  int* lastOpaque = ani ? &ani->aniState[0] : nullptr;
  int* lastOther = ani ? &ani->aniState[1] : nullptr;
  auto lod = [&](CHILD_V20* c, int j, int budget, int* last) {
    // The list is rebuilt for every subset because they all share one index buffer. The stored
    // count is overwritten each time, while m_FaceCount adds up.
    const int count = DrawLod(c, j, budget, last ? *last : 0, true);
    if (last) *last = count;
    m_FaceCount += count;
  };

  // Opaque pass.
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    // Cleared before any skip, so the blended pass cannot act on a mark left by an earlier call.
    c.drawn = 0;
    if (c.faceCount <= 0 || (c.renderVertexCount <= 0 && c.vertexCount <= 0) || c.shadowProxy != 0) continue;
    D3DXMATRIX m = world(i, false);
    d->SetTransform(D3DTS_WORLD, &m);
    if (c.neverCulled != 1) {
      D3DXVECTOR3 hi = c.boxMax, lo = c.boxMin, a, b;
      MulMatrixByVector(m, hi, a);
      MulMatrixByVector(m, lo, b);
      if (!InCamera(a, b, c.radius, m_ViewRange)) continue;
    }
    c.drawn = 1;
    const int budget = c.lodCount > 0 ? opaqueBudget(c, m) : kWhole;
    // Forms 0 and 2 may draw from either the bump-mapped or the main vertex buffer and so make
    // both calls; form 1 draws from the main buffer alone.
    if (form == 1) {
      if (c.morphFrames > 0 && c.morph) MarkAniVertex(model, i, k);
    } else if (c.morphFrames > 0 && c.matrixMode == 2) {
      if (ani) {
        MarkAniDOT3Vertex(ani, i, k);
        MarkAniVertex(ani, i, k);
      } else {
        MarkAniDOT3Vertex(model, i, k);
        MarkAniVertex(model, i, k);
      }
    }
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    VB_RECORD* vb = DrawableVB(*mesh);
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      // Only subsets with no alpha type and no fade belong here; the rest are left to the blended
      // pass.
      if (!open(sub, mat) || mat->alphaType != ALPHA_NONE || mat->fade != 0) continue;
      const QUORVEXMESH_TEXTURE* rec =
          sub->textureRecord < TEXTURE_POOL_SIZE ? &m_TextureRecords[sub->textureRecord] : nullptr;
      // Bump mapping needs the record kind, device support, the setting, a vertex buffer and the
      // shader. If one is missing, the subset takes the plain path below.
      if (form != 1 && rec && rec->kind == 3 && m_HasDot3 && m_Dot3 > 0 && vb->dot3VB && m_Dot3Shader) {
        DWORD fog = FALSE, lighting = TRUE;
        if (form == 0) {
          d->GetRenderState(D3DRS_FOGENABLE, &fog);
          d->GetRenderState(D3DRS_LIGHTING, &lighting);
          d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        }
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetPixelShader(0);
        SetTextureState(3);
        const float light = dark ? 0.7f : 1.2f;
        SetDOT3Data(dir, light, light, light, &m, &view, &projection);
        auto slotTexture = [&](int slot) { return slot >= 0 && slot < TEXTURE_POOL_SIZE ? m_Textures[slot] : nullptr; };
        d->SetTexture(0, slotTexture(rec->dot3Slot));
        d->SetTexture(1, slotTexture(rec->slot));
        d->SetVertexShader(m_Dot3Shader);
        d->SetStreamSource(0, vb->dot3VB, sizeof(DOT3_VERTEX));
        lod(&c, j, budget, lastOther);
        // Plain subsets bind stage 0 alone, so the second texture must not stay behind.
        d->SetTexture(1, nullptr);
        if (form == 0) {
          d->SetRenderState(D3DRS_FOGENABLE, fog);
          d->SetRenderState(D3DRS_LIGHTING, lighting);
        }
        continue;
      }
      if (form != 1) SetTextureState(2);
      // The dark flag gives an animated model an all-zero material in place of the subset's own.
      if (form == 0 && dark) SetMaterial(0.0f, 0.0f, 0.0f, 0.0f); else SetMaterial(mat, k);
      if (form == 0) {
        d->SetVertexShader(D3DFVF_RENDER_VERTEX);
        d->SetStreamSource(0, vb->mainVB, sizeof(RENDER_VERTEX));
        if (mat->uvMode > 0) MarkUV(model, i, c.subsets[j], j);
        // The texture key counts from the start of the material's window: k = 25 with fadeFirst =
        // 10 gives 15.
        SetTexture(sub->textureRecord, k - mat->fadeFirst);
      } else {
        bindImage(sub->textureRecord);
        d->SetVertexShader(D3DFVF_RENDER_VERTEX);
        d->SetStreamSource(0, vb->mainVB, sizeof(RENDER_VERTEX));
      }
      lod(&c, j, budget, lastOpaque);
    }
  }
  // A bump-mapped subset may have left texture state 3 set, so state 2 is put back before blending
  // starts.
  SetTextureState(2);

  // Blended pass.
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    // Relies on the mark set by the opaque pass, so the visibility test is not repeated and the
    // two passes must stay in this order.
    if (c.renderVertexCount <= 0 || c.drawn != 1 || c.shadowProxy != 0 || c.subsetCount <= 0) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    VB_RECORD* vb = DrawableVB(*mesh);
    D3DXMATRIX m = world(i, true);
    d->SetTransform(D3DTS_WORLD, &m);
    const int budget = c.lodCount > 0 ? blendedBudget(c, m) : kWhole;
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!open(sub, mat) || !qv::alpha::BlendedGate(*mat, true)) continue;
      DWORD saved[6] = {};
      const D3DRENDERSTATETYPE states[6] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,
                                            D3DRS_FOGENABLE,        D3DRS_ZWRITEENABLE, D3DRS_LIGHTING};
      if (form == 0) {
        // Form 0 saves these six states for each subset and writes them back after the draw; the
        // static forms use RestoreBlendedSubset instead.
        for (int s = 0; s < 6; ++s) d->GetRenderState(states[s], &saved[s]);
      }
      SetLighting(qv::alpha::LightingFor(Renderer::Lod, mat->alphaType, m_Lighting != 0));
      qv::alpha::ModeState state = qv::alpha::BlendedState(Renderer::Lod, *mat, k, FadeAt(model, i, j, k));
      // The static forms test alpha on the blended modes where the device can.
      state.alphaTest = form != 0 && (mat->alphaType == ALPHA_BLEND || mat->alphaType == ALPHA_BLEND_LIT);
      ApplyModeState(state, &c, j, mat, k, m, false);
      d->SetVertexShader(D3DFVF_RENDER_VERTEX);
      d->SetStreamSource(0, vb->mainVB, sizeof(RENDER_VERTEX));
      if (mat->uvMode > 0) MarkUV(model, i, c.subsets[j], j);
      SetTexture(sub->textureRecord, k - mat->fadeFirst);
      lod(&c, j, budget, lastOther);
      if (form == 0) {
        for (int s = 0; s < 6; ++s) d->SetRenderState(states[s], saved[s]);
      } else {
        RestoreBlendedSubset();
      }
    }
  }
  if (form == 1) {
    SetTextureState(1);
  } else {
    ResetStage0();
  }
  // Balances the PushState(1) at the top, so no return may be added between the two.
  PopState(1);
  return 0;
}

long QUORVEX::RenderLOD(QUORVEXANI_V20* ani, BYTE dark, BYTE flag) {
  (void)flag;
  // Needed because ani->model is read here; a null model is caught later by Usable.
  if (!ani) return 0;
  return RenderLodForm(ani->model, ani, 0, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, dark);
}

long QUORVEX::RenderLOD(QUORVEXOBJ_V20* model) {
  // The position and heading are placeholders: form 1 takes its world matrices from the model
  // alone.
  return RenderLodForm(model, nullptr, 1, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, 0);
}

long QUORVEX::RenderLOD(QUORVEXOBJ_V20* model, D3DXVECTOR3 pos, float heading, BYTE dark) {
  // The heading is in radians and turns the model about its vertical axis before it is moved to
  // pos.
  return RenderLodForm(model, nullptr, 2, pos, heading, dark);
}
