// Device selection, creation and presentation.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/display_modes.h"
#include "quorvex.h"

namespace {

// Builds a table of adapters, devices and display modes, picks one mode from it and runs the
// Direct3D 8 device made with that mode. GetDirectXMode fills the table, InitDirectX creates the
// device from the current record, and SetScreenSize moves the current record to another mode and
// makes the device again. Fonts and other device objects go through a fixed cycle: init and
// restore after creation, invalidate and delete before the device is released, because references
// left on it would keep it alive. The flips present the frame and store the time from which
// animation is stepped.
bool Is16Bit(D3DFORMAT f) {
  return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}

// One row per Direct3D format, for the log. A bits value of 0 means that the table gives no size
// for the format, and the mode list then prints 0 Bit.
struct FormatInfo {
  D3DFORMAT format;
  const char* name;
  int bits;
};

// Each name starts with the seven characters of "D3DFMT_", which FindDepthStencilFormat skips; a
// new row must keep that prefix.
const FormatInfo kFormats[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN", 0},     {D3DFMT_R8G8B8, "D3DFMT_R8G8B8", 24},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", 32},  {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", 32},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5", 16},      {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5", 16},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5", 16},  {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4", 16},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2", 8},       {D3DFMT_A8, "D3DFMT_A8", 8},
    {D3DFMT_A8R3G3B2, "D3DFMT_A8R3G3B2", 16},  {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4", 16},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10", 0}, {D3DFMT_G16R16, "D3DFMT_G16R16", 0},
    {D3DFMT_A8P8, "D3DFMT_A8P8", 0},           {D3DFMT_P8, "D3DFMT_P8", 0},
    {D3DFMT_L8, "D3DFMT_L8", 0},               {D3DFMT_A8L8, "D3DFMT_A8L8", 0},
    {D3DFMT_A4L4, "D3DFMT_A4L4", 0},           {D3DFMT_V8U8, "D3DFMT_V8U8", 0},
    {D3DFMT_L6V5U5, "D3DFMT_L6V5U5", 0},       {D3DFMT_X8L8V8U8, "D3DFMT_X8L8V8U8", 0},
    {D3DFMT_Q8W8V8U8, "D3DFMT_Q8W8V8U8", 0},   {D3DFMT_V16U16, "D3DFMT_V16U16", 0},
    {D3DFMT_W11V11U10, "D3DFMT_W11V11U10", 0}, {D3DFMT_A2W10V10U10, "D3DFMT_A2W10V10U10", 0},
    {D3DFMT_UYVY, "D3DFMT_UYVY", 0},           {D3DFMT_YUY2, "D3DFMT_YUY2", 0},
    {D3DFMT_DXT1, "D3DFMT_DXT1", 0},           {D3DFMT_DXT2, "D3DFMT_DXT2", 0},
    {D3DFMT_DXT3, "D3DFMT_DXT3", 0},           {D3DFMT_DXT4, "D3DFMT_DXT4", 0},
    {D3DFMT_DXT5, "D3DFMT_DXT5", 0},           {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE", 0},
    {D3DFMT_D32, "D3DFMT_D32", 0},             {D3DFMT_D15S1, "D3DFMT_D15S1", 0},
    {D3DFMT_D24S8, "D3DFMT_D24S8", 0},         {D3DFMT_D16, "D3DFMT_D16", 0},
    {D3DFMT_D24X8, "D3DFMT_D24X8", 0},         {D3DFMT_D24X4S4, "D3DFMT_D24X4S4", 0},
    {D3DFMT_VERTEXDATA, "D3DFMT_VERTEXDATA", 0}, {D3DFMT_INDEX16, "D3DFMT_INDEX16", 0},
    {D3DFMT_INDEX32, "D3DFMT_INDEX32", 0},
};

// Gives null for a format that is not in the table, so callers need a fallback text.
const FormatInfo* InfoOf(D3DFORMAT f) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == f) return &info;
  }
  return nullptr;
}

