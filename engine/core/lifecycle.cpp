// The engine object: construction, start-up, shutdown and the small settings.
#include <cstring>
#include <string>

#include "quorvex.h"
#include "win32/sysparams.h"

// Takes the engine object through its life. The constructor sets defaults and allocates the text
// fonts; Init sets many of the defaults again, builds the work arrays and only then starts
// Direct3D, and Close gives these resources back, with Direct3D last. Init releases the arrays of
// an earlier run before making new ones, and the destructor frees them if Close was not called.
// The small setters only store values, and those that Init also assigns are lost if set before it.
const int g_RenderListCapacity[RENDER_LIST_COUNT] = {1200, 1000, 1000, 1000, 20, 20};

QUORVEX::QUORVEX() {
  m_AviRecording = 0;
  m_MinMapTexture = nullptr;
  m_MinMapWidth = 0;
  m_MinMapHeight = 0;
  // Null means not allocated; FreeRenderLists tests it, so Init can call it before anything
  // exists.
  m_RenderLists = nullptr;
  m_ShadowChild = -1;
  m_CollisionChild = -1;
  m_FogColor = 0;
  m_FogStart = 0.0f;
  m_FogEnd = 1.0f;
  m_FogDensity = 0.0f;
  m_Lighting = 0;
  m_Env = 0;
  m_CameraUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  m_CameraEye = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  m_CameraAt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_PickNear = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_CameraAngle[0] = m_CameraAngle[1] = m_CameraAngle[2] = 0.0f;
  std::memset(m_TimeFlag, 0, sizeof(m_TimeFlag));
  m_FrameKey = 0;
  m_CameraZoom = 0.0f;
  std::memset(m_GamePath, 0, sizeof(m_GamePath));
  std::memset(m_TexturePath, 0, sizeof(m_TexturePath));
  m_Run = 0;
  m_FogMode = 0;
  m_AniHold[0] = m_AniHold[1] = 1;
  m_ViewRange = 20000.0f;
  m_AviFullFrame = 1;
  m_PickPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_FaceCount = 0;
  m_TextureCount = 0;
  m_TextureBytes = 0;
  m_Dot3 = 1;
  m_NoLOD = 1;
  std::memset(m_JoyButton, 0, sizeof(m_JoyButton));
  std::memset(m_JoyAxis, 0, sizeof(m_JoyAxis));
  std::memset(m_JoyMoved, 0, sizeof(m_JoyMoved));

  std::memset(&m_GameSettings, 0, sizeof(m_GameSettings));
  m_AppWindow = nullptr;
  m_AppFocusWindow = nullptr;
  // Init replaces this with the real setting and Close writes it back, so a Close without Init
  // would switch the screen saver on.
  m_ScreenSaverActive = TRUE;
  std::strcpy(m_FontName, "Broadway BT");
  m_FontSize = 18;
  m_TextFont[0] = new TEXTURE_FONT("Broadway BT", 18, TEXTURE_FONT_BOLD);
  m_TextFont[1] = new TEXTURE_FONT("Arial", 12, TEXTURE_FONT_BOLD);
  m_TextFont[2] = new TEXTURE_FONT("Arial", 8, TEXTURE_FONT_BOLD);
  for (int i = 0; i < DX_FONT_COUNT; ++i) {
    m_GdiFont[i] = nullptr;
    m_DxFont[i] = nullptr;
  }
  std::memset(m_StateSave0, 0, sizeof(m_StateSave0));
  std::memset(m_StateSave1, 0, sizeof(m_StateSave1));
  std::memset(m_StateSave2, 0, sizeof(m_StateSave2));
  m_NearPlane = 0.1f;
  m_FarPlane = 25000.0f;
  m_FogFormula = 3;
  m_TableFog = 0;
  m_HasDot3 = 0;
  m_HasCubeMap = 0;
  m_ZBufferMode = 0;
  m_CameraBaseUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  m_CameraOffset = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  m_RenderMode = 0;
  m_NormalAmplitude = 30.0f;
  m_NormalChannel = 0;
  m_LODMode = 1;
  m_LODPercent = 100;
  m_DrawMode = 1;
  m_DrawAll = 0;
  m_NoClear = 0;
  m_DepthOfField = 0;
  m_ReleaseVer = FALSE;
  m_UseDDS = FALSE;
  m_FrameKeyRate = 30;
  m_FrameKeyTime = 0.0f;
  m_FlipTime = 0.0f;
  m_FaceIndex = nullptr;
  m_BackSurface = nullptr;
  m_WorkSurface = nullptr;
  m_WorkBuffer = nullptr;
  m_BlurTexture = nullptr;
  m_SavedTarget = nullptr;
  m_SavedDepth = nullptr;
  m_WaterTable = nullptr;
  std::memset(m_WaterStorage, 0, sizeof(m_WaterStorage));
  m_Dot3Shader = 0;
}

