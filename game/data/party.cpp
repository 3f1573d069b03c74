/*
 * Keeps the bag in two parallel arrays, an id and a quantity per slot, and maps party slots and
 * their forms to records and character templates. A slot counts as used only with an id and a
 * quantity of at least 1, and inventoryCount is recounted from that. The form byte in records 0 to
 * 3 helps choose the record a slot stands for.
 */
#include "data/party.h"

#include <climits>
#include <cstring>

// Not the opposite of SlotUsed: an id with quantity 0 is neither, so it is not counted and AddItem
// does not fill it.
bool SlotEmpty(const GAME_DATA& gd, int slot) {
  return gd.inventoryIds[slot] == 0 && gd.inventoryQty[slot] == 0;
}

bool SlotUsed(const GAME_DATA& gd, int slot) {
  return gd.inventoryIds[slot] > 0 && gd.inventoryQty[slot] >= 1;
}

int RecountInventory(GAME_DATA& gd) {
  int n = 0;
  for (int i = 0; i < kInventorySlots; ++i) n += SlotUsed(gd, i) ? 1 : 0;
  gd.inventoryCount = n;
  return n;
}

bool AddItem(GAME_DATA& gd, uint16_t id, uint32_t quantity) {
  if (id == 0 || id >= kItemCount || quantity == 0 || quantity > static_cast<uint32_t>(INT_MAX)) {
    return false;
  }
  // A new slot is opened even when the id is already held; MergeItemStacks joins stacks. The
  // recount makes the += 1 below correct.
  if (RecountInventory(gd) >= kInventorySlots) return false;
  for (int i = 0; i < kInventorySlots; ++i) {
    if (SlotEmpty(gd, i)) {
      gd.inventoryIds[i] = id;
      gd.inventoryQty[i] = static_cast<int32_t>(quantity);
      gd.inventoryCount += 1;
      return true;
    }
  }
  return false;
}

// Takes from the first single slot that holds enough: 5 wanted from stacks of 3 and 4 returns
// false, while a stack of 8 keeps 3.
bool RemoveItem(GAME_DATA& gd, uint32_t id, int32_t quantity) {
  bool found = false;
  for (int i = 0; i < kInventorySlots; ++i) {
    if (gd.inventoryIds[i] == id && gd.inventoryQty[i] >= quantity) {
      gd.inventoryQty[i] -= quantity;
      if (gd.inventoryQty[i] < 1) {
        gd.inventoryIds[i] = 0;
        gd.inventoryQty[i] = 0;
      }
      found = true;
      break;
    }
  }
  RecountInventory(gd);
  return found;
}

void MergeItemStacks(GAME_DATA& gd) {
  for (int i = 0; i < kInventorySlots - 1; ++i) {
    if (!SlotUsed(gd, i)) continue;
    const uint16_t id = gd.inventoryIds[i];
    for (int j = i + 1; j < kInventorySlots; ++j) {
      if (gd.inventoryQty[j] <= 0 || gd.inventoryIds[j] != id) continue;
      // Summed in 64 bits, as two large quantities can overflow 32. Slot i fills to 99: 60 and 70
      // make 130, leaving 99 in i and 31 in j, while 60 and 39 empty j.
      int64_t sum = static_cast<int64_t>(gd.inventoryQty[i]) + gd.inventoryQty[j];
      if (sum < 100) {
        gd.inventoryQty[i] = static_cast<int32_t>(sum);
        gd.inventoryIds[j] = 0;
        gd.inventoryQty[j] = 0;
      } else {
        gd.inventoryQty[j] = static_cast<int32_t>(sum - 99 > INT_MAX ? INT_MAX : sum - 99);
        gd.inventoryQty[i] = 99;
      }
    }
  }
}

// Each gap takes the nearest used slot after it, so the order is kept; the loop ends after a pass
// that moves nothing.
void CompactInventory(GAME_DATA& gd) {
  bool moved = true;
  while (moved) {
    moved = false;
    for (int i = 0; i < kInventorySlots - 1; ++i) {
      if (!SlotEmpty(gd, i)) continue;
      for (int j = i + 1; j < kInventorySlots; ++j) {
        if (!SlotUsed(gd, j)) continue;
        gd.inventoryIds[i] = gd.inventoryIds[j];
        gd.inventoryQty[i] = gd.inventoryQty[j];
        gd.inventoryIds[j] = 0;
        gd.inventoryQty[j] = 0;
        moved = true;
        break;
      }
    }
  }
  RecountInventory(gd);
}

