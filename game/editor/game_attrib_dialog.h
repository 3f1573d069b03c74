// The test-play set-up dialog: which party slots are filled, the money, items added to the
// inventory, the removal of inventory entries and the stats of the party's members. The money and
// the removals take effect at once; everything else waits for OK.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/game_data.h"
#include "mfc/afxctl.h"

// A party slot: its check box, the combo showing its template, and the (record, template) copies
// OK makes for it, in order (template 0: the slot's own, PartySlotTemplate).
struct PARTY_SLOT_CONTROL {
  int check;
  int combo;
  int copies[3][2];
  int copyCount;
};
// An add row: the item combo and its quantity edit.
struct ADD_ROW_CONTROL {
  int combo;
  int quantity;
};
// A stat edit: the field it shows and what OK writes.
struct STAT_CONTROL {
  int id;
  int32_t (*shown)(const CHAR_DATA&);
  void (*write)(CHAR_DATA&, int32_t);
};

// A member whose stats the dialog sets: a party slot in one of its forms, and the party record the
// screens read for the slot in that form (the status screen, the battle, the level-up).
struct SETUP_MEMBER {
  int slot;
  uint8_t form;
  int record;
  int heroForm;  // the form command's entry (HeroFormName)
};

std::span<const PARTY_SLOT_CONTROL> PartySlotControls();
// The members in the order of the record combo's entries after "無": slot by slot, each slot's
// forms in their order.
std::span<const SETUP_MEMBER> SetupMembers();
std::span<const ADD_ROW_CONTROL> AddRowControls();
std::span<const STAT_CONTROL> StatControls();

enum GAME_ATTRIB_ID : int {
  IDC_ATTRIB_OK = 1,
  IDC_ATTRIB_CANCEL = 2,
  IDC_INVENTORY = 1002,
  IDC_MONEY = 1017,
  IDC_REMOVE_ITEM = 1019,
  IDC_ITEM_QUANTITY = 1029,
  IDC_STAT_RECORD = 1058,
};

// The question edit 1029 asks before removing an entry.
extern const char kRemoveItemQuestion[];

class GameAttribDialog : public CDialog {
 public:
  // The size of its controls' area (the caption bar stands above it).
  static constexpr int kWidth = 820;
  static constexpr int kHeight = 412;
  // The stat edits of a party record.
  static constexpr size_t kStatCount = 11;
  GameAttribDialog();
  ~GameAttribDialog() override;
  void SetData(GAME_DATA* gd) { m_Data = gd; }
  // Shows the current state: the party, the money, fresh add rows, the inventory.
  void Fill();
  // OK: the add rows, the party slots, the party records, the stats.
  void ApplyPlaySetup();
  void DeleteInventoryItem();
  // Shows the stats of the member chosen in the record combo: what was typed for it since Fill, or
  // else what its record holds (its template's values for a member this OK brings in). A member
  // whose slot is not ticked, and "無", show empty edits that take no typing.
  void ShowPartyStats();
  // The member chosen in the record combo (null: "無").
  const SETUP_MEMBER* ChosenMember() const;
  // The line under the record combo: whether the chosen member is in the party after OK and
  // whether the game shows its form then.
  CStatic& MemberNote() { return m_MemberNote; }

  bool Filled() const { return m_Filled; }
  // The inventory list and its remove button take input only while the inventory holds items.
  bool InventoryEnabled() const { return m_InventoryEnabled; }
  CEdit* Edit(int id) const;
  CComboBox* Combo(int id) const;
  CButton* Button(int id) const;
  CListBox& Inventory() { return m_Inventory; }
  // The inventory slot an entry of the list stands for (-1: none).
  int SlotOfEntry(int entry) const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  void Add(std::unique_ptr<CWnd> w, int id, const RECT& r, const std::string& caption = std::string());
  bool SlotTicked(int slot) const;
  GAME_DATA* m_Data = nullptr;
  bool m_Filled = false;
  bool m_InventoryEnabled = false;
  // The stats OK wrote for each party record (an empty edit writes none). OK copies the templates
  // into the filled slots' records again, then writes these again: each member keeps what was set
  // for it until it is changed here or its slot is emptied.
  std::array<std::array<std::optional<int32_t>, kStatCount>, kPartyRecords> m_SetStats{};
  // The stats shown or typed for each record's member since Fill (none: not shown yet); OK writes
  // them for every member whose slot is ticked, Cancel drops them with the next Fill.
  std::array<std::optional<std::array<std::optional<int32_t>, kStatCount>>, kPartyRecords> m_Entered{};
  CStatic m_MemberNote;
  CListBox m_Inventory;
  std::vector<std::unique_ptr<CWnd>> m_Controls;
};
