// Characters and placed models: the four forms of the character renderer, their after-image
// copies, the stand-alone after-image and the whole-model fade.
#include <algorithm>
#include <cmath>

#include "quorvex.h"

using qv::alpha::kKeep;
using qv::alpha::Renderer;

namespace {

// Used in RenderMan for the quarter and half turns put in front of a caller's placement.
constexpr float kPi = 3.14159265f;

// Step values of the copies 0..6 keys back.
constexpr float kLadderMan[7] = {1.0f, 0.32f, 0.24f, 0.16f, 0.08f, 0.04f, 0.02f};
constexpr float kLadderObj[7] = {1.0f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f};
// Shorter ladder for RenderManPhotogene, which draws at most five copies. Its length has to match
// the loop bound there.
constexpr float kLadderPhotogene[5] = {1.0f, 0.32f, 0.24f, 0.12f, 0.04f};

// Gate for the public entry points: the loops behind them index children and materials without
// checking those arrays again.
bool Usable(const QUORVEXOBJ_V20* m) {
  return m && m->children && m->materials && m->childCount >= 1 && m->materialCount >= 1;
}

// Both conditions are needed: a child with morph frames but another matrix mode is moved by its
// matrix alone.
bool Morphs(const CHILD_V20& c) { return c.morphFrames > 0 && c.matrixMode == 2; }

// Children whose name starts with '+' or '-' are not drawn. RenderCharacter leaves their drawn
// flag at 0, which also keeps them out of the later passes.
bool IsMarker(const CHILD_V20& c) { return c.name[0] == '+' || c.name[0] == '-'; }

D3DXMATRIX RotY(float angle) {
  D3DXMATRIX r;
  D3DXMatrixRotationY(&r, angle);
  return r;
}

// Adds to the translation row directly, so the offset is in world units and is not turned by the
// rotation already in the matrix.
void AddTranslation(D3DXMATRIX& m, const D3DXVECTOR3& p) {
  m._41 += p.x;
  m._42 += p.y;
  m._43 += p.z;
}

// The six states a blended group saves and restores.
const D3DRENDERSTATETYPE kSaved6[6] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,
                                       D3DRS_FOGENABLE,        D3DRS_ZWRITEENABLE, D3DRS_LIGHTING};

struct SavedStates {
  DWORD values[6] = {};
  int count = 0;
  // Saves the first n entries of kSaved6, so the order of that table matters: n = 5 leaves out
  // lighting, the last one. Restore replays the same count, and without a Save it does nothing.
  void Save(IDirect3DDevice8* d, int n) {
    count = n;
    for (int i = 0; i < n; ++i) d->GetRenderState(kSaved6[i], &values[i]);
  }
  void Restore(IDirect3DDevice8* d) const {
    for (int i = 0; i < count; ++i) d->SetRenderState(kSaved6[i], values[i]);
  }
};

}  // namespace

// One call of the character family.
struct QUORVEX::CharacterForm {
  // The kind selects how CharacterWorld builds matrices, whether children are culled by view,
  // which after-image method runs and how much device state is saved.
  enum Kind { Animated, AnimatedPlaced, Static, Placed } kind;
  QUORVEXANI_V20* ani = nullptr;
  QUORVEXOBJ_V20* model = nullptr;
  D3DXMATRIX placement;  // P of the animated placed form, R of the placed form
  D3DXVECTOR3 pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  float heading = 0.0f;
  // Draws with an all-zero material, or with a factor of 0.7 in place of 1.2 in the bump-mapped
  // path.
  bool dark = false;
  // Requests after-images for every drawn child whose key window allows it, not just those with
  // their own afterImage value.
  bool afterImages = false;
  int key = 0;
  D3DXMATRIX view, projection;
  D3DXVECTOR3 dir = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  // These two kinds have no animation object. They take matrices at the engine key and are tested
  // against the view.
  bool staticForm() const { return kind == Static || kind == Placed; }
};

