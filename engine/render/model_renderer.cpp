// The static-model renderers: the main renderer, one child, untextured drawing, the
// depth-of-field lists, light-mapped models, the older two-pass renderer and the land.
#include <algorithm>
#include <strings.h>

#include "quorvex.h"

using qv::alpha::kKeep;
using qv::alpha::Renderer;

namespace {

// One range test serves the mesh, vertex-buffer and index-buffer slots, so a negative slot number
// simply means nothing to draw.
bool InPool(int i) { return i >= 0 && i < MESH_POOL_SIZE; }

bool Usable(const QUORVEXOBJ_V20* m) {
  return m && m->children && m->materials && m->childCount >= 1 && m->materialCount >= 1;
}

// The main renderer skips these children in its opaque pass before `drawn` is set, and that keeps
// them out of the after-image pass too, which has no name test of its own.
bool IsLayer(const CHILD_V20& c) { return c.name[0] == '%' || c.name[0] == '$'; }

bool Morphs(const CHILD_V20& c) { return c.morphFrames > 0 && c.matrixMode == 2; }

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

// ---- shared pieces -------------------------------------------------------------------------------

MESH_RECORD* QUORVEX::DrawableMesh(const CHILD_V20& child) {
  // Callers lean on what a non-null result proves: at least one subset record, a vertex-buffer
  // index inside the pool and an existing main buffer. That is why they read meshSubsets[0] and
  // dereference DrawableVB without testing again.
  if (!InPool(child.meshIndex)) return nullptr;
  MESH_RECORD& m = m_Meshes[child.meshIndex];
  if (!m.meshSubsets || m.meshSubsetCount <= 0 || !InPool(m.vbIndex)) return nullptr;
  if (!m_VertexBuffers[m.vbIndex].mainVB) return nullptr;
  return &m;
}

// Checks the index alone. Code that did not get its mesh from DrawableMesh, such as RenderDoF, has
// to test mainVB itself.
VB_RECORD* QUORVEX::DrawableVB(const MESH_RECORD& mesh) {
  return InPool(mesh.vbIndex) ? &m_VertexBuffers[mesh.vbIndex] : nullptr;
}

const MESH_SUBSET* QUORVEX::DrawableSubset(const MESH_RECORD& mesh, int subset) {
  // The pass loops count up to the child's subsetCount, which is a separate number from the mesh's
  // own count, so the bound is checked here against the mesh.
  if (!mesh.meshSubsets || subset < 0 || subset >= mesh.meshSubsetCount) return nullptr;
  return &mesh.meshSubsets[subset];
}

// Two lookups: the child's subset table gives a material number, which then indexes the model's
// materials. Both steps are range-checked, and null tells the caller to skip the subset.
TEXTURE_V20* QUORVEX::SubsetMaterial(QUORVEXOBJ_V20* model, const CHILD_V20& child, int subset) {
  if (!model || !model->materials || !child.subsets || subset < 0 || subset >= child.subsetCount) return nullptr;
  const int m = child.subsets[subset];
  if (m < 0 || m >= model->materialCount) return nullptr;
  return &model->materials[m];
}

IDirect3DIndexBuffer8* QUORVEX::SubsetIndices(const MESH_SUBSET& subset) {
  // A slot inside the pool may still hold a null buffer, so the result has to be tested before
  // drawing.
  return InPool(subset.ibSlot) ? m_IndexBuffers[subset.ibSlot] : nullptr;
}

// Expects the vertex format and stream to be set already. Each draw has its own BeginScene and
// EndScene pair, so this must not be called with a scene already open.
void QUORVEX::DrawIndexed(IDirect3DIndexBuffer8* indices, UINT vertexCount, UINT faces) {
  m_Device->SetIndices(indices, 0);
  // EndScene may only follow a BeginScene that succeeded, so a failure drops this draw and leaves
  // nothing to close.
  if (FAILED(BeginScene())) return;
  m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, faces);
  EndScene();
}

void QUORVEX::SetLighting(int value) {
  // kKeep means the current lighting state stays as it is.
  if (value != kKeep) m_Device->SetRenderState(D3DRS_LIGHTING, static_cast<DWORD>(value));
}

