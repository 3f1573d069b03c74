// Marker points (attack '+', defence '-', the sun '###') and the key matrices of children.
#include <algorithm>

#include "quorvex.h"
#include "resources/mesh_util.h"

namespace {

// The gate used by the attack, defence and GetObjKeyPos lookups. A model with children but no
// material fails it too, so its markers are not searched; GetSceneObjPos and the GetMatrix
// overloads do not ask it.
bool HasMarkers(const QUORVEXOBJ_V20* model) {
  return model && model->materialCount >= 1 && model->children && model->childCount > 0;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// A keyCount of 0 or less counts as one key, so the remainder in EngineKey never divides by zero
// and the upper bound in ClampKey never drops below 0.
int KeyCount(const QUORVEXOBJ_V20* model) { return std::max(model->keyCount, 1); }

// Key k of a child held within the matrices the child stores.
int ClampKey(const QUORVEXOBJ_V20* model, int k) { return std::min(std::max(k, 0), KeyCount(model) - 1); }

// The key matrix of a child: its single matrix, or entry k of its per-key matrices.
D3DXMATRIX KeyMatrix(const QUORVEXOBJ_V20* model, const CHILD_V20& c, int k) {
  // A child without matrices stands at the identity, so its translation reads as the origin.
  if (!c.matrices) return Identity();
  // Any mode other than 0 is read per key with k held in range: with 10 keys, a k of 12 reads
  // entry 9.
  return c.matrixMode == 0 ? c.matrices[0] : c.matrices[ClampKey(model, k)];
}

D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// Only the first character of the name counts, and the child stored first wins. Callers must test
// for -1 before indexing.
int FirstChild(const QUORVEXOBJ_V20* model, char role) {
  for (int i = 0; i < model->childCount; ++i) {
    if (model->children[i].name[0] == role) return i;
  }
  return -1;
}

// Wraps where ClampKey holds: with 10 keys, frame 23 gives 3, and frame -3 leaves a remainder of
// -3 that the added count turns into 7.
int EngineKey(const QUORVEXOBJ_V20* model, int frameKey) {
  const int k = frameKey % KeyCount(model);
  return k < 0 ? k + KeyCount(model) : k;
}

bool IsMorphMarker(const CHILD_V20& c) { return c.matrixMode == 2 && qvmesh::HasMorphRows(c); }

}  // namespace

// Checks nothing: i must be a valid child index, which the callers here get from FirstChild. A
// plain marker is the translation of its key matrix; a morph marker is morph vertex 0 at key k,
// carried through that matrix.
D3DXVECTOR3 QUORVEX::MarkerPos(QUORVEXOBJ_V20* model, int i, int k) {
  const CHILD_V20& c = model->children[i];
  D3DXMATRIX m = KeyMatrix(model, c, k);
  if (!IsMorphMarker(c)) return Translation(m);
  D3DXVECTOR3 p = qvmesh::MorphPos(c, qvmesh::ModelMorphKey(c, model->keyCount, k), 0);
  return MulMatrixByVector(m, p);
}

namespace {

// Uses the model's own curKey, held in range. The origin also stands for a missing animation,
// model or marker, so a caller cannot tell these from a marker that lies there.
D3DXVECTOR3 AniMarker(QUORVEX& q, QUORVEXANI_V20* ani, char role) {
  if (!ani || !HasMarkers(ani->model)) return D3DXVECTOR3(0, 0, 0);
  QUORVEXOBJ_V20* model = ani->model;
  const int i = FirstChild(model, role);
  if (i < 0) return D3DXVECTOR3(0, 0, 0);
  const int k = ClampKey(model, model->curKey);
  const CHILD_V20& c = model->children[i];
  if (!IsMorphMarker(c)) return Translation(KeyMatrix(model, c, k));
  const D3DXVECTOR3 p = q.MarkerPos(model, i, k);
  D3DXMATRIX r;
  // Only a morph marker is turned about Y by the shown heading; a matrix marker has already been
  // returned unturned.
  D3DXMatrixRotationY(&r, ani->shownHeading);
  return q.MulMatrixByPos(r, p.x, p.y, p.z);
}

}  // namespace

D3DXVECTOR3 QUORVEX::GetAttPos(QUORVEXANI_V20* ani) { return AniMarker(*this, ani, '+'); }
D3DXVECTOR3 QUORVEX::GetDefPos(QUORVEXANI_V20* ani) { return AniMarker(*this, ani, '-'); }

// The model overloads take their key from the engine's m_FrameKey, wrapped into the model's keys,
// not from curKey.
D3DXVECTOR3 QUORVEX::GetAttPos(QUORVEXOBJ_V20* model) {
  if (!HasMarkers(model)) return D3DXVECTOR3(0, 0, 0);
  const int i = FirstChild(model, '+');
  return i < 0 ? D3DXVECTOR3(0, 0, 0) : MarkerPos(model, i, EngineKey(model, m_FrameKey));
}

D3DXVECTOR3 QUORVEX::GetDefPos(QUORVEXOBJ_V20* model) {
  if (!HasMarkers(model)) return D3DXVECTOR3(0, 0, 0);
  const int i = FirstChild(model, '-');
  return i < 0 ? D3DXVECTOR3(0, 0, 0) : MarkerPos(model, i, EngineKey(model, m_FrameKey));
}

// The outputs stay untouched when the model fails the gate. Once it passes they are zeroed, so a
// model with one marker leaves second at the origin.
void QUORVEX::GetAttPos(QUORVEXOBJ_V20* model, D3DXVECTOR3& first, D3DXVECTOR3& second) {
  if (!HasMarkers(model)) return;
  first = second = D3DXVECTOR3(0, 0, 0);
  const int k = EngineKey(model, m_FrameKey);
  // The first '+' child fills first and each later one overwrites second: with three markers,
  // second ends up as the third.
  bool seen = false;
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.name[0] != '+') continue;
    (seen ? second : first) = Translation(KeyMatrix(model, c, k));
    seen = true;
  }
}

