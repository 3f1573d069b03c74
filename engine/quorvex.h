// The engine's one public header: QUORVEX, RENDER_FRAMEWORK and the engine's records.
//
// The program reads and writes a fixed list of QUORVEX's public data members directly, so the
// order of those members below is part of the library's interface.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "win32/le_io.h"
#include "win32/types.h"
#include "win32/gdi.h"
#include "win32/window.h"
#include "input/dinput.h"
#include "win32/sysinfo.h"
#include "d3d8/d3d8.h"
#include "d3dx8/d3dx8math.h"
#include "d3dx8/d3dx8font.h"
#include "mfc/afx.h"

#define QUORVEX_API __attribute__((visibility("default")))

// ------------------------------------------------------------------------------------------------
// Timer and engine log (process-wide)
// ------------------------------------------------------------------------------------------------

// Commands of ControlTimer.
enum TIMER_COMMAND {
  TIMER_RESET = 0,
  TIMER_START = 1,
  TIMER_STOP = 2,
  TIMER_ADVANCE = 3,
  TIMER_GETABSOLUTETIME = 4,
  TIMER_GETAPPTIME = 5,
  TIMER_GETELAPSEDTIME = 6,
};

// The engine's one timer, in seconds. Thread-safe.
QUORVEX_API float ControlTimer(DWORD command);

// Appends one line to "Quorvex Engine.txt" in the working directory.
QUORVEX_API void WriteEngineLog(CString text);
// Empties the engine log.
QUORVEX_API void EmptyEngineLog();

// ------------------------------------------------------------------------------------------------
// Display settings
// ------------------------------------------------------------------------------------------------

struct SET_GAME {
  int width;
  int height;
  int colorBits;     // 16, 24 or 32
  int stencilBits;   // 0, 1, 4 or 8
  int fullScreen;    // 1 full screen, 0 windowed
};
static_assert(sizeof(SET_GAME) == 20, "SET_GAME is five 32-bit fields");

// ------------------------------------------------------------------------------------------------
// Framework helpers: text font, camera record, material, cube-map views, device cursor
// ------------------------------------------------------------------------------------------------

// Pre-transformed textured vertex of the framework text and the 2-D primitives.
struct SCREEN_TEX_VERTEX {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
#define D3DFVF_SCREEN_TEX_VERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)
static_assert(sizeof(SCREEN_TEX_VERTEX) == 28, "SCREEN_TEX_VERTEX image");

// Text-font flags.
#define TEXTURE_FONT_BOLD 0x0001
#define TEXTURE_FONT_ITALIC 0x0002
#define TEXTURE_FONT_ZENABLE 0x0004
// DrawString flag: linear filtering.
#define TEXTURE_FONT_FILTERED 0x0004

class QUORVEX_API TEXTURE_FONT {
 public:
  TEXTURE_FONT(const char* faceName, DWORD size, DWORD flags = 0);
  ~TEXTURE_FONT();
  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  HRESULT DeleteDeviceObjects();
  HRESULT DrawString(float x, float y, DWORD color, const char* text, DWORD flags = 0);

  char m_FaceName[80];
  DWORD m_Size;
  DWORD m_Flags;
  IDirect3DDevice8* m_Device;
  IDirect3DTexture8* m_Texture;
  IDirect3DVertexBuffer8* m_VertexBuffer;
  DWORD m_TexWidth;
  DWORD m_TexHeight;
  float m_TextScale;
  float m_TexCoords[128 - 32][4];
  DWORD m_SavedStateBlock;
  DWORD m_DrawStateBlock;
};

class QUORVEX_API VIEW_CAMERA {
 public:
  VIEW_CAMERA();
  void SetViewVectors(D3DXVECTOR3 eye, D3DXVECTOR3 lookAt, D3DXVECTOR3 up);
  void SetProjection(float fov, float aspect, float nearPlane, float farPlane);

  D3DXVECTOR3 m_Eye;
  D3DXVECTOR3 m_LookAt;
  D3DXVECTOR3 m_Up;
  D3DXVECTOR3 m_View;
  D3DXVECTOR3 m_Cross;
  D3DXMATRIX m_ViewMatrix;
  D3DXMATRIX m_BillboardMatrix;
  float m_Fov;
  float m_Aspect;
  float m_NearPlane;
  float m_FarPlane;
  D3DXMATRIX m_ProjMatrix;
};

QUORVEX_API void InitMaterial(D3DMATERIAL8& material, float r, float g, float b, float a);
QUORVEX_API D3DXMATRIX GetCubeMapViewMatrix(DWORD face);
QUORVEX_API HRESULT SetDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, bool addMark);

// ------------------------------------------------------------------------------------------------
// Fast-scene render lists
// ------------------------------------------------------------------------------------------------