void QUORVEX::ResetStage0() {
  // The texture colour alone is passed on; with SELECTARG1 the second argument has no effect.
  m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Undoes what ApplyModeState may have switched on for one subset, so that it does not leak into
// the next. Fog, lighting, blend factors and the material are not restored here.
void QUORVEX::RestoreBlendedSubset() {
  m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  m_Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

// Gathers the inputs of the fade formulas for one subset. The child index must be valid, while a
// subset without a material is tolerated and gets track 0.
qv::alpha::FadeInput QUORVEX::FadeAt(QUORVEXOBJ_V20* model, int child, int subset, int key) {
  qv::alpha::FadeInput f;
  f.keyCount = model->keyCount;
  const TEXTURE_V20* m = SubsetMaterial(model, model->children[child], subset);
  f.track = m ? qv::alpha::TrackAt(*m, key, model->keyCount) : 0.0f;
  f.inOutAlpha = SetTextureInOutAlpha(model, child, subset);
  f.inOutColor = SetTextureInOutColor(model, child, subset);
  f.inOutAlpha2 = SetTextureInOutAlpha2(model, child, subset);
  return f;
}

void QUORVEX::ApplyModeState(const qv::alpha::ModeState& s, CHILD_V20* child, int subset, TEXTURE_V20* material,
                             int key, D3DXMATRIX world, bool dark) {
  // A mode without blending changes nothing at all, not even the material, so callers must not
  // count on this call for a known state.
  if (!s.blend) return;
  IDirect3DDevice8* d = m_Device;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, s.src);
  d->SetRenderState(D3DRS_DESTBLEND, s.dest);
  if (s.zwrite != kKeep) d->SetRenderState(D3DRS_ZWRITEENABLE, static_cast<DWORD>(s.zwrite));
  if (s.fog != kKeep) d->SetRenderState(D3DRS_FOGENABLE, static_cast<DWORD>(s.fog));
  // The alpha test is used just where the device supports the comparison. Pixels with alpha below
  // 8 of 255 are then dropped; RestoreBlendedSubset switches the test off again.
  if (s.alphaTest && (m_DeviceCaps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL)) {
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  }
  switch (s.material) {
    case qv::alpha::Material::White:
      // `dark` replaces both the white and the own material with black, while Keep ignores it.
      if (dark) SetMaterial(0.0f, 0.0f, 0.0f, 0.0f); else SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      break;
    case qv::alpha::Material::Own:
      if (dark) SetMaterial(0.0f, 0.0f, 0.0f, 0.0f); else SetMaterial(material, key);
      break;
    case qv::alpha::Material::Keep:
      break;
  }
  if (s.eyeUV) MarkEyeUV(child, subset, world);
  // At most one of the two vertex writes happens, as value holds a single choice.
  if (s.value == qv::alpha::Value::Alpha) SetVertexAlpha(child, s.amount);
  if (s.value == qv::alpha::Value::Color) SetVertexColor(child, s.amount);
}

// Takes no key: a caller that wants the child at another key has to change m_FrameKey first, as
// the after-image pass does.
D3DXMATRIX QUORVEX::ChildWorld(QUORVEXOBJ_V20* model, int child) {
  D3DXMATRIX m = GetMatrix(model, child);
  const int facing = model->children[child].facingMode;
  return facing > 0 ? GetInCameraMatrix(facing, m) : m;
}

bool QUORVEX::ChildInView(const CHILD_V20& c, D3DXMATRIX& world) {
  // Both switches skip the test entirely, one for the whole renderer and one for this child.
  if (m_DrawAll == 1 || c.neverCulled == 1) return true;
  D3DXVECTOR3 hi = c.boxMax, lo = c.boxMin, a, b;
  // The two opposite box corners go to world space. After a rotation they are still opposite
  // corners but need not be the largest and smallest any more.
  MulMatrixByVector(world, hi, a);
  MulMatrixByVector(world, lo, b);
  return InCamera(a, b, c.radius, m_ViewRange);
}

bool QUORVEX::DrawTexturedSubset(QUORVEXOBJ_V20* model, int child, int subset, TEXTURE_V20* material, int key,
                                 int vertexCount) {
  // The caller has to set the world matrix, material and blend state beforehand and pass a
  // non-null material. False means that nothing was drawn because the mesh, index buffer or
  // texture record is missing.
  CHILD_V20& c = model->children[child];
  MESH_RECORD* mesh = DrawableMesh(c);
  const MESH_SUBSET* sub = mesh ? DrawableSubset(*mesh, subset) : nullptr;
  IDirect3DIndexBuffer8* ib = sub ? SubsetIndices(*sub) : nullptr;
  if (!ib || sub->textureRecord < 0) return false;
  m_Device->SetVertexShader(D3DFVF_RENDER_VERTEX);
  m_Device->SetStreamSource(0, DrawableVB(*mesh)->mainVB, sizeof(RENDER_VERTEX));
  // MarkUV wants the material number as well as the subset number, hence the lookup in the child's
  // table. SubsetMaterial has already checked that entry for the callers here.
  if (material->uvMode > 0) MarkUV(model, child, c.subsets[subset], subset);
  // The texture frame counts from the material's first fade key: key 12 with fadeFirst 10 asks for
  // frame 2, and an earlier key gives a negative number.
  SetTexture(sub->textureRecord, key - material->fadeFirst);
  // Clamped first, because a negative count cast to UINT would become a huge one.
  DrawIndexed(ib, static_cast<UINT>(std::max(0, vertexCount)), static_cast<UINT>(sub->subsetFaces));
  return true;
}

void QUORVEX::DrawUntexturedSubset(const CHILD_V20& child, const MESH_SUBSET& sub, int vertexCount) {
  MESH_RECORD* mesh = DrawableMesh(child);
  IDirect3DIndexBuffer8* ib = SubsetIndices(sub);
  if (!mesh || !ib) return;
  m_Device->SetVertexShader(D3DFVF_RENDER_VERTEX);
  // Unbinds whatever texture the previous draw left on stage 0.
  m_Device->SetTexture(0, nullptr);
  m_Device->SetStreamSource(0, DrawableVB(*mesh)->mainVB, sizeof(RENDER_VERTEX));
  DrawIndexed(ib, static_cast<UINT>(std::max(0, vertexCount)), static_cast<UINT>(sub.subsetFaces));
}

// Children without subsets, drawn from the first subset record of their mesh.
void QUORVEX::UntexturedPass(QUORVEXOBJ_V20* model, int first, int last, int key, bool anyMorph) {
  // Draws children first to last, both included, with lighting off. Lighting is set to TRUE at the
  // end whatever it was before.
  m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_Device->SetTexture(0, nullptr);
  for (int i = first; i <= last; ++i) {
    CHILD_V20& c = model->children[i];
    // `drawn` is only read here, so the result depends on the pass that last set it for this
    // child.
    if (c.vertexCount <= 0 || c.drawn != 1 || c.subsetCount != 0) continue;
    D3DXMATRIX world = ChildWorld(model, i);
    m_Device->SetTransform(D3DTS_WORLD, &world);
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh || mesh->meshSubsets[0].subsetFaces <= 0) continue;
    // The two callers' rules differ: the one-child renderer goes by the child's morph flag, the
    // whole-model renderers by matrix mode 2.
    if (anyMorph ? (c.morphFrames > 0 && c.morph) : Morphs(c)) MarkAniVertex(model, i, key);
    DrawUntexturedSubset(c, mesh->meshSubsets[0], c.vertexCount);
  }
  m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// ---- the main renderer ---------------------------------------------------------------------------

long QUORVEX::RenderQuorvex(QUORVEXOBJ_V20* model) {
  if (!model || !m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  const int F = model->keyCount;
  const int k = qv::alpha::KeyOf(m_FrameKey, F);
  // A model without a child table counts as having no children, so the loops do nothing while the
  // shadow and overlay steps still run.
  const int children = model->children ? model->childCount : 0;
  // Draw mode 0 runs everything, 1 leaves out the untextured pass and 2 leaves out the textured
  // passes.
  if (m_DrawMode == 0 || m_DrawMode == 1) {
    // Opaque pass: culling decides `drawn` for every later pass.
    SetTextureState(2);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (int i = 0; i < children; ++i) {
      CHILD_V20& c = model->children[i];
      c.drawn = 0;
      // A child with plain vertices but no render vertices passes too, because UntexturedPass
      // needs its `drawn` flag.
      if (IsLayer(c) || c.faceCount <= 0 || (c.renderVertexCount <= 0 && c.vertexCount <= 0)) continue;
      D3DXMATRIX world = ChildWorld(model, i);
      d->SetTransform(D3DTS_WORLD, &world);
      if (!ChildInView(c, world)) continue;
      c.drawn = 1;
      m_FaceCount += c.faceCount;
      if (Morphs(c)) MarkAniVertex(model, i, k);
      // An after-image child has already been culled, counted and marked as drawn; its picture
      // comes from the ladder below.
      if (c.afterImage != 0) continue;
      MESH_RECORD* mesh = DrawableMesh(c);
      if (!mesh) continue;
      for (int j = 0; j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0) continue;
        if (!qv::alpha::OpaqueGate(*mat, sub->textureRecord >= 0, k)) continue;
        if (mat->untextured == 0) {
          SetMaterial(mat, k);
          DrawTexturedSubset(model, i, j, mat, k, c.renderVertexCount);
        } else {
          if (Morphs(c)) MarkAniVertex(model, i, k);
          SetMaterial(mat, k);
          // The larger count covers children that fill just one of the two: 0 render vertices and
          // 24 vertices give 24.
          DrawUntexturedSubset(c, *sub, std::max(c.renderVertexCount, c.vertexCount));
        }
      }
    }

    // Blended pass, by the transparency table.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (int i = 0; i < children; ++i) {
      CHILD_V20& c = model->children[i];
      if (IsLayer(c) || c.renderVertexCount <= 0 || c.drawn != 1 || c.afterImage != 0 || c.subsetCount <= 0) continue;
      // The after-image window also limits ordinary blended children, both end keys included.
      if (k < c.afterImageFirst || k > c.afterImageLast) continue;
      MESH_RECORD* mesh = DrawableMesh(c);
      if (!mesh) continue;
      D3DXMATRIX world = ChildWorld(model, i);
      d->SetTransform(D3DTS_WORLD, &world);
      for (int j = 0; j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0) continue;
        if (!qv::alpha::BlendedGate(*mat, sub->textureRecord >= 0)) continue;
        // Preset to TRUE so that a failing query still leaves a usable value to write back after
        // the draw.
        DWORD lighting = TRUE;
        d->GetRenderState(D3DRS_LIGHTING, &lighting);
        SetLighting(qv::alpha::LightingFor(Renderer::Main, mat->alphaType, m_Lighting != 0));
        ApplyModeState(qv::alpha::BlendedState(Renderer::Main, *mat, k, FadeAt(model, i, j, k)), &c, j, mat, k,
                       world, false);
        DrawTexturedSubset(model, i, j, mat, k, c.renderVertexCount);
        d->SetRenderState(D3DRS_LIGHTING, lighting);
        // This also turns blending off, so the pass relies on ApplyModeState to switch it on again
        // for each subset.
        RestoreBlendedSubset();
      }
    }

    // After-image pass: a ladder of copies at the keys before the current one.
    const int entryKey = m_FrameKey;
    for (int i = 0; i < children; ++i) {
      CHILD_V20& c = model->children[i];
      if (c.afterImage <= 0 || c.renderVertexCount <= 0 || c.drawn != 1 || c.subsetCount <= 0) continue;
      if (k < c.afterImageFirst || k > c.afterImageLast) continue;
      MESH_RECORD* mesh = DrawableMesh(c);
      if (!mesh) continue;
      for (int step = 0; step <= 6; ++step) {
        const int j = k - step;
        // With k 20 and startKey 18 the copies are keys 20, 19 and 18; steps 3 to 6 fall before
        // the start and are skipped.
        if (j < model->startKey) continue;
        const float v = qv::alpha::LadderValue(step);
        // ChildWorld has no key argument, so each copy's pose is selected through this member.
        m_FrameKey = qv::alpha::KeyOf(j, F);
        D3DXMATRIX world = ChildWorld(model, i);
        d->SetTransform(D3DTS_WORLD, &world);
        for (int s = 0; s < c.subsetCount; ++s) {
          const MESH_SUBSET* sub = DrawableSubset(*mesh, s);
          TEXTURE_V20* mat = SubsetMaterial(model, c, s);
          if (!sub || !mat || sub->subsetFaces <= 0) continue;
          if (!qv::alpha::AfterImageGate(*mat, sub->textureRecord >= 0)) continue;
          SetLighting(qv::alpha::LightingFor(Renderer::Main, mat->alphaType, m_Lighting != 0));
          ApplyModeState(qv::alpha::AfterImageState(*mat, v), &c, s, mat, k, world, false);
          if (Morphs(c)) MarkAniVertex(model, i, m_FrameKey);
          // Passes k and not the copy's key, so all copies show the current texture frame in their
          // older poses.
          DrawTexturedSubset(model, i, s, mat, k, c.renderVertexCount);
        }
        // Resets blending and depth writes after each copy; the next copy's ApplyModeState sets up
        // its own again.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      }
    }
    ResetStage0();
    m_FrameKey = entryKey;
  }
  // Reads the `drawn` flags set by the opaque pass above, so it has to come after it.
  if ((m_DrawMode == 0 || m_DrawMode == 2) && children > 0) UntexturedPass(model, 0, children - 1, k, false);

  // The stencil shadows of the model's shadow children.
  if (RenderShadow(model, D3DXVECTOR3(0.0f, 1.0f, -1.0f))) FlipShadow();

  // Drawn after all the 3D passes but before PopState, since the overlays change the blend state.
  RenderOverlays(model, k);
  PopState(1);
  return 0;
}

