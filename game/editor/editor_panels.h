// The record lists of the editor and the pages they pair with. The pages' own controls are built
// by each page's code; the host and list behaviour here is what every page relies on.
#pragma once
#include "editor/record_list.h"

// ---- pages ---------------------------------------------------------------------------------

class ScenePage : public RecordPage {};

// The BOX page: the BOX's fields and the list of its 50 commands (a list-mode PropertyList).
class BoxPage : public RecordPage {
 public:
  void ClearCombos() { m_Filled = false; }
  void FillCommandList(int n);
  void ClearCommandList();
  PropertyList& Commands() { return m_Commands; }
  int CommandRows() const { return int(m_CommandRows.size()); }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  PropertyList m_Commands;
  std::vector<std::unique_ptr<ListEntry>> m_CommandRows;
};

class BattlePage : public RecordPage {
 public:
  int teamSlot = 0;  // the team shown
};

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

// The main window's table pages: a 2-digit list of their records beside the record's fields.
class TablePage : public RecordPage {
 public:
  explicit TablePage(int count) : m_Count(count) {}
  void Fill(int n);
  PropertyList& List() { return m_List; }
  int Rows() const { return int(m_Rows.size()); }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  virtual std::string RecordName(int index) const = 0;
  virtual int32_t* CurrentField() const = 0;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_Count;
  PropertyList m_List;
  std::vector<std::unique_ptr<ListEntry>> m_Rows;
};
class MainEventPage : public TablePage {
 public:
  MainEventPage() : TablePage(kMainEventCount) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curMainEvent() : nullptr; }
};
class ShopPage : public TablePage {
 public:
  ShopPage() : TablePage(kShopCount) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curShop() : nullptr; }
};
class HistoryPage : public TablePage {
 public:
  HistoryPage() : TablePage(kHistoryCount) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curHistory() : nullptr; }
};

// ---- the 3-D view's lists ------------------------------------------------------------------

class SceneList : public RecordList {
 public:
  SceneList() : RecordList(3, REC_SCENE) {
    m_Page = &m_ScenePage;
    m_ScrollRule = PAGE_SCROLL{50, 25, 8};
  }
  void SelectRow(int n) override;
  ScenePage& Page() { return m_ScenePage; }

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curScene() : nullptr; }
  void OnListSelect(int row) override;

 private:
  ScenePage m_ScenePage;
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

class BattleList : public RecordList {
 public:
  BattleList() : RecordList(2, REC_BATTLE) {
    m_Page = &m_BattlePage;
    m_ScrollRule = PAGE_SCROLL{30, 15, 5};
  }
  BattlePage& Page() { return m_BattlePage; }

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curBattle() : nullptr; }
  void OnListSelect(int row) override;

 private:
  BattlePage m_BattlePage;
};

// ---- the attribute database's lists --------------------------------------------------------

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
