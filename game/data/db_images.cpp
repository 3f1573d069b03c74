/*
 * Turns game records into packed little-endian byte images and back, one field at a time. A write
 * function and its matching reader name the same fields in the same order. Nothing in the bytes
 * marks a field, so one added, dropped or moved on one side must change on the other and in the
 * header's size constant. Small helpers carry vectors, arrays and texts. Scene and BOX heads for
 * the database go through the WriteStored functions, which first bring the counts into line with
 * the tables, while commands and BOX points are variable in size and have their own writers.
 */
#include "data/db_images.h"

#include <algorithm>

#include "data/command_blocks.h"

namespace {

using qv::LeReader;
using qv::LeWriter;

void WVec(LeWriter& w, const VEC3& v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}
// Stops at the first component that fails, so the ones after it are not touched.
bool RVec(LeReader& r, VEC3& v) { return r.F32(v.x) && r.F32(v.y) && r.F32(v.z); }

void WF32s(LeWriter& w, const float* v, int n) {
  for (int i = 0; i < n; ++i) w.F32(v[i]);
}
bool RF32s(LeReader& r, float* v, int n) {
  // The loop goes on after a failed read and leaves the verdict to r.Ok(), which must therefore
  // stay false once a read has failed.
  for (int i = 0; i < n; ++i) r.F32(v[i]);
  return r.Ok();
}
void WU16s(LeWriter& w, const uint16_t* v, int n) {
  for (int i = 0; i < n; ++i) w.U16(v[i]);
}
bool RU16s(LeReader& r, uint16_t* v, int n) {
  for (int i = 0; i < n; ++i) r.U16(v[i]);
  return r.Ok();
}
void WI32s(LeWriter& w, const int32_t* v, int n) {
  for (int i = 0; i < n; ++i) w.I32(v[i]);
}
bool RI32s(LeReader& r, int32_t* v, int n) {
  for (int i = 0; i < n; ++i) r.I32(v[i]);
  return r.Ok();
}

// A text buffer is stored whole and read back whole, byte for byte: a text that fills its buffer
// has no terminator, so code that shows a text bounds it by its buffer (RecordText).
template <size_t N>
void WText(LeWriter& w, const char (&s)[N]) {
  // N comes from the array's type, so the declared size of a buffer is part of the format: a text
  // made 8 bytes longer in its record moves every later field by 8.
  w.Chars(s, N);
}
template <size_t N>
bool RText(LeReader& r, char (&s)[N]) {
  // The bytes land in a temporary first, so a failed read leaves the record's text as it was.
  char tmp[N];
  if (!r.Chars(tmp, N)) return false;
  for (size_t i = 0; i < N; ++i) s[i] = tmp[i];
  return true;
}

// The 24 i32 values of a character from hp to maxStatJ, in order.
constexpr int32_t CHAR_DATA::*kCharValues[24] = {
    &CHAR_DATA::hp,       &CHAR_DATA::maxHp,      &CHAR_DATA::mp,        &CHAR_DATA::maxMp,
    &CHAR_DATA::statC,    &CHAR_DATA::maxStatC,   &CHAR_DATA::strength,  &CHAR_DATA::maxStrength,
    &CHAR_DATA::statE,    &CHAR_DATA::maxStatE,   &CHAR_DATA::speed,     &CHAR_DATA::maxSpeed,
    &CHAR_DATA::statG,    &CHAR_DATA::maxStatG,   &CHAR_DATA::rage,      &CHAR_DATA::maxRage,
    &CHAR_DATA::exp,      &CHAR_DATA::nextExp,    &CHAR_DATA::attack,    &CHAR_DATA::maxAttack,
    &CHAR_DATA::defence,  &CHAR_DATA::maxDefence, &CHAR_DATA::statJ,     &CHAR_DATA::maxStatJ,
};

// The gain buffers are stored in the order 1, 2, 4, 5, 6, 3.
constexpr int kGainOrder[6] = {0, 1, 3, 4, 5, 2};

}  // namespace

void WriteHistory(LeWriter& w, const HISTORY_DATA& d) {
  WText(w, d.title);
  // Follows the 32 title bytes directly; open is then byte 34 and the text fills bytes 35 to 234.
  w.U16(d.historyNumber);
  w.U8(d.open);
  WText(w, d.text);
}

