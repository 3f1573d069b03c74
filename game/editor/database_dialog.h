// The database import tool.
#pragma once
#include "data/game_data.h"
#include "mfc/afxctl.h"

class DatabaseDialog : public CDialog {
 public:
  void SetData(GAME_DATA* gd) { m_Data = gd; }

 protected:
  GAME_DATA* m_Data = nullptr;
};
