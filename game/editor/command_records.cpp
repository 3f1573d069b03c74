/*
 * Edits the fixed command array of an event box and keeps the box's points, type and target
 * consistent. Deleting, inserting and using the clipboard all go through one pair of steps: the
 * destination slot is released, then the source is copied over it. The point functions share the
 * rule that a character box whose path is still untouched has its first point on the centre and
 * zeros after it. Changing a target can also give a model an NPC slot in the scene and post a
 * request about it through the input fields of the game data.
 */
#include "editor/command_records.h"

#include <cstdlib>
#include <cstring>

#include "data/alloc.h"
#include "data/command_blocks.h"
#include "data/debug_log.h"
#include "data/game_data.h"

void FreeCommandParams(EVENT_CMD* cmd) {
  if (!cmd) return;
  ClearCommand(*cmd);
}

void CopyCommand(const EVENT_CMD* src, EVENT_CMD* dst) {
  if (!src || !dst || src == dst) return;
  // At most size - 1 bytes are taken and the rest is zeroed, so the copy ends in a NUL even when
  // the source text fills its array.
  const size_t n = strnlen(src->text, sizeof src->text - 1);
  std::memcpy(dst->text, src->text, n);
  std::memset(dst->text + n, 0, sizeof dst->text - n);
  dst->a = src->a;
  dst->b = src->b;
  SetCommandWithBlock(*dst, src->code, src->block);
}

int LastUsedCommand(const EVENT_CMD* commands) {
  if (!commands) return -1;
  // Searching from the end means empty slots between commands don't hide later ones; -1 means that
  // no slot is used.
  for (int i = kCommandsPerBox - 1; i >= 0; --i) {
    if (commands[i].code != 0) return i;
  }
  return -1;
}

bool DeleteCommandAt(EVENT_CMD* commands, int k) {
  if (!commands || k < 0 || k >= kCommandsPerBox || commands[k].code == 0) return false;
  const int last = LastUsedCommand(commands);
  // With commands in 0..4 and k = 1, slots 2, 3 and 4 move to 1, 2 and 3, then slot 4 is emptied.
  // Slot k is in use, so `last` is at least k.
  for (int i = k; i < last; ++i) {
    FreeCommandParams(&commands[i]);
    CopyCommand(&commands[i + 1], &commands[i]);
  }
  FreeCommandParams(&commands[last]);
  std::memset(commands[last].text, 0, sizeof commands[last].text);
  return true;
}

bool InsertCommandAt(EVENT_CMD* commands, int k) {
  if (!commands || k < 0 || k >= kCommandsPerBox || commands[k].code == 0) return false;
  const int last = LastUsedCommand(commands);
  if (last >= kCommandsPerBox - 1) return false;
  // Runs downwards so each command is copied before its slot is overwritten. Slot k is not
  // cleared: on return k and k + 1 hold the same command.
  for (int i = last + 1; i > k; --i) {
    FreeCommandParams(&commands[i]);
    CopyCommand(&commands[i - 1], &commands[i]);
  }
  return true;
}

void CopyToClipboard(const EVENT_CMD& command, EVENT_CMD* clipboard) {
  if (!clipboard || clipboard == &command) return;
  FreeCommandParams(clipboard);
  CopyCommand(&command, clipboard);
}

void PasteFromClipboard(const EVENT_CMD& clipboard, EVENT_CMD* command) {
  if (!command || command == &clipboard) return;
  FreeCommandParams(command);
  CopyCommand(&clipboard, command);
}

int ClampPointCount(int n) { return n < 1 ? 1 : (n > 255 ? 255 : n); }

void ApplyPointCount(EVENT_BOX& box, int n) {
  n = ClampPointCount(n);
  const bool pathBox = box.boxType == BOX_CHARACTER || box.boxType == BOX_CAMERA;
  if (pathBox && n != box.pointCount) {
    // A camera point takes two vectors, so 10 points need 20. An unchanged count skips this block
    // and leaves the first point where it is.
    const int vectors = box.boxType == BOX_CAMERA ? n * 2 : n;
    SetBoxPointStorage(box, vectors);
    box.points[0] = box.centre;
  }
  box.pointCount = static_cast<uint8_t>(n);
  // Whatever the type, the storage holds every point the count stands for.
  EnsureBoxPoints(box, BoxPointVectors(box));
}

