#include "editor/event_page.h"

void EventPage::FillEventPage(BoxPage* owner) {
  m_Owner = owner;
  m_Filled = true;
}

void EventPage::CloseData() { m_Filled = false; }