bool ReadHistory(LeReader& r, HISTORY_DATA& d) {
  RText(r, d.title);
  r.U16(d.historyNumber);
  r.U8(d.open);
  RText(r, d.text);
  return r.Ok();
}

void WriteMainEvent(LeWriter& w, const MAIN_EVENT& d) {
  WText(w, d.name);
  w.U8(d.state);
  w.Bytes(d.subStates, 3);
  w.U8(d.eventNumber);
  w.U8(d.hintFlag);
  WText(w, d.hintText);
}

bool ReadMainEvent(LeReader& r, MAIN_EVENT& d) {
  RText(r, d.name);
  r.U8(d.state);
  r.Bytes(d.subStates, 3);
  r.U8(d.eventNumber);
  r.U8(d.hintFlag);
  RText(r, d.hintText);
  return r.Ok();
}

void WriteChar(LeWriter& w, const CHAR_DATA& d) {
  WText(w, d.name);
  w.U8(d.growth);
  w.U8(d.attribute);
  w.Bytes(d.traits, 8);
  // The image has room for 16 bits only: a charWord of 0x00012345 is stored as 0x2345.
  w.U16(static_cast<uint16_t>(d.charWord & 0xFFFF));
  w.U8(d.form);
  w.U8(d.charByteA);
  w.U8(d.charByteB);
  w.I32(d.dropMoney);
  w.Bytes(d.charBytes, 3);
  w.U8(d.level);
  // The order of the member table is the order in the file. The 24 values fill bytes 55 to 150, so
  // an entry added or swapped there changes the format for both directions.
  for (auto m : kCharValues) w.I32(d.*m);
  w.U16(d.weapon);
  WU16s(w, d.accessories, 4);
  w.U16(d.armour);
  WU16s(w, d.magicList, kMagicListSize);
  WU16s(w, d.charLinks, 4);
  w.Bytes(d.charSwitches, 3);
  w.Bytes(d.rates, 14);
}

bool ReadChar(LeReader& r, CHAR_DATA& d) {
  RText(r, d.name);
  r.U8(d.growth);
  r.U8(d.attribute);
  r.Bytes(d.traits, 8);
  // A 16-bit local is needed because charWord is wider. The record's own upper half survives:
  // 0x00012345 with 0x0007 read becomes 0x00010007, and a failed read changes nothing.
  uint16_t word = 0;
  if (r.U16(word)) d.charWord = (d.charWord & 0xFFFF0000u) | word;  // only the low half is kept
  r.U8(d.form);
  r.U8(d.charByteA);
  r.U8(d.charByteB);
  r.I32(d.dropMoney);
  r.Bytes(d.charBytes, 3);
  r.U8(d.level);
  for (auto m : kCharValues) r.I32(d.*m);
  r.U16(d.weapon);
  RU16s(r, d.accessories, 4);
  r.U16(d.armour);
  RU16s(r, d.magicList, kMagicListSize);
  RU16s(r, d.charLinks, 4);
  r.Bytes(d.charSwitches, 3);
  r.Bytes(d.rates, 14);
  return r.Ok();
}

void WriteMagic(LeWriter& w, const MAGIC_DATA& d) {
  WText(w, d.name);
  w.U8(d.magicChoiceA);
  // Starts at byte 33, an odd offset. The image has no alignment gaps, so copying the struct in
  // one piece could not replace these calls.
  w.U16(d.cost);
  w.U8(d.targets);
  w.U8(d.magicRate);
  w.U8(d.magicNumber);
  w.U8(d.cast);
  WText(w, d.description);
  WText(w, d.description2);
  w.Bytes(d.magicSwitches, 4);
  w.U8(d.delivery);
  w.U8(d.kind);
  w.U8(d.usage);
  WI32s(w, d.effects, 20);
  w.Bytes(d.magicBlock, 40);
}

bool ReadMagic(LeReader& r, MAGIC_DATA& d) {
  RText(r, d.name);
  r.U8(d.magicChoiceA);
  r.U16(d.cost);
  r.U8(d.targets);
  r.U8(d.magicRate);
  r.U8(d.magicNumber);
  r.U8(d.cast);
  RText(r, d.description);
  RText(r, d.description2);
  r.Bytes(d.magicSwitches, 4);
  r.U8(d.delivery);
  r.U8(d.kind);
  r.U8(d.usage);
  RI32s(r, d.effects, 20);
  r.Bytes(d.magicBlock, 40);
  return r.Ok();
}

