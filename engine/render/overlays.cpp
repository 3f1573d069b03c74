// Debug and editor overlays: coloured lines, axis crosses, the look-at crosses, the pick ray, the
// picked point, a child's bounding box, a caller's triangles and a light marker.
#include <cstring>

#include "quorvex.h"

namespace {

// Scales four 0..1 floats to bytes and packs them as ARGB, dropping fractions: (1, 0.5, 0, 1)
// gives 127.5 for green, cut to 127, so the result is 0xFFFF7F00.
D3DCOLOR FloatArgb(float r, float g, float b, float a) {
  auto channel = [](float v) -> DWORD {
    const float x = v * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also ends as 0 and
    // never reaches the integer cast.
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255u : static_cast<DWORD>(x);
  };
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void Lit(D3DLVERTEX& v, float x, float y, float z, D3DCOLOR c) { v = D3DLVERTEX{x, y, z, c, 0.0f, 0.0f}; }

// Three lines through the centre along the axes.
void AxisCross(D3DLVERTEX* v, const D3DXVECTOR3& c, float s, D3DCOLOR color) {
  // Vertices go in pairs for a line list, so the caller must supply room for six and draw three
  // lines, each 2 * s long.
  Lit(v[0], c.x - s, c.y, c.z, color);
  Lit(v[1], c.x + s, c.y, c.z, color);
  Lit(v[2], c.x, c.y - s, c.z, color);
  Lit(v[3], c.x, c.y + s, c.z, color);
  Lit(v[4], c.x, c.y, c.z - s, color);
  Lit(v[5], c.x, c.y, c.z + s, color);
}

}  // namespace

// Puts the vertices straight into world space and unbinds the texture. Neither change is undone
// here, so callers run it just before their draw.
void QUORVEX::OverlayLineState() {
  IDirect3DDevice8* d = m_Device;
  const D3DXMATRIX identity = Matrix();
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetTexture(0, nullptr);
}

// Expects the vertices at the start of m_LineVB and the world transform already set. The argument
// counts lines, not vertices: 3 lines read 6 vertices.
void QUORVEX::DrawOverlayLines(UINT lines) {
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  // These vertices carry a colour but no normal, so lighting must be off for the colour to be used
  // as written.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawLitVertices(m_LineVB, D3DPT_LINELIST, 0, lines);
  PopState(1);
}

void QUORVEX::ShowLine(D3DXVECTOR3 from, D3DXVECTOR3 to, float r, float g, float b, float alpha) {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  const D3DCOLOR color = FloatArgb(r, g, b, alpha);
  D3DLVERTEX v[2];
  Lit(v[0], from.x, from.y, from.z, color);
  Lit(v[1], to.x, to.y, to.z, color);
  // A failed write skips the draw but still reaches PopState, which keeps the push and pop paired.
  if (WriteLitVertices(m_LineVB, v, 2, 0)) {
    OverlayLineState();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawLitVertices(m_LineVB, D3DPT_LINELIST, 0, 1);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  PopState(1);
}

void QUORVEX::ShowLine(D3DXVECTOR3 centre, float halfLength, DWORD color) {
  if (!m_Device) return;
  D3DLVERTEX v[6];
  AxisCross(v, centre, halfLength, color);
  if (!WriteLitVertices(m_LineVB, v, 6, 0)) return;
  OverlayLineState();
  DrawOverlayLines(3);
}

void QUORVEX::ShowLine() {
  // The alpha byte 0xB2 is 178 of 255, so the crosses are about 70 percent opaque. The device
  // check is left to the overload called here.
  ShowLine(m_CameraAt, 2.0f, 0xB2FFFF00);
  ShowLine(D3DXVECTOR3(m_CameraAt.x, m_CameraAt.y + 16.0f, m_CameraAt.z), 4.0f, 0xB2FF0000);
}

void QUORVEX::ShowPick(int x, int y) {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  D3DXMATRIX view, projection, inverse;
  d->GetTransform(D3DTS_VIEW, &view);
  d->GetTransform(D3DTS_PROJECTION, &projection);
  // The inverse of the view matrix carries camera space back to world space. D3DX returns null
  // when there is no inverse, and the stored pick points then keep their earlier values.
  if (!D3DXMatrixInverse(&inverse, nullptr, &view)) return;
  const float w = static_cast<float>(m_BackBufferDesc.Width), h = static_cast<float>(m_BackBufferDesc.Height);
  // All four values are divisors below.
  if (w <= 0.0f || h <= 0.0f || projection._11 == 0.0f || projection._22 == 0.0f) return;
  // Maps the pixel to -1..1 and undoes the projection's scale, giving the camera-space x at depth
  // 1. With w = 800, x = 600 and _11 = 1 this is 2 * 600 / 800 - 1 = 0.5.
  const float px = (2.0f * static_cast<float>(x) / w - 1.0f) / projection._11;
  // Negated because screen y grows downwards while camera y grows upwards.
  const float py = -(2.0f * static_cast<float>(y) / h - 1.0f) / projection._22;
  // Multiplying all three coordinates by 999 keeps the far point on the same ray from the eye.
  D3DXVECTOR3 nearPoint(px, py, 1.0f), farPoint(999.0f * px, 999.0f * py, 999.0f);
  // The members are set before the buffer is written, so the ray is updated even if the line
  // cannot be drawn.
  D3DXVec3TransformCoord(&m_PickNear, &nearPoint, &inverse);
  D3DXVec3TransformCoord(&m_PickFar, &farPoint, &inverse);
  D3DLVERTEX v[2];
  Lit(v[0], m_PickNear.x, m_PickNear.y, m_PickNear.z, 0xE5FFFF00);
  Lit(v[1], m_PickFar.x, m_PickFar.y, m_PickFar.z, 0xE5FF0000);
  if (!WriteLitVertices(m_LineVB, v, 2, 0)) return;
  OverlayLineState();
  DrawOverlayLines(1);
}

void QUORVEX::ShowPickObj() {
  if (!m_Device) return;
  D3DLVERTEX v[6];
  AxisCross(v, m_PickPos, 3.0f, 0xE5FFFF00);
  if (!WriteLitVertices(m_LineVB, v, 6, 0)) return;
  OverlayLineState();
  DrawOverlayLines(3);
}

void QUORVEX::ShowBox(QUORVEXOBJ_V20* model, int child, float r, float g, float b, float alpha) {
  if (!m_Device || !model || model->materialCount < 1 || model->childCount < 1 || !model->children) return;
  if (child < 0 || child >= model->childCount) return;
  const CHILD_V20& c = model->children[child];
  const D3DCOLOR color = FloatArgb(r, g, b, alpha);
  const D3DXVECTOR3& lo = c.boxMin;
  const D3DXVECTOR3& hi = c.boxMax;
  // Corners 0 to 3 run round the low-y face, and corner i + 4 sits directly above corner i. The
  // edge table depends on this order.
  const D3DXVECTOR3 corner[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                                 {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  D3DLVERTEX v[24];
  for (int e = 0; e < 12; ++e) {
    for (int k = 0; k < 2; ++k) {
      const D3DXVECTOR3& p = corner[edges[e][k]];
      // Edge e fills vertices 2e and 2e + 1, so the last one, edge 11, ends at vertex 23.
      Lit(v[e * 2 + k], p.x, p.y, p.z, color);
    }
  }
  if (!WriteLitVertices(m_LineVB, v, 24, 0)) return;
  // The key matrix at the engine key, clamped to the child's matrices like every key lookup.
  const D3DXMATRIX world = GetMatrix(model, child);
  // Set directly because OverlayLineState would put the identity here and lose the child's
  // placement.
  m_Device->SetTransform(D3DTS_WORLD, &world);
  m_Device->SetTexture(0, nullptr);
  DrawOverlayLines(12);
}

void QUORVEX::ShowFace(D3DLVERTEX* vertices, int triangles) {
  // Counts outside 1..999 are refused whole, not cut down, so at most 2997 vertices are copied.
  if (!m_Device || !vertices || triangles <= 0 || triangles >= 1000) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  if (WriteLitVertices(m_FaceVB, vertices, triangles * 3, 0)) {
    OverlayLineState();
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    DrawLitVertices(m_FaceVB, D3DPT_TRIANGLELIST, 0, static_cast<UINT>(triangles));
  }
  PopState(1);
}

void QUORVEX::ShowLight(D3DXVECTOR3 position, D3DXMATRIX m1, D3DXMATRIX m2) {
  (void)m2;
  if (!m_Device) return;
  D3DLVERTEX v[12];
  AxisCross(v, position, 5.0f, 0x00FF0000);
  AxisCross(v + 6, position, 5.0f, 0x00FFFF00);
  if (!WriteLitVertices(m_LineVB, v, 12, 0)) return;
  D3DXMATRIX world = m1;
  // The marker uses m1's rotation but the opposite of its translation: an m1 offset of (10, 5, -2)
  // becomes (-10, -5, 2).
  world._41 = -m1._41;
  world._42 = -m1._42;
  world._43 = -m1._43;
  m_Device->SetTransform(D3DTS_WORLD, &world);
  m_Device->SetTexture(0, nullptr);
  PushState(1);
  m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DrawLitVertices(m_LineVB, D3DPT_LINELIST, 0, 6);
  PopState(1);
}
