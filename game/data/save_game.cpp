/*
 * Turns the running game into a save image and back, and manages the save slots on disk.
 * BuildSaveImage writes the fields in one fixed order and ParseSave reads the same order into a
 * SaveImage, so a change to one needs the same change in the other. A load parses and checks the
 * file first, then may read the database again, and ApplySave comes last. SaveGame can need two
 * calls, the second after the player has answered the overwrite question. The engine camera and
 * the actors' positions travel through the GameFileHost.
 */
#include "data/save_game.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "data/db_files.h"
#include "data/db_images.h"
#include "data/debug_log.h"
#include "data/party.h"
#include "win32/clock.h"
#include "win32/le_io.h"
#include "win32/paths.h"

using qv::LeReader;
using qv::LeWriter;

namespace {

// Ceiling that SaveGame puts on saveCount. A load does not apply it, so a larger count from a file
// stays until the next save.
constexpr int32_t kMaxSaveCount = 9999999;
// Capacity of each selection entry (0 = not checked).
constexpr int kSelectionLimits[16] = {kCharacterCount, kMagicCount,    kSceneCount,   kLevelUpCount,
                                      kLevels,         kBattleCount,   kTalksPerScene, kItemCount,
                                      kBoxesPerScene,  kCommandsPerBox, kShopCount,    kShopStock,
                                      kMainEventCount, kMagicListSize, 0,             kHistoryCount};

// Staging copy of a whole save. ParseSave fills and checks it while GAME_DATA stays const, so a
// file refused halfway leaves no mix of old and new values in the game.
struct SaveImage {
  SAVE_HEADER header{};
  int32_t inventoryCount = 0;
  uint16_t inventoryIds[kInventorySlots] = {};
  int32_t inventoryQty[kInventorySlots] = {};
  uint16_t partyTail[5] = {};
  int32_t money = 0;
  uint32_t timerStart[6] = {};
  uint32_t timerPeriod[6] = {};
  uint8_t tickFlags[6] = {};
  float minimapRange = 0;
  uint8_t lowDetailModels = 0;
  uint8_t showFps = 0;
  float encounterDistance = 0;
  VEC3 encounterStart{};
  int32_t selection[16] = {};
  float angles[3] = {};
  VEC3 lookAt{}, eye{}, up{};
  float zoom = 0;
  uint16_t box = 0;
  VEC3 boxCentre{};
  uint8_t boxAction = 0;
  float boxFacing = 0;
  VEC3 camAt{}, camEye{}, camUp{};
  uint8_t triggerLock = 0;
  CHAR_DATA party[kPartyRecords];
  // Six bytes per main event: state, three subStates, eventNumber, hintFlag. The bytes 2, 1, 0, 0,
  // 5, 1 load as state 2, subStates 1, 0, 0, eventNumber 5 and hintFlag 1.
  uint8_t story[kMainEventCount][6] = {};
  // Set for slots whose party id is not 0. The file has no actor record for the others, and
  // ApplySave makes no SetActor call for them.
  bool actorFilled[kPartySlots] = {};
  ACTOR_STATE actors[kPartySlots] = {};
  // Has a place for all 200 BOX positions of all 300 scenes, whatever their boxCount, so the
  // section is 300 * 200 * 2 = 120000 bytes long in the file.
  uint16_t chests[kSceneCount][kBoxesPerScene] = {};
};

void WVec(LeWriter& w, const VEC3& v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}
void RVec(LeReader& r, VEC3& v) {
  r.F32(v.x);
  r.F32(v.y);
  r.F32(v.z);
}

// Reads 4 + 12 + 12 + 4 + 8 + 4 + 4 = 48 bytes in the order BuildSaveImage starts with. Ranges are
// not checked here; ParseSave does that later.
bool ReadHeader(LeReader& r, SAVE_HEADER& h) {
  r.I32(h.saveCount);
  for (int32_t& v : h.playTime) r.I32(v);
  for (int32_t& v : h.saveTime) r.I32(v);
  r.I32(h.money);
  for (uint16_t& v : h.partyIds) r.U16(v);
  r.Bytes(h.levels, 4);
  r.I32(h.curScene);
  return r.Ok();
}

// Gives the number of actor records a save must contain, one for each id that is not 0.
int FilledSlots(const uint16_t* ids) {
  int n = 0;
  for (int i = 0; i < kPartySlots; ++i) n += ids[i] != 0 ? 1 : 0;
  return n;
}

// Returns false so that a check can give its reason and leave in one statement. A null error is
// accepted, which ReadSaveSlot relies on.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Accepts a file only when its size fits, the reads use it up exactly and the checked indexes lie
// inside their tables. The first failed check ends the work, and *s may be partly filled by then,
// so callers use it only after true.
bool ParseSave(const GAME_DATA& gd, const uint8_t* data, size_t size, SaveImage* s,
               std::string* error) {
  LeReader r(data, size);
  if (size < kSaveHeaderSize || !ReadHeader(r, s->header)) return Fail(error, "no header");
  const size_t expected =
      kSaveBaseSize + kSaveActorSize * static_cast<size_t>(FilledSlots(s->header.partyIds));
  // With party ids 1, 0, 9, 0 two slots are filled, so the file must be exactly kSaveBaseSize + 2
  // * kSaveActorSize bytes long.
  if (size != expected) {
    return Fail(error, std::to_string(size) + " bytes, " + std::to_string(expected) + " expected");
  }
  r.I32(s->inventoryCount);
  for (uint16_t& v : s->inventoryIds) r.U16(v);
  for (int32_t& v : s->inventoryQty) r.I32(v);
  for (uint16_t& v : s->partyTail) r.U16(v);
  // Two filler bytes, which BuildSaveImage writes as a zero after the five tail ids.
  r.Skip(2);
  r.I32(s->money);
  for (uint32_t& v : s->timerStart) r.U32(v);
  for (uint32_t& v : s->timerPeriod) r.U32(v);
  r.Bytes(s->tickFlags, 6);
  r.F32(s->minimapRange);
  r.U8(s->lowDetailModels);
  r.U8(s->showFps);
  r.F32(s->encounterDistance);
  RVec(r, s->encounterStart);
  for (int32_t& v : s->selection) r.I32(v);
  for (float& v : s->angles) r.F32(v);
  RVec(r, s->lookAt);
  RVec(r, s->eye);
  RVec(r, s->up);
  r.F32(s->zoom);
  r.U16(s->box);
  RVec(r, s->boxCentre);
  r.U8(s->boxAction);
  r.F32(s->boxFacing);
  RVec(r, s->camAt);
  RVec(r, s->camEye);
  RVec(r, s->camUp);
  r.U8(s->triggerLock);
  for (int i = 0; i < kPartyRecords; ++i) {
    // ReadChar works on a copy of the current record, so a field it does not set keeps the game's
    // value.
    s->party[i] = gd.party[i];
    ReadChar(r, s->party[i]);
  }
  for (auto& e : s->story) r.Bytes(e, 6);
  for (int slot = 0; slot < kPartySlots; ++slot) {
    // Must stay the same test as in FilledSlots and BuildSaveImage; otherwise the chest section
    // would be read from a shifted position.
    if (s->header.partyIds[slot] == 0) continue;
    ACTOR_STATE& a = s->actors[slot];
    s->actorFilled[slot] = true;
    RVec(r, a.target);
    RVec(r, a.previous);
    RVec(r, a.position);
    r.F32(a.targetHeading);
    r.F32(a.heading);
    r.F32(a.shownHeading);
  }
  for (auto& scene : s->chests) {
    for (uint16_t& v : scene) r.U16(v);
  }
  // One test for the reads above, whose results are not looked at singly. It catches both running
  // out of data and bytes left over.
  if (r.Failed() || !r.AtEnd()) return Fail(error, "sections do not add up");

  // Indexes that the game uses directly.
  if (s->header.curScene < 0 || s->header.curScene >= kSceneCount) {
    return Fail(error, "scene " + std::to_string(s->header.curScene));
  }
  for (int i = 0; i < 16; ++i) {
    // A limit of 0 skips the entry, as for entry 14. Entry 2 has the limit kSceneCount, so 299
    // passes and 300 is refused.
    if (kSelectionLimits[i] && (s->selection[i] < 0 || s->selection[i] >= kSelectionLimits[i])) {
      return Fail(error, "selection " + std::to_string(i) + " = " + std::to_string(s->selection[i]));
    }
  }
  for (int i = 0; i < kPartySlots; ++i) {
    // The ids are unsigned, so only the upper end needs a test; 0 passes and stands for an empty
    // slot.
    if (s->header.partyIds[i] >= kCharacterCount) return Fail(error, "party id");
  }
  for (uint16_t id : s->partyTail) {
    if (id >= kCharacterCount) return Fail(error, "party id");
  }
  // A count equal to kInventorySlots is valid (a full inventory), while an index has to stay below
  // its table size.
  if (s->inventoryCount < 0 || s->inventoryCount > kInventorySlots) {
    return Fail(error, "inventory count " + std::to_string(s->inventoryCount));
  }
  for (uint16_t id : s->inventoryIds) {
    if (id >= kItemCount) return Fail(error, "item id " + std::to_string(id));
  }
  // Covers all nine records, also those that act for no slot at the moment, because a changed form
  // byte can bring another record into play.
  for (const CHAR_DATA& c : s->party) {
    if (c.weapon >= kItemCount || c.armour >= kItemCount) return Fail(error, "equipment id");
    for (uint16_t id : c.accessories) {
      if (id >= kItemCount) return Fail(error, "equipment id");
    }
    for (uint16_t m : c.magicList) {
      if (m >= kMagicCount) return Fail(error, "magic id " + std::to_string(m));
    }
  }
  if (s->box >= kBoxesPerScene) return Fail(error, "event BOX " + std::to_string(s->box));
  return true;
}

// The image lives on the heap because its chest table alone takes 120000 bytes.
std::unique_ptr<SaveImage> NewImage() { return std::make_unique<SaveImage>(); }

// Copies a checked image into the game and has no way to refuse it. EnterSavedScene splits the
// work: header, inventory, timers and selections are set before it; camera, party records, story,
// actors and chests after it, so the saved values replace what the scene entry may have put there.
void ApplySave(GAME_DATA& gd, const SaveImage& s, GameFileHost& host) {
  const uint32_t now = GetTickCount();
  // 3. The story state starts over.
  for (int i = 0; i < kMainEventCount; ++i) {
    MAIN_EVENT& e = gd.mainEvents[i];
    e.state = 0;
    std::memset(e.subStates, 0, sizeof e.subStates);
    e.hintFlag = 0;
  }
  // Playing time counts from the load. With the old tick kept, the next UpdatePlayTime would add
  // time from before the load to the saved total.
  gd.playTick = now;
  // 4. Header.
  gd.saveCount = s.header.saveCount;
  std::memcpy(gd.playTime, s.header.playTime, sizeof gd.playTime);
  std::memcpy(gd.saveTime, s.header.saveTime, sizeof gd.saveTime);
  gd.money = s.header.money;
  for (int i = 0; i < 4; ++i) gd.partyIds[i] = s.header.partyIds[i];
  gd.curScene() = s.header.curScene;
  // 5. State up to the selections, then the saved scene is entered.
  gd.inventoryCount = s.inventoryCount;
  std::memcpy(gd.inventoryIds, s.inventoryIds, sizeof s.inventoryIds);
  std::memcpy(gd.inventoryQty, s.inventoryQty, sizeof s.inventoryQty);
  // The header supplied entries 0..3, so the tail continues at 4 and ends at 8.
  for (int i = 0; i < 5; ++i) gd.partyIds[4 + i] = s.partyTail[i];
  gd.money = s.money;
  std::memcpy(gd.timerStart, s.timerStart, sizeof gd.timerStart);
  std::memcpy(gd.timerPeriod, s.timerPeriod, sizeof gd.timerPeriod);
  std::memcpy(gd.tickFlags, s.tickFlags, sizeof gd.tickFlags);
  gd.minimapRange = s.minimapRange;
  gd.lowDetailModels = s.lowDetailModels;
  gd.showFps = s.showFps;
  std::memcpy(gd.selection, s.selection, sizeof gd.selection);
  gd.encounterDistance = 0;
  gd.encounterStart = VEC3{0, 0, 0};
  gd.triggerLock = 0;
  // The scene is entered with the story state cleared above; the saved story state follows further
  // down.
  host.EnterSavedScene(gd.curScene());
  // 6. The rest.
  EVENT_RETURN& er = gd.eventReturn;
  std::memcpy(er.angles, s.angles, sizeof er.angles);
  er.lookAt = s.lookAt;
  er.eye = s.eye;
  er.up = s.up;
  er.zoom = s.zoom;
  er.box = s.box;
  er.boxCentre = s.boxCentre;
  er.boxAction = s.boxAction;
  er.boxFacing = s.boxFacing;
  host.SetEngineCamera(s.camAt, s.camEye, s.camUp);
  gd.triggerLock = s.triggerLock;
  for (int i = 0; i < kPartyRecords; ++i) gd.party[i] = s.party[i];
  for (int i = 0; i < kMainEventCount; ++i) {
    MAIN_EVENT& e = gd.mainEvents[i];
    e.state = s.story[i][0];
    std::memcpy(e.subStates, &s.story[i][1], 3);
    e.eventNumber = s.story[i][4];
    e.hintFlag = s.story[i][5];
  }
  for (int slot = 0; slot < kPartySlots; ++slot) {
    if (s.actorFilled[slot]) host.SetActor(slot, s.actors[slot]);
  }
  for (int sc = 0; sc < kSceneCount; ++sc) {
    SCENE_DATA& scene = gd.scenes[sc];
    // Needs both bounds: boxCount belongs to the scene as it is now, while a row of chests has
    // room for kBoxesPerScene values.
    for (int j = 0; j < scene.boxCount && j < kBoxesPerScene; ++j) {
      // The type test matters, because BuildSaveImage stores 0 for a BOX that is no chest, and
      // copying that would wipe its targetArg.
      if (scene.boxes[j].boxType == BOX_CHEST) scene.boxes[j].targetArg = s.chests[sc][j];
    }
  }
  // 7..10.
  host.PlaySound("ok.mp3");
  host.ReleaseUiTextures();
  ResetLayoutStates(gd.layouts, 9);
  gd.screen = 2;
  host.ResetInteraction();
  // Depends on the form byte of party record 3, so it has to come after the party records are
  // copied.
  host.RebuildCompanion(gd.party[3].form != 0);
  host.HandleJoystickCancel();
  // 11. Run-time state.
  std::memset(gd.slotHidden, 0, sizeof gd.slotHidden);
  std::memset(gd.doubleShown, 0, sizeof gd.doubleShown);
  // The fields from here to hintList are not in the save. Without the reset, values from the play
  // before the load would carry over into the loaded game.
  ClearBattleHead(gd.battle);
  gd.screenEffect.colour = 0xFFFFFFFFu;
  gd.screenEffect.kind = 0;
  gd.screenEffect.level = 255;
  gd.screenEffect.counter = 0;
  gd.scriptedMoves.count = 0;
  gd.scriptedMoves.scene = 0;
  gd.cinematicCounter = 0;
  gd.cinematicStep = 0;
  gd.heroWalking = 0;
  gd.pendingSwitch = PENDING_SWITCH{};
  gd.pendingEvent = PENDING_SWITCH{};
  gd.eventBattle = EVENT_BATTLE{};
  gd.hintListShown = 0;
  std::memset(gd.hintList, 0, sizeof gd.hintList);
  gd.worldSpare[3] = 1;
  gd.triggerLock = 0;
  gd.encounterDistance = 0;
  gd.encounterStart = VEC3{0, 0, 0};
  gd.bigMapShown = 0;
  gd.shotNumber = 0;
  gd.messageShown = 0;
  std::memset(gd.messageText, 0, sizeof gd.messageText);
  std::memset(gd.messagePanel, 0, sizeof gd.messagePanel);
}

// The length is bounded by the array, so a path that fills dataPath without a terminator is read
// correctly. The callers append "Save" directly, so a path that is not empty must bring its own
// closing separator.
std::string DataPrefix(const GAME_DATA& gd) {
  return std::string(gd.dataPath, strnlen(gd.dataPath, sizeof gd.dataPath));
}

}  // namespace

