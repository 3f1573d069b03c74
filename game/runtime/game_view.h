// The game view: it owns the engine object, every model record the game draws, the interface
// texture slots, the mouse state the loop records and the display settings. Everything a frame
// touches is reachable from here; the frame (main_dialog.h) drives it once per loop pass.
#pragma once
#include <bitset>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/file_host.h"
#include "data/file_stamp.h"
#include "data/game_data.h"
#include "quorvex.h"
#include "runtime/loop_input.h"

class EditorMainDialog;

// The walker record of the movement code: a count and two arrays of positions.
struct WALKER {
  int32_t count;
  D3DXVECTOR3* first;
  D3DXVECTOR3* second;
};

// One display mode: the device size and the four text sizes.
struct DISPLAY_MODE {
  int width;
  int height;
  int fontSize[4];
};
// Modes 0 to 2; any other value reads as mode 0.
DISPLAY_MODE DisplayModeOf(DWORD mode);
// The screen's size (the desktop mode); false when the display does not say.
bool ScreenSize(int* width, int* height);
// The mode a window of mode `mode` takes on a screen of the given size: the mode itself when it
// fits, else the largest smaller mode that does (mode 0 when none does).
DWORD FittingDisplayMode(DWORD mode, int screenWidth, int screenHeight);
// The mode a window of mode `mode` takes when its frame (thicknesses left, top, right, bottom) must
// fit in the desktop's work area with it.
DWORD FittingWindowedMode(DWORD mode, const RECT& workArea, const RECT& frame);
// Where the client area of a framed window of the given size goes so that the window, frame and
// all, stands centred in the work area; a window larger than the area keeps its caption on it.
POINT WindowPlace(const RECT& workArea, const RECT& frame, int width, int height);

// The actor's game words hold floats: progress, walk scale and the value after the walk scale.
float ActorProgress(const QUORVEXANI_V20& a);
void SetActorProgress(QUORVEXANI_V20& a, float v);
float ActorWalkScale(const QUORVEXANI_V20& a);
void SetActorWalkScale(QUORVEXANI_V20& a, float v);
float ActorAfterScale(const QUORVEXANI_V20& a);
void SetActorAfterScale(QUORVEXANI_V20& a, float v);

// Party slots of m_Party.
constexpr int kPartyActors = 5;
constexpr int kAuraModels = 4;
constexpr int kNpcSlots = 50;
constexpr int kEventDoubles = 4;
constexpr int kProps = 3;
constexpr int kExtras = 10;
constexpr int kChests = 2;
constexpr int kUiTextures = 25;
constexpr int kBattleTextures = 24;

// What start-up is told by the command line.
struct VIEW_OPTIONS {
  bool windowed = false;  // the device presents into a window instead of the whole screen
  bool editor = false;    // the editor configuration (no full-screen flag)
  // The data folder was checked whole before start-up (EnterDataFolder): a model the game then
  // cannot load is told to the player, and in the game one it cannot go on without sends it back
  // to the title. A folder nobody checked (the tests' partial folders) loads what is there.
  bool dataChecked = false;
  // The data folder as the user gave it (--data), for messages; "" for the working folder.
  std::string dataFolder;
  // What the check of the data folder logged before the log was emptied at start-up.
  std::string dataFolderLog;
};

class GameView : public GameFileHost {
 public:
  GameView();
  ~GameView() override;
  GameView(const GameView&) = delete;
  GameView& operator=(const GameView&) = delete;

  // Start-up: settings, the engine on `window`, input, worker, the model records and the start-up
  // assets. False when the engine could not be initialised (the caller reports it and ends). Asked
  // to end on the way, it stops at its next step and answers true: the teardown takes what was
  // made.
  bool OnInitDialog(HWND window, const VIEW_OPTIONS& options);
  // One step of start-up, named for the state line: the window's events are taken (a close is
  // seen, and the window answers the window manager), a state request is answered; true when the
  // program was asked to end, and start-up goes no further.
  bool StartupCut(const char* step);
  bool StartupWasCut() const { return m_StartupCutTold; }
  // The step start-up is at ("state startup=<step>" answers a state request meanwhile).
  static const char* s_StartupStep;
  // Tests: called with each step's name as start-up reaches it.
  static void (*s_OnStartupStep)(const char* step);
  // Hands over GAME_DATA: the data folder, the capture state, the layouts scaled to the display.
  // False when the data folder does not fit the record (nothing is cut).
  bool SetGameData(GAME_DATA* gd);
  // Teardown in its order; safe to run twice.
  void DestroyWindow();
  // A new game and a load begin from the play state the program started with: everything a play
  // left that neither the database, the options nor a save holds goes back as start-up left it
  // (ClearPlayState's GAME_DATA fields; the screens' layouts but the settings screen's; the places,
  // headings, actions and walk words of the party, the doubles, the scene's people, the battle's
  // extras and the auras; the walk, the press origins of buttons that are up, the settle, the
  // camera's spin and glide, the battle BOX words, the item icon, the menu's picture). Models stay
  // loaded (their cache is the scene switch's). Also called by a load once its save has read.
  void ForgetPlay() override;

  // The cursor in the view's own coordinates (the back buffer's pixels, which the screens lay out
  // in), wherever the window stands and however its picture is scaled; and moving it there. While
  // the loop's frames carry out a press it has just taken, the cursor is where that press was made
  // (PinPointer), however far the pointer has gone on since (a busy machine takes a click late, and
  // a person moves on at once).
  POINT GetCursorPoint();
  void SetCursorPoint(POINT p);
  // A point of the screen in the view's coordinates ((-1, -1) under a window of the editor's).
  POINT ViewPointOfScreen(POINT screen);
  // The frames see the pointer at this point of the screen until UnpinPointer or SetCursorPoint.
  void PinPointer(POINT screen);
  void UnpinPointer();

