// The item, level-up table and dialogue lists of the attribute database and their pages.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "editor/record_list.h"

// The controls the item, level-up and dialogue pages make for themselves; each is found again by its id.
class ItemTabControls {
 public:
  CEdit* AddEdit(CWnd* parent, int id, const RECT& r, size_t limit = 0);
  CButton* AddCheck(CWnd* parent, int id, const RECT& r, const std::string& caption);
  CButton* AddButton(CWnd* parent, int id, const RECT& r, const std::string& caption);
  CComboBox* AddCombo(CWnd* parent, int id, const RECT& r);
  void AddLabel(CWnd* parent, const RECT& r, const std::string& caption);
  CEdit* Edit(int id) const;
  CButton* Button(int id) const;
  CComboBox* Combo(int id) const;
  void Clear() { m_Controls.clear(); }

 private:
  template <typename T>
  T* Find(int id) const;
  std::vector<std::unique_ptr<CWnd>> m_Controls;
};


// ---- item page -----------------------------------------------------------------------------

// How one of an item's 30 values is edited: a check box with an edit, a check box with a percent
// combo (0, 10 .. 100 %), or a lone check box.
enum ITEM_VALUE_FORM : int { ITEM_EDIT_PAIR, ITEM_PERCENT_PAIR, ITEM_FLAG };
struct ITEM_VALUE_CONTROL {
  int value;    // index into the item's values
  int check;    // the check box
  int partner;  // the edit or the percent combo (0 for a flag)
  ITEM_VALUE_FORM form;
  const char* caption;
};
// The value controls in the order the page shows them.
extern const ITEM_VALUE_CONTROL kItemValueControls[30];

// The item page's single fields.
enum ITEM_PAGE_ID : int {
  IDC_ITEM_NAME = 1017,
  IDC_ITEM_CATEGORY = 1051,
  IDC_ITEM_USE = 1052,
  IDC_ITEM_PRICE = 1018,
  IDC_ITEM_EQUIP = 1071,
  IDC_ITEM_TARGETS = 1072,
  IDC_ITEM_NUMBER = 1053,
  IDC_ITEM_DESCRIPTION = 1019,
  IDC_ITEM_FLAG0 = 1008,  // 1008 .. 1012: the five switches
};

