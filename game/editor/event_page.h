// The event command editor: one group of controls for every command code.
#pragma once
#include "data/game_data.h"
#include "mfc/afxctl.h"

class BoxPage;

class EventPage : public CDialog {
 public:
  void SetData(GAME_DATA* gd) { m_Data = gd; }
  // Fills every list of the page from the current scene; `owner` is recounted on OK.
  void FillEventPage(BoxPage* owner);
  // Empties the lists again.
  void CloseData();
  bool Filled() const { return m_Filled; }

 protected:
  GAME_DATA* m_Data = nullptr;
  BoxPage* m_Owner = nullptr;
  bool m_Filled = false;
};
