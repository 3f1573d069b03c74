// Weapon trails: the fading ribbon that the line between two anchor children sweeps over the last
// keys of a key-framed model, rebuilt each call from the key matrices.
#include <algorithm>
#include <climits>
#include <cmath>

#include "quorvex.h"
#include "resources/mesh_util.h"

namespace {

constexpr int kLetters = 26;

// An anchor name: `role` followed by an upper-case letter; the third character '1' makes the child
// the first of its pair.
bool Anchor(const CHILD_V20& c, char role, int* letter, int* which) {
  if (c.name[0] != role || c.name[1] < 'A' || c.name[1] > 'Z') return false;
  *letter = c.name[1] - 'A';
  *which = c.name[2] == '1' ? 0 : 1;
  return true;
}

// A colour component: the value times 255 truncated, of which the low 8 bits are kept.
DWORD Channel(float v) {
  const double scaled = static_cast<double>(v) * 255.0;
  if (!(scaled > INT_MIN && scaled < INT_MAX)) return 0;
  return static_cast<DWORD>(static_cast<int>(scaled)) & 0xFFu;
}

}  // namespace

bool QUORVEX::RenderAlphaLight(QUORVEXOBJ_V20* model, int segments) {
  if (!model || model->materialCount < 1 || model->childCount < 1 || !model->children) return false;
  int pairs[kLetters][2];
  std::fill(&pairs[0][0], &pairs[0][0] + 2 * kLetters, -1);
  int anchors = 0;
  for (int i = 0; i < model->childCount; ++i) {
    int letter, which;
    if (!Anchor(model->children[i], '+', &letter, &which)) continue;
    pairs[letter][which] = i;
    ++anchors;
  }
  if (anchors == 0) return false;
  const int k0 = qv::alpha::KeyOf(m_FrameKey, model->keyCount);
  for (int p = 0; p < kLetters && segments > 0; ++p) {
    const int first = pairs[p][0], second = pairs[p][1];
    if (first < 0 || second < 0 || first == second) continue;
    const CHILD_V20& a = model->children[first];
    const CHILD_V20& b = model->children[second];
    // The anchor point is a child's second stored vertex: a child holding fewer has none.
    if (!a.vertices || !b.vertices || qvmesh::StoredVertices(a) < 2 || qvmesh::StoredVertices(b) < 2) continue;
    const DWORD rgb = Channel(a.color[0]) << 16 | Channel(a.color[1]) << 8 | Channel(a.color[2]);
    D3DXVECTOR3 pa = a.vertices[1].pos, pb = b.vertices[1].pos;
    for (int j = 0; j < segments; ++j) {
      const int k = k0 - j;
      D3DXMATRIX Ma = GetMatrix(model, first, std::max(k, 0));
      D3DXMATRIX Mb = GetMatrix(model, second, std::max(k - 1, 0));
      const D3DXVECTOR3 A0 = MulMatrixByVector(Ma, pa), B0 = MulMatrixByVector(Ma, pb);
      const D3DXVECTOR3 B1 = MulMatrixByVector(Mb, pb), A1 = MulMatrixByVector(Mb, pa);
      const long long span = static_cast<long long>(segments) + 1;
      const DWORD newer = static_cast<DWORD>(210 - 210LL * j / span);
      const DWORD older = static_cast<DWORD>(210 - 210LL * (j + 1) / span);
      RenderAlphaFace(A0, B0, B1, A1, older << 24 | rgb, newer << 24 | rgb);
    }
  }
  return true;
}
