#include "runtime/game_view.h"
#include "runtime/end_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "battle/battle_rules.h"
#include "d3d8/backend.h"
#include "data/debug_log.h"
#include "data/user_settings.h"
#include "runtime/file_faults.h"
#include "mfc/afxdraw.h"
#include "screens/text_places.h"
#include "win32/clock.h"
#include "win32/display.h"
#include "win32/settings.h"
#include "win32/sysparams.h"

namespace {

QUORVEXOBJ_V20* NewModel() { return new QUORVEXOBJ_V20(); }

QUORVEXANI_V20* NewActor() {
  QUORVEXANI_V20* a = new QUORVEXANI_V20();
  a->model = NewModel();
  return a;
}

}  // namespace

namespace {
float WordFloat(const int32_t& w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}
void SetWordFloat(int32_t& w, float f) { std::memcpy(&w, &f, sizeof f); }
}  // namespace

float ActorProgress(const QUORVEXANI_V20& a) { return WordFloat(a.gameWords[0]); }
void SetActorProgress(QUORVEXANI_V20& a, float v) { SetWordFloat(a.gameWords[0], v); }
float ActorWalkScale(const QUORVEXANI_V20& a) { return WordFloat(a.gameWords[1]); }
void SetActorWalkScale(QUORVEXANI_V20& a, float v) { SetWordFloat(a.gameWords[1], v); }
float ActorAfterScale(const QUORVEXANI_V20& a) { return WordFloat(a.gameWord); }
void SetActorAfterScale(QUORVEXANI_V20& a, float v) { SetWordFloat(a.gameWord, v); }

DISPLAY_MODE DisplayModeOf(DWORD mode) {
  switch (mode) {
    case 1: return DISPLAY_MODE{800, 600, {13, 16, 19, 24}};
    case 2: return DISPLAY_MODE{1024, 768, {16, 19, 24, 32}};
    default: return DISPLAY_MODE{640, 480, {12, 16, 19, 24}};
  }
}

bool ScreenSize(int* width, int* height) {
  DEVMODEA desktop{};
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop) || desktop.dmPelsWidth == 0 ||
      desktop.dmPelsHeight == 0) {
    return false;
  }
  *width = static_cast<int>(desktop.dmPelsWidth);
  *height = static_cast<int>(desktop.dmPelsHeight);
  return true;
}

DWORD FittingDisplayMode(DWORD mode, int screenWidth, int screenHeight) {
  DWORD m = mode == 1 || mode == 2 ? mode : 0;
  while (m > 0 && (DisplayModeOf(m).width > screenWidth || DisplayModeOf(m).height > screenHeight)) --m;
  return m;
}

DWORD FittingWindowedMode(DWORD mode, const RECT& workArea, const RECT& frame) {
  return FittingDisplayMode(mode, (workArea.right - workArea.left) - (frame.left + frame.right),
                            (workArea.bottom - workArea.top) - (frame.top + frame.bottom));
}

POINT WindowPlace(const RECT& workArea, const RECT& frame, int width, int height) {
  const int outerW = width + frame.left + frame.right, outerH = height + frame.top + frame.bottom;
  const int x = workArea.left + std::max(0, static_cast<int>(workArea.right - workArea.left - outerW) / 2);
  const int y = workArea.top + std::max(0, static_cast<int>(workArea.bottom - workArea.top - outerH) / 2);
  return POINT{x + frame.left, y + frame.top};
}

namespace {

// The desktop's work area and the frame the window manager put round `window` (none for no window).
bool WindowRoom(HWND window, RECT* workArea, RECT* frame) {
  *frame = RECT{0, 0, 0, 0};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, workArea, 0)) return false;
  if (window) qv::WindowFrameExtents(window, frame);
  return true;
}

}  // namespace

const char* GameView::s_StartupStep = "start";
void (*GameView::s_OnStartupStep)(const char* step) = nullptr;

bool GameView::StartupCut(const char* step) {
  s_StartupStep = step;
  if (s_OnStartupStep) s_OnStartupStep(step);
  if (m_Window && m_PumpWaiting) m_PumpWaiting();
  qv::AnswerStateRequest();
  if (!qv::QuitRequested()) return false;
  if (!m_StartupCutTold) DebugLogf("-- 啟動中止: 收到結束的要求 (%s) --", step);
  m_StartupCutTold = true;
  return true;
}

GameView::GameView() {
  for (int32_t& s : m_UiTexture) s = -1;
  for (int i = 0; i < 19; ++i) m_UiTextureIndex[i] = 3 + i;
  for (int32_t& s : m_BattleTexture) s = -1;
  for (int32_t& s : m_SunTexture) s = -1;
}