enum FAST_LIST {
  FAST_OPAQUE = 0,
  FAST_ALPHA = 1,
  FAST_DOF_OPAQUE = 2,
  FAST_DOF_ALPHA = 3,
  FAST_SKY_OPAQUE = 4,
  FAST_SKY_ALPHA = 5,
  FAST_HIDDEN = 99,
};

struct RENDER_ITEM {
  int32_t subset;
  int32_t child;
  int32_t material;
  int32_t mesh;
  int32_t texture;
  BYTE hidden;
  D3DXVECTOR3 boxMax;
  D3DXVECTOR3 boxMin;
  D3DXMATRIX world;
};

struct RENDER_LIST {
  int32_t stamp;
  int32_t count;
  RENDER_ITEM* items;
};

#define RENDER_LIST_COUNT 6
extern QUORVEX_API const int g_RenderListCapacity[RENDER_LIST_COUNT];

// ------------------------------------------------------------------------------------------------
// Engine records
// ------------------------------------------------------------------------------------------------
// ===================================================================================================
// Records: model files (.qve, .qva, the older export), archives (.abs)
//
// In memory the records hold 64-bit pointers; the files keep the byte images given by the *_SIZE
// constants below, written field by field in file order (never by copying a record's memory).
// Every array a reader hangs off a record is allocated with new[] and released by Close/CloseMax.
// ===================================================================================================

// Byte images of the model files.
constexpr int QVE_MAGIC_SIZE = 100;
constexpr int QVE_HEADER_SIZE = 262;    // model header (magic included)
constexpr int QVE_CHILD_SIZE = 236;     // fixed part of a child block
constexpr int QVE_LIGHT_SIZE = 108;     // fixed part of a light block
constexpr int QVE_CAMERA_SIZE = 108;    // fixed part of a camera block
constexpr int QVE_MATERIAL_SIZE = 340;  // fixed part of a material block
constexpr int QVE_VERTEX_SIZE = 40;     // one model vertex
constexpr int QVE_MATRIX_SIZE = 64;
constexpr int QVE_LIGHT_PARAMS = 31;    // floats per light key
constexpr int MAX_HEADER_SIZE = 93;     // older export: header
constexpr int MAX_CHILD_SIZE = 72;      // older export: fixed part of a child
constexpr int ABS_NAME_SIZE = 40;       // archive entry name field
constexpr int BMP_FILE_HEADER_SIZE = 14;
constexpr int BMP_INFO_HEADER_SIZE = 40;

// The magic written by Save into the first 11 bytes of the model's magic field.
#define QUORVEX_MAGIC "Quorvex01a"

// Transparency mode of a material.
enum ALPHA_TYPE : int32_t {
  ALPHA_NONE = 0,
  ALPHA_BLEND = 1,
  ALPHA_SCREEN = 2,
  ALPHA_HALF = 3,
  ALPHA_SCREEN_ENV = 4,
  ALPHA_BLEND_LIT = 5,
  ALPHA_SCREEN_LIT = 6,
  ALPHA_HALF_LIT = 7,
  ALPHA_SCREEN_ENV_LIT = 8,
  ALPHA_INVERSE = 9,
  ALPHA_HALF_FIXED = 100,  // 100 to 108
  ALPHA_HALF_FIXED_LAST = 108,
};

// One model vertex, 40 bytes: position, normal, texture coordinates, the subset number the vertex
// belongs to, ARGB colour.
struct MODEL_VERTEX {
  D3DXVECTOR3 pos;
  D3DXVECTOR3 normal;
  float u, v;
  int32_t subset;
  DWORD color;
};
static_assert(sizeof(MODEL_VERTEX) == QVE_VERTEX_SIZE, "model vertex image");

struct ATT_AVI;  // a model's screen-movie table (video textures)

