// The event BOXes that event commands name, and the commands that name a BOX.
//
// A command names a BOX of its own scene by index in its parameter block: a switch talk (the BOX
// that speaks), a move (the person moved), a choice (the BOX each answer the game shows starts: as
// many as have a text), a battle branch
// (the BOX after a battle won and the one after any other end), a chain event, a person's action,
// a person's vanishing, a staged event (one BOX per main-event state) and a person's turn. A scene
// change names the BOX of the scene it goes to where the party arrives. A camera path names the
// n-th camera BOX of its scene (counted over the scene's BOXes in order).
//
// A BOX turned into 刪除物件, or emptied (種類 無), is no longer there for the game: a move of it is
// skipped, a person's action or turn does nothing, an event sent to it ends at once, a camera rail
// that names no camera BOX leaves the camera where it is. The editor asks before it deletes or
// empties a BOX that commands name, marks the commands left naming a BOX that is gone, and tells
// where they are when the database is saved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/game_data.h"

// One BOX a command names. `box` -1: a camera path whose camera BOX is not there (the scene has
// fewer camera BOXes than its number says).
struct NAMED_BOX {
  int scene = 0;
  int box = 0;
};

// The type of BOX `box` of scene `scene` (-1 outside the tables): what the names are resolved
// against.
using BoxTypeOf = std::function<int(int scene, int box)>;
BoxTypeOf LiveBoxTypes(const GAME_DATA& gd);

// The u16 fields of a code's block that name a BOX of the command's own scene (none for a code
// that names none, or names one otherwise: a scene change, a camera path).
std::vector<int> BoxFieldsOf(int code);
// True for every code that names a BOX in any way.
bool NamesBoxes(int code);
// The BOXes command `cmd` of scene `scene` names, each once, in the order of its fields.
std::vector<NAMED_BOX> BoxesNamedBy(const EVENT_CMD& cmd, int scene, const BoxTypeOf& types);
// True for the types of a BOX that is not there for the game: 刪除物件 and 無.
inline bool BoxGone(int type) { return type == BOX_DELETED || type == BOX_EMPTY; }
// The first BOX the command names that is gone (type 刪除物件 or 無), or a camera path's missing
// camera BOX (box -1); false when it names none.
bool NamesGoneBox(const EVENT_CMD& cmd, int scene, const BoxTypeOf& types, NAMED_BOX* which = nullptr);

// A command as the editor shows where it is: its scene, BOX and row in the BOX's command list,
// with the names shown there, and the BOX it names that the caller asked about.
struct BOX_USER {
  int scene = 0;
  int box = 0;
  int row = 0;
  std::string sceneName;  // UTF-8
  std::string boxName;
  std::string text;       // the command's display text
  NAMED_BOX named;
};
// Every command of every scene that names BOX `box` of scene `scene`, in scene, BOX and row order.
std::vector<BOX_USER> CommandsNaming(const GAME_DATA& gd, int scene, int box);
// Every command of a database image that names a BOX that is gone (deleted or empty, or a missing
// camera BOX). An image that does not read whole gives what was read before the fault.
std::vector<BOX_USER> CommandsNamingGoneBoxes(const uint8_t* image, size_t size);
// The commands as a message lists them, one a line ("場景 026 BOX 004「獵人」 指令 03: 20.移動新位置(7)"),
// at most `shown` of them and then how many more.
std::string BoxUsersText(const std::vector<BOX_USER>& users, size_t shown = 8);
// The question asked before BOX `box` of scene `scene` stops being there for the game: turned into
// 刪除物件 (`type` BOX_DELETED) or emptied (BOX_EMPTY; `cleared`: the 3-D view's clear, which also
// takes its place, size and points). It names the BOX and lists `users`, the commands naming it;
// `laterPaths` camera paths are renumbered with it.
std::string GoneBoxQuestion(const GAME_DATA& gd, int scene, int box, int type, bool cleared,
                            const std::vector<BOX_USER>& users, int laterPaths);
// A camera path names its rail by the number of its camera BOX among the scene's camera BOXes, so a
// camera BOX deleted renumbers the rails after it. The scene's camera paths follow the deletion of
// camera BOX number `ordinal` (0 the first): a path naming it is left naming no camera BOX (number
// kNoCameraRail, shown as broken; the game leaves the camera where it is), and one naming a later
// camera BOX names the same BOX by its new number. A display text that is the editor's own says the
// new number. Returns the number of commands changed.
constexpr int kNoCameraRail = 255;
int FollowDeletedCamera(SCENE_DATA& scene, int ordinal);
// The number of camera BOX `box` among the scene's camera BOXes (-1 when it is not one), and how
// many camera paths of the scene name a later camera BOX.
int CameraOrdinal(const SCENE_DATA& scene, int box);
int PathsNamingLaterCameras(const SCENE_DATA& scene, int ordinal);
// "BOX 007「獵人」" (UTF-8): a BOX as the questions name it.
std::string BoxLabel(const GAME_DATA& gd, int scene, int box);
