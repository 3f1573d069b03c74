// The Direct3D application framework: device table, creation, reset, pause and error texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/display_modes.h"
#include "quorvex.h"
#include "win32/msgbox.h"

#ifndef D3DPMISCCAPS_NULLREFERENCE
// Supplies the capability bit when the included Direct3D headers lack it, since InitEnvironment
// tests it before creating a device.
#define D3DPMISCCAPS_NULLREFERENCE 0x00001000L
#endif

// Holds the framework constructed last, or null once that object is destroyed.
RENDER_FRAMEWORK* g_Framework = nullptr;
// Nesting depth of PauseApp calls. It is a global, so every framework object shares one count, and
// zero means running.
int g_PauseCount = 0;
// Raised to 1 by ShowFrameworkError after a fatal message, provided there is a window to close.
int g_FrameworkCloseRequested = 0;

namespace qvcore {

// Fills the caller's list from scratch, so a list can be reused. Modes that fail to enumerate or
// are too small are skipped, and a format enters the list only through a mode that was recorded,
// apart from the desktop format.
void GatherModes(IDirect3D8* d3d, UINT adapter, D3DFORMAT desktopFormat, UINT minWidth,
                 UINT minHeight, ModeList* list) {
  list->modeCount = 0;
  list->formatCount = 0;
  // Index 0 must stay the desktop format even if no listed mode uses it: EnumerateDevices reads
  // slot 0 to decide whether a device can render in a window.
  list->formats[list->formatCount++] = desktopFormat;
  const UINT total = d3d->GetAdapterModeCount(adapter);
  for (UINT i = 0; i < total; ++i) {
    D3DDISPLAYMODE mode;
    if (FAILED(d3d->EnumAdapterModes(adapter, i, &mode))) continue;
    if (mode.Width < minWidth || mode.Height < minHeight) continue;
    bool listed = false;
    // Refresh rate is left out of the comparison, so 1024 x 768 at 60 Hz and at 75 Hz in one
    // format gives a single entry.
    for (int m = 0; m < list->modeCount; ++m) {
      const ModeEntry& e = list->modes[m];
      if (e.width == mode.Width && e.height == mode.Height && e.format == mode.Format) {
        listed = true;
        break;
      }
    }
    if (listed) continue;
    // Once the table is full, further new modes are dropped together with their formats, because
    // this skips the format step below.
    if (list->modeCount >= kMaxListedModes) continue;
    list->modes[list->modeCount++] = {mode.Width, mode.Height, mode.Format};
    bool formatListed = false;
    for (int f = 0; f < list->formatCount; ++f) {
      if (list->formats[f] == mode.Format) formatListed = true;
    }
    // A mode whose format finds no room here stays in the mode list, but EnumerateDevices then
    // finds no matching format and passes over it.
    if (!formatListed && list->formatCount < kMaxListedFormats) {
      list->formats[list->formatCount++] = mode.Format;
    }
  }
  std::qsort(list->modes, static_cast<size_t>(list->modeCount), sizeof(ModeEntry),
             RENDER_FRAMEWORK::CompareModes);
}

// Flags are tested from the most specific to the least. Every result is a string literal, so the
// caller never frees it, and an unmatched combination gives an empty string rather than null.
const char* VertexProcessingText(DWORD behavior, D3DDEVTYPE type) {
  const bool hal = type == D3DDEVTYPE_HAL;
  // The pure-device test must come before the plain hardware one: a pure device carries the
  // hardware flag too and would otherwise be reported as " (hw vp)".
  if ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (behavior & D3DCREATE_PUREDEVICE)) {
    return hal ? " (pure hw vp)" : " (simulated pure hw vp)";
  }
  if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) return hal ? " (hw vp)" : " (simulated hw vp)";
  if (behavior & D3DCREATE_MIXED_VERTEXPROCESSING) {
    return hal ? " (mixed vp)" : " (simulated mixed vp)";
  }
  if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) return " (sw vp)";
  return "";
}

}  // namespace qvcore