  // --- World frame, input and camera ---------------------------------------------------------
  void RenderScene();
  void ReadInput();
  void CameraFollow();
  bool ApplyCameraRail(int n);
  bool ApplySceneCameraParams(int a, int b);
  // The software cursor.
  void DrawCursor();
  // A left press as the screens' buttons take it. A press acts once: the first screen button that
  // asks takes it. A button that repeats while held (list arrows, a shop basket's minus and plus,
  // the minimap's zoom) acts again at each 100-ms tick once the press has lasted
  // kClickRepeatDelayMs and the button is still down (its release has not come), so a click of a
  // person's length never counts twice, whatever the frame rate.
  void NoteLeftPress();
  bool TakeLeftClick(bool repeats);
  // The left button has been down for at least `ms` and its release has not come yet.
  bool LeftHeldFor(uint32_t ms);
  static constexpr uint32_t kClickRepeatDelayMs = 400;
  // Where a press began, and so what it may do. A press made while a line, a question, a panel, an
  // event or a menu is showing belongs to what showed (`Panel`): once that is gone it never acts
  // on the world (no walk to the ground under it, no person or chest clicked), however long it is
  // held and however late the loop takes it. A press made while the picture settles after a line
  // or an event ended by itself (`Void`) was meant for what just went away: it does nothing.
  enum class PressOrigin : uint8_t { World = 0, Panel = 1, Void = 2 };
  // What a press made now would be.
  PressOrigin PressOriginNow() const;
  // What a press stamped `pressTime` (GetTickCount's clock) was made on: one made before the frame
  // that first showed the world again, after a line, an event or a menu went, was made on what
  // showed then, however late the loop takes it. Time 0 is a press of unknown time.
  PressOrigin PressOriginAt(DWORD pressTime) const;
  // A frame was put on the screen: when it is the first with nothing over the world, its time is
  // when the world showed again.
  void NoteFrameShown();
  // Something the player saw ended by itself: presses count on the world again once the picture
  // has shown its end for kSettleMs and at least kSettleFrames frames.
  void BeginSettle();
  bool Settling() const;
  static constexpr uint32_t kSettleMs = 1000;
  static constexpr uint32_t kSettleFrames = 3;
  // An event that ends within this many frames (or kSettleMs) of the click on its last line was
  // ended by that click.
  static constexpr uint64_t kEndAfterClickFrames = 10;
  static const char* PressOriginName(PressOrigin origin);
  // A press ended the running event's line or answered its question; a line ended by itself.
  void NoteTalkPress();
  void NoteTalkEndedByItself();
  // A scene switch (an exit, an event's, a battle's end, a load, a new game): every press made
  // before it was made on the scene that went, whether it is held now, waits in the loop or comes
  // to the loop only later (a busy machine takes the clicks made while the next scene loads after
  // it): none acts on the world of the new scene. The click requests it posted go with it. The new
  // scene shows from the first frame drawn after the one that switched, once that frame is on the
  // screen: a press made before then, whenever the loop takes it, or within kSceneAimMs after it,
  // was not aimed at the new scene either.
  void ForgetOldScenePresses();
  // The quickest a person answers anything seen is about 200 ms (a simple reaction to a light);
  // seeing where things stand in a new scene, still fading in from black, and aiming a click at
  // it takes longer. A press within this time of the new scene's first frame was made on the old.
  static constexpr uint32_t kSceneAimMs = 300;

  // --- Sound and music -----------------------------------------------------------------------
  void PlayMusic(int index, int repeat);
  void PlaySound(const char* name, bool loop);
  void UpdateMusic();
  void StopAllMusic();
  void StopChannel(int channel);
  // Whether the sound-effect channel still plays, looked at now (not only on a 3000-ms frame).
  bool SoundChannelPlays();