// The world matrix of a child. matrixKey -1: the child's matrix at the engine key.
D3DXMATRIX QUORVEX::CharacterWorld(CharacterForm& f, int child, int matrixKey, bool blendedPass) {
  QUORVEXOBJ_V20* model = f.model;
  const CHILD_V20& c = model->children[child];
  // A negative key leaves the choice to the engine key. CharacterAfterImageB relies on this: it
  // changes m_FrameKey and then asks for the matrix of an earlier key.
  D3DXMATRIX m = matrixKey < 0 ? GetMatrix(model, child) : GetMatrix(model, child, matrixKey);
  switch (f.kind) {
    case CharacterForm::Animated:
    case CharacterForm::Static:
      // A facing child gets its orientation from the camera matrix, so the heading is not applied
      // to it.
      m = c.facingMode > 0 ? GetInCameraMatrix(c.facingMode, m) : m * RotY(f.heading);
      AddTranslation(m, f.pos);
      break;
    case CharacterForm::AnimatedPlaced:
      // No heading and no added position here; both have to be contained in the placement matrix.
      if (c.facingMode > 0) m = GetInCameraMatrix(c.facingMode, m);
      m = m * f.placement;
      break;
    case CharacterForm::Placed:
      // Direct3D multiplies row vectors, so the left factor acts first. The blended pass turns by
      // heading and then applies the placement; the other passes do it the other way round. For a
      // child that does not face the camera the two agree when the placement is itself a turn
      // about Y.
      if (blendedPass) {
        m = c.facingMode > 0 ? GetInCameraMatrix(c.facingMode, m) : m * RotY(f.heading);
        m = m * f.placement;
      } else {
        m = m * f.placement;
        m = c.facingMode > 0 ? GetInCameraMatrix(c.facingMode, m) : m * RotY(f.heading);
      }
      // RenderObj has moved the translation out of the placement into pos, so it is added last and
      // the heading cannot swing it.
      AddTranslation(m, f.pos);
      break;
  }
  return m;
}

bool QUORVEX::DrawCharacterSubset(CharacterForm& f, int child, int subset, TEXTURE_V20* material) {
  return DrawTexturedSubset(f.model, child, subset, material, f.key, f.model->children[child].renderVertexCount);
}

