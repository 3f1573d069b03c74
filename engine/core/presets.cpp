// Render-state presets, texture-stage presets and the start-up render state.
#include <atomic>
#include <cstring>

#include "quorvex.h"

namespace {

// Each entry shares its index with m_StateSave0, so PushState and PopState must read this same
// table. Reordering is harmless as long as both use it. Keep the list as long as PRESET0_STATES,
// because missing initialisers would become zeros, which are not valid render states.
const D3DRENDERSTATETYPE kPreset0[PRESET0_STATES] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_FOGENABLE};

// Adds depth, culling, lighting and alpha-test switches to the blend and fog group. The alpha
// reference and compare function are not in this list, so code that changes them under preset 1
// must restore them itself.
const D3DRENDERSTATETYPE kPreset1[PRESET1_STATES] = {
    D3DRS_LIGHTING,     D3DRS_FOGENABLE,  D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,    D3DRS_ZWRITEENABLE, D3DRS_ZENABLE,        D3DRS_CULLMODE,
    D3DRS_ALPHATESTENABLE, D3DRS_ZFUNC,   D3DRS_COLORVERTEX,      D3DRS_SPECULARENABLE};

// The widest list, yet it holds neither D3DRS_ZENABLE, D3DRS_ZFUNC nor D3DRS_LIGHTING. Changes to
// those three survive a PopState(2), while the depth-write switch is restored.
const D3DRENDERSTATETYPE kPreset2[PRESET2_STATES] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,       D3DRS_DESTBLEND,     D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC,      D3DRS_FILLMODE,      D3DRS_CULLMODE,
    D3DRS_STENCILENABLE,    D3DRS_CLIPPING,       D3DRS_EDGEANTIALIAS, D3DRS_CLIPPLANEENABLE,
    D3DRS_VERTEXBLEND,      D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_FOGENABLE, D3DRS_ZWRITEENABLE};

}  // namespace

// Reads the preset's states from the device into that preset's own save array. There is one slot
// per preset and no stack: a second push of the same preset before its pop overwrites the first
// values. Different presets may be nested, but pop them in reverse order because their lists
// overlap, for example in D3DRS_ALPHABLENDENABLE. An unknown preset or a null device saves
// nothing.
void QUORVEX::PushState(int preset) {
  const D3DRENDERSTATETYPE* states;
  DWORD* save;
  int count;
  switch (preset) {
    case 0: states = kPreset0; save = m_StateSave0; count = PRESET0_STATES; break;
    case 1: states = kPreset1; save = m_StateSave1; count = PRESET1_STATES; break;
    case 2: states = kPreset2; save = m_StateSave2; count = PRESET2_STATES; break;
    default: return;
  }
  if (!m_Device) return;
  for (int i = 0; i < count; ++i) m_Device->GetRenderState(states[i], &save[i]);
}

// Writes the saved values back in table order. The array is not cleared, so a repeated pop applies
// the same values again, and a pop needs an earlier push of that preset to have meaningful values.
// Texture-stage states are not covered.
void QUORVEX::PopState(int preset) {
  const D3DRENDERSTATETYPE* states;
  const DWORD* save;
  int count;
  switch (preset) {
    case 0: states = kPreset0; save = m_StateSave0; count = PRESET0_STATES; break;
    case 1: states = kPreset1; save = m_StateSave1; count = PRESET1_STATES; break;
    case 2: states = kPreset2; save = m_StateSave2; count = PRESET2_STATES; break;
    default: return;
  }
  if (!m_Device) return;
  for (int i = 0; i < count; ++i) m_Device->SetRenderState(states[i], save[i]);
}

// Presets 0 to 3 configure stages 0 and 1 and switch alpha blending, but leave the source and
// destination blend factors to the caller. PopState can undo the blending switch, not the stage
// settings.
void QUORVEX::SetTextureState(int preset) {
  if (!m_Device) return;
  IDirect3DDevice8* d = m_Device;
  switch (preset) {
    case 0:
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      for (DWORD stage = 0; stage < 2; ++stage) {
        // Stage 0 reads coordinate set 0 and stage 1 reads set 1, the pairing that preset 3 also
        // sets up.
        d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // Disabling the colour operation at stage 0 ends the texture cascade there, so this preset
        // is a baseline that draws without textures until another preset enables a stage.
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Replaces the linear filters that InitRenderState gave stage 0. Presets 1 to 3 do not set
        // the minify or magnify filter, so point sampling stays in force until someone changes it.
        d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        // The bump matrix, bump luminance and LOD bias states take the bit pattern of a float.
        // Zero has the same bits in both forms, but a non-zero value must be passed as float bits,
        // not as a converted integer.
        d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, 0);
        d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, 0);
        d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, 0);
        d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, 0);
        d->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        d->SetTextureStageState(stage, D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
        d->SetTextureStageState(stage, D3DTSS_BORDERCOLOR, 0);
        d->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, 0);
        d->SetTextureStageState(stage, D3DTSS_MAXMIPLEVEL, 0);
        d->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY, 1);
        d->SetTextureStageState(stage, D3DTSS_BUMPENVLSCALE, 0);
        d->SetTextureStageState(stage, D3DTSS_BUMPENVLOFFSET, 0);
        d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      }
      break;
    case 1:
      // SELECTARG1 passes the texture colour through unchanged, so the diffuse argument set below
      // has no effect on the colour here.
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      // Stage 1 must be switched off explicitly, since preset 3 leaves it enabled.
      d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      break;
    case 2:
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      // Multiplies texture by vertex diffuse: a texel of 0.5 under a diffuse of 0.5 gives 0.25.
      // The alpha arguments are not set in this case, so the alpha product uses those already in
      // force; preset 0 sets them to texture and diffuse.
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      break;
    case 3:
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
      d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
      // Per-pixel lighting: texture and diffuse colours are expanded from 0..1 to -1..1 and their
      // dot product fills the colour channels. A normal of (0.5, 0.5, 1.0) with the same light
      // vector gives 0 + 0 + 1, full brightness. Support is recorded in m_HasDot3 but not tested
      // here, so the caller has to check it.
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
      d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
      d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
      // Scales the second texture by the light from stage 0, which arrives as D3DTA_CURRENT. Alpha
      // comes from this second texture alone, replacing what stage 0 selected.
      d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
      d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      break;
    default:
      break;
  }
  // Runs for every preset, including unknown ones, and so cancels an earlier SetTextureUVType.
  // Call that method after this one, not before.
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