GameView::~GameView() { DestroyWindow(); }

bool GameView::GamePlays() const {
  return m_SetGame.fullScreen == 1 || (m_GameData && m_GameData->playFlag);
}

void GameView::AllocateRecords() {
  m_Scene = NewModel();
  m_TitlePath = NewModel();
  for (auto*& p : m_Prop) p = NewModel();
  for (auto*& c : m_Chest) c = NewModel();
  for (auto*& a : m_Party) a = NewActor();
  for (auto*& a : m_Aura) a = NewActor();
  for (auto*& a : m_Extra) a = NewActor();
  for (auto*& a : m_EventDouble) {
    a = NewActor();
    a->loopFlag = 0;
  }
  for (auto*& a : m_NpcSlot) a = NewActor();
  for (int32_t& s : m_BattleTexture) s = -1;
  m_Walker = new WALKER{100, new D3DXVECTOR3[100](), new D3DXVECTOR3[100]()};
}

bool GameView::OnInitDialog(HWND window, const VIEW_OPTIONS& options) {
  // The battle draws from the C library's generator and plays its cues on the sound channel.
  SetBattleRandom(nullptr);
  SetBattleSound([](void* view, const char* name, int flag) { static_cast<GameView*>(view)->PlaySound(name, flag != 0); },
                 this);
  m_TornDown = false;
  m_DataChecked = options.dataChecked;
  m_DataFolderShown = options.dataFolder;
  m_StartTick = GetTickCount();
  auto since = [this] { return static_cast<int>(GetTickCount() - m_StartTick); };

  // Display settings from the option key (created when missing; missing values read as 0). A
  // stored value the game does not take is told once; the game plays with its default.
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
    key = nullptr;
  }
  const USER_SETTINGS settings = ReadUserSettings(key);
  if (key) RegCloseKey(key);
  DWORD mode = settings.mode;
  if (!settings.outOfRange.empty()) {
    std::string list;
    for (const std::string& line : settings.outOfRange) list += "  " + line + "\n";
    ShowUserMessage(window, "VTRPG 設定", "設定檔 " + qv::UserSettings().FilePath() + " 中有超出範圍的設定值:\n" + list +
                        "遊戲用預設值進行;下次存下設定時,預設值會寫入設定檔。",
                    MB_OK | MB_ICONWARNING);
  }
  // A window larger than the screen would be cut off, its buttons out of reach (and without a
  // window manager the player could not even close it): the game in a window takes the largest
  // mode the screen holds. The stored mode stays as the player chose it. (Full screen scales the
  // picture to the screen whatever its size.)
  // The window's frame counts: its caption must stay on the screen too.
  RECT workArea{}, frame{};
  const bool room = (options.windowed || options.editor) && WindowRoom(window, &workArea, &frame);
  if (room && !options.editor) {
    const DWORD fitting = FittingWindowedMode(mode, workArea, frame);
    if (fitting != (mode == 1 || mode == 2 ? mode : 0)) {
      DebugLogf("顯示模式 %u 大於螢幕 (可用 %d x %d, 邊框 %d,%d,%d,%d): 改用模式 %u", static_cast<unsigned>(mode),
                static_cast<int>(workArea.right - workArea.left), static_cast<int>(workArea.bottom - workArea.top),
                static_cast<int>(frame.left), static_cast<int>(frame.top), static_cast<int>(frame.right),
                static_cast<int>(frame.bottom), static_cast<unsigned>(fitting));
    }
    mode = fitting;
  }
  const DISPLAY_MODE dm = DisplayModeOf(mode);
  m_SetGame = SET_GAME{dm.width, dm.height, 32, 0, options.editor ? 0 : 1};
  for (int i = 0; i < 4; ++i) m_FontSize[i] = dm.fontSize[i];

  m_ViewMode = 0;
  // The game draws into the main window over the whole view; the editor's own layout of the
  // view, its panels and tabs are placed by the editor.
  m_ViewRect = RECT{0, 0, m_SetGame.width, m_SetGame.height};
  if (m_SetGame.fullScreen == 0) PlaceEditorView();
  m_Window = window;
  m_FocusWindow = window;
  m_Windowed = options.windowed && m_SetGame.fullScreen == 1;
  // The window takes its size before the device is made on it: the editor's, or the display
  // mode's when the game is played in a window (full screen takes the whole screen).
  // A framed window stands centred on the desktop, its frame included; one nobody frames (no
  // window manager, so nobody can move it either) keeps the work area's corner.
  if (window) {
    const SIZE editor = EditorWindowSize();
    SIZE size{0, 0};
    if (editor.cx > 0) size = editor;
    else if (m_Windowed) size = SIZE{m_SetGame.width, m_SetGame.height};
    if (size.cx > 0) {
      const bool framed = frame.left || frame.top || frame.right || frame.bottom;
      const POINT at = framed ? WindowPlace(workArea, frame, size.cx, size.cy) : POINT{workArea.left, workArea.top};
      // A window the person has already moved (they may drag it as soon as it shows) stays where
      // they put it: only its size is set.
      const bool moved = qv::WindowMovedSinceShown(window);
      if (moved) DebugLog("視窗在啟動中被移動過: 保留它的位置");
      SetWindowPos(window, HWND_TOP, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | (room && !moved ? 0 : SWP_NOMOVE));
    }
  }
  if (m_SetGame.fullScreen == 1) {
    SetCursor(nullptr);
    if (!m_CursorHidden) ShowCursor(FALSE);
    m_CursorHidden = true;
    if (!m_Windowed) {
      RECT clip{6, 6, m_SetGame.width - 6, m_SetGame.height - 6};
      ClipCursor(&clip);
    }
  }
  m_Scale[0] = m_SetGame.width / 800.0f;
  m_Scale[1] = m_SetGame.height / 600.0f;
  m_Scale[2] = m_SetGame.width / 640.0f;
  m_Scale[3] = m_SetGame.height / 480.0f;
  m_RenderMode = 0;
  m_InitOption = 2;
  m_UseDot3 = 0;
  m_Dot3Amplitude = 40.0f;
  m_Dot3Channel = 0;

  DebugLogf("初始 DirectX 8 [ Time: %d ]", since());
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  std::string folder = ec ? std::string(".") : cwd.string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  m_DataFolder = folder;
  if (folder.size() >= sizeof m_Engine.m_GamePath) {
    DebugLogf("資料夾路徑太長: %s", folder.c_str());
    return false;
  }
  m_Engine.SetGamePath(folder.c_str());
  m_Engine.SetTexturePath(folder.c_str());
  // The game is the full-screen configuration whether it takes the screen or is shown in a window;
  // the editor always runs in one.
  qv::SetWindowedPresentation(m_Windowed);
  if (StartupCut("engine")) return true;
  m_EngineStarted = m_Engine.Init(GetModuleHandleA(nullptr), m_Window, m_FocusWindow, m_SetGame,
                                  CRect(m_ViewRect), m_InitOption);
  if (!m_EngineStarted) return false;
  // The editor's notes on texts the screens do not hold whole measure with this engine's fonts.
  textplaces::SetMeasuringEngine(&m_Engine);

  m_Engine.Clear(3, 0);
  m_Engine.Flip();
  DebugLogf("初始 DirectX 8 - ok [ Time: %d ]", since());
  DebugLogf("顯示模式: %d x %d", m_SetGame.width, m_SetGame.height);

  if (StartupCut("input")) return true;
  DebugLogf("初始 DirectX Input [ Time: %d ]", since());
  m_Engine.DirectX_Input_Create(m_Window);
  DebugLogf("初始 DirectX Input - ok [ Time: %d ]", since());
  DebugLogf("初始 Thread [ Time: %d ]", since());
  m_Engine.InitThread();
  DebugLogf("初始 Thread - ok [ Time: %d ]", since());

  m_UseDot3 = m_Engine.IsDot3() ? 1 : 0;
  m_Engine.m_Dot3 = m_UseDot3;
  m_Engine.m_AviRecording = 0;

  AllocateRecords();
  if (!LoadStartupAssets()) return true;
  PlaceTitle();
  DebugLog(" ");

  if (m_SetGame.fullScreen == 1) {
    // The loading picture stands before the start movie and again after it, while the rest of
    // start-up runs (the database, the title's first frames).
    DrawLoadingScreen(0);
    RECT r{0, 0, m_SetGame.width, m_SetGame.height};
    if (m_FocusWindow) GetWindowRect(m_FocusWindow, &r);
    RECT clip{r.left + 6, r.top + 6, r.right - 10, r.bottom - 10};
    if (!m_Windowed) ClipCursor(&clip);
    // The movie's own loop ends when the program is asked to end.
    if (StartupCut("movie")) return true;
    qv::BusyWait(20);
    std::string movie = folder + "start.avi";
    if (std::filesystem::exists(movie, ec)) {
      DebugLogf("開頭動畫 [ Time: %d ]", since());
      m_Engine.RenderAVI(movie.data(), m_FocusWindow, RECT{0, 0, 640, 480}, true);
      DebugLogf("開頭動畫 ok [ Time: %d ]", since());
    }
    if (StartupCut("hook")) return true;
    DrawLoadingScreen(40);
    qv::BusyWait(100);
    m_Engine.InitHook(m_Window);
  }
  DebugLogf("初始化結束 - ok [ Time: %d ]", since());
  return true;
}

