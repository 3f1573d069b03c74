// The test-play set-up dialog.
#pragma once
#include "data/game_data.h"
#include "mfc/afxctl.h"

class GameAttribDialog : public CDialog {
 public:
  void SetData(GAME_DATA* gd) { m_Data = gd; }
  void Fill() {}

 protected:
  GAME_DATA* m_Data = nullptr;
};
