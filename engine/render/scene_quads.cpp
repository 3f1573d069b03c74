// Single quads in the 3-D scene: camera-facing squares (glow, sun disc, texture cut-outs), quads
// on the ground (blob shadow, pick marker, walk-target marker with its rings and bobbing double
// pyramid), blended ribbon segments and a flat untextured quad. Each call is one complete draw.
#include <cstring>

#include "quorvex.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The texture coordinates default to zero for vertices drawn without a texture.
void SetLit(D3DLVERTEX& v, float x, float y, float z, D3DCOLOR color, float u = 0.0f, float tv = 0.0f) {
  v.x = x;
  v.y = y;
  v.z = z;
  v.color = color;
  v.u = u;
  v.v = tv;
}

// Two triangles in the screen plane (x, y, 0) of a camera-facing frame.
void ScreenPlane(D3DLVERTEX* v, float h1, float h2, float uL, float uR, float vT, float vB, D3DCOLOR c) {
  // h1 and h2 are half extents, and vT belongs to the negative y edge. The two triangles wind in
  // opposite directions, so both are visible only with culling off.
  SetLit(v[0], -h1, -h2, 0.0f, c, uL, vT);
  SetLit(v[1], h1, -h2, 0.0f, c, uR, vT);
  SetLit(v[2], h1, h2, 0.0f, c, uR, vB);
  SetLit(v[3], -h1, -h2, 0.0f, c, uL, vT);
  SetLit(v[4], -h1, h2, 0.0f, c, uL, vB);
  SetLit(v[5], h1, h2, 0.0f, c, uR, vB);
}

// Two triangles lying on the ground plane at height h.
void GroundPlane(D3DLVERTEX* v, float h1, float h, float uL, float uR, float vT, float vB, D3DCOLOR c) {
  // Here h1 is the half extent and h the height. vT lies along the +z edge and vB along the -z
  // edge; unlike in ScreenPlane, both triangles wind the same way.
  SetLit(v[0], -h1, h, h1, c, uL, vT);
  SetLit(v[1], -h1, h, -h1, c, uL, vB);
  SetLit(v[2], h1, h, h1, c, uR, vT);
  SetLit(v[3], -h1, h, -h1, c, uL, vB);
  SetLit(v[4], h1, h, -h1, c, uR, vB);
  SetLit(v[5], h1, h, h1, c, uR, vT);
}

// Each channel of an ARGB value times a factor, truncated.
D3DCOLOR ScaleChannels(D3DCOLOR c, float f) {
  D3DCOLOR out = 0;
  // Alpha is scaled along with the colours: 0x80FF4020 times 0.5 gives 0x407F2010, where 255
  // becomes 127.5 and is cut to 127.
  for (int shift = 0; shift < 32; shift += 8) {
    const float v = static_cast<float>((c >> shift) & 0xFF) * f;
    const DWORD b = v <= 0.0f ? 0 : (v >= 255.0f ? 255 : static_cast<DWORD>(v));
    out |= b << shift;
  }
  return out;
}

// Replaces the translation instead of adding to it, and works on a copy, so the rotation part is
// kept and the caller's matrix is unchanged.
D3DXMATRIX Translated(D3DXMATRIX m, const D3DXVECTOR3& p) {
  m._41 = p.x;
  m._42 = p.y;
  m._43 = p.z;
  return m;
}

}  // namespace

D3DXMATRIX QUORVEX::FacingFrame() {
  D3DXMATRIX frame = GetInCameraMatrix(1, Matrix());
  // Dropping the translation leaves the orientation alone, so callers can put a quad at its own
  // world position.
  frame._41 = frame._42 = frame._43 = 0.0f;
  return frame;
}

// Copies to the start of the buffer, so each call replaces the previous vertices and must be drawn
// before the next write. A lockBytes of 0 locks the whole buffer. On false the caller must skip
// its draw, or old vertices would appear.
bool QUORVEX::WriteLitVertices(IDirect3DVertexBuffer8* vb, const D3DLVERTEX* v, int count, UINT lockBytes) {
  if (!vb) return false;
  BYTE* dst = nullptr;
  if (FAILED(vb->Lock(0, lockBytes, &dst, 0)) || !dst) return false;
  // The count is not compared with the buffer's size; the caller has to make sure the vertices
  // fit.
  std::memcpy(dst, v, static_cast<size_t>(count) * sizeof(D3DLVERTEX));
  vb->Unlock();
  return true;
}

