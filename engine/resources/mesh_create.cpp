// Mesh creation: a model's children into vertex buffers, per-subset index buffers and texture
// records; the scene's shadow and collision layers baked into world space; scaling; the light-map,
// skinned and per-key builders.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "quorvex.h"
#include "resources/mesh_util.h"
#include "win32/dialog.h"

#ifndef WM_SETTEXT
#define WM_SETTEXT 0x000C
#endif

using qvmesh::StoredVertices;

namespace {

// The length is bounded because a name that fills its field has no terminator.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

bool Dynamic(int mode) { return mode == MESH_ACTOR || mode == MESH_EFFECT; }

// Bits per texel of a texture format, as written into a material's texBits.
int FormatBits(D3DFORMAT f) {
  // The DXT formats are grouped with the 32-bit ones, so texBits is not their storage size. A
  // format not listed gives 0.
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_X8L8V8U8: case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16: case D3DFMT_W11V11U10: case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3:
    case D3DFMT_DXT4: case D3DFMT_DXT5: case D3DFMT_UYVY: case D3DFMT_YUY2:
      return 32;
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
      return 16;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
      return 8;
    default:
      return 0;
  }
}

bool IsTga(const std::string& path) {
  // The size test keeps the pointer from starting before a path shorter than four characters; case
  // is ignored, so .TGA matches too.
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".tga") == 0;
}

DWORD ChildColor(const CHILD_V20& c) {
  // The value is masked, not clamped: 0.5 gives 127 and 1.0 gives 255, but 2.0 gives 510, whose
  // low byte is 254.
  auto channel = [](float f) { return static_cast<DWORD>(static_cast<int>(f * 255.0f)) & 0xFFu; };
  // The stored order is red, green, blue, alpha, while the packed Direct3D colour has alpha on
  // top.
  return channel(c.color[3]) << 24 | channel(c.color[0]) << 16 | channel(c.color[1]) << 8 | channel(c.color[2]);
}

// The model vertex j, or a zero vertex beyond the stored ones.
MODEL_VERTEX VertexAt(const CHILD_V20& c, int j) {
  MODEL_VERTEX v{};
  if (c.vertices && j < StoredVertices(c)) v = c.vertices[j];
  return v;
}

}  // namespace

namespace qvmesh {

// Covers what the builders later index without testing: each subset must name an existing material
// and each face corner a stored vertex. BuildSubsets and CreateSoundLVertex rely on it.
bool ChildIsSound(const QUORVEXOBJ_V20* model, const CHILD_V20& c) {
  if (c.renderVertexCount < 1 || c.faceCount < 1 || c.subsetCount < 1) return false;
  if (!c.vertices || !c.faces || !c.subsets) return false;
  const int stored = StoredVertices(c);
  // The buffer holds the larger count; its byte size must stay within a buffer's size field.
  if (stored < 1 || std::max(c.renderVertexCount, c.vertexCount) > (1 << 24)) return false;
  for (int s = 0; s < c.subsetCount; ++s) {
    if (!model || !model->materials || c.subsets[s] < 0 || c.subsets[s] >= model->materialCount) return false;
  }
  for (int f = 0; f < c.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      // Corners are unsigned, so the upper bound is the only one to test.
      if (c.faces[f][k] >= stored) return false;
    }
  }
  return true;
}

}  // namespace qvmesh

// Leaves the corners of one subset's faces in m_FaceGather and returns the number of faces. Each
// call overwrites the gather, so BuildSubsets must use it before gathering the next subset.
int QUORVEX::GetQuorvexNumFace(CHILD_V20* child, int subset) {
  m_FaceGather.clear();
  if (!child || !child->faces || !child->vertices || child->faceCount < 1) return 0;
  const int stored = StoredVertices(*child);
  const MODEL_VERTEX* vertices = child->vertices;
  // Sized for every face at once and cut to what was gathered: a scene child holds tens of
  // thousands of faces, mostly of one subset.
  m_FaceGather.resize(size_t(child->faceCount) * 3);
  WORD* out = m_FaceGather.data();
  for (int f = 0; f < child->faceCount; ++f) {
    const WORD* face = child->faces[f];
    const WORD a = face[0], b = face[1], c = face[2];
    // All three vertices must carry the subset number: a face with vertices of subsets 0, 0 and 1
    // is gathered for neither.
    if (a < stored && b < stored && c < stored && vertices[a].subset == subset && vertices[b].subset == subset &&
        vertices[c].subset == subset) {
      out[0] = a;
      out[1] = b;
      out[2] = c;
      out += 3;
    }
  }
  m_FaceGather.resize(size_t(out - m_FaceGather.data()));
  // The fixed work array keeps what fits of the gather, whole faces only.
  if (m_FaceIndex) {
    // The cap is 65535 indices, or 21845 whole faces. The returned count still covers the entire
    // gather.
    const size_t fit = std::min<size_t>(m_FaceGather.size(), 65535 / 3 * 3);
    std::copy(m_FaceGather.begin(), m_FaceGather.begin() + static_cast<long>(fit), m_FaceIndex);
  }
  return static_cast<int>(m_FaceGather.size() / 3);
}

