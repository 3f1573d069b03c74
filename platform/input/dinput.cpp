// DirectInput 8 over SDL2: the system keyboard and SDL joysticks.
#include "input/dinput.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "win32/clock.h"
#include "win32/window.h"

// Implements DirectInput 8 devices on SDL2, with a scripted layer that can inject keys, force
// failures and attach a virtual joystick. DirectInput8Create makes a DirectInput, which lists
// devices and creates a Keyboard or Joystick by GUID; each device holds a reference on it. A
// caller sets a data format, acquires the device and then reads it; losing the focus or the
// hardware releases it, and it must be acquired again. Keyboard state merges window messages with
// the injected keys in Script, while joystick state comes from SDL and is scaled to the range set
// per axis.
#define DIERR_NOTBUFFERED ((HRESULT)0x80040207L)

const GUID kDiPropBufferSize = {1, 0x4450, 0x5052, {'B', 'U', 'F', 'S', 'I', 'Z', 'E', 0}};
const GUID kDiPropAxisMode = {2, 0x4450, 0x5052, {'A', 'X', 'M', 'O', 'D', 'E', 0, 0}};
const GUID kDiPropRange = {4, 0x4450, 0x5052, {'R', 'A', 'N', 'G', 'E', 0, 0, 0}};
const GUID kDiPropDeadZone = {5, 0x4450, 0x5052, {'D', 'E', 'A', 'D', 'Z', 'O', 'N', 'E'}};

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Slider = {0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Button = {0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Key = {0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_POV = {0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

// The object tables are left empty because SetDataFormat looks at the data size alone to choose
// the layout.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1,
                                     sizeof(DIJOYSTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1,
                                      sizeof(DIJOYSTATE2), 0, nullptr};

// Compares by value, field by field, so a GUID copied by the caller still matches the constants
// here.
bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, 8) == 0;
}

namespace qv {
namespace {

constexpr WORD kJoystickTag = 0x4A53;  // Data2 of a joystick instance GUID; Data1 = SDL instance id

// State shared between the test hooks at the end of the file and the devices. The mutex guards the
// keys, the lost flag and the failure count; the attempt counter is atomic and is updated without
// it.
struct Script {
  std::mutex mu;
  BYTE keys[256] = {};
  bool keyboardLost = false;
  int acquireFailures = 0;
  std::atomic<int> acquireAttempts{0};
  SDL_Joystick* virtualJoystick = nullptr;
  int virtualIndex = -1;
};

// Created on first use and not destroyed, so the mutex stays usable even while other static
// objects are torn down at exit.
Script& Scripted() {
  static Script* s = new Script;
  return *s;
}

bool WindowHasFocus(HWND window) {
  // A device without a window has no focus to lose, so it counts as focused.
  if (!window) return true;
  void* sdl = SdlWindowOf(window);
  if (!sdl || !SDL_WasInit(SDL_INIT_VIDEO)) return true;  // no display: nothing can take the focus
  return SDL_GetKeyboardFocus() == static_cast<SDL_Window*>(sdl);
}

// Exactly one flag of each pair must be set. DISCL_FOREGROUND with DISCL_NONEXCLUSIVE passes;
// DISCL_FOREGROUND alone fails because neither exclusive flag is there.
HRESULT CheckCooperative(DWORD flags, bool keyboard) {
  const DWORD excl = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
  const DWORD fore = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
  if (excl == 0 || excl == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) return DIERR_INVALIDPARAM;
  if (fore == 0 || fore == (DISCL_FOREGROUND | DISCL_BACKGROUND)) return DIERR_INVALIDPARAM;
  // An exclusive background keyboard is refused, but a joystick may ask for that pair.
  if (keyboard && (flags & DISCL_EXCLUSIVE) && (flags & DISCL_BACKGROUND)) return E_NOTIMPL;
  return DI_OK;
}

class DirectInput;

// Holds what both device kinds share: the reference count, the cooperative level and the acquired
// flag. The count starts at 1 for the creator.
class DeviceBase : public IDirectInputDevice8A {
 public:
  explicit DeviceBase(DirectInput* owner);
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because the object may be gone by the time it is returned.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    // A null window passes this test, and is then refused below if foreground access is asked for.
    if (window && !IsWindow(window)) return E_INVALIDARG;
    const HRESULT hr = CheckCooperative(flags, IsKeyboard());
    if (FAILED(hr)) return hr;
    if ((flags & DISCL_FOREGROUND) && !window) return E_INVALIDARG;
    window_ = window;
    coop_ = flags;
    return DI_OK;
  }
  HRESULT Unacquire() override {
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }

 protected:
  // Protected, so outside code has to end a device's life through Release.
  ~DeviceBase() override;
  virtual bool IsKeyboard() const = 0;
  bool Foreground() const { return (coop_ & DISCL_FOREGROUND) != 0; }

  std::atomic<ULONG> refs_{1};
  DirectInput* owner_;
  HWND window_ = nullptr;
  // The default lets a device be acquired without a SetCooperativeLevel call: no window is needed
  // and focus is not checked.
  DWORD coop_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  // 0 means that no format has been set; Acquire and GetDeviceState refuse to work until
  // SetDataFormat stores a size.
  DWORD formatSize_ = 0;
  bool acquired_ = false;
};

class DirectInput : public IDirectInput8A {
 public:
  DirectInput() {
    // SDL otherwise holds back joystick input while the program has no focus. Focus is checked by
    // the devices themselves, so background ones must keep receiving data. The hint is set before
    // the subsystem starts.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A failure is remembered rather than reported: the keyboard still works, and joysticks are
    // neither listed nor found.
    joystickUp_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, void* outer) override;
  HRESULT EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, void* context,
                      DWORD flags) override;
  HRESULT GetDeviceStatus(REFGUID guid) override {
    if (guid == GUID_SysKeyboard) return DI_OK;
    return JoystickIndex(guid) >= 0 ? DI_OK : DIERR_DEVICENOTREG;
  }

  // Turns an instance GUID back into SDL's current device index. Indexes shift as sticks come and
  // go, so the GUID carries the lasting instance id and the index is looked up on each call.
  // Returns -1 for a foreign GUID or a stick that has gone.
  int JoystickIndex(const GUID& guid) const {
    if (!joystickUp_ || guid.Data2 != kJoystickTag) return -1;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      if (static_cast<DWORD>(SDL_JoystickGetDeviceInstanceID(i)) == guid.Data1) return i;
    }
    return -1;
  }

 private:
  ~DirectInput() override {
    // SDL counts subsystem starts, so this undoes just the one start made by the constructor.
    if (joystickUp_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  std::atomic<ULONG> refs_{1};
  bool joystickUp_ = false;
};

// The reference keeps the DirectInput object, and with it SDL's joystick subsystem, alive until
// the last device is gone, even if the caller releases the interface first.
DeviceBase::DeviceBase(DirectInput* owner) : owner_(owner) { owner_->AddRef(); }
DeviceBase::~DeviceBase() { owner_->Release(); }

// ---------------------------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------------------------

class Keyboard : public DeviceBase {
 public:
  using DeviceBase::DeviceBase;

  HRESULT GetCapabilities(LPDIDEVCAPS caps) override {
    if (!caps) return E_POINTER;
    caps->dwFlags = DIDC_ATTACHED;
    caps->dwDevType = DI8DEVTYPE_KEYBOARD;
    caps->dwAxes = 0;
    caps->dwButtons = 128;
    caps->dwPOVs = 0;
    return DI_OK;
  }
  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) override {
    if (!callback) return E_INVALIDARG;
    // DIDFT_ALL is zero and has no bits to test, so it is compared on its own. Keys are buttons,
    // so a request for axes alone lists nothing.
    if (flags != DIDFT_ALL && !(flags & DIDFT_BUTTON)) return DI_OK;
    for (int k = 1; k < 256; ++k) {
      // Codes with no SDL counterpart are left out, so the callback sees gaps in the numbering.
      if (ScancodeFromDik(static_cast<BYTE>(k)) == 0) continue;
      DIDEVICEOBJECTINSTANCEA o{};
      o.dwSize = sizeof(o);
      o.guidType = GUID_Key;
      // The offset is the key code itself, which is also the key's index in the 256-byte state
      // array.
      o.dwOfs = static_cast<DWORD>(k);
      o.dwType = DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(k);
      std::snprintf(o.tszName, sizeof(o.tszName), "%s",
                    SDL_GetScancodeName(static_cast<SDL_Scancode>(ScancodeFromDik(static_cast<BYTE>(k)))));
      if (callback(&o, context) == DIENUM_STOP) break;
    }
    return DI_OK;
  }
  HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) override {
    if (!header) return E_INVALIDARG;
    if (property == DIPROP_BUFFERSIZE && header->dwSize >= sizeof(DIPROPDWORD)) {
      reinterpret_cast<DIPROPDWORD*>(header)->dwData = bufferSize_;
      return DI_OK;
    }
    return DIERR_UNSUPPORTED;
  }
  HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override {
    if (!header) return E_INVALIDARG;
    if (property == DIPROP_BUFFERSIZE) {
      if (header->dwSize < sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return E_INVALIDARG;
      // The buffer size is fixed while the device is acquired; changing it also throws away the
      // events still queued.
      if (acquired_) return DIERR_ACQUIRED;
      bufferSize_ = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
      events_.clear();
      return DI_OK;
    }
    return DIERR_UNSUPPORTED;
  }
  HRESULT Acquire() override {
    // Fails before the attempt is counted, so AcquireAttempts leaves out calls made without a data
    // format.
    if (formatSize_ == 0) return E_INVALIDARG;
    Script& s = Scripted();
    s.acquireAttempts.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(s.mu);
      // Scripted failures are used up one per call and are tested before the acquired flag, so
      // even a keyboard that is already acquired can report a loss here.
      if (s.acquireFailures > 0) {
        --s.acquireFailures;
        return DIERR_INPUTLOST;
      }
      if (s.keyboardLost) return DIERR_INPUTLOST;
    }
    if (Foreground() && !WindowHasFocus(window_)) return DIERR_OTHERAPPHASPRIO;
    if (acquired_) return DI_NOEFFECT;
    acquired_ = true;
    // Takes the present keys as the baseline, so a key already held down at this moment does not
    // show up as a new press in the buffered data.
    Current(last_);
    events_.clear();
    return DI_OK;
  }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!data || formatSize_ == 0 || size != formatSize_) return E_INVALIDARG;
    HRESULT hr = CheckReadable();
    if (FAILED(hr)) return hr;
    BYTE now[256];
    Current(now);
    // A state read also queues changes. Without this, a key pressed at one state read and released
    // by the next would be missing from GetDeviceData.
    Record(now);
    std::memcpy(data, now, 256);
    return DI_OK;
  }
  HRESULT GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, DWORD* inOut,
                        DWORD flags) override {
    if (!inOut || objectSize != sizeof(DIDEVICEOBJECTDATA)) return E_INVALIDARG;
    // Without a buffer size, buffered reads are refused before the focus or acquired state is
    // looked at.
    if (bufferSize_ == 0) return DIERR_NOTBUFFERED;
    HRESULT hr = CheckReadable();
    if (FAILED(hr)) return hr;
    BYTE now[256];
    Current(now);
    // Changes are found when the device is read, not as they happen, so the queue is brought up to
    // date before it is counted.
    Record(now);
    const DWORD want = *inOut;
    DWORD n = 0;
    if (data) {
      // Copies the oldest events first. With 5 queued and room for 3, the caller gets 3 and the
      // other 2 wait for the next call.
      n = std::min<DWORD>(want, static_cast<DWORD>(events_.size()));
      for (DWORD i = 0; i < n; ++i) data[i] = events_[i];
    } else {
      // With no array the call just counts, and without DIGDD_PEEK it also discards: a count of
      // 0xFFFFFFFF empties the whole queue.
      n = (want == 0xFFFFFFFF || want >= events_.size()) ? static_cast<DWORD>(events_.size()) : want;
    }
    if (!(flags & DIGDD_PEEK)) events_.erase(events_.begin(), events_.begin() + n);
    *inOut = n;
    // Saved before it is cleared, so an overflow is reported by reads until one without DIGDD_PEEK
    // has returned it. DI_BUFFEROVERFLOW is a success code, and the events handed out are valid.
    const bool overflowed = overflow_;
    if (!(flags & DIGDD_PEEK)) overflow_ = false;
    return overflowed ? DI_BUFFEROVERFLOW : DI_OK;
  }
  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
    if (!format) return E_INVALIDARG;
    if (acquired_) return DIERR_ACQUIRED;
    // State is delivered as one byte per key code, so 256 is the one size accepted.
    if (format->dwDataSize != 256) return E_INVALIDARG;
    formatSize_ = 256;
    return DI_OK;
  }
  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) override {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    info->dwSize = sizeof(*info);
    info->guidInstance = GUID_SysKeyboard;
    info->guidProduct = GUID_SysKeyboard;
    info->dwDevType = DI8DEVTYPE_KEYBOARD;
    std::snprintf(info->tszInstanceName, sizeof(info->tszInstanceName), "Keyboard");
    std::snprintf(info->tszProductName, sizeof(info->tszProductName), "Keyboard");
    return DI_OK;
  }
  HRESULT Poll() override {
    if (!acquired_) return DIERR_NOTACQUIRED;
    // There is nothing to fetch: the keys are gathered when state or data is read.
    return DI_NOEFFECT;
  }

 protected:
  bool IsKeyboard() const override { return true; }

 private:
  // Gate for both read calls. A loss clears the acquired flag, so reads keep failing until the
  // caller acquires again, even after the focus has returned.
  HRESULT CheckReadable() {
    Script& s = Scripted();
    bool lost;
    {
      std::lock_guard<std::mutex> lock(s.mu);
      lost = s.keyboardLost;
    }
    // Tested before the acquired flag, so a keyboard marked lost answers DIERR_INPUTLOST on every
    // read rather than DIERR_NOTACQUIRED.
    if (lost) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (Foreground() && !WindowHasFocus(window_)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    return DI_OK;
  }

  static void Current(BYTE out[256]) {
    // The keys as the window's messages have told them so far: a tap whose press and release came
    // in one go is still seen down by the frame that took the press.
    MessageKeyboardState(out);
    Script& s = Scripted();
    std::lock_guard<std::mutex> lock(s.mu);
    // Injected keys are added to the real ones; clearing an injected key cannot release a key that
    // is physically held.
    for (int k = 0; k < 256; ++k) out[k] |= s.keys[k];
  }

  // Buffered data: the changes since the previous read, in key-code order.
  void Record(const BYTE now[256]) {
    // With buffering off no events are made, but the baseline still follows the keys.
    if (bufferSize_ == 0) {
      std::memcpy(last_, now, 256);
      return;
    }
    // One time is shared by all changes found in this read, so it tells when they were noticed
    // rather than when each key moved.
    const DWORD time = GetTickCount();
    for (int k = 0; k < 256; ++k) {
      // The top bit alone means down, so differences in the lower bits make no event.
      if ((now[k] & 0x80) == (last_[k] & 0x80)) continue;
      // A full queue keeps its old events and drops the new ones. With a size of 2 and three
      // changes, the third is lost for good, because the baseline below still moves past it.
      if (events_.size() >= bufferSize_) {
        overflow_ = true;
        continue;
      }
      DIDEVICEOBJECTDATA d{};
      d.dwOfs = static_cast<DWORD>(k);
      d.dwData = now[k] & 0x80;
      d.dwTimeStamp = time;
      // Numbers go to stored events alone, so a dropped change leaves no gap. Counting continues
      // across Acquire calls.
      d.dwSequence = ++sequence_;
      events_.push_back(d);
    }
    std::memcpy(last_, now, 256);
  }

  DWORD bufferSize_ = 0;
  BYTE last_[256] = {};
  std::deque<DIDEVICEOBJECTDATA> events_;
  bool overflow_ = false;
  DWORD sequence_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Joystick
// ---------------------------------------------------------------------------------------------

struct JoyObject {
  // Points at one of the global GUID constants, so nothing here has to be freed.
  const GUID* guid;
  // Byte position of the axis in DIJOYSTATE, which is also the key for DIPH_BYOFFSET lookups.
  DWORD offset;
  DWORD type;
  LONG min = 0;
  LONG max = 65535;
  DWORD deadZone = 0;  // 0..10000
  int sdlIndex;
  const char* name;
};

class Joystick : public DeviceBase {
 public:
  // Takes over the opened SDL joystick and closes it in the destructor. Axes are matched by
  // position: SDL axis 0 becomes X, axis 5 the Z rotation, and axes 6 and 7 the two sliders.
  Joystick(DirectInput* owner, SDL_Joystick* joy) : DeviceBase(owner), joy_(joy) {
    static const GUID* const kAxisGuids[8] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis,
                                              &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
    static const char* const kAxisNames[8] = {"X Axis", "Y Axis", "Z Axis", "X Rotation",
                                              "Y Rotation", "Z Rotation", "Slider", "Slider"};
    // SDL returns a negative count on error, which leaves the axis list empty; more than eight
    // axes would not fit the state struct.
    const int axes = std::min(SDL_JoystickNumAxes(joy_), 8);
    for (int i = 0; i < axes; ++i) {
      JoyObject o{kAxisGuids[i], static_cast<DWORD>(i * 4),
                  DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i), 0, 65535, 0, i, kAxisNames[i]};
      axes_.push_back(o);
    }
    // The limits are the array sizes of DIJOYSTATE2, 128 buttons and 4 hats, and they keep the
    // loops in GetDeviceState inside those arrays.
    buttons_ = std::min(std::max(SDL_JoystickNumButtons(joy_), 0), 128);
    hats_ = std::min(std::max(SDL_JoystickNumHats(joy_), 0), 4);
  }

  HRESULT GetCapabilities(LPDIDEVCAPS caps) override {
    if (!caps) return E_POINTER;
    caps->dwFlags = SDL_JoystickGetAttached(joy_) ? DIDC_ATTACHED : 0;
    caps->dwDevType = DI8DEVTYPE_JOYSTICK;
    caps->dwAxes = static_cast<DWORD>(axes_.size());
    caps->dwButtons = static_cast<DWORD>(buttons_);
    caps->dwPOVs = static_cast<DWORD>(hats_);
    return DI_OK;
  }
  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) override {
    if (!callback) return E_INVALIDARG;
    // Compares the type bits alone, since the instance number is packed into the same value.
    auto wanted = [&](DWORD type) { return flags == DIDFT_ALL || (DIDFT_GETTYPE(type) & flags) != 0; };
    for (const JoyObject& a : axes_) {
      if (!wanted(a.type)) continue;
      DIDEVICEOBJECTINSTANCEA o{};
      o.dwSize = sizeof(o);
      o.guidType = *a.guid;
      o.dwOfs = a.offset;
      o.dwType = a.type;
      std::snprintf(o.tszName, sizeof(o.tszName), "%s", a.name);
      if (callback(&o, context) == DIENUM_STOP) return DI_OK;
    }
    for (int h = 0; h < hats_; ++h) {
      const DWORD type = DIDFT_POV | DIDFT_MAKEINSTANCE(h);
      if (!wanted(type)) continue;
      DIDEVICEOBJECTINSTANCEA o{};
      o.dwSize = sizeof(o);
      o.guidType = GUID_POV;
      // Hats follow the eight 4-byte axis values, so hat 0 is at 32 and hat 1 at 36.
      o.dwOfs = static_cast<DWORD>(32 + 4 * h);
      o.dwType = type;
      std::snprintf(o.tszName, sizeof(o.tszName), "Hat Switch %d", h);
      if (callback(&o, context) == DIENUM_STOP) return DI_OK;
    }
    for (int b = 0; b < buttons_; ++b) {
      const DWORD type = DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b);
      if (!wanted(type)) continue;
      DIDEVICEOBJECTINSTANCEA o{};
      o.dwSize = sizeof(o);
      o.guidType = GUID_Button;
      // Buttons start after the four 4-byte hats, 32 + 16 = 48, with one byte each, so button 3 is
      // at 51.
      o.dwOfs = static_cast<DWORD>(48 + b);
      o.dwType = type;
      std::snprintf(o.tszName, sizeof(o.tszName), "Button %d", b);
      if (callback(&o, context) == DIENUM_STOP) return DI_OK;
    }
    return DI_OK;
  }
  HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) override {
    if (!header) return E_INVALIDARG;
    if (property == DIPROP_RANGE || property == DIPROP_DEADZONE) {
      std::vector<JoyObject*> targets;
      HRESULT hr = Targets(header, &targets);
      if (FAILED(hr)) return hr;
      // Targets succeeds with an empty list when nothing matches, so the missing object has to be
      // reported here.
      if (targets.empty()) return DIERR_OBJECTNOTFOUND;
      if (property == DIPROP_RANGE) {
        if (header->dwSize < sizeof(DIPROPRANGE)) return E_INVALIDARG;
        auto* r = reinterpret_cast<DIPROPRANGE*>(header);
        // For a whole-device query the first axis answers, even if other axes were given different
        // ranges.
        r->lMin = targets[0]->min;
        r->lMax = targets[0]->max;
      } else {
        if (header->dwSize < sizeof(DIPROPDWORD)) return E_INVALIDARG;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = targets[0]->deadZone;
      }
      return DI_OK;
    }
    return DIERR_UNSUPPORTED;
  }
  HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override {
    if (!header) return E_INVALIDARG;
    if (property == DIPROP_RANGE || property == DIPROP_DEADZONE) {
      std::vector<JoyObject*> targets;
      HRESULT hr = Targets(header, &targets);
      if (FAILED(hr)) return hr;
      if (targets.empty()) return DIERR_OBJECTNOTFOUND;
      if (property == DIPROP_RANGE) {
        if (header->dwSize < sizeof(DIPROPRANGE)) return E_INVALIDARG;
        const auto* r = reinterpret_cast<const DIPROPRANGE*>(header);
        // Keeps the range non-empty and rising, so the span in ScaleAxis is positive.
        if (r->lMin >= r->lMax) return E_INVALIDARG;
        for (JoyObject* o : targets) {
          o->min = r->lMin;
          o->max = r->lMax;
        }
      } else {
        if (header->dwSize < sizeof(DIPROPDWORD)) return E_INVALIDARG;
        const DWORD dz = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        // The dead zone is in ten-thousandths of the full deflection, so 10000 is the whole way.
        if (dz > 10000) return E_INVALIDARG;
        for (JoyObject* o : targets) o->deadZone = dz;
      }
      return DI_OK;
    }
    if (property == DIPROP_BUFFERSIZE) return DIERR_UNSUPPORTED;
    return DIERR_UNSUPPORTED;
  }
  HRESULT Acquire() override {
    if (formatSize_ == 0) return E_INVALIDARG;
    // A stick that has been unplugged cannot be acquired, whatever the focus or the acquired flag
    // says.
    if (!SDL_JoystickGetAttached(joy_)) return DIERR_INPUTLOST;
    if (Foreground() && !WindowHasFocus(window_)) return DIERR_OTHERAPPHASPRIO;
    if (acquired_) return DI_NOEFFECT;
    acquired_ = true;
    return DI_OK;
  }
  HRESULT Poll() override {
    if (!acquired_) return DIERR_NOTACQUIRED;
    // This is where fresh values are fetched from the hardware. GetDeviceState does not do it, so
    // callers poll first and then read.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joy_)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    return DI_OK;
  }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!data || formatSize_ == 0 || size != formatSize_) return E_INVALIDARG;
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!SDL_JoystickGetAttached(joy_)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    // The larger struct is filled whichever format is set. It starts at zero, so axes the stick
    // lacks read 0.
    DIJOYSTATE2 st{};
    LONG* axisSlots[8] = {&st.lX, &st.lY, &st.lZ, &st.lRx, &st.lRy, &st.lRz, &st.rglSlider[0],
                          &st.rglSlider[1]};
    for (size_t i = 0; i < axes_.size(); ++i) {
      const JoyObject& a = axes_[i];
      int v = SDL_JoystickGetAxis(joy_, a.sdlIndex);
      // Movement inside the dead zone becomes the exact centre before scaling. With a dead zone of
      // 1000 the limit is 3276.8, so a raw value of 3276 is zeroed and 3277 passes unchanged.
      if (a.deadZone > 0 && static_cast<long>(std::abs(v)) * 10000 < static_cast<long>(a.deadZone) * 32768) v = 0;
      *axisSlots[i] = ScaleAxis(v, a.min, a.max);
    }
    // All ones means centred, so hats the stick lacks must not stay at 0, which would read as
    // pushed up.
    for (int h = 0; h < 4; ++h) st.rgdwPOV[h] = 0xFFFFFFFF;
    for (int h = 0; h < hats_; ++h) st.rgdwPOV[h] = PovOf(SDL_JoystickGetHat(joy_, h));
    for (int b = 0; b < buttons_; ++b) st.rgbButtons[b] = SDL_JoystickGetButton(joy_, b) ? 0x80 : 0;
    // With the shorter format, buttons from number 32 on lie past the copied bytes and are not
    // delivered.
    std::memcpy(data, &st, formatSize_);  // DIJOYSTATE is the first 80 bytes of DIJOYSTATE2
    return DI_OK;
  }
  HRESULT GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, DWORD* inOut, DWORD) override {
    if (inOut) *inOut = 0;
    return DIERR_NOTBUFFERED;
  }
  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
    if (!format) return E_INVALIDARG;
    if (acquired_) return DIERR_ACQUIRED;
    // Either joystick struct is accepted, and the size kept here decides how much GetDeviceState
    // copies.
    if (format->dwDataSize != sizeof(DIJOYSTATE) && format->dwDataSize != sizeof(DIJOYSTATE2)) {
      return E_INVALIDARG;
    }
    formatSize_ = format->dwDataSize;
    return DI_OK;
  }
  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) override {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    info->dwSize = sizeof(*info);
    // Same form as in EnumDevices, so this GUID can be given back to CreateDevice while the stick
    // stays connected.
    info->guidInstance = {static_cast<DWORD>(SDL_JoystickInstanceID(joy_)), kJoystickTag, 0, {}};
    info->dwDevType = DI8DEVTYPE_JOYSTICK;
    const char* name = SDL_JoystickName(joy_);
    std::snprintf(info->tszInstanceName, sizeof(info->tszInstanceName), "%s", name ? name : "Joystick");
    std::snprintf(info->tszProductName, sizeof(info->tszProductName), "%s", name ? name : "Joystick");
    return DI_OK;
  }

 protected:
  ~Joystick() override {
    // Runs before the base destructor releases the owner, so SDL's joystick subsystem is still up
    // when the stick is closed.
    if (joy_) SDL_JoystickClose(joy_);
  }
  bool IsKeyboard() const override { return false; }

 private:
  // Directions are in hundredths of a degree, clockwise from up: right is 9000, down-left 22500. A
  // centred hat, or a mix such as up with down, gives 0xFFFFFFFF.
  static DWORD PovOf(Uint8 hat) {
    switch (hat) {
      case SDL_HAT_UP: return 0;
      case SDL_HAT_RIGHTUP: return 4500;
      case SDL_HAT_RIGHT: return 9000;
      case SDL_HAT_RIGHTDOWN: return 13500;
      case SDL_HAT_DOWN: return 18000;
      case SDL_HAT_LEFTDOWN: return 22500;
      case SDL_HAT_LEFT: return 27000;
      case SDL_HAT_LEFTUP: return 31500;
      default: return 0xFFFFFFFF;
    }
  }
  // Collects the axes a property header addresses. The pointers lead into axes_, which does not
  // change size after the constructor. Hats and buttons are not searched, so naming one gives an
  // empty list.
  HRESULT Targets(LPCDIPROPHEADER header, std::vector<JoyObject*>* out) {
    switch (header->dwHow) {
      case DIPH_DEVICE:
        if (header->dwObj != 0) return E_INVALIDARG;
        for (JoyObject& a : axes_) out->push_back(&a);
        return DI_OK;
      case DIPH_BYOFFSET:
        for (JoyObject& a : axes_) {
          if (a.offset == header->dwObj) out->push_back(&a);
        }
        return DI_OK;
      case DIPH_BYID:
        for (JoyObject& a : axes_) {
          // Instance numbers restart for each object type, so axis 2 and button 2 share a number;
          // the type test keeps a button id from matching an axis.
          if (DIDFT_GETINSTANCE(a.type) == DIDFT_GETINSTANCE(header->dwObj) &&
              (DIDFT_GETTYPE(header->dwObj) & DIDFT_AXIS)) {
            out->push_back(&a);
          }
        }
        return DI_OK;
      default: return E_INVALIDARG;
    }
  }

  SDL_Joystick* joy_;
  std::vector<JoyObject> axes_;
  int buttons_ = 0;
  int hats_ = 0;
};