// Slot 3 gives Save\VT3.sav below the data path. The slot number is not checked here.
std::string SavePath(const GAME_DATA& gd, int slot) {
  return DataPrefix(gd) + "Save\\VT" + std::to_string(slot) + ".sav";
}

// Shares the stem with SavePath, so slot 3 has VT3.dds beside VT3.sav.
std::string SaveThumbnailPath(const GAME_DATA& gd, int slot) {
  return DataPrefix(gd) + "Save\\VT" + std::to_string(slot) + ".dds";
}

std::vector<uint8_t> BlankSavePicture() {
  // A DDS file: its mark, the 124-byte description (size, flags, height, width, pitch, the pixel
  // format at 72: size, RGB flag, bits and masks of X8R8G8B8; caps at 104: texture), black pixels.
  constexpr uint32_t kSide = 128;
  // 4 + 124 + 128 * 128 * 4 = 65664 bytes. The zero fill makes the pixels black and covers the
  // header fields not set below.
  std::vector<uint8_t> dds(4 + 124 + kSide * kSide * 4, 0);
  // Stores the low byte first: put(4, 124) writes 7C 00 00 00 to bytes 4..7. Offsets count from
  // the start of the file, mark included.
  auto put = [&dds](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dds[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 0x20534444u);  // "DDS "
  put(4, 124);
  put(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
  put(12, kSide);
  put(16, kSide);
  // Bytes in one row of pixels, 128 * 4 = 512.
  put(20, kSide * 4);
  put(76, 32);
  put(80, 0x40);
  put(88, 32);
  put(92, 0x00FF0000u);
  put(96, 0x0000FF00u);
  put(100, 0x000000FFu);
  put(108, 0x1000);
  return dds;
}

// A quick look that reads the start of the file only and checks no value, unlike ReadSaveSlot,
// which parses the whole save. A file that cannot be opened gives an all-zero header.
SAVE_HEADER ReadSaveHeader(const GAME_DATA& gd, int slot) {
  SAVE_HEADER h{};
  LeReader file;
  if (!file.OpenFile(SavePath(gd, slot))) return h;
  // The first 48 bytes, or as many as a shorter file holds; the rest of the header stays zero.
  uint8_t bytes[kSaveHeaderSize] = {};
  const size_t n = static_cast<size_t>(std::min<uint64_t>(file.Size(), kSaveHeaderSize));
  if (!file.Bytes(bytes, n)) return h;
  // Reads the whole padded buffer, not just n bytes. From a 20-byte file saveCount, playTime and
  // saveTime[0] are real and the rest is zero.
  LeReader r(bytes, sizeof bytes);
  ReadHeader(r, h);
  return h;
}

// Adds the whole seconds since playTick to hours, minutes and seconds, carrying upwards before the
// remainders are taken. With playTime 0, 59, 58 and 5 seconds gone, seconds become 63, minutes 60
// and hours 1, which ends as 1, 0, 3.
void UpdatePlayTime(GAME_DATA& gd, uint32_t now) {
  // The unsigned difference stays right when the tick counter has wrapped past 2^32 once in
  // between.
  const uint32_t s = (now - gd.playTick) / 1000;
  // playTick is left alone here so that short intervals add up: after 600 ms nothing is counted,
  // after another 600 ms the difference is 1200 ms and one second is.
  if (s == 0) return;
  gd.playTime[2] += static_cast<int32_t>(s);
  if (gd.playTime[2] / 60 > 0) gd.playTime[1] += gd.playTime[2] / 60;
  if (gd.playTime[1] / 60 > 0) gd.playTime[0] += gd.playTime[1] / 60;
  gd.playTime[2] %= 60;
  gd.playTime[1] %= 60;
  gd.playTick = now;
}

// Leaves the game unchanged and does not update the time or the save count; SaveGame does that
// beforehand.
std::vector<uint8_t> BuildSaveImage(const GAME_DATA& gd, GameFileHost& host) {
  LeWriter w;
  // Header.
  w.I32(gd.saveCount);
  for (int32_t v : gd.playTime) w.I32(v);
  for (int32_t v : gd.saveTime) w.I32(v);
  w.I32(gd.money);
  for (int i = 0; i < 4; ++i) w.U16(gd.partyIds[i]);
  for (int i = 0; i < 4; ++i) {
    // Takes the level from the record that acts for the slot in its present form, which need not
    // be the slot's own record. An empty slot gets 0.
    w.U8(gd.partyIds[i] ? gd.party[PartyFormIndex(gd, static_cast<uint32_t>(i))].level : 0);
  }
  w.I32(gd.selection[SEL_SCENE]);
  // State.
  w.I32(gd.inventoryCount);
  for (int i = 0; i < kInventorySlots; ++i) w.U16(gd.inventoryIds[i]);
  for (int i = 0; i < kInventorySlots; ++i) w.I32(gd.inventoryQty[i]);
  for (int i = 4; i < 9; ++i) w.U16(gd.partyIds[i]);
  w.U16(0);
  w.I32(gd.money);
  for (uint32_t v : gd.timerStart) w.U32(v);
  for (uint32_t v : gd.timerPeriod) w.U32(v);
  w.Bytes(gd.tickFlags, 6);
  w.F32(gd.minimapRange);
  w.U8(gd.lowDetailModels);
  w.U8(gd.showFps);
  w.F32(gd.encounterDistance);
  WVec(w, gd.encounterStart);
  for (int32_t v : gd.selection) w.I32(v);
  const EVENT_RETURN& er = gd.eventReturn;
  for (float v : er.angles) w.F32(v);
  WVec(w, er.lookAt);
  WVec(w, er.eye);
  WVec(w, er.up);
  w.F32(er.zoom);
  w.U16(er.box);
  WVec(w, er.boxCentre);
  w.U8(er.boxAction);
  w.F32(er.boxFacing);
  VEC3 at, eye, up;
  // The host must fill all three vectors, which have no starting value.
  host.GetEngineCamera(&at, &eye, &up);
  WVec(w, at);
  WVec(w, eye);
  WVec(w, up);
  w.U8(gd.triggerLock);
  // Party records, story state, actors, chests.
  for (int i = 0; i < kPartyRecords; ++i) WriteChar(w, gd.party[i]);
  for (int i = 0; i < kMainEventCount; ++i) {
    const MAIN_EVENT& e = gd.mainEvents[i];
    w.U8(e.state);
    w.Bytes(e.subStates, 3);
    w.U8(e.eventNumber);
    w.U8(e.hintFlag);
  }
  for (int slot = 0; slot < kPartySlots; ++slot) {
    // Empty slots write nothing, so the length of the image varies with the party; ParseSave works
    // out the expected size from the header's ids.
    if (gd.partyIds[slot] == 0) continue;
    ACTOR_STATE a{};
    host.GetActor(slot, &a);
    WVec(w, a.target);
    WVec(w, a.previous);
    WVec(w, a.position);
    w.F32(a.targetHeading);
    w.F32(a.heading);
    w.F32(a.shownHeading);
  }
  for (int s = 0; s < kSceneCount; ++s) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int j = 0; j < kBoxesPerScene; ++j) {
      // A scene without BOXes, a position past boxCount and a BOX of another type all write 0,
      // which keeps the positions of the table fixed.
      const bool chest = scene.boxes && j < scene.boxCount && scene.boxes[j].boxType == BOX_CHEST;
      w.U16(chest ? scene.boxes[j].targetArg : 0);
    }
  }
  return std::move(w.Data());
}