  // --- Seams of the parts of the frame that other parts of the program fill ------------------
  // Screens: overlays, menus, dialogue, choice panel, clicks and keys, hover labels, title.
  void DrawOverlay();
  void DrawMenuScreen();
  void DrawDialogue();
  void RunChoicePanel();
  // The window's close in the game, taken by the next frame before it draws: on the title it ends
  // the program as the title's 離開遊戲 does; in play it asks 離開遊戲? as 系統 → 離開 does (the
  // question panel over the screen; over a battle or a cinematic, which draw no panel, the
  // program's message box asks it).
  void TakeLeaveRequest();
  void HandleScreenClick();
  void HandleScreenKeys();
  // The menu screens' buttons that act again while the left button is held (list arrows), and the
  // pressed look of a held button between its actions.
  static bool RepeatsWhileHeld(int screen, int button);
  void DrawHeldButton(int screen, int button);
  // True when a screen button lies under the point (screen coordinates).
  bool UpdateHoverLabel(POINT p);
  void RenderTitleFrame();
  void EnterTitleScreen();
  // The hover label box of the hovered button.
  void DrawFrameBox();
  // The glyph size of the hover labels; a member tab's label (BIG5): the name of the record that
  // acts for party slot 0..3 (its fixed label when the record has no name), and the width of the
  // box that holds a label.
  static constexpr int kHoverLabelSize = 13;
  std::string MemberLabel(int slot) const;
  int HoverLabelWidth(const std::string& big5);
  // The UI texture cache (menu.abs): the slot of an entry, loaded on first use (-1 when it cannot
  // be), and closing the menus' entries.
  int GetUiTexture(int index);
  void ReleaseUiTextures() override;
  // The one item-icon slot (m_IconCache: item id, texture slot) made to hold the icon of `id`.
  void LoadItemIcon(int id);
  // Battle.
  void RunBattleFrame();
  // Mailbox, deferred work, BOXes and movement.
  void UpdateFrame();
  void RunPendingSceneSwitch();
  void RunPendingEvent();
  // The BOX of `kind` under the pick ray (set by the caller; `p` is not read) nearer than
  // `nearRange` to the hero, or -1; a hit beyond `farRange` posts the "too far" message.
  int PickEventBox(int kind, POINT p, float nearRange, float farRange);
  void ClickToMove(int slot);
  // How the hero came to stand where the BOXes are tested.
  enum BOX_ENTRY { ENTRY_WALKED, ENTRY_ARRIVED };
  // Fires the BOXes the hero stands in; 1 when one fired or matched, else 0. After a step of his
  // walk an exit switches the scene, a story starts, and a battle is requested once the encounter
  // distance is walked (never after main event 184); while an event runs nothing fires and the
  // hero waits where a BOX would. On arrival by a scene switch an exit only gives its target scene
  // and BOX (`sceneOut`, `boxOut`), a story starts whatever runs, and a battle keeps the camera for
  // the return first.
  int CheckEventBoxEntry(BOX_ENTRY entry = ENTRY_WALKED, int* sceneOut = nullptr, int* boxOut = nullptr);
  // The encounter distance runs from the first point at which the hero was found inside a battle
  // BOX on this way in: once he stands in none (`list`: the BOXes he is in), the next entry
  // measures anew. (A start kept after he left, such as the one a battle in a ground's middle
  // leaves, is one from which no crossing of the ground reaches its range.)
  void KeepEncounterStart(const int* list, int n);
  // --- Mailbox, event interpreter and event BOXes (event_*.cpp, dispatcher.cpp) --------------
  void ResetInteraction() override;
  void AdvanceEventCommand(int unused);
  void RunEventStep();
  void ExecuteEventCommand();
  void EndEvent();
  void QuitToTitle();
  void RestoreEventCamera();
  void ReleaseEventDoubles();
  float FindLinkedPartyFacing(int scene, int box, int slot);
  bool IsEventBoxActive(int scene, int box);
  int PickEventBoxNear(int type, D3DXVECTOR3 from, D3DXVECTOR3 to);
  int FindEventBoxNear(int type, D3DXVECTOR3 point, float range);
  int ListEventBoxesAt(const int* filter, D3DXVECTOR3 point, int* list);
  void StartEvent(int box);
  // The hero stands where he is: the walk he was on ends (ready for the next one).
  void StopHero();
  bool CanWalkAt(D3DXVECTOR3 point);
  void RecountEventBoxes(int scene);
  bool PickCompanion(int x, int y);
  // The dispatcher's branches.
  void RunActionRequest();
  void RunKeyAction();
  void OpenChest(int box);
  void RunRequest();
  void LoadNpcModel(int id, int slot);
  void RunCaptureStep();
  void RunToolRequest();
  // A wait on the clock that keeps window messages flowing.
  void EventBusyWait(uint32_t ms);
  // World operations the event runtime calls (scene switch, walking, model ids, the shop screen).
  void SwitchScene(int scene, int box, int battleReturn, int forceReload);
  void WalkToEventBox(int box);
  void WalkStep(int slot);
  // The walk's progress: the target it goes to, the nearest it came, the steps since it came
  // kWalkGain nearer. A walk without that gain over kWalkStallSteps steps is blocked.
  static constexpr int kWalkStallSteps = 20;
  static constexpr float kWalkGain = 0.5f;
  D3DXVECTOR3 m_WalkGoal{0.0f, 0.0f, 0.0f};
  float m_WalkNearest = 0.0f;
  int m_WalkStall = 0;
  bool IsCommonModelId(int id);
  // The NPC model cache: the slot holding `file` (true), else an empty slot or -1 (false).
  bool FindNpcModelSlot(int scene, const char* file, int* slot);
  // The unclaimed slot with the lowest use count (the last of equals), or -1.
  int ChooseNpcSlotToEvict();
  // Releases a slot's model and clears its cache fields; ClearNpcSlot only clears the fields.
  void ReleaseNpcSlot(int slot);
  void ClearNpcSlot(int slot);
  void DrawLoadingScreen(int progress);
  // Party movement (the hero walks; the companion follows; event-driven BOX moves).
  void FollowHero(int slot);
  void StepScriptedMoves();
  // NPC paths and camera rails.
  void StepNpcPath(SCENE_DATA& scene, EVENT_BOX& box);
  void StepCameraRail();
  void PlacePartyAtCharacterBoxes();
  int RunShopScreen(int shop);
  // The shop refused a plus that the money does not cover, and says so on its panel until the next
  // action or until it closes.
  bool m_ShopRefused = false;

  // Actors, NPCs, shadows and markers.
  void AdvanceActorKeys();
  void UpdateNpcs();
  void RenderNpcShadows();
  void RenderPartyShadows();
  void RenderBlobShadows();
  void RenderSceneNpcs();
  void RenderParty();
  void RenderSceneMarkers();
  void RenderCompanionAura();
  void RenderMinimapMarkers();
  // Camera rails (they write into the BOX's centre field).
  // Where a camera BOX's rail stands: its eye, or with `lookAt` its look-at point (false when
  // the rail has none). Reads the BOX only.
  static bool CameraRailPosition(const EVENT_BOX& box, bool lookAt, D3DXVECTOR3* out);
  void GetCameraRailNextPoint(SCENE_DATA& scene, EVENT_BOX& box);
  void GetCameraRailPoint(SCENE_DATA& scene, EVENT_BOX& box);
  void AdvancePath(SCENE_DATA& scene, EVENT_BOX& box);
  // Editor: AVI capture and the editor's view layers.
  void StopAviCapture();
  void CaptureAviFrame();
  void RenderEditorLayer(int layer);

  // --- Title scene, start-up settings dialog, overlay movers, banner and messages (begin) ---
  // Places the engine camera on camera `k` of `model` at counter `c` (ten counter steps a key):
  // the index of the camera's target child, or 0 when there is no such camera or child.
  int PlayCameraPath(QUORVEXOBJ_V20* model, int k, int c);
  // The overlay's world movers, the scene-name banner and the message panel.
  void StepOverlayMovers();
  void DrawSceneBanner();
  void DrawMessagePanel();

 private:
  void DrawPanelStrip(int top, int bottom, int timer, const std::string& text, bool banner);

 public:
  // --- Title scene, start-up settings dialog, overlay movers, banner and messages (end) ---

  // --- Menu frame, title menu, walking panel, system, settings, save/load, pictures (begin) ---
  // Every way into the menu clears the menu screens' lists and picks the status screen's member
  // (party slot 0, or 3 when slot 0 is empty).
  void ClearMenuLayouts();
  // A fresh session on the walking screen (the mailbox and the screens' input state reset).
  void BeginWorldSession();
  // The title menu's new game: the opening movie, the database read again, the first scene.
  void StartNewGame();
  // Closes the save slots' thumbnails that the save/load screen keeps while it is up.
  void ReleaseSaveSlotViews();
  // The save slots (files 0-98, shown as 1-99).
  static constexpr int kSaveSlots = 99;

