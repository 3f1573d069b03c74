// The event BOX list of the 3-D view and its page.
#pragma once
#include "editor/event_page.h"
#include "editor/point_dialogs.h"
#include "editor/record_list.h"

// The BOX page: the BOX's fields and the list of its 50 commands (a list-mode PropertyList).
class BoxPage : public RecordPage {
 public:
  void ClearCombos() { m_Filled = false; }
  void FillCommandList(int n);
  void ClearCommandList();
  PropertyList& Commands() { return m_Commands; }
  int CommandRows() const { return int(m_CommandRows.size()); }
  // Relabels the command rows and recounts the scene's BOXes.
  void RecountEventBoxes();
  EventPage& Events() { return m_EventPage; }
  WalkSetDialog& WalkSet() { return m_WalkSet; }
  CameraSetDialog& CameraSet() { return m_CameraSet; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  PropertyList m_Commands;
  std::vector<std::unique_ptr<ListEntry>> m_CommandRows;
  EventPage m_EventPage;
  WalkSetDialog m_WalkSet;
  CameraSetDialog m_CameraSet;
};

class BoxList : public RecordList {
 public:
  BoxList() : RecordList(3, REC_EVENT_BOX) {
    m_Page = &m_BoxPage;
    m_ScrollRule = PAGE_SCROLL{100, 46, 7};
  }
  void SelectRow(int n) override;
  BoxPage& Page() { return m_BoxPage; }

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curBox() : nullptr; }

 private:
  BoxPage m_BoxPage;
};
