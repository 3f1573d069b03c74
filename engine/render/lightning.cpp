// Lightning: jagged, glowing ribbons drawn additively over everything, between two points, between
// two lines, or as a vertical band; and the bolts between a model's anchor children.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "quorvex.h"
#include "resources/mesh_util.h"

namespace {

// Anchor names use the letters A to Z, so a table indexed by letter needs 26 rows.
constexpr int kLetters = 26;
// A line of kBoltPoints points has one segment fewer, which also makes this the index of the last
// point.
constexpr int kSegments = qv::effects::kBoltPoints - 1;

// A zero-length vector comes back as zero instead of being divided by zero. In the bolt code this
// happens when the view runs parallel to the camera's up vector, and the ribbon then has no width.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0.0f ? v / n : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

D3DLVERTEX Lit(const D3DXVECTOR3& p, DWORD colour, float u, float v) { return D3DLVERTEX{p.x, p.y, p.z, colour, u, v}; }

// Copies a level of 0 to 255 into all four bytes, alpha included: 25 becomes 0x19191919. A larger
// level would carry into the neighbouring bytes.
DWORD Grey(int level) { return static_cast<DWORD>(level) * 0x01010101u; }

// Reads names of the form '<', letter, digit: "<B1" gives letter 1, end 0, and "<B2" gives letter
// 1, end 1. Anything but '1' in the third place counts as end 1. The outputs are written only on
// success.
bool LevinAnchor(const CHILD_V20& c, int* letter, int* which) {
  if (c.name[0] != '<' || c.name[1] < 'A' || c.name[1] > 'Z') return false;
  *letter = c.name[1] - 'A';
  *which = c.name[2] == '1' ? 0 : 1;
  return true;
}

}  // namespace

namespace qv::effects {

// Brightness climbs from 25 at segment 0 to 255 at segment 7 and falls again at the far end. An
// index outside the table gives 0, which adds nothing to the picture.
DWORD BoltColour(int segment) {
  static const BYTE kRamp[kBoltPoints] = {25,  55,  85,  115, 145, 175, 205, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 205, 175, 145, 115, 75,  55,  25};
  return segment >= 0 && segment < kBoltPoints ? Grey(kRamp[segment]) : 0;
}

// Steps by 5 and wraps once past 93: from 0 the sequence runs 5, 10 and so on to 90, then 95 is
// over the limit and becomes 0.
int NextBandPosition(int position) {
  position += 5;
  return position > 93 ? 0 : position;
}

}  // namespace qv::effects

// ---- the anchor bolts ------------------------------------------------------------------------------

bool QUORVEX::DrawModelBolts(QUORVEXOBJ_V20* model, int key, const D3DXMATRIX* turn, const D3DXVECTOR3* position) {
  // Child index for each letter's two ends, with -1 for an end not found. If two children claim
  // the same end, the later one replaces the earlier, though both are counted in anchors.
  int bolts[kLetters][2];
  std::fill(&bolts[0][0], &bolts[0][0] + 2 * kLetters, -1);
  int anchors = 0;
  for (int i = 0; i < model->childCount; ++i) {
    int letter, which;
    if (!LevinAnchor(model->children[i], &letter, &which)) continue;
    bolts[letter][which] = i;
    ++anchors;
  }
  // The result tells whether the model has at least two anchors, not whether a bolt was drawn:
  // pairs skipped further down still give true.
  if (anchors < 2) return false;
  // Half as many letters as anchors, rounded up, are visited from A on.
  const int letters = std::min(kLetters, (anchors + 1) / 2);
  // Three anchors give (3 + 1) / 2 = 2, so A and B are visited. Letters therefore have to be
  // handed out from A without gaps.
  for (int b = 0; b < letters; ++b) {
    const int ends[2] = {bolts[b][0], bolts[b][1]};
    if (ends[0] < 0 || ends[1] < 0) continue;
    D3DXVECTOR3 points[2];
    bool usable = true;
    for (int e = 0; e < 2; ++e) {
      const CHILD_V20& c = model->children[ends[e]];
      // The anchor point is the child's first stored vertex: a child holding none has no point.
      if (!c.vertices || qvmesh::StoredVertices(c) < 1) {
        usable = false;
        break;
      }
      D3DXMATRIX m = GetMatrix(model, ends[e], key);
      // The turn is applied after the child's own matrix and before the position is added to the
      // translation row, so it swings the anchors about the model's origin and leaves the position
      // itself unturned.
      if (turn) m = m * *turn;
      if (position) {
        m._41 += position->x;
        m._42 += position->y;
        m._43 += position->z;
      }
      D3DXVECTOR3 p = c.vertices[0].pos;
      points[e] = MulMatrixByVector(m, p);
    }
    if (!usable) continue;
    // The bolt's texture: the first subset of the first anchor's mesh. A placed effect checks it
    // and falls back to record 0; a static model passes what the subset holds.
    const CHILD_V20& first = model->children[ends[0]];
    // A mesh index outside the pool falls back to record 0, so the lookup stays within the array.
    const MESH_RECORD& mesh = m_Meshes[first.meshIndex >= 0 && first.meshIndex < MESH_POOL_SIZE ? first.meshIndex : 0];
    int texture = 0;
    if (mesh.meshSubsets && mesh.meshSubsetCount > 0) {
      const MESH_SUBSET& sub = mesh.meshSubsets[0];
      if (!position) {
        texture = sub.textureRecord;
      } else if (sub.subsetFaces > 0 && sub.textureRecord >= 0 && sub.textureRecord < TEXTURE_POOL_SIZE) {
        texture = sub.textureRecord;
      }
    }
    RenderLevin(texture, 6.0f, points[0], points[1]);
  }
  return true;
}

