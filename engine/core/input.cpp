// Keyboard and joystick through DirectInput, and the keyboard hook.
#include <cstring>

#include "quorvex.h"

// Turns DirectInput device state into key codes and simple joystick flags, through three global
// pointers that the read methods test before use. DirectX_Input_Create opens the interface, then
// tries the joystick and the keyboard; failing to get either does not fail the call. A failed
// keyboard read or joystick poll reports no input and reacquires the device for the next call. The
// keyboard hook is independent of DirectInput and keeps its own handle in m_KeyHook.
LPDIRECTINPUT8 g_DirectInput = nullptr;
LPDIRECTINPUTDEVICE8 g_Keyboard = nullptr;
LPDIRECTINPUTDEVICE8 g_Joystick = nullptr;

namespace {

// A lost device is asked back a few times per read, not for as long as it stays lost: a device
// that another program holds must not hang the frame. The next read tries again.
constexpr int kMaxAcquireAttempts = 4;

// Stops at the first result other than DIERR_INPUTLOST, whether success or another error. The
// outcome is not returned; callers report no input for this read either way.
void Reacquire(LPDIRECTINPUTDEVICE8 device) {
  for (int attempt = 0; attempt < kMaxAcquireAttempts; ++attempt) {
    if (device->Acquire() != DIERR_INPUTLOST) break;
  }
}

}  // namespace

long QUORVEX::DirectX_Input_Create(HWND window) {
  if (g_DirectInput) DirectX_Input_Close();  // a second call must not leak the first set
  g_DirectInput = nullptr;
  g_Keyboard = nullptr;
  g_Joystick = nullptr;
  void* object = nullptr;
  const HRESULT hr =
      DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr);
  if (FAILED(hr)) return hr;
  g_DirectInput = static_cast<LPDIRECTINPUT8>(object);
  // With no joystick attached the enumeration still succeeds, so InitJoy can return 0 while
  // g_Joystick is null; the result and the pointer both need testing.
  if (InitJoy(window) == 0 && g_Joystick) g_Joystick->Acquire();
  if (InitKey(window) == 0 && g_Keyboard) g_Keyboard->Acquire();
  return 0;
}

void QUORVEX::DirectX_Input_Close() {
  CloseKey();
  CloseJoy();
  if (g_DirectInput) {
    g_DirectInput->Release();
    g_DirectInput = nullptr;
  }
}

// In immediate mode keys receives all 256 key states; in buffered mode it is left untouched and
// only the return value carries a key.
int QUORVEX::DirectX_Input_GetKey(BYTE* keys) {
  if (m_KeyImmediate) return GetKeyState(keys);
  return ReadKeyState();
}

// Overwrites g_Keyboard without releasing it, so an open keyboard must be closed first, as
// DirectX_Input_Create does.
long QUORVEX::InitKey(HWND window) {
  m_KeyExclusive = 0;
  m_KeyForeground = 0;
  m_KeyImmediate = 1;
  m_KeyNoWinKey = 1;
  g_Keyboard = nullptr;
  m_KeyCoopFlags = m_KeyExclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE;
  m_KeyCoopFlags |= m_KeyForeground ? DISCL_FOREGROUND : DISCL_BACKGROUND;
  // With the values set above the flags come to DISCL_NONEXCLUSIVE | DISCL_BACKGROUND; this one is
  // not added, because it needs a foreground keyboard.
  if (m_KeyNoWinKey && !m_KeyExclusive && m_KeyForeground) m_KeyCoopFlags |= DISCL_NOWINKEY;
  if (!g_DirectInput) return DIERR_NOTINITIALIZED;

  HRESULT hr = g_DirectInput->CreateDevice(GUID_SysKeyboard, &g_Keyboard, nullptr);
  if (FAILED(hr)) return hr;
  hr = g_Keyboard->SetDataFormat(&c_dfDIKeyboard);
  if (FAILED(hr)) return hr;
  hr = g_Keyboard->SetCooperativeLevel(window, m_KeyCoopFlags);
  if (hr == E_NOTIMPL) {
    // An exclusive background keyboard that is refused counts as done without one: 0 is returned
    // with g_Keyboard null, which is why the caller tests the pointer as well.
    if (m_KeyExclusive && !m_KeyForeground) {
      CloseKey();
      return 0;
    }
    return E_NOTIMPL;
  }
  if (FAILED(hr)) return hr;
  if (!m_KeyImmediate) {
    DIPROPDWORD prop{};
    prop.diph.dwSize = sizeof(DIPROPDWORD);
    prop.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    prop.diph.dwObj = 0;
    prop.diph.dwHow = DIPH_DEVICE;
    // Room for eight events, the same number ReadKeyState fetches at a time.
    prop.dwData = 8;
    hr = g_Keyboard->SetProperty(DIPROP_BUFFERSIZE, &prop.diph);
    if (FAILED(hr)) return hr;
  }
  WriteEngineLog("建立 Keyboard - ok");
  return 0;
}

void QUORVEX::CloseKey() {
  if (!g_Keyboard) return;
  g_Keyboard->Unacquire();
  g_Keyboard->Release();
  g_Keyboard = nullptr;
}

