// Progressive-mesh level of detail: a collapse order of a child's vertices by repeated edge
// collapse; the child is renumbered so that the vertex kept longest comes first, and the collapse
// map (one entry per vertex, each naming a smaller vertex) is stored with it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "quorvex.h"
#include "resources/lod_build.h"
#include "resources/mesh_util.h"

namespace qvlod {
namespace {

struct LodTriangle;

struct LodVertex {
  D3DXVECTOR3 position;
  int id = 0;
  std::vector<LodVertex*> neighbours;
  std::vector<LodTriangle*> faces;
  float cost = 0.0f;
  LodVertex* target = nullptr;
};

struct LodTriangle {
  LodVertex* corner[3];
  D3DXVECTOR3 normal;
  bool HasCorner(const LodVertex* v) const { return corner[0] == v || corner[1] == v || corner[2] == v; }
};

template <typename T>
bool Contains(const std::vector<T*>& list, const T* e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

template <typename T>
void AppendIfAbsent(std::vector<T*>& list, T* e) {
  if (!Contains(list, e)) list.push_back(e);
}

template <typename T>
void Remove(std::vector<T*>& list, const T* e) {
  auto it = std::find(list.begin(), list.end(), e);
  if (it != list.end()) list.erase(it);
}

float VectorLength(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void ComputeFaceNormal(LodTriangle& t) {
  const D3DXVECTOR3& p0 = t.corner[0]->position;
  const D3DXVECTOR3& p1 = t.corner[1]->position;
  const D3DXVECTOR3& p2 = t.corner[2]->position;
  const D3DXVECTOR3 a = p2 - p1;
  const D3DXVECTOR3 b = p1 - p0;
  D3DXVECTOR3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  const float length = VectorLength(n);
  if (length > 0.0f) n = D3DXVECTOR3(n.x / length, n.y / length, n.z / length);
  t.normal = n;
}

// One build. The live lists belong to the build, so builds do not share state.
class Builder {
 public:
  Builder(const std::vector<D3DXVECTOR3>& positions, const std::vector<int>& corners) {
    const int n = static_cast<int>(positions.size());
    store_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      store_[i].position = positions[i];
      store_[i].id = i;
      live_.push_back(&store_[i]);
    }
    const size_t triangles = corners.size() / 3;
    faces_.reserve(triangles);
    for (size_t t = 0; t < triangles; ++t) {
      const int a = corners[3 * t], b = corners[3 * t + 1], c = corners[3 * t + 2];
      // A face without three different corners has no edge to collapse: it is left out of the
      // build (its corners are still renumbered with the rest).
      if (a == b || b == c || a == c) continue;
      faces_.push_back(std::make_unique<LodTriangle>());
      LodTriangle* tri = faces_.back().get();
      tri->corner[0] = &store_[a];
      tri->corner[1] = &store_[b];
      tri->corner[2] = &store_[c];
      ComputeFaceNormal(*tri);
      for (int i = 0; i < 3; ++i) {
        tri->corner[i]->faces.push_back(tri);
        for (int j = 0; j < 3; ++j) {
          if (i != j) AppendIfAbsent(tri->corner[i]->neighbours, tri->corner[j]);
        }
      }
    }
  }

  void Run(Result& out, CheapestSearch search) {
    for (LodVertex* v : live_) UpdateCollapseCost(v);
    const int N = static_cast<int>(live_.size());
    out.permutation.assign(static_cast<size_t>(N), 0);
    out.map.assign(static_cast<size_t>(N), 0);
    liveCount_ = N;
    if (search == CheapestSearch::Indexed) BuildIndex();
    while (liveCount_ > 0) {
      LodVertex* m = search == CheapestSearch::Indexed ? IndexedCheapest() : CheapestVertex();
      const int last = liveCount_ - 1;
      out.permutation[m->id] = last;
      out.map[last] = m->target ? m->target->id : -1;
      CollapseEdge(m, m->target);
    }
    for (int i = 0; i < N; ++i) out.map[i] = out.map[i] == -1 ? 0 : out.permutation[out.map[i]];
  }

 private:
  static float CollapseCost(LodVertex* u, LodVertex* v) {
    const float length = VectorLength(v->position - u->position);
    std::vector<LodTriangle*> sides;
    for (LodTriangle* f : u->faces) {
      if (f->HasCorner(v)) sides.push_back(f);
    }
    float curvature = 0.0f;
    for (LodTriangle* f : u->faces) {
      float m = 1.0f;
      for (LodTriangle* s : sides) {
        const float dot = f->normal.x * s->normal.x + f->normal.y * s->normal.y + f->normal.z * s->normal.z;
        float t = 1.0f - dot;
        if (t == 0.0f) t = 1.0f;
        m = std::min(m, t * 0.5f);
      }
      curvature = std::max(curvature, m);
    }
    return curvature * length;
  }

  void UpdateCollapseCost(LodVertex* v) {
    v->target = nullptr;
    if (v->neighbours.empty()) {
      SetCost(v, -0.01f);
      return;
    }
    float cost = 1000000.0f;
    float best = 0.0f;
    LodVertex* fallback = nullptr;
    for (LodVertex* w : v->neighbours) {
      const float c = CollapseCost(v, w);
      if (c < cost) {
        cost = c;
        v->target = w;
      }
      if (!fallback || c < best) {
        fallback = w;
        best = c;
      }
    }
    // A vertex that keeps neighbours always moves onto one when it goes (its faces and the
    // targets of its neighbours still name it); the cost that orders the collapses is unchanged.
    if (!v->target) v->target = fallback;
    SetCost(v, cost);
  }

  LodVertex* CheapestVertex() const {
    LodVertex* m = live_.front();
    for (LodVertex* v : live_) {
      if (v->cost < m->cost) m = v;
    }
    return m;
  }

  void DropIfNotNeighbour(LodVertex* a, LodVertex* b) {
    if (!Contains(a->neighbours, b)) return;
    for (LodTriangle* f : a->faces) {
      if (f->HasCorner(b)) return;
    }
    Remove(a->neighbours, b);
  }

  void DestroyFace(LodTriangle* t) {
    for (LodVertex* c : t->corner) Remove(c->faces, t);
    for (int i = 0; i < 3; ++i) {
      const int i2 = (i + 1) % 3;
      DropIfNotNeighbour(t->corner[i], t->corner[i2]);
      DropIfNotNeighbour(t->corner[i2], t->corner[i]);
    }
  }

  void ReplaceCorner(LodTriangle* t, LodVertex* from, LodVertex* to) {
    for (LodVertex*& c : t->corner) {
      if (c == from) {
        c = to;
        break;
      }
    }
    Remove(from->faces, t);
    to->faces.push_back(t);
    for (LodVertex* c : t->corner) {
      DropIfNotNeighbour(from, c);
      DropIfNotNeighbour(c, from);
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (i != j) AppendIfAbsent(t->corner[i]->neighbours, t->corner[j]);
      }
    }
    ComputeFaceNormal(*t);
  }

  void DestroyVertex(LodVertex* u) {
    while (!u->neighbours.empty()) {
      LodVertex* n = u->neighbours.front();
      Remove(n->neighbours, u);
      Remove(u->neighbours, n);
    }
    --liveCount_;
    // The scan walks the live list; the indexed search keeps its own order and needs no list.
    if (!indexed_.empty()) {
      Unindex(u);
      return;
    }
    const auto it = std::find(live_.begin(), live_.end(), u);
    if (it != live_.end()) live_.erase(it);
  }

  void CollapseEdge(LodVertex* u, LodVertex* v) {
    if (!v) {
      DestroyVertex(u);
      return;
    }
    const std::vector<LodVertex*> keep = u->neighbours;
    for (int i = static_cast<int>(u->faces.size()) - 1; i >= 0; --i) {
      if (i < static_cast<int>(u->faces.size()) && u->faces[i]->HasCorner(v)) DestroyFace(u->faces[i]);
    }
    for (int i = static_cast<int>(u->faces.size()) - 1; i >= 0; --i) ReplaceCorner(u->faces[i], u, v);
    DestroyVertex(u);
    for (LodVertex* w : keep) UpdateCollapseCost(w);
  }

  // --- the indexed search: the same choice as the scan (smallest cost, earliest in the live list
  // on equal costs), kept in an ordered set keyed by cost and live-list position. Positions only
  // shift down together when a vertex leaves, so the creation id orders them the same way.
  struct Key {
    float cost;
    int id;
    bool operator<(const Key& o) const { return cost < o.cost || (cost == o.cost && id < o.id); }
  };
  void BuildIndex() {
    index_.clear();
    indexed_.assign(store_.size(), false);
    for (LodVertex* v : live_) Index(v);
  }
  void Index(LodVertex* v) {
    index_.insert(Key{v->cost, v->id});
    indexed_[v->id] = true;
  }
  void Unindex(LodVertex* v) {
    if (!indexed_.empty() && indexed_[v->id]) {
      index_.erase(Key{v->cost, v->id});
      indexed_[v->id] = false;
    }
  }
  void SetCost(LodVertex* v, float cost) {
    if (indexed_.empty() || !indexed_[v->id]) {
      v->cost = cost;
      return;
    }
    Unindex(v);
    v->cost = cost;
    Index(v);
  }
  LodVertex* IndexedCheapest() { return &store_[index_.begin()->id]; }

  std::vector<LodVertex> store_;
  std::vector<std::unique_ptr<LodTriangle>> faces_;
  std::vector<LodVertex*> live_;
  int liveCount_ = 0;
  std::set<Key> index_;
  std::vector<bool> indexed_;
};

}  // namespace

void BuildCollapseOrder(const std::vector<D3DXVECTOR3>& positions, const std::vector<int>& corners, Result& out,
                        CheapestSearch search) {
  Builder b(positions, corners);
  b.Run(out, search);
}

}  // namespace qvlod