class ItemPage : public RecordPage {
 public:
  void Refresh() override;
  // Empties the page's combo boxes once they were filled.
  void ClearCombos();
  const ItemTabControls& Controls() const { return m_Ctl; }
  // The read-only line naming the icon the game shows for the item (an entry of icon.abs).
  CStatic& IconLine() { return m_IconLine; }
  // Looks again whether icon.abs holds the icon, at most once in kFileRecheckMs (an author puts a
  // new archive in place while the page shows the item); the frames call it.
  void RecheckIcon();
  // The lines beside the name and the description saying where the game shows them cut.
  CStatic& NameNote() { return m_NameNote; }
  CStatic& DescriptionNote() { return m_DescriptionNote; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  ITEM_DATA* Current() const;
  void StoreValue(const ITEM_VALUE_CONTROL& v);
  void ShowIcon();
  ItemTabControls m_Ctl;
  CStatic m_IconLine;
  CStatic m_NameNote, m_DescriptionNote;
  FileLineCheck m_IconCheck;  // when the line last read the archive
};

// What the item page says of item `id`'s icon: the entry of icon.abs the game shows ("tool007.dds"
// for item 7) and, when the archive cannot be read or holds no such entry, that no icon shows
// (`missing` then tells it is marked). Number 0 is no item and has none.
std::string ItemIconText(const GAME_DATA& gd, int id, bool* missing = nullptr);

// ---- level-up page -------------------------------------------------------------------------

// One generator pair of the level page: its base and range edits and their start texts.
struct LEVEL_GENERATOR_CONTROL {
  int baseEdit;
  const char* baseText;
  int rangeEdit;
  const char* rangeText;
};
// The six gain generators in gain order (hp, mp, sp, attribute 1, attribute 2, speed), then EXP.
extern const LEVEL_GENERATOR_CONTROL kLevelGenerators[7];
// The edits of one level's gains and of the totals, in gain order.
extern const int kLevelGainEdits[6];
extern const int kLevelTotalEdits[6];

enum LEVEL_PAGE_ID : int {
  IDC_LEVEL_NAME = 1017,
  IDC_LEVEL_MAGIC = 1052,
  IDC_LEVEL_START = 1053,
  IDC_LEVEL_SUM = 1057,
  IDC_LEVEL_GEN_GAINS = 1033,
  IDC_LEVEL_GEN_EXP = 1035,
};

// The level-up page: the EXP grid of 100 levels, the gains of the current level, the generators.
class LevelPage : public RecordPage {
 public:
  void Refresh() override;
  void FillGrid(int n);
  void ClearGrid();
  void SelectGridRow(int n);
  int GridRows() const { return int(m_GridRows.size()); }
  PropertyList& Grid() { return m_Grid; }
  void ClearCombos();
  // The buttons and the totals combo.
  void GenerateGains();
  void GenerateExp();
  void ShowGainTotals();
  const ItemTabControls& Controls() const { return m_Ctl; }
  // The lines under the fields: which level the current row's gains and magic are for and which
  // level-up reads its EXP; who levels up by the table and where a member's first need is read.
  CStatic& RowNote() { return m_RowNote; }
  CStatic& TableNote() { return m_TableNote; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LEVEL_DATA* Current() const;
  int Level() const;
  int StartLevel() const;
  void ShowNotes();
  ItemTabControls m_Ctl;
  CStatic m_RowNote, m_TableNote;
  PropertyList m_Grid;
  std::vector<std::unique_ptr<ListEntry>> m_GridRows;
};

// ---- dialogue page -------------------------------------------------------------------------

enum TALK_PAGE_ID : int {
  IDC_TALK_NAME = 1017,
  IDC_TALK_LINE1 = 1019,
  IDC_TALK_LINE2 = 1020,
  IDC_TALK_SPEAKER = 1051,
  IDC_TALK_POSE = 1052,
  IDC_TALK_FLAG = 1008,
  IDC_TALK_APPLY = 1031,
  IDC_TALK_INSERT = 1019,  // on the list
  IDC_TALK_DELETE = 1031,  // on the list
};
// The fixed speakers before the scene's BOXes (the talking BOX, then the party's four slots named
// by their members' templates), and the poses.
constexpr int kTalkFixedSpeakers = 5;
constexpr int kTalkPoses = 13;
extern const char* const kTalkDefaultSpeakerText;
extern const char* const kTalkPoseTexts[kTalkPoses];

// The dialogue page: shows the current string of the current scene; stores it on apply.
class TalkPage : public RecordPage {
 public:
  void SetData(GAME_DATA* gd) override;
  void Refresh() override;
  void ApplyTalk();
  const ItemTabControls& Controls() const { return m_Ctl; }
  // The lines beside the name and the line saying where the game shows them cut or paged.
  CStatic& NameNote() { return m_NameNote; }
  CStatic& LineNote() { return m_LineNote; }
  // The line beside the apply button: said while the fields hold what the string does not.
  CStatic& ApplyNote() { return m_ApplyNote; }
  // The speaker name as typed on the page.
  std::string TypedName() const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  void FillChoices();
  void ShowNotes();
  void ShowApplyNote();
  TALK_DATA* Current() const;
  ItemTabControls m_Ctl;
  CStatic m_NameNote, m_LineNote, m_ApplyNote;
};

// A dialogue string is in use when it has a speaker name other than "無" or any text.
bool TalkUsed(const TALK_DATA& t);
// The dialogue strings a scene stores: up to the last one in use, so that a string in use after a
// free one is kept too.
int CountedTalks(const SCENE_DATA& scene);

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
  // Relabels every row from the current scene's dialogue strings; the scene's talkCount becomes one
  // past its last string in use.
  void RecountTalks();
  // Buttons 1019 and 1031: shift the scene's strings at the current one.
  void InsertTalk();
  void DeleteTalk();
  CButton& InsertButton() { return m_Insert; }
  CButton& DeleteButton() { return m_Delete; }
  // The current row follows the name being typed on the page, as the other lists follow theirs;
  // the row takes its stored name again when the page shows a string anew (DropTypedName) or
  // applies it.
  void ShowTypedName(const std::string& name);
  void DropTypedName();

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id, int code, CWnd* control) override;
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curTalk() : nullptr; }

 private:
  TALK_DATA* Talks() const;
  CButton m_Insert;
  CButton m_Delete;
  int m_TypedRow = -1;  // the row showing a name not applied yet
};