bool GameView::LoadStartupAssets() {
  auto since = [this] { return static_cast<int>(GetTickCount() - m_StartTick); };
  const char* folder = m_DataFolder.c_str();
  DebugLogf("初始模型 [ Time: %d ]", since());
  m_Engine.InitMesh();
  m_Engine.SetTextureFormat(0);
  m_Engine.SetColorKey(0);
  m_Engine.SetReleaseVer(true);
  m_Engine.SetDDS(true);
  m_Engine.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
  m_Engine.SetTextureFormat(0);

  if (StartupCut("hero")) return false;
  DebugLogf("讀空中主角檔 [ Time: %d ]", since());
  m_RenderMode = 2;
  m_Engine.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
  // The models read here are the title's and the ones every scene shows; the game goes on without
  // any of them (the archives they come from were checked before start-up).
  m_Engine.ReadAct(m_Party[0], "start.abs", "start_man.qva", folder);
  CheckModelRead(m_Party[0]->model, "start_man.qva", false, "start.abs");
  m_Engine.CreateMesh(m_Party[0]->model, 1);
  if (StartupCut("auras")) return false;
  for (int i = 0; i < kAuraModels; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "magic\\Nesk-%d.qva", i + 1);  // the engine adds its data folder
    m_Engine.ReadAct(m_Aura[i], name);
    CheckModelRead(m_Aura[i]->model, name, false);
    m_Engine.CreateMesh(m_Aura[i]->model, 5);
  }
  if (StartupCut("chests")) return false;
  m_Engine.SetTextureFormat(4);
  m_Engine.Read(m_Chest[0], "tools.abs", "tools_close.qve", folder);
  m_Engine.Read(m_Chest[1], "tools.abs", "tools_open.qve", folder);
  CheckModelRead(m_Chest[0], "tools_close.qve", false, "tools.abs");
  CheckModelRead(m_Chest[1], "tools_open.qve", false, "tools.abs");
  m_Engine.CreateMesh(m_Chest[0], 5);
  m_Engine.CreateMesh(m_Chest[1], 5);

  if (StartupCut("scene")) return false;
  DebugLogf("Read 開頭場景.qve [ Time: %d ]", since());
  m_SkyChild = m_Engine.Read(m_Scene, "start.abs", "start_scene.qve", folder);
  CheckModelRead(m_Scene, "start_scene.qve", false, "start.abs");
  m_Engine.CreateMesh(m_Scene, 0);
  DebugLogf(" 開頭場景.qve ok [ Time: %d ]", since());
  m_Engine.Read(m_TitlePath, "start.abs", "start_path.qve", folder);
  CheckModelRead(m_TitlePath, "start_path.qve", false, "start.abs");
  m_Engine.ScaleMesh(m_Party[0]->model, 0.005f, 0.005f, 0.005f);
  m_Engine.ScaleMesh(m_Scene, 0.005f, 0.005f, 0.005f);
  m_Engine.ScaleMesh(m_TitlePath, 0.005f, 0.005f, 0.005f);
  m_Engine.SetTextureFormat(0);

  if (StartupCut("interface")) return false;
  DebugLogf("Load 介面圖 [ Time: %d ]", since());
  m_IconCache[0] = m_IconCache[1] = -1;
  for (int32_t& s : m_UiTexture) s = -1;
  m_UiTexture[0] = m_Engine.CreateTextureMenu(ABS_CHANNEL_MENU, "menu.abs", "main.dds", folder);
  m_UiTexture[1] = m_Engine.CreateTextureMenu(ABS_CHANNEL_MENU, "menu.abs", "talk.dds", folder);
  m_UiTexture[2] = m_Engine.CreateTextureMenu(ABS_CHANNEL_MENU, "menu.abs", "goto.dds", folder);
  m_UiTexture[23] = m_Engine.CreateTextureMenu(ABS_CHANNEL_MENU, "menu.abs", "AttLock1.dds", folder);
  for (int i = 0; i < 19; ++i) m_UiTextureIndex[i] = 3 + i;
  DebugLogf("Load 介面圖 ok [ Time: %d ]", since());

  static const char* const kSun[6] = {"sun.dds", "sun_1.dds", "sun_2.dds", "sun_3.dds", "sun_4.dds", "sun_5.dds"};
  for (int i = 0; i < 6; ++i) {
    m_SunTexture[i] = m_Engine.CreateTextureMenu(ABS_CHANNEL_TEXTURE, "texture.abs", kSun[i], folder);
  }
  m_ShadowTexture = m_Engine.CreateTextureMenu(ABS_CHANNEL_TEXTURE, "texture.abs", "shadow.dds", folder);

  if (StartupCut("shapes")) return false;
  m_Engine.CreateSphere(1.0f, 24, 12);
  m_Engine.CreateBox(1.0f, 1.0f, 1.0f);
  m_Engine.CreateSkyCube(256, 256);
  m_Engine.SetEnv(false);
  m_Engine.CreateMinMap(512, 512);
  return !StartupCut("title");
}