// Does not call Close: the screen saver setting and the AVI library are given back there, so a
// program that has run Init must call Close itself.
QUORVEX::~QUORVEX() {
  for (TEXTURE_FONT*& font : m_TextFont) {
    delete font;
    font = nullptr;
  }
  for (int i = 0; i < DX_FONT_COUNT; ++i) {
    if (m_GdiFont[i]) DeleteObject(m_GdiFont[i]);
    m_GdiFont[i] = nullptr;
    if (m_DxFont[i]) m_DxFont[i]->Release();
    m_DxFont[i] = nullptr;
  }
  delete[] m_HeightMap;
  m_HeightMap = nullptr;
  // Work arrays of an object that was never closed.
  FreeRenderLists();
  delete[] m_FaceIndex;
  m_FaceIndex = nullptr;
  FreeMeshPools();
}

void QUORVEX::FreeRenderLists() {
  if (!m_RenderLists) return;
  // The item arrays go first, because their pointers live in the array deleted after them.
  for (int i = RENDER_LIST_COUNT - 1; i >= 0; --i) {
    delete[] m_RenderLists[i].items;
    m_RenderLists[i].items = nullptr;
  }
  delete[] m_RenderLists;
  m_RenderLists = nullptr;
}

// Returns false only when InitDirectX fails. By then the screen saver is off and the work arrays
// exist, so Close is still needed after a failure.
bool QUORVEX::Init(HINSTANCE instance, HWND window, HWND focusWindow, SET_GAME settings,
                   CRect rect, int unused) {
  (void)rect;
  (void)unused;
  EmptyEngineLog();
  const std::string rule(83, '=');
  WriteEngineLog(rule.c_str());
  WriteEngineLog("Quorvex Engine v1.0");
  WriteEngineLog(rule.c_str());
  WriteEngineLog(" ");
  WriteEngineLog(" ");

  // The screen saver is held off for this process only; Close gives it back.
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &m_ScreenSaverActive, 0);
  // The old setting has to be read before this line, or Close would restore FALSE.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);

  m_AviRecording = 0;
  // Both music channels start empty.
  for (int channel = 0; channel < 2; ++channel) {
    CloseMP3(channel);
    m_Mp3[channel].name[0] = L'\0';
  }

  InitSinTable();
  ClearFind();

  delete[] m_FaceIndex;
  m_FaceIndex = new WORD[65535]();

  // The archive channels start empty.
  for (ABSORB& channel : m_Absorb) {
    CloseABS(channel);
    channel.entry[0] = '\0';
    channel.folder[0] = '\0';
    channel.entrySize = 0;
    channel.sizeTableOffset = 0;
    channel.dataOffset = 0;
    channel.entryOffset = 0;
    channel.buffer = nullptr;
  }

  std::memset(m_TimeFlag, 0, sizeof(m_TimeFlag));

  FreeRenderLists();
  m_RenderLists = new RENDER_LIST[RENDER_LIST_COUNT];
  for (int i = 0; i < RENDER_LIST_COUNT; ++i) {
    m_RenderLists[i].stamp = 0;
    m_RenderLists[i].count = 0;
    // Fixed capacities, 1200 + 3 * 1000 + 2 * 20 = 4240 items in all; nothing here grows a list,
    // so code that fills one must keep its count within that list's capacity.
    m_RenderLists[i].items = new RENDER_ITEM[g_RenderListCapacity[i]];
    for (int k = 0; k < g_RenderListCapacity[i]; ++k) {
      RENDER_ITEM& item = m_RenderLists[i].items[k];
      std::memset(static_cast<void*>(&item), 0, sizeof(item));
      item.hidden = 0;
      item.boxMax.x = 1.0f;
      item.boxMax.y = 1.0f;
    }
  }

  // The mesh pools and the shared buffers start empty.
  FreeMeshPools();

  m_ShadowChild = -1;
  m_CollisionChild = -1;
  // InitDirectX below gets this member, not the parameter, so the copy must come first.
  m_GameSettings = settings;
  m_AviFullFrame = 1;
  m_BlurTexture = nullptr;
  m_SkyCube = nullptr;
  m_FrameKey = 0;
  m_AniHold[0] = m_AniHold[1] = 1;
  m_FrameKeyRate = 30;
  m_FogMode = 0;
  // Texture loading: A8R8G8B8 (the loader maps every index above 6 to it) and a black colour key.
  m_TextureFormat = D3DFMT_A8R8G8B8;
  m_ColorKey = 0xFF000000;
  m_AniCamera = -1;
  m_AniCameraChild = -1;

  WriteEngineLog("[ DirectX ]");

  m_FogColor = 0;
  m_ViewRange = 20000.0f;
  m_FarPlane = 25000.0f;
  m_NearPlane = 0.1f;
  m_RenderMode = 0;
  m_Dot3 = 1;
  m_NormalAmplitude = 30.0f;
  m_NormalChannel = 0;
  m_NoLOD = 1;
  m_LODMode = 1;
  m_LODPercent = 100;
  m_DrawMode = 1;
  m_DrawAll = 0;
  m_NoClear = 0;
  m_DepthOfField = 0;
  m_UseDepthBuffer = 1;
  m_MinDepthBits = 16;
  m_MinStencilBits = 4;

  m_Window = window;
  m_AppWindow = window;
  m_FocusWindow = focusWindow;
  m_AppFocusWindow = focusWindow;

  // Render state, AVI and fonts are set up only once this has succeeded.
  if (!InitDirectX(m_GameSettings, instance)) return false;
  InitRenderState();
  AVIFileInit();

  for (MESH_RECORD& m : m_Meshes) m.vbIndex = -1;
  WriteEngineLog("[ Init Font ]");
  InitFont();
  return true;
}

