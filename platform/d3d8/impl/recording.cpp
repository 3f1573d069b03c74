// The recording backend: no GL; every resource lives in memory and the device keeps a call log.
#include "d3d8/recording.h"

#include <cstdio>

#include "d3d8/impl/objects.h"

namespace qv::d3d {

namespace {

// Adds only the call log to DeviceImpl. It is created with the device, so that even the first
// calls made on it can be logged.
class RecordingDevice final : public DeviceImpl {
 public:
  RecordingDevice(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags)
      : DeviceImpl(d3d, adapter, type, focus, flags) {
    m_Log = std::make_unique<std::vector<qv::rec::Call>>();
  }
};



}  // namespace

// Gives null for a null pointer as well as for a device of another class, so callers need a single
// check.
DeviceImpl* AsDevice(IDirect3DDevice8* device) { return dynamic_cast<DeviceImpl*>(device); }

DeviceImpl* CreateRecordingDevice(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags) {
  return new RecordingDevice(d3d, adapter, type, focus, flags);
}

}  // namespace qv::d3d

namespace qv::rec {


// Runs the current vertex shader on one vertex. It answers false, leaving out untouched, when the
// handle has no record or the record has no function. The vertex must hold all the bytes that the
// record's layout reads.
bool ShadeVertex(IDirect3DDevice8* device, const void* vertex, qv::vs::Outputs* out) {
  qv::d3d::DeviceImpl* d = qv::d3d::AsDevice(device);
  if (!d || !vertex || !out) return false;
  std::lock_guard<std::recursive_mutex> lock(d->Mutex());
  const qv::d3d::VertexShaderRecord* r = d->VertexShader(d->State().vertexShader);
  if (!r || !r->hasFunction) return false;
  float inputs[16][4];
  qv::vs::ReadInputs(r->layout, static_cast<const BYTE*>(vertex), inputs);
  // The constants are read in place as rows of four floats, not copied, so the mutex has to stay
  // held until Run returns.
  qv::vs::Run(r->program, inputs, reinterpret_cast<const float(*)[4]>(d->State().vsConstants.data()), out);
  return true;
}

// Hands out the live log, not a copy: ClearCalls empties it under the caller. The static empty
// vector gives the failure cases something that outlives the call.
const std::vector<Call>& Calls(IDirect3DDevice8* device) {
  static const std::vector<Call> kEmpty;
  qv::d3d::DeviceImpl* d = qv::d3d::AsDevice(device);
  if (!d || !d->Log()) return kEmpty;
  return *d->Log();
}

namespace {
// Whole names are compared, so SetVertexShaderConstant, which is not in the list, is kept by
// CallNames even without states.
bool IsStateCall(const std::string& n) {
  static const char* kStates[] = {"SetRenderState", "SetTextureStageState", "SetTransform", "MultiplyTransform",
                                  "SetTexture", "SetStreamSource", "SetIndices", "SetVertexShader",
                                  "SetPixelShader", "SetViewport", "SetMaterial", "SetLight", "LightEnable"};
  for (const char* s : kStates)
    if (n == s) return true;
  return false;
}
}  // namespace

std::vector<std::string> CallNames(IDirect3DDevice8* device, bool withStates) {
  std::vector<std::string> out;
  for (const Call& c : Calls(device))
    if (withStates || !IsStateCall(c.name)) out.push_back(c.name);
  return out;
}

std::vector<Call> CallsNamed(IDirect3DDevice8* device, const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : Calls(device))
    if (c.name == name) out.push_back(c);
  return out;
}

void ClearCalls(IDirect3DDevice8* device) {
  qv::d3d::DeviceImpl* d = qv::d3d::AsDevice(device);
  if (d && d->Log()) {
    std::lock_guard<std::recursive_mutex> lock(d->Mutex());
    d->Log()->clear();
  }
}

// Arguments up to 65535 print in decimal and larger ones in hex, so 65536 becomes 0x10000. The
// result is added only when the call failed, as in " -> 0x8876086c" for D3DERR_INVALIDCALL.
std::string Describe(const Call& call) {
  std::string s = call.name + "(";
  char buf[32];
  for (size_t i = 0; i < call.args.size(); ++i) {
    snprintf(buf, sizeof buf, call.args[i] > 0xFFFF ? "0x%x" : "%u", call.args[i]);
    if (i) s += ", ";
    s += buf;
  }
  s += ")";
  if (FAILED(call.result)) {
    snprintf(buf, sizeof buf, " -> 0x%08x", unsigned(call.result));
    s += buf;
  }
  return s;
}

void SetCooperativeLevel(IDirect3DDevice8* device, HRESULT level) {
  qv::d3d::DeviceImpl* d = qv::d3d::AsDevice(device);
  if (!d) return;
  std::lock_guard<std::recursive_mutex> lock(d->Mutex());
  d->SetCooperative(level);
}

std::vector<LiveObject> LiveResources(IDirect3DDevice8* device) {
  qv::d3d::DeviceImpl* d = qv::d3d::AsDevice(device);
  if (!d) return {};
  return d->LiveObjects();
}

}  // namespace qv::rec