// One child mesh of a model. Child offsets in the comments are those of the file's child block.
struct CHILD_V20 {
  int32_t word0;             // carried (0)
  int32_t meshIndex;         // mesh record, -1 when none (4; rewritten by mesh creation)
  int32_t* keyMeshes;        // run time only: per-key mesh records of an animated child
  char name[50];             // (8) first characters give the child's role: + - < ! # $ %
  char name2[50];            // (58)
  int32_t word108;           // carried (108)
  int32_t faceCount;         // (112)
  int32_t vertexCount;       // V (116): vertices stored when the child has no subsets
  int32_t renderVertexCount; // V' (120): vertices stored when it has subsets; morph row size
  int32_t lodCount;          // (124)
  int32_t subsetCount;       // S (128)
  float radius;              // (132)
  D3DXVECTOR3 boxMax;          // (136)
  D3DXVECTOR3 boxMin;          // (148)
  int32_t neverCulled;       // (160)
  int32_t matrixMode;        // (164) 0 one matrix, 1 per key, 2 per key plus morph positions
  int32_t morphFrames;       // (168)
  int32_t ownKeyCount;       // (172)
  int32_t facingMode;        // (176)
  int32_t mapFlag;           // (180)
  int32_t word184;           // carried (184)
  float color[4];            // (188)
  int32_t drawn;             // (204)
  int32_t words208[3];       // carried (208)
  int32_t afterImage;        // (220)
  int32_t afterImageFirst;   // (224)
  int32_t afterImageLast;    // (228)
  int32_t shadowProxy;       // (232)
  int32_t* subsets;          // S material indices
  int32_t* subsetAux;        // not in the file
  D3DXMATRIX* matrices;       // one, or keyCount
  MODEL_VERTEX* vertices;    // V or V'
  D3DXVECTOR3* morph;          // morphFrames frames of V' positions
  WORD (*faces)[3];          // faceCount faces
  WORD* lodMap;              // lodCount entries
};

// One light of a model.
struct LIGHT_V20 {
  char name[50];
  char name2[50];
  int32_t type;                     // carried: 1 point, 2 directional, 3 spot
  int32_t keyCount;                 // carried
  float (*params)[QVE_LIGHT_PARAMS];  // keyCount records of 31 floats
  D3DXMATRIX* matrices;              // keyCount matrices
};

// One camera of a model.
struct CAMERA_V20 {
  char name[50];
  char target[50];  // the child it looks at
  int32_t words[2];  // carried
  D3DXMATRIX* matrices;  // keyCount matrices
};

// One material of a model. Offsets are those of the file's material block.
struct TEXTURE_V20 {
  char name[50];          // (0)
  int32_t word50;         // carried (50)
  int32_t alphaType;      // (54) ALPHA_TYPE
  int32_t fade;           // (58)
  int32_t fadeFirst;      // (62)
  int32_t fadeLast;       // (66)
  int32_t untextured;     // (70)
  int32_t word74;         // carried (74)
  int32_t uvMode;         // (78)
  float uSpeed, vSpeed, uvPhase, uTravel, vTravel;  // (82)
  int32_t words102[5];    // carried (102)
  int32_t texWidth, texHeight, texBits, texFormat;  // (122)
  char folder[100];       // (138)
  char file[50];          // (238)
  float ambient[3];       // (288) colour block
  float diffuse[3];
  float specular[3];
  float emissive[3];
  float power;
  float* alphaTrack;      // keyCount floats when alphaType > 0 or fade == 1, else one
};

// A loaded static model or scene. Offsets are those of the file header.
struct QUORVEXOBJ_V20 {
  char magic[QVE_MAGIC_SIZE];  // (0) kept as read
  char name[50];               // (100)
  int32_t word150;             // carried (150)
  int32_t startKey;            // (154)
  int32_t keyCount;            // F (158)
  int32_t keysPerSecond;       // (162)
  float stepTime;              // (166)
  int32_t childCount;          // C (170)
  int32_t lightCount;          // L (174)
  int32_t cameraCount;         // K (178)
  int32_t materialCount;       // M (182)
  int32_t word186;             // carried (186)
  float extent;                // (190)
  D3DXVECTOR3 boxMax;            // (194)
  D3DXVECTOR3 boxMin;            // (206)
  int32_t words218[4];         // carried (218)
  int32_t curKey;              // (238: stored after the next word)
  int32_t word234;             // carried (234)
  int32_t words242[5];         // carried (242)
  CHILD_V20* children;
  LIGHT_V20* lights;
  CAMERA_V20* cameras;
  TEXTURE_V20* materials;
  ATT_AVI* attAvi;             // not owned; the readers set it to null, Close leaves it
};

// A loaded animated model: the action table and the action and movement state around its body.
struct QUORVEXANI_V20 {
  char name[32];          // kept by the game
  int32_t actionCount;    // A
  WORD* actionKeys;       // A key counts
  BYTE* actionRates;      // A key rates (keys per second)
  BYTE curAction;
  BYTE playAction;
  BYTE nextAction;
  BYTE switchDelay;
  WORD blendFromKey;
  WORD blendToKey;
  BYTE actionFlag;        // 1 when read starting on a given action
  BYTE gameState[11];     // kept by the game; the readers clear bytes 0 to 4
  int32_t aniState[2];    // animation state words
  int32_t loopFlag;       // kept by the game
  float stepTime;
  WORD actionStart;
  WORD actionEnd;
  D3DXVECTOR3 prevPos;
  D3DXVECTOR3 pos;
  D3DXVECTOR3 target;
  float speed;
  int32_t gameWords[2];   // kept by the game
  int32_t gameWord;       // kept by the game
  float heading;
  float shownHeading;
  float targetHeading;
  float turnProgress;
  int32_t onGround;       // kept by the game
  QUORVEXOBJ_V20* model;  // set by the caller, not owned
};

