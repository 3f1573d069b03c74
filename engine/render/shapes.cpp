// Shared shapes: the engine's sphere and box meshes (position and normal, clockwise front faces
// seen from outside) drawn scaled, placed and coloured, with or without the environment cube as
// a reflection; single coloured triangles and the small solids built from them.
#include <cmath>
#include <cstring>
#include <vector>

#include "quorvex.h"

namespace {

// The memory layout of a shape vertex buffer. Order and size must match D3DFVF_XYZ |
// D3DFVF_NORMAL, six floats of four bytes, because the device reads the raw bytes with this
// stride.
struct ShapeVertex {
  D3DXVECTOR3 pos;
  D3DXVECTOR3 normal;
};
static_assert(sizeof(ShapeVertex) == 24, "shape vertex: position and normal");

// Packs channels from 0..1 into ARGB bytes, clamping and cutting off fractions: (1, 0.5, 0, 1)
// gives 0xFFFF7F00, since 127.5 becomes 127.
D3DCOLOR FloatColor(float r, float g, float b, float a) {
  auto channel = [](float v) -> DWORD {
    const float x = v * 255.0f;
    // Written as a negation so that NaN also gives 0 and never reaches the integer conversion.
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255u : static_cast<DWORD>(x);
  };
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Texture coordinates are zero because the callers either bind no texture or let the device
// generate reflection coordinates.
void SetLit(D3DLVERTEX& v, const D3DXVECTOR3& p, D3DCOLOR color) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
  v.color = color;
  v.u = v.v = 0.0f;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Generators
// ------------------------------------------------------------------------------------------------

void QUORVEX::MakeSphereShape(float radius, int slices, int stacks, std::vector<D3DXVECTOR3>& positions,
                              std::vector<D3DXVECTOR3>& normals, std::vector<WORD>& indices) {
  // Poles on the z axis; rings of `slices` vertices between them.
  positions.clear();
  normals.clear();
  indices.clear();
  const double pi = 3.14159265358979323846;
  positions.push_back(D3DXVECTOR3(0.0f, 0.0f, radius));
  normals.push_back(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  // The poles are single vertices, so there are stacks - 1 rings and slices * (stacks - 1) + 2
  // vertices in total. With 8 slices and 4 stacks that is 3 rings and 26 vertices.
  for (int i = 1; i < stacks; ++i) {
    const double theta = pi * i / stacks;
    const double z = std::cos(theta), ring = std::sin(theta);
    for (int j = 0; j < slices; ++j) {
      const double phi = 2.0 * pi * j / slices;
      // The point on the unit sphere is the normal itself; scaling it by the radius gives the
      // position, so normals stay valid even for radius 0.
      const D3DXVECTOR3 n(static_cast<float>(ring * std::cos(phi)), static_cast<float>(ring * std::sin(phi)),
                          static_cast<float>(z));
      normals.push_back(n);
      positions.push_back(n * radius);
    }
  }
  positions.push_back(D3DXVECTOR3(0.0f, 0.0f, -radius));
  normals.push_back(D3DXVECTOR3(0.0f, 0.0f, -1.0f));
  const int bottom = static_cast<int>(positions.size()) - 1;
  // Rings count from 0 at the top, and the leading 1 skips the top pole. The remainder closes each
  // ring: with 8 slices, ringVertex(1, 8) is 9, the first vertex of ring 1.
  auto ringVertex = [slices](int ring, int j) { return static_cast<WORD>(1 + ring * slices + (j % slices)); };
  // Clockwise seen from outside: the face normal (v1 - v0) x (v2 - v0) points outward.
  for (int j = 0; j < slices; ++j) {
    indices.insert(indices.end(), {0, ringVertex(0, j), ringVertex(0, j + 1)});
  }
  // Bands lie between neighbouring rings. With stacks = 2 there is one ring and no band, just the
  // two caps.
  for (int i = 0; i < stacks - 2; ++i) {
    for (int j = 0; j < slices; ++j) {
      const WORD a = ringVertex(i, j), b = ringVertex(i, j + 1), c = ringVertex(i + 1, j), d = ringVertex(i + 1, j + 1);
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  }
  for (int j = 0; j < slices; ++j) {
    // The ring vertices are taken in the opposite order to the top cap, because this fan is seen
    // from the other side and must still face outward.
    indices.insert(indices.end(), {static_cast<WORD>(bottom), ringVertex(stacks - 2, j + 1), ringVertex(stacks - 2, j)});
  }
}

// Corners are not shared between faces, since each face needs its own flat normal: 24 vertices and
// 36 indices for the box, centred on the origin.
void QUORVEX::MakeBoxShape(float width, float height, float depth, std::vector<D3DXVECTOR3>& positions,
                           std::vector<D3DXVECTOR3>& normals, std::vector<WORD>& indices) {
  positions.clear();
  normals.clear();
  indices.clear();
  const D3DXVECTOR3 h(width * 0.5f, height * 0.5f, depth * 0.5f);
  // Per face: the outward normal and two axes u, v with u x v = normal; the corners c, c + u,
  // c + u + v, c + v then make (v1 - v0) x (v2 - v0) point outward: clockwise seen from outside.
  const D3DXVECTOR3 n[6] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const D3DXVECTOR3& normal : n) {
    D3DXVECTOR3 u, v;
    if (normal.x != 0.0f) {
      u = D3DXVECTOR3(0, 1, 0);
    } else if (normal.y != 0.0f) {
      u = D3DXVECTOR3(0, 0, 1);
    } else {
      u = D3DXVECTOR3(1, 0, 0);
    }
    D3DXVec3Cross(&v, &normal, &u);  // v = n x u, so u x v = n
    const WORD base = static_cast<WORD>(positions.size());
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      // The sum is a corner of the cube from -1 to 1, then stretched by the half sizes. For normal
      // (0,1,0), u is (0,0,1) and v is (1,0,0), so k = 0 gives (-1,1,-1); a 2 x 4 x 6 box puts it
      // at (-1,2,-3).
      const D3DXVECTOR3 unit = normal + u * su[k] + v * sv[k];
      positions.push_back(D3DXVECTOR3(unit.x * h.x, unit.y * h.y, unit.z * h.z));
      normals.push_back(normal);
    }
    indices.insert(indices.end(), {base, static_cast<WORD>(base + 1), static_cast<WORD>(base + 2), base,
                                   static_cast<WORD>(base + 2), static_cast<WORD>(base + 3)});
  }
}

// Uploads generated arrays into device buffers that the mesh then owns. The old contents go first,
// so a mesh must be empty or hold valid buffers on entry, and a failure leaves it empty. The
// normals must be at least as many as the positions, as they are read by the same index.
bool QUORVEX::CreateShape(SHAPE_MESH& mesh, const std::vector<D3DXVECTOR3>& positions,
                          const std::vector<D3DXVECTOR3>& normals, const std::vector<WORD>& indices) {
  ReleaseShape(mesh);
  if (!m_Device || positions.empty() || indices.empty()) return false;
  const UINT vbBytes = static_cast<UINT>(positions.size() * sizeof(ShapeVertex));
  const UINT ibBytes = static_cast<UINT>(indices.size() * sizeof(WORD));
  // Managed buffers are kept by the Direct3D runtime across a device reset, so shapes need no
  // rebuilding then.
  if (FAILED(m_Device->CreateVertexBuffer(vbBytes, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &mesh.vb)) ||
      FAILED(m_Device->CreateIndexBuffer(ibBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &mesh.ib))) {
    ReleaseShape(mesh);
    return false;
  }
  BYTE* bytes = nullptr;
  if (FAILED(mesh.vb->Lock(0, 0, &bytes, 0)) || !bytes) {
    ReleaseShape(mesh);
    return false;
  }
  ShapeVertex* v = reinterpret_cast<ShapeVertex*>(bytes);
  for (size_t i = 0; i < positions.size(); ++i) v[i] = ShapeVertex{positions[i], normals[i]};
  mesh.vb->Unlock();
  if (FAILED(mesh.ib->Lock(0, 0, &bytes, 0)) || !bytes) {
    ReleaseShape(mesh);
    return false;
  }
  std::memcpy(bytes, indices.data(), ibBytes);
  mesh.ib->Unlock();
  // The counts are set last, once both buffers are filled.
  mesh.vertexCount = static_cast<UINT>(positions.size());
  mesh.faceCount = static_cast<UINT>(indices.size() / 3);
  return true;
}

void QUORVEX::ReleaseShape(SHAPE_MESH& mesh) {
  if (mesh.vb) mesh.vb->Release();
  if (mesh.ib) mesh.ib->Release();
  // Clearing the record makes a second release harmless and lets the draw methods see by the null
  // vb that there is no shape.
  mesh = SHAPE_MESH{};
}

// Expects a device and a filled mesh, with the world matrix, material and render states already
// set; it opens its own scene, so it must not be called inside another.
void QUORVEX::DrawShape(const SHAPE_MESH& mesh) {
  m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  m_Device->SetStreamSource(0, mesh.vb, sizeof(ShapeVertex));
  m_Device->SetIndices(mesh.ib, 0);
  if (SUCCEEDED(BeginScene())) {
    m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh.vertexCount, 0, mesh.faceCount);
    EndScene();
  }
}

bool QUORVEX::CreateSphere(float radius, int slices, int stacks) {
  // The old sphere goes before the arguments are checked, so a refused call leaves none. The limit
  // keeps indices within 16 bits: 256 slices and 256 stacks need 65282 vertices and pass, while
  // 257 stacks need 65538 and are refused.
  ReleaseShape(m_SphereMesh);
  // Ring vertices are numbered with 16-bit indices.
  if (!(radius >= 0.0f) || slices < 2 || stacks < 2 || static_cast<long>(slices) * (stacks - 1) + 2 > 65535)
    return false;
  std::vector<D3DXVECTOR3> p, n;
  std::vector<WORD> i;
  MakeSphereShape(radius, slices, stacks, p, n, i);
  return CreateShape(m_SphereMesh, p, n, i);
}

void QUORVEX::CloseSphere() { ReleaseShape(m_SphereMesh); }

bool QUORVEX::CreateBox(float width, float height, float depth) {
  ReleaseShape(m_BoxMesh);
  // The negated tests refuse NaN as well as negative sizes; zero is allowed and gives a flat box.
  if (!(width >= 0.0f) || !(height >= 0.0f) || !(depth >= 0.0f)) return false;
  std::vector<D3DXVECTOR3> p, n;
  std::vector<WORD> i;
  MakeBoxShape(width, height, depth, p, n, i);
  return CreateShape(m_BoxMesh, p, n, i);
}

void QUORVEX::CloseBox() { ReleaseShape(m_BoxMesh); }

// ------------------------------------------------------------------------------------------------
// Drawing
// ------------------------------------------------------------------------------------------------

void QUORVEX::ShapeMaterial(float r, float g, float b, float a) {
  // Shape vertices carry no colour, so the material supplies it.
  D3DMATERIAL8 material;
  InitMaterial(material, r, g, b, a);
  m_Device->SetMaterial(&material);
}

// Switches stage 0 between coordinates generated from the view reflection, three per vertex as a
// cube map needs, and the vertex's own set 0. Calls come in pairs: left on, it would affect later
// textured draws. Switching off does not unbind the cube.
void QUORVEX::ReflectionTexgen(bool on) {
  m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, on ? D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR : 0);
  m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, on ? D3DTTFF_COUNT3 : D3DTTFF_DISABLE);
  if (on) BindStage0(m_SkyCube);
}