namespace {

// An index buffer in a free slot holding `count` indices; the slot, or -1 (with *full set when the
// pool had no slot).
int MakeIndexBuffer(QUORVEX& q, const WORD* indices, size_t count, bool* full) {
  // These failures leave *full alone. Only a pool without a free slot makes BuildSubsets give up
  // the record; otherwise the subset merely gets no index buffer.
  if (count == 0 || count * sizeof(WORD) > 0xFFFFFFFFull) return -1;
  const int slot = q.GetFreeIndex();
  if (slot < 0) {
    *full = true;
    return -1;
  }
  IDirect3DIndexBuffer8* ib = nullptr;
  if (FAILED(q.m_Device->CreateIndexBuffer(static_cast<UINT>(count * sizeof(WORD)), D3DUSAGE_DONOTCLIP,
                                           D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib)) || !ib) {
    return -1;
  }
  // From here the pool owns the buffer, and ReleaseRecord finds it again through the subset's
  // ibSlot.
  q.m_IndexBuffers[slot] = ib;
  BYTE* bytes = nullptr;
  if (SUCCEEDED(ib->Lock(0, 0, &bytes, 0)) && bytes) {
    std::memcpy(bytes, indices, count * sizeof(WORD));
    ib->Unlock();
  }
  return slot;
}

}  // namespace

void QUORVEX::LogBadChild(QUORVEXOBJ_V20* model, int i) {
  char line[128];
  std::snprintf(line, sizeof line, "[ %s 模型資料錯誤:%d ]", FieldText(model->children[i].name, 50).c_str(), i);
  WriteEngineLog(line);
}

// The checked way to build a child's buffers; returns the index of its mesh record, or -1.
int QUORVEX::CreateLVertex(QUORVEXOBJ_V20* model, int i, int mode) {
  if (!m_Device || !model || !model->children || i < 0 || i >= model->childCount) return -1;
  CHILD_V20& c = model->children[i];
  // A child with nothing to draw is turned away quietly here, before the check that writes to the
  // log.
  if (c.renderVertexCount < 1 || c.faceCount < 1 || c.subsetCount < 1) return -1;
  if (!qvmesh::ChildIsSound(model, c)) {
    LogBadChild(model, i);
    return -1;
  }
  return CreateSoundLVertex(model, i, mode);
}

