/*
 * Exercises the DirectInput 8 interface without real hardware: key code conversion, axis scaling,
 * then keyboard and joystick devices. Input comes from qv hooks that inject keys, fake a lost
 * keyboard or attach a virtual joystick, and results are read back through the device calls.
 * Device tests follow the order the interface expects: create the device, set its data format and
 * properties, acquire it, then read. The hook state lives outside any device object, so the
 * fixture resets it around tests.
 */
#include "input/dinput.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

struct KeyCase {
  int sdl;
  BYTE dik;
};

TEST(KeyCodeTable, CommonKeysMapToSetOneCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},    {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_F6, 0x40},     {SDL_SCANCODE_UP, 0xC8},   {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_LEFT, 0xCB},   {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},    {SDL_SCANCODE_Z, 0x2C},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(qv::DikFromScancode(c.sdl), c.dik) << "scancode " << c.sdl;
    // The round trip starts and ends at the key code, not the scancode, so it still holds if two
    // scancodes share one key code.
    EXPECT_EQ(qv::DikFromScancode(qv::ScancodeFromDik(c.dik)), c.dik) << "key " << int(c.dik);
  }
  // Zero is the "no key" answer, and negative or oversized scancodes must give it too.
  EXPECT_EQ(qv::DikFromScancode(0), 0);
  EXPECT_EQ(qv::DikFromScancode(-5), 0);
  EXPECT_EQ(qv::DikFromScancode(100000), 0);
}

TEST(KeyCodeTable, EveryKeyCodeComesBackFromItsScancode) {
  // Key codes without a scancode are skipped. The counter is an int because a BYTE would wrap from
  // 255 to 0 and never end the loop.
  for (int k = 1; k < 256; ++k) {
    const int sc = qv::ScancodeFromDik(static_cast<BYTE>(k));
    if (sc) {
      EXPECT_EQ(qv::DikFromScancode(sc), k);
    }
  }
}

TEST(AxisScaling, BothEndsReachTheRangeExactly) {
  // The expected values fit an offset from -32768, times the span, divided by 65535 and rounded
  // down. For -31000 on -1000..1000 that is 1768 * 2000 / 65535 = 53.96, so 53 and then -947;
  // rounding to nearest would give -946. An input of 40000 is clamped to 32767, and the widest
  // range has a span that overflows 32-bit signed arithmetic.
  struct Case {
    int v;
    LONG min, max, want;
  } cases[] = {
      {32767, -1000, 1000, 1000}, {-32768, -1000, 1000, -1000}, {0, -1000, 1000, 0},
      {31000, -1000, 1000, 946},  {-31000, -1000, 1000, -947},  {32767, 0, 65535, 65535},
      {-32768, 0, 65535, 0},      {40000, -1000, 1000, 1000},   {-32768, INT32_MIN + 1, INT32_MAX, INT32_MIN + 1},
      {32767, INT32_MIN + 1, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::ScaleAxis(c.v, c.min, c.max), c.want) << c.v;
}

class DirectInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::ClearInjectedKeys();
    qv::SetKeyboardLost(false);
    qv::SetAcquireFailures(0);
    void* out = nullptr;
    // A failed assertion here skips the test body but TearDown still runs, which is why di_ starts
    // null and is checked before Release.
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
    di_ = static_cast<IDirectInput8A*>(out);
  }
  void TearDown() override {
    qv::ClearInjectedKeys();
    qv::SetKeyboardLost(false);
    if (di_) di_->Release();
  }
  // Hands back a configured device that is not yet acquired; the caller must release it.
  IDirectInputDevice8A* Keyboard() {
    IDirectInputDevice8A* kb = nullptr;
    EXPECT_EQ(di_->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
    EXPECT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    return kb;
  }
  IDirectInput8A* di_ = nullptr;
};

TEST_F(DirectInputTest, CreateRefusesOtherVersionsAndInterfaces) {
  // Starts non-null so the next check can tell that a refused call cleared the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, GUID_Joystick, &out, nullptr), DIERR_NOINTERFACE);
}

