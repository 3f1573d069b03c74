// Magic effects: an animated effect model placed at a point of the world and turned toward it from
// a second point, drawn in three passes (opaque, blended, after-image ladder).
#include <algorithm>
#include <cmath>

#include "quorvex.h"

using qv::alpha::Material;
using qv::alpha::ModeState;
using qv::alpha::Value;

namespace {

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// `up` made perpendicular to the unit vector d and normalised; false when nothing is left of it.
bool Perpendicular(const D3DXVECTOR3& up, const D3DXVECTOR3& d, D3DXVECTOR3* out) {
  // Removes the part of up that lies along d. With up (0, 1, 0) and d (0, 0.6, 0.8) the dot
  // product is 0.6, u becomes (0, 0.64, -0.48) with length 0.8, and the result is (0, 0.8, -0.6).
  const D3DXVECTOR3 u = up - d * Dot(d, up);
  const float n = Length(u);
  const float scale = std::max(Length(up), 1.0f);
  // The limit grows with the length of up but stays at 1e-5 or more. Written as a negated
  // comparison so that a NaN length also returns false; *out is then left untouched.
  if (!(n > 1e-5f * scale)) return false;
  *out = u / n;
  return true;
}

bool Morphs(const CHILD_V20& c) { return c.morphFrames > 0 && c.matrixMode == 2; }

bool HasGeometry(const CHILD_V20& c) { return c.faceCount > 0 && c.renderVertexCount > 0 && c.subsetCount > 0; }

bool InChildWindow(const CHILD_V20& c, int key) { return c.afterImageFirst <= key && key <= c.afterImageLast; }

bool IsScreenMode(int t) { return t == ALPHA_SCREEN || t == ALPHA_SCREEN_LIT; }

ModeState Blend(DWORD src, DWORD dest, int fog) {
  ModeState s;
  s.blend = true;
  s.src = src;
  s.dest = dest;
  s.zwrite = FALSE;
  s.fog = fog;
  s.material = Material::White;
  return s;
}

}  // namespace

namespace qv::effects {

// Builds a rotation whose rows are right, up and forward, with forward pointing from `from` to
// `position`, so the model's local z axis ends up along that line. On false *out holds the
// identity, and RenderMagic then passes no turn at all.
bool FacingTurn(D3DXVECTOR3 position, D3DXVECTOR3 from, D3DXVECTOR3 up, D3DXMATRIX* out) {
  D3DXMatrixIdentity(out);
  if (position == from) return false;
  D3DXVECTOR3 d = position - from;
  const float length = Length(d);
  // Very large coordinates can overflow the squared length to infinity, and dividing by that would
  // give a zero direction; NaN is caught by the negated comparison.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  d = d / length;
  D3DXVECTOR3 u;
  if (!Perpendicular(up, d, &u)) {
    // Looking straight along the camera's up vector: the world axis least aligned with the
    // direction serves as the up reference instead.
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    // Ties go to the earlier axis. For d (0, 1, 0) both x and z are 0, so the x axis is taken,
    // giving u (1, 0, 0) and r (0, 0, 1).
    if (ax <= ay && ax <= az) axis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    else if (ay <= az) axis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    // The smallest component of a unit vector is at most about 0.577, so at least about 0.816 of
    // the axis is left and this does not fail for a proper d.
    if (!Perpendicular(axis, d, &u)) return false;
  }
  // The operand order fixes the handedness: up (0, 1, 0) and forward (0, 0, 1) give right (1, 0,
  // 0), the identity. Both inputs are perpendicular unit vectors, so r needs no normalising.
  const D3DXVECTOR3 r = Cross(u, d);
  D3DXMATRIX& m = *out;
  // Just the 3x3 part is written; the fourth row and column keep the identity set at the top, so
  // the turn carries no translation.
  m._11 = r.x, m._12 = r.y, m._13 = r.z;
  m._21 = u.x, m._22 = u.y, m._23 = u.z;
  m._31 = d.x, m._32 = d.y, m._33 = d.z;
  return true;
}

float MagicLadder(int step) {
  static const float kLadder[7] = {1.0f, 0.40f, 0.32f, 0.24f, 0.18f, 0.12f, 0.06f};
  // Step 0 is the current pose at full strength, and a step outside the table weighs nothing
  // instead of reading past it.
  return step >= 0 && step < 7 ? kLadder[step] : 0.0f;
}

// Chooses blend factors by alphaType and the strength by fade: with fade 1 it is computed from the
// FadeInput, otherwise the material's key window switches it between full and zero. A type that no
// branch names gets a default ModeState.
ModeState MagicBlendedState(const TEXTURE_V20& m, int key, const qv::alpha::FadeInput& f) {
  const int t = m.alphaType;
  const bool inside = qv::alpha::InWindow(m, key);
  ModeState s;
  if (t == ALPHA_NONE || t == ALPHA_BLEND || t == ALPHA_BLEND_LIT) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, qv::alpha::kKeep);
    s.value = Value::Alpha;
    s.amount = m.fade == 1 ? qv::alpha::FadeValue(m, f) : (inside ? 1.0f : 0.0f);
  } else if (IsScreenMode(t)) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE);
    s.value = Value::Color;
    s.amount = m.fade == 1 ? qv::alpha::FadeColorValue(m, f) : (inside ? 1.0f : 0.0f);
  } else if (t == ALPHA_HALF || t == ALPHA_HALF_LIT) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE);
    s.value = Value::Alpha;
    // Same scheme as the plain blend, but full strength inside the window is 0.5.
    s.amount = m.fade == 1 ? qv::alpha::HalfFadeValue(m, f) : (inside ? 0.5f : 0.0f);
  } else if (t == ALPHA_SCREEN_ENV || t == ALPHA_SCREEN_ENV_LIT) {
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE);
    s.eyeUV = true;
  } else if (t == ALPHA_INVERSE) {
    s = Blend(D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE);
  } else if (t >= ALPHA_HALF_FIXED && t <= ALPHA_HALF_FIXED_LAST) {
    // This range of types, both ends included, has a constant strength of 0.5 and looks at neither
    // the fade nor the window.
    s = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, qv::alpha::kKeep);
    s.value = Value::Alpha;
    s.amount = 0.5f;
  }
  return s;
}

}  // namespace qv::effects