// Needs a device and a child that passed ChildIsSound. CreateMesh calls it directly after its own
// check, so that the faces are not walked twice.
int QUORVEX::CreateSoundLVertex(QUORVEXOBJ_V20* model, int i, int mode) {
  CHILD_V20& c = model->children[i];
  const int v = GetFreeVB();
  const int m = GetFreeMesh();
  // Both slots must be found before either record is written, so a full pool leaves nothing half
  // built.
  if (v < 0 || m < 0) return -1;
  MESH_RECORD& rec = m_Meshes[m];
  rec.vbIndex = v;
  VB_RECORD& vb = m_VertexBuffers[v];
  // The larger count sizes the buffer; places beyond the stored vertices are filled with zero
  // vertices below.
  const int n = std::max(c.renderVertexCount, c.vertexCount);

  const DWORD usage = Dynamic(mode) ? (D3DUSAGE_DYNAMIC | D3DUSAGE_DONOTCLIP | D3DUSAGE_WRITEONLY) : D3DUSAGE_DONOTCLIP;
  // Direct3D 8 does not allow dynamic usage in the managed pool, so actor and effect buffers live
  // in system memory.
  const D3DPOOL pool = Dynamic(mode) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
  if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(n) * sizeof(RENDER_VERTEX), usage, D3DFVF_RENDER_VERTEX,
                                          pool, &vb.mainVB)) || !vb.mainVB) {
    vb.mainVB = nullptr;
    // The record is returned even without a vertex buffer, so an index of 0 or more does not prove
    // that mainVB exists.
    return m;
  }

  // The material of the first subset decides the colour handling of the whole child, whatever its
  // other subsets use.
  const TEXTURE_V20& m0 = model->materials[c.subsets[0]];
  const bool loneUntextured = c.subsetCount == 1 && m0.untextured == 1;
  const bool layer = c.name[0] == '$' || c.name[0] == '%';
  BYTE* bytes = nullptr;
  if (SUCCEEDED(vb.mainVB->Lock(0, 0, &bytes, 0)) && bytes) {
    RENDER_VERTEX* out = reinterpret_cast<RENDER_VERTEX*>(bytes);
    const int stored = std::min(StoredVertices(c), n);
    for (int j = 0; j < n; ++j) {
      const MODEL_VERTEX mv = j < stored ? c.vertices[j] : MODEL_VERTEX{};
      DWORD color = mv.color;
      if (mode == MESH_SCENE) {
        if (layer) {
          color = 0xC8DCDCDC;
        } else {
          const DWORD a = color >> 24;
          // Alpha 0 and alpha 255 both become 0xA0, and other values stay: 0xFF102030 turns into
          // 0xA0102030, while 0x80102030 is kept.
          if (a == 0x00 || a == 0xFF) color = (color & 0x00FFFFFF) | 0xA0000000;
          // Must follow the line above: an ALPHA_BLEND material ends at alpha 0xFF, which the
          // other order would turn back into 0xA0.
          if (m0.alphaType == ALPHA_BLEND) color |= 0xFF000000;
        }
      } else if (mode == MESH_FIXED_COLOR || mode == MESH_LIGHTMAP) {
        // These two modes ignore the stored vertex colours altogether.
        color = loneUntextured ? 0xC8C8C8C8 : 0xDCDCDCDC;
      } else if (loneUntextured) {
        // In the remaining modes a child whose only subset is untextured takes its own colour; any
        // other child keeps its vertex colours.
        color = ChildColor(c);
      }
      out[j] = RENDER_VERTEX{mv.pos, mv.normal, color, mv.u, mv.v};
    }
    vb.mainVB->Unlock();
  }

  // False means that the index buffer pool ran out, so the buffers made so far are given back with
  // the record.
  if (!BuildSubsets(model, c, rec)) {
    ReleaseRecord(m);
    return -1;
  }

  // The bump-map buffer is an extra: when it cannot be made, dot3VB is null and the mesh is still
  // returned.
  if (m_Dot3 > 0 && mode == MESH_ACTOR) {
    if (SUCCEEDED(m_Device->CreateVertexBuffer(static_cast<UINT>(n) * sizeof(DOT3_VERTEX), D3DUSAGE_DONOTCLIP,
                                               D3DFVF_DOT3_VERTEX, D3DPOOL_MANAGED, &vb.dot3VB)) && vb.dot3VB) {
      WriteDot3(c, vb.dot3VB, n);
    } else {
      vb.dot3VB = nullptr;
    }
  }
  return m;
}

void QUORVEX::WriteDot3(const CHILD_V20& c, IDirect3DVertexBuffer8* buffer, int n) {
  BYTE* bytes = nullptr;
  if (FAILED(buffer->Lock(0, 0, &bytes, 0)) || !bytes) return;
  DOT3_VERTEX* out = reinterpret_cast<DOT3_VERTEX*>(bytes);
  // One strength serves all three components: an amplitude of 50 gives 0.5 in each.
  const float t = 0.01f * m_NormalAmplitude;
  for (int j = 0; j < n; ++j) {
    const MODEL_VERTEX mv = VertexAt(c, j);
    out[j] = DOT3_VERTEX{mv.pos, mv.normal, mv.u, mv.v, D3DXVECTOR3(t, t, t)};
  }
  buffer->Unlock();
}