// Runs the same checks as a load and throws the parsed image away, so the game stays as it is.
bool ValidateSaveImage(const GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error) {
  auto image = NewImage();
  return ParseSave(gd, data, size, image.get(), error);
}

bool LoadSaveImage(GAME_DATA& gd, const uint8_t* data, size_t size, GameFileHost& host,
                   std::string* error, FILE_FAULT* databaseFault) {
  auto image = NewImage();
  if (!ParseSave(gd, data, size, image.get(), error)) return false;
  // The database is read only after the save itself has passed, so a bad save file never causes a
  // reload.
  if (host.FullScreenGame() || gd.playFlag) {
    // The save holds only what play changed: without the database it read over, it is not loaded.
    const std::string db = DatabasePath(gd);
    FILE_FAULT fault;
    // Only a DAMAGED database stops the load. After another kind of failure the load goes on with
    // the tables in memory.
    if (!ReadDatabase(gd, db.c_str(), &host, &fault) && fault.kind == FILE_FAULT::DAMAGED) {
      if (error) *error = "the database does not read: " + fault.detail;
      if (databaseFault) *databaseFault = fault;
      return false;
    }
  }
  // Comes after the last check that can refuse the load, so a refused one does not reach
  // ForgetPlay.
  host.ForgetPlay();
  ApplySave(gd, *image, host);
  return true;
}