// Draws the model's active video overlays whose key window, both ends included, contains the key.
// An entry with a bad texture index or a record without a video is passed over.
void QUORVEX::RenderOverlays(QUORVEXOBJ_V20* model, int key) {
  if (!model->attAvi) return;
  IDirect3DDevice8* d = m_Device;
  for (int i = 0; i < ATT_AVI_COUNT; ++i) {
    ATT_AVI& a = model->attAvi[i];
    if (a.active != 1 || a.textureIndex < 0 || a.textureIndex >= TEXTURE_POOL_SIZE) continue;
    QUORVEXMESH_TEXTURE& rec = m_TextureRecords[a.textureIndex];
    if (rec.kind != 2 || !rec.video) continue;
    if (key < a.firstKey || key > a.lastKey) continue;
    switch (a.blend) {
      case 0: d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE); break;
      case 1:
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
      case 2:
        // The source is weighted by itself and the target by the rest: source 0.5 over target 0.4
        // gives 0.25 + 0.20 = 0.45.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        break;
      // An unknown blend number keeps the state that is current, which may come from the overlay
      // before it.
      default: break;
    }
    // The frame is rendered into the texture once per key. lastFrame belongs to the texture
    // record, so overlays that share a record at the same key also share that work.
    if (rec.video->lastFrame != key) {
      rec.video->lastFrame = key;
      RenderAVITexture(&rec, key);
    }
    const int slot = rec.video->slot;
    // A slot outside the pool binds no texture, but the rectangle is still drawn.
    d->SetTexture(0, slot >= 0 && slot < TEXTURE_POOL_SIZE ? m_Textures[slot] : nullptr);
    RenderQuorvex2D(a.x, a.y, m_GameSettings.width, m_GameSettings.height);
  }
}