int LastUsedSlot(const GAME_DATA& gd) {
  for (int i = kInventorySlots - 1; i >= 0; --i) {
    if (SlotUsed(gd, i)) return i;
  }
  // One past the last index means no slot is used.
  return kInventorySlots;
}

bool LearnMagic(GAME_DATA& gd, int record, int magic) {
  if (record < 0 || record >= kPartyRecords || magic < 0 || magic >= kMagicCount) return false;
  uint16_t* list = gd.party[record].magicList;
  // The whole list is searched first, so a free entry ahead of a known magic cannot lead to a
  // duplicate.
  for (int i = 0; i < kMagicListSize; ++i) {
    if (list[i] == magic) return true;
  }
  for (int i = 0; i < kMagicListSize; ++i) {
    if (list[i] == 0) {
      list[i] = static_cast<uint16_t>(magic);
      return true;
    }
  }
  return false;
}

int PartySlotTemplate(int slot) {
  static const int kTemplates[4] = {1, 5, 9, 11};
  return slot >= 0 && slot < 4 ? kTemplates[slot] : 0;
}

const char* PartySlotFixedName(int slot) {
  static const char* const kNames[4] = {"Tavel", "Liressa", "Obren", "Nesk"};
  return slot >= 0 && slot < 4 ? kNames[slot] : "";
}

int PartyRecordTemplate(int record) {
  static const int kTemplates[kPartyRecords] = {1, 5, 9, 11, 2, 3, 12, 14, 6};
  return record >= 0 && record < kPartyRecords ? kTemplates[record] : 0;
}

bool HeroFormEntry(int entry, HERO_FORM* out) {
  static const HERO_FORM kForms[kHeroForms] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {3, 1}, {1, 1}};
  if (entry < 0 || entry >= kHeroForms) return false;
  *out = kForms[entry];
  return true;
}

int PartyFormRecord(uint32_t slot, uint8_t form) {
  switch (slot) {
    case 0:
      if (form == 1) return 4;
      if (form == 2) return 5;
      return 0;
    case 1:
      return form == 1 ? 8 : 1;
    case 2:
      return 2;
    case 3:
      return form != 0 ? 7 : 6;
    default:
      return static_cast<int>(slot);
  }
}

int HeroFormOfRecord(int record) {
  HERO_FORM f;
  for (int entry = 0; entry < kHeroForms; ++entry)
    if (HeroFormEntry(entry, &f) && PartyFormRecord(static_cast<uint32_t>(f.slot), f.form) == record) return entry;
  return -1;
}

int PartyRecordSlot(int record) {
  if (record < 0 || record >= kPartyRecords) return -1;
  // Answered before the search because no form maps to record 3: slot 3 uses 6 or 7. Record 8 is
  // found as slot 1 with form 1.
  if (record < 4) return record;
  HERO_FORM f;
  return HeroFormEntry(HeroFormOfRecord(record), &f) ? f.slot : -1;
}

int PartyFormIndex(const GAME_DATA& gd, uint32_t slot) { return PartyFormIndex(gd.party, slot); }

int PartyFormIndex(const CHAR_DATA* party, uint32_t slot) {
  // Each slot's own record (numbered like the slot) holds the form byte.
  return PartyFormRecord(slot, slot < 4 ? party[slot].form : 0);
}

void CopyCharacterToParty(GAME_DATA& gd, int record, int tmpl) {
  if (record < 0 || record >= kPartyRecords || tmpl < 0 || tmpl >= kCharacterCount) return;
  const int32_t keepNext = gd.party[record].nextExp;
  // The form byte is copied too, so filling records 0 to 3 can change what PartyFormIndex returns.
  gd.party[record] = gd.characters[tmpl];  // every buffer is part of the record
  gd.party[record].nextExp = keepNext;
  // The experience table is chosen by party record, not by template; the growth just copied picks
  // the entry, and from kLevels up the result is 0.
  const uint8_t growth = gd.party[record].growth;
  gd.party[record].nextExp =
      growth < kLevels ? static_cast<int32_t>(gd.levelUps[record].expTable[growth]) : 0;
}