// The subsets of a child whose data has been checked: untextured subsets take every face, textured
// ones their gathered faces with their texture record.
bool QUORVEX::BuildSubsets(QUORVEXOBJ_V20* model, CHILD_V20& c, MESH_RECORD& rec, QUORVEXOBJ_V20* lightMap,
                           const CHILD_V20* lightChild) {
  bool full = false;
  // A reused record may still own the subsets of an earlier build.
  delete[] rec.meshSubsets;
  rec.meshSubsets = new MESH_SUBSET[c.subsetCount];
  // Set before the loop, so that ReleaseRecord can reach the index buffers already made when the
  // pool runs out midway.
  rec.meshSubsetCount = c.subsetCount;
  for (int s = 0; s < c.subsetCount; ++s) {
    MESH_SUBSET& sub = rec.meshSubsets[s];
    // Two numberings meet here: s is the number the vertices carry, k the material. With subsets
    // {4, 7}, s = 1 gathers the vertices marked 1 and draws them with material 7.
    const int k = c.subsets[s];
    TEXTURE_V20& t = model->materials[k];
    if (t.untextured != 0) {
      sub.subsetFaces = c.faceCount;
      sub.ibSlot = MakeIndexBuffer(*this, &c.faces[0][0], size_t(c.faceCount) * 3, &full);
      if (full) return false;
      continue;
    }
    sub.subsetFaces = GetQuorvexNumFace(&c, s);
    // A subset without faces loads no texture and gets no index buffer.
    if (sub.subsetFaces <= 0) continue;
    auto load = [&](const TEXTURE_V20& m) {
      // Folder and file are joined without a separator, so the folder text must bring its own.
      const std::string path = FieldText(m.folder, sizeof m.folder) + FieldText(m.file, sizeof m.file);
      return std::make_pair(path, m_ReleaseVer ? CreateTexture("texture.abs", path.c_str(), m_TexturePath)
                                               : CreateTexture(path.c_str()));
    };
    // The gather is set aside while the textures load (a texture load gathers nothing, but stay
    // safe), without a copy.
    std::vector<WORD> faces;
    faces.swap(m_FaceGather);
    if (lightMap && lightChild) {
      // The light map is matched by the same material index k. When its model has fewer materials,
      // lightMapRecord keeps its initial value.
      if (lightMap->materials && k < lightMap->materialCount) sub.lightMapRecord = load(lightMap->materials[k]).second;
    }
    const auto [path, record] = load(t);
    // The gather must be back before the index buffer is made from it at the end of the loop.
    m_FaceGather.swap(faces);
    sub.textureRecord = record;
    // Without a usable texture record the subset stops here and gets no index buffer, but the
    // other subsets go on.
    if (record < 0 || record >= TEXTURE_POOL_SIZE) {
      sub.textureRecord = -1;
      continue;
    }
    const QUORVEXMESH_TEXTURE& tr = m_TextureRecords[record];
    const int slot = tr.slot;
    D3DSURFACE_DESC d{};
    // The record leads to the texture through a second number, its slot, which needs its own range
    // test.
    if (slot >= 0 && slot < TEXTURE_POOL_SIZE && m_Textures[slot] && SUCCEEDED(m_Textures[slot]->GetLevelDesc(0, &d))) {
      auto describe = [&](TEXTURE_V20& m) {
        m.texWidth = static_cast<int32_t>(d.Width);
        m.texHeight = static_cast<int32_t>(d.Height);
        m.texFormat = static_cast<int32_t>(d.Format);
        m.texBits = FormatBits(d.Format);
      };
      describe(t);
      if (lightMap && lightMap->materials && k < lightMap->materialCount) describe(lightMap->materials[k]);
    }
    // Changes the model's material, so it outlasts this build. The vertex colours of the present
    // child were written before this point, from the earlier alphaType.
    if (IsTga(path)) t.alphaType = ALPHA_BLEND_LIT;
    sub.ibSlot = MakeIndexBuffer(*this, m_FaceGather.data(), m_FaceGather.size(), &full);
    if (full) return false;
  }
  return true;
}

// Gives back everything a half-built record holds: its index buffers, its vertex buffers and its
// subsets; the record and its vertex-buffer record are free again.
void QUORVEX::ReleaseRecord(int m) {
  MESH_RECORD& rec = m_Meshes[m];
  for (int s = 0; rec.meshSubsets && s < rec.meshSubsetCount; ++s) {
    const int slot = rec.meshSubsets[s].ibSlot;
    // The range and null tests pass over subsets that never got an index buffer.
    if (slot >= 0 && slot < MESH_POOL_SIZE && m_IndexBuffers[slot]) {
      m_IndexBuffers[slot]->Release();
      m_IndexBuffers[slot] = nullptr;
    }
  }
  delete[] rec.meshSubsets;
  rec.meshSubsets = nullptr;
  rec.meshSubsetCount = 0;
  if (rec.vbIndex >= 0 && rec.vbIndex < MESH_POOL_SIZE) {
    VB_RECORD& vb = m_VertexBuffers[rec.vbIndex];
    // Skin and per-key buffers are not released here; CreateSkinLVertex and CreateAniVertex give
    // back a leftover one before making their own.
    for (IDirect3DVertexBuffer8** b : {&vb.mainVB, &vb.lightMapVB, &vb.dot3VB}) {
      if (*b) (*b)->Release();
      *b = nullptr;
    }
  }
  rec.vbIndex = -1;
}

