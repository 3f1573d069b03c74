/*
 * Fills level tables one index at a time from a random source the caller may replace, and sums the
 * gains; passing a fixed draw function makes the result repeatable.
 */
#include "editor/level_tables.h"

#include <cstdlib>

#include "data/debug_log.h"

namespace {

int Draw(int (*draw)()) { return draw ? draw() : std::rand(); }

// r mod range with the sign of r; a range of 0 is taken as 1.
int Remainder(int r, int range) { return r % (range == 0 ? 1 : range); }

}  // namespace

void GenerateGains(LEVEL_DATA& table, int start, const GAIN_RULE (&rules)[kGainKinds], int (*draw)()) {
  DebugLog("1");
  for (int k = 0; k < kGainKinds; ++k) {
    const char mark[2] = {static_cast<char>('2' + k), 0};
    DebugLog(mark);
  }
  // A negative start acts like 0, so index 0 is left alone either way.
  const int first = start < 0 ? 1 : start + 1;
  for (int i = first; i < kLevels; ++i) {
    for (int k = 0; k < kGainKinds; ++k) {
      const int v = rules[k].base + Remainder(Draw(draw), rules[k].range);
      // Base 250 with remainder 10 makes 260, which is stored as 4.
      table.gains[k][i] = static_cast<uint8_t>(v & 0xFF);
    }
  }
  DebugLog("8");
  DebugLog("9");
}

void GenerateExp(LEVEL_DATA& table, int start, GAIN_RULE rule, int (*draw)()) {
  const int first = start < 0 ? 1 : start + 1;
  for (int i = first; i < kLevels; ++i) {
    const int step = rule.base + Remainder(Draw(draw), rule.range);
    // Each entry builds on the one before, so entry start must hold its final value before the
    // call.
    table.expTable[i] = table.expTable[i - 1] + static_cast<uint32_t>(step);
  }
}

std::array<int, kGainKinds> GainTotals(const LEVEL_DATA& table, int levels) {
  if (levels < 1) levels = 1;
  if (levels > kLevels) levels = kLevels;
  std::array<int, kGainKinds> sums{};
  for (int k = 0; k < kGainKinds; ++k) {
    for (int i = 0; i < levels; ++i) sums[k] += table.gains[k][i];
  }
  return sums;
}
