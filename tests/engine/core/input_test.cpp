/*
 * Drives the engine's keyboard reading, joystick reading and key hook with injected input, so no
 * real device is needed. A test sets the input through qv calls, lets an engine method read it,
 * then checks the return value, the caller's array or the engine's members. The injected state
 * lives outside the engine object, so the fixture resets it around each test. DirectX_Input_Create
 * has to run before GetKey can read anything, and the virtual joystick is attached before it so
 * that g_Joystick gets set.
 */
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cstring>

#include "engine_fixture.h"
#include "input/dinput.h"
#include "win32/window.h"

namespace {

using enginetest::EngineTest;

class InputTest : public EngineTest {
 protected:
  // Held keys, a lost keyboard or pending refusals from an earlier test would otherwise change the
  // first read here.
  InputTest() {
    qv::ClearInjectedKeys();
    qv::SetKeyboardLost(false);
    qv::SetAcquireFailures(0);
  }
  // Runs before the base class is destroyed, so engine_ is still there to close. The hook and
  // devices go first, then the joystick they may be reading.
  ~InputTest() override {
    engine_->CloseHook();
    engine_->DirectX_Input_Close();
    qv::DetachVirtualJoystick();
    qv::ClearInjectedKeys();
    qv::SetKeyboardLost(false);
  }
  // Matches whole lines only; a longer line containing the text does not count.
  int Count(const std::string& line) {
    const auto lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(InputTest, WithoutAJoystickCreateSucceedsAndLogsTheFailure) {
  EXPECT_EQ(engine_->DirectX_Input_Create(nullptr), 0);
  EXPECT_NE(g_DirectInput, nullptr);
  EXPECT_NE(g_Keyboard, nullptr);
  EXPECT_EQ(g_Joystick, nullptr);
  const auto lines = LogLines();
  auto it = std::find(lines.begin(), lines.end(), "[ Init Joystick 失敗 ]");
  ASSERT_NE(it, lines.end());
  // The failure line must not be the last one, because the next check dereferences its successor.
  ASSERT_NE(it + 1, lines.end());
  EXPECT_EQ(*(it + 1), " ");
  EXPECT_EQ(Count("建立 Keyboard - ok"), 1);
  EXPECT_EQ(engine_->m_KeyCoopFlags, DWORD(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));
  EXPECT_FALSE(engine_->GetJoyState());
  EXPECT_FALSE(engine_->GetJoyState());
  engine_->DirectX_Input_Close();
  EXPECT_EQ(g_DirectInput, nullptr);
  EXPECT_EQ(g_Keyboard, nullptr);
}

TEST_F(InputTest, GetKeyFillsTheArrayAndReturnsTheLowestCodeHeld) {
  ASSERT_EQ(engine_->DirectX_Input_Create(nullptr), 0);
  BYTE keys[512];
  std::memset(keys, 0, sizeof(keys));
  // With no key held the answer is 0, so 0 works as "none".
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), 0);
  qv::InjectKey(DIK_A, true);
  // A is injected first, yet Escape is expected: its code 0x01 is below A (0x1E) and F6 (0x40).
  // The order of pressing plays no part.
  qv::InjectKey(DIK_ESCAPE, true);
  qv::InjectKey(DIK_F6, true);
  std::memset(keys + 256, 0x33, 256);
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), DIK_ESCAPE);
  EXPECT_EQ(keys[DIK_ESCAPE], 0x80);
  EXPECT_EQ(keys[DIK_A], 0x80);
  EXPECT_EQ(keys[DIK_F6], 0x80);
  EXPECT_EQ(keys[DIK_RETURN], 0);
  for (int i = 256; i < 512; ++i) ASSERT_EQ(keys[i], 0x33);  // only 256 bytes are written
  qv::InjectKey(DIK_ESCAPE, false);
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), DIK_A);
}

TEST_F(InputTest, ALostKeyboardAnswersZeroLeavesTheArrayAndRetriesABoundedNumberOfTimes) {
  ASSERT_EQ(engine_->DirectX_Input_Create(nullptr), 0);
  qv::InjectKey(DIK_UP, true);
  qv::SetKeyboardLost(true);
  BYTE keys[512];
  std::memset(keys, 0x11, sizeof(keys));
  // AcquireAttempts is a running total, so only the difference belongs to this read.
  const int before = qv::AcquireAttempts();
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), 0);
  const int attempts = qv::AcquireAttempts() - before;
  EXPECT_GE(attempts, 1);
  // The keyboard stays lost during the whole call, so a loop without a limit would never return.
  EXPECT_LE(attempts, 4);
  for (BYTE b : keys) ASSERT_EQ(b, 0x11);
  // The keyboard comes back: the next read re-acquires, the one after reads.
  qv::SetKeyboardLost(false);
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), 0);
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), DIK_UP);
}