// start is a vertex index while primitives counts triangles or lines, so a six-vertex quad is
// drawn with 0 and 2.
void QUORVEX::DrawLitVertices(IDirect3DVertexBuffer8* vb, D3DPRIMITIVETYPE type, UINT start, UINT primitives) {
  m_Device->SetStreamSource(0, vb, sizeof(D3DLVERTEX));
  // Direct3D 8 takes a vertex format code through SetVertexShader when the fixed pipeline is used.
  m_Device->SetVertexShader(D3DFVF_D3DLVERTEX);
  // EndScene is called only after a successful BeginScene; on failure the draw is dropped without
  // notice to the caller.
  if (SUCCEEDED(BeginScene())) {
    m_Device->DrawPrimitive(type, start, primitives);
    EndScene();
  }
}

void QUORVEX::BindStage0(IDirect3DBaseTexture8* texture) {
  m_Device->SetTexture(0, texture);
  // Bound around the texture records: the fast-scene renderer must bind its next texture.
  m_LastTexture = -1;
}

void QUORVEX::RenderFace(int slot, D3DXVECTOR3 position, float size, float ignored, DWORD color) {
  (void)ignored;
  if (!m_Device || !m_FaceVB) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture) return;
  IDirect3DDevice8* d = m_Device;
  BindStage0(texture);
  d->SetTexture(1, nullptr);
  const D3DXMATRIX world = Translated(FacingFrame(), position);
  d->SetTransform(D3DTS_WORLD, &world);
  D3DLVERTEX v[6];
  // size is the full edge length, hence the halves.
  ScreenPlane(v, size * 0.5f, size * 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, color);
  PushState(1);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // With the depth test off the square shows through anything drawn before it.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // One plus one blending adds the texture to the picture, so black texels change nothing and
  // bright sums stop at 255.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Clamping keeps filtering at the border from mixing in texels from the opposite edge. Wrapping
  // is put back at the end of the method.
  SetTextureUVType(D3DTADDRESS_CLAMP);
  if (WriteLitVertices(m_FaceVB, v, 6, sizeof v)) DrawLitVertices(m_FaceVB, D3DPT_TRIANGLELIST, 0, 2);
  SetTextureState(1);
  PopState(1);
  SetTextureUVType(D3DTADDRESS_WRAP);
}

void QUORVEX::RenderSum(int slot, D3DXVECTOR3 position, D3DXVECTOR3 size, DWORD color) {
  if (!m_Device) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture) return;
  IDirect3DDevice8* d = m_Device;
  D3DLVERTEX v[6];
  ScreenPlane(v, size.x * 0.5f, size.y * 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, color);
  // The write comes before PushState, so a failure can return with no state to restore.
  if (!WriteLitVertices(m_LineVB, v, 6, 0)) return;
  D3DXMATRIX world = FacingFrame();
  // FacingFrame returns a zero translation, so adding gives exactly the position.
  world._41 += position.x;
  world._42 += position.y;
  world._43 += position.z;
  d->SetTransform(D3DTS_WORLD, &world);
  BindStage0(texture);
  PushState(1);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // The quad leaves no depth behind, so it cannot hide what is drawn later.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 2);
  SetTextureState(1);
  PopState(1);
}

void QUORVEX::RenderMenu(int slot, D3DXVECTOR3 position, D3DXVECTOR3 a, D3DXVECTOR3 b, RECT src, DWORD color) {
  if (!m_Device || !m_FaceVB) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  D3DSURFACE_DESC desc;
  // An empty texture size would cause a division by zero in the coordinates below.
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return;
  IDirect3DDevice8* d = m_Device;
  const float w = static_cast<float>(desc.Width), h = static_cast<float>(desc.Height);
  BindStage0(texture);
  d->SetTexture(1, nullptr);
  PushState(1);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetTextureUVType(D3DTADDRESS_CLAMP);
  const D3DXMATRIX world = Translated(FacingFrame(), position);
  d->SetTransform(D3DTS_WORLD, &world);
  // Turns the source rectangle from pixels into texture fractions: a left edge of 64 in a texture
  // 256 wide gives 0.25.
  const float uL = static_cast<float>(src.left) / w, uR = static_cast<float>(src.right) / w;
  const float vT = static_cast<float>(src.top) / h, vB = static_cast<float>(src.bottom) / h;
  D3DLVERTEX v[6];
  // The corner offsets are negated, so a = (8, 8) and b = (-8, -8) span -8 to 8 on both axes, with
  // the source's left and top edges at -a.
  SetLit(v[0], -a.x, -a.y, 0.0f, color, uL, vT);
  SetLit(v[1], -b.x, -a.y, 0.0f, color, uR, vT);
  SetLit(v[2], -b.x, -b.y, 0.0f, color, uR, vB);
  SetLit(v[3], -a.x, -a.y, 0.0f, color, uL, vT);
  SetLit(v[4], -a.x, -b.y, 0.0f, color, uL, vB);
  SetLit(v[5], -b.x, -b.y, 0.0f, color, uR, vB);
  if (WriteLitVertices(m_FaceVB, v, 6, sizeof v)) DrawLitVertices(m_FaceVB, D3DPT_TRIANGLELIST, 0, 2);
  SetTextureState(1);
  PopState(1);
}