// ---- one child -------------------------------------------------------------------------------------

long QUORVEX::RenderQuorvex(QUORVEXOBJ_V20* model, int child) {
  // Returns 1 when there is nothing to draw, unlike the whole-model version, which returns 0 in
  // that case.
  if (!model || !m_Device) return 1;
  // A child number beyond the model's children names nothing to draw.
  if (!model->children || child < 0 || child >= model->childCount) return 1;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  const int k = qv::alpha::KeyOf(m_FrameKey, model->keyCount);
  CHILD_V20& c = model->children[child];
  // This path goes by the morph flag and does not look at matrixMode, so it can morph children
  // that the whole-model passes do not.
  const bool morphs = c.morphFrames > 0 && c.morph;
  if (m_DrawMode == 0 || m_DrawMode == 1) {
    SetTextureState(2);
    c.drawn = 0;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (c.faceCount > 0 && (c.renderVertexCount > 0 || c.vertexCount > 0)) {
      D3DXMATRIX world = ChildWorld(model, child);
      d->SetTransform(D3DTS_WORLD, &world);
      // Set without a view test: a child asked for by number is drawn wherever it is.
      c.drawn = 1;
      m_FaceCount += c.faceCount;
      // The mesh test sits in the loop condition so that a child without a mesh is still marked
      // and counted.
      for (int j = 0; mesh && j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0) continue;
        if (!qv::alpha::OpaqueGate(*mat, sub->textureRecord >= 0, k)) continue;
        if (morphs) MarkAniVertex(model, child, k);
        SetMaterial(mat, k);
        if (mat->untextured == 0) {
          DrawTexturedSubset(model, child, j, mat, k, c.renderVertexCount);
        } else {
          DrawUntexturedSubset(c, *sub, std::max(c.renderVertexCount, c.vertexCount));
        }
      }
    }
    if (mesh && c.renderVertexCount > 0 && c.drawn == 1 && c.subsetCount > 0) {
      D3DXMATRIX world = ChildWorld(model, child);
      d->SetTransform(D3DTS_WORLD, &world);
      for (int j = 0; j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        // Tests the material's own key window here, where the whole-model pass tests the child's
        // window.
        if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::InWindow(*mat, k)) continue;
        if (!qv::alpha::BlendedGate(*mat, sub->textureRecord >= 0)) continue;
        if (morphs) MarkAniVertex(model, child, k);
        SetLighting(qv::alpha::LightingFor(Renderer::Child, mat->alphaType, m_Lighting != 0));
        ApplyModeState(qv::alpha::BlendedState(Renderer::Child, *mat, k, FadeAt(model, child, j, k)), &c, j, mat,
                       k, world, false);
        DrawTexturedSubset(model, child, j, mat, k, c.renderVertexCount);
        RestoreBlendedSubset();
      }
    }
    ResetStage0();
  }
  // The same child is passed as first and last, so the pass handles exactly one.
  if (m_DrawMode == 0 || m_DrawMode == 2) UntexturedPass(model, child, child, k, true);
  PopState(1);
  return 0;
}

