// The way point and camera point dialogs of the BOX page: which point the next click in the
// 3-D view sets.
#pragma once
#include "data/game_data.h"
#include "mfc/afxctl.h"

class WalkSetDialog : public CDialog {
 public:
  void SetData(GAME_DATA* gd) { m_Data = gd; }
  void Fill() {}

 protected:
  GAME_DATA* m_Data = nullptr;
};

class CameraSetDialog : public CDialog {
 public:
  void SetData(GAME_DATA* gd) { m_Data = gd; }
  void Fill() {}

 protected:
  GAME_DATA* m_Data = nullptr;
};