void QUORVEX::RenderFaceShadow(int slot, D3DXVECTOR3 position, float halfSize) {
  if (!m_Device) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The result is the ground colour times one minus the texel, so black texels leave the ground
  // alone and white ones turn it black. A texel of 0.25 over 0.8 gives 0.6.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  BindStage0(texture);
  D3DLVERTEX v[6];
  // The quad is raised one unit above the position, which keeps it clear of a floor at that
  // height.
  GroundPlane(v, halfSize, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFF);
  if (WriteLitVertices(m_LineVB, v, 6, 0)) {
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, position.x, position.y, position.z);
    d->SetTransform(D3DTS_WORLD, &world);
    DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 2);
  }
  PopState(1);
}

void QUORVEX::ShowPickFace(int slot, D3DXVECTOR3 position, RECT src, float textureSize) {
  if (!m_Device) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture) return;
  IDirect3DDevice8* d = m_Device;
  D3DLVERTEX v[6];
  // The marker is always 10 units wide. One textureSize divides both directions, so it must not be
  // zero, and it fits a square texture.
  GroundPlane(v, 5.0f, 0.5f, static_cast<float>(src.left) / textureSize, static_cast<float>(src.right) / textureSize,
              static_cast<float>(src.top) / textureSize, static_cast<float>(src.bottom) / textureSize, 0xFFFFFFFF);
  if (!WriteLitVertices(m_LineVB, v, 6, 0)) return;
  // The angle moves per successful call, not per second: at 0.1 radian a full turn takes about 63
  // calls. Subtracting a full turn keeps the value small without a visible jump.
  m_MarkerState.pickSpin += 0.1f;
  if (m_MarkerState.pickSpin > kTwoPi) m_MarkerState.pickSpin -= kTwoPi;
  D3DXMATRIX world;
  D3DXMatrixRotationY(&world, m_MarkerState.pickSpin);
  // The rotation has no translation of its own, so the marker spins about its centre.
  world = Translated(world, position);
  d->SetTransform(D3DTS_WORLD, &world);
  BindStage0(texture);
  PushState(0);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 2);
  SetTextureState(1);
  PopState(0);
}

void QUORVEX::ShowGoToFace(int slot, D3DXVECTOR3 position) {
  if (!m_Device) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture) return;
  IDirect3DDevice8* d = m_Device;
  // The animation lives in the engine object, so it carries on from call to call, and drawing two
  // markers in a frame advances it twice.
  SCENE_MARKER_STATE& s = m_MarkerState;
  PushState(1);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  BindStage0(texture);
  for (float& phase : s.ringPhase) {
    phase += 0.001f;
    // A finished ring restarts at 0.1, not 0, so it never shrinks to a point; one cycle then takes
    // about 900 calls.
    if (phase >= 1.0f) phase = 0.1f;
    // Phase drives both size and fading: at 0.5 the half extent is 10 and the colour is halved.
    // Near 1 the ring is almost black, which additive blending makes invisible.
    const float r = 20.0f * phase;
    const D3DCOLOR color = ScaleChannels(m_FogColor, 1.0f - phase);
    D3DLVERTEX v[6];
    GroundPlane(v, r, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, color);
    if (!WriteLitVertices(m_LineVB, v, 6, 0)) continue;
    // All rings share this angle and it moves once per ring drawn, so each is turned 0.002 further
    // than the one before.
    s.ringSpin += 0.002f;
    if (s.ringSpin > kTwoPi) s.ringSpin -= kTwoPi;
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, s.ringSpin);
    world = Translated(world, position);
    d->SetTransform(D3DTS_WORLD, &world);
    DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 2);
  }
  // The rings left depth untouched; the pyramid writes it again and is drawn without a texture.
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetTexture(0, nullptr);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  // The direction flips before the step that would reach an end, so bob stays between 0 and two pi
  // once it starts there.
  if (s.bob + s.bobStep >= kTwoPi || s.bob + s.bobStep <= 0.0f) s.bobStep = -s.bobStep;
  s.bob += s.bobStep;
  s.pulse += 0.001f;
  if (s.pulse > 1.0f) s.pulse -= 1.0f;
  // Brings a shifted phase back into 0..1: a pulse of 0.2 less 0.3 is -0.1 and becomes 0.9. An
  // input of 0 turns into 1 and then 0 again.
  auto wrap = [](float q) {
    if (q <= 0.0f) q += 1.0f;
    if (q >= 1.0f) q -= 1.0f;
    return q;
  };
  // c1 colours the upper tip, c2 the middle and c3 the lower tip. The lags of 0.3 and 0.6 make the
  // brightness travel downwards.
  const D3DCOLOR c1 = ScaleChannels(m_FogColor, s.pulse);
  const D3DCOLOR c2 = ScaleChannels(m_FogColor, wrap(s.pulse - 0.3f));
  const D3DCOLOR c3 = ScaleChannels(m_FogColor, wrap(s.pulse - 0.6f));
  D3DXMATRIX world;
  D3DXMatrixRotationY(&world, 2.0f * s.bob);
  // The lower tip is 3 below the centre, so the lift of 4 keeps it about one unit above the
  // position at the lowest point.
  world = Translated(world, D3DXVECTOR3(position.x, position.y + s.bob + 4.0f, position.z));
  d->SetTransform(D3DTS_WORLD, &world);
  for (int half = 0; half < 2; ++half) {
    D3DLVERTEX v[6];
    // A fan of the tip and four base points; repeating the first base point closes it, so six
    // vertices make four triangles.
    SetLit(v[0], 0.0f, half == 0 ? 3.0f : -3.0f, 0.0f, half == 0 ? c1 : c3);
    SetLit(v[1], 3.0f, 0.0f, 0.0f, c2);
    SetLit(v[2], 0.0f, 0.0f, 3.0f, c2);
    SetLit(v[3], -3.0f, 0.0f, 0.0f, c2);
    SetLit(v[4], 0.0f, 0.0f, -3.0f, c2);
    SetLit(v[5], 3.0f, 0.0f, 0.0f, c2);
    if (WriteLitVertices(m_LineVB, v, 6, 0)) DrawLitVertices(m_LineVB, D3DPT_TRIANGLEFAN, 0, 4);
  }
  SetTextureState(1);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  PopState(1);
}

