// The lit-vertex draws of the effects read back from the recording device's call log: the
// vertices drawn, the render states and stage-0 addressing in force at each draw.
#pragma once
#include <cstring>
#include <map>
#include <vector>

#include "d3d8/recording.h"
#include "quorvex.h"

namespace effecttest {

struct LitDraw {
  D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
  UINT count = 0;
  std::vector<D3DLVERTEX> v;
  std::map<DWORD, DWORD> rs;
  DWORD addressU = 0, addressV = 0;
  const void* texture0 = nullptr;
  D3DMATRIX world{};
  DWORD State(D3DRENDERSTATETYPE s) const {
    auto it = rs.find(DWORD(s));
    return it == rs.end() ? 0xDEADBEEF : it->second;
  }
  D3DXVECTOR3 P(size_t i) const { return D3DXVECTOR3(v[i].x, v[i].y, v[i].z); }
};

// Every DrawPrimitive of 24-byte vertices since the log was cleared; `rs` starts from `base`.
inline std::vector<LitDraw> LitDraws(IDirect3DDevice8* d, std::map<DWORD, DWORD> rs = {}) {
  std::vector<LitDraw> out;
  DWORD u = 0, v = 0;
  const void* tex = nullptr;
  D3DMATRIX world{};
  for (const qv::rec::Call& c : qv::rec::Calls(d)) {
    if (c.name == "SetRenderState") rs[c.args[0]] = c.args[1];
    if (c.name == "SetTextureStageState" && c.args[0] == 0 && c.args[1] == D3DTSS_ADDRESSU) u = c.args[2];
    if (c.name == "SetTextureStageState" && c.args[0] == 0 && c.args[1] == D3DTSS_ADDRESSV) v = c.args[2];
    if (c.name == "SetTexture" && c.args[0] == 0) tex = c.object;
    if (c.name == "SetTransform" && c.args[0] == D3DTS_WORLD) world = c.matrix;
    if (c.name != "DrawPrimitive" || c.stride != sizeof(D3DLVERTEX)) continue;
    LitDraw l;
    l.type = D3DPRIMITIVETYPE(c.args[0]);
    l.count = c.args.size() > 2 ? c.args[2] : 0;
    l.v.resize(c.vertices.size() / sizeof(D3DLVERTEX));
    if (!l.v.empty()) std::memcpy(l.v.data(), c.vertices.data(), l.v.size() * sizeof(D3DLVERTEX));
    l.rs = rs;
    l.addressU = u;
    l.addressV = v;
    l.texture0 = tex;
    l.world = world;
    out.push_back(l);
  }
  return out;
}

}  // namespace effecttest