HRESULT DirectInput::CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, void* outer) {
  if (!device) return E_POINTER;
  *device = nullptr;
  if (outer) return DIERR_NOINTERFACE;
  if (guid == GUID_SysKeyboard) {
    *device = new Keyboard(this);
    return DI_OK;
  }
  const int index = JoystickIndex(guid);
  if (index < 0) return DIERR_DEVICENOTREG;
  // SDL counts opens of the same stick, so two devices made from one GUID each close their own.
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  if (!joy) return DIERR_DEVICENOTREG;
  *device = new Joystick(this, joy);
  return DI_OK;
}

HRESULT DirectInput::EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, void* context,
                                 DWORD) {
  if (!callback) return E_INVALIDARG;
  if (devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_KEYBOARD) {
    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    info.guidInstance = GUID_SysKeyboard;
    info.guidProduct = GUID_SysKeyboard;
    info.dwDevType = DI8DEVTYPE_KEYBOARD;
    std::snprintf(info.tszInstanceName, sizeof(info.tszInstanceName), "Keyboard");
    std::snprintf(info.tszProductName, sizeof(info.tszProductName), "Keyboard");
    // Stopping at the keyboard ends the whole listing, so the joysticks are not visited.
    if (callback(&info, context) == DIENUM_STOP) return DI_OK;
  }
  if ((devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_GAMECTRL) && joystickUp_) {
    // Lets SDL notice sticks that were plugged in or removed since the last update before they are
    // counted.
    SDL_JoystickUpdate();
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      DIDEVICEINSTANCEA info{};
      info.dwSize = sizeof(info);
      info.guidInstance = {static_cast<DWORD>(SDL_JoystickGetDeviceInstanceID(i)), kJoystickTag, 0, {}};
      const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
      static_assert(sizeof(g.data) == sizeof(GUID), "GUID image");
      // SDL's 16 bytes are copied field by field in memory order, so two sticks with equal SDL
      // GUIDs get equal product GUIDs.
      std::memcpy(&info.guidProduct.Data1, g.data, 4);
      std::memcpy(&info.guidProduct.Data2, g.data + 4, 2);
      std::memcpy(&info.guidProduct.Data3, g.data + 6, 2);
      std::memcpy(info.guidProduct.Data4, g.data + 8, 8);
      info.dwDevType = DI8DEVTYPE_JOYSTICK;
      // SDL may have no name for a stick and returns null, which must not reach the format call.
      const char* name = SDL_JoystickNameForIndex(i);
      std::snprintf(info.tszInstanceName, sizeof(info.tszInstanceName), "%s", name ? name : "Joystick");
      std::snprintf(info.tszProductName, sizeof(info.tszProductName), "%s", name ? name : "Joystick");
      if (callback(&info, context) == DIENUM_STOP) break;
    }
  }
  return DI_OK;
}

}  // namespace