void QUORVEX::DrawSphere(D3DXVECTOR3 position, D3DXVECTOR3 scale, float r, float g, float b, float a, bool env) {
  if (!m_Device || !m_SphereMesh.vb) return;
  // Without a cube map the reflecting sphere is not drawn at all, rather than drawn plain.
  if (env && !IsCubeMap()) return;
  IDirect3DDevice8* d = m_Device;
  if (env) ReflectionTexgen(true);
  // Scale comes first, then translation in the last row: scale (2,1,1) and position (5,0,0) take
  // vertex (1,0,0) to (7,0,0).
  D3DXMATRIX world(scale.x, 0, 0, 0, 0, scale.y, 0, 0, 0, 0, scale.z, 0, position.x, position.y, position.z, 1);
  d->SetTransform(D3DTS_WORLD, &world);
  PushState(1);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // The reflecting version sets no blend states of its own; only the plain one asks for alpha
  // blending.
  if (!env) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  ShapeMaterial(r, g, b, a);
  DrawShape(m_SphereMesh);
  if (env) ReflectionTexgen(false);
  PopState(1);
}

void QUORVEX::RenderSphere(D3DXVECTOR3 position, D3DXVECTOR3 scale, float r, float g, float b, float a) {
  DrawSphere(position, scale, r, g, b, a, false);
}