bool QUORVEX::MarkLevin(QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag) {
  (void)flag;
  if (!effect || !effect->model) return false;
  QUORVEXOBJ_V20* model = effect->model;
  if (model->materialCount < 1 || model->childCount < 1 || !model->children) return false;
  const int F = model->keyCount;
  // Clamps the key to 0 .. F - 1: with 30 keys a current key of 30 becomes 29. The outer max also
  // turns the -1 of a model with no keys into 0.
  const int k = std::max(0, model->curKey >= F ? F - 1 : model->curKey);
  D3DXMATRIX R;
  // R is used only if FacingTurn reports success; otherwise a null turn leaves the anchors as the
  // model holds them.
  const D3DXMATRIX* turn = qv::effects::FacingTurn(position, from, m_CameraUp, &R) ? &R : nullptr;
  return DrawModelBolts(model, k, turn, &position);
}

bool QUORVEX::MarkLevin(QUORVEXOBJ_V20* model) {
  if (!model || model->materialCount < 1 || model->childCount < 1 || !model->children) return false;
  // No turn and no position: the anchors stay where the child matrices put them, and the null
  // position also selects the static model's texture rule.
  return DrawModelBolts(model, qv::alpha::KeyOf(m_FrameKey, model->keyCount), nullptr, nullptr);
}

// ---- drawing ---------------------------------------------------------------------------------------

void QUORVEX::BeginLevin() {
  IDirect3DDevice8* d = m_Device;
  // Pairs with the PopState(1) in EndLevin, so a drawing routine must not return between
  // BeginLevin and EndLevin.
  PushState(1);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Fog would blend its own colour into each strip, and additive blending would then brighten the
  // whole ribbon area.
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // One plus one adds the strip to the frame: black leaves it unchanged, so the grey vertex levels
  // act directly as brightness.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Ribbon coordinates run exactly from 0 to 1; clamping keeps filtering from pulling in the
  // opposite edge of the texture.
  SetTextureUVType(D3DTADDRESS_CLAMP);
  // Stream and vertex format are set once here, and DrawLevinStrip relies on them for every strip.
  // Callers check m_FaceVB first.
  d->SetStreamSource(0, m_FaceVB, sizeof(D3DLVERTEX));
  d->SetVertexShader(D3DFVF_D3DLVERTEX);
}

void QUORVEX::EndLevin() {
  SetTextureState(1);
  PopState(1);
  SetTextureUVType(D3DTADDRESS_WRAP);
}

// Each strip overwrites the same first four vertices of m_FaceVB, so it is drawn at once, before
// the next is written. If the lock or the scene fails, just this strip is lost.
void QUORVEX::DrawLevinStrip(const D3DLVERTEX* v) {
  BYTE* dst = nullptr;
  if (FAILED(m_FaceVB->Lock(0, 4 * sizeof(D3DLVERTEX), &dst, 0)) || !dst) return;
  std::copy(v, v + 4, reinterpret_cast<D3DLVERTEX*>(dst));
  m_FaceVB->Unlock();
  if (FAILED(BeginScene())) return;
  m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EndScene();
}

