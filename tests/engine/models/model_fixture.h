// Shared set-up of the model-renderer tests on the recording device: an initialised engine with
// its shared buffers, a camera at (0, 0, -50) looking along +z, and the draws read back from the
// call log with the render states, world transform and stage-0 texture in force at each draw.
#pragma once
#include <map>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/hand_model.h"

namespace modeltest {

struct Draw {
  std::string name;     // DrawIndexedPrimitive, DrawPrimitive
  int subset = -1;      // from the first index (four vertices per subset quad)
  UINT count = 0;       // primitives
  std::vector<RENDER_VERTEX> vertices;  // 36-byte draws: the referenced vertices
  std::vector<WORD> indices;
  D3DMATRIX world{};
  const void* texture0 = nullptr;
  const void* texture1 = nullptr;
  const void* stream = nullptr;
  DWORD fvf = 0;
  std::map<DWORD, DWORD> rs;
  DWORD State(D3DRENDERSTATETYPE s) const {
    auto it = rs.find(DWORD(s));
    return it == rs.end() ? 0xDEADBEEF : it->second;
  }
  BYTE Alpha0() const { return vertices.empty() ? 0 : BYTE(vertices[0].color >> 24); }
  BYTE Red0() const { return vertices.empty() ? 0 : BYTE(vertices[0].color >> 16); }
};

class ModelTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Init());
    q().InitMesh();
    IDirect3DDevice8* d = q().m_Device;
    D3DXVECTOR3 eye(0, 0, -50), at(0, 0, 0), up(0, 1, 0);
    q().m_CameraEye = eye;
    q().m_CameraAt = at;
    q().m_CameraUp = up;
    D3DXMATRIX view, proj;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 3.0f, 1.0f, 0.1f, 25000.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    q().GetCameraPlane(20000.0f);
    q().m_FrameKey = 0;
  }
  void TearDown() override {
    model_.reset();
    q().ReleaseMesh();
    q().Close();
  }
  QUORVEX& q() { return *engine_; }
  IDirect3DDevice8* dev() { return engine_->m_Device; }
  qvtest::HandModel& M(int keys = 40) {
    if (!model_) model_ = std::make_unique<qvtest::HandModel>(q(), keys);
    return *model_;
  }

  // Starts a fresh call log, remembering the render states the draws will be read against.
  void Mark() {
    base_.clear();
    for (DWORD s = 0; s < 210; ++s) {
      DWORD v = 0;
      if (SUCCEEDED(dev()->GetRenderState(D3DRENDERSTATETYPE(s), &v))) base_[s] = v;
    }
    qv::rec::ClearCalls(dev());
  }
  std::vector<Draw> Draws() {
    std::vector<Draw> out;
    std::map<DWORD, DWORD> rs = base_;
    D3DMATRIX world{};
    const void* tex0 = nullptr;
    const void* tex1 = nullptr;
    const void* stream = nullptr;
    for (const qv::rec::Call& c : qv::rec::Calls(dev())) {
      if (c.name == "SetRenderState") rs[c.args[0]] = c.args[1];
      if (c.name == "SetTransform" && c.args[0] == D3DTS_WORLD) world = c.matrix;
      if (c.name == "SetTexture" && c.args[0] == 0) tex0 = c.object;
      if (c.name == "SetTexture" && c.args[0] == 1) tex1 = c.object;
      if (c.name == "SetStreamSource" && c.args[0] == 0) stream = c.object;
      if (c.name != "DrawIndexedPrimitive" && c.name != "DrawPrimitive") continue;
      Draw d;
      d.name = c.name;
      d.rs = rs;
      d.world = world;
      d.texture0 = tex0;
      d.texture1 = tex1;
      d.stream = stream;
      d.fvf = c.fvf;
      d.count = c.args.size() > 4 ? c.args[4] : (c.args.size() > 2 ? c.args[2] : 0);
      if (c.name == "DrawPrimitive" && c.args.size() > 2) d.count = c.args[2];
      if (c.stride == sizeof(RENDER_VERTEX)) {
        d.vertices.resize(c.vertices.size() / sizeof(RENDER_VERTEX));
        if (!d.vertices.empty()) std::memcpy(d.vertices.data(), c.vertices.data(), d.vertices.size() * sizeof(RENDER_VERTEX));
      }
      d.indices.resize(c.indices.size() / 2);
      if (!d.indices.empty()) std::memcpy(d.indices.data(), c.indices.data(), d.indices.size() * 2);
      if (!d.indices.empty()) d.subset = d.indices[0] / 4;
      out.push_back(d);
    }
    return out;
  }
  size_t CallCount() { return qv::rec::Calls(dev()).size(); }
  // SetRenderState calls of one state in the log.
  int Sets(D3DRENDERSTATETYPE state) {
    int n = 0;
    for (const qv::rec::Call& c : qv::rec::Calls(dev())) n += c.name == "SetRenderState" && c.args[0] == DWORD(state);
    return n;
  }

  std::unique_ptr<qvtest::HandModel> model_;
  std::map<DWORD, DWORD> base_;
};

}  // namespace modeltest
