// The mesh, vertex-buffer and index-buffer pools and the shared buffers of InitMesh.
#include <cstring>

#include "quorvex.h"

namespace {

// Hands out slots of three fixed pools and gives back what they hold. A mesh record links to a
// vertex-buffer slot through vbIndex, and its subsets link to index-buffer slots through ibSlot,
// so release code reads those numbers before it drops the record's arrays. The pools keep no free
// list: the GetFree calls look for a null pointer in a slot, which is why released pointers are
// nulled. InitMesh fills a separate set of shared buffers, and FreeMeshPools empties both groups.
constexpr UINT kLitVertexSize = sizeof(D3DLVERTEX);
constexpr DWORD kLitVertexFVF = D3DFVF_D3DLVERTEX;

// Nulling the pointer after Release makes a second call on it do nothing. The shutdown passes over
// the same slots twice and relies on that.
template <typename T>
void ReleaseObject(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

bool InPool(int index) { return index >= 0 && index < MESH_POOL_SIZE; }

// A null meshSubsets also marks the record as free for GetFreeMesh, so slot numbers still needed
// from the subsets must be read before this call.
void FreeArrays(MESH_RECORD& m) {
  delete[] m.meshSubsets;
  m.meshSubsets = nullptr;
  delete[] m.shadowVolume;
  m.shadowVolume = nullptr;
}

}  // namespace

// The search reserves nothing: two calls with no subset array set in between return the same
// index. A full pool gives -1, which callers must test before indexing.
int QUORVEX::GetFreeMesh() {
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    if (!m_Meshes[i].meshSubsets) return i;
  }
  return -1;
}

// mainVB alone decides whether a slot is free; the record's other buffers are not looked at.
int QUORVEX::GetFreeVB() {
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    if (!m_VertexBuffers[i].mainVB) return i;
  }
  WriteEngineLog("[ Vertex Buffer 無法再使用 ]");
  return -1;
}

int QUORVEX::GetFreeIndex() {
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    if (!m_IndexBuffers[i]) return i;
  }
  WriteEngineLog("[ Index Buffer 無法再使用 ]");
  return -1;
}

void QUORVEX::FreeMesh(int) {}

// When two children share a mesh record, the second finds null arrays and vbIndex -1, so nothing
// is released twice.
void QUORVEX::ReleaseSceneVB(QUORVEXOBJ_V20* model) {
  if (!model || model->childCount < 1 || !model->children) return;
  for (int c = 0; c < model->childCount; ++c) {
    const int index = model->children[c].meshIndex;
    // A record number beyond the pool names nothing of this model: another model's entries
    // are never given back in its place.
    if (!InPool(index)) continue;
    MESH_RECORD& m = m_Meshes[index];
    if (m.meshSubsets) {
      for (int s = 0; s < m.meshSubsetCount; ++s) {
        MESH_SUBSET& sub = m.meshSubsets[s];
        if (InPool(sub.ibSlot)) ReleaseObject(m_IndexBuffers[sub.ibSlot]);
        sub.subsetFaces = 0;
        sub.ibSlot = -1;
        sub.textureRecord = -1;
        sub.lightMapRecord = -1;
      }
    }
    if (InPool(m.vbIndex)) {
      VB_RECORD& vb = m_VertexBuffers[m.vbIndex];
      delete[] vb.waterData;
      vb.waterData = nullptr;
      ReleaseObject(vb.keyVB);
      ReleaseObject(vb.mainVB);
      ReleaseObject(vb.lightMapVB);
      ReleaseObject(vb.skinVB);
      ReleaseObject(vb.dot3VB);
    }
    m.vbIndex = -1;
    m.meshSubsetCount = -1;
    m.shadowVolumeCount = -1;
    FreeArrays(m);
  }
}

// Packs the records towards the front by moving the highest live one into the lowest hole. With
// records 0 and 3 live and 1 and 2 empty, record 3 moves to 1, and record 2 then finds nothing
// live above it. The buffers stay in their own slots, so the copied vbIndex and ibSlot values
// still name them.
void QUORVEX::ReleaseSceneVB() {
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    MESH_RECORD& hole = m_Meshes[i];
    if (hole.vbIndex != -1) continue;
    int j = MESH_POOL_SIZE - 1;
    while (j > i && m_Meshes[j].vbIndex < 0) --j;
    if (j <= i) continue;
    MESH_RECORD& live = m_Meshes[j];
    FreeArrays(hole);
    hole.vbIndex = live.vbIndex;
    hole.meshSubsetCount = live.meshSubsetCount;
    hole.shadowVolumeCount = live.shadowVolumeCount;
    if (live.meshSubsets && live.meshSubsetCount > 0) {
      hole.meshSubsets = new MESH_SUBSET[live.meshSubsetCount];
      std::memcpy(hole.meshSubsets, live.meshSubsets, sizeof(MESH_SUBSET) * live.meshSubsetCount);
    }
    if (live.shadowVolume && live.shadowVolumeCount > 0) {
      hole.shadowVolume = new D3DXVECTOR3[live.shadowVolumeCount];
      std::memcpy(static_cast<void*>(hole.shadowVolume), live.shadowVolume,
                  sizeof(D3DXVECTOR3) * live.shadowVolumeCount);
    }
    FreeArrays(live);
    live.vbIndex = -1;
  }
}