const char* DepthSuffix(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16: return " (ZBuffer - D16)";
    case D3DFMT_D15S1: return " (ZBuffer - D15S1)";
    case D3DFMT_D24X8: return " (ZBuffer - D24X8)";
    case D3DFMT_D24S8: return " (ZBuffer - D24S8)";
    case D3DFMT_D24X4S4: return " (ZBuffer - D24X4S4)";
    case D3DFMT_D32: return " (ZBuffer - D32)";
    default: return "";
  }
}

// Unlisted formats count as 2 bytes, which suits the 16-bit ones. The result is never 0, so
// GetDXSurface can divide by it.
int BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8: return 1;
    default: return 2;
  }
}

}  // namespace

// Decides whether a vertex processing mode is usable. Pure devices are refused; hardware and mixed
// processing need positional lights and vertex shader 1.1; software processing is accepted without
// a test, so a format that passed the device check still finds a behaviour on a weak card.
HRESULT QUORVEX::ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) {
  (void)format;
  if (behavior & D3DCREATE_PUREDEVICE) return E_FAIL;
  if (behavior & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) {
    if (!(caps->VertexProcessingCaps & D3DVTXPCAPS_POSITIONALLIGHTS)) return E_FAIL;
    // Encoded shader versions have their top bits set, so both sides are compared as unsigned
    // numbers.
    if (static_cast<DWORD>(caps->VertexShaderVersion) < static_cast<DWORD>(D3DVS_VERSION(1, 1))) {
      return E_FAIL;
    }
  }
  return S_OK;
}

// Logs the depth format found, for example D24S8 for D3DFMT_D24S8. A failed search writes nothing
// and makes GetDirectXMode drop the colour format.
BOOL QUORVEX::FindDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT targetFormat,
                                     D3DFORMAT* depthStencilFormat) {
  if (!PickDepthStencilFormat(adapter, deviceType, targetFormat, depthStencilFormat)) return FALSE;
  const FormatInfo* info = InfoOf(*depthStencilFormat);
  std::string line = "Depth / Stencil Buffer: ";
  line += info ? info->name + 7 : "?";  // the name without its "D3DFMT_" prefix
  WriteEngineLog(line.c_str());
  return TRUE;
}