// ---- untextured drawing ------------------------------------------------------------------------------

void QUORVEX::RenderNoTextureChild(QUORVEXOBJ_V20* model, int child, bool allSubsets) {
  // The callers have already checked the model, the child table and the index.
  CHILD_V20& c = model->children[child];
  // Names such as "$1" or "%1" mark children drawn with the identity matrix; others use the first
  // entry of their matrix table whatever the current key is.
  const bool worldSpace = (c.name[0] == '$' || c.name[0] == '%') && c.name[1] == '1';
  D3DXMATRIX world = worldSpace || !c.matrices ? Identity() : c.matrices[0];
  m_Device->SetTransform(D3DTS_WORLD, &world);
  c.drawn = 1;
  m_FaceCount += c.faceCount;
  MESH_RECORD* mesh = DrawableMesh(c);
  if (!mesh) return;
  for (int j = 0; j < c.subsetCount; ++j) {
    const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
    // A texture record is still required although no texture is bound, so subsets without one are
    // left out.
    if (!sub || sub->subsetFaces <= 0 || sub->textureRecord < 0) continue;
    // The whole-model call draws just the opaque, unfaded subsets; the one-child call draws
    // transparent ones as well.
    if (!allSubsets) {
      const TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!mat || mat->alphaType != ALPHA_NONE || mat->fade != 0) continue;
    }
    IDirect3DIndexBuffer8* ib = SubsetIndices(*sub);
    if (!ib) continue;
    m_Device->SetVertexShader(D3DFVF_RENDER_VERTEX);
    m_Device->SetStreamSource(0, DrawableVB(*mesh)->mainVB, sizeof(RENDER_VERTEX));
    m_Device->SetTexture(0, nullptr);
    DrawIndexed(ib, static_cast<UINT>(std::max(0, c.renderVertexCount)), static_cast<UINT>(sub->subsetFaces));
  }
}

long QUORVEX::RenderNoTexture(QUORVEXOBJ_V20* model) {
  if (!model || !m_Device) return 0;
  PushState(1);
  SetTextureState(2);
  // The child table is tested in the loop condition, so a model without one still passes through
  // the paired state calls.
  for (int i = 0; model->children && i < model->childCount; ++i) {
    if (model->children[i].faceCount > 0) RenderNoTextureChild(model, i, false);
  }
  SetTextureState(1);
  PopState(1);
  return 0;
}

long QUORVEX::RenderNoTexture(QUORVEXOBJ_V20* model, int child) {
  if (!model || !m_Device || !model->children || child < 0 || child >= model->childCount) return 0;
  PushState(1);
  SetTextureState(2);
  if (model->children[child].faceCount > 0) RenderNoTextureChild(model, child, true);
  SetTextureState(1);
  PopState(1);
  return 0;
}

// ---- depth-of-field lists ----------------------------------------------------------------------------

