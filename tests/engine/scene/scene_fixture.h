// Shared set-up of the scene-drawing tests: an initialised engine on the recording backend with the
// shared buffers made, and readers of what a recorded draw saw.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"

namespace enginetest {

// The render states and texture-stage states in force at each draw of a call log, replayed from
// the setters recorded before it on top of the values read when the log was cleared.
class StateReplay {
 public:
  StateReplay(IDirect3DDevice8* device, const std::vector<D3DRENDERSTATETYPE>& states,
              const std::vector<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>>& stageStates) {
    for (D3DRENDERSTATETYPE s : states) base_[s] = State(device, s);
    for (const auto& ss : stageStates) stageBase_[Key(ss.first, ss.second)] = StageState(device, ss.first, ss.second);
  }

  // The values at the n-th call named `draw` (DrawPrimitive, DrawIndexedPrimitive, ...).
  struct Snapshot {
    std::map<DWORD, DWORD> render;
    std::map<DWORD, DWORD> stage;
    std::map<DWORD, const void*> textures;
    DWORD Render(D3DRENDERSTATETYPE s) const { return render.at(s); }
    DWORD Stage(DWORD stage_, D3DTEXTURESTAGESTATETYPE s) const { return stage.at(Key(stage_, s)); }
    const void* Texture(DWORD stage_) const {
      auto it = textures.find(stage_);
      return it == textures.end() ? nullptr : it->second;
    }
  };

  std::vector<Snapshot> AtDraws(const std::vector<qv::rec::Call>& calls, const std::string& prefix = "Draw") const {
    std::vector<Snapshot> out;
    Snapshot now{base_, stageBase_, {}};
    for (const qv::rec::Call& c : calls) {
      if (c.name == "SetRenderState" && c.args.size() >= 2) {
        now.render[c.args[0]] = c.args[1];
      } else if (c.name == "SetTextureStageState" && c.args.size() >= 3) {
        now.stage[Key(c.args[0], static_cast<D3DTEXTURESTAGESTATETYPE>(c.args[1]))] = c.args[2];
      } else if (c.name == "SetTexture" && !c.args.empty()) {
        now.textures[c.args[0]] = c.object;
      } else if (c.name.rfind(prefix, 0) == 0) {
        out.push_back(now);
      }
    }
    return out;
  }

  static DWORD Key(DWORD stage, D3DTEXTURESTAGESTATETYPE s) { return stage * 1000 + static_cast<DWORD>(s); }

 private:
  std::map<DWORD, DWORD> base_;
  std::map<DWORD, DWORD> stageBase_;
};

template <typename V>
std::vector<V> VerticesOf(const qv::rec::Call& draw) {
  std::vector<V> v(draw.vertices.size() / sizeof(V));
  if (!v.empty()) std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(V));
  return v;
}

inline float FloatArg(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class SceneTest : public EngineTest {
 protected:
  void StartEngine(SET_GAME settings = Settings(640, 480, 32, 1)) {
    ASSERT_TRUE(Init(settings));
    device_ = engine_->m_Device;
    engine_->InitMesh();
    qv::rec::ClearCalls(device_);
  }

  void TearDown() override {
    for (IDirect3DTexture8* t : ownTextures_)
      if (t) t->Release();
    ownTextures_.clear();
    ClearSlots();
    if (engine_->m_Device) {
      engine_->ReleaseMesh();
      engine_->Close();
      EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
    }
  }

  // A managed A8R8G8B8 texture of w x h whose texel (x, y) is texel(x, y).
  template <typename F>
  IDirect3DTexture8* MakeTexture(UINT w, UINT h, F texel) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    t->UnlockRect(0);
    ownTextures_.push_back(t);
    return t;
  }

  // Puts a texture into a slot of the engine's table; the fixture keeps the reference.
  void PutSlot(int slot, IDirect3DTexture8* t) { engine_->m_Textures[slot] = t; }
  void ClearSlots() {
    for (auto& t : engine_->m_Textures) t = nullptr;
  }

  std::vector<qv::rec::Call> Calls() { return qv::rec::Calls(device_); }
  std::vector<qv::rec::Call> Draws() { return qv::rec::CallsNamed(device_, "DrawPrimitive"); }

  IDirect3DDevice8* device_ = nullptr;
  std::vector<IDirect3DTexture8*> ownTextures_;
};

}  // namespace enginetest