 private:
  // Design units (640 x 480) to display pixels, truncated toward zero.
  int DesignX(int x) const;
  int DesignY(int y) const;
  RECT DesignRect(int left, int top, int right, int bottom) const;
  // A button drawn from its UI texture with one of its cells (nothing for an empty cell), at
  // depth 0.9 and blended, moved down by `dy` pixels.
  void DrawButtonCell(const UI_BUTTON& button, const RECT& cell, uint8_t level, int dy = 0);
  // BIG5 text at a design position.
  void DrawMenuText(int x, int y, const char* text, int size, DWORD color, DWORD color2, BYTE style);
  // The title menu with its own hit test, pad steps and actions.
  void DrawTitleMenu();
  void RunTitleAction(int button);
  // The walking panel and its hot spots.
  void DrawWalkPanel();
  void ClickWalkPanel();
  // The frame shared by the menu screens 5-9 and its parts.
  void DrawMenuPage(int screen);
  void LayOutPartyButtons(int screen);
  void DrawMenuBackground(bool wholeTexels);
  void DrawMoneyAndPlace();
  // The five tabs in their normal cells, then the screen's own tab pressed.
  void DrawMenuButtons(int screen);
  void DrawPartyCardLines(int screen);
  void RunMenuCancel(int screen);
  // The click step of the screen on which the hovered button was found.
  void ClickMenuScreen(int screen);
  void ClickMenuTab(int screen, int tab);
  // The system, settings, save/load and picture screens.
  void DrawSystemScreen();
  void ClickSystemScreen(int button);
  void DrawSettingsScreen();
  void ClickSettingsScreen(int button);
  void DrawSaveLoadScreen();
  void DrawSaveSlotRow(int row, int slot);
  // A figure of a save slot at (x, y) in design units, kept inside the row's figure box (it grows
  // to the left no further than `leftmost`, then takes the mode's smaller text sizes).
  // Returns the pixel x the figure was drawn from.
  int DrawSlotFigure(const char* text, int x, int leftmost, int y, int size, DWORD colour, DWORD colour2, BYTE style);
  void ClickSaveLoadScreen(int button);
  void DrawPictureScreen();

  // What the save/load screen shows of one slot, read again only when its files change.
  struct SAVE_SLOT_VIEW {
    bool known;            // read since the screen last released its views
    bool damaged;          // the save file is there and does not read whole
    int64_t savStamp[3];   // the files' identity, change time and size when read
    int64_t ddsStamp[3];
    int32_t thumbnail;     // texture slot of the thumbnail, -1 when it could not be loaded
    int32_t saveCount;
    int32_t playTime[3];
    int32_t saveTime[3];
    int32_t money;
    int32_t scene;
    uint16_t partyIds[4];
    uint8_t levels[4];
  };
  SAVE_SLOT_VIEW m_SaveSlotViews[kSaveSlots] = {};

 public:
  // --- Menu frame, title menu, walking panel, system, settings, save/load, pictures (end) ---

  // --- Menu pages: status, items, magic, equipment; the shop (begin) ---
  // Each menu page draws its content after the common frame, runs its hover step when no click
  // is present, and its click step on its own buttons (5 and up) once the frame's common click
  // rules have passed (the tabs 0-4 are the frame's).
  void DrawStatusPage();
  void HoverStatusPage();
  void ClickStatusPage();
  void DrawItemsPage();
  void HoverItemsPage();
  void ClickItemsPage();
  void DrawMagicPage();
  void HoverMagicPage();
  void ClickMagicPage();
  void DrawEquipmentPage();
  void HoverEquipmentPage();
  void ClickEquipmentPage();
  // --- Menu pages: status, items, magic, equipment; the shop (end) ---

  // --- Battle: set-up, frame driver, cameras, flow, actions, item use (begin) ---
  // A battle's ground read before the world makes way for it (the model and its sky child).
  struct BATTLE_GROUND {
    QUORVEXOBJ_V20 model{};
    int sky = -1;
  };
  // Replaces the world's models with the battle's: scene, party, weapons, the team's enemies, the
  // effect models and the soul-trail textures; saves the world camera. Refuses a scene outside
  // 0..24 and a set trigger lock. A ground already read (`ground`, holding children) is taken
  // instead of reading the scene's file; the record is left empty.
  void LoadBattleScene(int scene, int team, BATTLE_GROUND* ground = nullptr);
  // Puts the scene's camera path (0 "CAM01", 1 "CAM02") at the clock key into the engine, gliding
  // over 100 frames to a newly chosen path; returns the key used.
  int UpdateBattleCamera(QUORVEXOBJ_V20* scene, int path);
  // Puts the effect model's own camera, moved by the placement's translation, into the engine;
  // false when the model has no camera whose target child it holds.
  bool SetBattleCameraFromEffect(QUORVEXANI_V20* model, D3DXMATRIX place);
  // The battle's logic of one frame: end checks, turn gauges, the party's and the enemies' actions.
  void UpdateBattle();
  // Runs in every intro and fight frame right after the battle HUD, with its context: where a
  // replay or a test stands in for the player at the command bar and the panels.
  void (*m_AfterBattleHud)(void* context) = nullptr;
  void* m_AfterBattleHudContext = nullptr;

 private:
  void BattleShake();
  void BattleFirstFrame();
  // Why a battle against `team` cannot be fought (an enemy's battle model file missing, no enemy
  // at all), "" when it can.
  std::string BattleRefusal(const TEAM_DATA& team) const;
  // Reads battle scene `scene`'s ground file into `ground`; why the battle cannot be fought on it
  // (the file missing or not read whole, named as the user finds it), "" when it can.
  std::string GroundRefusal(int scene, BATTLE_GROUND* ground);
  // Drops the requested battle as not fought and tells the player why.
  void RefuseBattle(const std::string& why);
  void EndBattle();
  void BattleEndChecks();
  void RunBattleGauges(int k);
  void EnemyBecomesReady(int i);
  void RunPartyMember(int slot, int k, int k1, int command, int target);
  void RunPartyItem(int slot, int target);
  void RunEnemy(int i, int k, int k1);
  void EndBattleTurn();
  void ClearBattlePopup();
  void SwapBattleModel(int slot, const std::string& file);
  void ReadSkillModels(int skill, bool cast);
  void ResetBattleEffects();
  D3DXVECTOR3 SpotPos(int spot, int key);
  D3DXMATRIX SpotMatrix(int spot, int key);
  D3DXVECTOR3 GroundSnap(D3DXVECTOR3 p);
  void PlayBattleSound(const std::string& name);
  void ApplyItemTo(int member, bool revive);
  std::string m_CastModel[4];
  bool m_VictoryWaited = false;