void GameView::PlaceTitle() {
  QUORVEX& e = m_Engine;
  float atY = 16.0f;
  if (e.m_CollisionChild != -1) {
    float x = e.m_CameraAt.x, y = e.m_CameraAt.y, z = e.m_CameraAt.z;
    if (e.GetSceneMaxY(m_Scene, e.m_CollisionChild, x, y, z)) atY = y + 16.0f;
  }
  e.m_CameraAt.y = atY;

  // The title hero stands on the first key of the path's first child, facing the second key.
  QUORVEXANI_V20* hero = m_Party[0];
  D3DXVECTOR3 p0(0, 0, 0), p1(0, 0, 0);
  if (m_TitlePath->childCount > 0 && m_TitlePath->children && m_TitlePath->children[0].matrices) {
    const CHILD_V20& c = m_TitlePath->children[0];
    const D3DXMATRIX& m0 = c.matrices[0];
    p0 = D3DXVECTOR3(m0._41, m0._42, m0._43);
    p1 = p0;
    if (c.matrixMode != 0 && m_TitlePath->keyCount > 1) {
      const D3DXMATRIX& m1 = c.matrices[1];
      p1 = D3DXVECTOR3(m1._41, m1._42, m1._43);
    }
  }
  hero->pos = hero->prevPos = hero->target = p0;
  hero->heading = hero->shownHeading = hero->targetHeading = e.AtanY(p0, p1);
  hero->curAction = hero->playAction = hero->nextAction = hero->switchDelay = 0;
  hero->turnProgress = 0.0f;
  SetActorProgress(*hero, 0.0f);
  SetActorWalkScale(*hero, 30.0f);
  SetActorAfterScale(*hero, -0.01f);

  QUORVEXANI_V20* companion = m_Party[3];
  D3DXVECTOR3 c = e.m_CameraAt + D3DXVECTOR3(4.0f, 16.0f, 2.0f);
  c.y -= 15.0f;
  companion->prevPos = companion->pos = companion->target = c;
  companion->curAction = companion->playAction = companion->nextAction = companion->switchDelay = 0;
  companion->heading = companion->shownHeading = companion->targetHeading = 0.0f;
  companion->turnProgress = 0.0f;
  companion->speed = 0.0f;
  SetActorProgress(*companion, 0.0f);
  SetActorWalkScale(*companion, 0.0f);
  SetActorAfterScale(*companion, -0.01f);

  m_LeftDown = 0;
  m_RightDown = 0;

  // The scene's colour: the low bytes of the model's four carried words (red, green, blue).
  const BYTE r = static_cast<BYTE>(m_Scene->words218[0]);
  const BYTE g = static_cast<BYTE>(m_Scene->words218[1]);
  const BYTE b = static_cast<BYTE>(m_Scene->words218[2]);
  e.m_FogStart = 400.0f;
  e.m_FogEnd = 600.0f;
  e.m_FogColor = 0xFF000000u | (DWORD(r) << 16) | (DWORD(g) << 8) | b;
  e.m_ViewRange = 1000.0f;
  e.m_FogMode = 0;
  e.m_AniHold[0] = e.m_AniHold[1] = 0;
  e.SetLight(4, 0, 0, 0, 0, 0, 0, 0, r / 255.0f * 0.2f, g / 255.0f * 0.2f, b / 255.0f * 0.2f, 1.0f, 0, 0, true);
  e.m_Lighting = 1;
  e.SetCamera(0, 1, 0.0001f);
  e.GetCameraPlane(20000.0f);
  e.SetZBuffer(1);
}