// Overwrites the stored positions, so a second call on the same child would apply the matrix
// twice. Normals stay as they are, and a vertex buffer built earlier keeps the old positions.
void QUORVEX::BakeLayer(QUORVEXOBJ_V20* model, int i) {
  CHILD_V20& c = model->children[i];
  if (!c.vertices || !c.matrices) return;
  // A '1' as the second character of the name, as in $1, selects Matrix() in place of the child's
  // first matrix.
  D3DXMATRIX k = c.name[1] == '1' ? Matrix() : c.matrices[0];
  const int count = std::min(c.renderVertexCount, StoredVertices(c));
  for (int j = 0; j < count; ++j) {
    D3DXVECTOR3 out;
    MulMatrixByVector(k, c.vertices[j].pos, out);
    c.vertices[j].pos = out;
  }
  char line[128];
  const std::string name = FieldText(c.name, sizeof c.name);
  if (c.name[0] == '$') {
    // One index is kept for each kind of layer, so the last one baked replaces any before it.
    m_ShadowChild = i;
    std::snprintf(line, sizeof line, "[ %s 影子層:%d ]", name.c_str(), i);
  } else {
    m_CollisionChild = i;
    std::snprintf(line, sizeof line, "[ %s 碰撞層:%d ]", name.c_str(), i);
  }
  WriteEngineLog(line);
}

bool QUORVEX::CreateMesh(QUORVEXOBJ_V20* model, int mode) {
  if (!model) return false;
  // The format is switched child by child below and must be restored after the loop.
  const int saved = m_TextureFormat;
  for (int i = 0; model->children && i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    c.meshIndex = -1;
    if (c.renderVertexCount <= 0 || c.faceCount <= 0 || c.subsetCount <= 0) continue;
    // Children named '+' or '-' are marker points: they get no mesh, and their meshIndex stays -1.
    if (c.name[0] == '+' || c.name[0] == '-') continue;
    if (!qvmesh::ChildIsSound(model, c)) {
      LogBadChild(model, i);
      continue;
    }
    const bool lod = mode == MESH_ACTOR && m_NoLOD == 0;
    // Must come before the buffers are made, since they copy the vertices and corners in the order
    // this leaves.
    if (lod) SetLOD(&c);
    // Children whose name starts with '#' load their textures as A8R8G8B8; the others use the
    // saved format.
    m_TextureFormat = c.name[0] == '#' ? D3DFMT_A8R8G8B8 : saved;
    // The level-of-detail build reorders vertices and corners: such a child is checked again.
    const int r = lod || !m_Device ? CreateLVertex(model, i, mode) : CreateSoundLVertex(model, i, mode);
    if (r >= 0) c.meshIndex = r;
    // Comes after the buffer is built, so the buffer holds the child's own positions while the
    // stored vertices move to world space. The layer is baked even when no mesh was made.
    if (mode == MESH_SCENE && (c.name[0] == '$' || c.name[0] == '%')) BakeLayer(model, i);
  }
  m_TextureFormat = saved;
  model->stepTime = ControlTimer(TIMER_GETAPPTIME);
  return true;
}

bool QUORVEX::CreateMesh(QUORVEXOBJ_V20* model, int renderMode, int dot3, float amplitude, int channel, HWND window,
                         int item, int vertexMode) {
  // A null model counts as success here, while the other overload answers false.
  if (!model) return true;
  auto show = [&](const char* text) {
    // An item of 0 means that there is no progress control, so the window is not touched.
    if (item == 0) return;
    HWND control = GetDlgItem(window, item);
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  };
  for (int i = 0; model->children && i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (item != 0) {
      char line[160];
      std::snprintf(line, sizeof line, "Create D3D Mesh(%d/%d):%s", i, model->childCount,
                    FieldText(c.name, sizeof c.name).c_str());
      WriteEngineLog(line);
      show(line);
    }
    c.meshIndex = -1;
    // Only a coarse filter; CreateLVertex decides whether the child can be built.
    if (!(c.renderVertexCount > 0 || (c.faceCount > 0 && c.vertexCount > 0))) continue;
    // These members are set before CreateLVertex, because it tests m_Dot3 and WriteDot3 reads the
    // amplitude.
    if (dot3 == 1) {
      m_Dot3 = 1;
      m_NormalAmplitude = amplitude;
      m_NormalChannel = channel;
    } else {
      m_Dot3 = 0;
    }
    if (renderMode == 2) {
      m_NoLOD = 0;
      SetLOD(&c);  // refuses a child whose corners name no vertex
    } else {
      m_NoLOD = 1;
    }
    // The checked builder is used because SetLOD may just have reordered the corners.
    const int r = CreateLVertex(model, i, vertexMode);
    if (r >= 0) {
      c.meshIndex = r;
      // Here a layer is baked in any vertexMode, but only when its mesh was made.
      if (c.name[0] == '$' || c.name[0] == '%') BakeLayer(model, i);
    }
  }
  m_Dot3 = dot3;
  if (dot3 > 0) WriteEngineLog("[ Use DOT3 BumpMap ]");
  m_RenderMode = renderMode;
  if (renderMode == 0) {
    WriteEngineLog("[ Use Normal Render ]");
  } else if (renderMode == 2) {
    WriteEngineLog("[ Use LOD Render ]");
  } else if (renderMode == 1) {
    WriteEngineLog("[ Use BSP Render ]");
    show("建立 BSP 樹結構");
    // Runs after the loop, when the children have their mesh numbers and the layers their world
    // positions.
    CreateBSP(model);
    show("建立 BSP 樹結構 ok");
  }
  model->stepTime = ControlTimer(TIMER_GETAPPTIME);
  return true;
}