// Maps a raw SDL value onto min..max: -32768 gives min and 32767 gives max. For -1000..1000 a
// centred 0 gives 2000 * 32768 / 65535 = 1000 after truncation, so the result is 0.
LONG ScaleAxis(int v, LONG min, LONG max) {
  v = std::clamp(v, -32768, 32767);
  // Worked out in 64 bits, as the span of two LONG values and its product with the raw value can
  // exceed 32 bits.
  const int64_t span = static_cast<int64_t>(max) - static_cast<int64_t>(min);
  return static_cast<LONG>(static_cast<int64_t>(min) + span * (static_cast<int64_t>(v) + 32768) / 65535);
}

// The key stays down until it is injected as up or cleared. Devices see it at their next read, so
// a press and release between two reads leaves no trace.
void InjectKey(BYTE dik, bool down) {
  Script& s = Scripted();
  std::lock_guard<std::mutex> lock(s.mu);
  s.keys[dik] = down ? 0x80 : 0;
}

void ClearInjectedKeys() {
  Script& s = Scripted();
  std::lock_guard<std::mutex> lock(s.mu);
  std::memset(s.keys, 0, sizeof(s.keys));
}

// Stays in force until it is called with false. The device must then still be acquired again if a
// read noticed the loss.
void SetKeyboardLost(bool lost) {
  Script& s = Scripted();
  std::lock_guard<std::mutex> lock(s.mu);
  s.keyboardLost = lost;
}

