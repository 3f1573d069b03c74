// The item, level-up table and dialogue lists of the attribute database and their pages.
#pragma once
#include "editor/record_list.h"

class ItemPage : public RecordPage {
 public:
  void ClearCombos() { m_Filled = false; }
};
class TalkPage : public RecordPage {};
// The level-up page: its EXP grid of 100 levels.
class LevelPage : public RecordPage {
 public:
  void FillGrid(int n) { m_GridRows = n; }
  void ClearGrid() { m_GridRows = 0; }
  void SelectGridRow(int) {}
  int GridRows() const { return m_GridRows; }

 private:
  int m_GridRows = 0;
};

class ItemList : public RecordList {
 public:
  ItemList() : RecordList(3, REC_ITEM) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curItem() : nullptr; }
};
class LevelList : public RecordList {
 public:
  LevelList() : RecordList(2, REC_LEVEL_UP) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curLevelUp() : nullptr; }
};
class TalkList : public RecordList {
 public:
  TalkList() : RecordList(3, REC_TALK) {}
  // Relabels every row from the current scene's dialogue strings.
  void RecountTalks();

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curTalk() : nullptr; }
};