void QUORVEX::RenderAlphaFace(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3 dd, DWORD color1,
                              DWORD color2) {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetTexture(0, nullptr);
  const D3DXMATRIX identity = Matrix();
  d->SetTransform(D3DTS_WORLD, &identity);
  D3DLVERTEX v[6];
  // The corners must go round the outline, a, b, c, dd. Edge a-b has color2 and edge c-dd has
  // color1, so the colour blends from one edge to the other.
  SetLit(v[0], a.x, a.y, a.z, color2);
  SetLit(v[1], b.x, b.y, b.z, color2);
  SetLit(v[2], c.x, c.y, c.z, color1);
  SetLit(v[3], c.x, c.y, c.z, color1);
  SetLit(v[4], dd.x, dd.y, dd.z, color1);
  SetLit(v[5], a.x, a.y, a.z, color2);
  if (WriteLitVertices(m_LineVB, v, 6, 0)) DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 2);
  PopState(1);
}

// Places the segment p1-p2 by both matrices and fills the strip between the two placements, with
// color2 at m1 and color1 at m2.
void QUORVEX::RenderAlphaFace(D3DXMATRIX m1, D3DXMATRIX m2, D3DXVECTOR3 p1, D3DXVECTOR3 p2, DWORD color1,
                              DWORD color2) {
  const D3DXVECTOR3 a = MulMatrixByVector(m1, p1);
  const D3DXVECTOR3 b = MulMatrixByVector(m1, p2);
  // p2 comes before p1 here so that the outline does not cross itself.
  const D3DXVECTOR3 c = MulMatrixByVector(m2, p2);
  const D3DXVECTOR3 dd = MulMatrixByVector(m2, p1);
  RenderAlphaFace(a, b, c, dd, color1, color2);
}

void QUORVEX::RenderFace(D3DXVECTOR3 position, D3DXVECTOR3 size, DWORD color) {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  D3DLVERTEX v[6];
  // Each corner takes both of its coordinates from a single component of size, so equal components
  // give a square: (4, 4, 4) spans -2 to 2 in x and z, one unit above the position.
  SetLit(v[0], -size.x / 2, 1.0f, size.x / 2, color);
  SetLit(v[1], size.y / 2, 1.0f, size.y / 2, color);
  SetLit(v[2], -size.z / 2, 1.0f, -size.z / 2, color);
  SetLit(v[3], size.x / 2, 1.0f, size.x / 2, color);
  SetLit(v[4], size.y / 2, 1.0f, -size.y / 2, color);
  SetLit(v[5], -size.z / 2, 1.0f, -size.z / 2, color);
  if (!WriteLitVertices(m_LineVB, v, 6, 0)) return;
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, position.x, position.y, position.z);
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetTexture(0, nullptr);
  PushState(0);
  SetTextureState(2);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  DrawLitVertices(m_LineVB, D3DPT_TRIANGLELIST, 0, 2);
  SetTextureState(1);
  PopState(0);
}