void WriteLevel(LeWriter& w, const LEVEL_DATA& d) {
  WText(w, d.name);
  for (uint32_t v : d.expTable) w.U32(v);
  // The gains start at byte 432, after the name and the experience table. At 100 bytes each,
  // gains[3] comes third at 632 and gains[2] last at 932.
  for (int g : kGainOrder) w.Bytes(d.gains[g], kLevels);
  w.Bytes(d.magicAt, kLevels);
  w.Bytes(d.levelBlock, 4);
  w.U8(d.levelByte);
}

bool ReadLevel(LeReader& r, LEVEL_DATA& d) {
  RText(r, d.name);
  for (uint32_t& v : d.expTable) r.U32(v);
  // Here g picks the destination, so the third block in the file lands in gains[3]. Sharing
  // kGainOrder with the writer is what keeps the buffers from trading places.
  for (int g : kGainOrder) r.Bytes(d.gains[g], kLevels);
  r.Bytes(d.magicAt, kLevels);
  r.Bytes(d.levelBlock, 4);
  r.U8(d.levelByte);
  return r.Ok();
}

void WriteBattle(LeWriter& w, const BATTLE_DATA& d) {
  WText(w, d.name);
  w.U8(d.curTeam);
  // Every team is written, used or not, which keeps the image at 33 + 10 * 52 + 20 = 573 bytes.
  for (const TEAM_DATA& t : d.teams) {
    WText(w, t.name);
    WU16s(w, t.members, 6);
    w.U16(t.teamNumber);
    w.U8(t.teamChoiceA);
    // Puts teamChoiceB at byte 48 of the team; the second filler rounds the team off to 52 bytes.
    w.U8(0);  // filler
    w.U16(t.teamChoiceB);
    w.U8(t.teamRate);
    w.U8(0);  // filler
  }
  w.Bytes(d.teamChoice, kTeamsPerBattle);
  w.Bytes(d.intro, kTeamsPerBattle);
}

bool ReadBattle(LeReader& r, BATTLE_DATA& d) {
  RText(r, d.name);
  r.U8(d.curTeam);
  for (TEAM_DATA& t : d.teams) {
    RText(r, t.name);
    RU16s(r, t.members, 6);
    r.U16(t.teamNumber);
    r.U8(t.teamChoiceA);
    // Steps over the writer's filler; without it teamChoiceB would be read one byte early.
    r.Skip(1);
    r.U16(t.teamChoiceB);
    r.U8(t.teamRate);
    r.Skip(1);
  }
  r.Bytes(d.teamChoice, kTeamsPerBattle);
  r.Bytes(d.intro, kTeamsPerBattle);
  return r.Ok();
}

void WriteItem(LeWriter& w, const ITEM_DATA& d) {
  WText(w, d.name);
  w.U8(d.category);
  w.U8(d.equipSlot);
  w.U8(d.targets);
  w.U16(d.price);
  w.U8(d.usage);
  w.U16(d.itemNumber);
  WText(w, d.description);
  w.Bytes(d.itemSwitches, 5);
  WI32s(w, d.values, 30);
}

bool ReadItem(LeReader& r, ITEM_DATA& d) {
  RText(r, d.name);
  r.U8(d.category);
  r.U8(d.equipSlot);
  r.U8(d.targets);
  r.U16(d.price);
  r.U8(d.usage);
  r.U16(d.itemNumber);
  RText(r, d.description);
  r.Bytes(d.itemSwitches, 5);
  RI32s(r, d.values, 30);
  return r.Ok();
}

void WriteShop(LeWriter& w, const SHOP_DATA& d) {
  WText(w, d.name);
  w.U16(d.shopWord);
  w.U8(d.sellRate);
  // The whole array goes out, 60 bytes, so the image stays 95 bytes long whatever the shop holds.
  WU16s(w, d.stock, kShopStock);
}

bool ReadShop(LeReader& r, SHOP_DATA& d) {
  RText(r, d.name);
  r.U16(d.shopWord);
  r.U8(d.sellRate);
  RU16s(r, d.stock, kShopStock);
  return r.Ok();
}

