// The worker thread under ThreadSanitizer (built with -DQV_TSAN=ON; label tsan).
#include <chrono>
#include <thread>

#include "engine/core/engine_fixture.h"

namespace {

using enginetest::EngineTest;

template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 60000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class WorkerRaceTest : public EngineTest {
 protected:
  ~WorkerRaceTest() override {
    engine_->CloseThread();
    if (engine_->GetD3DDevice8()) engine_->Close();
  }
};

TEST_F(WorkerRaceTest, TransitionsAndCloseWhileTheUserInterfaceThreadDraws) {
  ASSERT_TRUE(Init());
  engine_->InitThread();
  for (int round = 0; round < 3; ++round) {
    engine_->SetThread(round == 1 ? 1 : 2);
    ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 2; }));
    // The user-interface thread keeps using the device meanwhile.
    engine_->GetD3DDevice8()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    engine_->SetThread(3);
    EXPECT_EQ(engine_->m_WorkSurface, nullptr);
    EXPECT_EQ(engine_->m_BackSurface, nullptr);
  }
  engine_->SetThread(2);
  ASSERT_TRUE(WaitFor([] { return g_ThreadStep.load() >= 1; }));
  engine_->CloseThread();  // while a transition runs
  EXPECT_EQ(engine_->m_WorkBuffer, nullptr);
  engine_->InitThread();  // and a second worker after the first
  engine_->CloseThread();
}

}  // namespace