long QUORVEX::RenderDoF(QUORVEXOBJ_V20* model, int list) {
  // Two return values: 1 for a model that cannot be drawn, 0 for a missing device, missing lists
  // or a list number outside 0 to 3, and also for success.
  if (!Usable(model)) return 1;
  if (!m_Device || !m_RenderLists || list < 0 || list > 3) return 0;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  const int k = qv::alpha::KeyOf(m_FrameKey, model->keyCount);
  const bool blended = list == 1 || list == 3;
  const RENDER_LIST& l = m_RenderLists[list];
  // The stored count is limited to the list's capacity, so a count that ran past it cannot lead to
  // reading beyond the items.
  const int count = l.items ? std::clamp(l.count, 0, g_RenderListCapacity[list]) : 0;
  for (int n = 0; n < count; ++n) {
    const RENDER_ITEM& e = l.items[n];
    // The entries hold plain indices and not pointers, so each one is checked against the model
    // passed in before it is used.
    if (e.child < 0 || e.child >= model->childCount || e.material < 0 || e.material >= model->materialCount) continue;
    if (!InPool(e.mesh)) continue;
    MESH_RECORD& mesh = m_Meshes[e.mesh];
    const MESH_SUBSET* sub = DrawableSubset(mesh, e.subset);
    VB_RECORD* vb = DrawableVB(mesh);
    IDirect3DIndexBuffer8* ib = sub ? SubsetIndices(*sub) : nullptr;
    // mainVB is tested here because this mesh comes straight from the pool and not through
    // DrawableMesh.
    if (!ib || !vb || !vb->mainVB) continue;
    CHILD_V20& c = model->children[e.child];
    TEXTURE_V20* mat = &model->materials[e.material];
    D3DXMATRIX world = e.world;
    d->SetTransform(D3DTS_WORLD, &world);
    if (Morphs(c)) MarkAniVertex(model, e.child, k);
    SetMaterial(mat, k);
    if (blended) {
      ApplyModeState(qv::alpha::BlendedState(Renderer::DoF, *mat, k, FadeAt(model, e.child, e.subset, k)), &c,
                     e.subset, mat, k, world, false);
    }
    d->SetVertexShader(D3DFVF_RENDER_VERTEX);
    d->SetStreamSource(0, vb->mainVB, sizeof(RENDER_VERTEX));
    if (mat->uvMode > 0) MarkUV(model, e.child, e.material, e.subset);
    // The texture comes from the list entry and not from the subset record, while the frame is
    // counted from fadeFirst as elsewhere.
    SetTexture(e.texture, k - mat->fadeFirst);
    DrawIndexed(ib, static_cast<UINT>(std::max(0, c.renderVertexCount)), static_cast<UINT>(sub->subsetFaces));
  }
  // Restored once after the whole list, so within it a state that one item sets stays until
  // another item changes it.
  if (blended) RestoreBlendedSubset();
  PopState(1);
  return 0;
}

// ---- light-mapped models -------------------------------------------------------------------------------

long QUORVEX::RenderLightMapQuorvex(QUORVEXOBJ_V20* model) {
  if (!Usable(model)) return 1;
  if (!m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  const int k = qv::alpha::KeyOf(m_FrameKey, model->keyCount);
  if (m_DrawMode == 0 || m_DrawMode == 1) {
    // Stage 0 multiplies the texture by the vertex colour and stage 1 multiplies that by the light
    // map: 0.8 texture, 0.5 diffuse and 0.5 light give 0.2.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Stage 1 reads the second set of texture coordinates, so the light map is laid out
    // independently of the colour texture.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);

    // Shared by the opaque and blended passes. The mesh has to come from DrawableMesh, because vb
    // is dereferenced without a null test.
    auto drawLightMapped = [&](int i, int j, const MESH_SUBSET& sub, TEXTURE_V20* mat, MESH_RECORD& mesh) {
      CHILD_V20& c = model->children[i];
      IDirect3DIndexBuffer8* ib = SubsetIndices(sub);
      VB_RECORD* vb = DrawableVB(mesh);
      // The light-map buffer is separate from the main one and may be missing; such a subset is
      // skipped.
      if (!ib || !vb->lightMapVB) return;
      d->SetVertexShader(D3DFVF_LIGHTMAP_VERTEX);
      d->SetStreamSource(0, vb->lightMapVB, sizeof(LIGHTMAP_VERTEX));
      if (mat->uvMode > 0) MarkUV(model, i, c.subsets[j], j);
      SetTexture(sub.textureRecord, sub.lightMapRecord, k - mat->fadeFirst);
      DrawIndexed(ib, static_cast<UINT>(std::max(0, c.renderVertexCount)), static_cast<UINT>(sub.subsetFaces));
    };

    for (int i = 0; i < model->childCount; ++i) {
      CHILD_V20& c = model->children[i];
      c.drawn = 0;
      if (c.faceCount <= 0 || c.renderVertexCount <= 0) continue;
      D3DXMATRIX world = ChildWorld(model, i);
      d->SetTransform(D3DTS_WORLD, &world);
      if (!ChildInView(c, world)) continue;
      c.drawn = 1;
      m_FaceCount += c.faceCount;
      MESH_RECORD* mesh = DrawableMesh(c);
      for (int j = 0; mesh && j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0) continue;
        if (!qv::alpha::OpaqueGate(*mat, sub->textureRecord >= 0, k)) continue;
        if (mat->untextured == 0) {
          // A textured subset without a light map is not drawn here, and the blended pass leaves
          // it out as well.
          if (sub->lightMapRecord < 0) continue;
          if (Morphs(c)) MarkAniVertex(model, i, k);
          SetMaterial(mat, k);
          drawLightMapped(i, j, *sub, mat, *mesh);
        } else {
          if (Morphs(c)) MarkAniVertex(model, i, k);
          SetMaterial(mat, k);
          // Untextured subsets need no light map and are drawn from the main vertex buffer.
          DrawUntexturedSubset(c, *sub, std::max(c.renderVertexCount, c.vertexCount));
        }
      }
    }
    // Blended pass: blending on before its first subset, as in the main renderer's pass.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (int i = 0; i < model->childCount; ++i) {
      CHILD_V20& c = model->children[i];
      if (c.renderVertexCount <= 0 || c.drawn != 1 || c.afterImage != 0 || c.subsetCount <= 0) continue;
      MESH_RECORD* mesh = DrawableMesh(c);
      if (!mesh) continue;
      D3DXMATRIX world = ChildWorld(model, i);
      d->SetTransform(D3DTS_WORLD, &world);
      for (int j = 0; j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::InWindow(*mat, k)) continue;
        // drawLightMapped hands both records to SetTexture, so both are checked before any state
        // is changed.
        if (sub->lightMapRecord < 0 || !qv::alpha::BlendedGate(*mat, sub->textureRecord >= 0)) continue;
        if (Morphs(c)) MarkAniVertex(model, i, k);
        SetLighting(qv::alpha::LightingFor(Renderer::LightMap, mat->alphaType, m_Lighting != 0));
        ApplyModeState(qv::alpha::BlendedState(Renderer::LightMap, *mat, k, FadeAt(model, i, j, k)), &c, j, mat, k,
                       world, false);
        // The subset's own light map goes to stage 1 with its colour texture.
        drawLightMapped(i, j, *sub, mat, *mesh);
        RestoreBlendedSubset();
      }
    }
  }
  if (m_DrawMode == 0 || m_DrawMode == 2) UntexturedPass(model, 0, model->childCount - 1, k, false);
  PopState(1);
  // Done after PopState so that the light map and the extra stages do not stay active for whatever
  // is drawn next.
  d->SetTexture(1, nullptr);
  ResetStage0();
  for (DWORD stage = 1; stage <= 2; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  return 0;
}