void QUORVEX::PermuteLOD(std::vector<LOD_VECTOR>& vertices, std::vector<int>& corners, std::vector<int>& permutation) {
  const size_t n = vertices.size();
  if (permutation.size() < n) return;
  for (size_t t = 0; t < corners.size() / 3; ++t) {
    for (size_t k = 0; k < 3; ++k) {
      int& c = corners[3 * t + k];
      if (c >= 0 && static_cast<size_t>(c) < permutation.size()) c = permutation[c];
    }
  }
  std::vector<LOD_VECTOR> moved(n);
  for (size_t i = 0; i < n; ++i) {
    const int to = permutation[i];
    if (to >= 0 && static_cast<size_t>(to) < n) moved[to] = vertices[i];
  }
  vertices.swap(moved);
}

namespace qvlod {

bool BuildChild(QUORVEX& q, CHILD_V20* child, CheapestSearch search) {
  if (!child || !child->vertices) return false;
  CHILD_V20& c = *child;
  // The real length of the vertex array; map entries are 16-bit.
  const int n = qvmesh::StoredVertices(c);
  if (n < 1 || n > 65536) return false;
  const int faces = c.faces ? std::max(c.faceCount, 0) : 0;
  for (int f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) {
      if (c.faces[f][k] >= n) return false;  // a corner beyond the vertices: nothing is changed
    }
  }
  std::vector<LOD_VECTOR> vertices(static_cast<size_t>(n));
  std::vector<D3DXVECTOR3> positions(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const MODEL_VERTEX& m = c.vertices[i];
    vertices[i] = LOD_VECTOR{m.pos.x, m.pos.y, m.pos.z, m.normal.x, m.normal.y, m.normal.z, m.u, m.v, m.color, m.subset, i};
    positions[i] = m.pos;
  }
  std::vector<int> corners(static_cast<size_t>(faces) * 3);
  for (int f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) corners[3 * f + k] = c.faces[f][k];
  }
  Result r;
  BuildCollapseOrder(positions, corners, r, search);
  q.PermuteLOD(vertices, corners, r.permutation);
  for (int i = 0; i < n; ++i) {
    const LOD_VECTOR& v = vertices[i];
    c.vertices[i] = MODEL_VERTEX{D3DXVECTOR3(v.x, v.y, v.z), D3DXVECTOR3(v.nx, v.ny, v.nz), v.u, v.v, v.subset, v.colour};
  }
  // Morph rows are renderVertexCount wide: they follow the vertices when that is the array's length.
  if (qvmesh::HasMorphRows(c) && c.renderVertexCount == n) {
    std::vector<D3DXVECTOR3> row(static_cast<size_t>(n));
    for (int f = 0; f < c.morphFrames; ++f) {
      D3DXVECTOR3* frame = c.morph + size_t(f) * size_t(n);
      for (int i = 0; i < n; ++i) row[i] = frame[vertices[i].index];
      std::copy(row.begin(), row.end(), frame);
    }
  }
  for (int f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) c.faces[f][k] = static_cast<WORD>(corners[3 * f + k]);
  }
  delete[] c.lodMap;
  c.lodMap = new WORD[n];
  for (int i = 0; i < n; ++i) c.lodMap[i] = static_cast<WORD>(r.map[i]);
  c.lodCount = n;
  return true;
}

}  // namespace qvlod

void QUORVEX::SetLOD(CHILD_V20* child) { qvlod::BuildChild(*this, child, qvlod::CheapestSearch::Indexed); }

void QUORVEX::SetLOD(QUORVEXOBJ_V20* model) {
  if (!model || !model->children) return;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if ((c.renderVertexCount > 0 || c.faceCount > 0) && c.shadowProxy == 0) SetLOD(&c);
  }
}