// Common path of the four forms. The opaque pass decides which children are drawn and records it
// in c.drawn; the blended and after-image passes trust that flag, so it has to run first. Returns
// 0 even when the draw mode suppresses drawing.
long QUORVEX::RenderCharacter(CharacterForm& f) {
  QUORVEXOBJ_V20* model = f.model;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  d->GetTransform(D3DTS_VIEW, &f.view);
  d->GetTransform(D3DTS_PROJECTION, &f.projection);
  // Points from the looked-at point towards the eye and is not normalised here. SetDOT3Data
  // receives it.
  f.dir = m_CameraEye - m_CameraAt;
  // The placed form draws in every mode. The early exit has to pop the state pushed above.
  if (f.kind != CharacterForm::Placed && m_DrawMode != 0 && m_DrawMode != 1) {
    PopState(1);
    return 0;
  }
  const int key = f.key;

  // Opaque pass.
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    // Cleared before the skip tests so that a child left out now does not keep the flag of an
    // earlier call.
    c.drawn = 0;
    if (c.faceCount <= 0 || c.renderVertexCount <= 0 || IsMarker(c)) continue;
    D3DXMATRIX world = CharacterWorld(f, i, f.staticForm() ? -1 : key, false);
    d->SetTransform(D3DTS_WORLD, &world);
    // A shadow proxy is drawn only when everything is drawn, when it is marked as not culled, or
    // when its name starts with '!'.
    if (!(m_DrawAll == 1 || c.neverCulled == 1 || c.shadowProxy == 0 || c.name[0] == '!')) continue;
    if (f.staticForm() && !ChildInView(c, world)) continue;
    // Set before the after-image test: a child with an afterImage value is counted and flagged
    // here, but its drawing is left to the last pass.
    c.drawn = 1;
    ++m_ChildCount;
    m_FaceCount += c.faceCount;
    if (c.afterImage != 0) continue;
    // Done once per child, ahead of its subsets. The blended pass makes no such call and draws
    // with what was prepared here.
    if (Morphs(c)) {
      if (f.ani) {
        MarkAniDOT3Vertex(f.ani, i, key);
        MarkAniVertex(f.ani, i, key);
      } else {
        MarkAniDOT3Vertex(model, i, key);
        MarkAniVertex(model, i, key);
      }
    }
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::InWindow(*mat, key) || mat->untextured != 0 ||
          sub->textureRecord < 0) {
        continue;
      }
      d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      // Groups with an alpha type or a fade wait for the blended pass, so that opaque surfaces
      // have filled the depth buffer first.
      if (mat->alphaType != ALPHA_NONE || mat->fade != 0) continue;
      const bool inPool = sub->textureRecord < TEXTURE_POOL_SIZE;
      // A record index beyond the pool gives a null record, which sends the group down the plain
      // path.
      const QUORVEXMESH_TEXTURE* rec = inPool ? &m_TextureRecords[sub->textureRecord] : nullptr;
      VB_RECORD* vb = DrawableVB(*mesh);
      IDirect3DIndexBuffer8* ib = SubsetIndices(*sub);
      // All of these must hold for bump mapping. If one is lacking, the group is still drawn, by
      // the fixed path in the else branch.
      if (rec && rec->kind == 3 && m_HasDot3 && m_Dot3 > 0 && vb->dot3VB && m_Dot3Shader && ib) {
        // Bump-mapped group: normal map on stage 0, colour on stage 1, the DOT3 shader.
        DWORD fog = FALSE, lighting = TRUE;
        // The placed form neither saves nor restores these states: it leaves fog as it finds it
        // and lighting switched on.
        const bool saves = f.kind != CharacterForm::Placed;
        if (saves) {
          d->GetRenderState(D3DRS_FOGENABLE, &fog);
          d->GetRenderState(D3DRS_LIGHTING, &lighting);
        }
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        if (saves) d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetPixelShader(0);
        SetTextureState(3);
        float cx = 1.2f, cy = 1.2f, cz = 1.2f;
        // Dark takes precedence. Otherwise the static forms derive the factors from the fog
        // colour, whose bytes are scaled to 0..1, and the animated forms keep 1.2.
        if (f.dark) {
          cx = cy = cz = 0.7f;
        } else if (f.staticForm()) {
          const float r = static_cast<float>((m_FogColor >> 16) & 0xFF) / 255.0f;
          const float g = static_cast<float>((m_FogColor >> 8) & 0xFF) / 255.0f;
          cx = g;
          cy = g;
          cz = r;
        }
        SetDOT3Data(f.dir, cx, cy, cz, &world, &f.view, &f.projection);
        // A slot outside the pool yields null, which unbinds the stage instead of reading past the
        // array.
        auto slotTexture = [&](int slot) { return slot >= 0 && slot < TEXTURE_POOL_SIZE ? m_Textures[slot] : nullptr; };
        d->SetTexture(0, slotTexture(rec->dot3Slot));
        d->SetTexture(1, slotTexture(rec->slot));
        d->SetVertexShader(m_Dot3Shader);
        d->SetStreamSource(0, vb->dot3VB, sizeof(DOT3_VERTEX));
        DrawIndexed(ib, static_cast<UINT>(c.renderVertexCount), static_cast<UINT>(sub->subsetFaces));
        // Stage 1 is emptied so that the normal group's colour texture does not stay bound for
        // later draws.
        d->SetTexture(1, nullptr);
        if (saves) {
          d->SetRenderState(D3DRS_FOGENABLE, fog);
          d->SetRenderState(D3DRS_LIGHTING, lighting);
        }
      } else {
        SetTextureState(2);
        if (f.dark) SetMaterial(0.0f, 0.0f, 0.0f, 0.0f); else SetMaterial(mat, key);
        DrawCharacterSubset(f, i, j, mat);
      }
    }
  }

  // Blended pass.
  SetTextureState(2);
  // Runs after the opaque groups of all children, so blended groups are tested against the model's
  // finished depth.
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.renderVertexCount <= 0 || c.drawn != 1 || c.afterImage != 0 || c.subsetCount <= 0) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    D3DXMATRIX world = CharacterWorld(f, i, f.staticForm() ? -1 : key, true);
    d->SetTransform(D3DTS_WORLD, &world);
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::InWindow(*mat, key) || mat->untextured != 0 ||
          sub->textureRecord < 0) {
        continue;
      }
      d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      if (!qv::alpha::BlendedGate(*mat, true)) continue;
      SavedStates saved;
      DWORD lighting = TRUE;
      // The placed form saves lighting alone and afterwards forces alpha test and blending off and
      // depth writes on. The other forms get back the six states they had before the group.
      if (f.kind == CharacterForm::Placed) {
        d->GetRenderState(D3DRS_LIGHTING, &lighting);
      } else {
        saved.Save(d, 6);
      }
      SetLighting(qv::alpha::LightingFor(Renderer::Man, mat->alphaType, m_Lighting != 0));
      ApplyModeState(qv::alpha::BlendedState(Renderer::Man, *mat, key, FadeAt(model, i, j, key)), &c, j, mat, key,
                     world, f.dark);
      DrawCharacterSubset(f, i, j, mat);
      if (f.kind == CharacterForm::Placed) {
        d->SetRenderState(D3DRS_LIGHTING, lighting);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      } else {
        saved.Restore(d);
      }
    }
  }

  // After-image pass.
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.renderVertexCount <= 0 || c.drawn != 1 || c.subsetCount <= 0) continue;
    // A negative afterImage value keeps a child out of the two passes above, yet does not qualify
    // it here unless the caller asked for after-images.
    if (!(c.afterImage > 0 || f.afterImages)) continue;
    // Both ends of the window are included.
    if (key < c.afterImageFirst || key > c.afterImageLast) continue;
    // Only the plain animated form uses variant A, where the copies share one matrix; the others
    // use B, where each copy has its own.
    if (f.kind == CharacterForm::Animated) {
      CharacterAfterImageA(f, i);
    } else {
      CharacterAfterImageB(f, i);
    }
  }
  if (f.kind != CharacterForm::Static) ResetStage0();
  PopState(1);
  return 0;
}

