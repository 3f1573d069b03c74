// The scene and battle-scene lists of the 3-D view and their pages.
#pragma once
#include "editor/record_list.h"

class ScenePage : public RecordPage {};

class BattlePage : public RecordPage {
 public:
  int teamSlot = 0;  // the team shown
};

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