D3DXMATRIX QUORVEX::MagicWorld(QUORVEXANI_V20* effect, int child, int key, const D3DXMATRIX* turn,
                               D3DXVECTOR3 position) {
  // A negative key selects the GetMatrix overload without a key; the after-image pass hands in an
  // explicit earlier key instead.
  D3DXMATRIX m = key < 0 ? GetMatrix(effect, child) : GetMatrix(effect, child, key);
  if (turn) m = m * *turn;
  const int facing = effect->model->children[child].facingMode;
  if (facing > 0) m = GetInCameraMatrix(facing, m);
  // The position is added last so that the turn rotates the child about the effect's own origin
  // and not about the world's. A child offset of (0, 0, 5) turned toward +x becomes (5, 0, 0) and
  // is then moved to position.
  m._41 += position.x;
  m._42 += position.y;
  m._43 += position.z;
  return m;
}

bool QUORVEX::RenderMagic(QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag) {
  (void)flag;
  if (!effect || !effect->model) return false;
  QUORVEXOBJ_V20* model = effect->model;
  if (model->materialCount < 1 || model->childCount < 1) return false;
  // A body whose tables are missing has nothing to draw either.
  if (!model->children || !model->materials || !m_Device) return false;
  IDirect3DDevice8* d = m_Device;
  // Pushed after all the early returns, so that every path past this point reaches the matching
  // PopState at the end.
  PushState(1);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  const int F = model->keyCount;
  // Clamps to the last key and then to 0. With 30 keys, curKey 35 gives 29 and -2 gives 0; with no
  // keys the inner value can be -1, which the max lifts to 0.
  const int k = std::max(0, model->curKey >= F ? F - 1 : model->curKey);
  D3DXMATRIX R;
  const D3DXMATRIX* turn = qv::effects::FacingTurn(position, from, m_CameraUp, &R) ? &R : nullptr;

  // Opaque pass.
  SetTextureState(2);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    c.drawn = 0;
    if (!HasGeometry(c)) continue;
    const D3DXMATRIX world = MagicWorld(effect, i, -1, turn, position);
    d->SetTransform(D3DTS_WORLD, &world);
    c.drawn = 1;
    m_FaceCount += c.faceCount;
    // After-image children are counted and marked here once, however many copies MagicAfterImages
    // draws of them later.
    if (c.afterImage != 0) continue;
    // The blended pass has no such call of its own and draws with the vertices as marked here.
    if (Morphs(c)) MarkAniVertex(model, i, k);
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    for (int s = 0; s < c.subsetCount; ++s) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, s);
      TEXTURE_V20* mat = SubsetMaterial(model, c, s);
      if (!sub || !mat || sub->subsetFaces <= 0 || sub->textureRecord < 0) continue;
      if (!qv::alpha::InWindow(*mat, k) || mat->untextured != 0) continue;
      // Materials with a transparency type or a fade are left to the blended pass.
      if (mat->alphaType != ALPHA_NONE || mat->fade != 0) continue;
      SetMaterial(mat, k);
      DrawTexturedSubset(model, i, s, mat, k, c.renderVertexCount);
    }
  }

  // Blended pass: unlit, no depth writes; each group's states stay for the groups after it.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (!HasGeometry(c) || c.afterImage != 0 || !InChildWindow(c, k)) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    const D3DXMATRIX world = MagicWorld(effect, i, -1, turn, position);
    d->SetTransform(D3DTS_WORLD, &world);
    for (int s = 0; s < c.subsetCount; ++s) {
      const MESH_SUBSET* sub = DrawableSubset(*mesh, s);
      TEXTURE_V20* mat = SubsetMaterial(model, c, s);
      if (!sub || !mat || sub->subsetFaces <= 0) continue;
      if (!qv::alpha::BlendedGate(*mat, sub->textureRecord >= 0)) continue;
      d->SetRenderState(D3DRS_LIGHTING, FALSE);
      ApplyModeState(qv::effects::MagicBlendedState(*mat, k, FadeAt(model, i, s, k)), &c, s, mat, k, world, false);
      d->SetRenderState(D3DRS_ZENABLE, TRUE);
      // Repeated for each subset because ApplyModeState returns without touching any state when
      // the mode has no blending.
      d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      DrawTexturedSubset(model, i, s, mat, k, c.renderVertexCount);
    }
  }

  MagicAfterImages(effect, k, turn, position);

  SetTextureState(1);
  PopState(1);
  return true;
}

