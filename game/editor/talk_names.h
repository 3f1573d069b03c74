// The dialogue strings a scene's event commands name, and how those names follow when the scene's
// list of strings is shifted (a string inserted or deleted on the dialogue page).
//
// A command names a string of its own scene by index in its parameter block: a talk, a switch
// talk, a choice (its question) and a staged talk (three lines, one per main-event state). When a
// string is inserted, the strings after it move one place down; when one is deleted, those after
// it move one place up. The commands follow their strings in the same edit, so that every command
// still says the line it said. A command whose string is gone (the deleted one, or the last string
// pushed off the end by an insert) is made a blank command ("2.空格"), which does nothing: it
// names no other line in its place, and its slot stays, so the BOX's later commands keep theirs.
#pragma once
#include <string>
#include <vector>

#include "data/game_data.h"

// The offsets of the u16 fields of a code's block that name a dialogue string (none for a code
// that names none).
std::vector<int> TalkFieldsOf(int code);

// One command field naming a string.
struct TALK_NAME {
  int box = 0;      // the BOX (0..199)
  int command = 0;  // the command's slot (0..49)
  int offset = 0;   // the u16 in its block
  int talk = 0;     // the string it names
};
// Every field of every command of the scene's BOXes that names a string.
std::vector<TALK_NAME> TalkNames(const SCENE_DATA& scene);

// The commands naming string `talk`: how many, and in which BOXes (in order, each once).
struct TALK_USERS {
  int commands = 0;
  std::vector<int> boxes;
};
TALK_USERS TalkUsers(const SCENE_DATA& scene, int talk);
// The BOXes of `users`, as a question names them: "BOX 004 獵人, BOX 006 獵人指路" (UTF-8).
std::string TalkUsersText(const SCENE_DATA& scene, const TALK_USERS& users);

// The commands follow a shift of the scene's strings: with `by` = 1 (a string inserted at `at`)
// every name of a string from `at` on grows by one, and a name of the last string (pushed off the
// end) blanks its command; with `by` = -1 (string `at` deleted) a name of `at` blanks its command
// and every name of a later string shrinks by one. A command's display text that is the editor's
// own text for its old numbers is written again with the new ones. Returns the number of commands
// changed.
int FollowMovedTalks(SCENE_DATA& scene, int at, int by);
