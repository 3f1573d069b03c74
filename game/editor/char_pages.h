// The character and magic lists of the attribute database and their pages.
#pragma once
#include "editor/record_list.h"

class CharPage : public RecordPage {
 public:
  void FillMagicSlots() { m_SlotsFilled = true; }
  void ClearMagicSlots() { m_SlotsFilled = false; }
  void SelectSlotRow(int) {}
  bool SlotsFilled() const { return m_SlotsFilled; }

 private:
  bool m_SlotsFilled = false;
};
class MagicPage : public RecordPage {
 public:
  void ClearCombos() { m_Filled = false; }
};

class CharList : public RecordList {
 public:
  CharList() : RecordList(3, REC_CHARACTER) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curCharacter() : nullptr; }
};
class MagicList : public RecordList {
 public:
  MagicList() : RecordList(3, REC_MAGIC) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curMagic() : nullptr; }
};