// The reader state of one archive file.
struct ABSORB {
  qv::LeReader file;               // the archive while a channel keeps it open
  std::vector<std::string> names;  // the entry names of the open archive
  std::vector<DWORD> sizes;        // the entry sizes
  int32_t count = 0;               // n
  char archive[64] = {};
  char entry[64] = {};
  char folder[1024] = {};
  int32_t entrySize = 0;           // left unchanged when the entry is absent
  DWORD sizeTableOffset = 0;       // 4 + 40n
  DWORD dataOffset = 0;            // 4 + 44n
  DWORD entryOffset = 0;           // relative to dataOffset
  BYTE* buffer = nullptr;          // ReadABSToMemory's block (new[]; the caller delete[]s it)
};

// Archive channels of the engine object.
constexpr int ABS_CHANNEL_TEXTURE = 0;  // "texture.abs"
constexpr int ABS_CHANNEL_MENU = 1;     // "menu.abs"
constexpr int ABS_CHANNEL_ICON = 2;     // "icon.abs"
constexpr int ABS_CHANNEL_COUNT = 3;

// ===================================================================================================
// End of the model and archive records
// ===================================================================================================

// ------------------------------------------------------------------------------------------------
// The Direct3D application framework
// ------------------------------------------------------------------------------------------------

struct MODE_RECORD {
  UINT width;
  UINT height;
  D3DFORMAT format;
  DWORD behavior;             // D3DCREATE vertex-processing flags
  D3DFORMAT depthStencilFormat;
};

#define MAX_MODES_PER_DEVICE 150
#define MAX_DEVICES_PER_ADAPTER 5
#define MAX_ADAPTERS 10

struct DEVICE_RECORD {
  D3DDEVTYPE deviceType;
  D3DCAPS8 caps;
  const char* name;
  BOOL canDoWindowed;
  DWORD modeCount;
  MODE_RECORD modes[MAX_MODES_PER_DEVICE];
  DWORD currentMode;
  BOOL windowed;
  D3DMULTISAMPLE_TYPE windowedMultiSample;
  D3DMULTISAMPLE_TYPE fullscreenMultiSample;
};

struct ADAPTER_RECORD {
  D3DADAPTER_IDENTIFIER8 identifier;
  D3DDISPLAYMODE desktopMode;
  DWORD deviceCount;
  DEVICE_RECORD devices[MAX_DEVICES_PER_ADAPTER];
  DWORD currentDevice;
};

// Framework error codes.
#define D3DAPPERR_NODIRECT3D 0x82000001
#define D3DAPPERR_NOWINDOW 0x82000002
#define D3DAPPERR_NOCOMPATIBLEDEVICES 0x82000003
#define D3DAPPERR_NOWINDOWABLEDEVICES 0x82000004
#define D3DAPPERR_NOHARDWAREDEVICE 0x82000005
#define D3DAPPERR_HALNOTCOMPATIBLE 0x82000006
#define D3DAPPERR_NOWINDOWEDHAL 0x82000007
#define D3DAPPERR_NODESKTOPHAL 0x82000008
#define D3DAPPERR_NOHALTHISMODE 0x82000009
#define D3DAPPERR_NONZEROREFCOUNT 0x8200000A
#define D3DAPPERR_MEDIANOTFOUND 0x8200000B
#define D3DAPPERR_RESIZEFAILED 0x8200000C
#define D3DAPPERR_NULLREFDEVICE 0x8200000D

// Kinds of ShowFrameworkError.
enum APPMSGTYPE { MSG_NONE = 0, MSGERR_APPMUSTEXIT = 1, MSGWARN_SWITCHEDTOREF = 2 };

class QUORVEX_API RENDER_FRAMEWORK {
 public:
  RENDER_FRAMEWORK();
  ~RENDER_FRAMEWORK();