void QUORVEX::RenderLevin(int texture, float width, D3DXVECTOR3 start, D3DXVECTOR3 end) {
  (void)width;
  if (!m_Device || !m_FaceVB) return;
  BeginLevin();
  SetTexture(texture);
  const D3DXMATRIX identity = Matrix();
  // The points are already in world space, so the world matrix must be identity.
  m_Device->SetTransform(D3DTS_WORLD, &identity);

  const D3DXVECTOR3 view = m_CameraAt - m_CameraEye;
  // side and rise are both perpendicular to the view direction, so ribbons widened along them face
  // the camera.
  const D3DXVECTOR3 side = Normalised(Cross(view, m_CameraUp));
  const D3DXVECTOR3 rise = Normalised(Cross(view, side));
  const D3DXVECTOR3 W1 = side * -3.0f, W2 = rise * -3.0f;
  // The zigzag goes across the bolt's main direction: a bolt longer in x than in y is shaken along
  // rise, any other along side.
  const D3DXVECTOR3 jitter = std::fabs(start.x - end.x) > std::fabs(start.y - end.y) ? W2 : W1;

  D3DXVECTOR3 P[qv::effects::kBoltPoints];
  P[0] = start;
  P[kSegments] = end;
  // The amplitude starts between 0.0 and 0.9, grows by 0.1 a point and drops to 0.2 once past 1.0,
  // giving a sawtooth that differs on each draw.
  float a = static_cast<float>(std::rand() % 10) * 0.1f;
  for (int i = 1; i < kSegments; ++i) {
    const float t = static_cast<float>(i) / 41.0f;
    a += 0.1f;
    if (a > 1.0f) a = 0.2f;
    const int r = 8 - std::rand() % 17;
    // r lies in -8 .. 8, and the tent 0.5 - |0.5 - t| fades the shake towards both ends. Near the
    // middle, r = 8 and a = 1 give about 4 times the jitter vector, whose length is 3, so about 12
    // units.
    P[i] = start + (end - start) * t + jitter * (static_cast<float>(r) * (0.5f - std::fabs(0.5f - t)) * a);
  }

  // Draws the line twice, widened once along side and once along rise, so it keeps a visible
  // thickness whichever way it runs on screen.
  for (const D3DXVECTOR3& W : {W1, W2}) {
    for (int s = 0; s < kSegments; ++s) {
      const DWORD c = qv::effects::BoltColour(s);
      const D3DLVERTEX strip1[4] = {Lit(P[s], c, 0, 0), Lit(P[s + 1], c, 0, 1), Lit(P[s] + W, c, 1, 0),
                                    Lit(P[s + 1] + W, c, 1, 1)};
      DrawLevinStrip(strip1);
      // The second half lies on the other side of the line. Its middle two vertices are swapped so
      // that both halves wind the same way; u stays 0 on the line and 1 at the outer edge.
      const D3DLVERTEX strip2[4] = {Lit(P[s], c, 0, 0), Lit(P[s] - W, c, 1, 0), Lit(P[s + 1], c, 0, 1),
                                    Lit(P[s + 1] - W, c, 1, 1)};
      DrawLevinStrip(strip2);
    }
  }
  EndLevin();
}

// Fills the area between the line a to c and the line b to d with two half ribbons that meet on
// the centre line.
void QUORVEX::RenderLevin(int slot, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3 d) {
  if (!m_Device || !m_FaceVB) return;
  BeginLevin();
  BindStage0(SlotTexture(slot));
  m_Device->SetTexture(1, nullptr);
  const D3DXMATRIX identity = Matrix();
  m_Device->SetTransform(D3DTS_WORLD, &identity);

  // Three lines sampled at t = i / 31; every index moves its three points by one random offset.
  constexpr int kRibbon = 30;
  D3DXVECTOR3 mid[kRibbon + 1], line1[kRibbon + 1], line2[kRibbon + 1];
  const D3DXVECTOR3 m0 = (a + b) * 0.5f, m1 = (c + d) * 0.5f;
  for (int i = 0; i <= kRibbon; ++i) {
    const float t = static_cast<float>(i) / 31.0f;
    // x and y offsets fall in 1.6 .. 2.0 and z in 0.8 .. 1.0. Sharing one offset among the three
    // points makes the ribbon shake as a whole without changing its width.
    const float x = 2.0f - 0.1f * static_cast<float>(std::rand() % 5);
    const float y = 2.0f - 0.1f * static_cast<float>(std::rand() % 5);
    const float z = 1.0f - 0.1f * static_cast<float>(std::rand() % 3);
    const D3DXVECTOR3 offset(x, y, z);
    mid[i] = m0 + (m1 - m0) * t + offset;
    line1[i] = a + (c - a) * t + offset;
    line2[i] = b + (d - b) * t + offset;
  }
  const DWORD white = 0xFFFFFFFFu;
  for (int i = 0; i < kRibbon; ++i) {
    const D3DLVERTEX s1[4] = {Lit(mid[i], white, 0, 0), Lit(mid[i + 1], white, 0, 1), Lit(line2[i], white, 1, 0),
                              Lit(line2[i + 1], white, 1, 1)};
    DrawLevinStrip(s1);
    const D3DLVERTEX s2[4] = {Lit(mid[i], white, 0, 0), Lit(line1[i], white, 1, 0), Lit(mid[i + 1], white, 0, 1),
                              Lit(line1[i + 1], white, 1, 1)};
    DrawLevinStrip(s2);
  }
  EndLevin();
}