// Goes through the adapters, and for each through HAL and then REF, keeping the modes whose format
// has a usable behaviour and, if wanted, a depth buffer. The settings do not filter the table;
// they only choose the current mode. Returns false if no adapter remains or if the first device
// kept is the reference device.
bool QUORVEX::GetDirectXMode(SET_GAME settings) {
  // The table is rebuilt from the start each time.
  m_AdapterCount = 0;
  const D3DDEVTYPE types[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  const char* typeNames[] = {"HAL", "REF"};
  const UINT adapters = m_Direct3D->GetAdapterCount();
  for (UINT adapter = 0; adapter < adapters && m_AdapterCount < MAX_ADAPTERS; ++adapter) {
    // The slot is counted at the end of the loop, and only if a device was kept, so an adapter
    // without one is overwritten by the next.
    ADAPTER_RECORD& ar = m_Adapters[m_AdapterCount];
    m_Direct3D->GetAdapterIdentifier(adapter, D3DENUM_NO_WHQL_LEVEL, &ar.identifier);
    m_Direct3D->GetAdapterDisplayMode(adapter, &ar.desktopMode);
    ar.deviceCount = 0;
    ar.currentDevice = 0;
    // The list belongs to the adapter and serves both device types; it is deleted after the device
    // loop.
    auto* list = new qvcore::ModeList;
    qvcore::GatherModes(m_Direct3D, adapter, ar.desktopMode.Format, 640, 480, list);
    for (int t = 0; t < 2 && ar.deviceCount < MAX_DEVICES_PER_ADAPTER; ++t) {
      // Like the adapter slot, this one is counted only when it has modes, so REF takes the first
      // place if HAL has none.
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
      // These three arrays share the index of list->formats: the tests run once per format here,
      // and the mode loop below picks up their results.
      bool confirmed[qvcore::kMaxListedFormats] = {};
      DWORD behaviors[qvcore::kMaxListedFormats] = {};
      D3DFORMAT depths[qvcore::kMaxListedFormats] = {};
      for (int f = 0; f < list->formatCount; ++f) {
        const D3DFORMAT format = list->formats[f];
        // The same format is asked for as display and back buffer, in full screen use.
        if (FAILED(m_Direct3D->CheckDeviceType(adapter, dr.deviceType, format, format, FALSE))) {
          continue;
        }
        DWORD candidates[4];
        int count = 0;
        // The candidates are tried in order and the first that ConfirmDevice accepts wins. It
        // refuses pure devices, so the search goes on to plain hardware, then mixed, then software
        // processing.
        if (dr.caps.DevCaps & D3DDEVCAPS_PUREDEVICE) {
          candidates[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        }
        candidates[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        candidates[count++] = D3DCREATE_MIXED_VERTEXPROCESSING;
        candidates[count++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        for (int c = 0; c < count; ++c) {
          if (SUCCEEDED(ConfirmDevice(&dr.caps, candidates[c], format))) {
            behaviors[f] = candidates[c];
            confirmed[f] = true;
            break;
          }
        }
        // A format without a matching depth buffer is dropped with all its modes, but only when
        // the engine uses a depth buffer.
        if (confirmed[f] && m_UseDepthBuffer &&
            !FindDepthStencilFormat(adapter, dr.deviceType, format, &depths[f])) {
          confirmed[f] = false;
        }
      }
      for (int m = 0; m < list->modeCount; ++m) {
        const qvcore::ModeEntry& e = list->modes[m];
        for (int f = 0; f < list->formatCount; ++f) {
          if (list->formats[f] != e.format) continue;
          // Modes beyond the table's capacity are left out without an error.
          if (confirmed[f] && dr.modeCount < MAX_MODES_PER_DEVICE) {
            MODE_RECORD& mr = dr.modes[dr.modeCount++];
            mr.width = e.width;
            mr.height = e.height;
            mr.format = e.format;
            mr.behavior = behaviors[f];
            mr.depthStencilFormat = depths[f];
          }
          break;
        }
      }
      // The first mode of the wanted size whose format suits, else the last of that size, else 0.
      for (DWORD m = 0; m < dr.modeCount; ++m) {
        const MODE_RECORD& mr = dr.modes[m];
        if (mr.width != static_cast<UINT>(settings.width) ||
            mr.height != static_cast<UINT>(settings.height)) {
          continue;
        }
        // Set before the format is tested, which gives the fallback. With 16-bit at index 3 and
        // X8R8G8B8 at index 7 in the wanted size, a full screen wish for 32 bits stops at 7; a
        // wish for 24 bits finds no match and also ends on 7.
        dr.currentMode = m;
        bool suits;
        if (m_GameSettings.fullScreen) {
          if (settings.colorBits == 32) {
            suits = mr.format == D3DFMT_A8R8G8B8 || mr.format == D3DFMT_X8R8G8B8;
          } else if (settings.colorBits == 24) {
            suits = mr.format == D3DFMT_R8G8B8;
          } else {
            suits = Is16Bit(mr.format);
          }
        } else {
          suits = Is16Bit(mr.format);
        }
        if (suits) break;
      }
      if (confirmed[0]) {
        dr.canDoWindowed = TRUE;
        dr.windowed = TRUE;
      }
      if (dr.modeCount > 0) ++ar.deviceCount;
    }
    delete list;
    if (ar.deviceCount > 0) ++m_AdapterCount;
  }
  if (m_AdapterCount == 0) return false;
  m_CurrentAdapter = 0;
  m_Adapters[0].currentDevice = 0;
  m_Windowed = 1;
  // HAL is tried first, so REF in the first place means that no hardware mode was usable on that
  // adapter.
  if (m_Adapters[0].devices[0].deviceType == D3DDEVTYPE_REF) {
    WriteEngineLog("無 3D 加速卡");
    return false;
  }
  return true;
}

// Creates the Direct3D object, the mode table, the device and the device objects, in that order.
// On failure what was made is released and the pointers are null again, so the other methods see
// that there is no device.
bool QUORVEX::InitDirectX(SET_GAME settings, HINSTANCE instance) {
  (void)instance;
  m_Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!m_Direct3D) return false;
  if (!GetDirectXMode(settings)) {
    m_Direct3D->Release();
    m_Direct3D = nullptr;
    return false;
  }
  // Without a window of the program the device is bound to the (null) handles given to Init;
  // the device layer then renders off screen.
  ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
  DEVICE_RECORD& dr = ar.devices[ar.currentDevice];
  MODE_RECORD& mr = dr.modes[dr.currentMode];
  std::memset(&m_PresentParams, 0, sizeof(m_PresentParams));
  m_PresentParams.BackBufferWidth = static_cast<UINT>(m_GameSettings.width);
  m_PresentParams.BackBufferHeight = static_cast<UINT>(m_GameSettings.height);
  m_PresentParams.BackBufferCount = 1;
  m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
  // Direct3D 8 accepts the source and target rectangles of the second Flip only with a copy swap
  // effect, and that effect allows a single back buffer.
  m_PresentParams.SwapEffect = D3DSWAPEFFECT_COPY;
  m_PresentParams.Windowed = m_GameSettings.fullScreen == 0 ? TRUE : FALSE;
  m_PresentParams.EnableAutoDepthStencil = m_UseDepthBuffer;
  m_PresentParams.AutoDepthStencilFormat = mr.depthStencilFormat;
  // GetDXSurface locks the back buffer, which fails without this flag.
  m_PresentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  m_PresentParams.FullScreen_RefreshRateInHz = 0;
  m_PresentParams.FullScreen_PresentationInterval = 0;
  if (m_GameSettings.fullScreen == 0) {
    // A windowed back buffer has to match the desktop's format, so the format of the chosen mode
    // is used in full screen only.
    m_PresentParams.BackBufferFormat = ar.desktopMode.Format;
    m_Window = m_AppWindow;
    m_FocusWindow = m_AppWindow;
    m_PresentParams.hDeviceWindow = m_AppWindow;
  } else {
    m_PresentParams.BackBufferFormat = mr.format;
    m_FocusWindow = m_AppFocusWindow;
    m_PresentParams.hDeviceWindow = m_AppFocusWindow;
  }
  // The client area is the back buffer's size (the framework's windowed paths read it).
  m_ClientRect = RECT{0, 0, m_GameSettings.width, m_GameSettings.height};
  HRESULT hr = m_Direct3D->CreateDevice(m_CurrentAdapter, dr.deviceType, m_FocusWindow,
                                        mr.behavior, &m_PresentParams, &m_Device);
  if (SUCCEEDED(hr)) {
    m_Direct3D->GetDeviceCaps(m_CurrentAdapter, dr.deviceType, &m_DeviceCaps);
    m_CreateFlags = mr.behavior;
    // The text is put together apart from m_DeviceStats, because one branch reads that buffer
    // before it is overwritten; the final copy is cut to the buffer's size.
    std::string stats;
    if (dr.deviceType == D3DDEVTYPE_HAL) {
      stats = ar.identifier.Description;
      stats += " [HAL]";
    } else {
      stats = m_DeviceStats;
      stats += dr.deviceType == D3DDEVTYPE_REF ? " [REF]" : " [SW]";
    }
    stats += qvcore::VertexProcessingText(mr.behavior, dr.deviceType);
    std::snprintf(m_DeviceStats, sizeof(m_DeviceStats), "%s", stats.c_str());
    IDirect3DSurface8* back = nullptr;
    if (SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
      back->GetDesc(&m_BackBufferDesc);
      // GetBackBuffer adds a reference; without this release the device could not be freed later.
      back->Release();
    }
    if (SUCCEEDED(InitDeviceObjects()) && SUCCEEDED(RestoreDeviceObjects())) {
      m_Active = 1;
      m_Ready = 1;
      return true;
    }
    // The objects may be half made at this point. They are given up before the device, on which
    // they depend.
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
  }
  if (m_Device) {
    m_Device->Release();
    m_Device = nullptr;
  }
  m_Direct3D->Release();
  m_Direct3D = nullptr;
  return false;
}

// The time is taken after Present and stored atomically; StepAnimation loads it the same way.
void QUORVEX::Flip() {
  if (!m_Device) return;
  m_Device->Present(nullptr, nullptr, nullptr, nullptr);
  // The worker thread presents too while a transition runs.
  std::atomic_ref<float>(m_FlipTime).store(ControlTimer(TIMER_GETAPPTIME));
}

void QUORVEX::Flip(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  if (!m_Device) return;
  const RECT src{0, 0, srcWidth, srcHeight};
  const RECT dst{0, 0, dstWidth, dstHeight};
  m_Device->Present(&src, &dst, nullptr, nullptr);
  std::atomic_ref<float>(m_FlipTime).store(ControlTimer(TIMER_GETAPPTIME));
}

// A result of 0 does not promise that drawing works: a lost device gives 0 as well, since it
// cannot be reset until it reports D3DERR_DEVICENOTRESET. In that state the environment is reset
// and its result returned.
long QUORVEX::TestCooperative() {
  if (!m_Device) return E_FAIL;
  const HRESULT hr = m_Device->TestCooperativeLevel();
  if (SUCCEEDED(hr) || hr == D3DERR_DEVICELOST) return 0;
  if (hr == D3DERR_DEVICENOTRESET) {
    // Only a device that really presents into a window takes the desktop's format.
    if (m_Windowed && m_PresentParams.Windowed) {
      D3DDISPLAYMODE desktop;
      if (SUCCEEDED(m_Direct3D->GetAdapterDisplayMode(m_CurrentAdapter, &desktop))) {
        m_Adapters[m_CurrentAdapter].desktopMode = desktop;
        m_PresentParams.BackBufferFormat = desktop.Format;
      }
    }
    return ResetEnvironment();
  }
  return hr;
}

// Writes the mode table to the log, looks for a mode that fits and makes the device again. If none
// fits, the current record stays and the device is still remade. Size, depth and colour must all
// suit, and the first such mode is taken.
long QUORVEX::SetScreenSize(SET_GAME settings) {
  ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
  DEVICE_RECORD& dr = ar.devices[ar.currentDevice];
  WriteEngineLog("[ 尋找切換顯示模式 Start ]");
  char line[256];
  std::snprintf(line, sizeof(line), "目前使用 第 %d 筆 ", static_cast<int>(m_CurrentAdapter));
  WriteEngineLog(line);
  for (DWORD m = 0; m < dr.modeCount; ++m) {
    const MODE_RECORD& mr = dr.modes[m];
    const FormatInfo* info = InfoOf(mr.format);
    std::snprintf(line, sizeof(line), "%d x %d x %d Bit (%s)%s", static_cast<int>(mr.width),
                  static_cast<int>(mr.height), info ? info->bits : 0,
                  info ? info->name : "D3DFMT_UNKNOWN", DepthSuffix(mr.depthStencilFormat));
    WriteEngineLog(line);
  }
  WriteEngineLog("[ 尋找切換顯示模式 End ]");

  // Kept for the way back: the search changes the records before it is known whether the device
  // can be made.
  const DWORD oldMode = dr.currentMode;
  const BOOL oldWindowed = dr.windowed;
  const int oldFrameworkWindowed = m_Windowed;
  for (DWORD m = 0; m < dr.modeCount; ++m) {
    const MODE_RECORD& mr = dr.modes[m];
    if (mr.width != static_cast<UINT>(settings.width) ||
        mr.height != static_cast<UINT>(settings.height)) {
      continue;
    }
    bool depthSuits;
    switch (settings.stencilBits) {
      // 0 accepts any depth format, while 1, 4 and 8 each ask for one exact format. Other values
      // match nothing.
      case 0: depthSuits = true; break;
      case 1: depthSuits = mr.depthStencilFormat == D3DFMT_D15S1; break;
      case 4: depthSuits = mr.depthStencilFormat == D3DFMT_D24X4S4; break;
      case 8: depthSuits = mr.depthStencilFormat == D3DFMT_D24S8; break;
      default: depthSuits = false; break;
    }
    bool colorSuits;
    if (settings.colorBits == 16) {
      colorSuits = Is16Bit(mr.format);
    } else if (settings.colorBits == 24 || settings.colorBits == 32) {
      // 24 and 32 are treated alike, so a wish for 24 bits may end in X8R8G8B8 if that comes first
      // in the table.
      colorSuits = mr.format == D3DFMT_R8G8B8 || mr.format == D3DFMT_X8R8G8B8 ||
                   mr.format == D3DFMT_A8R8G8B8;
    } else {
      colorSuits = false;
    }
    if (!depthSuits || !colorSuits) continue;
    dr.currentMode = m;
    const bool windowed = settings.fullScreen != 1;
    dr.windowed = windowed ? TRUE : FALSE;
    m_Windowed = windowed ? 1 : 0;
    break;
  }

  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  if (m_Device) {
    // Release returns the number of references left. Anything else that holds the device must be
    // freed before this call; otherwise the method gives up here with m_Device already null.
    const ULONG remaining = m_Device->Release();
    m_Device = nullptr;
    if (remaining > 0) return E_FAIL;
  }
  if (SUCCEEDED(InitEnvironment())) {
    m_Ready = 1;
    return 0;
  }
  // The new mode could not be made: the old one is made again so that a device remains.
  if (dr.currentMode != oldMode || dr.windowed != oldWindowed) {
    dr.currentMode = oldMode;
    dr.windowed = oldWindowed;
    m_Windowed = oldFrameworkWindowed;
    if (SUCCEEDED(InitEnvironment())) m_Ready = 1;
  }
  return E_FAIL;
}

void QUORVEX::PopWin() { SwitchFullScreen(); }

void QUORVEX::SelectNewDevice() {
  if (!m_Ready) return;
  // The timer stands while the device is chosen and starts again at the end only if the frame was
  // moving.
  ControlTimer(TIMER_STOP);
  // The shared buffers hold the device: they are given back first, so that the choice can let the
  // old device go, and made again below for the device chosen.
  ReleaseSharedMeshBuffers();
  if (FAILED(ChooseNewDevice())) {
    // No usable device is left: the engine is closed.
    Close();
    return;
  }
  // The device may be new: its render states and the shared buffers are made for it.
  InitRenderState();
  InitMesh();
  // The time runs again, as after any pause of the frame.
  if (m_FrameMoving) ControlTimer(TIMER_START);
}

// Frees the old fonts before making new ones, so it can run again for a new device without leaking
// them.
HRESULT QUORVEX::InitDeviceObjects() {
  std::snprintf(m_FontName, sizeof(m_FontName), "%s", "Broadway BT");
  m_FontSize = 18;
  // The loop variable is a reference to the array's pointer, so setting it to null clears the slot
  // itself.
  for (TEXTURE_FONT*& font : m_TextFont) {
    if (font) {
      font->DeleteDeviceObjects();
      delete font;
      font = nullptr;
    }
  }
  m_TextFont[0] = new TEXTURE_FONT(m_FontName, m_FontSize, TEXTURE_FONT_BOLD);
  m_TextFont[1] = new TEXTURE_FONT("Arial", 12, TEXTURE_FONT_BOLD);
  m_TextFont[2] = new TEXTURE_FONT("Arial", 8, TEXTURE_FONT_BOLD);
  for (TEXTURE_FONT* font : m_TextFont) font->InitDeviceObjects(m_Device);
  RestoreBig5Cache();
  for (int i = 0; i < DX_FONT_COUNT; ++i) {
    if (m_GdiFont[i]) {
      DeleteObject(m_GdiFont[i]);
      m_GdiFont[i] = nullptr;
    }
    if (m_DxFont[i]) {
      m_DxFont[i]->Release();
      m_DxFont[i] = nullptr;
    }
  }
  // The fields go to CreateFontA. A width of 0 lets GDI choose the width that fits the height,
  // whereas the last row fixes it at 12.
  struct FontSpec {
    int height, width, weight;
    DWORD charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    const char* face;
  };
  static const FontSpec kSpecs[DX_FONT_COUNT] = {
      {12, 0, 700, 1, 1, 2, 4, 0x38, "細明體"},
      {15, 0, 700, 1, 4, 2, 4, 0x38, "Arial"},
      {20, 0, 700, 0, 0, 0, 4, 2, "細明體"},
      {20, 12, 700, 0, 0, 0, 4, 2, "細明體"},
  };
  for (int i = 0; i < DX_FONT_COUNT; ++i) {
    const FontSpec& s = kSpecs[i];
    m_GdiFont[i] = CreateFontA(s.height, s.width, 0, 0, s.weight, 0, 0, 0, s.charSet,
                               s.outPrecision, s.clipPrecision, s.quality, s.pitchAndFamily, s.face);
    // A font that cannot be made leaves a null slot and the method still returns S_OK, so m_DxFont
    // entries need a null test before use.
    if (FAILED(D3DXCreateFont(m_Device, m_GdiFont[i], &m_DxFont[i]))) m_DxFont[i] = nullptr;
  }
  return S_OK;
}

HRESULT QUORVEX::RestoreDeviceObjects() {
  for (TEXTURE_FONT* font : m_TextFont) {
    if (font) font->RestoreDeviceObjects();
  }
  // Render states belong to the device and start at their defaults on a new one, so they are set
  // here again.
  InitRenderState();
  return S_OK;
}

HRESULT QUORVEX::InvalidateDeviceObjects() {
  for (TEXTURE_FONT* font : m_TextFont) {
    if (font) font->InvalidateDeviceObjects();
  }
  return S_OK;
}

// Frees what hangs on the device and clears the handles, so a second call does no harm. The
// TEXTURE_FONT objects themselves stay until InitDeviceObjects replaces them or FinalCleanup
// deletes them.
HRESULT QUORVEX::DeleteDeviceObjects() {
  for (TEXTURE_FONT* font : m_TextFont) {
    if (font) font->DeleteDeviceObjects();
  }
  ReleaseBig5Cache();
  for (int i = 0; i < DX_FONT_COUNT; ++i) {
    if (m_GdiFont[i]) {
      DeleteObject(m_GdiFont[i]);
      m_GdiFont[i] = nullptr;
    }
    if (m_DxFont[i]) {
      // The D3DX font holds a reference to the device; kept, it would make the count test in
      // SetScreenSize fail.
      m_DxFont[i]->Release();
      m_DxFont[i] = nullptr;
    }
  }
  return S_OK;
}

HRESULT QUORVEX::FinalCleanup() {
  for (TEXTURE_FONT*& font : m_TextFont) {
    delete font;
    font = nullptr;
  }
  return S_OK;
}

// Returns the number of the D3DFORMAT, not a bit depth; 0xFFFFFFFF stands for no device or no
// depth buffer.
DWORD QUORVEX::GetDepth() {
  if (!m_Device || !m_UseDepthBuffer) return 0xFFFFFFFF;
  const ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
  const DEVICE_RECORD& dr = ar.devices[ar.currentDevice];
  return static_cast<DWORD>(dr.modes[dr.currentMode].depthStencilFormat);
}

// Without a device the outputs are left as they were, and pitch is also left if the lock fails, so
// callers should set them beforehand. A locked pitch of 3200 bytes in a 32-bit format gives 800
// pixels.
void QUORVEX::GetDXSurface(int& width, int& height, int& bits, int& pitch) {
  if (!m_Device) return;
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    back->GetDesc(&m_BackBufferDesc);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(back->LockRect(&locked, nullptr, 0))) {
      // Pitch in pixels of the back buffer's own format.
      pitch = locked.Pitch / BytesPerPixel(m_BackBufferDesc.Format);
      back->UnlockRect();
    }
    back->Release();
  }
  width = static_cast<int>(m_BackBufferDesc.Width);
  height = static_cast<int>(m_BackBufferDesc.Height);
  bits = BytesPerPixel(m_BackBufferDesc.Format) == 4 ? 32 : 16;
}

DWORD QUORVEX::GetDXTexture() { return m_Device ? m_Device->GetAvailableTextureMem() : 0; }

// Reads the size of the top level. A null texture or a failed query leaves width and height
// unchanged.
void QUORVEX::GetTextureSize(IDirect3DTexture8* texture, int& width, int& height) {
  if (!texture) return;
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
  }
}

HWND QUORVEX::GetD3D_hWnd(bool focus) { return focus ? m_FocusWindow : m_Window; }
