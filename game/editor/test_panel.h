// The developer test panel under the 3-D view's left panels.
#pragma once
#include "data/game_data.h"
#include "mfc/afxctl.h"

class TestPanel : public CDialog {
 public:
  void SetData(GAME_DATA* gd) { m_Data = gd; }

 protected:
  GAME_DATA* m_Data = nullptr;
};