bool WayPointsUnset(const EVENT_BOX& box) {
  if (box.boxType != BOX_CHARACTER) return false;
  const int n = box.pointCount;
  if (n == 0) return true;
  const VEC3* first = BoxPoint(box, 0);
  if (!first || first->x != box.centre.x || first->y != box.centre.y || first->z != box.centre.z) return false;
  for (int i = 1; i < n; ++i) {
    const VEC3* p = BoxPoint(box, i);
    if (p && (p->x != 0.0f || p->y != 0.0f || p->z != 0.0f)) return false;
  }
  return true;
}

void PlaceBoxCentre(EVENT_BOX& box, const VEC3& centre) {
  // Must be tested before the centre changes, because it compares the first point with the old
  // centre.
  const bool follow = WayPointsUnset(box) && box.pointCount > 0;
  box.centre = centre;
  if (!follow) return;
  if (VEC3* first = BoxPoint(box, 0)) *first = centre;
}

void ChangeBoxType(EVENT_BOX& box, int type) {
  const int former = box.boxType;
  box.boxType = static_cast<uint8_t>(type);
  if (type != BOX_CHARACTER || former == BOX_CHARACTER || box.pointCount == 0) return;
  // Point 0 is not examined; any other non-zero point marks a path already laid out, which is kept
  // as it is.
  for (int i = 1; i < BoxPointVectors(box); ++i) {
    const VEC3* p = BoxPoint(box, i);
    if (p && (p->x != 0.0f || p->y != 0.0f || p->z != 0.0f)) return;
  }
  if (VEC3* first = BoxPoint(box, 0)) *first = box.centre;
}

// Only ever grows the storage. Added vectors are zero, and pointers into the old array are invalid
// after growth. Fails above 65535, the most `pointStorage` can count.
bool EnsureBoxPoints(EVENT_BOX& box, int count) {
  if (count <= box.pointStorage) return true;
  if (count > 0xFFFF) return false;
  VEC3* grown = CheckedCallocT<VEC3>(count, "BOX points");
  if (box.pointStorage > 0 && box.points) std::memcpy(grown, box.points, box.pointStorage * sizeof(VEC3));
  std::free(box.points);
  box.points = grown;
  box.pointStorage = static_cast<uint16_t>(count);
  return true;
}

// True only when the model was given a new slot; the target may have been stored even when this
// returns false.
bool ChangeBoxTarget(GAME_DATA& gd, int s, int b, int target) {
  if (!gd.scenes || s < 0 || s >= kSceneCount || b < 0 || b >= kBoxesPerScene || target < 0) return false;
  SCENE_DATA& scene = gd.scenes[s];
  if (!scene.boxes) return false;
  EVENT_BOX& box = scene.boxes[b];
  box.target = static_cast<uint16_t>(target);
  if (box.boxType != BOX_CHARACTER || target >= kModelIds) return false;
  if (scene.npcSlotOfModel[target] != 0) return false;  // the model has its slot already
  int used = 0;
  for (int i = 0; i < kModelIds; ++i) used += scene.npcSlotOfModel[i] != 0 ? 1 : 0;
  // The view holds 50 NPC models; slot numbers run from 1.
  constexpr int kViewNpcSlots = 50;
  // The next slot number is the count of models that have one, plus 1: with 3 in use the new one
  // gets 4. The second test makes 49 the highest number given out.
  if (used >= scene.maxCharacters || used + 1 >= kViewNpcSlots) {
    DebugLog("[ 己經超出此場景最大使用角色人數! ]");
    return false;
  }
  scene.npcModelCount = static_cast<uint8_t>(used + 1);
  scene.npcSlotOfModel[target] = static_cast<uint8_t>(used + 1);
  gd.inputMode = MODE_REQUEST;
  gd.inputFlags = 0;
  gd.inputCode = 600;
  gd.inputArg = 2;
  gd.inputArg2 = target;
  gd.inputArg3 = used + 1;
  return true;
}