TEST_F(DirectInputTest, KeyboardReportsInjectedKeysWithBitSeven) {
  IDirectInputDevice8A* kb = Keyboard();
  BYTE keys[256];
  EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(kb->Acquire(), DI_NOEFFECT);
  qv::InjectKey(DIK_ESCAPE, true);
  qv::InjectKey(DIK_A, true);
  ASSERT_EQ(kb->GetDeviceState(256, keys), DI_OK);
  // Walks the whole array, which was never initialised, so the zeros also show that the read wrote
  // the keys that are up.
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(keys[k], (k == DIK_ESCAPE || k == DIK_A) ? 0x80 : 0) << k;
  }
  EXPECT_EQ(kb->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->Unacquire(), DI_OK);
  EXPECT_EQ(kb->Unacquire(), DI_NOEFFECT);
  kb->Release();
}

TEST_F(DirectInputTest, CooperativeLevelsAreChecked) {
  IDirectInputDevice8A* kb = nullptr;
  ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_BACKGROUND), E_NOTIMPL);
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
  // Foreground access depends on a window, so a null handle is refused here although background
  // access accepts it.
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), E_INVALIDARG);
  EXPECT_EQ(kb->SetDataFormat(&c_dfDIJoystick2), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  kb->Release();
}

TEST_F(DirectInputTest, LostKeyboardFailsReadsAndAcquiresAndLeavesTheBufferAlone) {
  IDirectInputDevice8A* kb = Keyboard();
  ASSERT_EQ(kb->Acquire(), DI_OK);
  qv::InjectKey(DIK_A, true);
  qv::SetKeyboardLost(true);
  BYTE keys[256];
  // 0x5A is neither 0 nor 0x80, so any byte written by the failed read would show.
  std::memset(keys, 0x5A, sizeof(keys));
  EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_INPUTLOST);
  for (BYTE b : keys) ASSERT_EQ(b, 0x5A);
  EXPECT_EQ(kb->Acquire(), DIERR_INPUTLOST);
  qv::SetKeyboardLost(false);
  EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_NOTACQUIRED);  // the loss unacquired it
  ASSERT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(kb->GetDeviceState(256, keys), DI_OK);
  // The key injected before the loss still counts as held after reacquiring.
  EXPECT_EQ(keys[DIK_A], 0x80);
  kb->Release();
}

TEST_F(DirectInputTest, ScriptedAcquireFailuresRunOut) {
  IDirectInputDevice8A* kb = Keyboard();
  qv::SetAcquireFailures(2);
  // The counter is compared by difference because earlier tests may have raised it. Failed
  // attempts count too: two failures and one success make 3.
  const int before = qv::AcquireAttempts();
  EXPECT_EQ(kb->Acquire(), DIERR_INPUTLOST);
  EXPECT_EQ(kb->Acquire(), DIERR_INPUTLOST);
  EXPECT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(qv::AcquireAttempts() - before, 3);
  kb->Release();
}

