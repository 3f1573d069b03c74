// Attack, defence and speed of a character with its equipment. Shared by the battle and the menu
// screens (status and equipment).
//
// The argument is a character id, not a party slot. Ids below 15 are party members: slot 1 for
// ids 5 and 6, slot 2 for id 9, slot 3 for ids 11..14, slot 0 for the rest (1, 2 and 3 are the
// hero's forms). The base values come from the party record acting for the slot; the equipment
// always from the party record numbered like the slot. Other ids read their character record;
// an id outside the character table counts as empty and gives 0.
#pragma once
#include <cstdint>

#include "data/game_data.h"

// Party slot of a party character id (below 15).
int PartySlotOfId(int id);
int32_t GetAttack(const GAME_DATA& gd, int id);
int32_t GetDefence(const GAME_DATA& gd, int id);
// At most 100.
int32_t GetSpeed(const GAME_DATA& gd, int id);
