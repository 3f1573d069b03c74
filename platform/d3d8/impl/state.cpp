/*
 * Fills a device state vector with Direct3D 8's starting values, and turns a state block's
 * membership bitsets into index lists. The two jobs share no data: the first overwrites fields of
 * a DeviceState, the second reads the bitsets of the block it is called on and replaces that
 * block's lists. Code that copies by list sees a change to the bitsets only after the lists are
 * made again.
 */
#include "d3d8/impl/state.h"

namespace qv::d3d {

void SetDefaultStates(DeviceState& s, bool autoDepth, bool swvp) {
  auto& rs = s.renderStates;
  // Clears what an earlier use left behind; a render state not named below therefore starts at 0.
  rs.fill(0);
  rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Render states are DWORDs, so a float is stored by its bits: 1.0f becomes 0x3F800000, not 1.
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_SOFTWAREVERTEXPROCESSING] = swvp ? TRUE : FALSE;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = FloatBits(0.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONORDER] = D3DORDER_CUBIC;
  rs[D3DRS_NORMALORDER] = D3DORDER_LINEAR;

  for (UINT i = 0; i < kMaxStages; ++i) {
    auto& t = s.stageStates[i];
    t.fill(0);
    // Stage 0 alone is active; a disabled color operation ends the texture cascade, so stages 1 to
    // 7 have no effect until set.
    t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = i;
    t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  s.transforms.fill(identity);
  s.material = D3DMATERIAL8{};
  // Removes the entries rather than disabling them: an index missing from the map means a light
  // never set, which CopyBlockState skips.
  s.lights.clear();
  for (auto& p : s.clipPlanes) p = {0, 0, 0, 0};
  s.vertexShader = 0;
  s.pixelShader = 0;
  for (auto& c : s.vsConstants) c = {0, 0, 0, 0};
}

// Builds the lists in a fresh Members and moves it in, so a second call replaces the old lists
// instead of appending to them. The byte-sized lists suffice because their largest range is 96.
void StateBlock::ListMembers() {
  Members m;
  for (size_t i = 0; i < renderStates.size(); ++i)
    if (renderStates.test(i)) m.renderStates.push_back(uint16_t(i));
  // Packs stage and type into one number; CopyBlockState splits it again with / and % by
  // D3DTSS_MAX_STATE, so both places must use the same formula.
  for (UINT st = 0; st < kMaxStages; ++st)
    for (size_t i = 0; i < D3DTSS_MAX_STATE; ++i)
      if (stageStates[st].test(i)) m.stageStates.push_back(uint16_t(st * D3DTSS_MAX_STATE + i));
  for (size_t i = 0; i < kMaxTransforms; ++i)
    if (transforms.test(i)) m.transforms.push_back(uint16_t(i));
  for (size_t i = 0; i < kMaxClipPlanes; ++i)
    if (clipPlanes.test(i)) m.clipPlanes.push_back(uint8_t(i));
  for (size_t i = 0; i < kMaxVsConstants; ++i)
    if (vsConstants.test(i)) m.vsConstants.push_back(uint8_t(i));
  for (size_t i = 0; i < kMaxStages; ++i)
    if (textures.test(i)) m.textures.push_back(uint8_t(i));
  for (size_t i = 0; i < kMaxStreams; ++i)
    if (streams.test(i)) m.streams.push_back(uint8_t(i));
  members = std::move(m);
}

}  // namespace qv::d3d
