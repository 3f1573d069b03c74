#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "quorvex.h"
#include "win32/clock.h"

namespace {

TEST(FPStoTimeKey, StepTable) {
  auto engine = std::make_unique<QUORVEX>();
  struct Case {
    float now, last, rate;
    int steps;
  } cases[] = {
      {1.0f, 0.96f, 30, 1},   // 1.2 periods
      {1.0f, 0.945f, 30, 2},  // 1.65 periods
      {1.0f, 0.5f, 30, 5},    // 15 periods
      {1.0f, 0.99f, 30, 0},   // below one period
      {11.0f, 1.0f, 30, 5},   // 300 periods
      {1.0f, 0.9f, 30, 3},    // 3 periods
      {1.0f, 0.0f, 0, 0},     // no rate: never a step
      {1.0f, 2.0f, 30, 0},    // time ran backwards
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine->FPStoTimeKey(c.now, c.last, c.rate), c.steps)
        << c.now << " " << c.last << " " << c.rate;
  }
}

TEST(TimeKey, MillisecondPeriodAndWrap) {
  qv::FakeClock clock(0xFFFFFFF0ull);
  qv::ScopedClock scoped(&clock);
  auto engine = std::make_unique<QUORVEX>();
  DWORD last = 0xFFFFFFF0u;
  clock.Advance(32);  // the tick count wraps to 0x10
  ASSERT_EQ(GetTickCount(), 0x10u);
  EXPECT_FALSE(engine->TimeKey(last, 32));  // 32 ms is not more than 32
  EXPECT_EQ(last, 0xFFFFFFF0u);
  EXPECT_TRUE(engine->TimeKey(last, 31));
  EXPECT_EQ(last, 0x10u);

  // Period 333: true at most once per 334 ms.
  last = GetTickCount();
  clock.Advance(333);
  EXPECT_FALSE(engine->TimeKey(last, 333));
  clock.Advance(1);
  EXPECT_TRUE(engine->TimeKey(last, 333));
  EXPECT_FALSE(engine->TimeKey(last, 333));
}

TEST(NextAniKey, GlobalKeyAndHold) {
  auto engine = std::make_unique<QUORVEX>();
  engine->m_FrameKeyRate = 30;
  engine->m_FrameKeyTime = 0.0f;
  engine->m_FlipTime = 0.1f;  // 3 periods
  engine->m_AniHold[0] = engine->m_AniHold[1] = 0;
  EXPECT_TRUE(engine->NextAniKey());
  EXPECT_EQ(engine->m_FrameKey, 3);
  EXPECT_FLOAT_EQ(engine->m_FrameKeyTime, 0.1f);
  EXPECT_FALSE(engine->NextAniKey());  // nothing due
  EXPECT_EQ(engine->m_FrameKey, 3);

  // Held: the key stands but the step time moves on.
  engine->m_AniHold[0] = engine->m_AniHold[1] = 1;
  engine->m_FlipTime = 0.2f;
  EXPECT_FALSE(engine->NextAniKey());
  EXPECT_EQ(engine->m_FrameKey, 3);
  EXPECT_FLOAT_EQ(engine->m_FrameKeyTime, 0.2f);
}

TEST(GetFPS, EqualTimesKeepTheLastRate) {
  qv::FakeClock clock(5000);
  qv::ScopedClock scoped(&clock);
  auto engine = std::make_unique<QUORVEX>();
  engine->GetFPS();
  clock.Advance(20);
  EXPECT_NEAR(engine->GetFPS(), 50.0f, 0.01f);
  // A second call at the same instant would divide by zero.
  EXPECT_NEAR(engine->GetFPS(), 50.0f, 0.01f);
  EXPECT_TRUE(std::isfinite(engine->m_FPS));
}

}  // namespace
