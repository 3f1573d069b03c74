#include <gtest/gtest.h>

#include "quorvex.h"
#include "win32/clock.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  TimerTest() : clock_(1000), scoped_(&clock_) { ControlTimer(TIMER_RESET); }
  qv::FakeClock clock_;
  qv::ScopedClock scoped_;
};

TEST_F(TimerTest, CommandTable) {
  clock_.Advance(250);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.25f);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETABSOLUTETIME), 1.25f);

  // Stopped: time stands still however far the clock moves.
  EXPECT_EQ(ControlTimer(TIMER_STOP), 0.0f);
  clock_.Advance(400);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.25f);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.25f);
  // Advance moves a stopped timer on by a tenth of a second.
  EXPECT_EQ(ControlTimer(TIMER_ADVANCE), 0.0f);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.35f);
  // Absolute time still reads the clock.
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETABSOLUTETIME), 1.65f);

  // Start shifts the base by the stopped span, so the time goes on from where it stood.
  clock_.Advance(100);
  EXPECT_EQ(ControlTimer(TIMER_START), 0.0f);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.35f);
  clock_.Advance(50);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.40f);

  // Elapsed time since the last elapsed query (start set the mark).
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETELAPSEDTIME), 0.05f);
  clock_.Advance(20);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETELAPSEDTIME), 0.02f);

  EXPECT_EQ(ControlTimer(7), -1.0f);
  EXPECT_EQ(ControlTimer(100), -1.0f);

  EXPECT_EQ(ControlTimer(TIMER_RESET), 0.0f);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.0f);
}

TEST_F(TimerTest, StartWithoutStopKeepsTheBase) {
  clock_.Advance(300);
  ControlTimer(TIMER_START);
  EXPECT_FLOAT_EQ(ControlTimer(TIMER_GETAPPTIME), 0.3f);
}

}  // namespace