// Starts inactive, not ready and with no device, but with frame movement on. The depth and stencil
// minimums matter only once m_UseDepthBuffer is set, which must happen before EnumerateDevices
// runs.
RENDER_FRAMEWORK::RENDER_FRAMEWORK() {
  m_AdapterCount = 0;
  m_CurrentAdapter = 0;
  m_Windowed = 0;
  m_Active = 0;
  m_Ready = 0;
  m_HasFocus = 0;
  m_FrameMoving = 1;
  m_SingleStep = 0;
  std::memset(&m_PresentParams, 0, sizeof(m_PresentParams));
  m_Window = nullptr;
  m_FocusWindow = nullptr;
  m_SavedMenu = nullptr;
  m_Direct3D = nullptr;
  m_Device = nullptr;
  std::memset(&m_DeviceCaps, 0, sizeof(m_DeviceCaps));
  std::memset(&m_BackBufferDesc, 0, sizeof(m_BackBufferDesc));
  m_CreateFlags = 0;
  m_WindowStyle = 0;
  m_WindowBounds = RECT{0, 0, 0, 0};
  m_ClientRect = RECT{0, 0, 0, 0};
  m_Time = 0.0f;
  m_ElapsedTime = 0.0f;
  m_FPS = 0.0f;
  m_DeviceStats[0] = '\0';
  m_FrameStats[0] = '\0';
  m_WindowTitle = "Veltrane";
  m_UseDepthBuffer = 0;
  m_MinDepthBits = 16;
  m_MinStencilBits = 0;
  m_CreationWidth = 400;
  m_CreationHeight = 300;
  m_ShowCursorWhenFullscreen = 0;
  m_ClipCursorWhenFullscreen = 1;
  g_Framework = this;
}

RENDER_FRAMEWORK::~RENDER_FRAMEWORK() {
  // Clears the global only if it still points here, so destroying an older framework does not
  // unhook a newer one.
  if (g_Framework == this) g_Framework = nullptr;
}

// The default hooks succeed without doing anything, so a derived class overrides just what it
// needs. With this ConfirmDevice, EnumerateDevices keeps the first vertex-processing candidate for
// each format.
HRESULT RENDER_FRAMEWORK::ConfirmDevice(D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT RENDER_FRAMEWORK::InitScene() { return S_OK; }
HRESULT RENDER_FRAMEWORK::InitDeviceObjects() { return S_OK; }
HRESULT RENDER_FRAMEWORK::RestoreDeviceObjects() { return S_OK; }
HRESULT RENDER_FRAMEWORK::FrameMove() { return S_OK; }
HRESULT RENDER_FRAMEWORK::DrawScene() { return S_OK; }
HRESULT RENDER_FRAMEWORK::InvalidateDeviceObjects() { return S_OK; }
HRESULT RENDER_FRAMEWORK::DeleteDeviceObjects() { return S_OK; }
HRESULT RENDER_FRAMEWORK::FinalCleanup() { return S_OK; }

// Windows here have no menu bar and no style bits to switch: full screen is the window covering
// the desktop, which the window layer does itself. The menu handle is kept for the same contract.
HRESULT RENDER_FRAMEWORK::ApplyWindowStyle() {
  if (!m_Windowed) m_SavedMenu = nullptr;
  return S_OK;
}

// qsort callback over ModeEntry: format value descending, then width and height ascending. R5G6B5
// (23) therefore precedes X8R8G8B8 (22), and within one format 640 x 480 precedes 800 x 600.
int RENDER_FRAMEWORK::CompareModes(const void* a, const void* b) {
  const auto* ma = static_cast<const qvcore::ModeEntry*>(a);
  const auto* mb = static_cast<const qvcore::ModeEntry*>(b);
  const int32_t fa = static_cast<int32_t>(ma->format);
  const int32_t fb = static_cast<int32_t>(mb->format);
  if (fa > fb) return -1;
  if (fa < fb) return 1;
  if (ma->width < mb->width) return -1;
  if (ma->width > mb->width) return 1;
  if (ma->height < mb->height) return -1;
  if (ma->height > mb->height) return 1;
  return 0;
}

// Tries the candidates in table order and stores the first that meets the minimum bits and that
// the device accepts. On FALSE the output is left untouched. Needs m_Direct3D to be set.
BOOL RENDER_FRAMEWORK::PickDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType,
                                              D3DFORMAT targetFormat,
                                              D3DFORMAT* depthStencilFormat) {
  struct Candidate {
    D3DFORMAT format;
    bool allowed;
  };
  const DWORD depth = m_MinDepthBits;
  const DWORD stencil = m_MinStencilBits;
  // The minimums filter the table before the device is asked. With 16 depth bits and no stencil,
  // D16 is tried first and D15S1 is ruled out; with 16 depth and 8 stencil bits only D24S8
  // remains.
  const Candidate candidates[] = {
      {D3DFMT_D16, depth <= 16 && stencil == 0},
      {D3DFMT_D15S1, depth <= 15 && stencil <= 1},
      {D3DFMT_D24X8, depth <= 24 && stencil == 0},
      {D3DFMT_D24S8, depth <= 24 && stencil <= 8},
      {D3DFMT_D24X4S4, depth <= 24 && stencil <= 4},
      {D3DFMT_D32, depth <= 32 && stencil == 0},
  };
  for (const Candidate& c : candidates) {
    if (!c.allowed) continue;
    // Two questions are needed: whether the format exists as a depth-stencil surface at all, and
    // whether it can be paired with this render target format.
    if (SUCCEEDED(m_Direct3D->CheckDeviceFormat(adapter, deviceType, targetFormat,
                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                c.format)) &&
        SUCCEEDED(m_Direct3D->CheckDepthStencilMatch(adapter, deviceType, targetFormat,
                                                     targetFormat, c.format))) {
      *depthStencilFormat = c.format;
      return TRUE;
    }
  }
  return FALSE;
}