 public:
  // --- Battle: set-up, frame driver, cameras, flow, actions, item use (end) ---

  // --- Battle: rendering, HUD, command input, results and panels (begin) ---
  void RenderCombatants(QUORVEXOBJ_V20* scene);
  void RenderBattleEffects();
  // The trail from `from` to `to` with its head at `progress` (0..1); true when it has arrived.
  bool RenderTrail(D3DXVECTOR3 from, D3DXVECTOR3 to, float progress);
  void DrawBattleHud();
  // The enemy (1-3) or party member (1-4) under the pad selection or the cursor, or 0. The scene
  // key is accepted and not used.
  int PickEnemy(int key);
  int PickPartyMember(int key);

  // One draw of the battle passes and the HUD, kept as it was carried out so that the frame can
  // be looked at afterwards. Positions are display pixels (2-D) or world units (3-D).
  enum class BattleDrawKind : uint8_t {
    kImage,      // Render2D: UI texture `texture` (its engine slot `slot`), dst, src
    kFill,       // RenderFullColor (x, y, w, h)
    kOutline,    // RenderLine (x, y, w, h)
    kText,       // RenderBig5 at (x, y)
    kFace,       // RenderFace: engine slot, point a, size `value`
    kShadow,     // RenderFaceShadow: engine slot, point a, size `value`
    kMan,        // RenderMan: actor, draw-black flag `style`
    kManAlpha,   // RenderManAlpha: actor, alpha `value`
    kObj,        // RenderObj: model, placement m1
    kMagic,      // RenderMagic: actor, points a and b, flag
    kLevin,      // MarkLevin: actor, points a and b, flag
    kText3D,     // RenderBig5 at world point a, size `value`
    kAlphaFace,  // RenderAlphaFace: m1, m2, points a and b, color and color2
  };
  struct BattleDraw {
    BattleDrawKind kind = BattleDrawKind::kImage;
    int texture = -1;
    int slot = -1;
    RECT dst{0, 0, 0, 0};
    RECT src{0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    float depth = 0.0f;
    uint8_t level = 0;
    bool blend = false;
    DWORD color = 0;
    DWORD color2 = 0;
    int size = 0;
    uint8_t style = 0;
    std::string text;
    QUORVEXANI_V20* actor = nullptr;
    QUORVEXOBJ_V20* model = nullptr;
    D3DXVECTOR3 a{0, 0, 0};
    D3DXVECTOR3 b{0, 0, 0};
    float value = 0.0f;
    bool flag = false;
    D3DXMATRIX m1{};
    D3DXMATRIX m2{};
  };
  // Carries a draw out on the engine and keeps it in m_BattleDraws.
  void EmitBattleDraw(BattleDraw d);
  // What the last of RenderCombatants, RenderBattleEffects and DrawBattleHud drew (each starts
  // the list afresh; RenderTrail adds to it).
  std::vector<BattleDraw> m_BattleDraws;
  // The soul trail's progress history and frame counter.
  float m_TrailHistory[10] = {};
  int m_TrailFrame = 0;
  // Pulse of the target markers (attack, item, magic) and its step.
  int m_TargetPulse[3] = {160, 160, 160};
  int m_TargetPulseStep[3] = {5, 5, 5};
  // --- Battle: rendering, HUD, command input, results and panels (end) ---

  // --- Editor: windows, controls, panels, layers, requests (begin) ---
  // The editor's requests (MODE_EDIT) and its file tools (MODE_TOOL 1 to 7 and 10).
  void RunEditRequest();
  void RunEditorTool();
  // The open and save dialogs of the database file; true when a file was read or written.
  bool OpenDatabase(int unused);
  bool SaveDatabaseAs(int unused);
  // The editor configuration: the 3-D view's place in the editor window (before the engine
  // starts) and the editor's windows (once GAME_DATA exists).
  void PlaceEditorView();
  void StartEditorWindows();
  EditorMainDialog* Editor() { return m_Editor.get(); }
  // After the start-up read of the database: the editor's lists show the names the tables now
  // hold, and the author's copy of the database is the file's.
  void EditorDatabaseRead();
  // The same after reading the database file `path` (read: false when it could not be read).
  void EditorDatabaseRead(const std::string& path, bool read);
  // The editor opens ready to edit: in the first scene that has a model, the game not playing
  // (the developer panel's "遊戲模式" or "試玩" starts it). The status bar says so.
  void EnterEditorWorld();
  // Before the author's work may go (leaving, opening another database): true when nothing is
  // unsaved, or the author saved it or chose to leave it unsaved; false to stay.
  bool EditorMayLeave();
  // Writes the author's copy of the database to `path`, and once it is written the option file;
  // the status bar says what was written, and a failure of either is told with its reason.
  bool SaveEditorDatabase(const std::string& path);
  // Before a save writes `path`: true when it is not the file the editor has open, or that file is
  // as the editor read or last wrote it, or the author agreed to write over it as it now is.
  // `expected`: the file the save may replace (not taken: any).
  bool MayWriteOverEditorFile(const std::string& path, FILE_STAMP* expected);
  // The author is told that a file chosen in a dialog could not be read (nothing changed), or
  // could not be written and why (errno; the old file is as it was).
  void SetFileNotRead(const std::string& path);
  void SetFileNotWritten(const std::string& path, int error);
  // The command editor, when it is up, closes as cancelled (before another database or an import
  // replaces what it would put back).
  void CancelCommandEditor();
  // Play ends: the tables hold the author's database again (nothing the game changed stays).
  void RestoreAuthoredData();
  // The database a new game starts from: the file in the game, the author's copy in the editor.
  // False when it could not be read (the player or the author has been told).
  bool ReadDatabaseForNewGame();
  // The database file the editor has open (its save dialog starts there), and that file as the
  // editor read or last wrote it: a save over it first looks whether another program changed it
  // since, and asks before writing over such a file.
  std::string m_EditorFile;
  FILE_STAMP m_EditorFileStamp;
  // The window's title names the open database ("VTRPG - Veltrane.dat"), with " *" while the
  // author's work is unsaved; a shown "已存檔" gives way to a note of unsaved work at the next
  // edit. Cheap when nothing changed: called after edits, tools and on every editor frame.
  void ShowEditorFileState();
  std::string m_EditorTitle;  // as last set (UTF-8)
  bool m_EditorSavedShown = false;
  std::string m_EditorSavedText;  // the status words of the last save that wrote the file
  uint64_t m_EditorStateRevision = ~uint64_t{0};
  // A mouse message whose point lies on the editor's 3-D view (the loop reads it as the game's).
  bool EditorViewHasMouse(const MSG& msg) const;
  // True while the author types into one of the editor's fields: the keys are the field's.
  bool EditorTakesKeyboard() const;
  // True while a tool window of the editor stands over the 3-D view (the import tool, the test-play
  // set-up): a click in the view beside it walks nobody, talks to nobody and opens nothing.
  bool EditorToolShown() const;
  // An input message only the editor's drawn controls act on (a press or release on them, a key
  // typed into a field): they keep it in their own queue and take each press and release in a
  // frame of its own, so the loop holds no frame for it.
  bool EditorKeepsInput(const MSG& msg) const;
  // After a scene switch in the editor: the scene list selects the scene, the BOX list its first
  // row, and the BOX page shows it.
  void EditorSceneSwitched();
  // A message of the editor's tools waiting for the frame that no longer shows the tool: told
  // once that frame is on screen.
  void ShowEditorMessage();
  // Closes the editor's windows (before the engine and GAME_DATA go).
  void StopEditorWindows();
  // The frame statistics in the editor's status bar (parts 2 to 4).
  void ShowFrameStatistics();
  // The editor's modifier bits of inputFlags (1 Alt, 2 Ctrl, 4 Shift) from the keys held.
  void ReadEditorModifiers();
  // The editor window's client size (0 x 0 in the game).
  SIZE EditorWindowSize() const;
  struct EditorWindowsDeleter {
    void operator()(EditorMainDialog* p) const;
  };
  std::unique_ptr<EditorMainDialog, EditorWindowsDeleter> m_Editor;
  // Two drag flags of the editor's picking, cleared by a scene choice.
  uint8_t m_EditorDragA = 0;
  uint8_t m_EditorDragB = 0;
  // The fog request in the mailbox was posted by the game's settings screen (play, not the
  // author's edit); cleared when the dispatcher takes an editor request or an editor window acts.
  bool m_PlayFogRequest = false;
  // --- Editor: windows, controls, panels, layers, requests (end) ---