// ---- the older two-pass renderer ------------------------------------------------------------------------

namespace {

// Textures drawn blended in the second pass, whatever their material says.
bool SecondPassTexture(const char* name) {
  static const char* const kNames[] = {"PLANT1.BMP", "PLANT2.BMP", "PLANT3.BMP", "PLANT4.BMP",
                                       "PLANT5.BMP", "SMOKE1.BMP", "WATER.BMP"};
  for (const char* n : kNames) {
    // The whole name is compared without regard to case, so "water.bmp" matches and "WATER2.BMP"
    // does not.
    if (strcasecmp(name, n) == 0) return true;
  }
  return false;
}

}  // namespace

long QUORVEX::RenderQuorvex_bata(QUORVEXOBJ_V20* model) {
  if (!Usable(model)) return 1;
  if (!m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  const int k = qv::alpha::KeyOf(m_FrameKey, model->keyCount);

  // The colour texture of a subset, or null when it names no loaded texture.
  auto subsetTexture = [&](const MESH_SUBSET& sub, bool* second) -> IDirect3DTexture8* {
    // *second is left alone on this return, so callers set it to false first. Such a subset then
    // belongs to the first pass and is drawn without a texture.
    if (sub.textureRecord < 0 || sub.textureRecord >= TEXTURE_POOL_SIZE) return nullptr;
    const QUORVEXMESH_TEXTURE& rec = m_TextureRecords[sub.textureRecord];
    *second = SecondPassTexture(rec.fileName);
    return rec.slot >= 0 && rec.slot < TEXTURE_POOL_SIZE ? m_Textures[rec.slot] : nullptr;
  };
  // Draws from the key buffer in the morph vertex format, unlike the renderers above, which use
  // the main buffer. DrawableMesh does not check that buffer, so it is tested here.
  auto drawFromKeyBuffer = [&](const MESH_RECORD& mesh, const MESH_SUBSET& sub, int vertexCount) {
    VB_RECORD* vb = DrawableVB(mesh);
    IDirect3DIndexBuffer8* ib = SubsetIndices(sub);
    if (!vb || !vb->keyVB || !ib) return;
    d->SetVertexShader(D3DFVF_MORPH_VERTEX);
    d->SetStreamSource(0, vb->keyVB, sizeof(MORPH_VERTEX));
    DrawIndexed(ib, static_cast<UINT>(std::max(0, vertexCount)), static_cast<UINT>(sub.subsetFaces));
  };

  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh || c.faceCount <= 0) continue;
    if (c.renderVertexCount > 0) {
      // A child with render vertices is left out in draw mode 2; it does not fall through to the
      // untextured branch.
      if (m_DrawMode != 0 && m_DrawMode != 1) continue;
      D3DXMATRIX world = GetMatrix(model, i, k);
      d->SetTransform(D3DTS_WORLD, &world);
      for (int j = 0; j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        const TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0 || mat->untextured != 0 || sub->textureRecord < 0) continue;
        bool second = false;
        IDirect3DTexture8* tex = subsetTexture(*sub, &second);
        // Listed textures wait for the second loop, where they blend over everything drawn in this
        // one.
        if (second) continue;
        if (mat->alphaType == ALPHA_SCREEN) {
          d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
          // Here the screen type is purely additive: source 0.5 over target 0.4 gives 0.9.
          d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
          d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        } else if (mat->alphaType == ALPHA_HALF) {
          d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
          d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
          d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
        d->SetTexture(0, tex);
        drawFromKeyBuffer(*mesh, *sub, c.renderVertexCount);
        // Switched off after every subset, so a subset of any other type starts without blending.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      }
    } else if (c.vertexCount > 0 && (m_DrawMode == 0 || m_DrawMode == 2)) {
      D3DXMATRIX world = GetMatrix(model, i, k);
      d->SetTransform(D3DTS_WORLD, &world);
      if (mesh->meshSubsets[0].subsetFaces <= 0) continue;
      d->SetTexture(0, nullptr);
      drawFromKeyBuffer(*mesh, mesh->meshSubsets[0], c.vertexCount);
    }
  }

  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Point filtering applies to the second loop only, as the first has finished by now.
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh || c.renderVertexCount <= 0 || c.faceCount <= 0) continue;
    // The second pass places children by their first matrix, not by the matrix of key k that the
    // first pass uses.
    D3DXMATRIX world = c.matrices ? c.matrices[0] : Identity();
    d->SetTransform(D3DTS_WORLD, &world);
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      const TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!sub || !mat || sub->subsetFaces <= 0 || mat->untextured != 0 || sub->textureRecord < 0) continue;
      bool second = false;
      IDirect3DTexture8* tex = subsetTexture(*sub, &second);
      // The exact opposite of the test in the first loop, so that no subset is drawn twice.
      if (!second) continue;
      d->SetTexture(0, tex);
      drawFromKeyBuffer(*mesh, *sub, c.renderVertexCount);
    }
  }
  PopState(1);
  return 0;
}

