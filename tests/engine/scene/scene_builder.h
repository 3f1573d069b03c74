// Builds small scene models in memory, with their mesh records, vertex and index buffers made on
// the engine's device, so that the markers and renderers have something real to walk and draw.
// The model's arrays are new[]-allocated like a reader's: the engine's Close frees them; the pool
// entries go with ReleaseMesh.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"

namespace enginetest {

struct MaterialPlan {
  int alphaType = ALPHA_NONE;
  int fade = 0;
  int fadeFirst = 0;
  int fadeLast = 1000;
  int untextured = 0;
  int uvMode = 0;
  float track = 0.0f;  // every key of the alpha track
  float diffuse = 1.0f;
};

struct ChildPlan {
  std::string name = "child";
  std::vector<int> materials = {0};  // per subset
  std::vector<int> textures = {0};   // texture record per subset (cycled when shorter)
  D3DXVECTOR3 boxMax = D3DXVECTOR3(1, 1, 1);
  D3DXVECTOR3 boxMin = D3DXVECTOR3(-1, -1, -1);
  D3DXMATRIX matrix = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  int faceCount = 2;
  int neverCulled = 0;
  int facingMode = 0;
  int shadowProxy = 0;
  int sharedMesh = -1;      // >= 0: reuse the mesh record of that earlier child (no new buffers)
  DWORD color = 0xFFFFFFFF; // model vertex colour
  float half = 1.0f;        // the quad's half size in x and y, at z = 0
};

class SceneBuilder {
 public:
  SceneBuilder(QUORVEX& engine, int keyCount = 1) : engine_(engine), keyCount_(keyCount) {}

  int Material(const MaterialPlan& m) {
    materials_.push_back(m);
    return static_cast<int>(materials_.size()) - 1;
  }
  int Child(const ChildPlan& c) {
    children_.push_back(c);
    return static_cast<int>(children_.size()) - 1;
  }

  // Fills the model (closed first by the caller). Every child with its own mesh gets a 4-vertex
  // quad buffer and one 6-index buffer per subset.
  void Build(QUORVEXOBJ_V20* model) {
    IDirect3DDevice8* device = engine_.m_Device;
    *model = QUORVEXOBJ_V20{};
    model->keyCount = keyCount_;
    model->materialCount = static_cast<int>(materials_.size());
    model->materials = new TEXTURE_V20[materials_.size()]{};
    for (size_t i = 0; i < materials_.size(); ++i) {
      const MaterialPlan& s = materials_[i];
      TEXTURE_V20& m = model->materials[i];
      m.alphaType = s.alphaType;
      m.fade = s.fade;
      m.fadeFirst = s.fadeFirst;
      m.fadeLast = s.fadeLast;
      m.untextured = s.untextured;
      m.uvMode = s.uvMode;
      for (int k = 0; k < 3; ++k) m.diffuse[k] = m.ambient[k] = s.diffuse;
      m.alphaTrack = new float[keyCount_];
      for (int k = 0; k < keyCount_; ++k) m.alphaTrack[k] = s.track;
    }
    model->childCount = static_cast<int>(children_.size());
    model->children = new CHILD_V20[children_.size()]{};
    for (size_t i = 0; i < children_.size(); ++i) {
      const ChildPlan& s = children_[i];
      CHILD_V20& c = model->children[i];
      std::snprintf(c.name, sizeof c.name, "%s", s.name.c_str());
      const int subsets = static_cast<int>(s.materials.size());
      c.subsetCount = subsets;
      c.subsets = new int32_t[subsets > 0 ? subsets : 1];
      for (int k = 0; k < subsets; ++k) c.subsets[k] = s.materials[k];
      c.faceCount = s.faceCount;
      c.renderVertexCount = 4;
      c.vertexCount = 4;
      c.boxMax = s.boxMax;
      c.boxMin = s.boxMin;
      const D3DXVECTOR3 e = s.boxMax - s.boxMin;
      c.radius = std::max({e.x, e.y, e.z});
      c.neverCulled = s.neverCulled;
      c.facingMode = s.facingMode;
      c.shadowProxy = s.shadowProxy;
      c.matrices = new D3DXMATRIX[1];
      c.matrices[0] = s.matrix;
      c.vertices = new MODEL_VERTEX[4]{};
      const float h = s.half;
      const float xy[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
      for (int v = 0; v < 4; ++v) {
        c.vertices[v].pos = D3DXVECTOR3(xy[v][0], xy[v][1], 0.0f);
        c.vertices[v].normal = D3DXVECTOR3(0, 0, -1);
        c.vertices[v].u = xy[v][0] > 0 ? 1.0f : 0.0f;
        c.vertices[v].v = xy[v][1] > 0 ? 0.0f : 1.0f;
        c.vertices[v].color = s.color;
      }
      if (s.sharedMesh >= 0) {
        c.meshIndex = model->children[s.sharedMesh].meshIndex;
        continue;
      }
      const int mesh = engine_.GetFreeMesh();
      c.meshIndex = mesh;
      MESH_RECORD& rec = engine_.m_Meshes[mesh];
      rec.meshSubsetCount = subsets;
      rec.meshSubsets = new MESH_SUBSET[subsets > 0 ? subsets : 1];
      const int vb = engine_.GetFreeVB();
      rec.vbIndex = vb;
      if (device) {
        IDirect3DVertexBuffer8* buffer = nullptr;
        device->CreateVertexBuffer(4 * sizeof(RENDER_VERTEX), 0, D3DFVF_RENDER_VERTEX, D3DPOOL_MANAGED, &buffer);
        BYTE* bytes = nullptr;
        buffer->Lock(0, 0, &bytes, 0);
        RENDER_VERTEX* rv = reinterpret_cast<RENDER_VERTEX*>(bytes);
        for (int v = 0; v < 4; ++v)
          rv[v] = RENDER_VERTEX{c.vertices[v].pos, c.vertices[v].normal, s.color, c.vertices[v].u, c.vertices[v].v};
        buffer->Unlock();
        engine_.m_VertexBuffers[vb].mainVB = buffer;
      } else {
        // Without a device the marker only needs a main buffer to tell the record is in use.
        engine_.m_VertexBuffers[vb].mainVB = nullptr;
      }
      for (int k = 0; k < subsets; ++k) {
        MESH_SUBSET& sub = rec.meshSubsets[k];
        sub.subsetFaces = 2;
        sub.textureRecord = s.textures.empty() ? 0 : s.textures[k % s.textures.size()];
        sub.ibSlot = -1;
        if (!device) continue;
        const int ibSlot = engine_.GetFreeIndex();
        IDirect3DIndexBuffer8* ib = nullptr;
        device->CreateIndexBuffer(6 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        BYTE* bytes = nullptr;
        ib->Lock(0, 0, &bytes, 0);
        const WORD idx[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(bytes, idx, sizeof idx);
        ib->Unlock();
        engine_.m_IndexBuffers[ibSlot] = ib;
        sub.ibSlot = ibSlot;
      }
    }
  }

 private:
  QUORVEX& engine_;
  int keyCount_;
  std::vector<MaterialPlan> materials_;
  std::vector<ChildPlan> children_;
};

inline D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

}  // namespace enginetest
