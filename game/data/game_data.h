// GAME_DATA: the one structure the whole program shares. One heap block, allocated once by the
// main window (AllocGameData), filled by InitGameData, never copied or moved; everyone else holds
// a pointer to it. The fields follow the declared order; the data files write chosen fields one by
// one, never the structure's memory.
#pragma once
#include <cstdint>
#include "data/records.h"
#include "data/ui_layout.h"
#include "win32/types.h"

// Request mailbox modes.
enum INPUT_MODE : uint32_t {
  MODE_IDLE = 0,
  MODE_ACTION = 1,
  MODE_EDIT = 2,
  MODE_REQUEST = 3,
  MODE_EVENT = 4,
  MODE_TOOL = 5,
};

// Indexes of the selection block.
enum SELECTION_INDEX : int {
  SEL_CHARACTER = 0,
  SEL_MAGIC = 1,
  SEL_SCENE = 2,
  SEL_LEVEL_UP = 3,
  SEL_LEVEL = 4,
  SEL_BATTLE = 5,
  SEL_TALK = 6,
  SEL_ITEM = 7,
  SEL_BOX = 8,
  SEL_COMMAND = 9,
  SEL_SHOP = 10,
  SEL_SHOP_SLOT = 11,
  SEL_MAIN_EVENT = 12,
  SEL_MAGIC_SLOT = 13,  // the character page's magic slot; kept in save games like the rest
  SEL_SPARE = 14,
  SEL_HISTORY = 15,
};

// The talk request handed to the dialogue presenter (13 words, in this order).
struct TALK_REQUEST {
  int32_t speaker;
  int32_t talk;
  int32_t box;
  int32_t cursorX;
  int32_t cursorY;
  int32_t word5;   // set to 0
  int32_t word90;  // set to 90
  int32_t choiceCount;
  int32_t choiceBoxes[4];
  int32_t lastWord;  // set to 0 by a talk
  int32_t pageStart;  // byte of the said line where the part shown starts (0 until the line turns a page)
};

// Snapshot taken when an event starts and used when it ends.
struct EVENT_RETURN {
  float angles[3];
  VEC3 lookAt;
  VEC3 eye;
  VEC3 up;
  float zoom;
  uint16_t scene;
  uint16_t box;
  VEC3 boxCentre;
  uint8_t boxAction;
  float boxFacing;
};

struct SCREEN_EFFECT {
  uint8_t kind;
  uint32_t colour;  // ARGB
  int32_t level;    // 0..255
  uint16_t counter;
};

// One queued scripted move: the CMD_MOVE command (BOX and command index of the scene the queue
// belongs to). The command is looked up and checked each time it is used, so a removed command or
// a reloaded database leaves nothing dangling.
struct SCRIPTED_MOVE {
  uint16_t box;
  uint8_t command;
  uint8_t used;
};
constexpr int kScriptedMoveSlots = 20;

struct SCRIPTED_MOVES {
  int32_t count;
  int32_t scene;
  SCRIPTED_MOVE entries[kScriptedMoveSlots];
};

struct PENDING_SWITCH {
  uint8_t flag;
  uint16_t scene;
  uint16_t box;
  uint8_t mode;
};

struct EVENT_BATTLE {
  uint8_t flag;
  uint16_t scene;    // scene to return to
  uint16_t box;      // BOX whose command list resumes
  uint8_t command;   // command index to resume at (the battle's end adds 1)
};

// The running battle's state, from battleState up to the first UI layout (owned by battle).
struct BATTLE_BLOCK {
  int32_t battleState;
  int32_t battlePhase;
  int32_t battleScene;
  int32_t battleTeam;
  int32_t phaseDone;
  int32_t spotChild[9];
  int32_t battleCounter;
  int32_t activeCombatant;
  uint16_t enemyIds[3];
  uint8_t turnThreshold[7];
  uint8_t turnGauge[7];
  int32_t hp[7];
  int32_t mp[7];
  int32_t sp[7];
  int32_t ap[7];
  int32_t maxHp[7];
  int32_t maxMp[7];
  int32_t apCap[7];
  uint16_t maxSp[7];
  uint8_t actionState[7];
  uint16_t fallCounter[7];
  uint8_t attackBuffTurns[4];
  uint8_t defenceBuffTurns[4];
  uint8_t speedBuffTurns[4];
  uint16_t attackBonus[4];
  uint16_t defenceBonus[4];
  uint16_t speedBonus[4];
  uint8_t popupKind;
  int32_t popupValue;
  VEC3 popupPos;
  uint8_t popupGrow;
  uint8_t actionMagic;
  uint8_t actionItem;
  uint8_t popupOverParty;
  uint16_t cameraPath;
  float cameraBlend;
  VEC3 cameraFromEye;
  VEC3 cameraFromAt;
  uint8_t effectStarted;
  uint8_t levelUpFlags[4];
  int32_t soulTarget;
  float soulProgress;
  VEC3 soulFrom;
  VEC3 soulTo;
  int32_t reservedPanelFlag;  // written only by the test panel
};