void QUORVEX::RenderEmvSphere(D3DXVECTOR3 position, D3DXVECTOR3 scale, float r, float g, float b, float a) {
  DrawSphere(position, scale, r, g, b, a, true);
}

D3DXMATRIX QUORVEX::BoxWorld(D3DXVECTOR3 position, D3DXVECTOR3 size, float angle) {
  D3DXMATRIX ry, s;
  D3DXMatrixRotationY(&ry, angle);
  D3DXMatrixScaling(&s, size.x, size.y, size.z);
  // Vectors multiply from the left, so the box turns first and is then scaled along the world
  // axes. With a quarter turn and size (2,1,1), vertex (1,0,0) goes to (0,0,-1), and the x factor
  // no longer reaches it.
  D3DXMATRIX world = ry * s;
  // The position is written in after the product, so the size does not scale it.
  world._41 = position.x;
  world._42 = position.y;
  world._43 = position.z;
  return world;
}

void QUORVEX::RenderBox(D3DXVECTOR3 position, D3DXVECTOR3 size, float angle, float r, float g, float b, float a) {
  if (!m_Device || !m_BoxMesh.vb) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  const D3DXMATRIX world = BoxWorld(position, size, angle);
  d->SetTransform(D3DTS_WORLD, &world);
  ShapeMaterial(r, g, b, a);
  DrawShape(m_BoxMesh);
  PopState(1);
}