  // Virtual operations, in slot order.
  virtual HRESULT ApplyWindowStyle();
  virtual HRESULT ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format);
  virtual HRESULT InitScene();
  virtual HRESULT InitDeviceObjects();
  virtual HRESULT RestoreDeviceObjects();
  virtual HRESULT FrameMove();
  virtual HRESULT DrawScene();
  virtual HRESULT InvalidateDeviceObjects();
  virtual HRESULT DeleteDeviceObjects();
  virtual HRESULT FinalCleanup();
  virtual HRESULT CreateApp(HINSTANCE instance);
  virtual INT RunLoop();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void PauseApp(bool pause);

  HRESULT EnumerateDevices();
  static int CompareModes(const void* a, const void* b);
  BOOL PickDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT targetFormat,
                              D3DFORMAT* depthStencilFormat);
  HRESULT InitEnvironment();
  HRESULT ResetEnvironment();
  HRESULT SwitchFullScreen();
  HRESULT ForceWindowMode();
  void CleanupEnvironment();
  HRESULT ShowFrameworkError(HRESULT code, DWORD kind);

  ADAPTER_RECORD m_Adapters[MAX_ADAPTERS];
  DWORD m_AdapterCount;
  DWORD m_CurrentAdapter;
  int m_Windowed;
  int m_Active;
  int m_Ready;
  int m_HasFocus;
  int m_FrameMoving;
  int m_SingleStep;
  D3DPRESENT_PARAMETERS m_PresentParams;
  HWND m_Window;
  HWND m_FocusWindow;
  HMENU m_SavedMenu;
  IDirect3D8* m_Direct3D;
  IDirect3DDevice8* m_Device;
  D3DCAPS8 m_DeviceCaps;
  D3DSURFACE_DESC m_BackBufferDesc;
  DWORD m_CreateFlags;
  DWORD m_WindowStyle;
  RECT m_WindowBounds;
  RECT m_ClientRect;
  float m_Time;
  float m_ElapsedTime;
  float m_FPS;
  char m_DeviceStats[90];
  char m_FrameStats[90];
  const char* m_WindowTitle;
  int m_UseDepthBuffer;
  DWORD m_MinDepthBits;
  DWORD m_MinStencilBits;
  DWORD m_CreationWidth;
  DWORD m_CreationHeight;
  int m_ShowCursorWhenFullscreen;
  int m_ClipCursorWhenFullscreen;

  // ===============================================================================================
  // The framework's own shell: window, message loop, frame statistics, device dialog
  // ===============================================================================================
  static LRESULT StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HRESULT RenderEnvironmentFrame();
  HRESULT ChooseNewDevice();
  // The device-selection dialog's procedure (the framework object is the init parameter).
  static INT_PTR DeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // ===============================================================================================
  // End of the framework's own shell
  // ===============================================================================================

};

// The one framework object (the last constructed wins) and the pause nesting count.
extern QUORVEX_API RENDER_FRAMEWORK* g_Framework;
extern QUORVEX_API int g_PauseCount;
// Set when a fatal framework error asks the window to close; the program's loop reads it.
extern QUORVEX_API int g_FrameworkCloseRequested;

// ------------------------------------------------------------------------------------------------
// The engine object
// ------------------------------------------------------------------------------------------------

// ===============================================================================================
// Input, worker thread and system information: process-wide state and types
// ===============================================================================================
// The operating-system family.
enum OS_TYPE : int32_t {
  OS_UNKNOWN = 0,
  OS_WIN95 = 1,
  OS_WIN95_OSR2 = 2,
  OS_WIN98 = 3,
  OS_NT3 = 4,
  OS_NT4 = 5,
  OS_NT5 = 6,
  OS_WIN32S = 7,
};
// The family of a version record (platform id, major, minor and build number).
QUORVEX_API OS_TYPE OsTypeOf(const OSVERSIONINFOA& version);

extern QUORVEX_API LPDIRECTINPUT8 g_DirectInput;
extern QUORVEX_API LPDIRECTINPUTDEVICE8 g_Keyboard;
extern QUORVEX_API LPDIRECTINPUTDEVICE8 g_Joystick;

// The worker's state. Written under the worker's lock; atomics so that either thread may read.
extern QUORVEX_API std::atomic<BYTE> g_ThreadRun;
extern QUORVEX_API std::atomic<int> g_ThreadMode;
extern QUORVEX_API std::atomic<int> g_ThreadStep;
extern QUORVEX_API std::atomic<float> g_ThreadStarted;
// ===============================================================================================
// End of input, worker thread and system information: process-wide state and types
// ===============================================================================================

#define TEXT_FONT_COUNT 3
#define DX_FONT_COUNT 4
#define PRESET0_STATES 4
#define PRESET1_STATES 12
#define PRESET2_STATES 16

struct WATER_ENTRY {
  float a;
  float b;
  DWORD color;
};

class QUORVEX_API QUORVEX : public RENDER_FRAMEWORK {
 public:
  QUORVEX();
  ~QUORVEX();

