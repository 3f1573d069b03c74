/*
 * Plays one sound through a single reference-counted object that serves as graph builder, media
 * control and event queue. CreateFilterGraph makes it, a Render call loads the voice, and
 * QueryInterface hands out the other two views, which share its reference count. Control calls go
 * straight to the voice, and GetEvent polls it for completion.
 */
#include "media/dshow.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "media/audio.h"

const IID IID_IMediaControl = {0x56a868b1, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IMediaEventEx = {0x56a868c0, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

namespace qv::media {
namespace {

class Graph final : public IGraphBuilder, public IMediaControl, public IMediaEventEx {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each cast adjusts the pointer to the base asked for; storing plain `this` in the void
    // pointer would give callers the wrong function table.
    if (std::memcmp(&iid, &IID_IMediaControl, sizeof(IID)) == 0)
      *object = static_cast<IMediaControl*>(this);
    else if (std::memcmp(&iid, &IID_IMediaEventEx, sizeof(IID)) == 0)
      *object = static_cast<IMediaEventEx*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  HRESULT RenderFile(const char* file, const char*) override {
    if (!file) return E_POINTER;
    if (voice_.IsOpen()) return VFW_E_WRONG_STATE;
    if (voice_.OpenFile(file)) return S_OK;
    // A prefix test on the voice's error text: rewording that message to start differently would
    // turn "not found" into "cannot render".
    return voice_.Error().rfind("cannot read", 0) == 0 ? VFW_E_NOT_FOUND : VFW_E_CANNOT_RENDER;
  }
  HRESULT RenderMemory(const void* data, size_t size) override {
    if (!data || size == 0) return E_INVALIDARG;
    if (voice_.IsOpen()) return VFW_E_WRONG_STATE;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return voice_.OpenMemory(std::vector<uint8_t>(bytes, bytes + size)) ? S_OK : VFW_E_CANNOT_RENDER;
  }
  HRESULT Run() override {
    voice_.Run();
    return S_OK;
  }
  HRESULT Pause() override {
    // Pausing is the same as stopping here, so GetState never reports State_Paused.
    voice_.Stop();
    return S_OK;
  }
  HRESULT Stop() override {
    voice_.Stop();
    return S_OK;
  }
  HRESULT GetState(long, OAFilterState* state) override {
    if (!state) return E_POINTER;
    *state = voice_.IsRunning() ? State_Running : State_Stopped;
    return S_OK;
  }
  HRESULT GetEvent(long* code, LONG_PTR_T* param1, LONG_PTR_T* param2, long) override {
    if (!code || !param1 || !param2) return E_POINTER;
    // The timeout is ignored: without a completed sound the call returns at once.
    if (!voice_.TakeComplete()) return E_ABORT;
    *code = EC_COMPLETE;
    *param1 = S_OK;
    *param2 = 0;
    return S_OK;
  }
  HRESULT FreeEventParams(long, LONG_PTR_T, LONG_PTR_T) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
  SoundVoice voice_;
};

}  // namespace
}  // namespace qv::media

HRESULT CreateFilterGraph(IGraphBuilder** graph) {
  if (!graph) return E_POINTER;
  *graph = new qv::media::Graph();
  return S_OK;
}