// Needs an effect with valid tables and runs inside RenderMagic's PushState and PopState pair, as
// it leaves blending on and fog and depth writes off.
void QUORVEX::MagicAfterImages(QUORVEXANI_V20* effect, int k, const D3DXMATRIX* turn, D3DXVECTOR3 position) {
  QUORVEXOBJ_V20* model = effect->model;
  IDirect3DDevice8* d = m_Device;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    // A negative afterImage is drawn by no pass: the two earlier ones require exactly 0 and this
    // one requires more than 0.
    if (c.afterImage <= 0 || !HasGeometry(c) || !InChildWindow(c, k)) continue;
    MESH_RECORD* mesh = DrawableMesh(c);
    if (!mesh) continue;
    for (int step = 0; step <= 6; ++step) {
      const int j = k - step;
      // Copies before the start key are dropped. With k 10 and startKey 7, keys 10, 9, 8 and 7 are
      // drawn at 1.0, 0.40, 0.32 and 0.24.
      if (j < model->startKey) continue;
      const float a = qv::effects::MagicLadder(step);
      const D3DXMATRIX world = MagicWorld(effect, i, j, turn, position);
      d->SetTransform(D3DTS_WORLD, &world);
      if (Morphs(c)) MarkAniVertex(model, i, j);
      for (int s = 0; s < c.subsetCount; ++s) {
        const MESH_SUBSET* sub = DrawableSubset(*mesh, s);
        TEXTURE_V20* mat = SubsetMaterial(model, c, s);
        if (!sub || !mat || sub->subsetFaces <= 0) continue;
        if (!qv::alpha::AfterImageGate(*mat, sub->textureRecord >= 0)) continue;
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        if (IsScreenMode(mat->alphaType)) {
          d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
          SetVertexColor(&c, a);
        } else {
          d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
          SetVertexAlpha(&c, a);
        }
        SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
        // The matrix and morph come from key j, but the texture frame still follows the current
        // key k.
        DrawTexturedSubset(model, i, s, mat, k, c.renderVertexCount);
      }
    }
  }
}