  // --- Editor: command records, view tools, capture, import (begin) ---
  // The event layer's passes (view mode 2), drawn in this order every frame.
  void DrawEventBoxMarkers();
  void DrawEventBoxOutlines();
  // Only while Ctrl and Alt are held and the current BOX is used; (x, y) is the mouse point.
  void DrawCopyPreview(int x, int y);
  // The view tools' BOX edits at a picked ground point; (x, y) in window pixels.
  void NewEventBoxAtPick(int box, int x, int y);
  void MoveEventBoxToPick(int box, int x, int y);
  void ResizeEventBox(int box, int dy);
  void RotateEventBox(int box, int dx);
  // Copies BOX `box` into the scene's first empty slot; false when there is none or nothing was
  // picked.
  bool CopyEventBoxToPick(int box, int x, int y);
  // Empties BOX `box` (type, place, size, points); the scene's camera paths follow a camera BOX
  // that goes.
  void ClearEventBox(int box);
  // Before the clear tool empties BOX `box`: true to clear it. A BOX that commands name is cleared
  // only when the author says so (the commands are listed); the request is taken before the
  // question, so that it is asked once.
  bool AskToClearEventBox(int box);
  bool m_AskingToClear = false;
  // The ground point under window point (x, y): inside the view, on the scene's collision layer.
  bool PickGround(int x, int y, D3DXVECTOR3* at);
  // Carries out a view-tool request (codes 10 to 15) of the mailbox; false for any other code or
  // while the tools may not run (game configuration, cinematic, battle, title menu).
  bool RunViewToolRequest();
  // Capture of the 3-D view: an AVI recording of at most `limit` frames. A capture never replaces
  // a file: each takes the name "<name>-<N>.avi" (".jpg" for a picture) after the highest of its
  // name in the folder; the status bar names the file written, or why none was.
  void StartAviCapture(const char* path, int width, int height, int limit, int framesPerSecond);
  void SaveCapturePicture(const char* path);
  // The status bar's word on a capture, and a capture's file as the author finds it.
  void ShowCaptureOutcome(const std::string& text);
  std::string CaptureShownName(const std::string& path) const;
  // The recording's file and its pace, for what the editor shows of it and the room it leaves.
  struct AVI_RECORDING {
    std::string file;      // the file being written (a Windows-style path)
    std::string shown;     // that file as the author finds it
    uint64_t frameBytes = 0;  // what one frame takes in the file at most (uncompressed)
    uint32_t startTick = 0;
    int framesPerSecond = 15;
    bool on = false;
  } m_AviRun;
  // Ends a recording the program stops by itself (the disk nearly full, the file at its largest,
  // a failed write): the file is closed whole and the author told why.
  void StopAviCaptureFor(const std::string& why);
  // The panel's recording check clears, as the author's click on it would (a recording that did
  // not start, or stopped by itself).
  void ClearAviCheck();
  // Shows the recording in the test panel and the status bar ("" when none runs).
  void ShowAviRecording(const std::string& text);
  // The page hooks the view tools call after an edit: what = 0 refresh the BOX page, 1 refresh its
  // position fields, 2 select BOX list row `row` (and relabel it), 3 show the points a pick moved in
  // the point dialogs. Unset hooks are skipped.
  enum BOX_PAGE_NOTE { BOX_PAGE_REFRESH = 0, BOX_PAGE_POSITION = 1, BOX_PAGE_SELECT = 2, BOX_PAGE_POINTS = 3 };
  void (*m_BoxPageHook)(void* context, int what, int row) = nullptr;
  void* m_BoxPageContext = nullptr;
  void NotifyBoxPage(int what, int row = 0) {
    if (m_BoxPageHook) m_BoxPageHook(m_BoxPageContext, what, row);
  }
  // --- Editor: command records, view tools, capture, import (end) ---

