// The level page's generators: seeded draws, the levels they touch, byte wrap, a range of 0, and
// the gain totals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "editor/level_tables.h"
#include "fixtures/game_data_fixture.h"

namespace {

// A scripted generator: hands out the listed values in turn, then repeats the last.
std::vector<int> g_draws;
size_t g_next = 0;
int Scripted() {
  const int v = g_draws[g_next < g_draws.size() ? g_next : g_draws.size() - 1];
  ++g_next;
  return v;
}
void Script(std::vector<int> v) {
  g_draws = std::move(v);
  g_next = 0;
}

class LevelTables : public ::testing::Test {
 protected:
  LevelTables() : env_(dir_) {}
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;  // the generators write their marks into the debug log
  LEVEL_DATA t_{};
};

TEST_F(LevelTables, SeededExpKeepsTheStartAndStepsByBasePlusTheDraw) {
  t_.expTable[0] = 77;
  std::srand(1234);
  GenerateExp(t_, 0, GAIN_RULE{1000, 1000});
  EXPECT_EQ(t_.expTable[0], 77u);
  for (int i = 1; i < kLevels; ++i) {
    const uint32_t step = t_.expTable[i] - t_.expTable[i - 1];
    EXPECT_GE(step, 1000u) << i;
    EXPECT_LE(step, 1999u) << i;
  }
  // The same seed gives the same table.
  LEVEL_DATA again{};
  again.expTable[0] = 77;
  std::srand(1234);
  GenerateExp(again, 0, GAIN_RULE{1000, 1000});
  EXPECT_EQ(std::vector<uint32_t>(again.expTable, again.expTable + kLevels),
            std::vector<uint32_t>(t_.expTable, t_.expTable + kLevels));
}

TEST_F(LevelTables, TheLastStartLevelChangesOnlyTheLastEntry) {
  for (int i = 0; i < kLevels; ++i) t_.expTable[i] = static_cast<uint32_t>(i);
  Script({5});
  GenerateExp(t_, 98, GAIN_RULE{10, 100}, Scripted);
  EXPECT_EQ(t_.expTable[98], 98u);
  EXPECT_EQ(t_.expTable[99], 98u + 10 + 5);
  EXPECT_EQ(g_next, 1u);
  GAIN_RULE rules[kGainKinds] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
  GenerateGains(t_, 98, rules, Scripted);
  for (int k = 0; k < kGainKinds; ++k) {
    EXPECT_EQ(t_.gains[k][98], 0) << k;
    EXPECT_EQ(t_.gains[k][99], k + 1) << k;
  }
}

TEST_F(LevelTables, GainsWrapToTheirLowByteAndARangeOfZeroAddsNothing) {
  struct Case {
    GAIN_RULE rule;
    int draw;
    int expected;
  } cases[] = {
      {{250, 10}, 7, 1},     // 257 -> 1
      {{250, 10}, 12345, 255},
      {{250, 10}, 9, 3},     // 259 -> 3
      {{40, 0}, 31999, 40},  // range 0 counts as 1
      {{40, -10}, 23, 43},   // a negative range takes the remainder by its size
      {{-1, 1}, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    GAIN_RULE rules[kGainKinds];
    for (GAIN_RULE& r : rules) r = c.rule;
    Script({c.draw});
    GenerateGains(t_, 0, rules, Scripted);
    for (int k = 0; k < kGainKinds; ++k) EXPECT_EQ(t_.gains[k][50], c.expected) << k;
  }
  // Exp with a range of 0 is defined too: the base alone.
  Script({32767});
  GenerateExp(t_, 0, GAIN_RULE{100, 0}, Scripted);
  EXPECT_EQ(t_.expTable[99] - t_.expTable[98], 100u);
}

TEST_F(LevelTables, GainsDrawLevelByLevelInTableOrder) {
  std::vector<int> draws;
  for (int i = 0; i < 6 * 2; ++i) draws.push_back(i);
  Script(draws);
  GAIN_RULE rules[kGainKinds] = {{0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}};
  GenerateGains(t_, 97, rules, Scripted);
  for (int k = 0; k < kGainKinds; ++k) {
    EXPECT_EQ(t_.gains[k][98], k);
    EXPECT_EQ(t_.gains[k][99], 6 + k);
  }
}

TEST_F(LevelTables, TotalsSumTheFirstLevels) {
  for (int k = 0; k < kGainKinds; ++k) {
    for (int i = 0; i < kLevels; ++i) t_.gains[k][i] = static_cast<uint8_t>(k + 1);
  }
  t_.gains[0][0] = 200;
  struct Case {
    int levels;
    int hp, speed;
  } cases[] = {{1, 200, 6}, {100, 200 + 99, 600}, {0, 200, 6}, {500, 299, 600}};
  for (const Case& c : cases) {
    const std::array<int, kGainKinds> t = GainTotals(t_, c.levels);
    EXPECT_EQ(t[0], c.hp) << c.levels;
    EXPECT_EQ(t[5], c.speed) << c.levels;
  }
}

}  // namespace
