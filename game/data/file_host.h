// What the data files need of the running game. The database reader, the save and the load call
// these; the game view implements them (the engine's timer and camera, the party actors, the
// scene switch, sounds and the UI textures). The default implementation does nothing, which is
// what the editor tools and the tests need.
#pragma once
#include <cstdint>
#include <vector>
#include "data/records.h"

// The saved state of one party actor.
struct ACTOR_STATE {
  VEC3 target;
  VEC3 previous;
  VEC3 position;
  float targetHeading;
  float heading;
  float shownHeading;
};

struct TIME_OF_DAY {
  int32_t hours, minutes, seconds;
};

class GameFileHost {
 public:
  virtual ~GameFileHost() = default;
  // The engine's timer value, stored in each BOX the database reader places.
  virtual float EngineTimer() { return 0.0f; }
  // The database reader places NPC model slot `slot` at a character BOX of scene `scene`: target
  // and position at the BOX centre, the three headings at its facing, the action the low byte of
  // targetArg, turn progress 0.
  virtual void PlaceNpcSlot(int scene, int slot, const EVENT_BOX& box) {}
  // Clears the engine's six tick flags.
  virtual void ResetEngineTickFlags() {}
  // True when playing as the game (the full-screen flag of the display settings).
  virtual bool FullScreenGame() { return false; }
  // The engine camera's look-at, eye and up vectors.
  virtual void GetEngineCamera(VEC3* at, VEC3* eye, VEC3* up) {
    *at = *eye = *up = VEC3{0, 0, 0};
  }
  virtual void SetEngineCamera(const VEC3& at, const VEC3& eye, const VEC3& up) {}
  // Party actors by slot 0..3.
  virtual void GetActor(int slot, ACTOR_STATE* out) { *out = ACTOR_STATE{}; }
  virtual void SetActor(int slot, const ACTOR_STATE& state) {}
  // A save has read and its database with it: the play state it does not hold goes back to the
  // program's start (the previous play leaves nothing), before the save's state is applied.
  virtual void ForgetPlay() {}
  // SwitchScene(scene, 0, 0, 1) of the scene switch.
  virtual void EnterSavedScene(int scene) {}
  // The last steps of a load: "ok.mp3", the UI textures released, ResetInteraction, the
  // companion's actor rebuilt for its form, the joystick's cancel button handled.
  virtual void PlaySound(const char* name) {}
  virtual void ReleaseUiTextures() {}
  virtual void ResetInteraction() {}
  virtual void RebuildCompanion(bool secondForm) {}
  virtual void HandleJoystickCancel() {}
  // The cursor point (screen coordinates), for the overwrite question.
  virtual void CursorPoint(int32_t* x, int32_t* y) { *x = *y = 0; }
  // The picture a save made now keeps beside it (a DDS file's bytes): the one this program took
  // when its menu opened. False when it has none.
  virtual bool SavePicture(std::vector<uint8_t>* out) { return false; }
  // The local time of day.
  virtual TIME_OF_DAY LocalTimeOfDay();
};

// The host used when the caller gives none.
GameFileHost& NullGameFileHost();