void QUORVEX::ScaleMesh(QUORVEXOBJ_V20* model, float sx, float sy, float sz) {
  if (!model) return;
  D3DXMATRIX s;
  D3DXMatrixScaling(&s, sx, sy, sz);
  const int keys = std::max(model->keyCount, 0);
  auto scale = [&](D3DXMATRIX* m, int count) {
    // The scale is multiplied on the right, so it acts after the matrix and scales the translation
    // too: with sx = 2, a child at x = 5 moves to x = 10. The vertices themselves are not changed.
    for (int k = 0; m && k < count; ++k) m[k] = m[k] * s;
  };
  for (int i = 0; model->children && i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    // Mode 0 stores a single matrix, the other modes one for each key. With a keyCount of 0 only
    // mode 0 children are scaled.
    scale(c.matrices, c.matrixMode == 0 ? 1 : keys);
  }
  // Cameras and lights are scaled as well, so they keep their places relative to the model.
  for (int i = 0; model->cameras && i < model->cameraCount; ++i) scale(model->cameras[i].matrices, keys);
  for (int i = 0; model->lights && i < model->lightCount; ++i) scale(model->lights[i].matrices, keys);
}

// --- light-map meshes ------------------------------------------------------------------------------

bool QUORVEX::CreateShadowMesh(QUORVEXOBJ_V20* model, QUORVEXOBJ_V20* lightMap, int, int, float, HWND window, int item) {
  SetDot3Render();
  for (int i = 0; model && model->children && i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (item != 0) {
      char line[160];
      std::snprintf(line, sizeof line, "建立 D3D 模型(%d/%d):%s", i, model->childCount,
                    FieldText(c.name, sizeof c.name).c_str());
      SendMessageA(GetDlgItem(window, item), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line));
    }
    c.meshIndex = -1;
    // Either count is enough here, since CreateShadowLVertex makes the real decision and also
    // builds children without subsets.
    if (c.renderVertexCount > 0 || c.faceCount > 0) {
      const int r = CreateShadowLVertex(model, lightMap, i);
      if (r >= 0) c.meshIndex = r;
    }
  }
  m_Dot3 = 0;
  m_RenderMode = 4;
  return true;
}