void QUORVEX::InitMesh() {
  if (!m_Device) return;
  // Buffers of an earlier call (an earlier device) are given back first.
  ReleaseSharedMeshBuffers();
  auto create = [&](UINT count, UINT size, DWORD usage, DWORD fvf, IDirect3DVertexBuffer8** out) {
    *out = nullptr;
    if (FAILED(m_Device->CreateVertexBuffer(count * size, usage, fvf, D3DPOOL_MANAGED, out)) || !*out) {
      *out = nullptr;
      return false;
    }
    return true;
  };
  // These four buffers are required: a failure ends the call with the later ones still null. The
  // screen-texture and level-of-detail buffers further down may fail without stopping the rest.
  if (!create(32, sizeof(SCREEN_VERTEX), D3DUSAGE_WRITEONLY, D3DFVF_SCREEN_VERTEX, &m_ScreenColorVB)) return;
  if (!create(4, sizeof(MORPH_VERTEX), D3DUSAGE_DONOTCLIP, D3DFVF_MORPH_VERTEX, &m_LandVB)) return;
  if (!create(24, kLitVertexSize, D3DUSAGE_DONOTCLIP, kLitVertexFVF, &m_LineVB)) return;
  if (!create(3000, kLitVertexSize, D3DUSAGE_DONOTCLIP, kLitVertexFVF, &m_FaceVB)) return;
  create(6, sizeof(SCREEN_TEX_VERTEX), 0, D3DFVF_SCREEN_TEX_VERTEX, &m_ScreenTexVB);
  if (FAILED(m_Device->CreateIndexBuffer(10000 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM,
                                         &m_LODIndexBuffer))) {
    m_LODIndexBuffer = nullptr;
  }
  InitWater();

  if (!create(4, sizeof(SCREEN_VERTEX), D3DUSAGE_DONOTCLIP, D3DFVF_SCREEN_VERTEX, &m_ShadowQuadVB)) return;
  BYTE* bytes = nullptr;
  if (FAILED(m_ShadowQuadVB->Lock(0, 0, &bytes, 0)) || !bytes) return;
  const float w = static_cast<float>(m_BackBufferDesc.Width);
  const float h = static_cast<float>(m_BackBufferDesc.Height);
  // The corners run (0,h), (0,0), (w,h), (w,0), a zigzag that suits a triangle strip. They take
  // the back-buffer size at the time of the call, so a new size needs InitMesh again.
  const SCREEN_VERTEX quad[4] = {
      {0.0f, h, 0.0f, 1.0f, 0x7F000000},
      {0.0f, 0.0f, 0.0f, 1.0f, 0x7F000000},
      {w, h, 0.0f, 1.0f, 0x7F000000},
      {w, 0.0f, 0.0f, 1.0f, 0x7F000000},
  };
  std::memcpy(bytes, quad, sizeof quad);
  m_ShadowQuadVB->Unlock();

  SetDot3Render();
}

namespace {

// The buffers of one vertex-buffer record, in the order the shutdown gives them back.
void ReleaseVBRecord(VB_RECORD& vb) {
  ReleaseObject(vb.dot3VB);
  ReleaseObject(vb.skinVB);
  ReleaseObject(vb.lightMapVB);
  ReleaseObject(vb.mainVB);
  ReleaseObject(vb.keyVB);
  delete[] vb.waterData;
  vb.waterData = nullptr;
}

}  // namespace

void QUORVEX::ReleaseMeshRecords() {
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    MESH_RECORD& m = m_Meshes[i];
    if (m.vbIndex < 0) continue;
    ReleaseVBRecord(m_VertexBuffers[i]);
    if (m.meshSubsets) {
      for (int s = 0; s < m.meshSubsetCount; ++s) {
        MESH_SUBSET& sub = m.meshSubsets[s];
        if (sub.subsetFaces <= 0 || sub.textureRecord < 0) continue;
        ReleaseObject(m_IndexBuffers[InPool(sub.ibSlot) ? sub.ibSlot : 0]);
        sub.ibSlot = -1;
        sub.textureRecord = -1;
      }
    }
    FreeArrays(m);
    m.vbIndex = -1;
  }
  // What no record named by its own index (vertex buffers of a record numbered differently,
  // faces of untextured subsets, builders' records left free) is given back as well, so that
  // no buffer outlives the pools.
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    ReleaseVBRecord(m_VertexBuffers[i]);
    ReleaseObject(m_IndexBuffers[i]);
    FreeArrays(m_Meshes[i]);
  }
}

void QUORVEX::ReleaseSharedMeshBuffers() {
  ReleaseObject(m_ScreenColorVB);
  ReleaseObject(m_LandVB);
  ReleaseObject(m_LineVB);
  ReleaseObject(m_FaceVB);
  ReleaseObject(m_ScreenTexVB);
  ReleaseObject(m_LODIndexBuffer);
  ReleaseObject(m_ShadowQuadVB);
}

void QUORVEX::FreeMeshPools() {
  ReleaseMeshRecords();
  ReleaseSharedMeshBuffers();
  // The records are reset last, because the release loop reads vbIndex and meshSubsetCount to find
  // the buffers.
  for (MESH_RECORD& m : m_Meshes) {
    m.vbIndex = -1;
    m.meshSubsetCount = 0;
    m.shadowVolumeCount = 0;
  }
}
