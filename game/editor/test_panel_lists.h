// What the developer panel shows and writes without its controls: the entries of its camera and
// main-event combos, the outline filter list, and the names of its capture files.
#pragma once
#include <string>
#include <vector>

#include "data/game_data.h"

// Entries of the camera combo: "無" first, then the fifteen title cameras on the title menu, the
// 21 battle cameras while a battle runs, else the names of the current scene's camera BOXes in
// index order (entry n is the n-th camera BOX; one without a name by its number, "013"). BIG5.
std::vector<std::string> FillCameraCombo(const GAME_DATA& gd);

// The main-event filter: fills boxFilterList and boxFilterCount with the distinct main events of
// the current scene's used BOXes in order of first use (main events outside the table are passed
// over) and returns the filter combo's entries: "無", then "(主事件:%d) %s" per listed event.
// Entry k >= 1 stands for boxFilterList[k - 1]. BIG5.
std::vector<std::string> FillMainEventCombos(GAME_DATA& gd);
// The entries of the three main-event state combos.
std::vector<std::string> MainEventStateChoices();

// The bytes of a capture's name (BIG5): its edit keeps no more.
constexpr size_t kCaptureNameBytes = 9;
// The capture name the panel takes from its edit: at most kCaptureNameBytes bytes.
std::string CaptureName(const std::string& typed);
// Sets aviPath to "Capture\<name>.avi" (or ".jpg" for a picture) with the name cut to 9
// characters, and makes sure the "Capture" folder exists under the data folder.
void SetCapturePath(GAME_DATA& gd, const std::string& typed, bool picture);
// The file a capture path names: a path relative to the data folder is joined to it.
std::string CaptureFilePath(const GAME_DATA& gd, const char* path);