// Returns the lowest code among the keys held down: with codes 1 and 30 both down it returns 1. 0
// stands for no key, no device or a failed read. keys must have room for 256 bytes and is written
// only after a successful read.
int QUORVEX::GetKeyState(BYTE* keys) {
  if (!g_Keyboard || !keys) return 0;
  BYTE state[256];
  if (FAILED(g_Keyboard->GetDeviceState(sizeof(state), state))) {
    Reacquire(g_Keyboard);
    return 0;
  }
  std::memcpy(keys, state, sizeof(state));
  for (int k = 0; k < 256; ++k) {
    if (state[k] & 0x80) return k;
  }
  return 0;
}

int QUORVEX::ReadKeyState() {
  if (!g_Keyboard) return 0;
  DIDEVICEOBJECTDATA data[8];
  DWORD count = 8;
  const HRESULT hr = g_Keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0);
  if (hr == DI_OK) return count > 0 ? static_cast<int>(data[0].dwOfs) : 0;
  Reacquire(g_Keyboard);
  return 0;
}

// Keeps the first device that can be created and stops the enumeration there; one that fails is
// passed over for the next.
BOOL QUORVEX::EnumJoysticksCallback(LPCDIDEVICEINSTANCEA instance, void*) {
  if (!g_DirectInput) return DIENUM_STOP;
  if (FAILED(g_DirectInput->CreateDevice(instance->guidInstance, &g_Joystick, nullptr))) {
    g_Joystick = nullptr;
    return DIENUM_CONTINUE;
  }
  return DIENUM_STOP;
}

BOOL QUORVEX::EnumJoystickAxesCallback(LPCDIDEVICEOBJECTINSTANCEA object, void*) {
  if (!(object->dwType & DIDFT_AXIS)) return DIENUM_CONTINUE;
  DIPROPRANGE range{};
  range.diph.dwSize = sizeof(DIPROPRANGE);
  range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  range.diph.dwHow = DIPH_BYID;
  range.diph.dwObj = object->dwType;
  // GetJoyState compares against exactly these limits, so both places must change together.
  range.lMin = -1000;
  range.lMax = 1000;
  if (!g_Joystick || FAILED(g_Joystick->SetProperty(DIPROP_RANGE, &range.diph))) return DIENUM_STOP;
  return DIENUM_CONTINUE;
}

long QUORVEX::InitJoy(HWND window) {
  g_Joystick = nullptr;
  m_JoyMoved[0] = 0;
  m_JoyMoved[1] = 0;
  HRESULT hr = g_DirectInput ? g_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoysticksCallback,
                                                          nullptr, DIEDFL_ATTACHEDONLY)
                             : DIERR_NOTINITIALIZED;
  bool ok = false;
  if (SUCCEEDED(hr) && g_Joystick) {
    hr = g_Joystick->SetDataFormat(&c_dfDIJoystick2);
    if (SUCCEEDED(hr)) {
      hr = g_Joystick->EnumObjects(EnumJoystickAxesCallback, window, DIDFT_ALL);
      ok = SUCCEEDED(hr);
    }
  }
  if (ok) {
    WriteEngineLog("[ Init Joystick ok ]");
    WriteEngineLog(" ");
    return 0;
  }
  WriteEngineLog("[ Init Joystick 失敗 ]");
  WriteEngineLog(" ");
  return hr;
}

bool QUORVEX::GetJoyState() {
  if (!g_Joystick) return false;
  if (FAILED(g_Joystick->Poll())) {
    Reacquire(g_Joystick);
    return false;
  }
  DIJOYSTATE2 state;
  if (FAILED(g_Joystick->GetDeviceState(sizeof(state), &state))) return false;
  bool result = false;
  // Cleared only after a good read, so a failed one leaves the previous buttons and axes in place.
  std::memset(m_JoyButton, 0, sizeof(m_JoyButton));
  m_JoyMoved[1] = 0;
  for (int i = 0; i < 128; ++i) {
    if (state.rgbButtons[i] & 0x80) {
      m_JoyButton[i] = 1;
      m_JoyMoved[1] = 1;
      result = true;
    }
  }
  m_JoyMoved[0] = 0;
  const LONG axes[3] = {state.lX, state.lY, state.lZ};
  for (int i = 0; i < 3; ++i) {
    // Only full deflection counts: 1000 gives 1, -1000 gives -1, and 999 gives 0.
    m_JoyAxis[i] = axes[i] == 1000 ? 1 : axes[i] == -1000 ? -1 : 0;
    if (m_JoyAxis[i] != 0) {
      m_JoyMoved[0] = 1;
      result = true;
    }
  }
  return result;
}

void QUORVEX::CloseJoy() {
  if (!g_Joystick) return;
  g_Joystick->Unacquire();
  g_Joystick->Release();
  g_Joystick = nullptr;
}

// The hook sees the keys of this program's own windows only (the window layer never hands it
// another program's keys) and discards every one of them, with the key state of the queue.
LRESULT QUORVEX::KeyboardHookProc(int, WPARAM, LPARAM) {
  BYTE state[256];
  ::GetKeyboardState(state);
  std::memset(state, 0, sizeof(state));
  ::SetKeyboardState(state);
  // A nonzero result keeps the key message from the target window.
  return 1;
}

void QUORVEX::InitHook(HWND window) {
  CloseHook();  // one hook at a time
  m_KeyHook = SetWindowsHookExA(WH_KEYBOARD, KeyboardHookProc, GetModuleHandleA(nullptr), 0);
  if (!m_KeyHook) WriteEngineLog("Key Hook 失敗");
}

void QUORVEX::CloseHook() {
  if (!m_KeyHook) return;
  UnhookWindowsHookEx(m_KeyHook);
  m_KeyHook = nullptr;
}
