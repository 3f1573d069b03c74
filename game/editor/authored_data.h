// The database as the author made it, kept apart from the tables the game plays on.
//
// The editor edits GAME_DATA in place, and the game runs in the editor's view on the same tables:
// characters walk their paths, camera rails move, events open chests and set main-event states.
// None of that is the author's work, and none of it may reach the saved file. So the editor keeps
// its own copy of every stored record, byte for byte as the database file holds it: taken from the
// file when it is read, and changed only by what the author does. Every edit of the editor (a
// message an editor window handles, an edit request the view carries out for it) runs between
// Begin and End: the stored fields that changed in between, and only those, are copied into the
// author's copy, field by field, so a value the game changed meanwhile in another field of the same
// record stays out. The counts the file stores beside its records (a scene's BOXes and dialogue
// strings, a BOX's commands) are compared as the database writer counts them, not as the tables
// last held them: a BOX, command or string made or removed changes its count in the same edit.
// Saving writes the author's copy; ending play puts it back into the tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/game_data.h"

class AuthoredDatabase {
 public:
  // What a Begin looks at: the table section, and the current scene (its head, BOXes with their
  // points and commands, and its dialogue strings).
  enum Scope : unsigned { kTables = 1, kScene = 2, kAll = 3 };

  AuthoredDatabase();

  // Takes a whole database image (a file's bytes, already validated by the reader) as the author's
  // work, and as what was last read or written. False, with nothing changed, when it does not parse.
  bool Adopt(const uint8_t* data, size_t size);
  // The same from the tables as they stand, with the counts the writer would store: what a new
  // database holds (or a test made).
  void AdoptLive(const GAME_DATA& gd);
  // After a set file or an import: the given slice of the table section, or the given scene, is
  // taken from the tables whole.
  void AdoptTableSlice(const GAME_DATA& gd, size_t offset, size_t size);
  void AdoptScene(const GAME_DATA& gd, int scene);
  bool Adopted() const { return !tables_.empty(); }

  // An edit of the author's: Begin looks at the tables, End copies what changed. Nested pairs
  // count as one (only the outermost looks).
  void Begin(const GAME_DATA& gd, unsigned scope = kAll);
  void End(const GAME_DATA& gd);
  // Inside an edit that may change any scene (an import): every scene is looked at too.
  void WidenToEveryScene(const GAME_DATA& gd);
  // Inside an edit: what changed so far is not the author's (the tables were put back from this
  // copy); the edit goes on from the tables as they now stand.
  void Rebase(const GAME_DATA& gd);
  bool Editing() const { return depth_ > 0; }

  // The database file the author's work makes.
  std::vector<uint8_t> Image() const;
  // True when that differs from what was last read or written.
  bool Dirty() const;
  // The image was written: it is what the file now holds.
  void MarkSaved(const std::vector<uint8_t>& image) {
    baseline_ = image;
    ++revision_;
  }
  // Grows whenever the author's copy or what it is compared with may have changed (an edit's end,
  // an adoption, a save): Dirty is the same for the same revision.
  uint64_t Revision() const { return revision_; }

 private:
  struct Box {
    std::vector<uint8_t> head;      // the BOX image
    std::vector<uint8_t> points;    // its points as the file stores them
    std::vector<uint8_t> commands;  // its commands, head and block each
  };
  struct Scene {
    std::vector<uint8_t> head;
    std::vector<Box> boxes;
    std::vector<std::vector<uint8_t>> talks;
  };
  struct Snapshot {
    std::vector<uint8_t> tables;
    std::vector<std::pair<int, Scene>> scenes;  // scene index, its images
  };
  // The scene as the writer would store it; `boxes`: how many of its BOXes to build (the first).
  static Scene LiveScene(const SCENE_DATA& s, int boxes = kBoxesPerScene);
  static Box LiveBox(const EVENT_BOX& b);
  void ApplyScene(int index, const Scene& before, const Scene& after);

  std::vector<uint8_t> tables_;
  std::vector<Scene> scenes_;
  std::vector<uint8_t> baseline_;
  int depth_ = 0;
  Snapshot before_;
  uint64_t revision_ = 0;
};

// Field starts of the stored records (offsets into their images), for the field-by-field copy.
const std::vector<uint32_t>& TableFieldStarts();
const std::vector<uint32_t>& SceneFieldStarts();
const std::vector<uint32_t>& BoxFieldStarts();
const std::vector<uint32_t>& TalkFieldStarts();