bool LoadGame(GAME_DATA& gd, int slot, GameFileHost* host, LOAD_FAULT* fault) {
  GameFileHost& h = host ? *host : NullGameFileHost();
  LOAD_FAULT none;
  if (!fault) fault = &none;
  *fault = LOAD_FAULT{};
  std::vector<uint8_t> bytes;
  const std::string path = SavePath(gd, slot);
  if (!qv::ReadWholeFile(path, &bytes)) {
    // Tells a file that exists but does not open (DAMAGED) from an empty slot (MISSING); only the
    // first is logged.
    if (qv::FileExists(path)) {
      DebugLog("Save file not loaded (" + path + "): cannot be opened");
      fault->save = FILE_FAULT{FILE_FAULT::DAMAGED, "cannot be opened"};
    } else {
      fault->save = FILE_FAULT{FILE_FAULT::MISSING, "not there"};
    }
    return false;
  }
  std::string error;
  if (!LoadSaveImage(gd, bytes.data(), bytes.size(), h, &error, &fault->database)) {
    DebugLog("Save file not loaded (" + path + "): " + error);
    // The blame goes to one side: if the database fault is set, the save itself parsed well and
    // fault->save stays clear.
    if (fault->database.kind == FILE_FAULT::NONE) fault->save = FILE_FAULT{FILE_FAULT::DAMAGED, error};
    return false;
  }
  return true;
}

