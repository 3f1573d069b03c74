// The character and magic lists of the attribute database and their pages.
//
// Each page is a form whose controls come from one table (below): the control id, what it shows
// and which field of the current record it stores. Showing a record fills the controls quietly,
// so viewing never writes a record back; every change the user makes is stored at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/record_list.h"

// What one control of a form page shows and stores.
enum FORM_FIELD_KIND : uint8_t {
  FORM_TEXT,    // an edit holding a text field (`size` bytes with its NUL)
  FORM_NUMBER,  // an edit holding a decimal number (at most `size` characters are read)
  FORM_COMBO,   // a drop-down list: the entry index is the value
  FORM_CHECK,   // a check box: 0 or 1
  FORM_PAIR,    // an edit with the check box `check` that switches it on; off stores 0
  FORM_SLOT,    // the character page's magic combo: entry of the current magic slot
};

// The entry lists of the combo boxes.
enum FORM_CHOICES : uint8_t {
  CHOICES_NONE,
  CHOICES_GROWTH,    // "無", "低速成長式" ..
  CHOICES_NATURE,    // "無", "人", "神" ..
  CHOICES_FORM,      // "平常", "1階", "2階"
  CHOICES_ITEMS,     // 200 entries "%d:%s"
  CHOICES_MAGICS,    // 220 entries "%d:%s"
  CHOICES_PERCENT,   // "0 ％" .. "100 ％"
  CHOICES_COST,      // "無", "HP", "MP", "SP", "AP"
  CHOICES_TARGET,    // "單人", "全體"
  CHOICES_STRIKE,    // "我方射出", "直接打中對方"
  CHOICES_KIND,      // "攻擊", "恢復", "輔助", "特技"
  CHOICES_SCOPE,     // "平常", "戰鬥"
};

// One row of a page's control table; R is the record the page edits.
template <typename R>
struct FORM_CONTROL {
  int id;
  FORM_FIELD_KIND kind;
  uint8_t choices;  // FORM_COMBO, FORM_SLOT
  uint8_t size;     // FORM_TEXT: bytes of the field; FORM_NUMBER, FORM_PAIR: characters read
  int check;        // FORM_PAIR: the check box
  const char* label;
  int32_t (*get)(const R&);
  void (*set)(R&, int32_t);  // stores the value with the field's width
  char* (*text)(R&);         // FORM_TEXT
};

using CHAR_CONTROL = FORM_CONTROL<CHAR_DATA>;
using MAGIC_CONTROL = FORM_CONTROL<MAGIC_DATA>;

// The tables, in the order the pages lay out their controls.
extern const CHAR_CONTROL kCharControls[];
extern const size_t kCharControlCount;
extern const MAGIC_CONTROL kMagicControls[];
extern const size_t kMagicControlCount;

// The 26 combo boxes of the character page, as its ClearCombos empties them.
extern const int kCharComboIds[26];
// The 14 percent combos in the order of `rates` 0..13.
extern const int kCharPercentIds[14];

// `magicExtras` k lives in bytes 4k..4k+3 of the magic's block (little-endian).
uint32_t MagicExtra(const MAGIC_DATA& m, int k);
void SetMagicExtra(MAGIC_DATA& m, int k, uint32_t v);

// The entry texts of a choice list (UTF-8); the item and magic lists name the records of `gd`.
std::vector<std::string> FormChoices(const GAME_DATA* gd, int choices);

// The controls of a form page, made from its table: created as the page's children when its window
// starts, looked up by id.
class FormControls {
 public:
  CEdit* Edit(int id) const;
  CComboBox* Combo(int id) const;
  CButton* Check(int id) const;
  CWnd* Control(int id) const;
  // Adds a control object (once per id) and, when not empty, its caption.
  CEdit* AddEdit(int id, const std::string& label, int span = 1);
  void AddCombo(int id, const std::string& label);
  void AddCheck(int id, const std::string& caption);
  // Creates the windows in a flow of `columns` cells of the given width from (x, y), each caption
  // `labelWidth` wide before its control.
  void Create(CWnd* parent, int x, int y, int columns, int cellWidth, int labelWidth = 72);
  bool Empty() const { return m_Order.empty(); }
  // The y just below the last row made by Create.
  int Bottom() const { return m_Bottom; }

 private:
  struct Cell {
    int id;
    int check;  // a pair's check box, placed before its edit
    std::string label;
    int span = 1;  // cells across
  };
  std::map<int, std::unique_ptr<CWnd>> m_Controls;
  std::vector<std::unique_ptr<CStatic>> m_Labels;
  std::vector<Cell> m_Order;
  int m_Bottom = 0;

 public:
  // A value/check pair shares one cell.
  CEdit* AddPair(int check, int edit, const std::string& caption);
};

// The character page: every field of template `curCharacter` and its thirty magic slots.
class CharPage : public RecordPage {
 public:
  CharPage();
  void Refresh() override;
  // The slot list: 30 rows, each naming the magic its slot holds.
  void FillMagicSlots();
  void ClearMagicSlots();
  // Sets the slot list box's selection (nothing is notified).
  void SelectSlotRow(int n);
  // Shows the magic of slot `curMagicSlot` in combo 1066 and renames the slot rows.
  void ShowMagicSlot();
  void ClearCombos();
  bool SlotsFilled() const { return !m_SlotRows.empty(); }
  int SlotRows() const { return int(m_SlotRows.size()); }
  PropertyList& Slots() { return m_Slots; }
  const FormControls& Controls() const { return m_Controls; }
  // The read-only line naming the battle model file the character is drawn with as an enemy.
  CStatic& BattleModelLine() { return m_ModelLine; }
  // The line under it saying where the game shows the name cut.
  CStatic& NameNote() { return m_NameNote; }
  // The lines saying which fields the game reads another way when a team fields the character as
  // an enemy.
  CStatic& EnemyNote() { return m_EnemyNote; }
  // Looks again whether the battle model file is there, at most once in kFileRecheckMs (an author
  // copies the file in while the page shows the character); the frames call it.
  void RecheckBattleModel();

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CHAR_DATA* Current() const;
  void RelabelSlots();
  void ShowBattleModel();
  FormControls m_Controls;
  std::vector<std::unique_ptr<ListEntry>> m_SlotRows;
  PropertyList m_Slots;
  CStatic m_ModelLine;
  CStatic m_NameNote;
  CStatic m_EnemyNote;
  FileLineCheck m_ModelCheck;  // when the line last looked at the disk
};

// What the character page says of the battle model of character `id`: its file under the data
// folder; when a battle fields the character as an enemy and the file is not there, that the
// battle cannot start (`missing` then tells it is marked); and the scale the battle draws the model
// at when it is not 1.
std::string BattleModelText(const GAME_DATA& gd, int id, bool* missing = nullptr);

// The magic page: every field of magic `curMagic`, with its 29 value/check pairs.
class MagicPage : public RecordPage {
 public:
  MagicPage();
  void Refresh() override;
  void ClearCombos();
  const FormControls& Controls() const { return m_Controls; }
  // The lines under the form saying where the game shows the name and the description cut.
  CStatic& NameNote() { return m_NameNote; }
  CStatic& DescriptionNote() { return m_DescriptionNote; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  MAGIC_DATA* Current() const;
  void ShowNotes();
  FormControls m_Controls;
  CStatic m_NameNote, m_DescriptionNote;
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
