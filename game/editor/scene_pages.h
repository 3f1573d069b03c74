// The scene and battle-scene lists of the 3-D view and their pages.
//
// Each page keeps its controls in one table (id, field, how it is shown), so that filling the page
// and storing a user's change read the same row. Showing a record never writes it back: the edits
// are filled without a change notification, and floats keep the precision they were stored with.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "editor/record_list.h"

// A colour swatch: an owner-drawn surface filled with one colour (3 pixels in from its edge) that
// reports a click to its parent like a push button (BN_CLICKED).
class ColorSwatch : public CListBox {
 public:
  void SetColor(COLORREF colour) {
    m_Colour = colour;
    Invalidate();
  }
  COLORREF Color() const { return m_Colour; }
  // The user clicked the swatch.
  void UserClick();
  // An empty owner-drawn list draws one item (-1): the swatch's face.
  void DrawItem(CPainter& painter, const DRAWITEM_MODEL& item) override;
  void OnLButtonDown(POINT) override { SetFocus(); }
  void OnLButtonUp(POINT) override { UserClick(); }
  void OnKeyDown(int) override {}

 private:
  COLORREF m_Colour = 0;
};

// A scene's stored fog colour (red in bits 16-23) and the colour dialog's colour, both ways.
COLORREF FogToColorRef(uint32_t fog);
uint32_t ColorRefToFog(COLORREF colour);

// ---- scene page ----------------------------------------------------------------------------

// The scene page's control ids.
enum SCENE_PAGE_ID : int {
  IDC_SCENE_NAME = 1017,
  IDC_SCENE_VIEW_DISTANCE = 1027,
  IDC_SCENE_MAX_CHARACTERS = 1029,
  IDC_SCENE_ENTRY_CAMERA = 1016,
  IDC_SCENE_FOG_COLOUR = 1062,
};

// A float edit of the scene page: shown with `format`; `written` edits store the number typed.
struct SCENE_FLOAT_CONTROL {
  int id;
  const char* label;
  float* (*field)(SCENE_DATA&);
  const char* format;
  bool written;
};
// A combo box (the entry index is the stored value) or a check box (ticked when 1).
struct SCENE_BYTE_CONTROL {
  int id;
  const char* label;
  uint8_t* (*field)(SCENE_DATA&);
  std::vector<std::string> (*choices)(const GAME_DATA&);  // combo boxes only
};
std::span<const SCENE_FLOAT_CONTROL> SceneFloatControls();
std::span<const SCENE_BYTE_CONTROL> SceneComboControls();
std::span<const SCENE_BYTE_CONTROL> SceneCheckControls();
// The 67 music track titles; entry i is track i + 1. The party members' themes are named as the
// database names the members.
std::vector<std::string> SceneMusicTitles(const GAME_DATA& gd);
// The number typed into the most-characters edit: read from at most 9 characters, at most 199.
uint8_t SceneMaxCharacters(const std::string& text);

class ScenePage : public RecordPage {
 public:
  void Refresh() override;
  // The control of an id (null when the page has no window or no such control).
  CWnd* Control(int id) const { return IsWindow() ? GetDlgItem(id) : nullptr; }
  void SetData(GAME_DATA* gd) override;
  ColorSwatch& Swatch() { return m_Swatch; }
  // The scene the page shows, which its edits change (-1: none yet).
  int ShownScene() const { return m_Shown; }
  // The view recomputed the fog distances of scene `scene`: the page shows them when it shows
  // that scene, and the line returned tells the author what changed and why (empty: no scene).
  std::string ShowRecomputedFog(int scene);

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  SCENE_DATA* Scene() const;
  void ShowEntryCamera(SCENE_DATA& s);
  void ChooseFogColour();
  std::vector<std::unique_ptr<CWnd>> m_Controls;
  ColorSwatch m_Swatch;
  int m_Shown = -1;
  // The page asked for the fog to be recomputed for a colour (otherwise for a view distance, the
  // page's or the settings screen's).
  bool m_FogByColour = false;
};

// ---- battle page ---------------------------------------------------------------------------

enum BATTLE_PAGE_ID : int {
  IDC_BATTLE_NAME = 1017,
  IDC_BATTLE_TEAM = 1051,
  IDC_BATTLE_TEAM_NUMBER = 1030,
  IDC_BATTLE_ITEM = 1055,
  IDC_BATTLE_MEMBER = 1056,
};

// A combo box of the shown enemy team's settings (the entry index is the stored value).
struct BATTLE_BYTE_CONTROL {
  int id;
  const char* label;
  uint8_t* (*field)(BATTLE_DATA&, int team);
  std::vector<std::string> (*choices)();
};
std::span<const BATTLE_BYTE_CONTROL> BattleComboControls();
// The six member slot buttons, slot 0 first.
std::span<const int> BattleMemberButtons();
// The team number typed: read from at most 9 characters, kept to its low 16 bits.
uint16_t BattleTeamNumber(const std::string& text);

// The line naming battle scene `battle`'s ground file as the author finds it in the data folder,
// marked when the file is not there (the game then refuses the battle), with `missing` set.
std::string BattleGroundText(const GAME_DATA& gd, int battle, bool* missing = nullptr);

class BattlePage : public RecordPage {
 public:
  void Refresh() override;
  CWnd* Control(int id) const { return IsWindow() ? GetDlgItem(id) : nullptr; }
  CStatic& GroundLine() { return m_GroundLine; }
  // Looks again whether the ground file is there, at most once in kFileRecheckMs (an author puts
  // a new battle's ground into the data folder while the page shows it); nothing while hidden.
  void RecheckGround();
  // Which of the shown team's six members combo 1056 shows.
  int memberSlot = 0;
  // The team the page shows: the battle scene's own, or 0 when the stored one is out of range.
  int ShownTeam() const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  BATTLE_DATA* Battle() const;
  TEAM_DATA* Team() const;
  void ShowMemberCaptions();
  void ShowGround();
  std::vector<std::unique_ptr<CWnd>> m_Controls;
  CStatic m_GroundLine;
  FileLineCheck m_GroundCheck;
};

// ---- the lists -----------------------------------------------------------------------------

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
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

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
