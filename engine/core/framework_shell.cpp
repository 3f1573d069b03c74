// The framework's own application shell: its window, message handling and loop, the per-frame
// statistics, the engine's default frame move and the device-selection dialog. The engine is given
// its window by the program and runs in the program's loop, so none of this runs in the game.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "quorvex.h"
#include "win32/dialog.h"

namespace {

// Creates a Direct3D window, pumps its messages and draws frames whenever the message queue is
// empty. CreateApp has to succeed first: it makes the Direct3D object and the window, runs scene
// and device setup, and sets m_Ready last. RunLoop then dispatches messages through StaticWndProc
// to HandleMessage, and with none waiting calls RenderEnvironmentFrame to move and draw the scene.
// The two sides share m_Active and m_Ready: the handler changes them and the loop draws only while
// both are set. ChooseNewDevice runs a modal dialog that edits a copy of the settings and rebuilds
// the device only when it ends with IDOK.
constexpr int kMenuChangeDevice = 40002;
constexpr int kMenuToggleFullScreen = 40003;
constexpr int kMenuToggleTime = 40004;
constexpr int kMenuSingleStep = 40005;
constexpr int kMenuExit = 40006;

// The template built in ChooseNewDevice and the code that fills and reads the controls share these
// ids, so a control is renumbered here and nowhere else.
constexpr int kDialogDevice = 129;
constexpr int kIdDeviceList = 1000;
constexpr int kIdAdapterList = 1002;
constexpr int kIdModeList = 1003;
constexpr int kIdMultiSampleList = 1005;
// CheckRadioButton clears the whole id range from this one to kIdFullScreen before setting one of
// them, so this must stay the smaller of the two and no unrelated button may get an id in between.
constexpr int kIdWindowed = 1016;
constexpr int kIdFullScreen = 1018;

// RenderEnvironmentFrame's statistics: frames since the last update and its time.
DWORD g_statFrames = 0;
float g_statLastTime = 0.0f;

// The texts start with a space because they are appended directly to the statistics line. They are
// string literals, so the caller never frees them, and an unlisted format adds nothing.
const char* DepthText(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16: return " (D16)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D32: return " (D32)";
    default: return "";
  }
}

// Gives a display figure, not the exact size of a pixel: R8G8B8 is shown as 32 together with the
// two four-byte formats, and whatever is not listed is shown as 16.
int ColourBits(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R8G8B8 ? 32 : 16;
}

// The device dialog's choice: what was current when it opened, and what the user has picked.
struct DeviceChoice {
  DWORD adapter = 0;
  DWORD device = 0;
  DWORD mode = 0;
  BOOL windowed = TRUE;
  // Windowed and full-screen sample types are kept apart, so switching the radio buttons back and
  // forth does not lose the pick made for the other state.
  D3DMULTISAMPLE_TYPE windowedMultiSample = D3DMULTISAMPLE_NONE;
  D3DMULTISAMPLE_TYPE fullscreenMultiSample = D3DMULTISAMPLE_NONE;
  // DeviceDialogProc uses this to tell whether OK changed anything. A field added to the struct
  // must be compared here too, or a change to it alone would be treated as a cancel.
  bool operator==(const DeviceChoice& o) const {
    return adapter == o.adapter && device == o.device && mode == o.mode && windowed == o.windowed &&
           windowedMultiSample == o.windowedMultiSample && fullscreenMultiSample == o.fullscreenMultiSample;
  }
};

// The framework pointer is null until WM_INITDIALOG arrives, and DeviceDialogProc ignores commands
// until then. The pointer is borrowed, not owned.
struct DeviceDialogState {
  RENDER_FRAMEWORK* framework = nullptr;
  DeviceChoice old;
  DeviceChoice now;
};
// One instance serves the dialog procedure, which has no object of its own, so only one device
// dialog can be open at a time.
DeviceDialogState g_dialog;