// Unlike RenderBox it turns fog off and needs a cube map, and it draws nothing without one.
void QUORVEX::RenderEmvBox(D3DXVECTOR3 position, D3DXVECTOR3 size, float angle, float r, float g, float b,
                           float a) {
  if (!m_Device || !m_BoxMesh.vb || !IsCubeMap()) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ReflectionTexgen(true);
  const D3DXMATRIX world = BoxWorld(position, size, angle);
  d->SetTransform(D3DTS_WORLD, &world);
  ShapeMaterial(r, g, b, a);
  DrawShape(m_BoxMesh);
  PopState(1);
  // Generation is switched off after PopState, so it ends off whatever that call restores.
  ReflectionTexgen(false);
}

void QUORVEX::RenderTri(D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 p3, float r, float g, float b, float a) {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Both sides are drawn, so callers may give the corners in either order.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ShapeMaterial(r, g, b, a);
  const D3DCOLOR color = FloatColor(r, g, b, a);
  D3DLVERTEX v[3];
  SetLit(v[0], p1, color);
  SetLit(v[1], p2, color);
  SetLit(v[2], p3, color);
  // The vertex buffer is shared with the crystal and refilled on each call; a failed write skips
  // the draw but still reaches PopState.
  if (WriteLitVertices(m_LineVB, v, 3, 0)) {
    // The corners are already world positions, so any matrix left by an earlier shape must be
    // replaced.
    const D3DXMATRIX identity = Matrix();
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTexture(0, nullptr);
    DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 1);
  }
  PopState(1);
}