void QUORVEX::Close() {
  // When setting, the flag travels in the second argument, whereas reading it in Init used the
  // third.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(m_ScreenSaverActive), nullptr,
                        0);
  WriteEngineLog("------- 關閉 BSP 樹 --------");
  CloseBSP(m_BSPRoot);
  m_BSPRoot = nullptr;
  WriteEngineLog("------- 關閉 AVI --------");
  AVIFileExit();
  WriteEngineLog("------- 關閉 模糊特效 --------");
  CloseAmorphous();
  ReleaseSavedTarget();
  for (ABSORB& channel : m_Absorb) CloseABS(channel);
  // Bare slots no record owns (user-interface images) are given back before the device goes.
  for (int i = 0; i < TEXTURE_POOL_SIZE; ++i) ReleaseSlot(i);
  WriteEngineLog("------- 關閉 暫時性記錄需要 Render 場景 --------");
  FreeRenderLists();
  delete[] m_FaceIndex;
  m_FaceIndex = nullptr;
  CloseSinTable();
  WriteEngineLog("------- 關閉 m_Run --------");
  m_Run = 0;
  CloseFont();
  for (int channel = 0; channel < 2; ++channel) CloseMP3(channel);
  CleanupEnvironment();
  if (m_Direct3D) {
    // Direct3D made without a device (a failed start) is released here as well.
    m_Direct3D->Release();
    m_Direct3D = nullptr;
  }
  // The window belongs to the program, which destroys it; the engine only forgets it, so a
  // second Close (or the program's own teardown) never destroys it twice.
  m_Window = nullptr;
  m_FocusWindow = nullptr;
  m_AppWindow = nullptr;
  m_AppFocusWindow = nullptr;
  WriteEngineLog("------- 關閉 Quorvex() ok --------");
}

