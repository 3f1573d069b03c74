// The level-up table generators of the level page: stat gains and the experience table filled
// from a start level on with a base plus a random part, and the gain totals over the first levels.
#pragma once
#include <array>
#include <cstdint>

#include "data/records.h"

// One (base, range) pair of a generator; a range of 0 counts as 1 (the base alone).
struct GAIN_RULE {
  int base;
  int range;
};

// Gain arrays in table order: hp, mp, sp, attribute 1, attribute 2, speed.
constexpr int kGainKinds = 6;

// For each level index from start + 1 to 99, each of the six gains becomes the low 8 bits of its
// base + (r mod range), one draw of `draw` (0..32767, the C library's rand by default) per value
// in the order level by level, gain by gain. Entries 0..start stay. The log gets the marks "1".."9".
void GenerateGains(LEVEL_DATA& table, int start, const GAIN_RULE (&rules)[kGainKinds], int (*draw)() = nullptr);
// expTable[i] = expTable[i - 1] + base + (r mod range) for i from start + 1 to 99, in 32-bit
// unsigned arithmetic. Entries 0..start stay.
void GenerateExp(LEVEL_DATA& table, int start, GAIN_RULE rule, int (*draw)() = nullptr);
// The sums of the six gain arrays over level indexes 0..levels - 1 (levels clamped to 1..100).
std::array<int, kGainKinds> GainTotals(const LEVEL_DATA& table, int levels);