void WriteTalk(LeWriter& w, const TALK_DATA& d) {
  WText(w, d.title);
  WText(w, d.text);
  WText(w, d.note);
  w.U8(d.speaker);
  w.U8(d.talkByte);
  w.U8(d.pose);
}

bool ReadTalk(LeReader& r, TALK_DATA& d) {
  RText(r, d.title);
  RText(r, d.text);
  RText(r, d.note);
  r.U8(d.speaker);
  r.U8(d.talkByte);
  r.U8(d.pose);
  return r.Ok();
}

// The header gives this size as a bare 119, not as a sum, so a change here has to be counted by
// hand: the three closing u16 values take the image from 113 to 119 bytes.
void WriteSceneImage(LeWriter& w, const SCENE_DATA& s) {
  WText(w, s.name);
  WF32s(w, s.scenePoint, 3);
  w.U8(s.sceneType);
  w.U8(s.music);
  w.U8(s.cameraView);
  w.U8(s.sceneSpeed);
  w.F32(s.viewDistance);
  w.U8(s.sceneSwitchA);
  w.U8(s.sceneSwitchB);
  w.U8(s.npcShadowLight);
  w.U8(s.scenePeople);
  w.Bytes(s.sceneSpare, 4);
  w.U8(s.sceneSwitchC);
  w.U32(s.fogColour);
  w.F32(s.fogStart);
  w.F32(s.fogEnd);
  WF32s(w, s.entryAngles, 3);
  WVec(w, s.entryLookAt);
  w.F32(s.entryZoom);
  WF32s(w, s.sceneExtra, 3);
  w.U16(s.talkCount);
  w.U16(s.boxCount);
  w.U16(s.sceneWord);
}

bool ReadSceneImage(LeReader& r, SCENE_DATA& s) {
  RText(r, s.name);
  RF32s(r, s.scenePoint, 3);
  r.U8(s.sceneType);
  r.U8(s.music);
  r.U8(s.cameraView);
  r.U8(s.sceneSpeed);
  r.F32(s.viewDistance);
  r.U8(s.sceneSwitchA);
  r.U8(s.sceneSwitchB);
  r.U8(s.npcShadowLight);
  r.U8(s.scenePeople);
  r.Bytes(s.sceneSpare, 4);
  r.U8(s.sceneSwitchC);
  r.U32(s.fogColour);
  r.F32(s.fogStart);
  r.F32(s.fogEnd);
  RF32s(r, s.entryAngles, 3);
  RVec(r, s.entryLookAt);
  r.F32(s.entryZoom);
  RF32s(r, s.sceneExtra, 3);
  // The counts are taken as stored, without comparing them with the table limits, and s.talks and
  // s.boxes are left alone. Bound the counts before walking those tables.
  r.U16(s.talkCount);
  r.U16(s.boxCount);
  r.U16(s.sceneWord);
  return r.Ok();
}

void WriteBoxImage(LeWriter& w, const EVENT_BOX& b) {
  WText(w, b.name);
  w.U8(b.boxType);
  w.U16(b.target);
  w.U16(b.targetArg);
  WVec(w, b.centre);
  WVec(w, b.size);
  w.U8(b.editAxis);
  w.F32(b.facing);
  w.Bytes(b.colour, 3);
  w.U8(b.battleSet);
  w.F32(b.triggerDistance);
  w.U8(b.clickable);
  w.U16(b.clickValue);
  w.U8(b.walkTrigger);
  w.U16(b.walkValue);
  w.U8(b.boxSwitchC);
  w.U16(b.boxValueC);
  w.U8(b.boxSwitchD);
  w.U16(b.boxValueD);
  WVec(w, b.pathOrigin);
  w.U8(b.pointCount);
  w.U8(b.curPoint);
  w.U8(b.pathProgress);
  w.U8(b.pathSpeed);
  w.U8(b.pathMode);
  w.U8(b.pathDirection);
  w.U8(b.idleOff);
  WF32s(w, b.arrivalAngles, 3);
  w.F32(b.arrivalZoom);
  WU16s(w, b.boxLinks, 3);
  w.U16(b.mainEvent);
  w.U8(b.requiredState);
  w.Bytes(b.conditions, 3);
  w.U8(b.runMode);
  w.U8(b.chestEvent);
  w.U16(b.npcKey);
  w.F32(b.loadTime);
  w.U8(b.curCommand);
  // The last of the 143 bytes. The commands it counts and the BOX's points are not part of this
  // image.
  w.U8(b.commandCount);
}