// With 2, the next two keyboard Acquire calls that have a data format fail and the third goes on
// to the other checks. Negative counts become 0.
void SetAcquireFailures(int failures) {
  Script& s = Scripted();
  std::lock_guard<std::mutex> lock(s.mu);
  s.acquireFailures = std::max(failures, 0);
}

int AcquireAttempts() { return Scripted().acquireAttempts.load(); }

bool AttachVirtualJoystick(int axes, int buttons, int hats) {
  Script& s = Scripted();
  // One virtual stick exists at a time, so an earlier one is removed before the new one is
  // attached.
  if (s.virtualJoystick) DetachVirtualJoystick();
  // Takes its own count on the subsystem, so the stick can be attached before any DirectInput
  // object exists. The failure paths below and DetachVirtualJoystick give it back.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
  if (index < 0) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return false;
  }
  s.virtualJoystick = SDL_JoystickOpen(index);
  if (!s.virtualJoystick) {
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return false;
  }
  s.virtualIndex = index;
  return true;
}

// The value reaches readers after SDL's next joystick update, which Poll performs. Without an
// attached stick the call does nothing.
void SetVirtualJoystickAxis(int axis, int16_t value) {
  Script& s = Scripted();
  if (s.virtualJoystick) SDL_JoystickSetVirtualAxis(s.virtualJoystick, axis, value);
}

void SetVirtualJoystickButton(int button, bool down) {
  Script& s = Scripted();
  if (s.virtualJoystick) SDL_JoystickSetVirtualButton(s.virtualJoystick, button, down ? 1 : 0);
}

void DetachVirtualJoystick() {
  Script& s = Scripted();
  if (!s.virtualJoystick) return;
  // The id has to be read while the handle is still open. It is used to find the stick's present
  // index, since other sticks may have shifted it after attaching.
  const SDL_JoystickID id = SDL_JoystickInstanceID(s.virtualJoystick);
  SDL_JoystickClose(s.virtualJoystick);
  s.virtualJoystick = nullptr;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  s.virtualIndex = -1;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace qv

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, void* outer) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return DIERR_NOINTERFACE;
  // Version 0x0800 alone is accepted: 0x0700 counts as too old and 0x0801 as too new.
  if (version < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
  // Just the ANSI interface is offered, so a request for any other interface id fails with the
  // output left null.
  if (!(iid == IID_IDirectInput8A)) return DIERR_NOINTERFACE;
  *out = static_cast<IDirectInput8A*>(new qv::DirectInput);
  return DI_OK;
}