namespace {

// The key matrix at k of a '+' child with its translation blended between every third key.
D3DXMATRIX BlendedAttMatrix(QUORVEXANI_V20* ani, const CHILD_V20& c) {
  const QUORVEXOBJ_V20* model = ani->model;
  const int k = ClampKey(model, model->curKey);
  D3DXMATRIX m = KeyMatrix(model, c, k);
  // The blend works in steps of three keys. An action from 30 to 60 gives s = 10 and e = 20.
  const int s = ani->actionStart / 3;
  const int e = ani->actionEnd / 3;
  int f0 = k / 3;
  if (f0 >= e) f0 = s;
  // The last step blends back to the start of the action: with s = 10 and e = 20, k = 58 gives f0
  // = 19, and f1 = 20 becomes 10, so the blend runs from key 57 towards key 30.
  int f1 = f0 + 1;
  if (f1 >= e) f1 = s;
  // The weight is 0, 1/3 or 2/3: k = 31 lies a third of the way from key 30 to key 33.
  const float t = static_cast<float>(k % 3) / 3.0f;
  const D3DXVECTOR3 a = Translation(KeyMatrix(model, c, 3 * f0));
  const D3DXVECTOR3 b = Translation(KeyMatrix(model, c, 3 * f1));
  const D3DXVECTOR3 p = a + (b - a) * t;
  // Only the translation is blended; the rest of the matrix stays that of key k.
  m._41 = p.x;
  m._42 = p.y;
  m._43 = p.z;
  return m;
}

}  // namespace

bool QUORVEX::GetAttMat(QUORVEXANI_V20* ani, D3DXMATRIX& m) {
  if (!ani || !HasMarkers(ani->model)) return false;
  const int i = FirstChild(ani->model, '+');
  if (i < 0) return false;
  m = BlendedAttMatrix(ani, ani->model->children[i]);
  return true;
}

// Needs two '+' children: with fewer it returns false and writes neither matrix.
bool QUORVEX::GetAttMat(QUORVEXANI_V20* ani, D3DXMATRIX& m1, D3DXMATRIX& m2) {
  if (!ani || !HasMarkers(ani->model)) return false;
  const QUORVEXOBJ_V20* model = ani->model;
  int found[2] = {-1, -1};
  int n = 0;
  for (int i = 0; i < model->childCount && n < 2; ++i) {
    if (model->children[i].name[0] == '+') found[n++] = i;
  }
  if (n < 2) return false;
  m1 = BlendedAttMatrix(ani, model->children[found[0]]);
  m2 = BlendedAttMatrix(ani, model->children[found[1]]);
  return true;
}

bool QUORVEX::GetAttMat(QUORVEXANI_V20* ani, D3DXMATRIX& m1, D3DXMATRIX& m2, D3DXMATRIX& m3) {
  if (!ani || !HasMarkers(ani->model)) return false;
  QUORVEXOBJ_V20* model = ani->model;
  const int k = ClampKey(model, model->curKey);
  int count = 0;
  D3DXMATRIX* outs[3] = {&m1, &m2, &m3};
  for (int i = 0; i < model->childCount && count < 2; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.name[0] != '+') continue;
    // Counted before the next test, so a skipped '+' child still uses up one of the two places and
    // still makes the result true. True therefore does not prove that the outputs were written.
    ++count;
    if (c.name[1] == '+' || !qvmesh::HasMorphRows(c)) continue;
    D3DXMATRIX km = KeyMatrix(model, c, k);
    const qvmesh::MorphKey mk = qvmesh::ModelMorphKey(c, model->keyCount, k);
    // Morph vertices 0, 1 and 2 go to m1, m2 and m3. Only the translation is written, so the
    // caller must have set the other elements; a second fitting child overwrites the first one's
    // values.
    for (int j = 0; j < 3 && j < c.renderVertexCount; ++j) {
      D3DXVECTOR3 p = qvmesh::MorphPos(c, mk, j);
      const D3DXVECTOR3 w = MulMatrixByVector(km, p);
      outs[j]->_41 = w.x;
      outs[j]->_42 = w.y;
      outs[j]->_43 = w.z;
    }
  }
  return count > 0;
}

