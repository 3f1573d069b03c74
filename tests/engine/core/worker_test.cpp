#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine_fixture.h"

namespace {

using enginetest::EngineTest;
using enginetest::Settings;

// Waits (without asserting on time) until the worker reaches a state; false after a generous bound.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class WorkerTest : public EngineTest {
 protected:
  ~WorkerTest() override {
    engine_->CloseThread();
    if (engine_->GetD3DDevice8()) engine_->Close();
  }

  IDirect3DDevice8* Device() { return engine_->GetD3DDevice8(); }
  // First pixel's first three bytes of the back buffer.
  std::vector<BYTE> BackPixel(int x, int y) {
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(Device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const int bpp = desc.Format == D3DFMT_R5G6B5 ? 2 : 4;
    const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * bpp;
    std::vector<BYTE> out(p, p + bpp);
    back->UnlockRect();
    back->Release();
    return out;
  }
  size_t Presents() { return qv::rec::CallsNamed(Device(), "Present").size(); }
  int LogCount(const std::string& line) {
    const auto lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(WorkerTest, ATransitionCapturesBrightensPresentsAndIsFreedByModeThree) {
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1)));
  ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0), D3D_OK);
  engine_->InitThread();
  ASSERT_NE(engine_->m_ThreadHandle, nullptr);
  qv::rec::ClearCalls(Device());
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 6; }));
  engine_->SetThread(3);
  // SetThread(3) returns once the worker has freed the capture.
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
  EXPECT_EQ(engine_->m_WorkSurface, nullptr);
  EXPECT_EQ(engine_->m_WorkBuffer, nullptr);
  EXPECT_EQ(g_ThreadMode.load(), 0);
  EXPECT_EQ(g_ThreadStep.load(), 0);
  EXPECT_EQ(g_ThreadStarted.load(), 0.0f);
  EXPECT_GE(Presents(), 6u);
  // Six passes add 0+1+1+2+2+3 at least: the picture has brightened.
  const std::vector<BYTE> px = BackPixel(320, 240);
  EXPECT_GE(px[0], 0x40 + 9);
  EXPECT_GE(px[1], 0x40 + 9);
  EXPECT_EQ(LogCount("[ Run Mul Thread ]"), 0);  // mode 2 is silent
  engine_->CloseThread();
  EXPECT_EQ(engine_->m_ThreadHandle, nullptr);
  EXPECT_EQ(g_ThreadRun.load(), 0);
}

TEST_F(WorkerTest, ModeOneLogsOncePerStart) {
  ASSERT_TRUE(Init());
  engine_->InitThread();
  for (int round = 1; round <= 2; ++round) {
    engine_->SetThread(1);
    ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 2; }));
    engine_->SetThread(3);
    EXPECT_EQ(LogCount("[ Run Mul Thread ]"), round);
  }
}

TEST_F(WorkerTest, AFailedCaptureDrawsNothingAndEndsCleanly) {
  ASSERT_TRUE(Init());
  engine_->InitThread();
  qv::rec::ClearCalls(Device());
  qv::rec::FailNext("CreateImageSurface", E_OUTOFMEMORY);
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStarted.load() == 1.0f; }));
  engine_->SetThread(3);
  EXPECT_EQ(Presents(), 0u);
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
  EXPECT_EQ(engine_->m_WorkSurface, nullptr);
  EXPECT_EQ(engine_->m_WorkBuffer, nullptr);
  // The next transition captures normally.
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 1; }));
  engine_->SetThread(3);
  EXPECT_GE(Presents(), 1u);
}

TEST_F(WorkerTest, SixteenBitFramesStayFrozen) {
  ASSERT_TRUE(Init(Settings(640, 480, 16, 1)));
  ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
  const std::vector<BYTE> before = BackPixel(100, 100);
  engine_->InitThread();
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 4; }));
  engine_->SetThread(3);
  EXPECT_EQ(BackPixel(100, 100), before);
}

TEST_F(WorkerTest, CloseThreadDuringATransitionWaitsAndFreesTheCapture) {
  ASSERT_TRUE(Init());
  engine_->InitThread();
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 2; }));
  engine_->CloseThread();
  EXPECT_EQ(engine_->m_ThreadHandle, nullptr);
  EXPECT_EQ(engine_->m_WorkSurface, nullptr);
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
  EXPECT_EQ(g_ThreadMode.load(), 0);
  // Without a worker, SetThread(3) does not wait for one.
  engine_->SetThread(3);
  engine_->SetThread(0);
}

TEST_F(WorkerTest, LoadingPlaceholdersAnswerAsBefore) {
  EXPECT_EQ(engine_->GetFreeLoadingIndex(), -1);
  EXPECT_EQ(engine_->CreateLoadingTexture(const_cast<char*>("a.bmp")), -1);
  CHILD_V20 children[2] = {};
  children[0].vertexCount = 3;
  children[0].faceCount = 1;
  children[0].meshIndex = 7;
  children[1].meshIndex = 9;
  QUORVEXOBJ_V20 model{};
  model.children = children;
  model.childCount = 2;
  clock_.Advance(2500);
  EXPECT_TRUE(engine_->CreateLoadingMesh(&model, 0));
  EXPECT_EQ(children[0].meshIndex, -1);
  EXPECT_EQ(children[1].meshIndex, -1);
  EXPECT_EQ(engine_->m_TextureFormat, 21);
  EXPECT_EQ(model.stepTime, ControlTimer(TIMER_GETAPPTIME));
}

// A program that ends by exit() while its worker sleeps (a library calls exit, as the X library
// does when the display goes) ends: the exit's clean-up does not wait on the sleeping worker. The
// child's end is awaited for a generous time: this is a check for a hang, not for speed.
TEST(WorkerExit, ExitWhileTheWorkerWaitsEndsTheProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Reachable to the end (the leak check at exit finds nothing).
    static QUORVEX* engine = new QUORVEX;
    engine->InitThread();
    // A pass of the worker's, then it sleeps again until told.
    engine->SetThread(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::exit(3);
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 600 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "exit() did not end the process while the worker waited";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
