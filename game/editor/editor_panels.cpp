#include "editor/editor_panels.h"

namespace {
template <typename T>
std::string NameIn(const T* table, int count, int index) {
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}
}  // namespace

// ---- the 3-D view's lists ------------------------------------------------------------------

std::string SceneList::RecordName(int i) const { return m_Data ? NameIn(m_Data->scenes, kSceneCount, i) : ""; }

void SceneList::SelectRow(int n) {
  m_List.SetCurSel(n);
  m_List.hotRow = n;
  m_List.Invalidate();
}

void SceneList::OnListSelect(int row) {
  if (!m_Data || row < 0 || row >= RowCount()) return;
  GAME_DATA& gd = *m_Data;
  if (row == gd.curScene()) return;
  // The page shows the chosen scene; the current scene changes when the view has switched.
  const int32_t keep = gd.curScene();
  gd.curScene() = row;
  if (m_ScenePage.IsWindow()) m_ScenePage.Refresh();
  gd.curScene() = keep;
  gd.inputMode = MODE_EDIT;
  gd.inputCode = 30;  // select the scene
  gd.inputArg = uint32_t(row);
  gd.inputArg2 = -1;
  TellHost(row);
}


std::string BattleList::RecordName(int i) const { return m_Data ? NameIn(m_Data->battles, kBattleCount, i) : ""; }

void BattleList::OnListSelect(int row) {
  if (!m_Data || row < 0 || row >= RowCount()) return;
  m_Data->curBattle() = row;
  m_BattlePage.teamSlot = 0;
  if (m_BattlePage.IsWindow()) m_BattlePage.Refresh();
  TellHost(row);
}

// ---- the attribute database's lists --------------------------------------------------------

std::string CharList::RecordName(int i) const { return m_Data ? NameIn(m_Data->characters, kCharacterCount, i) : ""; }
std::string MagicList::RecordName(int i) const { return m_Data ? NameIn(m_Data->magics, kMagicCount, i) : ""; }
std::string ItemList::RecordName(int i) const { return m_Data ? NameIn(m_Data->items, kItemCount, i) : ""; }
std::string LevelList::RecordName(int i) const { return m_Data ? NameIn(m_Data->levelUps, kLevelUpCount, i) : ""; }

std::string TalkList::RecordName(int i) const {
  if (!m_Data) return std::string();
  const SCENE_DATA* scene = SceneAt(*m_Data, m_Data->curScene());
  if (!scene || !scene->talks || i < 0 || i >= kTalksPerScene) return std::string();
  return FieldText(scene->talks[i].title);
}

void TalkList::RecountTalks() {
  for (int i = 0; i < RowCount(); ++i) m_List.SetRowValue(i, RecordName(i));
}