bool GameView::SetGameData(GAME_DATA* gd) {
  m_GameData = gd;
  if (!gd) return false;
  if (m_DataFolder.size() >= sizeof gd->dataPath) {
    DebugLogf("資料夾路徑太長: %s", m_DataFolder.c_str());
    return false;
  }
  std::memset(gd->dataPath, 0, sizeof gd->dataPath);
  std::memcpy(gd->dataPath, m_DataFolder.data(), m_DataFolder.size());
  gd->captureState = 0;
  ScaleLayouts(gd->layouts, m_SetGame.width, m_SetGame.height);
  KeepStartState();
  return true;
}

void GameView::KeepStartState() {
  m_StartActors.clear();
  auto keep = [this](QUORVEXANI_V20* a) {
    if (a) m_StartActors.push_back(ACTOR_START{a, *a});
  };
  for (QUORVEXANI_V20* a : m_Party) keep(a);
  for (QUORVEXANI_V20* a : m_Aura) keep(a);
  for (QUORVEXANI_V20* a : m_NpcSlot) keep(a);
  for (QUORVEXANI_V20* a : m_EventDouble) keep(a);
  for (QUORVEXANI_V20* a : m_Extra) keep(a);
  m_StartLayouts.clear();
  if (!m_GameData) return;
  for (const UI_LAYOUT& l : m_GameData->layouts) {
    LAYOUT_START k{};
    k.selected = l.selected;
    std::memcpy(k.layoutState, l.layoutState, sizeof k.layoutState);
    k.listLength = l.listLength;
    std::memcpy(k.listA, l.listA, sizeof k.listA);
    std::memcpy(k.listB, l.listB, sizeof k.listB);
    std::memcpy(k.listC, l.listC, sizeof k.listC);
    if (l.buttons) k.buttons.assign(l.buttons, l.buttons + l.buttonCount);
    m_StartLayouts.push_back(std::move(k));
  }
}