int QUORVEX::CreateShadowLVertex(QUORVEXOBJ_V20* model, QUORVEXOBJ_V20* lightMap, int i) {
  if (!m_Device || !model || !model->children || i < 0 || i >= model->childCount) return -1;
  CHILD_V20& c = model->children[i];
  // Children are paired by index: child i takes its light map from child i of the other model, and
  // without a partner it gets no mesh.
  const CHILD_V20* l = lightMap && lightMap->children && i < lightMap->childCount ? &lightMap->children[i] : nullptr;
  if (!l) return -1;
  // Both partners need subsets for the vertex layout with two sets of texture coordinates.
  // Otherwise the code further down tries a plain mesh with one subset.
  if (c.subsetCount > 0 && l->subsetCount > 0) {
    // The light-map child lends its texture coordinates vertex by vertex: both must be sound.
    if (!qvmesh::ChildIsSound(model, c)) {
      LogBadChild(model, i);
      return -1;
    }
    const int v = GetFreeVB();
    const int m = GetFreeMesh();
    if (v < 0 || m < 0) return -1;
    MESH_RECORD& rec = m_Meshes[m];
    rec.vbIndex = v;
    VB_RECORD& vb = m_VertexBuffers[v];
    const int n = std::max(c.renderVertexCount, c.vertexCount);
    if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(n) * sizeof(LIGHTMAP_VERTEX), D3DUSAGE_DONOTCLIP,
                                            D3DFVF_LIGHTMAP_VERTEX, D3DPOOL_MANAGED, &vb.lightMapVB)) || !vb.lightMapVB) {
      vb.lightMapVB = nullptr;
      return m;
    }
    const bool lone = c.subsetCount == 1 && model->materials[c.subsets[0]].untextured == 1;
    BYTE* bytes = nullptr;
    if (SUCCEEDED(vb.lightMapVB->Lock(0, 0, &bytes, 0)) && bytes) {
      LIGHTMAP_VERTEX* out = reinterpret_cast<LIGHTMAP_VERTEX*>(bytes);
      for (int j = 0; j < n; ++j) {
        const MODEL_VERTEX a = VertexAt(c, j);
        const MODEL_VERTEX b = VertexAt(*l, j);
        // The second pair of coordinates comes from the light-map child; where it has fewer
        // vertices, VertexAt supplies zeros.
        out[j] = LIGHTMAP_VERTEX{a.pos, a.normal, lone ? ChildColor(c) : a.color, a.u, a.v, b.u, b.v};
      }
      vb.lightMapVB->Unlock();
    }
    if (!BuildSubsets(model, c, rec, lightMap, l)) {
      ReleaseRecord(m);
      return -1;
    }
    return m;
  }
  if (c.faceCount > 0 && c.vertexCount > 0 && c.faces && c.vertices) {
    const int stored = StoredVertices(c);
    // ChildIsSound would refuse a child without subsets, so the corners are checked here on their
    // own.
    for (int f = 0; f < c.faceCount; ++f) {
      for (int k = 0; k < 3; ++k) {
        if (c.faces[f][k] >= stored) {
          LogBadChild(model, i);
          return -1;
        }
      }
    }
    const int v = GetFreeVB();
    const int m = GetFreeMesh();
    if (v < 0 || m < 0) return -1;
    VB_RECORD& vb = m_VertexBuffers[v];
    if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(c.vertexCount) * sizeof(RENDER_VERTEX), D3DUSAGE_DONOTCLIP,
                                            D3DFVF_RENDER_VERTEX, D3DPOOL_MANAGED, &vb.mainVB)) || !vb.mainVB) {
      vb.mainVB = nullptr;
      return -1;
    }
    BYTE* bytes = nullptr;
    if (FAILED(vb.mainVB->Lock(0, 0, &bytes, 0)) || !bytes) {
      vb.mainVB->Release();
      vb.mainVB = nullptr;
      return -1;
    }
    RENDER_VERTEX* out = reinterpret_cast<RENDER_VERTEX*>(bytes);
    for (int j = 0; j < c.vertexCount; ++j) {
      const MODEL_VERTEX a = VertexAt(c, j);
      out[j] = RENDER_VERTEX{a.pos, a.normal, ChildColor(c), a.u, a.v};
    }
    vb.mainVB->Unlock();
    // The mesh record is written only once the vertex buffer is filled, so the failures above have
    // just that buffer to release.
    MESH_RECORD& rec = m_Meshes[m];
    rec.vbIndex = v;
    delete[] rec.meshSubsets;
    rec.meshSubsets = new MESH_SUBSET[1];
    rec.meshSubsetCount = 1;
    rec.meshSubsets[0].subsetFaces = c.faceCount;
    bool full = false;
    rec.meshSubsets[0].ibSlot = MakeIndexBuffer(*this, &c.faces[0][0], size_t(c.faceCount) * 3, &full);
    if (full) {
      ReleaseRecord(m);
      return -1;
    }
    return m;
  }
  return -1;
}

// --- skinned meshes --------------------------------------------------------------------------------

long QUORVEX::CreateSkinMesh(QUORVEXOBJ_V20* model, int child, QuorvexSkin* skins, int count) {
  for (int k = 0; skins && k < count; ++k) {
    const int r = CreateSkinLVertex(model, child, &skins[k]);
    // A skin that cannot be built keeps the skinMesh it had.
    if (r >= 0) skins[k].skinMesh = r;
  }
  m_RenderMode = MESH_SKIN;
  return 0;
}