// Reads the settings stored in the device's own record. Both indices must already be in range,
// since they are used without a check.
DeviceChoice ChoiceOf(RENDER_FRAMEWORK* f, DWORD adapter, DWORD device) {
  DeviceChoice c;
  c.adapter = adapter;
  c.device = device;
  const DEVICE_RECORD& dr = f->m_Adapters[adapter].devices[device];
  c.mode = dr.currentMode;
  c.windowed = dr.windowed;
  c.windowedMultiSample = dr.windowedMultiSample;
  c.fullscreenMultiSample = dr.fullscreenMultiSample;
  return c;
}

// Rebuilds all lists from g_dialog.now instead of patching single controls, because each choice
// limits the others: the adapter decides the devices, the device its modes, and the mode or
// desktop format the sample types.
void RefreshDeviceDialog(HWND dialog) {
  RENDER_FRAMEWORK* f = g_dialog.framework;
  DeviceChoice& c = g_dialog.now;
  const ADAPTER_RECORD& ar = f->m_Adapters[c.adapter];
  const DEVICE_RECORD& dr = ar.devices[c.device];
  // The lists are emptied first, since this runs again after each accepted change and would
  // otherwise append the same entries a second time.
  for (int id : {kIdAdapterList, kIdDeviceList, kIdModeList, kIdMultiSampleList}) {
    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  }
  // Entries are added in array order, and DeviceDialogProc takes the list position straight back
  // as the array index. The same holds for devices and modes, so these three lists must not be
  // sorted or filtered.
  for (DWORD a = 0; a < f->m_AdapterCount; ++a) {
    SendDlgItemMessageA(dialog, kIdAdapterList, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(f->m_Adapters[a].identifier.Description));
  }
  SendDlgItemMessageA(dialog, kIdAdapterList, CB_SETCURSEL, c.adapter, 0);
  for (DWORD d = 0; d < ar.deviceCount; ++d) {
    // A device without a name still gets an empty entry; leaving it out would shift the positions
    // of the devices after it.
    const char* name = ar.devices[d].name ? ar.devices[d].name : "";
    SendDlgItemMessageA(dialog, kIdDeviceList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendDlgItemMessageA(dialog, kIdDeviceList, CB_SETCURSEL, c.device, 0);
  for (DWORD m = 0; m < dr.modeCount; ++m) {
    char text[64];
    std::snprintf(text, sizeof(text), "%ld x %ld x %ld", static_cast<long>(dr.modes[m].width),
                  static_cast<long>(dr.modes[m].height), static_cast<long>(ColourBits(dr.modes[m].format)));
    SendDlgItemMessageA(dialog, kIdModeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendDlgItemMessageA(dialog, kIdModeList, CB_SETCURSEL, c.mode, 0);
  // Sample support depends on the surface format. A windowed device renders in the desktop's
  // format, a full-screen one in that of the chosen mode.
  const D3DFORMAT format = c.windowed ? ar.desktopMode.Format : dr.modes[c.mode].format;
  const D3DMULTISAMPLE_TYPE current = c.windowed ? c.windowedMultiSample : c.fullscreenMultiSample;
  for (int type = 0; type <= 16; ++type) {
    // Direct3D 8 has no sample type 1: the values go from 0, for none, straight to 2.
    if (type == 1) continue;
    const auto ms = static_cast<D3DMULTISAMPLE_TYPE>(type);
    // Unsupported types are left out of the list. Without a Direct3D object there is nothing to
    // ask, and all types are listed.
    if (f->m_Direct3D && FAILED(f->m_Direct3D->CheckDeviceMultiSampleType(c.adapter, dr.deviceType, format,
                                                                          c.windowed, ms))) {
      continue;
    }
    char text[32];
    if (type == 0) std::snprintf(text, sizeof(text), "none");
    else std::snprintf(text, sizeof(text), "%d samples", type);
    const LRESULT index = SendDlgItemMessageA(dialog, kIdMultiSampleList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Skipped types make list position and sample type differ, so the type travels as item data.
    // If none, 2 and 4 are supported, position 2 carries 4, and that is what the dialog procedure
    // reads back.
    SendDlgItemMessageA(dialog, kIdMultiSampleList, CB_SETITEMDATA, static_cast<WPARAM>(index), type);
    if (ms == current) SendDlgItemMessageA(dialog, kIdMultiSampleList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  // With a single entry there is nothing to choose, so the list is greyed out.
  EnableWindow(GetDlgItem(dialog, kIdMultiSampleList),
               SendDlgItemMessageA(dialog, kIdMultiSampleList, CB_GETCOUNT, 0, 0) > 1);
  EnableWindow(GetDlgItem(dialog, kIdWindowed), dr.canDoWindowed);
  EnableWindow(GetDlgItem(dialog, kIdModeList), !c.windowed);
  CheckRadioButton(dialog, kIdWindowed, kIdFullScreen, c.windowed ? kIdWindowed : kIdFullScreen);
}

}  // namespace

HRESULT RENDER_FRAMEWORK::CreateApp(HINSTANCE instance) {
  // Each later failure in this method releases this object and clears the pointer before the error
  // is shown, so a failed start leaves no Direct3D object behind.
  m_Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!m_Direct3D) return ShowFrameworkError(D3DAPPERR_NODIRECT3D, MSGERR_APPMUSTEXIT);
  HRESULT hr = EnumerateDevices();
  if (FAILED(hr)) {
    m_Direct3D->Release();
    m_Direct3D = nullptr;
    return ShowFrameworkError(hr, MSGERR_APPMUSTEXIT);
  }
  // A window set before the call is kept; the class, menu and size below apply only when the
  // framework makes its own.
  if (!m_Window) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(130));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "D3D Window";
    RegisterClassA(&wc);  // already registered by an earlier framework: that class serves
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_VISIBLE;
    RECT rect{0, 0, static_cast<LONG>(m_CreationWidth), static_cast<LONG>(m_CreationHeight)};
    // The creation size is meant for the client area. This enlarges the rectangle by border,
    // caption and menu bar, the last because of the TRUE, and can make left and top negative,
    // hence the differences passed to CreateWindowA.
    AdjustWindowRect(&rect, style, TRUE);
    m_Window = CreateWindowA("D3D Window", m_WindowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                             rect.right - rect.left, rect.bottom - rect.top, nullptr,
                             LoadMenuA(instance, MAKEINTRESOURCEA(132)), instance, nullptr);
    if (!m_Window) {
      m_Direct3D->Release();
      m_Direct3D = nullptr;
      return ShowFrameworkError(D3DAPPERR_NOWINDOW, MSGERR_APPMUSTEXIT);
    }
  }
  if (!m_FocusWindow) m_FocusWindow = m_Window;
  // Style and bounds are read back from the window itself, so they are also right for a window
  // that was handed in.
  m_WindowStyle = static_cast<DWORD>(GetWindowLongA(m_Window, GWL_STYLE));
  GetWindowRect(m_Window, &m_WindowBounds);
  GetClientRect(m_Window, &m_ClientRect);
  ControlTimer(TIMER_START);
  hr = InitScene();
  if (FAILED(hr)) {
    m_Direct3D->Release();
    m_Direct3D = nullptr;
    return ShowFrameworkError(hr, MSGERR_APPMUSTEXIT);
  }
  hr = InitEnvironment();
  if (FAILED(hr)) {
    // The pointer is tested here because InitEnvironment may already have cleared it.
    if (m_Direct3D) m_Direct3D->Release();
    m_Direct3D = nullptr;
    return ShowFrameworkError(hr, MSGERR_APPMUSTEXIT);
  }
  // Set only after both setup steps worked: RunLoop draws no frame before this, and the device and
  // full-screen menu commands do nothing.
  m_Ready = 1;
  return S_OK;
}

// A window procedure has no object pointer, so the global framework is used. Messages that arrive
// while it is null get the default handling.
LRESULT RENDER_FRAMEWORK::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_Framework) return g_Framework->HandleMessage(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT RENDER_FRAMEWORK::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // Covers repainting only while the render loop is held off by m_Ready; otherwise the next
      // frame redraws the window. The message still goes on to DefWindowProcA, which validates the
      // window so that WM_PAINT does not keep coming.
      if (m_Device && !m_Ready && m_Windowed) {
        DrawScene();
        m_Device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      break;
    case WM_GETMINMAXINFO:
      if (lParam) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Keeps the window from being dragged smaller than 100 by 100 pixels, measured over the
        // whole window, border included.
        info->ptMinTrackSize.x = 100;
        info->ptMinTrackSize.y = 100;
      }
      break;
    case WM_ENTERSIZEMOVE: PauseApp(true); break;
    case WM_EXITSIZEMOVE:
      PauseApp(false);
      if (m_Active && m_Windowed && window) {
        // The old client rectangle is saved before it is overwritten, so that a plain move can be
        // told from a resize. Only a changed width or height needs a device reset.
        const RECT old = m_ClientRect;
        GetWindowRect(window, &m_WindowBounds);
        GetClientRect(window, &m_ClientRect);
        if (old.right - old.left != m_ClientRect.right - m_ClientRect.left ||
            old.bottom - old.top != m_ClientRect.bottom - m_ClientRect.top) {
          // Holds off the render loop during the reset. If the reset fails the flag stays 0, so no
          // frame is drawn on a device that could not be restored.
          m_Ready = 0;
          // The back buffer follows the client area: growing it from 640 by 480 to 800 by 600
          // resets the device with an 800 by 600 back buffer.
          m_PresentParams.BackBufferWidth = static_cast<UINT>(m_ClientRect.right - m_ClientRect.left);
          m_PresentParams.BackBufferHeight = static_cast<UINT>(m_ClientRect.bottom - m_ClientRect.top);
          if (FAILED(ResetEnvironment())) {
            ShowFrameworkError(D3DAPPERR_RESIZEFAILED, MSGERR_APPMUSTEXIT);
            return 0;
          }
          m_Ready = 1;
        }
      }
      break;
    case WM_ENTERMENULOOP: PauseApp(true); break;
    case WM_EXITMENULOOP: PauseApp(false); break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
        if (m_ClipCursorWhenFullscreen && !m_Windowed) ClipCursor(nullptr);
        // An inactive application also changes how RunLoop waits: it blocks for messages instead
        // of polling, so a minimised window uses no processor time for frames.
        m_Active = 0;
      } else {
        m_Active = 1;
      }
      break;
    case WM_ACTIVATEAPP: m_HasFocus = static_cast<int>(wParam); break;
    case WM_SETCURSOR:
      if (m_Active && m_Ready && !m_Windowed) {
        // Full screen, the Windows cursor is removed and the device's own cursor may take its
        // place. Returning TRUE stops further handling, which would set the class cursor again.
        SetCursor(nullptr);
        if (m_ShowCursorWhenFullscreen && m_Device) m_Device->ShowCursor(TRUE);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (m_Active && m_Ready && m_Device) {
        POINT point{0, 0};
        GetCursorPos(&point);
        if (!m_Windowed) ScreenToClient(m_Window, &point);
        m_Device->SetCursorPosition(point.x, point.y, 0);
      }
      break;
    case WM_NCHITTEST:
      // Reports the whole full-screen window as client area, so no point of it acts as a caption
      // or sizing border.
      if (!m_Windowed) return HTCLIENT;
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they must be masked off
      // before comparing.
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
        case SC_MONITORPOWER:
          // Swallows the command in full screen, so moving, sizing, the keyboard menu and monitor
          // power saving cannot disturb the display. In a window the default handling applies.
          if (!m_Windowed) return 1;
          break;
        default: break;
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kMenuChangeDevice:
          if (m_Active && m_Ready) {
            PauseApp(true);
            if (FAILED(ChooseNewDevice())) return 0;
            PauseApp(false);
          }
          return 0;
        case kMenuToggleFullScreen:
          if (m_Active && m_Ready) {
            PauseApp(true);
            if (FAILED(SwitchFullScreen())) {
              ShowFrameworkError(D3DAPPERR_RESIZEFAILED, MSGERR_APPMUSTEXIT);
              return 0;
            }
            PauseApp(false);
          }
          return 0;
        case kMenuToggleTime:
          m_FrameMoving = !m_FrameMoving;
          ControlTimer(m_FrameMoving ? TIMER_START : TIMER_STOP);
          break;
        case kMenuSingleStep:
          // If time is running, the first step only stops the clock; later steps advance it.
          // Either way m_SingleStep makes the next frame call FrameMove once, although
          // m_FrameMoving is now 0.
          if (m_FrameMoving) ControlTimer(TIMER_STOP);
          else ControlTimer(TIMER_ADVANCE);
          m_FrameMoving = 0;
          m_SingleStep = 1;
          break;
        case kMenuExit:
          SendMessageA(window, WM_CLOSE, 0, 0);
          return 0;
        default: break;
      }
      break;
    case WM_CLOSE:
      // The environment is torn down while its window still exists. Returning 0 afterwards keeps
      // DefWindowProcA from handling the close of a window already destroyed.
      CleanupEnvironment();
      DestroyMenu(GetMenu(window));
      DestroyWindow(window);
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

INT RENDER_FRAMEWORK::RunLoop() {
  HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(133));
  MSG msg{};
  for (;;) {
    BOOL got;
    // Active, the queue is only polled so that frames can run when it is empty. Inactive, the call
    // sleeps until a message comes, such as the WM_SIZE that sets m_Active again.
    if (m_Active) {
      got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    } else {
      GetMessageA(&msg, nullptr, 0, 0);
      got = TRUE;
    }
    if (got) {
      if (msg.message == WM_QUIT) break;
      // A key press that matches an accelerator has already been turned into a menu command here,
      // so it must not be translated and dispatched as well.
      if (!TranslateAcceleratorA(m_Window, accelerators, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (m_Active && m_Ready) {
      // A failed frame ends the program in the normal way: WM_CLOSE is handled at once, posts
      // WM_QUIT, and the next pass takes that from the queue and leaves the loop.
      if (FAILED(RenderEnvironmentFrame())) SendMessageA(m_Window, WM_CLOSE, 0, 0);
    }
  }
  return static_cast<INT>(msg.wParam);
}

HRESULT RENDER_FRAMEWORK::RenderEnvironmentFrame() {
  if (!m_Device) return E_FAIL;
  HRESULT hr = m_Device->TestCooperativeLevel();
  if (FAILED(hr)) {
    // A lost device cannot be reset yet. Success is returned so that RunLoop does not close the
    // program but asks again on its next pass.
    if (hr == D3DERR_DEVICELOST) return S_OK;
    if (hr == D3DERR_DEVICENOTRESET) {
      if (m_Windowed && m_Direct3D) {
        ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
        // The desktop format may have changed while the device was lost, and a windowed Direct3D 8
        // back buffer has to match it, so it is read again before the reset.
        m_Direct3D->GetAdapterDisplayMode(m_CurrentAdapter, &ar.desktopMode);
        m_PresentParams.BackBufferFormat = ar.desktopMode.Format;
      }
      return ResetEnvironment();
    }
    return hr;
  }
  const float appTime = ControlTimer(TIMER_GETAPPTIME);
  const float elapsed = ControlTimer(TIMER_GETELAPSEDTIME);
  // No time has passed since the last frame, so moving and drawing would only repeat it. While
  // time is stopped this test is skipped, and the scene is still redrawn.
  if (elapsed == 0.0f && m_FrameMoving) return S_OK;
  if (m_FrameMoving || m_SingleStep) {
    m_Time = appTime;
    m_ElapsedTime = elapsed;
    hr = FrameMove();
    if (FAILED(hr)) return hr;
    // Cleared after one successful move, so one step command moves the scene once.
    m_SingleStep = 0;
  }
  hr = DrawScene();
  if (FAILED(hr)) return hr;

  const float now = ControlTimer(TIMER_GETABSOLUTETIME);
  ++g_statFrames;
  // The rate is averaged over at least a second: 90 frames in 1.5 seconds give 60. Both counters
  // restart together, otherwise the next average would mix two periods.
  if (now - g_statLastTime > 1.0f) {
    m_FPS = static_cast<float>(g_statFrames) / (now - g_statLastTime);
    g_statLastTime = now;
    g_statFrames = 0;
    const ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
    const DEVICE_RECORD& dr = ar.devices[ar.currentDevice];
    std::string stats;
    // Sized like m_FrameStats and reused for each part. The joined string may grow longer than
    // that, and the bounded copy at the end cuts it to fit.
    char text[sizeof(m_FrameStats)];
    std::snprintf(text, sizeof(text), "%.02f fps (%dx%dx%d)", static_cast<double>(m_FPS),
                  static_cast<int>(m_BackBufferDesc.Width), static_cast<int>(m_BackBufferDesc.Height),
                  ar.desktopMode.Format == D3DFMT_X8R8G8B8 ? 32 : 16);
    stats = text;
    if (m_UseDepthBuffer) stats += DepthText(dr.modes[dr.currentMode].depthStencilFormat);
    const int samples = m_Windowed ? dr.windowedMultiSample : dr.fullscreenMultiSample;
    if (samples >= 2 && samples <= 16) {
      std::snprintf(text, sizeof(text), " (%dx Multisample)", samples);
      stats += text;
    }
    std::snprintf(m_FrameStats, sizeof(m_FrameStats), "%s", stats.c_str());
  }
  m_Device->Present(nullptr, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT QUORVEX::FrameMove() {
  // The eye runs on an ellipse at height 250, looking at a point just above the origin. Halving
  // the time makes one round last 4 pi, about 12.6 time units; at m_Time = pi, t is pi/2 and the
  // eye's x reaches 500.
  const float t = m_Time * 0.5f;
  const D3DXVECTOR3 eye(500.0f * std::sin(t), 250.0f, 600.0f * FastCos(t));
  const D3DXVECTOR3 at(0.0f, 4.0f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  m_ViewMatrix = view;
  if (m_Device) m_Device->SetTransform(D3DTS_VIEW, &view);
  return S_OK;
}

HRESULT RENDER_FRAMEWORK::ChooseNewDevice() {
  // The dialog is opened from windowed state, so a full-screen device is switched first.
  // Cancelling the dialog does not switch it back.
  if (!m_Windowed && FAILED(SwitchFullScreen())) {
    ShowFrameworkError(D3DAPPERR_RESIZEFAILED, MSGERR_APPMUSTEXIT);
    return E_FAIL;
  }
  qv::RegisterDialogTemplate(kDialogDevice, "Select Device",
                             {{kIdAdapterList, qv::DialogControl::kCombo, "Adapter"},
                              {kIdDeviceList, qv::DialogControl::kCombo, "Device"},
                              {kIdWindowed, qv::DialogControl::kRadio, "Windowed"},
                              {kIdFullScreen, qv::DialogControl::kRadio, "Full screen"},
                              {kIdModeList, qv::DialogControl::kCombo, "Full-screen mode"},
                              {kIdMultiSampleList, qv::DialogControl::kCombo, "Multisample"},
                              {IDOK, qv::DialogControl::kButton, "OK"},
                              {IDCANCEL, qv::DialogControl::kButton, "Cancel"}});
  // Cancel, and also OK without a change, end up here: the running device is left as it is.
  if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialogDevice), m_Window, DeviceDialogProc,
                      reinterpret_cast<LPARAM>(this)) != IDOK) {
    return S_OK;
  }
  const ADAPTER_RECORD& ar = m_Adapters[m_CurrentAdapter];
  m_Windowed = ar.devices[ar.currentDevice].windowed;
  // Resources go before the device that made them, in two stages. Release returns the references
  // still held, so a count above zero means some object was not let go, and no new device is made
  // on top of it.
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  if (m_Device) {
    const ULONG remaining = m_Device->Release();
    m_Device = nullptr;
    if (remaining > 0) return ShowFrameworkError(D3DAPPERR_NONZEROREFCOUNT, MSGERR_APPMUSTEXIT);
  }
  const HRESULT hr = InitEnvironment();
  if (FAILED(hr)) return ShowFrameworkError(hr, MSGERR_APPMUSTEXIT);
  // While time is stopped FrameMove would not run, so one step is requested to give the new device
  // its first moved frame. Starting and then stopping the timer leaves it stopped, as before.
  if (!m_FrameMoving) {
    m_SingleStep = 1;
    ControlTimer(TIMER_START);
    ControlTimer(TIMER_STOP);
  }
  return S_OK;
}

INT_PTR RENDER_FRAMEWORK::DeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* f = reinterpret_cast<RENDER_FRAMEWORK*>(lParam);
    g_dialog.framework = f;
    g_dialog.old = ChoiceOf(f, f->m_CurrentAdapter, f->m_Adapters[f->m_CurrentAdapter].currentDevice);
    // Both copies start out equal. Edits go to now alone, so Cancel has nothing to undo.
    g_dialog.now = g_dialog.old;
    RefreshDeviceDialog(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND || !g_dialog.framework) return FALSE;
  RENDER_FRAMEWORK* f = g_dialog.framework;
  DeviceChoice& c = g_dialog.now;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDOK) {
    // Reported as a cancel so that ChooseNewDevice does not rebuild the device for nothing.
    if (c == g_dialog.old) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    // Only here are the picks written to the records, and they must be in place before EndDialog,
    // since ChooseNewDevice and InitEnvironment run next.
    f->m_CurrentAdapter = c.adapter;
    ADAPTER_RECORD& ar = f->m_Adapters[c.adapter];
    ar.currentDevice = c.device;
    DEVICE_RECORD& dr = ar.devices[c.device];
    dr.currentMode = c.mode;
    dr.windowed = c.windowed;
    if (c.windowed) dr.windowedMultiSample = c.windowedMultiSample;
    else dr.fullscreenMultiSample = c.fullscreenMultiSample;
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    const LRESULT sel = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    // Without a selection CB_GETCURSEL returns CB_ERR, which is negative; the test must come
    // before the casts to an unsigned index.
    if (sel < 0) return TRUE;
    switch (id) {
      case kIdAdapterList:
        if (static_cast<DWORD>(sel) < f->m_AdapterCount) {
          // Another adapter has its own devices and modes, so the whole choice is replaced by its
          // stored settings, and earlier unsaved picks are dropped.
          c = ChoiceOf(f, static_cast<DWORD>(sel), f->m_Adapters[sel].currentDevice);
        }
        break;
      case kIdDeviceList:
        if (static_cast<DWORD>(sel) < f->m_Adapters[c.adapter].deviceCount) {
          c = ChoiceOf(f, c.adapter, static_cast<DWORD>(sel));
        }
        break;
      case kIdModeList:
        if (static_cast<DWORD>(sel) < f->m_Adapters[c.adapter].devices[c.device].modeCount) {
          c.mode = static_cast<DWORD>(sel);
        }
        break;
      case kIdMultiSampleList: {
        const auto type = static_cast<D3DMULTISAMPLE_TYPE>(
            SendDlgItemMessageA(dialog, kIdMultiSampleList, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        if (c.windowed) c.windowedMultiSample = type;
        else c.fullscreenMultiSample = type;
        break;
      }
      default: return TRUE;
    }
    RefreshDeviceDialog(dialog);
    return TRUE;
  }
  if (code == BN_CLICKED && (id == kIdWindowed || id == kIdFullScreen)) {
    c.windowed = id == kIdWindowed;
    RefreshDeviceDialog(dialog);
    return TRUE;
  }
  return FALSE;
}