// Draws the current key unblended, then up to six earlier keys with falling alpha. The world
// matrix stays that of the current key, so the copies differ in shape only for morphing children.
void QUORVEX::CharacterAfterImageA(CharacterForm& f, int i) {
  IDirect3DDevice8* d = m_Device;
  QUORVEXOBJ_V20* model = f.model;
  CHILD_V20& c = model->children[i];
  MESH_RECORD* mesh = DrawableMesh(c);
  if (!mesh) return;
  SavedStates saved;
  saved.Save(d, 6);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  for (int back = 0; back <= 6; ++back) {
    const int k = f.key - back;
    // Keys before zero do not exist: at key 2 only the copies 0, 1 and 2 are drawn.
    if (k < 0) continue;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, back == 0 ? FALSE : TRUE);
    SetVertexAlpha(&c, kLadderMan[back]);
    D3DXMATRIX world = CharacterWorld(f, i, f.key, false);
    d->SetTransform(D3DTS_WORLD, &world);
    if (Morphs(c)) {
      MarkAniVertex(model, i, k);
      // The DOT3 vertices stay at the current key, while the plain vertices above follow the
      // copy's key.
      MarkAniDOT3Vertex(model, i, f.key);
    }
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::AfterImageGate(*mat, sub->textureRecord >= 0)) continue;
      SetTextureState(2);
      // Set again after SetTextureState, so that the copy's blending holds whatever that call does
      // to the state.
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, back == 0 ? FALSE : TRUE);
      if (f.dark) SetMaterial(0.0f, 0.0f, 0.0f, 0.0f); else SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      DrawCharacterSubset(f, i, j, mat);
    }
  }
  saved.Restore(d);
  // The alpha was changed on the child itself, so it is put back to full for later draws.
  SetVertexAlpha(&c, 1.0f);
}