void QUORVEX::RenderLevin(int mode, int slot, D3DXVECTOR3 start, D3DXVECTOR3 end, float width) {
  if (!m_Device || !m_FaceVB) return;
  BeginLevin();
  BindStage0(SlotTexture(slot));
  m_Device->SetTexture(1, nullptr);
  const D3DXMATRIX identity = Matrix();
  m_Device->SetTransform(D3DTS_WORLD, &identity);

  constexpr int kBand = 100;
  D3DXVECTOR3 P[kBand + 1];
  // T1 holds the brightness at the near end of each segment and T2 at its far end, so a segment
  // can fade along its length.
  BYTE T1[kBand + 1], T2[kBand + 1];
  std::fill(T1, T1 + kBand + 1, BYTE(255));
  std::fill(T2, T2 + kBand + 1, BYTE(255));
  // Every mode starts from the straight band (the modes without a rule of their own keep it).
  P[0] = start;
  P[kBand] = end;
  for (int i = 1; i < kBand; ++i) P[i] = start + (end - start) * (static_cast<float>(i) / 101.0f);
  if (mode == 0) {
    // Softens the start: segment 0 runs from 10 to 80 and segment 1 from 80 to 255.
    T1[0] = 10, T1[1] = 80, T1[99] = 80, T1[100] = 10;
    T2[0] = 80, T2[100] = 80;
  } else if (mode == 2) {
    // The lit patch moves one step per call, not by elapsed time, and m_LevinBand is shared by
    // every mode 2 band drawn.
    m_LevinBand = qv::effects::NextBandPosition(m_LevinBand);
    const int c = m_LevinBand;
    std::fill(T1, T1 + kBand + 1, BYTE(0));
    std::fill(T2, T2 + kBand + 1, BYTE(0));
    // The patch surrounds c, and the range test drops the part that hangs over an end. With c =
    // 50, segment 45 rises from 0 to 255, segment 46 is fully lit and segment 55 is dark again.
    for (int i = c - 4; i <= c + 4; ++i) {
      if (i >= 0 && i <= kBand) T1[i] = 255;
    }
    for (int i = c - 5; i <= c + 4; ++i) {
      if (i >= 0 && i <= kBand && i != c + 2) T2[i] = 255;
    }
  } else if (mode == 3) {
    // Shakes the inner points by -2 .. 2 along world x; the two end points stay fixed.
    for (int i = 1; i < kBand; ++i) P[i].x += static_cast<float>(2 - std::rand() % 5);
  }
  // The band reaches width above and width below the line along world y, so its full height is
  // twice width and it does not turn to the camera.
  const D3DXVECTOR3 H(0.0f, width, 0.0f);
  for (int s = 0; s < kBand; ++s) {
    const DWORD c1 = Grey(T1[s]), c2 = Grey(T2[s]);
    const D3DLVERTEX s1[4] = {Lit(P[s], c1, 0, 0), Lit(P[s + 1], c2, 0, 1), Lit(P[s] + H, c1, 1, 0),
                              Lit(P[s + 1] + H, c2, 1, 1)};
    DrawLevinStrip(s1);
    const D3DLVERTEX s2[4] = {Lit(P[s], c1, 0, 0), Lit(P[s] - H, c1, 1, 0), Lit(P[s + 1], c2, 0, 1),
                              Lit(P[s + 1] - H, c2, 1, 1)};
    DrawLevinStrip(s2);
  }
  EndLevin();
}
