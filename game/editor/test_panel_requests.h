// What the developer panel's capture, camera and filter controls write and post, as functions of
// GAME_DATA, so that the panel only forwards its control values.
#pragma once
#include <string>

#include "data/game_data.h"

// The capture check: ticked starts a recording into aviPath (501), cleared stops it (503). The
// request code is cleared so that no stale request runs with it.
void RequestAviCapture(GAME_DATA& gd, bool on);
// The picture button: aviPath names "<name>.jpg" in the capture folder and a picture is asked for.
void RequestCapturePicture(GAME_DATA& gd, const std::string& typedName);
// The name edit: aviPath names "<name>.avi" in the capture folder.
void SetCaptureNameText(GAME_DATA& gd, const std::string& typedName);
// The frame-limit edit: the number its text starts with (at most 9 characters read), 0 for none.
void SetCaptureLimitText(GAME_DATA& gd, const std::string& text);
// The camera combo: entry n > 0 rides the n-th camera's rail, entry 0 ends the ride.
void ChooseCameraEntry(GAME_DATA& gd, int entry);
// The filter combo: entry k > 0 outlines only the BOXes of the k-th listed main event.
void ChooseFilterEntry(GAME_DATA& gd, int entry);