// ---- the land ----------------------------------------------------------------------------------------

void QUORVEX::RenderLand() {
  // The land reads rows 50 to 150 and columns 0 to 100 of the height map: a smaller map, or none,
  // draws nothing.
  if (!m_Device || !m_LandVB || !m_HeightMap || m_HeightMapWidth < 101 || m_HeightMapHeight < 151) return;
  IDirect3DDevice8* d = m_Device;
  const int w = m_HeightMapWidth;
  // Rows lie one after another, w values each: with a width of 101, row 50 and column 3 is element
  // 5053. The row is widened to size_t before the multiplication so that the product does not
  // overflow an int.
  auto H = [&](int r, int c) { return m_HeightMap[static_cast<size_t>(r) * w + c]; };
  d->SetStreamSource(0, m_LandVB, sizeof(MORPH_VERTEX));
  d->SetVertexShader(D3DFVF_MORPH_VERTEX);
  D3DXMATRIX world = Identity();
  d->SetTransform(D3DTS_WORLD, &world);
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) {
      // Cells are 10 units wide and span -500 to 500 on both axes. Column 0 covers x from -500 to
      // -490, and the last column, 99, covers 490 to 500.
      const float x0 = 10.0f * j - 500.0f, x1 = x0 + 10.0f;
      const float z0 = 10.0f * i - 500.0f, z1 = z0 + 10.0f;
      // Each cell reads the next row and column too, so the last one reaches row 150 and column
      // 100, which is why the map needs 151 rows and 101 columns.
      const float h00 = H(50 + i, j), h01 = H(50 + i, j + 1), h10 = H(51 + i, j), h11 = H(51 + i, j + 1);
      d->SetTexture(0, m_Textures[0]);
      // A cell is skipped only when all four corners fail the camera test; one corner in front is
      // enough to draw it.
      if (!InCameraFront(x0, h10, z1) && !InCameraFront(x0, h00, z0) && !InCameraFront(x1, h11, z1) &&
          !InCameraFront(x1, h01, z0)) {
        continue;
      }
      BYTE* bytes = nullptr;
      // One buffer of four vertices is refilled for every cell, so each cell must be drawn before
      // the next one is written.
      if (FAILED(m_LandVB->Lock(0, 0, &bytes, 0)) || !bytes) continue;
      MORPH_VERTEX* v = reinterpret_cast<MORPH_VERTEX*>(bytes);
      const D3DXVECTOR3 n(0.0f, 0.0f, 0.0f);
      // Strip order is far left, near left, far right, near right, where far means the larger z.
      // The two triangles 0-1-2 and 1-2-3 share the edge from vertex 1 to vertex 2.
      v[0] = {D3DXVECTOR3(x0, h10, z1), n, 0.0f, 0.0f};
      v[1] = {D3DXVECTOR3(x0, h00, z0), n, 0.0f, 1.0f};
      v[2] = {D3DXVECTOR3(x1, h11, z1), n, 1.0f, 0.0f};
      v[3] = {D3DXVECTOR3(x1, h01, z0), n, 1.0f, 1.0f};
      // The buffer has to be unlocked before it is drawn, and v must not be used after this.
      m_LandVB->Unlock();
      if (FAILED(BeginScene())) continue;
      d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
      EndScene();
    }
  }
}
