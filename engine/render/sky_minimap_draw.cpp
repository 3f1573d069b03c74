// Drawing into the environment cube and the minimap: the six cube faces from the camera with the
// scene's sky lists and the sun (or a sky model), the sky model itself, and the minimap pass with
// its player arrow and frame.
#include <algorithm>
#include <cmath>

#include "quorvex.h"

namespace {

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

int PoolIndex(int index) { return index >= 0 && index < MESH_POOL_SIZE ? index : 0; }

bool HasParts(const QUORVEXOBJ_V20* model) {
  return model && model->materialCount >= 1 && model->childCount >= 1 && model->children && model->materials;
}

// The arrow of the minimap, in model units before the turn: a shadow and the arrow itself.
const D3DXVECTOR3 kArrow[3] = {{0, 5, 32}, {-16, 5, -10}, {16, 5, -10}};

}  // namespace

// ------------------------------------------------------------------------------------------------
// Environment cube and sky model
// ------------------------------------------------------------------------------------------------

void QUORVEX::RenderSkyCube(QUORVEXOBJ_V20* scene, QUORVEXOBJ_V20* skyModel, int sunSlot, D3DXVECTOR3 centre) {
  (void)centre;
  if (!HasParts(scene) || !m_Device || !m_HasCubeMap || !m_SkyCube || !m_RenderLists) return;
  IDirect3DDevice8* d = m_Device;
  D3DXMATRIX oldView, oldProjection;
  d->GetTransform(D3DTS_VIEW, &oldView);
  d->GetTransform(D3DTS_PROJECTION, &oldProjection);
  PushState(1);
  // The fast-scene draws below use the one save area of preset 1 themselves: keep this call's.
  DWORD saved[PRESET1_STATES];
  std::copy(m_StateSave1, m_StateSave1 + PRESET1_STATES, saved);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2.0f, 1.0f, m_NearPlane, 2.0f * m_FarPlane);
  d->SetTransform(D3DTS_PROJECTION, &projection);
  D3DXMATRIX camera;
  D3DXMatrixLookAtLH(&camera, &m_CameraEye, &m_CameraAt, &m_CameraUp);
  IDirect3DSurface8* oldTarget = nullptr;
  IDirect3DSurface8* oldDepth = nullptr;
  d->GetRenderTarget(&oldTarget);
  d->GetDepthStencilSurface(&oldDepth);
  const bool skyLists = m_RenderLists[FAST_SKY_OPAQUE].count > 0 || m_RenderLists[FAST_SKY_ALPHA].count > 0;
  for (DWORD f = 0; f < 6; ++f) {
    const D3DXMATRIX view = camera * GetCubeMapViewMatrix(f);
    d->SetTransform(D3DTS_VIEW, &view);
    IDirect3DSurface8* face = nullptr;
    if (FAILED(m_SkyCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, &face)) || !face) continue;
    const bool targetSet = SUCCEEDED(d->SetRenderTarget(face, nullptr));
    face->Release();
    if (!targetSet) continue;
    if (skyLists) {
      RenderFastScene(scene, FAST_SKY_OPAQUE);
      RenderSum(sunSlot, GetSceneObjPos(scene, '#', '#', '#'), D3DXVECTOR3(2200.0f, 2200.0f, 2200.0f), 0xFFFFFFFF);
      SetTextureState(2);
      RenderFastScene(scene, FAST_SKY_ALPHA);
      SetTextureState(1);
    } else if (skyModel) {
      RenderSky(skyModel, 2000.0f, 2000.0f, 2000.0f);
    }
  }
  std::copy(saved, saved + PRESET1_STATES, m_StateSave1);
  PopState(1);
  d->SetTransform(D3DTS_PROJECTION, &oldProjection);
  d->SetTransform(D3DTS_VIEW, &oldView);
  if (oldTarget) d->SetRenderTarget(oldTarget, oldDepth);
  ReleaseAndClear(oldTarget);
  ReleaseAndClear(oldDepth);
}