TEST_F(InputTest, AKeyboardThatComesBackAfterAFewAttemptsIsReadAgain) {
  ASSERT_EQ(engine_->DirectX_Input_Create(nullptr), 0);
  qv::InjectKey(DIK_RETURN, true);
  qv::SetKeyboardLost(true);
  BYTE keys[256];
  // This read meets the loss. The array is left uninitialised because only return values are
  // checked.
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), 0);
  qv::SetKeyboardLost(false);
  // Attempts one and two are refused and the third succeeds, which fits within the limit of four
  // tested above.
  qv::SetAcquireFailures(2);
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), 0);  // two refusals, then acquired
  EXPECT_EQ(engine_->DirectX_Input_GetKey(keys), DIK_RETURN);
}

TEST_F(InputTest, JoystickAxesCountOnlyAtFullDeflectionAndButtonsSetFlags) {
  ASSERT_TRUE(qv::AttachVirtualJoystick(6, 16, 1));
  ASSERT_EQ(engine_->DirectX_Input_Create(nullptr), 0);
  ASSERT_NE(g_Joystick, nullptr);
  EXPECT_EQ(Count("[ Init Joystick ok ]"), 1);

  // The two ends of the signed 16-bit range give 1 and -1. The value 31000 is about 946 of 1000
  // and still counts as 0.
  qv::SetVirtualJoystickAxis(0, 32767);
  qv::SetVirtualJoystickAxis(1, -32768);
  qv::SetVirtualJoystickAxis(2, 31000);
  EXPECT_TRUE(engine_->GetJoyState());
  EXPECT_EQ(engine_->m_JoyAxis[0], 1);
  EXPECT_EQ(engine_->m_JoyAxis[1], -1);
  EXPECT_EQ(engine_->m_JoyAxis[2], 0);
  // Element 0 reports an axis at full deflection and element 1 a pressed button, as the second
  // read below shows the other way round.
  EXPECT_EQ(engine_->m_JoyMoved[0], 1);
  EXPECT_EQ(engine_->m_JoyMoved[1], 0);

  qv::SetVirtualJoystickAxis(0, 32700);   // 998 of 1000: not full deflection
  qv::SetVirtualJoystickAxis(1, -32700);
  qv::SetVirtualJoystickAxis(2, 0);
  qv::SetVirtualJoystickButton(0, true);
  qv::SetVirtualJoystickButton(5, true);
  EXPECT_TRUE(engine_->GetJoyState());
  for (int b = 0; b < 128; ++b) EXPECT_EQ(engine_->m_JoyButton[b], (b == 0 || b == 5) ? 1 : 0) << b;
  EXPECT_EQ(engine_->m_JoyAxis[0], 0);
  EXPECT_EQ(engine_->m_JoyAxis[1], 0);
  EXPECT_EQ(engine_->m_JoyMoved[0], 0);
  EXPECT_EQ(engine_->m_JoyMoved[1], 1);

  // Unplugged: false, and the members keep their last values.
  qv::DetachVirtualJoystick();
  EXPECT_FALSE(engine_->GetJoyState());
  EXPECT_EQ(engine_->m_JoyButton[5], 1);
  EXPECT_EQ(engine_->m_JoyMoved[1], 1);
}

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST_F(InputTest, TheHookSwallowsOurKeysAndClearsTheKeyStateUntilClosed) {
  engine_->CloseHook();  // without a hook: nothing
  EXPECT_EQ(engine_->m_KeyHook, nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "Hook Test";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("Hook Test", "", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  MSG m;
  // Drains what window creation queued, so the later loops see only messages from the simulated
  // key.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  BYTE state[256] = {};
  // Marks Shift as held, so the all-zero check below proves that the state was cleared and not
  // merely empty.
  state[VK_SHIFT] = 0x80;
  SetKeyboardState(state);

  engine_->InitHook(window);
  ASSERT_NE(engine_->m_KeyHook, nullptr);
  ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window), SDL_SCANCODE_A, true));
  bool keyMessage = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) keyMessage |= m.message == WM_KEYDOWN;
  EXPECT_FALSE(keyMessage);
  GetKeyboardState(state);
  for (BYTE b : state) ASSERT_EQ(b, 0);

  engine_->CloseHook();
  EXPECT_EQ(engine_->m_KeyHook, nullptr);
  // The same key without the hook must arrive, which shows that the earlier silence came from the
  // hook.
  ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window), SDL_SCANCODE_A, true));
  keyMessage = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) keyMessage |= m.message == WM_KEYDOWN;
  EXPECT_TRUE(keyMessage);
  DestroyWindow(window);
}

}  // namespace
