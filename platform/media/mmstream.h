// The multimedia stream the movie player reads: a movie file (or movie bytes in memory) whose
// primary video stream writes each frame into a DirectDraw surface through a stream sample,
// paced by the frames' timestamps on the process clock, and whose primary audio stream, when
// added with its default renderer, plays on the mixer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/ddraw.h"
#include "win32/types.h"

typedef LONGLONG STREAM_TIME;
typedef enum { STREAMTYPE_READ = 0 } STREAM_TYPE;
typedef enum { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 } STREAM_STATE;

#define AMMSF_ADDDEFAULTRENDERER 0x00000001
#define MS_S_ENDOFSTREAM ((HRESULT)0x00040052L)
#define MS_E_NOSTREAM ((HRESULT)0x80040052L)
#define MS_E_NOTRUNNING ((HRESULT)0x80040053L)
#define MS_E_NOTINIT ((HRESULT)0x80040055L)

extern const GUID MSPID_PrimaryVideo;
extern const GUID MSPID_PrimaryAudio;
extern const IID IID_IDirectDrawMediaStream;

struct IDirectDrawStreamSample {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Flags 0: waits until the next frame is due, then writes it into the sample's rectangle of
  // its surface (clipped to the surface). S_OK, MS_S_ENDOFSTREAM after the last frame,
  // MS_E_NOTRUNNING when the stream is stopped, E_FAIL when the frame does not decode.
  virtual HRESULT Update(DWORD flags, HANDLE event, void* apc, uintptr_t apcData) = 0;
  virtual HRESULT GetSurface(IDirectDrawSurface** surface, RECT* clipped) = 0;

 protected:
  virtual ~IDirectDrawStreamSample() = default;
};

struct IMediaStream {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // IID_IDirectDrawMediaStream on the video stream.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;

 protected:
  virtual ~IMediaStream() = default;
};

struct IDirectDrawMediaStream {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The movie's frame: dwWidth, dwHeight (and the stream's chosen format, A8R8G8B8, until a
  // sample is made on a surface of another format).
  virtual HRESULT GetFormat(LPDDSURFACEDESC current, void* palette, LPDDSURFACEDESC desired, DWORD* flags) = 0;
  // A sample writing into `rect` of `surface` (null: the whole surface); the rectangle is clipped
  // to the surface. Frames are converted to the surface's format.
  virtual HRESULT CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                               IDirectDrawStreamSample** sample) = 0;

 protected:
  virtual ~IDirectDrawMediaStream() = default;
};

struct IAMMultiMediaStream {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Initialize(STREAM_TYPE type, DWORD flags, void* graph) = 0;
  // MSPID_PrimaryVideo (the DirectDraw object may be null) or MSPID_PrimaryAudio (with
  // AMMSF_ADDDEFAULTRENDERER the sound plays). Before OpenFile.
  virtual HRESULT AddMediaStream(void* streamObject, const GUID* purpose, DWORD flags, IMediaStream** stream) = 0;
  // A movie file (Windows-style path; the name as the caller has it, not wide text) or a movie
  // held in memory (an archive entry: no temporary file). E_FAIL when it does not open.
  virtual HRESULT OpenFile(const char* file, DWORD flags) = 0;
  virtual HRESULT OpenMemory(const void* data, size_t size, DWORD flags) = 0;
  virtual HRESULT GetMediaStream(const GUID& purpose, IMediaStream** stream) = 0;
  virtual HRESULT Seek(STREAM_TIME time) = 0;  // 0: back to the first frame
  virtual HRESULT SetState(STREAM_STATE state) = 0;
  virtual HRESULT GetState(STREAM_STATE* state) = 0;

 protected:
  virtual ~IAMMultiMediaStream() = default;
};

HRESULT CreateMultiMediaStream(IAMMultiMediaStream** stream);