void GameView::CopyPlayFields(QUORVEXANI_V20& to, const QUORVEXANI_V20& from) {
  to.curAction = from.curAction;
  to.playAction = from.playAction;
  to.nextAction = from.nextAction;
  to.loopFlag = from.loopFlag;
  to.prevPos = from.prevPos;
  to.pos = from.pos;
  to.target = from.target;
  to.speed = from.speed;
  std::memcpy(to.gameWords, from.gameWords, sizeof to.gameWords);
  to.gameWord = from.gameWord;
  to.heading = from.heading;
  to.shownHeading = from.shownHeading;
  to.targetHeading = from.targetHeading;
  to.turnProgress = from.turnProgress;
  to.onGround = from.onGround;
}

void GameView::ForgetPlay() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  ClearPlayState(gd);
  // The people: where they stood and what they did when the program started.
  for (const ACTOR_START& k : m_StartActors) CopyPlayFields(*k.actor, k.start);
  // The screens' state words, lists and laid-out buttons; the settings screen shows the options.
  for (int n = 0; n < kLayoutCount && n < static_cast<int>(m_StartLayouts.size()); ++n) {
    if (n == 9) continue;
    UI_LAYOUT& l = gd.layouts[n];
    const LAYOUT_START& k = m_StartLayouts[n];
    l.selected = k.selected;
    std::memcpy(l.layoutState, k.layoutState, sizeof l.layoutState);
    l.listLength = k.listLength;
    std::memcpy(l.listA, k.listA, sizeof l.listA);
    std::memcpy(l.listB, k.listB, sizeof l.listB);
    std::memcpy(l.listC, k.listC, sizeof l.listC);
    if (l.buttons && k.buttons.size() == l.buttonCount) std::copy(k.buttons.begin(), k.buttons.end(), l.buttons);
  }
  // The walk, the presses of buttons that are up, the settle after an event, the camera's spin.
  m_WalkGoal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_WalkNearest = 0.0f;
  m_WalkStall = 0;
  if (!m_LeftDown) m_LeftOrigin = PressOrigin::World;
  if (!m_RightDown) m_RightOrigin = PressOrigin::World;
  m_TalkEndedByPress = false;
  m_SettleBegun = false;
  // The talk arrows blink from their first phase.
  m_LetterboxBlink = m_BubbleBlink = 1;
  m_YawSpeed = m_PitchSpeed = 0.0f;
  m_WalkSide = m_WalkForward = 0.0f;
  m_ZoomStep = 0.0f;
  m_EntryWaiting = false;
  m_BattleBox = -1;
  m_RefusedBattleBoxes.reset();
  // The battle's pictures of the last fight.
  std::fill(std::begin(m_TrailHistory), std::end(m_TrailHistory), 0.0f);
  m_TrailFrame = 0;
  std::fill(std::begin(m_TargetPulse), std::end(m_TargetPulse), 160);
  std::fill(std::begin(m_TargetPulseStep), std::end(m_TargetPulseStep), 5);
  // The menus' item icon and the picture the last menu visit took for a save.
  if (m_IconCache[1] >= 0) m_Engine.CloseTextureMenu(m_IconCache[1]);
  m_IconCache[0] = m_IconCache[1] = -1;
  m_SavePicture.clear();
}