// Each copy is placed with the matrix of its own key, so a rigidly moving child leaves a trail as
// well. This works by changing m_FrameKey during the loop; an early return added there would leave
// the engine at an old key.
void QUORVEX::CharacterAfterImageB(CharacterForm& f, int i) {
  IDirect3DDevice8* d = m_Device;
  QUORVEXOBJ_V20* model = f.model;
  CHILD_V20& c = model->children[i];
  MESH_RECORD* mesh = DrawableMesh(c);
  if (!mesh) return;
  const bool placed = f.kind == CharacterForm::Placed;
  const float* ladder = placed ? kLadderObj : kLadderMan;
  const int entryKey = m_FrameKey;
  for (int back = 0; back <= 6; ++back) {
    const int k = f.key - back;
    // Copies outside the model's own key range are left out. With startKey 10 and the current key
    // 12, copies 0 to 2 remain.
    if (k < model->startKey || k > model->keyCount) continue;
    SavedStates saved;
    if (!placed) saved.Save(d, 6);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, back == 0 ? FALSE : TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const float s = ladder[back];
    SetVertexAlpha(&c, s);
    m_FrameKey = qv::alpha::KeyOf(k, model->keyCount);
    D3DXMATRIX world = CharacterWorld(f, i, -1, false);
    d->SetTransform(D3DTS_WORLD, &world);
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::AfterImageGate(*mat, sub->textureRecord >= 0)) continue;
      if (qv::alpha::BlendedGate(*mat, true)) {
        SetLighting(qv::alpha::LightingFor(Renderer::AfterImage, mat->alphaType, m_Lighting != 0));
        qv::alpha::FadeInput in = FadeAt(model, i, j, f.key);
        // The ladder value replaces the step supplied by FadeAt, so a blended material fades with
        // the age of the copy.
        in.step = s;
        ApplyModeState(qv::alpha::BlendedState(Renderer::AfterImage, *mat, f.key, in), &c, j, mat, f.key, world,
                       false);
      }
      if (Morphs(c)) MarkAniVertex(model, i, m_FrameKey);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      DrawCharacterSubset(f, i, j, mat);
    }
    // Mirrors the blended pass: the placed form saved nothing and sets fixed values, the others
    // restore what was saved for this copy.
    if (placed) {
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    } else {
      saved.Restore(d);
    }
  }
  m_FrameKey = entryKey;
  SetVertexAlpha(&c, 1.0f);
}

// ---- the four forms --------------------------------------------------------------------------------

long QUORVEX::RenderMan(QUORVEXANI_V20* ani, BYTE dark, BYTE afterImage) {
  // Returns 1 when the input cannot be drawn; otherwise the result is that of RenderCharacter. The
  // key comes from the model, not from the engine.
  if (!ani || !Usable(ani->model) || !m_Device) return 1;
  CharacterForm f{CharacterForm::Animated};
  f.ani = ani;
  f.model = ani->model;
  f.pos = ani->pos;
  f.heading = ani->shownHeading;
  f.dark = dark != 0;
  f.afterImages = afterImage != 0;
  f.key = ani->model->curKey;
  return RenderCharacter(f);
}

long QUORVEX::RenderMan(QUORVEXANI_V20* ani, D3DXMATRIX placement, BYTE dark, BYTE afterImage) {
  if (!ani || !Usable(ani->model) || !m_Device) return 1;
  CharacterForm f{CharacterForm::AnimatedPlaced};
  f.ani = ani;
  f.model = ani->model;
  // The two fixed turns stand to the left of the caller's matrix and so act before it. Position
  // and heading of the animation object are not used in this form.
  f.placement = RotateX(-kPi / 2.0f) * RotateZ(kPi) * placement;
  f.dark = dark != 0;
  f.afterImages = afterImage != 0;
  f.key = ani->model->curKey;
  return RenderCharacter(f);
}

// Draws a model without an animation object. As f.ani stays null, morphing goes through the model
// overloads.
long QUORVEX::RenderMan(QUORVEXOBJ_V20* model, D3DXVECTOR3 pos, float heading, BYTE dark, BYTE afterImage) {
  if (!Usable(model) || !m_Device) return 1;
  CharacterForm f{CharacterForm::Static};
  f.model = model;
  f.pos = pos;
  f.heading = heading;
  f.dark = dark != 0;
  f.afterImages = afterImage != 0;
  f.key = model->curKey;
  return RenderCharacter(f);
}

long QUORVEX::RenderObj(QUORVEXOBJ_V20* model, D3DXMATRIX placement, float heading, BYTE dark, BYTE afterImage) {
  if (!Usable(model) || !m_Device) return 1;
  CharacterForm f{CharacterForm::Placed};
  f.model = model;
  // Splits the placement into position and rotation. A model placed at (10, 0, 5) stays there for
  // any heading; with the translation left in the matrix, the opaque pass would rotate that point
  // about the origin.
  f.pos = D3DXVECTOR3(placement._41, placement._42, placement._43);
  f.placement = placement;
  f.placement._41 = f.placement._42 = f.placement._43 = 0.0f;
  f.heading = heading;
  f.dark = dark != 0;
  f.afterImages = afterImage != 0;
  f.key = model->curKey;
  return RenderCharacter(f);
}