// Parses the whole file, so a slot shown as saved has passed the checks a load makes. The header
// is cleared first and stays zero for an empty or damaged slot.
SAVE_SLOT_STATE ReadSaveSlot(const GAME_DATA& gd, int slot, SAVE_HEADER* header) {
  *header = SAVE_HEADER{};
  std::vector<uint8_t> bytes;
  const std::string path = SavePath(gd, slot);
  if (!qv::ReadWholeFile(path, &bytes)) return qv::FileExists(path) ? SLOT_DAMAGED : SLOT_EMPTY;
  auto image = NewImage();
  if (!ParseSave(gd, bytes.data(), bytes.size(), image.get(), nullptr)) return SLOT_DAMAGED;
  *header = image->header;
  // What a load of the slot gives: the money of the state section (read after the header's, so
  // that is the game's money once loaded) and the level of each slot's record as the loaded
  // forms choose it (the header's levels are skipped by a load).
  header->money = image->money;
  for (uint32_t k = 0; k < 4; ++k) {
    // The range test on record guards the array access.
    const int record = PartyFormIndex(image->party, k);
    header->levels[k] = header->partyIds[k] != 0 && record >= 0 && record < kPartyRecords ? image->party[record].level : 0;
  }
  return SLOT_SAVED;
}

// A free slot is written at once. For a taken one the first call opens the question and returns
// SAVE_ASKED, and a later call finds the answer in gd.choiceAnswer. writeError receives errno
// after a failure and 0 otherwise.
SAVE_RESULT SaveGame(GAME_DATA& gd, int slot, GameFileHost* host, int* writeError) {
  GameFileHost& h = host ? *host : NullGameFileHost();
  if (writeError) *writeError = 0;
  const std::string path = SavePath(gd, slot);
  if (qv::FileExists(path)) {
    // All three fields at 0 mean that no question is open yet.
    if (gd.choiceKind == 0 && gd.choiceAnswer == 0 && gd.choiceSelection == 0) {
      gd.choiceKind = 4;
      gd.choiceAnswer = 0;
      gd.choiceSelection = 0;
      h.CursorPoint(&gd.choicePos[0], &gd.choicePos[1]);
      gd.choiceArg = slot;
      return SAVE_ASKED;
    }
    // Copied before the fields are cleared. Clearing them makes the next save to a taken slot ask
    // again, and any answer but 1 declines.
    const int32_t answer = gd.choiceAnswer;
    gd.choiceKind = 0;
    gd.choiceAnswer = 0;
    gd.choiceSelection = 0;
    if (answer != 1) return SAVE_DECLINED;
  }
  // The Save folder is made inside the data folder, never the data folder itself: a data folder
  // moved away or removed while the game runs is not made anew (the save would land where the
  // player never finds it), and the save fails with the reason.
  errno = 0;
  if (!qv::MakeDirectory(DataPrefix(gd) + "Save")) {
    // Kept at once, because building the message and logging it may change errno.
    const int error = errno;
    if (writeError) *writeError = error;
    DebugLog("Save file not written: " + path + " (the folder " + DataPrefix(gd) + "Save cannot be made: " +
             std::strerror(error) + ")");
    return SAVE_FAILED;
  }

  // The values this save writes; kept only when the file was written.
  int32_t oldSaveTime[3], oldPlayTime[3];
  std::memcpy(oldSaveTime, gd.saveTime, sizeof oldSaveTime);
  std::memcpy(oldPlayTime, gd.playTime, sizeof oldPlayTime);
  const uint32_t oldPlayTick = gd.playTick;
  const int32_t oldSaveCount = gd.saveCount;
  const TIME_OF_DAY tod = h.LocalTimeOfDay();
  gd.saveTime[0] = tod.hours;
  gd.saveTime[1] = tod.minutes;
  gd.saveTime[2] = tod.seconds;
  UpdatePlayTime(gd, GetTickCount());
  // One more save, never above the cap (a count read from a file may already lie above it).
  gd.saveCount = gd.saveCount >= kMaxSaveCount ? kMaxSaveCount : gd.saveCount + 1;

  // Built after the clock, playing time and count are updated, since the image contains them.
  const std::vector<uint8_t> image = BuildSaveImage(gd, h);
  // The picture this program took when its menu opened goes with the save (a plain one when it
  // has none, so no earlier save's picture stays beside it): the two land together, and a kill
  // in between, or another copy of the game saving into the slot at the same moment, leaves
  // neither a save with another save's picture nor the other way round.
  std::vector<uint8_t> thumb;
  if (!h.SavePicture(&thumb) || thumb.empty()) thumb = BlankSavePicture();
  // Cleared so that a failure which sets no errno is reported as 0 and logged without a reason.
  errno = 0;
  const bool written =
      WriteDataFilePair(path, image.data(), image.size(), SaveThumbnailPath(gd, slot), thumb.data(), thumb.size());
  if (!written) {
    const int error = errno;
    if (writeError) *writeError = error;
    // Undoes the update, so a failed attempt does not count: saveCount 12 went into the image as
    // 13 and is 12 again. With the old playTick back, the next attempt counts the same stretch of
    // time.
    std::memcpy(gd.saveTime, oldSaveTime, sizeof oldSaveTime);
    std::memcpy(gd.playTime, oldPlayTime, sizeof oldPlayTime);
    gd.playTick = oldPlayTick;
    gd.saveCount = oldSaveCount;
    DebugLog("Save file not written: " + path + (error ? std::string(" (") + std::strerror(error) + ")" : ""));
    return SAVE_FAILED;
  }
  return SAVE_WRITTEN;
}

void TidyDataFolder(const GAME_DATA& gd) {
  qv::RemoveStaleTemporaries(DataPrefix(gd));
  TidySaveFolder(gd);
}

void TidySaveFolder(const GAME_DATA& gd) {
  const std::string folder = DataPrefix(gd) + "Save";
  // A missing Save folder is left missing; SaveGame makes it when needed.
  if (!qv::DirectoryExists(folder)) return;
  qv::RemoveStaleTemporaries(folder);
  // Passes the same two paths that SaveGame hands to WriteDataFilePair, for slots 0 to
  // kSaveSlotCount - 1.
  for (int slot = 0; slot < kSaveSlotCount; ++slot) qv::FinishPairWrite(SavePath(gd, slot), SaveThumbnailPath(gd, slot));
}