void GameView::FreeRecords() {
  QUORVEX& e = m_Engine;
  // The actors go: nothing keeps their start any more.
  m_StartActors.clear();
  auto closeModel = [&](QUORVEXOBJ_V20*& m) {
    if (!m) return;
    if (m_EngineStarted) e.ReleaseSceneVB(m);
    e.Close(m);
    delete m;
    m = nullptr;
  };
  auto closeActor = [&](QUORVEXANI_V20*& a, bool release) {
    if (!a) return;
    if (a->model) {
      if (release && m_EngineStarted) e.ReleaseSceneVB(a->model);
      e.Close(a->model);
      delete a->model;
    }
    delete[] a->actionKeys;
    delete[] a->actionRates;
    delete a;
    a = nullptr;
  };
  closeModel(m_Scene);
  closeModel(m_TitlePath);
  for (auto*& a : m_Party) closeActor(a, true);
  for (auto*& a : m_Aura) closeActor(a, true);
  for (auto*& p : m_Prop) closeModel(p);
  for (auto*& a : m_Extra) closeActor(a, true);
  for (auto*& c : m_Chest) closeModel(c);
  for (auto*& a : m_EventDouble) closeActor(a, true);
  // NPC slots: meshes only for the slots in use (two during an event battle, else the scene's
  // loaded NPC models); every record is freed.
  int used = 0;
  if (m_GameData) {
    if (m_GameData->eventControl == 3) {
      used = 2;
    } else if (SCENE_DATA* s = SceneAt(*m_GameData, m_GameData->curScene())) {
      used = s->npcModelCount;
    }
  }
  for (int i = 0; i < kNpcSlots; ++i) closeActor(m_NpcSlot[i], i < used);
}

void GameView::DestroyWindow() {
  EndStep("view teardown");
  SetBattleSound(nullptr, nullptr);
  if (m_TornDown) return;
  m_TornDown = true;
  QUORVEX& e = m_Engine;
  ClipCursor(nullptr);
  if (m_EngineStarted) {
    e.CloseThread();
    EndStep("e.CloseThread()");
    e.DirectX_Input_Close();
    EndStep("e.DirectX_Input_Close()");
  }
  if (m_Walker) {
    delete[] m_Walker->first;
    delete[] m_Walker->second;
    delete m_Walker;
    m_Walker = nullptr;
  }
  // The editor's panels are destroyed by the editor.
  FreeRecords();
  EndStep("FreeRecords");
  if (m_EngineStarted) {
    for (int32_t& s : m_BattleTexture) {
      if (s >= 0) e.CloseTextureMenu(s);
      s = -1;
    }
    for (int32_t& s : m_UiTexture) {
      if (s >= 0) e.CloseTextureMenu(s);
      s = -1;
    }
    for (int32_t& s : m_SunTexture) {
      if (s >= 0) e.CloseTextureMenu(s);
      s = -1;
    }
    if (m_ShadowTexture >= 0) e.CloseTextureMenu(m_ShadowTexture);
    m_ShadowTexture = -1;
    for (int32_t& s : m_LoadingTexture) {
      if (s >= 0) e.CloseTextureMenu(s);
      s = -1;
    }
    if (m_IconCache[1] >= 0) e.CloseTextureMenu(m_IconCache[1]);
    m_IconCache[0] = m_IconCache[1] = -1;
    e.ReleaseSceneTexture();
    EndStep("e.ReleaseSceneTexture()");
    e.CloseSphere();
    EndStep("e.CloseSphere()");
    e.CloseBox();
    EndStep("e.CloseBox()");
    e.ReleaseMesh();
    EndStep("e.ReleaseMesh()");
    if (textplaces::MeasuringEngine() == &e) textplaces::SetMeasuringEngine(nullptr);
    e.Close();
    EndStep("e.Close()");
    if (m_SetGame.fullScreen == 1) e.CloseHook();
    m_EngineStarted = false;
  }
  ClipCursor(nullptr);
}

POINT GameView::GetCursorPoint() {
  if (m_PointerPinned) return m_PinnedPointer;
  return ViewPointOfScreen(m_Input->CursorPos());
}

void GameView::PinPointer(POINT screen) {
  m_PinnedPointer = ViewPointOfScreen(screen);
  m_PointerPinned = true;
}

void GameView::UnpinPointer() { m_PointerPinned = false; }