  // --- Damaged and missing files, failed saves: what the player is told (begin) ---
  // A file that did not load (damaged: it is there but does not read whole); `endsPlay`: the game
  // cannot go on without it (the scene, a party member). Told at the end of the frame.
  void NoteFileFault(const std::string& name, bool damaged, bool endsPlay);
  // After a model read: a model that holds nothing is noted as a fault of `file` (a data name, or
  // an entry of `archive`), missing or damaged as the file is found. True when the model loaded.
  bool CheckModelRead(const QUORVEXOBJ_V20* model, const char* file, bool endsPlay, const char* archive = nullptr);
  // The end of the frame: the faults noted are told in one message (one the game goes on without,
  // once a run); in the game, one it cannot go on without sends it back to the title.
  void ReportFileFaults();
  // A message box over the game's window (UTF-8), written to the debug log too.
  int ShowMessage(const std::string& text, UINT type, const char* caption = nullptr);
  // The save screen's save and load (and the overwrite question's save): the player is told when
  // the save was not written (and why) or the slot does not load.
  void SaveIntoSlot(int slot);
  void LoadFromSlot(int slot);
  // F6: the back buffer as the JPEG picture "Picture\<number>.jpg" of the data folder (the folder
  // made inside a data folder that is there). The number is the next after the highest of the
  // folder's pictures and after `shotNumber`, which takes it; a picture never replaces a file (a
  // name taken meanwhile passes to the next number). One that was not written is told as a save
  // is, with the reason of the call that failed.
  void SaveScreenshot();
  // Tests: called with the picture's path once its number is chosen, before it is written.
  static void (*s_OnPictureNamed)(const std::string& path);
  bool m_DataChecked = false;
  std::string m_DataFolderShown;
  // The option file could not be read at start-up: the editor asks before writing over it.
  bool m_OptionsUnreadable = false;

 private:
  struct FILE_FAULT_NOTE {
    std::string name;
    bool damaged;
    bool endsPlay;
  };
  std::vector<FILE_FAULT_NOTE> m_FileFaults;
  std::string m_EditorMessage;
  int m_EditorMessageFrame = 0;  // the editor's frames drawn when it came
  std::vector<std::string> m_FaultsTold;

 public:
  // --- Damaged and missing files, failed saves (end) ---

  // --- Loading a save: entering the saved scene (begin) ---
  void EnterSavedScene(int scene) override;
  // --- Loading a save: entering the saved scene (end) ---

  // --- GameFileHost ----------------------------------------------------------------------------
  float EngineTimer() override;
  void ResetEngineTickFlags() override;
  bool FullScreenGame() override;
  void GetEngineCamera(VEC3* at, VEC3* eye, VEC3* up) override;
  void SetEngineCamera(const VEC3& at, const VEC3& eye, const VEC3& up) override;
  void GetActor(int slot, ACTOR_STATE* out) override;
  void SetActor(int slot, const ACTOR_STATE& state) override;
  void PlaySound(const char* name) override { PlaySound(name, false); }
  void RebuildCompanion(bool secondForm) override;
  void HandleJoystickCancel() override;
  void PlaceNpcSlot(int scene, int slot, const EVENT_BOX& box) override;
  void CursorPoint(int32_t* x, int32_t* y) override;
  bool SavePicture(std::vector<uint8_t>* out) override;
  // The menu opens: the frame as it stands, 128 x 128, is the picture a save from this visit
  // keeps. Kept by this copy of the game alone; a failed capture keeps the one before.
  void TakeSavePicture();

  // True while the game plays (the full-screen flag or a test play of the editor).
  bool GamePlays() const;