// Takes a raw D3DTADDRESS value and applies it to U and V of stage 0 only. It lasts until the next
// SetTextureState.
void QUORVEX::SetTextureUVType(DWORD mode) {
  if (!m_Device) return;
  m_Device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
  m_Device->SetTextureStageState(0, D3DTSS_ADDRESSV, mode);
}

void QUORVEX::UserAlpha(int on) {
  if (m_Device) m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, static_cast<DWORD>(on));
}

// Zero turns culling on and drops clockwise faces, leaving counter-clockwise ones visible. Any
// other value draws both sides, as InitRenderState does at start.
void QUORVEX::UserCull(int off) {
  if (m_Device) m_Device->SetRenderState(D3DRS_CULLMODE, off == 0 ? D3DCULL_CW : D3DCULL_NONE);
}

// Sets a vertical field of view of 60 degrees, or 90 when wide is non-zero. At 800 x 600 the
// aspect is 1.333, so the horizontal view is about 75 or 106 degrees. The casts matter because
// integer division would give 1, and the back buffer height must not be zero.
void QUORVEX::SetCameraProj(int wide) {
  if (!m_Device) return;
  const float fov = wide == 0 ? 3.14159265358979f / 3.0f : 3.14159265358979f / 2.0f;
  const float aspect = static_cast<float>(m_BackBufferDesc.Width) /
                       static_cast<float>(m_BackBufferDesc.Height);
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, fov, aspect, m_NearPlane, m_FarPlane);
  m_Device->SetTransform(D3DTS_PROJECTION, &proj);
}

// Needs the back buffer size, clip planes and device caps to be filled in first. Without a device
// the member defaults are still set and S_OK is returned.
HRESULT QUORVEX::InitRenderState() {
  m_CameraZoom = 0.0f;
  m_CameraAngle[0] = m_CameraAngle[1] = m_CameraAngle[2] = 0.0f;
  m_CameraBaseUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  m_CameraUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  // Offset, eye and target agree: the eye (10, 0, 0) is the target at the origin plus this offset.
  m_CameraOffset = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  m_CameraEye = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  m_CameraAt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (m_Device) {
    IDirect3DDevice8* d = m_Device;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    d->SetTransform(D3DTS_WORLD, &world);
    const float aspect = static_cast<float>(m_BackBufferDesc.Width) /
                         static_cast<float>(m_BackBufferDesc.Height);
    D3DXMATRIX proj;
    // 1.0471976 is pi / 3, the same 60 degrees that SetCameraProj(0) gives.
    D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, aspect, m_NearPlane, m_FarPlane);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    D3DVIEWPORT8 viewport;
    viewport.X = 0;
    viewport.Y = 0;
    viewport.Width = m_BackBufferDesc.Width;
    viewport.Height = m_BackBufferDesc.Height;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    d->SetViewport(&viewport);
    D3DMATERIAL8 material;
    std::memset(&material, 0, sizeof(material));
    // The material only shows once lighting is enabled, since D3DRS_LIGHTING is turned off further
    // down.
    material.Diffuse = {0.5f, 0.5f, 0.5f, 0.8f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 0.8f};
    material.Specular = {0.9f, 0.9f, 0.9f, 0.0f};
    material.Emissive = {0.25f, 0.25f, 0.25f, 0.0f};
    material.Power = 0.0f;
    d->SetMaterial(&material);
  }
  // Only the members are set here; no fog render state is sent to the device.
  m_FogColor = 0;
  m_FogFormula = D3DFOG_LINEAR;
  m_TableFog = 0;
  m_FogStart = 0.0f;
  m_FogEnd = 1.0f;
  m_FogDensity = 0.0f;
  if (m_Device) {
    IDirect3DDevice8* d = m_Device;
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_AMBIENT, 0x7F7F7F7F);
    d->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Overrides the line above, as one state holds both choices. The 2 stored in m_ZBufferMode
    // below equals D3DZB_USEW.
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  }
  m_ZBufferMode = 2;
  m_Lighting = 0;
  m_Env = 0;
  if (m_Device) {
    IDirect3DDevice8* d = m_Device;
    d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  m_HasDot3 = (m_DeviceCaps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) ? 1 : 0;
  m_HasCubeMap = (m_DeviceCaps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) ? 1 : 0;
  // Table fog needs the table capability and also W or Z fog. FOGTABLE alone gives 0, FOGTABLE
  // with ZFOG gives 1. This replaces the 0 stored earlier.
  m_TableFog = ((m_DeviceCaps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) &&
                (m_DeviceCaps.RasterCaps & (D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG)))
                   ? 1
                   : 0;
  ControlTimer(TIMER_START);
  m_FrameKeyTime = ControlTimer(TIMER_RESET);
  // Makes the write to a plain float field atomic. Any access that can overlap it must go through
  // atomic_ref too.
  std::atomic_ref<float>(m_FlipTime).store(ControlTimer(TIMER_GETAPPTIME));
  return S_OK;
}