POINT GameView::ViewPointOfScreen(POINT p) {
  // Without a window (the tests' scripted cursor) the point is the view's already.
  if (!m_Window || !IsWindow(m_Window)) return p;
  ScreenToClient(m_Window, &p);
  if (m_Editor) {
    // Where a window of the editor's lies over the view the game sees no pointer: it is off the
    // view (no hover, no cursor drawn, nothing picked under a dialog).
    const bool overView =
        p.x >= m_ViewRect.left && p.x < m_ViewRect.right && p.y >= m_ViewRect.top && p.y < m_ViewRect.bottom;
    if (overView && EditorDrawingInstalled() && !EditorViewHasPointer(p.x, p.y)) return POINT{-1, -1};
    // The editor shows the view at its own size inside its window.
    p.x -= m_ViewRect.left;
    p.y -= m_ViewRect.top;
  } else {
    int x = p.x, y = p.y;
    if (qv::ClientToBackBuffer(qv::SdlWindowOf(m_Window), &x, &y)) p = POINT{x, y};
  }
  return p;
}

void GameView::SetCursorPoint(POINT p) {
  // The game moves the pointer: what it reads next is where it put it.
  m_PointerPinned = false;
  if (m_Window && IsWindow(m_Window)) {
    if (m_Editor) {
      p.x += m_ViewRect.left;
      p.y += m_ViewRect.top;
    } else {
      int x = p.x, y = p.y;
      if (qv::BackBufferToClient(qv::SdlWindowOf(m_Window), &x, &y)) p = POINT{x, y};
    }
    ClientToScreen(m_Window, &p);
  }
  m_Input->SetCursorPos(p);
}

// --- GameFileHost ---------------------------------------------------------------------------------

float GameView::EngineTimer() { return m_Engine.GetTimer(); }

void GameView::ResetEngineTickFlags() { std::memset(m_Engine.m_TimeFlag, 0, sizeof m_Engine.m_TimeFlag); }

bool GameView::FullScreenGame() { return m_SetGame.fullScreen == 1; }

void GameView::GetEngineCamera(VEC3* at, VEC3* eye, VEC3* up) {
  const QUORVEX& e = m_Engine;
  *at = VEC3{e.m_CameraAt.x, e.m_CameraAt.y, e.m_CameraAt.z};
  *eye = VEC3{e.m_CameraEye.x, e.m_CameraEye.y, e.m_CameraEye.z};
  *up = VEC3{e.m_CameraUp.x, e.m_CameraUp.y, e.m_CameraUp.z};
}

void GameView::SetEngineCamera(const VEC3& at, const VEC3& eye, const VEC3& up) {
  m_Engine.m_CameraAt = D3DXVECTOR3(at.x, at.y, at.z);
  m_Engine.m_CameraEye = D3DXVECTOR3(eye.x, eye.y, eye.z);
  m_Engine.m_CameraUp = D3DXVECTOR3(up.x, up.y, up.z);
}

void GameView::GetActor(int slot, ACTOR_STATE* out) {
  *out = ACTOR_STATE{};
  if (slot < 0 || slot > 3 || !m_Party[slot]) return;
  const QUORVEXANI_V20& a = *m_Party[slot];
  out->target = VEC3{a.target.x, a.target.y, a.target.z};
  out->previous = VEC3{a.prevPos.x, a.prevPos.y, a.prevPos.z};
  out->position = VEC3{a.pos.x, a.pos.y, a.pos.z};
  out->targetHeading = a.targetHeading;
  out->heading = a.heading;
  out->shownHeading = a.shownHeading;
}

void GameView::SetActor(int slot, const ACTOR_STATE& s) {
  if (slot < 0 || slot > 3 || !m_Party[slot]) return;
  QUORVEXANI_V20& a = *m_Party[slot];
  a.target = D3DXVECTOR3(s.target.x, s.target.y, s.target.z);
  a.prevPos = D3DXVECTOR3(s.previous.x, s.previous.y, s.previous.z);
  a.pos = D3DXVECTOR3(s.position.x, s.position.y, s.position.z);
  a.targetHeading = s.targetHeading;
  a.heading = s.heading;
  a.shownHeading = s.shownHeading;
}

void GameView::CursorPoint(int32_t* x, int32_t* y) {
  const POINT p = GetCursorPoint();
  *x = p.x;
  *y = p.y;
}

bool GameView::SavePicture(std::vector<uint8_t>* out) {
  if (m_SavePicture.empty()) return false;
  *out = m_SavePicture;
  return true;
}

void GameView::TakeSavePicture() {
  std::vector<uint8_t> picture;
  if (m_Engine.SaveDDS(&picture, 128, 128)) m_SavePicture = std::move(picture);
}