  // --- Members -------------------------------------------------------------------------------
  std::vector<uint8_t> m_SavePicture;  // TakeSavePicture's last picture; empty before the first
  HWND m_Window = nullptr;
  HWND m_FocusWindow = nullptr;
  QUORVEX m_Engine;
  QUORVEXOBJ_V20* m_Scene = nullptr;
  QUORVEXOBJ_V20* m_TitlePath = nullptr;
  QUORVEXANI_V20* m_Party[kPartyActors] = {};
  QUORVEXANI_V20* m_Aura[kAuraModels] = {};
  QUORVEXANI_V20* m_NpcSlot[kNpcSlots] = {};
  QUORVEXANI_V20* m_EventDouble[kEventDoubles] = {};
  QUORVEXOBJ_V20* m_Prop[kProps] = {};
  QUORVEXANI_V20* m_Extra[kExtras] = {};
  QUORVEXOBJ_V20* m_Chest[kChests] = {};
  // Where the press the loop's frames are carrying out was made (GetCursorPoint).
  bool m_PointerPinned = false;
  POINT m_PinnedPointer{0, 0};
  // The mouse as the loop recorded it; positions are in the view's coordinates (GetCursorPoint).
  uint8_t m_LeftDown = 0;
  POINT m_LeftDownPos{0, 0};
  // When the last left press was applied, and whether a screen button has taken it.
  uint32_t m_LeftPressTick = 0;
  bool m_LeftPressTaken = false;
  // When the last left and right presses were made (their messages' time), and when the pad's
  // confirm and cancel buttons last went down (the loop pass that first read them down).
  uint32_t m_LeftPressMade = 0, m_RightPressMade = 0;
  uint32_t m_PadPressMade[2] = {0, 0};
  uint8_t m_PadDown[2] = {0, 0};
  // The pad's buttons as the engine read them in this loop pass: a confirm or cancel button found
  // down that was up at the last reading was pressed now.
  void NotePadButtons();
  // The battle's end panel shown (the value HudPass::PanelClick names it by; 0 none) and when its
  // first frame was put on the screen (0 not yet).
  uint32_t m_EndPanel = 0, m_EndPanelShown = 0;
  // How long after a panel first showed a press was still not aimed at it: a person sees a new
  // picture and clicks on it no sooner than some 0.2 s (a simple visual reaction).
  static constexpr uint32_t kEndPanelUnseenMs = 200;
  POINT m_LeftUpPos{0, 0};
  uint8_t m_RightDown = 0;
  POINT m_RightDownPos{0, 0};
  POINT m_RightUpPos{0, 0};
  // Where the last left and right presses began (PressOriginNow when they came and were applied).
  PressOrigin m_LeftOrigin = PressOrigin::World;
  PressOrigin m_RightOrigin = PressOrigin::World;
  // The settle after something ended by itself: when it began, in ticks and in frames read.
  bool m_SettleBegun = false;
  uint32_t m_SettleTick = 0;
  uint64_t m_SettleFrame = 0;
  // Whether the last frame shown had something over the world, and when the world last showed
  // again after that.
  bool m_CoveredFrameShown = false;
  bool m_WorldShownKnown = false;
  uint32_t m_WorldShownTick = 0;
  // How long after that showing a press was still not aimed at it: kSceneAimMs for a new scene's
  // first frame, 0 for the world shown again after a line, an event or a menu.
  uint32_t m_WorldShownAimMs = 0;
  // Frames put on the screen; the count when the scene last switched, until a frame after it shows.
  uint64_t m_FramesShown = 0;
  uint64_t m_SwitchFrame = 0;
  bool m_NewSceneAwaitsFrame = false;
  // Frames whose input was read (ReadInput runs once a frame).
  uint64_t m_InputFrames = 0;
  // A press of the player ended the running event's last line or answered its question; false
  // when the event began or a line ended by itself. An event that ends without it settles.
  bool m_TalkEndedByPress = false;
  uint32_t m_TalkPressTick = 0;
  uint64_t m_TalkPressFrame = 0;
  // The blink phases of the talk's next arrow in the letterbox and in the bubble (1 or 255).
  uint8_t m_LetterboxBlink = 1;
  uint8_t m_BubbleBlink = 1;
  RECT m_ViewRect{0, 0, 0, 0};
  MSG m_StoredSelection{};
  POINT m_CursorPos{0, 0};
  int32_t m_ViewMode = 0;
  float m_YawSpeed = 0.0f;
  float m_PitchSpeed = 0.0f;
  float m_WalkSide = 0.0f;
  float m_WalkForward = 0.0f;
  float m_ZoomStep = 0.0f;
  int32_t m_RenderMode = 0;
  int32_t m_UseDot3 = 0;
  float m_Dot3Amplitude = 40.0f;
  int32_t m_Dot3Channel = 0;
  float m_Fps = 0.0f;
  int32_t m_SkyChild = -1;
  int32_t m_InitOption = 2;
  int32_t m_UiTexture[kUiTextures];
  bool m_UiTextureMissingLogged[kUiTextures] = {};
  int32_t m_UiTextureIndex[19];
  int32_t m_IconCache[2] = {-1, -1};
  int32_t m_BattleTexture[kBattleTextures];
  int32_t m_SunTexture[6];
  int32_t m_ShadowTexture = -1;
  // The three loading pictures, read on first use and kept; the one on screen (each load moves to
  // the next, so the first load shows the first); when the loading screen was last shown.
  int32_t m_LoadingTexture[3] = {-1, -1, -1};
  int m_LoadingPicture = 2;
  float m_LoadingShownAt = 0.0f;
  int32_t m_FontSize[4] = {12, 16, 19, 24};
  float m_Scale[4] = {0.8f, 0.8f, 1.0f, 1.0f};
  GAME_DATA* m_GameData = nullptr;
  SET_GAME m_SetGame{640, 480, 32, 0, 1};
  WALKER* m_Walker = nullptr;

  // Set when the sun was drawn this frame (the lens flare follows it).
  uint8_t m_SunVisible = 0;
  // Where messages, the cursor and the asynchronous keys come from.
  LoopInput* m_Input = &SystemLoopInput();
  // The main window's pump for the messages that come while an event's wait holds the loop (true
  // when the wait should end); unset, the wait dispatches what comes.
  std::function<bool()> m_PumpWaiting;
  // While an event ran, a walking step brought the hero into a BOX that would have fired (a story,
  // an exit, a battle ground): he stopped there, and the entry test runs again when the event ends.
  bool m_EntryWaiting = false;
  // The battle BOX of the current scene whose battle was asked for last (-1: none, or an event's),
  // and those whose battle could not be fought: they rest while the hero stays in the scene (the
  // player was told why once; each step on in it, or back into it across its edge, would tell it
  // again), and fire again when he comes into the scene anew (the files may be there by then).
  int m_BattleBox = -1;
  std::bitset<kBoxesPerScene> m_RefusedBattleBoxes;
  // The data folder the engine was given (the working folder at start-up, with a separator).
  std::string m_DataFolder;
  // Start-up hid the system cursor (the shutdown shows it again, once).
  bool m_CursorHidden = false;
  // The window was asked to close while the game plays (TakeLeaveRequest answers it).
  bool m_LeaveAsked = false;
  // The game is played in a window (--windowed): the same game, shown in the window instead of
  // taking the screen; the cursor is not held inside it.
  bool m_Windowed = false;

 private:
  void AllocateRecords();
  void FreeRecords();
  // What ForgetPlay puts back, kept once start-up has scaled the layouts.
  void KeepStartState();
  // An actor as start-up left it; a new game puts back its play fields.
  struct ACTOR_START {
    QUORVEXANI_V20* actor;
    QUORVEXANI_V20 start;
  };
  // The fields of an actor that a play changes: its place, heading, actions and the words the
  // game keeps in it.
  static void CopyPlayFields(QUORVEXANI_V20& to, const QUORVEXANI_V20& from);
  std::vector<ACTOR_START> m_StartActors;
  struct LAYOUT_START {
    int32_t selected;
    int32_t layoutState[9];
    int32_t listLength;
    int32_t listA[100], listB[100], listC[100];
    std::vector<UI_BUTTON> buttons;
  };
  std::vector<LAYOUT_START> m_StartLayouts;
  // False when start-up was asked to end on the way.
  bool LoadStartupAssets();
  std::vector<int> PadOrder(int screen) const;
  void OpenMenuByPad();
  void DrawTalkLine();
  void DrawChoiceInTalk();
  void EndDialogueLine(bool message);
  void DrawHintPanel();
  void PlaceTitle();
  bool m_EngineStarted = false;
  bool m_TornDown = false;
  bool m_StartupCutTold = false;  // the debug log says where start-up stopped
  uint32_t m_StartTick = 0;
};