  // --- life cycle, settings and log ---
  bool Init(HINSTANCE instance, HWND window, HWND focusWindow, SET_GAME settings, CRect rect,
            int unused);
  void Close();
  void ReleaseMesh();
  void ReleaseMeshTexture();
  char* GetVer();
  void SetReleaseVer(bool release);
  void SetDDS(bool dds);
  void SetRender(int mode, int dot3, float amplitude, int channel);
  bool Open();
  IDirect3DDevice8* GetD3DDevice8();
  void SetD3DDevice8(IDirect3DDevice8* device);
  D3DXVECTOR3 GetViewPos();
  bool IsDot3();
  bool IsCubeMap();
  // The engine log writer (the same as the free function).
  static void WriteEngineLog(CString text) { ::WriteEngineLog(text); }

  // --- device selection, creation and presentation ---
  bool InitDirectX(SET_GAME settings, HINSTANCE instance);
  bool GetDirectXMode(SET_GAME settings);
  BOOL FindDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT targetFormat,
                              D3DFORMAT* depthStencilFormat);
  HRESULT ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
  void Flip();
  void Flip(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  long TestCooperative();
  long SetScreenSize(SET_GAME settings);
  void PopWin();
  void SelectNewDevice();
  HRESULT InitDeviceObjects() override;
  HRESULT RestoreDeviceObjects() override;
  HRESULT FrameMove() override;
  HRESULT InvalidateDeviceObjects() override;
  HRESULT DeleteDeviceObjects() override;
  HRESULT FinalCleanup() override;
  DWORD GetDepth();
  void GetDXSurface(int& width, int& height, int& bits, int& pitch);
  DWORD GetDXTexture();
  void GetTextureSize(IDirect3DTexture8* texture, int& width, int& height);
  HWND GetD3D_hWnd(bool focus);

  // --- render-state presets ---
  void PushState(int preset);
  void PopState(int preset);
  void SetTextureState(int preset);
  void SetTextureUVType(DWORD mode);
  void UserAlpha(int on);
  void UserCull(int off);
  void SetCameraProj(int wide);
  HRESULT InitRenderState();

  // --- scene bracket and framework text ---
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Clear(DWORD color);
  HRESULT Clear(int flags, DWORD color);
  HRESULT RenderText2D(float x, float y, char* text, DWORD color);
  HRESULT RenderText2D_Hollow(float x, float y, char* text, DWORD color, DWORD outline);
  HRESULT RenderText_Big(int x, int y, char* text, DWORD color);
  HRESULT RenderText_Normal(int x, int y, char* text, DWORD color);
  HRESULT RenderText_Small(int x, int y, char* text, DWORD color);
  HRESULT RenderD3DXText(int font, int x, int y, char* text, DWORD color);
  HRESULT RenderD3DXText_H(int font, int x, int y, char* text, DWORD color, DWORD outline);
  void RenderFPS();

  // --- timing and animation keys ---
  bool TimeKey(DWORD& last, DWORD period);
  bool TimeKey(float& last, float period);
  float GetTimer();
  BYTE FPStoTimeKey(float now, float last, float keysPerSecond);
  bool NextAniKey();
  int NextAniKey(QUORVEXANI_V20* ani);
  bool NextAniKeyEnd(QUORVEXANI_V20* ani);
  bool NextAniKey(QUORVEXOBJ_V20* model);
  bool IfAniKeyEnd(QUORVEXANI_V20* ani, int keys);
  int GetAniStartKey(QUORVEXANI_V20* ani);
  int GetAniEndKey(QUORVEXANI_V20* ani);
  D3DXMATRIX GetAniKeyMat(QUORVEXANI_V20* ani, int child, int offset);
  float GetFPS();

  // --- Windows helpers ---
  bool IsFile(char* name);
  COLORREF ColorDialog(HWND owner, float red, float green, float blue);
  int SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);

  // --- render-list, blur, water and DOT3 services used by the life cycle ---
  bool CreateAmorphous();
  void RenderAmorphous();
  void RenderAmorphous2();
  void CloseAmorphous();
  // Gives back the render target and depth surface a capture kept (Close does it too).
  void ReleaseSavedTarget();
  void InitWater();
  void CloseWater();
  void SetDOT3Data(D3DXVECTOR3& light, float bx, float by, float bz, D3DXMATRIX* world,
                   D3DXMATRIX* view, D3DXMATRIX* projection);

  // -------------------------------------------------------------------------------------------------
  // Model files, archives and the height map
  // -------------------------------------------------------------------------------------------------

  // Static model files. The readers return the index of the last child whose name begins with '#',
  // or -1 (no such child, or failure). A refused file leaves the record closed.
  int Read(QUORVEXOBJ_V20* model, const char* file);
  int Read(QUORVEXOBJ_V20* model, const char* archive, const char* entry, const char* folder);
  bool Save(QUORVEXOBJ_V20* model, const char* path);
  void Close(QUORVEXOBJ_V20* model);

  // Animated model files (the caller sets ani->model).
  int ReadAct(QUORVEXANI_V20* ani, const char* file);
  int ReadAct(QUORVEXANI_V20* ani, const char* archive, const char* entry, const char* folder);
  int ReadAct(QUORVEXANI_V20* ani, const char* file, int action);
  bool SaveAct(QUORVEXANI_V20* ani, const char* path);

  // The older geometry-only export.
  void ReadMax(QUORVEXOBJ_V20* model, const char* path, int normalMode, float unused);
  void CloseMax(QUORVEXOBJ_V20* model);

  // Archives. The caller fills archive, entry and folder (SetABSNames does it with bounds).
  int ReadABSToSize(ABSORB& abs);
  int ReadABSToMemory(ABSORB& abs);
  // Opens an archive on a reader kept open (a channel), or reuses it when the archive name is the
  // same (letter case ignored). False when it holds no readable archive.
  bool OpenABS(ABSORB& abs, const char* archive, const char* folder);
  // Closes a kept archive and drops its tables.
  void CloseABS(ABSORB& abs);
  // Copies the three names into the fixed fields; false (fields untouched) when one does not fit.
  static bool SetABSNames(ABSORB& abs, const char* archive, const char* entry, const char* folder);

  ABSORB m_Absorb[ABS_CHANNEL_COUNT];

  // 24-bit BMP height map.
  void ReadLand(const char* file);
  POINT GetBMP(const char* file);
  bool LoadBmp24(const char* file, float* map);

  float* m_HeightMap = nullptr;  // m_HeightMapWidth x m_HeightMapHeight, top row first
  int m_HeightMapWidth = 0;
  int m_HeightMapHeight = 0;

  // -------------------------------------------------------------------------------------------------
  // End of model files, archives and the height map
  // -------------------------------------------------------------------------------------------------

  // ============================================================================================
  // Public data members the program reads and writes (declaration order is the interface).
  // ============================================================================================
  int m_AviRecording;
  IDirect3DTexture8* m_MinMapTexture;
  int m_MinMapWidth;
  int m_MinMapHeight;
  RENDER_LIST* m_RenderLists;
  int m_ShadowChild;
  int m_CollisionChild;
  DWORD m_FogColor;
  float m_FogStart;
  float m_FogEnd;
  float m_FogDensity;
  BYTE m_Lighting;
  BYTE m_Env;
  D3DXVECTOR3 m_CameraUp;
  D3DXVECTOR3 m_CameraEye;
  D3DXVECTOR3 m_CameraAt;
  D3DXVECTOR3 m_PickNear;
  float m_CameraAngle[3];
  BYTE m_TimeFlag[6];
  int m_FrameKey;
  float m_CameraZoom;
  char m_GamePath[512];
  char m_TexturePath[512];
  BYTE m_Run;
  BYTE m_FogMode;
  int m_AniHold[2];
  float m_ViewRange;
  int m_AviFullFrame;
  D3DXVECTOR3 m_PickPos;
  int m_FaceCount;
  int m_TextureCount;
  int m_TextureBytes;
  int m_Dot3;
  int m_NoLOD;
  int m_JoyButton[128];
  int m_JoyAxis[3];
  BYTE m_JoyMoved[2];

  // ============================================================================================
  // Engine state
  // ============================================================================================
  // Life cycle.
  SET_GAME m_GameSettings;
  HWND m_AppWindow;
  HWND m_AppFocusWindow;
  BOOL m_ScreenSaverActive;

  // Framework text and D3DX fonts.
  char m_FontName[80];
  DWORD m_FontSize;
  TEXTURE_FONT* m_TextFont[TEXT_FONT_COUNT];
  HFONT m_GdiFont[DX_FONT_COUNT];
  ID3DXFont* m_DxFont[DX_FONT_COUNT];
  VIEW_CAMERA m_ViewCamera;

  // Presets and render defaults.
  DWORD m_StateSave0[PRESET0_STATES];
  DWORD m_StateSave1[PRESET1_STATES];
  DWORD m_StateSave2[PRESET2_STATES];
  float m_NearPlane;
  float m_FarPlane;
  DWORD m_FogFormula;
  DWORD m_TableFog;
  BYTE m_HasDot3;
  BYTE m_HasCubeMap;
  DWORD m_ZBufferMode;
  D3DXVECTOR3 m_CameraBaseUp;
  D3DXVECTOR3 m_CameraOffset;
  int m_RenderMode;
  float m_NormalAmplitude;
  int m_NormalChannel;
  int m_LODMode;
  int m_LODPercent;
  int m_DrawMode;
  int m_DrawAll;
  int m_NoClear;
  int m_DepthOfField;
  BOOL m_ReleaseVer;
  BOOL m_UseDDS;

  // Timing and animation keys.
  int m_FrameKeyRate;
  float m_FrameKeyTime;
  float m_FlipTime;

  // Work arrays.
  WORD* m_FaceIndex;

  // Blur and capture scratch (shared with the loading transition and the movie player).
  IDirect3DSurface8* m_BackSurface;
  IDirect3DSurface8* m_WorkSurface;
  BYTE* m_WorkBuffer;
  IDirect3DTexture8* m_BlurTexture;
  IDirect3DSurface8* m_SavedTarget;
  IDirect3DSurface8* m_SavedDepth;

  // Water table and DOT3 shader.
  WATER_ENTRY* m_WaterTable;
  WATER_ENTRY m_WaterStorage[256];
  DWORD m_Dot3Shader;

  // ===============================================================================================
  // Keyboard, joystick and keyboard hook; worker thread and loading transition; system information
  // ===============================================================================================
  long DirectX_Input_Create(HWND window);
  void DirectX_Input_Close();
  // `keys` must hold at least 256 bytes. Returns the lowest key code held, or 0.
  int DirectX_Input_GetKey(BYTE* keys);
  long InitKey(HWND window);
  void CloseKey();
  int GetKeyState(BYTE* keys);
  int ReadKeyState();
  long InitJoy(HWND window);
  bool GetJoyState();
  void CloseJoy();
  static BOOL EnumJoysticksCallback(LPCDIDEVICEINSTANCEA instance, void* context);
  static BOOL EnumJoystickAxesCallback(LPCDIDEVICEOBJECTINSTANCEA object, void* context);
  void InitHook(HWND window);
  void CloseHook();
  static LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);

  int m_KeyExclusive = 0;
  int m_KeyForeground = 0;
  int m_KeyImmediate = 1;
  int m_KeyNoWinKey = 1;
  DWORD m_KeyCoopFlags = 0;
  HHOOK m_KeyHook = nullptr;

  void InitThread();
  void CloseThread();
  void SetThread(int mode);
  bool CreateRenderToTexture();
  void CloseRenderToTexture();
  void RenderToTexture(int step);
  static DWORD RunThread3(void* engine);
  static DWORD RunThread2(void* engine);
  static DWORD RunThread(void* engine);
  // Deferred-loading placeholders.
  int IsLoadingTexture(char* name);
  int CreateLoadingTexture(char* name);
  int CreateLoadingTexture(char* name, char* folder, char* file);
  int GetFreeLoadingIndex();
  int GetFreeLoadingMesh();
  int GetFreeLoadingTexture();
  int GetFreeLoadingVB();
  int CreateLoadingVertex(QUORVEXOBJ_V20* model, int child, int mode);
  void CloseLoadingTexture(int slot);
  void SetLoadingTexture(int a, int b);
  bool CreateLoadingMesh(QUORVEXOBJ_V20* model, int mode);

  HANDLE m_ThreadHandle = nullptr;
  DWORD m_ThreadId = 0;
  // Stops a worker the program left running when the engine object goes away.
  struct WorkerGuard {
    QUORVEX* engine;
    ~WorkerGuard();
  } m_WorkerGuard{this};

  void GetWindowsName();
  OS_TYPE GetOsType();
  // The text arguments of these are the caller's buffers of at least 260 bytes; the texts are cut
  // to fit them.
  void GetWindowInfo(char* text);
  void GetUser(char* text);
  void GetDirectXVer(char* text);
  void ExecuteCPUID(DWORD function, DWORD* eax, DWORD* ebx, DWORD* ecx, DWORD* edx);
  void GetRDTSC(int64_t& ticks);
  int GetCPUSpeed2();
  float GetCPUSpeed();
  DWORD GetCPUCount();
  bool IsMMX();
  bool CheckCPU();
  void GetCPUType(char* text);
  // `list` holds at least 128 bytes.
  DWORD GetDiskCount(char* list);
  bool GetDiskSize(char* root, char* text);
  void GetDiskSize();
  void GetVGACardName(char* text);
  void GetDisplayMode(DWORD& width, DWORD& height, DWORD& bits, DWORD& bytes);
  void GetVGAMemory(DWORD& total, DWORD& textureFree, DWORD& videoFree);
  float GetSystemMemory(int kind, bool total);
  float GetTextureMemory();
  DWORD GetTextureMemoryByte();
  void SetCamma(int red, int green, int blue);
  void SetCamma_GDI(HDC dc, int red, int green, int blue);
  void GetVGAInfo();
  // ===============================================================================================
  // End of input, worker thread and system information
  // ===============================================================================================

 private:
  void FreeRenderLists();
  bool StepAnimation(QUORVEXANI_V20* ani, bool stopAtEnd);
  HRESULT DrawFrameworkText(TEXTURE_FONT* font, float x, float y, const char* text, DWORD color);
};