// Clears the head of the battle block (the request, state, phase, clock, spots and enemies).
void ClearBattleHead(BATTLE_BLOCK& b);

struct GAME_DATA {
  GAME_DATA() = default;
  GAME_DATA(const GAME_DATA&) = delete;
  GAME_DATA& operator=(const GAME_DATA&) = delete;

  // 1. Head
  uint8_t playFlag;
  uint32_t dataLoaded;

  // 2. Record tables (fixed capacity, allocated by InitGameData, never moved)
  CHAR_DATA* characters;   // 300
  MAGIC_DATA* magics;      // 220
  LEVEL_DATA* levelUps;    // 20
  ITEM_DATA* items;        // 200
  SHOP_DATA* shops;        // 30
  BATTLE_DATA* battles;    // 30
  SCENE_DATA* scenes;      // 300
  MAIN_EVENT* mainEvents;  // 300
  HISTORY_DATA* histories; // 200
  HINT_DATA* hints;        // 300

  // 3. Selections
  int32_t selection[16];
  int32_t& curCharacter() { return selection[SEL_CHARACTER]; }
  int32_t& curMagic() { return selection[SEL_MAGIC]; }
  int32_t& curScene() { return selection[SEL_SCENE]; }
  int32_t& curLevelUp() { return selection[SEL_LEVEL_UP]; }
  int32_t& curLevel() { return selection[SEL_LEVEL]; }
  int32_t& curBattle() { return selection[SEL_BATTLE]; }
  int32_t& curTalk() { return selection[SEL_TALK]; }
  int32_t& curItem() { return selection[SEL_ITEM]; }
  int32_t& curBox() { return selection[SEL_BOX]; }
  int32_t& curCommand() { return selection[SEL_COMMAND]; }
  int32_t& curShop() { return selection[SEL_SHOP]; }
  int32_t& curShopSlot() { return selection[SEL_SHOP_SLOT]; }
  int32_t& curMainEvent() { return selection[SEL_MAIN_EVENT]; }
  int32_t& curMagicSlot() { return selection[SEL_MAGIC_SLOT]; }
  int32_t& curHistory() { return selection[SEL_HISTORY]; }

  // 4. Editor BOX view
  int32_t boxFilter;
  uint8_t boxViewSwitches[6];
  int32_t boxFilterCount;
  uint16_t* boxFilterList;  // 300
  uint8_t* mainEventMarks;  // 600 bytes, the main-event page's marks

  // 5. Party and inventory
  CHAR_DATA* party;  // 9
  uint16_t partyIds[9];
  int32_t money;
  int32_t inventoryCount;
  uint16_t* inventoryIds;  // 100
  int32_t* inventoryQty;   // 100
  uint8_t controlledHero;
  uint8_t mouseLock;

  // 6. Play record
  int32_t saveCount;
  int32_t playTime[3];
  int32_t saveTime[3];
  uint32_t playTick;
  int32_t shotNumber;

  // 7. Sound
  MUSIC_CHANNEL musicChannel;
  MUSIC_CHANNEL soundChannel;

  // 8. Event control and map messages
  uint8_t eventControl;
  uint8_t eventSpare;
  uint8_t sceneCameraLock;
  uint8_t cameraSpare[2];
  uint8_t messageShown;
  char messageText[42];
  int32_t messagePanel[3];
  uint8_t heroWalking;
  // Kept in its place in the record and written by nothing: the walk toward a person ends by
  // arriving or by a block, never by the time it took, so nothing reads when a walk began.
  uint32_t walkTick;

  // 9. Request mailbox
  uint32_t inputMode;
  uint32_t inputFlags;
  uint32_t inputCode;
  uint32_t inputArg;
  int32_t inputArg2;
  int32_t inputArg3;
  int32_t captureState;
  int32_t runningBoxType;
  uint32_t commandTick;
  int32_t sessionFlag;
  int32_t screen;
  uint32_t talkKind;
  TALK_REQUEST talkRequest;
  int32_t settingsReturn;
  char choiceTexts[4][22];

  // 10. Screen input state
  int32_t hoverScreen;
  int32_t hoverButton;
  int32_t hoverLabel[3];  // label box x, y and width (0 = no box)
  int32_t padSelection;
  int32_t lastCursor[2];
  char hoverLabelText[64];  // the hover label's BIG5 text
  int32_t choiceKind;
  int32_t choiceAnswer;
  int32_t choiceSelection;
  int32_t choicePos[2];
  int32_t choiceArg;

