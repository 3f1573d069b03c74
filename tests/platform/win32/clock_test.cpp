/*
 * Drives the Win32 time calls and BusyWait from a hand-moved clock, then checks the real one. The
 * installed clock is state shared between the tests, so each puts back what it found. Every fake
 * is declared before the ScopedClock that installs it, so the scope ends while the fake still
 * exists.
 */
#include "win32/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Clock, TickCountWrapsAt32Bits) {
  // Five milliseconds short of 2^32: the low 32 bits read 0xFFFFFFFB, and ten more wrap them to 5.
  qv::FakeClock fake((1ull << 32) - 5);
  qv::ScopedClock use(&fake);
  DWORD before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFFFBu);
  fake.Advance(10);
  DWORD after = GetTickCount();
  EXPECT_EQ(after, 5u);
  EXPECT_EQ(timeGetTime(), 5u);
  // Elapsed time computed the way callers do it survives the wrap.
  EXPECT_EQ(static_cast<DWORD>(after - before), 10u);
}

TEST(Clock, FakeClockMovesOnlyWhenTold) {
  qv::FakeClock fake(1000);
  qv::ScopedClock use(&fake);
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(GetTickCount(), 1000u);
  Sleep(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  fake.AdvanceMicroseconds(1500);
  // 1250 ms plus 1500 us is 1251.5 ms: ticks drop the half, the microsecond counter below keeps
  // it.
  EXPECT_EQ(GetTickCount(), 1251u);
  LARGE_INTEGER freq, count;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  ASSERT_TRUE(QueryPerformanceCounter(&count));
  EXPECT_EQ(freq.QuadPart, 1000000);
  EXPECT_EQ(count.QuadPart, 1251500);
  fake.Set(7);
  EXPECT_EQ(GetTickCount(), 7u);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, BusyWaitEndsWithAnAutoStep) {
  qv::FakeClock fake(0);
  fake.SetAutoStep(1);
  qv::ScopedClock use(&fake);
  qv::BusyWait(30);
  uint64_t now = fake.Milliseconds();
  EXPECT_GE(now, 30u);
  EXPECT_LE(now, 33u);
}

TEST(Clock, BusyWaitEndsWhenAnotherThreadAdvances) {
  qv::FakeClock fake(0);
  qv::ScopedClock use(&fake);
  std::atomic<bool> done{false};
  std::thread mover([&] {
    while (!done.load()) {
      fake.Advance(5);
      std::this_thread::yield();
    }
  });
  // The mover may already have advanced the clock, so the wait is measured from here, not from
  // zero.
  uint64_t start = fake.Milliseconds();
  qv::BusyWait(100);
  EXPECT_GE(fake.Milliseconds() - start, 100u);
  // Must come before the join, or the mover would loop forever.
  done = true;
  mover.join();
}

TEST(Clock, SetClockSwapsAndRestores) {
  qv::FakeClock a(10), b(20);
  EXPECT_EQ(qv::SetClock(&a), nullptr);
  EXPECT_EQ(GetTickCount(), 10u);
  {
    qv::ScopedClock use(&b);
    EXPECT_EQ(GetTickCount(), 20u);
  }
  EXPECT_EQ(GetTickCount(), 10u);
  EXPECT_EQ(qv::SetClock(nullptr), &a);
  // The real clock: monotonic, with a frequency that gives at least milliseconds.
  LARGE_INTEGER f;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_GE(f.QuadPart, 1000);
  uint64_t t0 = qv::CurrentClock().Milliseconds();
  EXPECT_GE(qv::CurrentClock().Milliseconds(), t0);
}

}  // namespace