long QUORVEX::RenderSky(QUORVEXOBJ_V20* sky, float sx, float sy, float sz) {
  if (!HasParts(sky)) return 1;
  if (!m_Device) return 0;
  IDirect3DDevice8* d = m_Device;
  SetTextureUVType(D3DTADDRESS_CLAMP);
  const int keys = sky->keyCount > 0 ? sky->keyCount : 1;
  const int k = ((m_FrameKey % keys) + keys) % keys;
  if (m_DrawMode != 0 && m_DrawMode != 1) return 0;
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, sx, sy, sz);
  for (int c = 0; c < sky->childCount; ++c) {
    CHILD_V20& child = sky->children[c];
    const D3DXMATRIX world = GetMatrix(sky, c, k) * scale;
    d->SetTransform(D3DTS_WORLD, &world);
    const MESH_RECORD& rec = m_Meshes[PoolIndex(child.meshIndex)];
    IDirect3DVertexBuffer8* vb = m_VertexBuffers[PoolIndex(rec.vbIndex)].mainVB;
    if (!rec.meshSubsets || !vb) continue;
    for (int s = 0; s < rec.meshSubsetCount; ++s) {
      const MESH_SUBSET& sub = rec.meshSubsets[s];
      if (sub.subsetFaces <= 0 || sub.textureRecord < 0 || sub.textureRecord >= TEXTURE_POOL_SIZE) continue;
      IDirect3DIndexBuffer8* ib = m_IndexBuffers[PoolIndex(sub.ibSlot)];
      if (!ib) continue;
      const int slot = m_TextureRecords[sub.textureRecord].slot;
      BindStage0(m_Textures[slot >= 0 && slot < TEXTURE_POOL_SIZE ? slot : 0]);
      d->SetVertexShader(D3DFVF_RENDER_VERTEX);
      d->SetStreamSource(0, vb, sizeof(RENDER_VERTEX));
      d->SetIndices(ib, 0);
      if (SUCCEEDED(BeginScene())) {
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(std::max(0, child.renderVertexCount)), 0,
                                static_cast<UINT>(sub.subsetFaces));
        EndScene();
      }
    }
  }
  return 0;
}

// ------------------------------------------------------------------------------------------------
// Minimap
// ------------------------------------------------------------------------------------------------

D3DXMATRIX QUORVEX::MinMapView(float height) {
  const float h = std::clamp(height, 100.0f, 1000.0f);
  const D3DXVECTOR3 eye(m_CameraAt.x, m_CameraAt.y + h, m_CameraAt.z);
  D3DXVECTOR3 up = m_CameraUp;
  // Straight down with an upright camera up vector gives no view: the camera's heading is up on
  // the map then, as it is whenever the camera looks down at an angle.
  const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);
  D3DXVECTOR3 side;
  D3DXVec3Cross(&side, &up, &down);
  if (D3DXVec3LengthSq(&side) < 1e-8f) {
    up = D3DXVECTOR3(m_CameraAt.x - m_CameraEye.x, 0.0f, m_CameraAt.z - m_CameraEye.z);
    if (D3DXVec3LengthSq(&up) < 1e-8f) up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  }
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &m_CameraAt, &up);
  return view;
}

