// Event command records as the editor handles them: freeing and copying one command, the BOX
// page's one-command clipboard operations on a BOX's 50 command slots, and the point count of a
// BOX. All of it works on the records alone; the pages call it and refresh themselves.
#pragma once
#include "data/records.h"

// Empties one command: its parameter block is released, the argument bytes, the code and the
// block pointer become 0. The display text stays. A null command does nothing.
void FreeCommandParams(EVENT_CMD* cmd);
// Copies `src` into `dst` (whose old block the caller has released): the text as a terminated
// string (a source text that fills its 32 bytes is cut to 31), the argument bytes, the code and a
// fresh copy of the parameter block. Null pointers or src == dst do nothing.
void CopyCommand(const EVENT_CMD* src, EVENT_CMD* dst);

// The index of the last used command slot (code not 0) of a 50-slot list, or -1.
int LastUsedCommand(const EVENT_CMD* commands);

// Deletes command k of a BOX's 50 commands: the later commands up to the last used slot move up
// one slot and the last of them is left empty (code 0, no block, empty text). Nothing happens
// when slot k is empty or outside the list. True when something moved.
bool DeleteCommandAt(EVENT_CMD* commands, int k);
// Inserts a copy of command k after it: the commands from k + 1 to the last used slot move down
// one slot, so a list with empty slots between its commands loses nothing. Refused (false) when
// slot k is empty or outside the list, or the last slot is in use.
bool InsertCommandAt(EVENT_CMD* commands, int k);
// The clipboard: a copy of the command goes into it (its old block released), and a paste puts
// a copy of it over the command (whose old block is released).
void CopyToClipboard(const EVENT_CMD& command, EVENT_CMD* clipboard);
void PasteFromClipboard(const EVENT_CMD& clipboard, EVENT_CMD* command);

// The number of points typed for a BOX, clamped to 1..255.
int ClampPointCount(int n);
// Applies a typed point count to a BOX. For a character or camera BOX whose count changes, the
// point storage is replaced by a zeroed one of the new size (pairs for a camera BOX) whose first
// point is the BOX's centre. Every BOX then gets the (clamped) count. A count that would
// outgrow the storage of another type never leaves the storage smaller than the count says.
void ApplyPointCount(EVENT_BOX& box, int n);
// Grows a BOX's point storage to hold at least `count` vectors, keeping the points it holds and
// zeroing the new ones. False for a count beyond what the storage can record.
bool EnsureBoxPoints(EVENT_BOX& box, int count);

// A character BOX's way points are as the BOX was made, never set by the author, while the first
// stands at the BOX's centre and every other one is unset (all zero), or there is none. The game
// puts the person on the first way point, so such a BOX's first way point goes with its centre.
bool WayPointsUnset(const EVENT_BOX& box);
// Puts the BOX's centre at `centre` (typed on the BOX page or dragged in the 3-D view). A character
// BOX whose way points are unset takes its first way point along; way points the author set stay
// where they are.
void PlaceBoxCentre(EVENT_BOX& box, const VEC3& centre);
// The BOX page's type choice. A BOX that becomes a character BOX from another type without a path
// of points (none after the first is set) gets its first way point at its centre: the points it
// carried were never a person's way points.
void ChangeBoxType(EVENT_BOX& box, int type);

// The BOX page's target choice: `target` is stored; for a character BOX whose model has no NPC
// slot in the scene yet, the next slot is given to it and the game view is asked to load the
// model there (request 600: MODE_REQUEST, inputArg 2, inputArg2 the model, inputArg3 the slot).
// Refused with a log line when the scene has used its character allowance or the view's 50 NPC
// model slots. True when the load was requested.
struct GAME_DATA;
bool ChangeBoxTarget(GAME_DATA& gd, int scene, int box, int target);