// Does nothing without a device, so it must run while m_Device is still set. The pointers released
// here are nulled, so a later call skips them.
void QUORVEX::ReleaseMesh() {
  if (!m_Device) return;
  WriteEngineLog("Close Texture");
  // The second bound stops the loop at the pool's end even if the count is larger.
  for (int i = 0; i < m_TextureRecordCount && i < TEXTURE_POOL_SIZE; ++i) CloseTexture(i);
  WriteEngineLog("Release VertexBuffer");
  ReleaseMeshRecords();
  CloseWater();
  CloseMinMap();
  CloseSkyCube();
  if (m_BlurTexture) {
    m_BlurTexture->Release();
    m_BlurTexture = nullptr;
  }
  if (m_WorkSurface) {
    m_WorkSurface->Release();
    m_WorkSurface = nullptr;
  }
  if (m_BackSurface) {
    m_BackSurface->Release();
    m_BackSurface = nullptr;
  }
  ReleaseSharedMeshBuffers();
  m_TextureRecordCount = 0;
}

// Narrower than ReleaseMesh: it makes no call for the water, the minimap, the sky cube or the
// shared buffers, and it does not test for a device.
void QUORVEX::ReleaseMeshTexture() {
  ReleaseMeshRecords();
  for (int i = 0; i < m_TextureRecordCount && i < TEXTURE_POOL_SIZE; ++i) CloseTexture(i);
  m_TextureRecordCount = 0;
}

// The buffer is static, so the pointer stays valid after the call; every caller gets the same one,
// and a write through it changes what later calls return.
char* QUORVEX::GetVer() {
  static char version[] = "Engine 2003.05.22";
  return version;
}

void QUORVEX::SetReleaseVer(bool release) { m_ReleaseVer = release ? TRUE : FALSE; }

void QUORVEX::SetDDS(bool dds) { m_UseDDS = dds ? TRUE : FALSE; }

// Only mode 2 clears m_NoLOD. Init resets all five values, so call this after Init.
void QUORVEX::SetRender(int mode, int dot3, float amplitude, int channel) {
  m_RenderMode = mode;
  m_Dot3 = dot3;
  m_NormalAmplitude = amplitude;
  m_NormalChannel = channel;
  m_NoLOD = mode == 2 ? 0 : 1;
}

bool QUORVEX::Open() { return true; }

// No reference is added, so the caller must not Release the pointer it gets.
IDirect3DDevice8* QUORVEX::GetD3DDevice8() { return m_Device; }

void QUORVEX::SetD3DDevice8(IDirect3DDevice8* device) { m_Device = device; }

// Takes the view-space point (1/_11, -1/_22, 2), with _11 and _22 from the projection, into world
// space. The result is therefore not the eye position itself, which is the fourth row of inv. With
// both matrices identity, as without a device, it is (1, -1, 2). The projection's _11 and _22 must
// not be zero.
D3DXVECTOR3 QUORVEX::GetViewPos() {
  D3DXMATRIX view;
  D3DXMATRIX proj;
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&proj);
  if (m_Device) {
    m_Device->GetTransform(D3DTS_VIEW, &view);
    m_Device->GetTransform(D3DTS_PROJECTION, &proj);
  }
  D3DXMATRIX inv;
  D3DXMatrixInverse(&inv, nullptr, &view);
  const float vx = 1.0f / proj._11;
  const float vy = -1.0f / proj._22;
  const float vz = 2.0f;
  // Row vector times matrix; the fourth row is added once, because this is a point and not a
  // direction.
  return D3DXVECTOR3(vx * inv._11 + vy * inv._21 + vz * inv._31 + inv._41,
                     vx * inv._12 + vy * inv._22 + vz * inv._32 + inv._42,
                     vx * inv._13 + vy * inv._23 + vz * inv._33 + inv._43);
}

// Reports m_HasDot3, not the m_Dot3 choice made through SetRender; it is false after construction.
bool QUORVEX::IsDot3() { return m_HasDot3 != 0; }

bool QUORVEX::IsCubeMap() { return m_HasCubeMap != 0; }