// Builds the adapter, device and mode tables, then selects the first device able to run in a
// window. The HAL flags gather results over all adapters and serve only to explain a fall to the
// reference device.
HRESULT RENDER_FRAMEWORK::EnumerateDevices() {
  bool halExists = false;
  bool halUsable = false;
  bool halWindowCompatible = false;
  bool halDesktopCompatible = false;
  const D3DDEVTYPE types[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  const char* typeNames[] = {"HAL", "REF"};
  const UINT adapters = m_Direct3D->GetAdapterCount();
  for (UINT adapter = 0; adapter < adapters && m_AdapterCount < MAX_ADAPTERS; ++adapter) {
    // The next free slot is filled in place and counted only at the end of the pass, so an adapter
    // without usable devices is overwritten by the next one.
    ADAPTER_RECORD& ar = m_Adapters[m_AdapterCount];
    m_Direct3D->GetAdapterIdentifier(adapter, D3DENUM_NO_WHQL_LEVEL, &ar.identifier);
    m_Direct3D->GetAdapterDisplayMode(adapter, &ar.desktopMode);
    ar.deviceCount = 0;
    ar.currentDevice = 0;
    // Scratch list for this adapter, freed at the end of the pass. A return added between here and
    // the delete would leak it.
    auto* list = new qvcore::ModeList;
    qvcore::GatherModes(m_Direct3D, adapter, ar.desktopMode.Format, 640, 400, list);
    for (int t = 0; t < 2 && ar.deviceCount < MAX_DEVICES_PER_ADAPTER; ++t) {
      // As with adapters, the slot is counted only if it gains modes, so each field has to be
      // reset in case an earlier device type left values behind.
      DEVICE_RECORD& dr = ar.devices[ar.deviceCount];
      dr.deviceType = types[t];
      m_Direct3D->GetDeviceCaps(adapter, dr.deviceType, &dr.caps);
      dr.name = typeNames[t];
      dr.modeCount = 0;
      dr.currentMode = 0;
      dr.canDoWindowed = FALSE;
      dr.windowed = FALSE;
      dr.windowedMultiSample = D3DMULTISAMPLE_NONE;
      dr.fullscreenMultiSample = D3DMULTISAMPLE_NONE;
      // These three arrays run parallel to list->formats: entry f holds the verdict, vertex
      // processing and depth format for format f.
      bool confirmed[qvcore::kMaxListedFormats] = {};
      DWORD behaviors[qvcore::kMaxListedFormats] = {};
      D3DFORMAT depths[qvcore::kMaxListedFormats] = {};
      for (int f = 0; f < list->formatCount; ++f) {
        const D3DFORMAT format = list->formats[f];
        if (FAILED(m_Direct3D->CheckDeviceType(adapter, dr.deviceType, format, format, FALSE))) {
          continue;
        }
        if (dr.deviceType == D3DDEVTYPE_HAL) {
          halExists = true;
          if (dr.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) {
            halWindowCompatible = true;
            // Format 0 is the desktop's, so passing the check here means the hardware can render
            // in a window without a change of desktop mode.
            if (f == 0) halDesktopCompatible = true;
          }
        }
        // Candidates go from fastest to slowest and the first one confirmed wins. Hardware
        // transform with pure-device support fills all four slots; without hardware transform,
        // software processing is the single candidate.
        DWORD candidates[4];
        int count = 0;
        if (dr.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
          if (dr.caps.DevCaps & D3DDEVCAPS_PUREDEVICE) {
            candidates[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
          }
          candidates[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
          candidates[count++] = D3DCREATE_MIXED_VERTEXPROCESSING;
        }
        candidates[count++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        for (int c = 0; c < count; ++c) {
          if (SUCCEEDED(ConfirmDevice(&dr.caps, candidates[c], format))) {
            behaviors[f] = candidates[c];
            confirmed[f] = true;
            break;
          }
        }
        // A format without a suitable depth buffer is withdrawn even though ConfirmDevice accepted
        // it. When no depth buffer is wanted, depths[f] stays zero.
        if (confirmed[f] && m_UseDepthBuffer) {
          if (!PickDepthStencilFormat(adapter, dr.deviceType, format, &depths[f])) {
            confirmed[f] = false;
          }
        }
      }
      // Joins the sorted modes with the per-format results, so the device's table keeps the sort
      // order and holds only modes with a confirmed format.
      for (int m = 0; m < list->modeCount; ++m) {
        const qvcore::ModeEntry& e = list->modes[m];
        for (int f = 0; f < list->formatCount; ++f) {
          if (list->formats[f] != e.format || !confirmed[f]) continue;
          if (dr.modeCount < MAX_MODES_PER_DEVICE) {
            MODE_RECORD& mr = dr.modes[dr.modeCount++];
            mr.width = e.width;
            mr.height = e.height;
            mr.format = e.format;
            mr.behavior = behaviors[f];
            mr.depthStencilFormat = depths[f];
            if (dr.deviceType == D3DDEVTYPE_HAL) halUsable = true;
          }
          // A format occurs once in the list, so after a match the remaining entries need no look,
          // even if the mode table was full.
          break;
        }
      }
      // The first 640 x 480 16-bit mode, else the last 640 x 480 mode, else mode 0.
      for (DWORD m = 0; m < dr.modeCount; ++m) {
        const MODE_RECORD& mr = dr.modes[m];
        if (mr.width == 640 && mr.height == 480) {
          dr.currentMode = m;
          if (mr.format == D3DFMT_R5G6B5 || mr.format == D3DFMT_X1R5G5B5 ||
              mr.format == D3DFMT_A1R5G5B5) {
            break;
          }
        }
      }
      // Window mode depends on the desktop format being confirmed, because a windowed back buffer
      // uses that format. Devices that can do it start out windowed.
      if (confirmed[0] && (dr.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
        dr.canDoWindowed = TRUE;
        dr.windowed = TRUE;
      }
      // A device with no full-screen mode is dropped, even if it could run in a window.
      if (dr.modeCount > 0) ++ar.deviceCount;
    }
    delete list;
    if (ar.deviceCount > 0) ++m_AdapterCount;
  }
  if (m_AdapterCount == 0) return D3DAPPERR_NOCOMPATIBLEDEVICES;
  // Within an adapter HAL is stored before REF, so REF is chosen only when that adapter has no
  // windowed HAL device and no earlier adapter offered a windowed device.
  for (DWORD a = 0; a < m_AdapterCount; ++a) {
    for (DWORD d = 0; d < m_Adapters[a].deviceCount; ++d) {
      if (!m_Adapters[a].devices[d].windowed) continue;
      m_CurrentAdapter = a;
      m_Adapters[a].currentDevice = d;
      m_Windowed = 1;
      if (m_Adapters[a].devices[d].deviceType == D3DDEVTYPE_REF) {
        HRESULT code;
        // Tested from the broadest cause to the narrowest, so the user is told the first obstacle.
        // The message is only a warning and enumeration still succeeds.
        if (!halExists) code = D3DAPPERR_NOHARDWAREDEVICE;
        else if (!halUsable) code = D3DAPPERR_HALNOTCOMPATIBLE;
        else if (!halWindowCompatible) code = D3DAPPERR_NOWINDOWEDHAL;
        else if (!halDesktopCompatible) code = D3DAPPERR_NODESKTOPHAL;
        else code = D3DAPPERR_NOHALTHISMODE;
        ShowFrameworkError(code, MSGWARN_SWITCHEDTOREF);
      }
      return S_OK;
    }
  }
  return D3DAPPERR_NOWINDOWABLEDEVICES;
}

// Creates the device for the current adapter, device and mode, then runs the creation hooks.
// Success sets m_Active but not m_Ready, which the caller must raise. EnumerateDevices, or
// something else filling the tables, has to come first.
HRESULT RENDER_FRAMEWORK::InitEnvironment() {
  // The reference-device fallback runs at most once per call chain: a failing REF device is
  // reported instead of being retried for ever.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The references are taken anew on each pass because the fallback below changes which adapter
    // and device are current.
    ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
    DEVICE_RECORD& dr = ar.devices[ar.currentDevice];
    MODE_RECORD& mr = dr.modes[dr.currentMode];
    ApplyWindowStyle();
    std::memset(&m_PresentParams, 0, sizeof(m_PresentParams));
    m_PresentParams.Windowed = dr.windowed;
    m_PresentParams.BackBufferCount = 1;
    m_PresentParams.MultiSampleType = dr.windowed ? dr.windowedMultiSample : dr.fullscreenMultiSample;
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.EnableAutoDepthStencil = m_UseDepthBuffer;
    m_PresentParams.hDeviceWindow = m_Window;
    m_PresentParams.AutoDepthStencilFormat = mr.depthStencilFormat;
    if (dr.windowed) {
      // A window takes its size from the client area and its format from the desktop; full screen
      // takes both from the chosen mode. A client rectangle from 0 to 400 gives a back buffer 400
      // wide.
      m_PresentParams.BackBufferWidth = static_cast<UINT>(m_ClientRect.right - m_ClientRect.left);
      m_PresentParams.BackBufferHeight = static_cast<UINT>(m_ClientRect.bottom - m_ClientRect.top);
      m_PresentParams.BackBufferFormat = ar.desktopMode.Format;
    } else {
      m_PresentParams.BackBufferWidth = mr.width;
      m_PresentParams.BackBufferHeight = mr.height;
      m_PresentParams.BackBufferFormat = mr.format;
    }
    if (dr.caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) {
      ShowFrameworkError(D3DAPPERR_NULLREFDEVICE, MSG_NONE);
    }
    // Lets the back buffer be locked for direct access by the processor, which Direct3D 8 refuses
    // unless it is asked for at creation.
    m_PresentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    HRESULT hr = m_Direct3D->CreateDevice(m_CurrentAdapter, dr.deviceType, m_FocusWindow,
                                          mr.behavior, &m_PresentParams, &m_Device);
    if (SUCCEEDED(hr)) {
      if (dr.windowed) RestoreWindowBounds();
      m_Direct3D->GetDeviceCaps(m_CurrentAdapter, dr.deviceType, &m_DeviceCaps);
      m_CreateFlags = mr.behavior;
      std::string stats = dr.deviceType == D3DDEVTYPE_HAL   ? "HAL"
                          : dr.deviceType == D3DDEVTYPE_REF ? "REF"
                                                            : "SW";
      stats += qvcore::VertexProcessingText(mr.behavior, dr.deviceType);
      if (dr.deviceType == D3DDEVTYPE_HAL) {
        stats += ": ";
        stats += ar.identifier.Description;
      }
      std::snprintf(m_DeviceStats, sizeof(m_DeviceStats), "%s", stats.c_str());
      // GetBackBuffer adds a reference, so the surface is released as soon as its description is
      // copied. A reference kept here would make a later Reset fail.
      IDirect3DSurface8* back = nullptr;
      if (SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        back->GetDesc(&m_BackBufferDesc);
        back->Release();
      }
      KeepCursorInFullScreen();
      // InitDeviceObjects is for what survives a reset and RestoreDeviceObjects for what does not:
      // ResetEnvironment calls only the second again.
      hr = InitDeviceObjects();
      if (SUCCEEDED(hr)) {
        hr = RestoreDeviceObjects();
        if (SUCCEEDED(hr)) {
          m_Active = 1;
          return S_OK;
        }
      }
      // Reached when either hook fails, so both cleanup hooks must cope with objects that were
      // only partly created.
      InvalidateDeviceObjects();
      DeleteDeviceObjects();
      m_Device->Release();
      m_Device = nullptr;
    }
    // Fallback to adapter 0's reference device after a HAL failure.
    if (dr.deviceType != D3DDEVTYPE_HAL || attempt > 0) return hr;
    // Example: HAL creation fails on the first pass, REF is made current and the loop runs again;
    // if REF fails too, its error is returned. Without a REF device on adapter 0 the HAL error is
    // returned at once.
    m_CurrentAdapter = 0;
    ADAPTER_RECORD& a0 = m_Adapters[0];
    bool haveRef = false;
    for (DWORD d = 0; d < a0.deviceCount; ++d) {
      if (a0.devices[d].deviceType == D3DDEVTYPE_REF) {
        a0.currentDevice = d;
        m_Windowed = a0.devices[d].windowed;
        haveRef = true;
        break;
      }
    }
    if (!haveRef || a0.devices[a0.currentDevice].deviceType != D3DDEVTYPE_REF) return hr;
    RestoreWindowBounds();
    ApplyWindowStyle();
    ShowFrameworkError(hr, MSGWARN_SWITCHEDTOREF);
  }
  return E_FAIL;
}

// Applies m_PresentParams to the existing device, so callers fill that structure first. Any
// failing step returns at once and leaves the later ones undone.
HRESULT RENDER_FRAMEWORK::ResetEnvironment() {
  // Must precede Reset: Direct3D 8 rejects a reset while resources in the default pool are still
  // alive.
  HRESULT hr = InvalidateDeviceObjects();
  if (FAILED(hr)) return hr;
  hr = m_Device->Reset(&m_PresentParams);
  if (FAILED(hr)) return hr;
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    back->GetDesc(&m_BackBufferDesc);
    back->Release();
  }
  KeepCursorInFullScreen();
  hr = RestoreDeviceObjects();
  if (FAILED(hr)) return hr;
  // With frame movement off, one step is requested and the timer is started and stopped again, so
  // it ends up stopped as before.
  if (!m_FrameMoving) {
    m_SingleStep = 1;
    ControlTimer(TIMER_START);
    ControlTimer(TIMER_STOP);
  }
  return S_OK;
}

// Pauses nest and need matching resumes. Pause, pause, resume, resume gives counts 1, 2, 1, 0: the
// timer stops at the first call and starts at the last. If frame movement is off, the timer is
// left alone.
void RENDER_FRAMEWORK::PauseApp(bool pause) {
  g_PauseCount += pause ? 1 : -1;
  m_Ready = g_PauseCount == 0 ? 1 : 0;
  if (pause && g_PauseCount == 1) {
    if (m_FrameMoving) ControlTimer(TIMER_STOP);
  }
  if (g_PauseCount == 0) {
    if (m_FrameMoving) ControlTimer(TIMER_START);
  }
}

// Toggles between window and full screen by resetting the device, which must already exist.
// m_Ready stays 0 for the duration and returns to 1 only on success.
HRESULT RENDER_FRAMEWORK::SwitchFullScreen() {
  ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
  DEVICE_RECORD& dr = ar.devices[ar.currentDevice];
  // This device cannot leave full screen by itself, so ForceWindowMode looks for another that can
  // run in a window.
  if (!m_Windowed && !dr.canDoWindowed) return ForceWindowMode();
  m_Ready = 0;
  m_Windowed = !m_Windowed;
  dr.windowed = !dr.windowed;
  ApplyWindowStyle();
  MODE_RECORD& mr = dr.modes[dr.currentMode];
  // Only the fields that depend on the mode are rewritten. Swap effect, buffer count, depth-buffer
  // switch and flags carry over from InitEnvironment.
  m_PresentParams.Windowed = dr.windowed;
  m_PresentParams.MultiSampleType = dr.windowed ? dr.windowedMultiSample : dr.fullscreenMultiSample;
  m_PresentParams.AutoDepthStencilFormat = mr.depthStencilFormat;
  m_PresentParams.hDeviceWindow = m_Window;
  if (m_Windowed) {
    m_PresentParams.BackBufferWidth = static_cast<UINT>(m_ClientRect.right - m_ClientRect.left);
    m_PresentParams.BackBufferHeight = static_cast<UINT>(m_ClientRect.bottom - m_ClientRect.top);
    m_PresentParams.BackBufferFormat = ar.desktopMode.Format;
  } else {
    m_PresentParams.BackBufferWidth = mr.width;
    m_PresentParams.BackBufferHeight = mr.height;
    m_PresentParams.BackBufferFormat = mr.format;
  }
  if (FAILED(ResetEnvironment())) {
    // A failed move to a window gets a second chance by rebuilding the device; a failed move to
    // full screen is reported with m_Ready still 0.
    if (m_Windowed) return ForceWindowMode();
    return E_FAIL;
  }
  if (m_Windowed) RestoreWindowBounds();
  m_Ready = 1;
  return S_OK;
}

void RENDER_FRAMEWORK::RestoreWindowBounds() {
  // No bounds were ever saved (the engine's own start-up path records none): the window stays.
  const int width = m_WindowBounds.right - m_WindowBounds.left;
  const int height = m_WindowBounds.bottom - m_WindowBounds.top;
  if (!m_Window || width <= 0 || height <= 0) return;
  // HWND_NOTOPMOST also takes the window out of the topmost group, so it can be covered by other
  // windows again.
  SetWindowPos(m_Window, HWND_NOTOPMOST, m_WindowBounds.left, m_WindowBounds.top, width, height, SWP_SHOWWINDOW);
}

void RENDER_FRAMEWORK::KeepCursorInFullScreen() {
  // With clipping switched off the cursor is not touched at all, so a clip set earlier is not
  // lifted here.
  if (!m_ClipCursorWhenFullscreen) return;
  // The device's own mode decides: the engine's start-up leaves m_Windowed at 1 even for a
  // full-screen device.
  if (!m_PresentParams.Windowed && m_Window) {
    RECT bounds;
    if (GetWindowRect(m_Window, &bounds)) ClipCursor(&bounds);
  } else {
    ClipCursor(nullptr);
  }
}

// Destroys the device and creates it again in a window, changing to another device if the current
// one cannot do that. E_FAIL without a message means none can, and the old device is then still in
// place.
HRESULT RENDER_FRAMEWORK::ForceWindowMode() {
  ADAPTER_RECORD* ar = &m_Adapters[m_CurrentAdapter];
  DEVICE_RECORD* dr = &ar->devices[ar->currentDevice];
  if (!dr->canDoWindowed) {
    bool found = false;
    // The outer condition ends the search as well, since the inner break leaves only the device
    // loop. The first capable device in table order wins.
    for (DWORD a = 0; a < m_AdapterCount && !found; ++a) {
      for (DWORD d = 0; d < m_Adapters[a].deviceCount; ++d) {
        if (m_Adapters[a].devices[d].canDoWindowed) {
          m_CurrentAdapter = a;
          m_Adapters[a].currentDevice = d;
          found = true;
          break;
        }
      }
    }
    if (!found) return E_FAIL;
    ar = &m_Adapters[m_CurrentAdapter];
    dr = &ar->devices[ar->currentDevice];
  }
  // Has to be set before InitEnvironment, which reads the record's windowed field to fill the
  // presentation parameters.
  dr->windowed = TRUE;
  m_Windowed = 1;
  m_Ready = 0;
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  if (m_Device) {
    // Release returns the references that remain. Anything above zero means some object still
    // holds the old device, so no new one is created and the error is fatal.
    const ULONG remaining = m_Device->Release();
    m_Device = nullptr;
    if (remaining > 0) return ShowFrameworkError(D3DAPPERR_NONZEROREFCOUNT, MSGERR_APPMUSTEXIT);
  }
  const HRESULT hr = InitEnvironment();
  if (FAILED(hr)) return ShowFrameworkError(hr, MSGERR_APPMUSTEXIT);
  m_Ready = 1;
  return S_OK;
}

// Marks the framework inactive before tearing down, then releases the device ahead of the Direct3D
// object that created it. FinalCleanup runs whether or not there was a device.
void RENDER_FRAMEWORK::CleanupEnvironment() {
  m_Active = 0;
  m_Ready = 0;
  if (m_Device) {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    m_Device->Release();
    m_Device = nullptr;
    if (m_Direct3D) m_Direct3D->Release();
    m_Direct3D = nullptr;
  }
  FinalCleanup();
}

// Shows the message for a code and returns that same code, so callers can report and return in one
// statement. The box is modal, so execution waits until the user closes it.
HRESULT RENDER_FRAMEWORK::ShowFrameworkError(HRESULT code, DWORD kind) {
  const char* text;
  // HRESULT is signed while the error labels are unsigned values with the top bit set, hence the
  // cast before comparing.
  switch (static_cast<DWORD>(code)) {
    case D3DAPPERR_NODIRECT3D:
      text = "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
             "was compiled with header files that match\nthe installed DirectX DLLs.";
      break;
    case D3DAPPERR_NOCOMPATIBLEDEVICES:
      text = "Could not find any compatible Direct3D\ndevices.";
      break;
    case D3DAPPERR_NOWINDOWABLEDEVICES:
      text = "This sample cannot run in a desktop\nwindow with the current display settings.\n"
             "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
             "sample.";
      break;
    case D3DAPPERR_NOHARDWAREDEVICE:
      text = "No hardware-accelerated Direct3D devices\nwere found.";
      break;
    case D3DAPPERR_HALNOTCOMPATIBLE:
      text = "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator.";
      break;
    case D3DAPPERR_NOWINDOWEDHAL:
      text = "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
      break;
    case D3DAPPERR_NODESKTOPHAL:
      text = "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
             "desktop display settings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
      break;
    case D3DAPPERR_NOHALTHISMODE:
      text = "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator with the current desktop display\nsettings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
      break;
    case D3DAPPERR_NONZEROREFCOUNT:
      text = "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
             "cleaned up).";
      break;
    case D3DAPPERR_MEDIANOTFOUND:
      text = "Could not load required media.";
      break;
    case D3DAPPERR_RESIZEFAILED:
      text = "Could not reset the Direct3D device.";
      break;
    case D3DAPPERR_NULLREFDEVICE:
      text = "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
             "your\ncomputer only has a reduced-functionality reference device\ninstalled.  "
             "Install the DirectX SDK to get the full\nreference device.\n";
      break;
    case 0x8007000E:
      text = "Not enough memory.";
      break;
    case 0x8876017C:
      text = "Not enough video memory.";
      break;
    default:
      text = "Generic application error. Enable\ndebug output for detailed information.";
      break;
  }
  std::string message = text;
  if (kind == MSGERR_APPMUSTEXIT) {
    message += "\n\nThis sample will now exit.";
    MessageBoxA(m_Window, message.c_str(), m_WindowTitle, MB_ICONERROR | MB_OK);
    // The application must exit: the window is told to close.
    if (m_Window) g_FrameworkCloseRequested = 1;
  } else {
    // The note about the reference rasterizer is added for this kind alone; MSG_NONE shows the
    // plain text, also with a warning icon.
    if (kind == MSGWARN_SWITCHEDTOREF) {
      message += "\n\nSwitching to the reference rasterizer,\na software device that implements the "
                 "entire\nDirect3D feature set, but runs very slowly.";
    }
    MessageBoxA(m_Window, message.c_str(), m_WindowTitle, MB_ICONWARNING | MB_OK);
  }
  return code;
}
