// The editor's window messages, record kinds and row labels.
#pragma once
#include <string>

#include "win32/window.h"

constexpr UINT WM_LIST_SELECT = WM_USER + 710;
constexpr UINT WM_LIST_EDITED = WM_USER + 711;
constexpr UINT WM_NAME_CHANGED = WM_USER + 713;
constexpr UINT WM_LIST_PICK = WM_USER + 714;
constexpr UINT WM_LIST_RCLICK = WM_USER + 715;
constexpr UINT WM_LIST_CLICK = WM_USER + 717;
constexpr UINT WM_RECORD_SELECTED = WM_USER + 800;

enum RECORD_KIND : int {
  REC_CHARACTER = 1,
  REC_MAGIC = 2,
  REC_SCENE = 3,
  REC_LEVEL_UP = 4,
  REC_BATTLE = 5,
  REC_TALK = 6,
  REC_ITEM = 7,
  REC_EVENT_BOX = 8,
  REC_SCENE_SWITCH = 9,
  REC_SCENE_CLICK = 16,
};

// The label of record `index` in a list of `digits` (2 or 3) digits: zero-padded to the width,
// wider numbers as they are.
std::string RowLabel(int index, int digits);

// The editor's control ids.
enum EDITOR_ID : int {
  IDC_LIST = 1002,
  IDC_PANEL_GROUP = 1004,
  IDC_TEST_SCROLL = 1005,
  IDC_TEST_GROUP = 1006,
  IDC_LEFT_TAB = 1000,
  IDC_MAIN_TAB = 1009,
  IDC_ATTRIB_TAB = 1010,
  IDC_ATTRIB_GROUP = 1014,
  IDC_LAYER_TAB = 1015,
  IDC_VIEW = 1016,
  IDC_STATUS_BAR = 60000,
  IDC_PAGE_SCROLL = 1005,
};
