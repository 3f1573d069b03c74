// DirectShow, as far as the music and sound channels use it: a filter graph that plays one MP3
// or WAV file (told apart by its bytes), its media control and its event queue. Each graph is
// an independent voice on the mixer (media/audio.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "win32/types.h"

typedef intptr_t LONG_PTR_T;
typedef long OAFilterState;
#define State_Stopped 0
#define State_Paused 1
#define State_Running 2

// Events.
#define EC_COMPLETE 0x01
// GetEvent with nothing pending.
#ifndef E_ABORT
#define E_ABORT ((HRESULT)0x80004004L)
#endif
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216L)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227L)

extern const IID IID_IMediaControl;
extern const IID IID_IMediaEventEx;

struct IMediaControl {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(long msTimeout, OAFilterState* state) = 0;

 protected:
  virtual ~IMediaControl() = default;
};

struct IMediaEventEx {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Takes the next pending event; E_ABORT when none is pending within the timeout (only 0, no
  // waiting, is supported). EC_COMPLETE is queued once when the sound has played to its end.
  virtual HRESULT GetEvent(long* code, LONG_PTR_T* param1, LONG_PTR_T* param2, long msTimeout) = 0;
  virtual HRESULT FreeEventParams(long code, LONG_PTR_T param1, LONG_PTR_T param2) = 0;

 protected:
  virtual ~IMediaEventEx() = default;
};

struct IGraphBuilder {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Builds the graph for a sound file (a Windows-style path, the name as the caller has it).
  // VFW_E_NOT_FOUND when it cannot be read, VFW_E_CANNOT_RENDER when it is neither MP3 nor WAV.
  virtual HRESULT RenderFile(const char* file, const char* playList) = 0;
  // The same for a sound held in memory (an archive entry; no temporary file).
  virtual HRESULT RenderMemory(const void* data, size_t size) = 0;

 protected:
  virtual ~IGraphBuilder() = default;
};

HRESULT CreateFilterGraph(IGraphBuilder** graph);