  // 11. World runtime
  int32_t cameraRail[10];
  EVENT_RETURN eventReturn;
  uint8_t slotHidden[4];
  uint8_t doubleShown[4];
  SCREEN_EFFECT screenEffect;
  SCRIPTED_MOVES scriptedMoves;
  uint16_t npcCount;
  SCENE_NPC* sceneNpcs;  // 200
  uint16_t cinematicCounter;
  uint8_t cinematicStep;
  uint8_t worldSpare[4];  // the last is set to 1 at start-up and by loading a game
  uint8_t triggerLock;

  // 12. Timers, view and cursor
  uint32_t timerStart[6];
  uint32_t timerPeriod[6];
  uint8_t tickFlags[6];
  float minimapRange;
  uint8_t lowDetailModels;
  uint8_t showFps;
  uint8_t testSwitchA;
  uint8_t bigMapShown;
  uint8_t testSwitchB;
  uint8_t quakePhase;
  uint8_t keyboardControl;
  uint8_t keyboardWalking;
  RECT cursorCells[5];
  uint8_t cursorKind;
  HCURSOR gameCursor;
  HCURSOR savedCursor;
  uint8_t clearFrame;

  // 13. Deferred work and the story-hint list
  PENDING_SWITCH pendingSwitch;
  PENDING_SWITCH pendingEvent;
  EVENT_BATTLE eventBattle;
  uint8_t hintListShown;
  int32_t hintList[3];
  float encounterDistance;
  VEC3 encounterStart;

  // 14. Battle block
  BATTLE_BLOCK battle;

  // 15. UI layouts
  UI_LAYOUT layouts[kLayoutCount];

  // 16. Options
  int32_t optionSpare;  // -1 at start-up
  int32_t testSwitch;
  uint8_t skyOn;           // option byte 1
  uint8_t lightsOn;        // 2
  uint8_t stencilShadows;  // 3
  uint8_t dot3Wanted;      // 4
  uint8_t testSwitchC;     // 5
  uint8_t debugLines;      // 6
  uint8_t wireframe;       // 7
  uint8_t envMapOn;        // 8
  uint8_t softwareCursor;
  uint8_t settingsSwitchA;
  uint8_t displayMode;
  uint8_t settingsChoice;
  uint8_t battleIntro;
  uint8_t musicOn;
  uint8_t soundOn;
  uint8_t slowText;
  uint8_t showExitNames;
  uint8_t optionSpare2;
  uint8_t framesPaused;
  uint8_t running;

  // 17. Data folder and capture
  char dataPath[512];  // the engine's game folder; a longer folder is refused, never cut
  char aviPath[32];
  uint8_t captureToggle;
  int32_t aviFrames;
  int32_t aviFrameLimit;
};

// The one block: zero-filled, never null (allocation failure ends the program with a message).
GAME_DATA* AllocGameData();
// Frees every table, buffer and button array, then the block.
void FreeGameData(GAME_DATA* gd);
// Fills a freshly allocated block with its tables and defaults (see defaults.cpp). Called once.
// The caller sets the engine's lighting switch (m_Lighting = 1) itself.
void InitGameData(GAME_DATA* gd);
// The starting values of the play state that neither the database, the options nor the party's
// records hold, in one list: InitGameData starts the program's play state with it, and a new game
// and a load start from it again: the bag, the map's messages, a talk or question, the
// hover, the world's event words (camera rail, the last event's snapshot, hidden party slots,
// doubles, the screen effect, scripted moves, the scene's people list, the letterbox, the trigger
// lock), the maps, deferred work, the story-hint list, the battle ground's walk and the battle
// block. The tables, the options, the mailbox and the screen are left as they are.
void ClearPlayState(GAME_DATA& gd);

// The scenes' storage, for all kSceneCount scenes of the table at once: the dialogue strings, the
// BOX tables, and the BOXes' command arrays.
void AllocSceneStorage(SCENE_DATA* scenes);
void FreeSceneStorage(SCENE_DATA* scenes);
// Rebuilds a scene's BOXes as the database reader starts them: every block and point array freed,
// the BOX table and the command arrays zeroed, then each BOX sized (10, 10, 10) with one point.
void RebuildSceneBoxes(SCENE_DATA& scene);

// Checked lookups (null when an index is out of range).
SCENE_DATA* SceneAt(GAME_DATA& gd, int scene);
EVENT_BOX* BoxAt(GAME_DATA& gd, int scene, int box);
EVENT_CMD* CommandAt(GAME_DATA& gd, int scene, int box, int command);
// The CMD_MOVE command a queued scripted move stands for, or null when it no longer is one.
EVENT_CMD* ScriptedMoveCommand(GAME_DATA& gd, const SCRIPTED_MOVE& move);
