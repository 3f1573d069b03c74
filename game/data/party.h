// Inventory and party helpers: the slot rules of the inventory (first free slot, stacks of at
// most 99 after merging, compaction, the used-slot count) and the party's record layout.
//
// Inventory slot i is inventoryIds[i] / inventoryQty[i]. A slot is empty when both are 0 and used
// when the id is above 0 and the quantity at least 1; any other combination is neither.
#pragma once
#include <cstdint>
#include "data/game_data.h"

bool SlotEmpty(const GAME_DATA& gd, int slot);
bool SlotUsed(const GAME_DATA& gd, int slot);
// Recounts inventoryCount and returns it.
int RecountInventory(GAME_DATA& gd);

// Puts the item into the first empty slot (no merge, no cap). False when the inventory is full,
// and for an id outside 1..199 or a quantity outside 1..2^31-1 (nothing changes then).
bool AddItem(GAME_DATA& gd, uint16_t id, uint32_t quantity);
// Takes `quantity` from the first slot holding the id with at least that many; never a partial
// take. Recounts in either case.
bool RemoveItem(GAME_DATA& gd, uint32_t id, int32_t quantity);
// Merges slots of one item into stacks of at most 99. Does not recount.
void MergeItemStacks(GAME_DATA& gd);
// Moves used slots to the front in their order, then recounts.
void CompactInventory(GAME_DATA& gd);
// Highest used slot, 100 when none.
int LastUsedSlot(const GAME_DATA& gd);

// Adds a magic to a party record's list (true when it is there afterwards; false when the list is
// full, the record index is outside 0..8 or the magic outside 0..219).
bool LearnMagic(GAME_DATA& gd, int record, int magic);
// The character template of party slot 0..3 (1, 5, 9, 11): the record that names the slot's member
// and the one a new member of the slot is made from; 0 for another slot.
int PartySlotTemplate(int slot);
// The fixed name of party slot 0..3 ("Tavel", "Liressa", "Obren", "Nesk"), shown where a screen
// names the slot itself or where the slot's template has no name; "" for another slot.
const char* PartySlotFixedName(int slot);
// The character template party record 0..8 is made from (a new game copies each record from its
// template); 0 for another record.
int PartyRecordTemplate(int record);
// A hero form as the form command stores it (0..7): the party slot whose form byte it sets, and
// the value.
struct HERO_FORM {
  int slot;
  uint8_t form;
};
constexpr int kHeroForms = 8;
bool HeroFormEntry(int entry, HERO_FORM* out);
// The party record that acts for party slot 0..3 when the slot's own record holds `form`; other
// slots are returned unchanged.
int PartyFormRecord(uint32_t slot, uint8_t form);
// The form command's entry (0..7) under which party record 0..8 acts for its slot; -1 for a record
// that never acts (the companion's own record 3, whose form byte only chooses) and another value.
int HeroFormOfRecord(int record);
// The party slot party record 0..8 belongs to: the slot it acts for in one of the slot's forms, or
// whose own record it is; -1 for another record.
int PartyRecordSlot(int record);
// The party record that acts for a party slot (0..3); other values are returned unchanged.
int PartyFormIndex(const GAME_DATA& gd, uint32_t slot);
// The same over the nine party records (a save's, before it is loaded).
int PartyFormIndex(const CHAR_DATA* party, uint32_t slot);
// Copies template `tmpl` into party record `record` field by field; nextExp becomes entry `growth`
// of level-up table `record`'s experience table (0 when the entry lies outside the table). Does
// nothing for a record outside 0..8 or a template outside 0..299.
void CopyCharacterToParty(GAME_DATA& gd, int record, int tmpl);