// ---- the stand-alone after-image and the whole-model fade ---------------------------------------------------

void QUORVEX::RenderManPhotogene(QUORVEXANI_V20* ani) {
  // Has to follow a call that went through RenderCharacter for the same model, since it draws only
  // children whose drawn flag is set. It ignores the afterImage value of the child but respects
  // its key window.
  if (!ani || !Usable(ani->model) || !m_Device) return;
  IDirect3DDevice8* d = m_Device;
  CharacterForm f{CharacterForm::Animated};
  f.ani = ani;
  f.model = ani->model;
  f.pos = ani->pos;
  f.heading = ani->shownHeading;
  f.key = ani->model->curKey;
  QUORVEXOBJ_V20* model = f.model;
  PushState(1);
  SetTextureState(2);
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.renderVertexCount <= 0 || c.drawn != 1 || c.subsetCount <= 0) continue;
    if (f.key < c.afterImageFirst || f.key > c.afterImageLast) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    for (int back = 0; back <= 4; ++back) {
      const int k = f.key - back;
      if (k < 0) continue;
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, back == 0 ? FALSE : TRUE);
      SetVertexAlpha(&c, kLadderPhotogene[back]);
      // As in CharacterAfterImageA, the copies share the current matrix and only morphing children
      // show older shapes.
      D3DXMATRIX world = CharacterWorld(f, i, f.key, false);
      d->SetTransform(D3DTS_WORLD, &world);
      if (Morphs(c)) MarkAniVertex(model, i, k);
      for (int j = 0; j < c.subsetCount; ++j) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
        TEXTURE_V20* mat = SubsetMaterial(model, c, j);
        if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::AfterImageGate(*mat, sub->textureRecord >= 0)) continue;
        SetTextureState(2);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, back == 0 ? FALSE : TRUE);
        SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
        DrawCharacterSubset(f, i, j, mat);
      }
    }
    SetVertexAlpha(&c, 1.0f);
  }
  ResetStage0();
  PopState(1);
}

// Draws the whole model with one fade value. Unlike RenderManPhotogene it does not read the drawn
// flags, so it needs no earlier draw and repeats the marker and proxy tests itself.
void QUORVEX::RenderManAlpha(QUORVEXANI_V20* ani, float alpha) {
  if (!ani || !Usable(ani->model) || !m_Device) return;
  IDirect3DDevice8* d = m_Device;
  CharacterForm f{CharacterForm::Animated};
  f.ani = ani;
  f.model = ani->model;
  f.pos = ani->pos;
  f.heading = ani->shownHeading;
  f.key = ani->model->curKey;
  QUORVEXOBJ_V20* model = f.model;
  PushState(1);
  SetTextureState(2);
  // Switched off once for the whole model, which is why the loop saves only the first five states
  // and leaves lighting alone.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.faceCount <= 0 || c.renderVertexCount <= 0 || IsMarker(c) || c.subsetCount <= 0) continue;
    // Stricter than RenderCharacter: neither the draw-all switch nor the not-culled mark admits a
    // shadow proxy here, only a leading '!'.
    if (c.shadowProxy != 0 && c.name[0] != '!') continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    D3DXMATRIX world = CharacterWorld(f, i, f.key, false);
    d->SetTransform(D3DTS_WORLD, &world);
    if (Morphs(c)) MarkAniVertex(ani, i, f.key);
    for (int j = 0; j < c.subsetCount; ++j) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, j);
      TEXTURE_V20* mat = SubsetMaterial(model, c, j);
      if (!sub || !mat || sub->subsetFaces <= 0 || !qv::alpha::InWindow(*mat, f.key)) continue;
      if (!qv::alpha::AfterImageGate(*mat, sub->textureRecord >= 0)) continue;
      SavedStates saved;
      saved.Save(d, 5);
      qv::alpha::FadeInput in;
      in.keyCount = model->keyCount;
      // The caller's alpha takes the place of a ladder step, so BlendedState handles it in the
      // same way as an after-image copy's strength.
      in.step = alpha;
      ApplyModeState(qv::alpha::BlendedState(Renderer::ManAlpha, *mat, f.key, in), &c, j, mat, f.key, world, false);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      DrawCharacterSubset(f, i, j, mat);
      saved.Restore(d);
    }
  }
  PopState(1);
}
