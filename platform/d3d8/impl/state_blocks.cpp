// State blocks: recorded (BeginStateBlock .. EndStateBlock) or made from the current state
// (CreateStateBlock), captured and applied on the device's own state vector. Both backends read
// that vector at each draw, so applying a block needs nothing from them.
#include <initializer_list>

#include "d3d8/impl/objects.h"

namespace qv::d3d {

// Holds the device mutex until the enclosing scope ends. The mutex is recursive, so a method that
// holds it can call another locking method on the same thread.
#define QV_DEVICE_LOCK() std::lock_guard<std::recursive_mutex> qv_device_lock_(m_Mutex)

namespace {

// Render states that belong to the pixel pipeline.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,        D3DRS_FILLMODE,         D3DRS_SHADEMODE,       D3DRS_LINEPATTERN,
    D3DRS_ZWRITEENABLE,   D3DRS_ALPHATESTENABLE,  D3DRS_LASTPIXEL,       D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,      D3DRS_ZFUNC,            D3DRS_ALPHAREF,        D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,   D3DRS_FOGSTART,         D3DRS_FOGEND,          D3DRS_FOGDENSITY,
    D3DRS_ALPHABLENDENABLE, D3DRS_EDGEANTIALIAS,  D3DRS_ZBIAS,           D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,    D3DRS_STENCILZFAIL,     D3DRS_STENCILPASS,     D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,     D3DRS_STENCILMASK,      D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,          D3DRS_WRAP1,            D3DRS_WRAP2,           D3DRS_WRAP3,
    D3DRS_WRAP4,          D3DRS_WRAP5,            D3DRS_WRAP6,           D3DRS_WRAP7,
    D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,
};

// Render states that belong to the vertex pipeline.
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_SHADEMODE,       D3DRS_SPECULARENABLE,  D3DRS_CULLMODE,       D3DRS_FOGENABLE,
    D3DRS_FOGCOLOR,        D3DRS_FOGTABLEMODE,    D3DRS_FOGSTART,       D3DRS_FOGEND,
    D3DRS_FOGDENSITY,      D3DRS_RANGEFOGENABLE,  D3DRS_AMBIENT,        D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,   D3DRS_CLIPPING,        D3DRS_LIGHTING,       D3DRS_NORMALIZENORMALS,
    D3DRS_LOCALVIEWER,     D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE, D3DRS_SOFTWAREVERTEXPROCESSING, D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,    D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK, D3DRS_PATCHEDGESTYLE,
    D3DRS_PATCHSEGMENTS,   D3DRS_POINTSIZE_MAX,   D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_TWEENFACTOR,
    D3DRS_POSITIONORDER,   D3DRS_NORMALORDER,
};

// Stage states of the vertex pipeline; every other stage state belongs to the pixel pipeline.
constexpr D3DTEXTURESTAGESTATETYPE kVertexStageStates[] = {D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS};

// Points a slot at another texture and moves the slot's internal reference with it. The new
// reference is taken before the old one is dropped, and an unchanged pointer leaves the counts
// alone. A null texture empties the slot.
void SetTextureRef(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture) {
  if (slot == texture) return;
  if (texture) AsTexture(texture)->InternalAddRef();
  if (slot) AsTexture(slot)->InternalRelease();
  slot = texture;
}

// The copy at the end runs even when the buffer is the same, because the stride may differ.
// Reference counts change only with the buffer.
void SetStreamRef(StreamSlot& slot, const StreamSlot& from) {
  if (slot.buffer != from.buffer) {
    if (from.buffer) AsVertexBuffer(from.buffer)->InternalAddRef();
    if (slot.buffer) AsVertexBuffer(slot.buffer)->InternalRelease();
  }
  slot = from;
}

// Follows the same order as SetTextureRef: add, release, then store, with null emptying the slot.
void SetIndexRef(IDirect3DIndexBuffer8*& slot, IDirect3DIndexBuffer8* buffer) {
  if (slot == buffer) return;
  if (buffer) AsIndexBuffer(buffer)->InternalAddRef();
  if (slot) AsIndexBuffer(slot)->InternalRelease();
  slot = buffer;
}

}  // namespace

// Bit 0 tells a created shader from an FVF, and the remaining bits are a slot number counted from
// 1. Handle 5 gives 5 >> 1 = 2 and looks at m_VertexShaders[1]; handle 1 gives 0 and is refused. A
// null entry in the table is also refused.
bool DeviceImpl::ValidVertexShader(DWORD handle) const {
  if ((handle & 1) == 0) return true;  // an FVF
  size_t i = handle >> 1;
  return i > 0 && i <= m_VertexShaders.size() && m_VertexShaders[i - 1] != nullptr;
}