void WriteCommandImage(LeWriter& w, const EVENT_CMD& cmd) {
  w.Chars(cmd.text, 32);
  w.U8(cmd.a);
  w.U8(cmd.b);
  w.U8(cmd.code);
  // No length is stored: the size follows from the code byte just written, so code that reads the
  // block has to derive it the same way. A block that is present must hold at least this many
  // bytes.
  const int size = CommandBlockSize(cmd.code);
  if (cmd.block) w.Bytes(cmd.block, size_t(size));
  else w.Zeros(size_t(size));
}

// The explicit int lets std::min compare a 16-bit count with a limit of another type. A boxCount
// of 12 gives 0 without a table, and one above kBoxesPerScene gives kBoxesPerScene.
int StoredBoxCount(const SCENE_DATA& s) { return s.boxes ? std::min<int>(s.boxCount, kBoxesPerScene) : 0; }
int StoredTalkCount(const SCENE_DATA& s) { return s.talks ? std::min<int>(s.talkCount, kTalksPerScene) : 0; }
int StoredCommandCount(const EVENT_BOX& b) { return b.commands ? std::min<int>(b.commandCount, kCommandsPerBox) : 0; }

void WriteStoredSceneHead(LeWriter& w, const SCENE_DATA& s) {
  // The counts are corrected in a copy, so saving does not alter the live record. Code that writes
  // the boxes and talks has to loop to the same stored counts, or head and contents disagree.
  SCENE_DATA copy = s;
  copy.boxCount = static_cast<uint16_t>(StoredBoxCount(s));
  copy.talkCount = static_cast<uint16_t>(StoredTalkCount(s));
  WriteSceneImage(w, copy);
}

void WriteStoredBoxHead(LeWriter& w, const EVENT_BOX& b) {
  EVENT_BOX copy = b;
  // The cast loses nothing: the result is never above b.commandCount, which is itself one byte.
  copy.commandCount = static_cast<uint8_t>(StoredCommandCount(b));
  WriteBoxImage(w, copy);
}

void WriteBoxPoints(LeWriter& w, const EVENT_BOX& b) {
  // BoxPointVectors decides how many points go out, and each takes 12 bytes even when BoxPoint
  // returns null, so the length depends on that number alone.
  const int points = BoxPointVectors(b);
  for (int i = 0; i < points; ++i) {
    const VEC3* p = BoxPoint(b, i);
    const VEC3 v = p ? *p : VEC3{0, 0, 0};
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
  }
}

bool ReadBoxImage(LeReader& r, EVENT_BOX& b) {
  RText(r, b.name);
  r.U8(b.boxType);
  r.U16(b.target);
  r.U16(b.targetArg);
  RVec(r, b.centre);
  RVec(r, b.size);
  r.U8(b.editAxis);
  r.F32(b.facing);
  r.Bytes(b.colour, 3);
  r.U8(b.battleSet);
  r.F32(b.triggerDistance);
  r.U8(b.clickable);
  r.U16(b.clickValue);
  r.U8(b.walkTrigger);
  r.U16(b.walkValue);
  r.U8(b.boxSwitchC);
  r.U16(b.boxValueC);
  r.U8(b.boxSwitchD);
  r.U16(b.boxValueD);
  RVec(r, b.pathOrigin);
  r.U8(b.pointCount);
  r.U8(b.curPoint);
  r.U8(b.pathProgress);
  r.U8(b.pathSpeed);
  r.U8(b.pathMode);
  r.U8(b.pathDirection);
  r.U8(b.idleOff);
  RF32s(r, b.arrivalAngles, 3);
  r.F32(b.arrivalZoom);
  RU16s(r, b.boxLinks, 3);
  r.U16(b.mainEvent);
  r.U8(b.requiredState);
  r.Bytes(b.conditions, 3);
  r.U8(b.runMode);
  r.U8(b.chestEvent);
  r.U16(b.npcKey);
  r.F32(b.loadTime);
  r.U8(b.curCommand);
  // Taken as read, with no comparison with kCommandsPerBox; b.commands is not filled or resized
  // here.
  r.U8(b.commandCount);
  return r.Ok();
}
