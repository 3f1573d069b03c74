// Hand-built models for the mesh tests: every array is new[]-allocated the way the readers leave
// them, and given back when the model goes.
#pragma once
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/image_files.h"

namespace meshtest {

// Builds small models in memory without a model file. A test fills a ChildSpec with plain vectors,
// and Model copies it into the raw arrays the engine works on and frees them in its destructor.
// Vtx, Move, Floor and Bmp supply vertices, matrices, a ready-made square and texture bytes.
// Arrays an engine call puts in the place of these must come from new[] as well.
template <typename T>
T* NewArray(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  T* p = new T[v.size()];
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

inline D3DXMATRIX Ident() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// The translation sits in the fourth row, where Direct3D's row vectors expect it.
inline D3DXMATRIX Move(float x, float y, float z) {
  D3DXMATRIX m = Ident();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

inline MODEL_VERTEX Vtx(float x, float y, float z, int subset = 0, DWORD color = 0xFF808080) {
  MODEL_VERTEX v{};
  v.pos = D3DXVECTOR3(x, y, z);
  v.normal = D3DXVECTOR3(0, 1, 0);
  // Texture coordinates repeat x and z, so tests can predict them from the position.
  v.u = x;
  v.v = z;
  v.subset = subset;
  v.color = color;
  return v;
}

struct ChildSpec {
  std::string name = "obj";
  std::vector<MODEL_VERTEX> vertices;
  std::vector<std::array<WORD, 3>> faces;
  // The defaults describe a plain static child: one subset using material 0 and one identity
  // matrix.
  std::vector<int32_t> subsets = {0};
  std::vector<D3DXMATRIX> matrices = {Ident()};
  int matrixMode = 0;
  std::vector<D3DXVECTOR3> morph;
  int morphFrames = 0;
  int ownKeyCount = 0;
  int vertexCount = -1;  // V; -1: the vertex list's length
};

class Model {
 public:
  explicit Model(int keyCount = 1) {
    // Null pointers and zero counts let the first Add call and the destructor work on an empty
    // model.
    std::memset(&model, 0, sizeof model);
    model.keyCount = keyCount;
  }
  ~Model() {
    for (int i = 0; i < model.childCount; ++i) {
      CHILD_V20& c = model.children[i];
      delete[] c.subsets;
      delete[] c.matrices;
      delete[] c.vertices;
      delete[] c.morph;
      delete[] c.faces;
      // AddChild leaves this null; the level-of-detail build fills it in.
      delete[] c.lodMap;
    }
    delete[] model.children;
    delete[] model.materials;
  }
  // A copy would free the same arrays a second time.
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  int AddMaterial(const std::string& folder, const std::string& file, int untextured = 0, int alphaType = 0) {
    std::vector<TEXTURE_V20> m(model.materials, model.materials + model.materialCount);
    TEXTURE_V20 t{};
    std::snprintf(t.folder, sizeof t.folder, "%s", folder.c_str());
    std::snprintf(t.file, sizeof t.file, "%s", file.c_str());
    t.untextured = untextured;
    t.alphaType = alphaType;
    m.push_back(t);
    delete[] model.materials;
    model.materials = NewArray(m);
    return model.materialCount++;
  }

  // Returns the new child's index. The child array is replaced by a longer one, so references from
  // child() are invalid afterwards; the arrays inside older children are carried over by pointer
  // and not freed.
  int AddChild(const ChildSpec& s) {
    std::vector<CHILD_V20> c(model.children, model.children + model.childCount);
    CHILD_V20 n{};
    n.meshIndex = -1;
    std::snprintf(n.name, sizeof n.name, "%s", s.name.c_str());
    n.subsetCount = static_cast<int32_t>(s.subsets.size());
    n.subsets = NewArray(s.subsets);
    // A child without subsets has no render vertices, even if the spec lists some.
    n.renderVertexCount = n.subsetCount > 0 ? static_cast<int32_t>(s.vertices.size()) : 0;
    n.vertexCount = s.vertexCount >= 0 ? s.vertexCount : static_cast<int32_t>(s.vertices.size());
    n.vertices = NewArray(s.vertices);
    n.faceCount = static_cast<int32_t>(s.faces.size());
    if (!s.faces.empty()) {
      n.faces = new WORD[s.faces.size()][3];
      for (size_t f = 0; f < s.faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) n.faces[f][k] = s.faces[f][k];
      }
    }
    n.matrixMode = s.matrixMode;
    n.matrices = NewArray(s.matrices);
    n.morph = NewArray(s.morph);
    n.morphFrames = s.morphFrames;
    n.ownKeyCount = s.ownKeyCount;
    n.color[0] = n.color[1] = n.color[2] = n.color[3] = 1.0f;
    c.push_back(n);
    delete[] model.children;
    model.children = NewArray(c);
    return model.childCount++;
  }

  CHILD_V20& child(int i) { return model.children[i]; }
  QUORVEXOBJ_V20 model;
};

// A square of two faces on y = h, corners (x0, z0)..(x1, z1).
inline ChildSpec Floor(const std::string& name, float x0, float z0, float x1, float z1, float h) {
  ChildSpec s;
  s.name = name;
  s.vertices = {Vtx(x0, h, z0), Vtx(x1, h, z0), Vtx(x1, h, z1), Vtx(x0, h, z1)};
  // Both faces share the diagonal from corner 0 to corner 2.
  s.faces = {{0, 1, 2}, {0, 2, 3}};
  return s;
}

// A 2 by 2 image in a single colour; with 24 bits per pixel the alpha is not stored.
inline std::string Bmp(uint32_t colour) {
  const qvtest::ImgBytes b = qvtest::BmpFile24(2, 2, std::vector<uint32_t>(4, colour));
  return std::string(b.begin(), b.end());
}

}  // namespace meshtest