// Copies the parts of the state `which` holds from `from` to `to`, keeping the internal
// references of bindings. `capture`: `to` is the block's copy (lights the device lacks are left
// out of it); otherwise `to` is the device's state.
void DeviceImpl::CopyBlockState(const StateBlock& which, const DeviceState& from, DeviceState& to, bool capture) {
  // The lists are walked here, not the bitsets, so ListMembers must have run first or these states
  // would be passed over. The flags and the light sets are read directly from the block.
  const StateBlock::Members& m = which.members;
  for (uint16_t i : m.renderStates) to.renderStates[i] = from.renderStates[i];
  // Undoes the packing of ListMembers: an entry of 2 * D3DTSS_MAX_STATE + 5 gives stage 2, type 5.
  for (uint16_t i : m.stageStates) {
    const UINT stage = i / D3DTSS_MAX_STATE, type = i % D3DTSS_MAX_STATE;
    to.stageStates[stage][type] = from.stageStates[stage][type];
  }
  for (uint8_t s : m.textures) SetTextureRef(to.textures[s], from.textures[s]);
  for (uint16_t i : m.transforms) to.transforms[i] = from.transforms[i];
  for (uint8_t i : m.clipPlanes) to.clipPlanes[i] = from.clipPlanes[i];
  for (uint8_t i : m.vsConstants) to.vsConstants[i] = from.vsConstants[i];
  for (uint8_t i : m.streams) SetStreamRef(to.streams[i], from.streams[i]);
  // The base vertex index has no flag of its own; it travels with the index buffer, since
  // SetIndices sets the two together.
  if (which.indices) {
    SetIndexRef(to.indices, from.indices);
    to.baseVertexIndex = from.baseVertexIndex;
  }
  if (which.viewport) to.viewport = from.viewport;
  if (which.material) to.material = from.material;
  if (which.pixelShader) to.pixelShader = from.pixelShader;
  if (which.vertexShader) {
    // A shader deleted since the block took its handle is not applied.
    if (capture || ValidVertexShader(from.vertexShader)) to.vertexShader = from.vertexShader;
  }
  // Indexing the map creates a missing light with enabled FALSE, so copying parameters alone does
  // not switch a light on. Nothing is erased from `to`: a light captured earlier keeps its old
  // values when `from` no longer has it.
  for (DWORD index : which.lights) {
    auto it = from.lights.find(index);
    if (it != from.lights.end()) to.lights[index].light = it->second.light;
  }
  // Runs after the parameters are copied, so a light in both sets already has its slot and real
  // parameters here. The branch that makes a slot serves lights of which the block holds just the
  // enable flag.
  for (DWORD index : which.lightEnables) {
    auto it = from.lights.find(index);
    if (it == from.lights.end()) continue;
    auto dst = to.lights.find(index);
    if (dst == to.lights.end()) {
      LightSlot slot;
      if (!capture) {  // as LightEnable: a light never set becomes the default white directional light
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.f, 1.f, 1.f, 0.f};
        slot.light.Direction = {0.f, 0.f, 1.f};
      }
      dst = to.lights.emplace(index, slot).first;
    }
    dst->second.enabled = it->second.enabled;
  }
}

// Fills the block's values from the device's current state. With allLights, the device's present
// lights first join the block's sets; the sets only grow, so a light seen in one capture stays a
// member for later ones. They are not part of Members, so the lists need no rebuilding.
void DeviceImpl::CaptureInto(StateBlock& block) {
  if (block.allLights) {
    for (const auto& [index, slot] : m_State.lights) {
      block.lights.insert(index);
      block.lightEnables.insert(index);
    }
  }
  CopyBlockState(block, m_State, block.values, true);
}

// Drops the references the block owns. It visits each slot, not just the members, because a slot
// that was never filled is null and passes through the helpers unchanged. StateBlock has no
// destructor that does this, so call it before a block is destroyed.
void DeviceImpl::ReleaseBlock(StateBlock& block) {
  for (auto& t : block.values.textures) SetTextureRef(t, nullptr);
  for (auto& s : block.values.streams) SetStreamRef(s, StreamSlot{});
  SetIndexRef(block.values.indices, nullptr);
}

// References are released before the map is cleared, since clearing destroys the blocks and their
// pointers. A recording in progress is released and dropped as well.
void DeviceImpl::ReleaseStateBlocks() {
  for (auto& [token, block] : m_StateBlocks) ReleaseBlock(*block);
  m_StateBlocks.clear();
  if (m_RecordingBlock) ReleaseBlock(*m_RecordingBlock);
  m_RecordingBlock.reset();
}

