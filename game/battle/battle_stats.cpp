/*
 * Works out attack, defence and speed: a base value plus an equipment sum for the ids a function
 * treats as party members, the character table for the others. The base comes from the record
 * PartyFormIndex picks and the equipment from the slot's own record, so the two may be different
 * records. Sums run in 64 bits and are narrowed once at the end.
 */
#include "battle/battle_stats.h"

#include <algorithm>
#include <cstdint>

#include "data/party.h"

namespace {

// Item values: 10.. for the weapon, 20.. for the worn items and the jewellery.
constexpr int kWeaponAttack = 10;
constexpr int kWeaponDefence = 11;
constexpr int kWeaponSpeed = 13;
constexpr int kGearAttack = 20;
constexpr int kGearDefence = 21;
constexpr int kGearSpeed = 23;

bool IsPartyId(int id) { return id >= 0 && id < 15; }

int64_t ItemValue(const GAME_DATA& gd, uint16_t item, int entry) {
  // Id 0 adds nothing, which is how an empty equipment place counts.
  if (item < 1 || item >= kItemCount) return 0;
  return gd.items[item].values[entry];
}

// The equipment sum of the slot's own record: the weapon's value plus the gear value of the four
// worn items and the jewellery.
int64_t Equipment(const GAME_DATA& gd, int slot, int weaponEntry, int gearEntry) {
  const CHAR_DATA& r = gd.party[slot];
  int64_t sum = ItemValue(gd, r.weapon, weaponEntry);
  for (uint16_t worn : r.accessories) sum += ItemValue(gd, worn, gearEntry);
  sum += ItemValue(gd, r.armour, gearEntry);
  return sum;
}

const CHAR_DATA& ActingRecord(const GAME_DATA& gd, int slot) {
  return gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))];
}

int32_t Clamp32(int64_t v) {
  // Clamping before the cast pins an oversized sum at the int32 limit; a bare cast could turn it
  // negative.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int PartySlotOfId(int id) {
  if (id == 5 || id == 6) return 1;
  if (id == 9) return 2;
  if (id >= 11 && id <= 14) return 3;
  return 0;
}

int32_t GetAttack(const GAME_DATA& gd, int id) {
  switch (id) {
    case 1: case 2: case 3: case 5: case 6: case 9: case 11: case 12: {
      const int slot = PartySlotOfId(id);
      return Clamp32(int64_t{ActingRecord(gd, slot).strength} +
                     Equipment(gd, slot, kWeaponAttack, kGearAttack));
    }
    default:
      if (id < 0 || id >= kCharacterCount) return 0;
      return gd.characters[id].attack;
  }
}

int32_t GetDefence(const GAME_DATA& gd, int id) {
  if (IsPartyId(id)) {
    const int slot = PartySlotOfId(id);
    // The halving is an integer division made before the gear is added: strength 15 with 10 from
    // equipment gives 7 + 10 = 17.
    return Clamp32(int64_t{ActingRecord(gd, slot).strength / 2} +
                   Equipment(gd, slot, kWeaponDefence, kGearDefence));
  }
  if (id < 0 || id >= kCharacterCount) return 0;
  return gd.characters[id].defence;
}

int32_t GetSpeed(const GAME_DATA& gd, int id) {
  int64_t speed = 0;
  if (IsPartyId(id)) {
    const int slot = PartySlotOfId(id);
    speed = int64_t{ActingRecord(gd, slot).speed} + Equipment(gd, slot, kWeaponSpeed, kGearSpeed);
  } else if (id >= 0 && id < kCharacterCount) {
    speed = gd.characters[id].speed;
  }
  // Only the top is capped: 90 with 25 from equipment gives 100, while a negative sum stays
  // negative.
  return Clamp32(std::min<int64_t>(speed, 100));
}
