// The event command editor: one group of controls for every command code. A change in any control
// of a group replaces the current command (command curCommand of BOX curBox of scene curScene)
// with a command of that group's code, made from the group's controls, and its display text.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "mfc/afxctl.h"

class BoxPage;

// Control ids of the page (each control is known by its id; see the group table in event_page.cpp).
namespace evpage {
enum : int {
  kCinematic = 1009,      // check box, code 18
  kMainEvent = 1017,      // edit, code 2
  kRemoveFirst = 1018,    // edit, code 3
  kEndButton = 1019,      // button, code 0
  kRemoveCount = 1020,    // edit, code 3
  kMediaButton = 1029,    // button, code 6
  kChoiceText1 = 1030,    // edits, code 22
  kChoiceText2 = 1031,
  kMediaName = 1032,      // edit showing the chosen file, code 6
  kWaitMs = 1033,         // edit, code 7
  kMovePause = 1035,      // button, code 19
  kChoiceText3 = 1036,
  kChoiceText4 = 1037,
  kMoney = 1038,          // edit, code 10
  kColourButton = 1039,   // button and swatch, code 11
  kMediaDelay = 1040,     // edit, code 6
  kAnimName = 1041,       // edit, code 29
  kPictureButton = 1042,  // button, code 33
  kInnCost = 1043,        // edit, code 38
  kAttribAmount = 1044,   // edit, code 13
  kAnimButton = 1034,     // button, code 29
  kSwitchBox = 1051,
  kSwitchCamera = 1052,
  kSceneCombo = 1053,
  kSceneBox = 1054,
  kEffectKind = 1055,
  kAttribChar = 1056,
  kAttribValue = 1057,
  kMusic = 1058,
  kMovePoint = 1059,
  kBattleScene = 1060,
  kBattleTeam = 1061,
  kMoveWait = 1063,
  kTurnBox = 1064,
  kMainState = 1066,
  kTalk = 1067,
  kSwitchTalk = 1068,
  kChoiceTalk = 1069,
  kItemAdd = 1070,
  kItemRemove = 1071,
  kShop = 1072,
  kTurnMode = 1073,
  kPartyAdd = 1074,
  kPartyRemove = 1075,
  kFullText = 1076,       // edit, code 21
  kPassage = 1077,
  kMainSub = 1078,
  kMediaRepeat = 1079,
  kStaged1 = 1080,
  kStaged2 = 1081,
  kStaged3 = 1082,
  kBranch1 = 1083,
  kBranch2 = 1084,
  kActorBox = 1085,
  kActorPose = 1086,
  kChoiceBox1 = 1087,
  kChoiceBox2 = 1088,
  kChoiceBox3 = 1089,
  kChoiceBox4 = 1090,
  kCameraBox = 1091,
  kChainBox = 1092,
  kAnimPose = 1093,
  kSwitchPose = 1094,
  kActorAngle = 1095,     // edit, code 26
  kMoveBox = 1096,
  kVanishBox = 1097,
  kStagedEvent1 = 1098,
  kAnimMember = 1099,
  kHideHero = 1100,
  kShowHero = 1101,
  kStagedEvent2 = 1102,
  kStagedEvent3 = 1103,
  kTurnAngle = 1104,      // edit, code 32
  kCameraWait = 1105,
  kPictureName = 1106,    // edit showing the chosen file, code 33
  kPictureWait = 1107,
  kBlankKind = 1108,
  kStoryHint = 1109,      // edit, code 36
  kStoryState = 1110,
  kHistoryHint = 1111,    // edit, code 37
  kHistoryState = 1112,
  kHeroForm = 1113,
  kControlHero = 1114,
  kShake = 1115,
  kClearScene = 1116,
};
// The 58 combo boxes in the order CloseData empties them.
extern const int kComboIds[58];
}  // namespace evpage

class EventPage : public CDialog {
 public:
  EventPage();
  ~EventPage() override;
  // The page's size in pixels (the owner centres it).
  static constexpr int kWidth = 849, kHeight = 760;

  void SetData(GAME_DATA* gd) { m_Data = gd; }
  // Fills every list of the page from the current scene, then shows the current command's stored
  // values in its group's controls (showing them writes nothing); `owner` is recounted when the
  // page closes.
  void FillEventPage(BoxPage* owner);
  // Empties the lists again.
  void CloseData();
  bool Filled() const { return m_Filled; }

  // OK: recounts the owner's BOXes, empties the lists, resets the mailbox and hides the page; what
  // was written stays.
  void OnOK();
  // Cancel (取消, Esc, the close box): the commands of every BOX the page changed are put back as
  // they were when it opened, the counts and the owner's list following; then as OK.
  void OnCancel();
  // The commands of a BOX as they stand now, kept once while the page is up to be put back by
  // Cancel: the page keeps the BOX it writes into itself; the owner keeps the BOX it opens the page
  // on (`opening`: what an earlier opening kept goes) before it changes it (an insertion), and the
  // view the BOX whose move command it gives points.
  void KeepCommands(int scene, int box, bool opening = false);
  // Called before Cancel puts back commands of a scene that is not the current one (the host then
  // looks at every scene for the author's edit).
  std::function<void()> beforeOtherScenes;

  // The colour of the screen-effect command, A R G B from the high byte down.
  uint32_t PageColour() const { return pageColour; }
  // The colour the swatch of button 1039 is painted with (0x00BBGGRR).
  COLORREF SwatchColour() const { return m_Swatch; }
  // The colour a chosen COLORREF gives: alpha 255 for pure black and pure white, 128 otherwise.
  static uint32_t ColourFromChoice(COLORREF c);

  // The controls of the group that writes `code`, in placing order (empty for a code without one).
  static std::vector<int> ControlsOfCode(int code);
  // The page's controls by id (null when the id names no control of that kind).
  CComboBox* Combo(int id) const;
  CEdit* Edit(int id) const;
  CButton* Button(int id) const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  friend struct EventPageWriter;
  void CreateControls();
  void FillCombo(int id, const std::vector<std::string>& entries);
  void PaintSwatch(COLORREF c) { m_Swatch = c; }
  void ResetMailbox();
  // The current command's values in its group's controls, set without change notifications; a
  // value a list does not hold is shown as the value it is.
  void ShowCommand();
  void ShowStored(int id, int64_t value);
  void ShowNumber(int id, int64_t value);
  void ShowText(int id, const std::string& big5);
  void RefillSceneBoxes();
  // The team list of the battle group: the teams of the battle scene its scene list has chosen.
  void RefillBattleTeams();
  void ChooseColour();
  void ChooseFile(int button);
  // The current command, or null when a selection lies outside its table.
  EVENT_CMD* Current() const;

  // The kept commands: a BOX (scene, index) and its 50 commands with blocks of their own.
  struct KEPT_BOX {
    int scene = 0, box = 0;
    std::vector<EVENT_CMD> commands;
  };
  void DropKept();
  void PutKeptBack();

  GAME_DATA* m_Data = nullptr;
  BoxPage* m_Owner = nullptr;
  std::vector<KEPT_BOX> m_Kept;
  bool m_Filled = false;
  uint32_t pageColour = 0;
  COLORREF m_Swatch = 0;
  std::map<int, std::unique_ptr<CWnd>> m_Controls;
  std::vector<std::unique_ptr<CWnd>> m_Frames;  // group boxes
  std::vector<std::unique_ptr<CWnd>> m_Labels;  // the fields' labels
};
