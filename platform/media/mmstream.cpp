/*
 * Plays a Movie through multimedia stream interfaces. The order is Initialize, AddMediaStream for
 * video and, if wanted, sound, then OpenFile or OpenMemory, then SetState to run. The video stream
 * makes samples bound to a caller's surface, and each Update has the movie write its next frame
 * there. All but the sound stream share one Core, which holds the movie and the flags that enforce
 * this order. Samples may outlive the main stream, whose last Release closes the movie for them.
 */
#include "media/mmstream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "media/convert.h"
#include "media/movie.h"

const GUID MSPID_PrimaryVideo = {0xa35ff56a, 0x9fda, 0x11d0, {0x8f, 0xdf, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0x9d}};
const GUID MSPID_PrimaryAudio = {0xa35ff56b, 0x9fda, 0x11d0, {0x8f, 0xdf, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0x9d}};
const IID IID_IDirectDrawMediaStream = {0xf4104fce, 0x9a70, 0x11d0, {0x8f, 0xde, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0x9d}};

namespace qv::media {
namespace {

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// What the stream, its video stream and its samples share.
struct Core {
  Movie movie;
  // Set by Initialize; adding streams and opening are refused until then.
  bool initialised = false;
  bool videoAdded = false;
  // Read when the movie is opened, so the sound stream has to be added before that.
  bool soundAdded = false;
  // Follows the result of the latest open call and is cleared when the main stream goes away;
  // Update, GetFormat, Seek and SetState depend on it.
  bool opened = false;
};

class Sample final : public IDirectDrawStreamSample {
 public:
  Sample(std::shared_ptr<Core> core, IDirectDrawSurface* surface, RECT rect)
      : core_(std::move(core)), surface_(surface), rect_(rect) {
    // The sample holds its own reference, so the caller may release the surface while the sample
    // still writes to it.
    surface_->AddRef();
  }
  ~Sample() override { surface_->Release(); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Works synchronously: the flags, event and callback arguments are ignored, and the result is
  // known on return.
  HRESULT Update(DWORD, HANDLE, void*, uintptr_t) override {
    if (!core_->opened) return MS_E_NOTINIT;
    if (!core_->movie.IsRunning()) return MS_E_NOTRUNNING;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    RECT r = rect_;
    if (surface_->Lock(&r, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) return E_FAIL;
    FrameTarget target;
    target.bits = static_cast<uint8_t*>(desc.lpSurface);
    target.pitch = desc.lPitch;
    // The size comes from the rectangle, since Lock returns a pointer to its corner but describes
    // the whole surface. {10, 20, 330, 260} gives a target of 320 x 240.
    target.width = r.right - r.left;
    target.height = r.bottom - r.top;
    target.format = desc.dwFormat;
    Movie::Result result = core_->movie.NextFrame(target);
    // Unlocked before the result is examined, so that no outcome leaves the surface locked; a
    // locked one would refuse the next Update and any Blt.
    surface_->Unlock(nullptr);
    switch (result) {
      case Movie::Result::kFrame: return S_OK;
      case Movie::Result::kEnd: return MS_S_ENDOFSTREAM;
      default: return E_FAIL;
    }
  }
  HRESULT GetSurface(IDirectDrawSurface** surface, RECT* clipped) override {
    if (surface) {
      *surface = surface_;
      // The caller receives a reference of its own and has to release it.
      surface_->AddRef();
    }
    if (clipped) *clipped = rect_;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Core> core_;
  IDirectDrawSurface* surface_;
  RECT rect_;
};

class VideoStream final : public IMediaStream, public IDirectDrawMediaStream {
 public:
  explicit VideoStream(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!SameGuid(iid, IID_IDirectDrawMediaStream)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectDrawMediaStream*>(this);
    return S_OK;
  }
  HRESULT GetFormat(LPDDSURFACEDESC current, void*, LPDDSURFACEDESC desired, DWORD* flags) override {
    if (!core_->opened) return MS_E_NOTINIT;
    // Both descriptions, each optional, get the same answer. The format named is not binding:
    // Update passes the surface's actual format to the movie.
    for (LPDDSURFACEDESC d : {current, desired}) {
      if (!d) continue;
      std::memset(d, 0, sizeof *d);
      d->dwSize = sizeof *d;
      d->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
      d->dwWidth = static_cast<DWORD>(core_->movie.Width());
      d->dwHeight = static_cast<DWORD>(core_->movie.Height());
      d->dwFormat = kFmtA8R8G8B8;
    }
    if (flags) *flags = 0;
    return S_OK;
  }
  HRESULT CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD, IDirectDrawStreamSample** sample) override {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    if (!surface) return E_INVALIDARG;  // samples without a surface of their own are not made
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface->GetSurfaceDesc(&desc) != DD_OK || FormatBytes(desc.dwFormat) == 0) return E_INVALIDARG;
    const LONG w = static_cast<LONG>(desc.dwWidth), h = static_cast<LONG>(desc.dwHeight);
    RECT r = rect ? *rect : RECT{0, 0, w, h};
    // A rectangle reaching past the surface (a movie larger than the caller's surface) is cut to it.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    // A rectangle of {0, 0, 800, 600} on a 640 x 480 surface becomes {0, 0, 640, 480}.
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    // A rectangle wholly outside ends up empty or inverted: {700, 0, 800, 100} on a width of 640
    // gets right 640, left of 700.
    if (r.right <= r.left || r.bottom <= r.top) return E_INVALIDARG;
    *sample = new Sample(core_, surface, r);
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Core> core_;
};

// A handle without functions of its own; whether sound plays is decided by the soundAdded flag in
// the Core.
class SoundStream final : public IMediaStream {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class MultiMediaStream final : public IAMMultiMediaStream {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      // Has to happen before the delete, which drops this object's hold on the Core. Samples and
      // video streams may keep the Core alive, and clearing `opened` makes their later calls
      // return MS_E_NOTINIT.
      core_->movie.Stop();
      core_->movie.Close();  // samples still held see a closed movie
      core_->opened = false;
      delete this;
    }
    return left;
  }
  HRESULT Initialize(STREAM_TYPE type, DWORD, void* graph) override {
    if (type != STREAMTYPE_READ || graph) return E_INVALIDARG;
    core_->initialised = true;
    return S_OK;
  }
  HRESULT AddMediaStream(void*, const GUID* purpose, DWORD flags, IMediaStream** stream) override {
    if (stream) *stream = nullptr;
    if (!core_->initialised) return MS_E_NOTINIT;
    // Adding a stream after opening is refused because the movie has already been told whether to
    // play sound.
    if (!purpose || core_->opened) return E_INVALIDARG;
    if (SameGuid(*purpose, MSPID_PrimaryVideo)) {
      core_->videoAdded = true;
      if (stream) *stream = static_cast<IMediaStream*>(new VideoStream(core_));
      return S_OK;
    }
    if (SameGuid(*purpose, MSPID_PrimaryAudio)) {
      // Without the default renderer flag the sound stream is still accepted, but the movie is
      // opened without sound.
      core_->soundAdded = (flags & AMMSF_ADDDEFAULTRENDERER) != 0;
      if (stream) *stream = new SoundStream();
      return S_OK;
    }
    return MS_E_NOSTREAM;
  }
  HRESULT OpenFile(const char* file, DWORD) override {
    if (!core_->initialised || !core_->videoAdded) return MS_E_NOTINIT;
    if (!file) return E_POINTER;
    // A failed open also clears `opened`, so a stream that was open before then answers
    // MS_E_NOTINIT.
    core_->opened = core_->movie.OpenFile(file, core_->soundAdded);
    return core_->opened ? S_OK : E_FAIL;
  }
  HRESULT OpenMemory(const void* data, size_t size, DWORD) override {
    if (!core_->initialised || !core_->videoAdded) return MS_E_NOTINIT;
    if (!data || size == 0) return E_INVALIDARG;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may free its buffer after the call.
    core_->opened = core_->movie.OpenMemory(std::vector<uint8_t>(bytes, bytes + size), core_->soundAdded);
    return core_->opened ? S_OK : E_FAIL;
  }
  // Makes a new VideoStream on the shared Core at each call, for the caller to release. Sound is
  // not handed out here, even if added.
  HRESULT GetMediaStream(const GUID& purpose, IMediaStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    if (SameGuid(purpose, MSPID_PrimaryVideo) && core_->videoAdded) {
      *stream = static_cast<IMediaStream*>(new VideoStream(core_));
      return S_OK;
    }
    return MS_E_NOSTREAM;
  }
  HRESULT Seek(STREAM_TIME time) override {
    if (!core_->opened) return MS_E_NOTINIT;
    // The only position supported is the start, reached by rewinding.
    if (time != 0) return E_NOTIMPL;
    return core_->movie.Rewind() ? S_OK : E_FAIL;
  }
  HRESULT SetState(STREAM_STATE state) override {
    if (!core_->opened) return MS_E_NOTINIT;
    // Any state other than STREAMSTATE_RUN stops the movie.
    if (state == STREAMSTATE_RUN)
      core_->movie.Run();
    else
      core_->movie.Stop();
    return S_OK;
  }
  HRESULT GetState(STREAM_STATE* state) override {
    if (!state) return E_POINTER;
    *state = core_->movie.IsRunning() ? STREAMSTATE_RUN : STREAMSTATE_STOP;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace
}  // namespace qv::media

// The stream starts with one reference for the caller and an empty Core, so Initialize has to come
// next.
HRESULT CreateMultiMediaStream(IAMMultiMediaStream** stream) {
  if (!stream) return E_POINTER;
  *stream = new qv::media::MultiMediaStream();
  return S_OK;
}