TEST_F(DirectInputTest, BufferedKeyboardDataReportsChangesAndOverflow) {
  IDirectInputDevice8A* kb = nullptr;
  ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
  ASSERT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  DIPROPDWORD prop{};
  prop.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
  // Room for four events, which the overflow step below relies on.
  prop.dwData = 4;
  ASSERT_EQ(kb->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DI_OK);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(kb->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DIERR_ACQUIRED);

  DIDEVICEOBJECTDATA data[8];
  // Holds the array's capacity going in and the number of events coming out, so it must be set
  // back to 8 before each call.
  DWORD n = 8;
  ASSERT_EQ(kb->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK);
  EXPECT_EQ(n, 0u);

  qv::InjectKey(DIK_F6, true);
  n = 8;
  ASSERT_EQ(kb->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(data[0].dwOfs, DWORD(DIK_F6));
  EXPECT_EQ(data[0].dwData, 0x80u);
  qv::InjectKey(DIK_F6, false);
  n = 8;
  ASSERT_EQ(kb->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(data[0].dwData, 0u);

  // Six presses meet a four-event buffer: the first press is kept, four events come back, and the
  // overflow code arrives together with the data.
  for (BYTE k : {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6}) qv::InjectKey(k, true);
  n = 8;
  EXPECT_EQ(kb->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_BUFFEROVERFLOW);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(data[0].dwOfs, DWORD(DIK_1));
  kb->Release();
}

struct Found {
  std::vector<GUID> devices;
  int axes = 0;
  std::vector<DWORD> axisTypes;
};

BOOL CountDevice(LPCDIDEVICEINSTANCEA info, void* ctx) {
  static_cast<Found*>(ctx)->devices.push_back(info->guidInstance);
  return DIENUM_CONTINUE;
}

BOOL CountAxis(LPCDIDEVICEOBJECTINSTANCEA obj, void* ctx) {
  auto* f = static_cast<Found*>(ctx);
  ++f->axes;
  // The type value doubles as the object's id, used later to set the range of one axis at a time.
  f->axisTypes.push_back(obj->dwType);
  return DIENUM_CONTINUE;
}

TEST_F(DirectInputTest, NoJoystickAttachedEnumeratesNothing) {
  Found f;
  EXPECT_EQ(di_->EnumDevices(DI8DEVCLASS_GAMECTRL, CountDevice, &f, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_TRUE(f.devices.empty());
}

TEST_F(DirectInputTest, VirtualJoystickAxesButtonsAndUnplug) {
  ASSERT_TRUE(qv::AttachVirtualJoystick(6, 16, 1));
  Found f;
  ASSERT_EQ(di_->EnumDevices(DI8DEVCLASS_GAMECTRL, CountDevice, &f, DIEDFL_ATTACHEDONLY), DI_OK);
  ASSERT_EQ(f.devices.size(), 1u);
  IDirectInputDevice8A* joy = nullptr;
  ASSERT_EQ(di_->CreateDevice(f.devices[0], &joy, nullptr), DI_OK);
  ASSERT_EQ(joy->SetDataFormat(&c_dfDIJoystick2), DI_OK);
  ASSERT_EQ(joy->EnumObjects(CountAxis, &f, DIDFT_AXIS), DI_OK);
  ASSERT_EQ(f.axes, 6);
  for (DWORD type : f.axisTypes) {
    DIPROPRANGE range{};
    range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), type, DIPH_BYID};
    range.lMin = -1000;
    range.lMax = 1000;
    ASSERT_EQ(joy->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
  }
  // An empty range, with minimum equal to maximum, is refused; the later readings of 1000 and
  // -1000 show that the earlier ranges stay in force.
  DIPROPRANGE bad{};
  bad.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
  bad.lMin = 5;
  bad.lMax = 5;
  EXPECT_EQ(joy->SetProperty(DIPROP_RANGE, &bad.diph), DIERR_INVALIDPARAM);

  EXPECT_EQ(joy->Poll(), DIERR_NOTACQUIRED);
  ASSERT_EQ(joy->Acquire(), DI_OK);
  qv::SetVirtualJoystickAxis(0, 32767);
  qv::SetVirtualJoystickAxis(1, -32768);
  qv::SetVirtualJoystickAxis(2, 31000);
  qv::SetVirtualJoystickButton(0, true);
  qv::SetVirtualJoystickButton(5, true);
  ASSERT_EQ(joy->Poll(), DI_OK);
  DIJOYSTATE2 st;
  // Filled with a non-zero pattern so that the zeros expected below must come from the read.
  std::memset(&st, 0xCC, sizeof(st));
  ASSERT_EQ(joy->GetDeviceState(sizeof(st), &st), DI_OK);
  EXPECT_EQ(st.lX, 1000);
  EXPECT_EQ(st.lY, -1000);
  // The same scaling as above: 63768 * 2000 / 65535 = 1946.07, so 1946 - 1000 = 946.
  EXPECT_EQ(st.lZ, 946);
  EXPECT_EQ(st.lRx, 0);
  for (int b = 0; b < 128; ++b) EXPECT_EQ(st.rgbButtons[b], (b == 0 || b == 5) ? 0x80 : 0) << b;
  // All bits set means the hat is centred; 0 would mean pushed forward.
  EXPECT_EQ(st.rgdwPOV[0], 0xFFFFFFFFu);

  qv::DetachVirtualJoystick();
  // The first call after unplugging reports the loss and also unacquires the device, so the read
  // that follows gets a different error.
  EXPECT_EQ(joy->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(joy->GetDeviceState(sizeof(st), &st), DIERR_NOTACQUIRED);
  EXPECT_EQ(joy->Acquire(), DIERR_INPUTLOST);
  joy->Release();
}

}  // namespace