void QUORVEX::RenderPyramid(D3DXVECTOR3 position, D3DXVECTOR3 ignored, float ignored2, float r, float g, float b,
                            float a) {
  (void)ignored;
  (void)ignored2;
  // The tip is at position and the square base one unit above it, with corners one unit out along
  // x and z. The size is fixed.
  const D3DXVECTOR3& p = position;
  const D3DXVECTOR3 A(p.x + 1, p.y + 1, p.z), B(p.x, p.y + 1, p.z + 1), C(p.x, p.y + 1, p.z - 1),
      D(p.x - 1, p.y + 1, p.z);
  // The four sides get half the colour and the base the full one, with alpha unchanged: r = 1
  // shows as 0.5 on the sides. Each triangle is a complete RenderTri draw with its own state save.
  RenderTri(p, A, B, r / 2, g / 2, b / 2, a);
  RenderTri(p, C, A, r / 2, g / 2, b / 2, a);
  RenderTri(p, D, C, r / 2, g / 2, b / 2, a);
  RenderTri(p, B, D, r / 2, g / 2, b / 2, a);
  RenderTri(B, A, C, r, g, b, a);
  RenderTri(C, D, B, r, g, b, a);
}

// Draws an eight-sided solid as two fans, one to the upper tip and one to the lower, sharing the
// same square ring. It needs a cube map for the reflection.
void QUORVEX::RenderCrystal(D3DXVECTOR3 position, float angle, float size, float r, float g, float b, float a) {
  if (!m_Device || !IsCubeMap()) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  // With lighting off the vertex colours are used directly, so no material is set.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Both fans go round the ring in the same order with their tips on opposite sides, so their
  // windings differ and culling would drop one of them.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  D3DXMATRIX world;
  // The matrix holds only the rotation; the position is already part of the vertices.
  D3DXMatrixRotationY(&world, angle);
  d->SetTransform(D3DTS_WORLD, &world);
  SetTextureState(2);
  ReflectionTexgen(true);
  const D3DCOLOR color = FloatColor(r, g, b, a);
  const float s = size;
  const D3DXVECTOR3& p = position;
  D3DLVERTEX v[12];
  for (int half = 0; half < 2; ++half) {
    D3DLVERTEX* f = v + half * 6;
    // The tips have a fixed pale colour, whatever the arguments, and shade into the given colour
    // at the ring.
    SetLit(f[0], D3DXVECTOR3(p.x, half == 0 ? p.y + s : p.y - s, p.z), 0xFDFDFDFD);
    SetLit(f[1], D3DXVECTOR3(p.x + s, p.y, p.z), color);
    SetLit(f[2], D3DXVECTOR3(p.x, p.y, p.z + s), color);
    SetLit(f[3], D3DXVECTOR3(p.x - s, p.y, p.z), color);
    SetLit(f[4], D3DXVECTOR3(p.x, p.y, p.z - s), color);
    // The first ring point is repeated to close the fan: one tip and five ring points make four
    // triangles.
    SetLit(f[5], D3DXVECTOR3(p.x + s, p.y, p.z), color);
  }
  if (WriteLitVertices(m_LineVB, v, 12, 0)) {
    DrawLitVertices(m_LineVB, D3DPT_TRIANGLEFAN, 0, 4);
    // The lower fan starts at vertex 6, right after the upper one.
    DrawLitVertices(m_LineVB, D3DPT_TRIANGLEFAN, 6, 4);
  }
  SetTextureState(1);
  ReflectionTexgen(false);
  PopState(1);
}