bool QUORVEX::BeginMinMap(QUORVEXOBJ_V20* scene, float height, bool saveFog) {
  if (!HasParts(scene) || !m_Device || !m_MinMapTexture) return false;
  IDirect3DDevice8* d = m_Device;
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(m_MinMapTexture->GetSurfaceLevel(0, &surface)) || !surface) return false;
  d->GetRenderState(D3DRS_ZWRITEENABLE, &m_MinMapOldZWrite);
  d->GetRenderState(D3DRS_ZENABLE, &m_MinMapOldZEnable);
  if (saveFog) d->GetRenderState(D3DRS_FOGENABLE, &m_MinMapOldFog);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  if (saveFog) d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  ReleaseAndClear(m_MinMapSurface);
  ReleaseAndClear(m_MinMapOldTarget);
  ReleaseAndClear(m_MinMapOldDepth);
  d->GetRenderTarget(&m_MinMapOldTarget);
  d->GetDepthStencilSurface(&m_MinMapOldDepth);
  d->GetTransform(D3DTS_VIEW, &m_MinMapOldView);
  m_MinMapSurface = surface;
  d->SetRenderTarget(m_MinMapSurface, nullptr);
  const D3DXMATRIX view = MinMapView(height);
  d->SetTransform(D3DTS_VIEW, &view);
  Clear(D3DCLEAR_TARGET, 0);
  SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
  if (m_CollisionChild != -1) {
    RenderNoTexture(scene, m_CollisionChild);
  } else {
    RenderNoTexture(scene);
  }
  return true;
}

void QUORVEX::EndMinMap(bool restoreFog) {
  IDirect3DDevice8* d = m_Device;
  ReleaseAndClear(m_MinMapSurface);
  d->SetTransform(D3DTS_VIEW, &m_MinMapOldView);
  if (m_MinMapOldTarget) d->SetRenderTarget(m_MinMapOldTarget, m_MinMapOldDepth);
  ReleaseAndClear(m_MinMapOldTarget);
  ReleaseAndClear(m_MinMapOldDepth);
  d->SetRenderState(D3DRS_ZWRITEENABLE, m_MinMapOldZWrite);
  d->SetRenderState(D3DRS_ZENABLE, m_MinMapOldZEnable);
  if (restoreFog) d->SetRenderState(D3DRS_FOGENABLE, m_MinMapOldFog);
}

void QUORVEX::DrawMinMapArrow(D3DXVECTOR3 position, float heading, float shadowFront, float shadowBack) {
  // The arrow turns as the characters do (D3DX's rotation about Y, not the engine's own, which is
  // its transpose): a hero walking west has an arrow pointing west on the map.
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, heading - 3.14159265f);
  auto place = [&](const D3DXVECTOR3& p) { return position + MulVector(p, turn); };
  RenderTri(place(D3DXVECTOR3(7, 2, shadowFront)), place(D3DXVECTOR3(-9, 2, shadowBack)),
            place(D3DXVECTOR3(23, 2, shadowBack)), 0.2f, 0.2f, 0.2f, 0.6f);
  RenderTri(place(kArrow[0]), place(kArrow[1]), place(kArrow[2]), 1.0f, 0.0f, 0.0f, 0.8f);
}

void QUORVEX::GetMinMap(QUORVEXOBJ_V20* scene, D3DXVECTOR3 position, float heading, float height) {
  (void)position;
  (void)heading;
  BeginMinMap(scene, height, false);
}

void QUORVEX::RenderMinMapMan(D3DXVECTOR3 position, float heading) { DrawMinMapArrow(position, heading, 27.0f, -15.0f); }

void QUORVEX::FlipMinMap(int uiSlot) {
  // Only a minimap pass of this frame has a target to give back; without one nothing is drawn
  // (the frame would otherwise land on the screen).
  if (!m_Device || !m_MinMapSurface) return;
  Render2D(uiSlot, RECT{0, 0, m_MinMapWidth, m_MinMapHeight}, RECT{153, 118, 240, 205}, 0.5f, 255);
  EndMinMap(false);
}

void QUORVEX::RenderMinMap(QUORVEXOBJ_V20* scene, int uiSlot, D3DXVECTOR3 position, float heading, float height) {
  if (!BeginMinMap(scene, height, true)) return;
  Render2D(uiSlot, RECT{0, 0, m_MinMapWidth, m_MinMapHeight}, RECT{153, 118, 240, 205}, 0.5f, 255);
  DrawMinMapArrow(position, heading, 37.0f, -5.0f);
  EndMinMap(true);
}