// A non-null m_RecordingBlock is what marks recording. A second call is refused and leaves the
// open recording untouched.
HRESULT DeviceImpl::BeginStateBlock() {
  QV_DEVICE_LOCK();
  HRESULT hr = m_RecordingBlock ? D3DERR_INVALIDCALL : D3D_OK;
  if (SUCCEEDED(hr)) m_RecordingBlock = std::make_unique<StateBlock>();
  if (m_Log) {
    qv::rec::Call c;
    c.name = "BeginStateBlock";
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

// A null `token` is refused without ending the recording, so the caller can try again.
HRESULT DeviceImpl::EndStateBlock(DWORD* token) {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  if (!token || !m_RecordingBlock) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *token = m_NextStateBlock++;
    // The membership is settled now, so the lists can be made. The move that follows leaves
    // m_RecordingBlock null, which ends recording.
    m_RecordingBlock->ListMembers();
    m_StateBlocks[*token] = std::move(m_RecordingBlock);
  }
  if (m_Log) {
    qv::rec::Call c;
    c.name = "EndStateBlock";
    // Reads the token only on success, because a refused call may have come with a null pointer.
    c.args = {SUCCEEDED(hr) ? *token : 0};
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

// Chooses the members by type, lists them, then captures the current state into the block. Once
// `token` is known to be non-null it is zeroed, so a refused call leaves 0 there.
HRESULT DeviceImpl::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
  QV_DEVICE_LOCK();
  if (!token) return D3DERR_INVALIDCALL;
  *token = 0;
  if (m_RecordingBlock) return D3DERR_INVALIDCALL;
  if (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
  auto block = std::make_unique<StateBlock>();
  StateBlock& b = *block;
  if (type == D3DSBT_ALL) {
    b.renderStates.set();
    for (auto& s : b.stageStates) s.set();
    b.transforms.set();
    b.clipPlanes.set();
    b.textures.set();
    b.streams.set();
    b.vsConstants.set();
    b.allLights = true;
    b.viewport = b.material = b.indices = b.vertexShader = b.pixelShader = true;
  } else if (type == D3DSBT_PIXELSTATE) {
    for (D3DRENDERSTATETYPE r : kPixelRenderStates) b.renderStates.set(r);
    // Takes every stage state and then removes the vertex pipeline's. Bound textures are not part
    // of this kind of block.
    for (auto& s : b.stageStates) {
      s.set();
      for (D3DTEXTURESTAGESTATETYPE t : kVertexStageStates) s.reset(t);
    }
    b.pixelShader = true;
  } else {
    // Shade mode and fog start, end and density are in both tables, so pixel and vertex blocks
    // each save and restore them.
    for (D3DRENDERSTATETYPE r : kVertexRenderStates) b.renderStates.set(r);
    for (auto& s : b.stageStates)
      for (D3DTEXTURESTAGESTATETYPE t : kVertexStageStates) s.set(t);
    b.vsConstants.set();
    b.allLights = true;
    b.vertexShader = true;
  }
  // Must come before CaptureInto: with empty lists the capture would skip the render states, stage
  // states and constants.
  b.ListMembers();
  CaptureInto(b);
  *token = m_NextStateBlock++;
  m_StateBlocks[*token] = std::move(block);
  if (m_Log) {
    qv::rec::Call c;
    c.name = "CreateStateBlock";
    c.args = {DWORD(type), *token};
    Record(std::move(c));
  }
  return D3D_OK;
}

// Refreshes the values of an existing block without changing which states it holds, apart from
// lights added through allLights. It is refused while another block is being recorded.
HRESULT DeviceImpl::CaptureStateBlock(DWORD token) {
  QV_DEVICE_LOCK();
  auto it = m_StateBlocks.find(token);
  HRESULT hr = (it == m_StateBlocks.end() || m_RecordingBlock) ? D3DERR_INVALIDCALL : D3D_OK;
  if (SUCCEEDED(hr)) CaptureInto(*it->second);
  if (m_Log) {
    qv::rec::Call c;
    c.name = "CaptureStateBlock";
    c.args = {token};
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::ApplyStateBlock(DWORD token) {
  QV_DEVICE_LOCK();
  auto it = m_StateBlocks.find(token);
  HRESULT hr = (it == m_StateBlocks.end() || m_RecordingBlock) ? D3DERR_INVALIDCALL : D3D_OK;
  if (SUCCEEDED(hr)) {
    // The block is only read, and the device takes its own references to the bindings, so the same
    // block can be applied again or deleted afterwards.
    const StateBlock& b = *it->second;
    CopyBlockState(b, b.values, m_State, false);
  }
  if (m_Log) {
    qv::rec::Call c;
    c.name = "ApplyStateBlock";
    c.args = {token};
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

// Unlike capturing and applying, deleting is allowed during a recording. The references must go
// before the map entry, because erasing it destroys the block.
HRESULT DeviceImpl::DeleteStateBlock(DWORD token) {
  QV_DEVICE_LOCK();
  auto it = m_StateBlocks.find(token);
  HRESULT hr = it == m_StateBlocks.end() ? D3DERR_INVALIDCALL : D3D_OK;
  if (SUCCEEDED(hr)) {
    ReleaseBlock(*it->second);
    m_StateBlocks.erase(it);
  }
  if (m_Log) {
    qv::rec::Call c;
    c.name = "DeleteStateBlock";
    c.args = {token};
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

}  // namespace qv::d3d