int QUORVEX::CreateSkinLVertex(QUORVEXOBJ_V20* model, int i, QuorvexSkin* skin) {
  if (!m_Device || !model || !model->children || i < 0 || i >= model->childCount || !skin) return -1;
  const CHILD_V20& c = model->children[i];
  const int stored = c.vertices ? StoredVertices(c) : 0;
  if (skin->skinVertexCount < 1 || !skin->vertexMap || !skin->weights) return -1;
  // The fill loop reads the vertices through this map without testing, so each entry is checked
  // before a slot is looked for.
  for (int k = 0; k < skin->skinVertexCount; ++k) {
    if (skin->vertexMap[k] >= stored) {
      LogBadChild(model, i);
      return -1;
    }
  }
  const int v = GetFreeVB();
  const int m = GetFreeMesh();
  if (v < 0 || m < 0) return -1;
  m_Meshes[m].vbIndex = v;
  VB_RECORD& vb = m_VertexBuffers[v];
  // A record holding no main buffer counts as free: a skin buffer an earlier build left in it is
  // given back rather than lost.
  if (vb.skinVB) {
    vb.skinVB->Release();
    vb.skinVB = nullptr;
  }
  if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(skin->skinVertexCount) * sizeof(SKIN_VERTEX),
                                          D3DUSAGE_DONOTCLIP, D3DFVF_SKIN_VERTEX, D3DPOOL_MANAGED, &vb.skinVB)) ||
      !vb.skinVB) {
    vb.skinVB = nullptr;
    return -1;
  }
  BYTE* bytes = nullptr;
  if (SUCCEEDED(vb.skinVB->Lock(0, 0, &bytes, 0)) && bytes) {
    SKIN_VERTEX* out = reinterpret_cast<SKIN_VERTEX*>(bytes);
    for (int k = 0; k < skin->skinVertexCount; ++k) {
      const MODEL_VERTEX& a = c.vertices[skin->vertexMap[k]];
      // Position, normal and coordinates come through the map while the weight goes by k: a map of
      // {4, 4, 9} gives vertex 4 twice, each time with its own weight.
      out[k] = SKIN_VERTEX{a.pos, skin->weights[k], a.normal, 0xFFFFFFFF, a.u, a.v};
    }
    vb.skinVB->Unlock();
  }
  return m;
}

// --- per-key meshes --------------------------------------------------------------------------------

long QUORVEX::SetAniMesh(CHILD_V20* child, int key) {
  // The upper end of key is not tested before keyMeshes is written, so the caller must pass a key
  // that the array holds.
  if (!child || !child->keyMeshes || key < 0) return 0;
  // Reset first, so a failed build does not leave the number of an earlier mesh behind.
  child->keyMeshes[key] = -1;
  if (child->renderVertexCount > 0 || child->faceCount > 0) {
    const int r = CreateAniVertex(child, key);
    if (r >= 0) child->keyMeshes[key] = r;
  }
  return 0;
}

int QUORVEX::CreateAniVertex(CHILD_V20* child, int key) {
  if (!m_Device || !child || key < 0) return -1;
  CHILD_V20& c = *child;
  const bool subsets = c.subsetCount > 0;
  // This count sizes the buffer and is also the length of one morph row, so both uses must stay
  // the same.
  const int n = subsets ? c.renderVertexCount : c.vertexCount;
  if (!subsets && !(c.faceCount > 0 && c.vertexCount > 0)) return -1;
  // The frame asked for must be stored, one row of the child's vertex count.
  if (n < 1 || !c.morph || !c.vertices || key >= c.morphFrames || StoredVertices(c) < n) return -1;
  const int v = GetFreeVB();
  const int m = GetFreeMesh();
  if (v < 0 || m < 0) return -1;
  m_Meshes[m].vbIndex = v;
  VB_RECORD& vb = m_VertexBuffers[v];
  // A buffer left by an earlier build in this record is released before its pointer is
  // overwritten.
  if (vb.keyVB) {
    vb.keyVB->Release();
    vb.keyVB = nullptr;
  }
  // A child with subsets uses the layout without a vertex colour. Size, format and the writes
  // below must all follow the same choice.
  const UINT size = subsets ? sizeof(MORPH_VERTEX) : sizeof(RENDER_VERTEX);
  const DWORD fvf = subsets ? D3DFVF_MORPH_VERTEX : D3DFVF_RENDER_VERTEX;
  if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(n) * size, D3DUSAGE_DONOTCLIP, fvf, D3DPOOL_MANAGED,
                                          &vb.keyVB)) || !vb.keyVB) {
    vb.keyVB = nullptr;
    return -1;
  }
  BYTE* bytes = nullptr;
  if (FAILED(vb.keyVB->Lock(0, 0, &bytes, 0)) || !bytes) {
    vb.keyVB->Release();
    vb.keyVB = nullptr;
    return -1;
  }
  // Rows lie one after another: with 100 vertices, key 3 starts at element 300.
  const D3DXVECTOR3* row = c.morph + size_t(key) * size_t(n);
  for (int j = 0; j < n; ++j) {
    const MODEL_VERTEX& a = c.vertices[j];
    if (subsets) {
      // Only the position comes from the key's row; normal and texture coordinates are those of
      // the base vertex.
      reinterpret_cast<MORPH_VERTEX*>(bytes)[j] = MORPH_VERTEX{row[j], a.normal, a.u, a.v};
    } else {
      reinterpret_cast<RENDER_VERTEX*>(bytes)[j] = RENDER_VERTEX{row[j], a.normal, a.color, a.u, a.v};
    }
  }
  vb.keyVB->Unlock();
  return m;
}