D3DXMATRIX QUORVEX::GetAttMat(QUORVEXOBJ_V20* model) {
  if (!HasMarkers(model)) return Identity();
  const int i = FirstChild(model, '+');
  if (i < 0) return Identity();
  const int k = EngineKey(model, m_FrameKey);
  const CHILD_V20& c = model->children[i];
  D3DXMATRIX m = KeyMatrix(model, c, k);
  if (IsMorphMarker(c)) {
    // MarkerPos has already applied the key matrix, so its result replaces the translation and
    // must not be added to it.
    const D3DXVECTOR3 p = MarkerPos(model, i, k);
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
  }
  return m;
}

// n counts from 1: n = 2 gives the second child whose name starts with c, and an n below 1 gives
// the first. No match returns 0, which is also the index of the first child.
int QUORVEX::GetObjKeyPos(QUORVEXANI_V20* ani, BYTE c, int n) {
  if (!ani || !HasMarkers(ani->model)) return 0;
  const QUORVEXOBJ_V20* model = ani->model;
  for (int i = 0; i < model->childCount; ++i) {
    if (static_cast<BYTE>(model->children[i].name[0]) != c) continue;
    if (--n < 1) return i;
  }
  return 0;
}

D3DXVECTOR3 QUORVEX::GetSceneObjPos(QUORVEXOBJ_V20* model, BYTE c0, BYTE c1, BYTE c2) {
  if (!model || !model->children) return D3DXVECTOR3(0, 0, 0);
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (static_cast<BYTE>(c.name[0]) == c0 && static_cast<BYTE>(c.name[1]) == c1 && static_cast<BYTE>(c.name[2]) == c2) {
      return Translation(KeyMatrix(model, c, model->curKey));
    }
  }
  return D3DXVECTOR3(0, 0, 0);
}

namespace {

// Tells ChildMatrix which overload is asking, which matters only when a child's ownKeyCount
// differs from the model's key count.
enum class KeyForm { Key, Engine, Ani, AniKey };

D3DXMATRIX ChildMatrix(const QUORVEXOBJ_V20* model, int child, int key, int start, KeyForm form) {
  if (!model || !model->children || child < 0 || child >= model->childCount) return Identity();
  const CHILD_V20& c = model->children[child];
  if (!c.matrices) return Identity();
  if (c.matrixMode == 0) return c.matrices[0];
  const int K = KeyCount(model);
  const int own = c.ownKeyCount;
  int k = start >= K ? K - 1 : start;
  const bool keyed = form == KeyForm::Key || form == KeyForm::AniKey;
  if (own != K) {
    if (c.matrixMode == 1 && keyed) {
      if (own > 0) {
        // Mode 1 repeats the child's own keys: with 10 model keys and 4 own keys, key 6 reads
        // entry 2.
        k = key % own;
        // The own count may exceed the stored matrices: with 20 own keys and 10 stored, key 15 is
        // held at entry 9.
        if (k >= K) k = K - 1;
      }
    } else if (c.matrixMode == 2 && form != KeyForm::AniKey) {
      // Mode 2 with a differing count reads its first matrix, except for the AniKey form, which
      // keeps the held key.
      k = 0;
    }
  }
  return c.matrices[std::min(std::max(k, 0), K - 1)];
}

}  // namespace

D3DXMATRIX QUORVEX::GetMatrix(QUORVEXOBJ_V20* model, int child, int key) {
  return ChildMatrix(model, child, key, key, KeyForm::Key);
}

D3DXMATRIX QUORVEX::GetMatrix(QUORVEXOBJ_V20* model, int child) {
  if (!model) return Identity();
  const int k = EngineKey(model, m_FrameKey);
  return ChildMatrix(model, child, k, k, KeyForm::Engine);
}

D3DXMATRIX QUORVEX::GetMatrix(QUORVEXANI_V20* ani, int child) {
  if (!ani || !ani->model) return Identity();
  return ChildMatrix(ani->model, child, ani->model->curKey, ani->model->curKey, KeyForm::Ani);
}

D3DXMATRIX QUORVEX::GetMatrix(QUORVEXANI_V20* ani, int child, int key) {
  if (!ani || !ani->model) return Identity();
  return ChildMatrix(ani->model, child, key, key, KeyForm::AniKey);
}

void QUORVEX::SetMatrix(QUORVEXOBJ_V20* model, int child, D3DXMATRIX m) {
  if (!model || !model->children || child < 0 || child >= model->childCount) return;
  CHILD_V20& c = model->children[child];
  if (!c.matrices) return;
  if (c.matrixMode == 0) {
    c.matrices[0] = m;
    return;
  }
  const int K = KeyCount(model);
  // The per-key matrices hold keyCount entries: never more are written.
  const int count = c.ownKeyCount != K && c.matrixMode == 1 ? std::min(std::max(c.ownKeyCount, 0), K) : K;
  // With 10 model keys and 4 own keys in mode 1, entries 0 to 3 are written and the others keep
  // their values.
  for (int k = 0; k < count; ++k) c.matrices[k] = m;
}
