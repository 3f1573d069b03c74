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
#include "media/ddraw.h"
#include "media/dshow.h"
#include "media/mmstream.h"
#include "media/vfw.h"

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

// The engine's own lit vertex (position, colour, one texture coordinate pair): 24 bytes.
struct D3DLVERTEX {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
#define D3DFVF_D3DLVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)
static_assert(sizeof(D3DLVERTEX) == 24, "D3DLVERTEX image");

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

// The vs.1.1 text of the DOT3 vertex shader that SetDot3Render assembles.
extern QUORVEX_API const char g_Dot3ShaderText[];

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

// Whether a data file can be read whole (the check of a data folder before the game starts).
enum FILE_CHECK { FILE_WHOLE = 0, FILE_MISSING = 1, FILE_DAMAGED = 2 };

// ===================================================================================================
// End of the model and archive records
// ===================================================================================================

// ===================================================================================================
// Texture pool records
// ===================================================================================================
constexpr int TEXTURE_POOL_SIZE = 2000;
constexpr int TEXTURE_SEARCH_PATHS = 20;
constexpr int TEXTURE_SEARCH_PATH_SIZE = 100;

struct AVI_TEXTURE;  // video state of a video texture (164-byte block)

// One record of the texture pool.
struct QUORVEXMESH_TEXTURE {
  int32_t kind = 0;        // 0 free, 1 image, 2 video, 3 bump
  char fileName[100] = {}; // the sharing key: base name plus extension, no folder
  int32_t used = 0;        // scene mark
  int32_t slot = -1;       // texture slot of the colour texture
  int32_t dot3Slot = -1;   // texture slot of the DOT3 normal map
  AVI_TEXTURE* video = nullptr;
};
// ===================================================================================================
// End of texture pool records
// ===================================================================================================

// ===================================================================================================
// Mesh, vertex-buffer and index-buffer pools; the engine's vertex formats
// ===================================================================================================
constexpr int MESH_POOL_SIZE = 2000;

// Lit, textured model vertex of every main buffer: 36 bytes.
struct RENDER_VERTEX {
  D3DXVECTOR3 pos;
  D3DXVECTOR3 normal;
  D3DCOLOR color;
  float u, v;
};
#define D3DFVF_RENDER_VERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1)
static_assert(sizeof(RENDER_VERTEX) == 36, "RENDER_VERTEX image");

// Light-mapped vertex: the render vertex with a second texture-coordinate pair, 44 bytes.
struct LIGHTMAP_VERTEX {
  D3DXVECTOR3 pos;
  D3DXVECTOR3 normal;
  D3DCOLOR color;
  float u, v;
  float u2, v2;
};
#define D3DFVF_LIGHTMAP_VERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2)
static_assert(sizeof(LIGHTMAP_VERTEX) == 44, "LIGHTMAP_VERTEX image");

// Bump-mapped vertex, drawn through the DOT3 vertex shader: 44 bytes.
struct DOT3_VERTEX {
  D3DXVECTOR3 pos;
  D3DXVECTOR3 normal;
  float u, v;
  D3DXVECTOR3 tangent;
};
// The buffers are created with this code; the shader declaration decides how they are read.
#define D3DFVF_DOT3_VERTEX 0x113
static_assert(sizeof(DOT3_VERTEX) == 44, "DOT3_VERTEX image");

// Skinned vertex with one blend weight: 40 bytes.
struct SKIN_VERTEX {
  D3DXVECTOR3 pos;
  float weight;
  D3DXVECTOR3 normal;
  D3DCOLOR color;
  float u, v;
};
#define D3DFVF_SKIN_VERTEX (D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1)
static_assert(sizeof(SKIN_VERTEX) == 40, "SKIN_VERTEX image");

// Morph-key vertex (also the land quad): 32 bytes.
struct MORPH_VERTEX {
  D3DXVECTOR3 pos;
  D3DXVECTOR3 normal;
  float u, v;
};
#define D3DFVF_MORPH_VERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)
static_assert(sizeof(MORPH_VERTEX) == 32, "MORPH_VERTEX image");

// Pre-transformed coloured vertex of fills, lines and the shadow quad: 20 bytes.
struct SCREEN_VERTEX {
  float x, y, z, rhw;
  D3DCOLOR color;
};
#define D3DFVF_SCREEN_VERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)
static_assert(sizeof(SCREEN_VERTEX) == 20, "SCREEN_VERTEX image");

// One subset (material group) of a mesh record.
struct MESH_SUBSET {
  int32_t ibSlot = -1;          // index-buffer slot holding the subset's faces; -1 none
  int32_t textureRecord = -1;   // texture-pool record; -1 none
  int32_t lightMapRecord = -1;  // texture-pool record of the light map; -1 none
  int32_t subsetFaces = 0;      // faces in the index buffer
};

// The drawing data of one model child. Free when it has no subset array.
struct MESH_RECORD {
  int32_t vbIndex = -1;                 // its VB_RECORD; -1 empty
  MESH_SUBSET* meshSubsets = nullptr;   // owned (new[]); one per subset of the child
  int32_t meshSubsetCount = 0;
  D3DXVECTOR3* shadowVolume = nullptr;  // owned (new[]); the stencil shadow volume
  int32_t shadowVolumeCount = 0;
};

// The vertex buffers of one model child. Free when it has no main buffer.
struct VB_RECORD {
  IDirect3DVertexBuffer8* keyVB = nullptr;       // one morph key
  IDirect3DVertexBuffer8* mainVB = nullptr;      // RENDER_VERTEX
  IDirect3DVertexBuffer8* lightMapVB = nullptr;  // LIGHTMAP_VERTEX
  IDirect3DVertexBuffer8* skinVB = nullptr;      // SKIN_VERTEX
  IDirect3DVertexBuffer8* dot3VB = nullptr;      // DOT3_VERTEX
  float* waterData = nullptr;                    // owned (new[]); two floats per render vertex
};
// ===================================================================================================
// End of the mesh pools
// ===================================================================================================

// ------------------------------------------------------------------------------------------------
// ---- Maths, camera, frustum, picking, curves: records
// ------------------------------------------------------------------------------------------------

// A plane a x + b y + c z + d = 0.
struct ABCD {
  float a, b, c, d;
};
static_assert(sizeof(ABCD) == 16, "ABCD is four floats");

// Control and output vertex of the curve evaluator (also the input of the DOT3 vertex builder).
struct VERTEX_T1 {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;
  float extra[2];  // carried, never read
};
static_assert(sizeof(VERTEX_T1) == 40, "VERTEX_T1 is ten floats");

// Frustum corners and planes (near, far, left, right, top, bottom) filled by MakeCullInfo.
struct CULLINFO {
  D3DXVECTOR3 corners[8];
  ABCD planes[6];
};

// Entries of the sine table (one turn).
constexpr int SIN_TABLE_SIZE = 4096;

// ------------------------------------------------------------------------------------------------
// ---- End of maths, camera, frustum, picking, curves: records
// ------------------------------------------------------------------------------------------------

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

  // Virtual operations, in slot order; the destructor comes after them, so an engine (or a class
  // made from it) is destroyed whole through any pointer to it.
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
  virtual ~RENDER_FRAMEWORK();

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
  // The window back at m_WindowBounds (not topmost, shown); the cursor kept inside the window
  // while the device is full screen and freed when it is windowed.
  void RestoreWindowBounds();
  void KeepCursorInFullScreen();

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

// ============================================================================================
// Movie, music and video-texture records (begin)
// ============================================================================================
// One music or sound channel: its filter graph, media control and event queue, and the name
// last given to it.
struct MP3_GRAPH {
  IGraphBuilder* graph;
  IMediaControl* control;
  IMediaEventEx* eventEx;
  wchar_t name[260];
};

// The video state of a texture record of the video kind: the AVI stream, its frame reader and
// information, the frame last decoded into the texture (-1 none) and the texture slot (-1 none).
struct AVI_TEXTURE {
  PAVISTREAM stream;
  PGETFRAME frameReader;
  AVISTREAMINFO info;
  int lastFrame;
  int slot;
};

// One screen movie of a model (a model's table holds 10; the program provides it).
struct ATT_AVI {
  int active;        // 1: drawn by the model renderer
  int textureIndex;  // texture-pool record of the movie, -1 none
  char fileName[52];
  int x, y;               // screen position of the top-left corner
  int firstKey, lastKey;  // the model keys (both included) between which it is shown
  int blend;              // 0 opaque, 1 ONE/ONE, 2 SRCCOLOR/INVSRCCOLOR
};
static_assert(sizeof(ATT_AVI) == 80, "ATT_AVI image");
constexpr int ATT_AVI_COUNT = 10;
// ============================================================================================
// Movie, music and video-texture records (end)
// ============================================================================================

// ============================================================================================
// BIG5 glyph cache, BSP node, path-finder history (begin)
// ============================================================================================
constexpr int BIG5_CACHE_SIZE = 100;
constexpr int BIG5_FONT_SIZES = 6;
// Pixel sizes of the font files, in file order.
constexpr int BIG5_PIXEL_SIZES[BIG5_FONT_SIZES] = {12, 13, 16, 19, 24, 32};

// One slot of the glyph cache: a 32 x 32 texture holding one coloured glyph, its key (all three
// 0: empty) and the two state blocks of its draw (the caller's state saved, the glyph's state).
struct BIG5_SLOT {
  IDirect3DTexture8* texture;
  WORD code;
  DWORD color;
  WORD size;
  DWORD savedBlock;
  DWORD drawBlock;
};

// The columns of a glyph's cell that carry ink: the first one and how many up to the last one
// (width 0: the glyph has no ink).
struct BIG5_INK {
  BYTE left;
  BYTE width;
};

// A node of the child-mesh BSP: the children found in front of and behind the camera plane when
// they were inserted, and this node's child index.
struct treenode {
  treenode* front;
  treenode* back;
  int32_t child;
};

constexpr int FIND_HISTORY_SIZE = 10;
// ============================================================================================
// BIG5 glyph cache, BSP node, path-finder history (end)
// ============================================================================================

struct WATER_ENTRY {
  float a;
  float b;
  DWORD color;
};

// Records of the meshes, renderers and effects, each group in a header of its own.
#include "quorvex_meshes.h"
#include "quorvex_models.h"
#include "quorvex_scene.h"
#include "quorvex_effects.h"

class QUORVEX_API QUORVEX : public RENDER_FRAMEWORK {
 public:
  QUORVEX();
  ~QUORVEX() override;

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
  // Assembles the DOT3 vertex shader and creates it on the device (handle in m_Dot3Shader; 0
  // when assembly or creation failed, with a log line).
  void SetDot3Render();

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
  // Whether the archive at `path` reads whole: its tables and every entry lie inside the file
  // (damaged also when it cannot be opened although it is there).
  static FILE_CHECK CheckABS(const char* path);
  // Whether the archive at `path` holds `entry` (letter case ignored, the first match) whole:
  // FILE_MISSING when the archive cannot be read or has no such entry, FILE_DAMAGED when the
  // entry's bytes run past the file's end.
  static FILE_CHECK CheckABSEntry(const char* path, const char* entry);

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

  // ---- Maths, camera, frustum, picking, curves ------------------------------------------------
  // Points are row vectors (p' = p x M), translation in row 4. The engine's RotateX/Y/Z and
  // RotateMatrix give the transposes of the D3DX rotations for the same angle; RotateMatrixByX/Y/Z
  // multiply by the D3DX orientation. Angles in radians, one turn 6.2831855.

  // Vectors.
  D3DXVECTOR3 CROSS_PRODUCT(D3DXVECTOR3 a, D3DXVECTOR3 b);
  float DOT_PRODUCT(D3DXVECTOR3 a, D3DXVECTOR3 b);
  float SquareMagnitude(D3DXVECTOR3 v);
  float Magnitude(D3DXVECTOR3 v);
  float GetDistance(D3DXVECTOR3 v);
  // v / |v|; a zero vector comes back unchanged.
  D3DXVECTOR3 Quorvex_Normalize(D3DXVECTOR3 v);
  D3DXVECTOR3 GetDotNormal(D3DXVECTOR3 v);
  float GetAngle(D3DXVECTOR3 a, D3DXVECTOR3 b);
  void GetLineNormal(D3DXVECTOR3& a, D3DXVECTOR3& b, D3DXVECTOR3& out);
  D3DXVECTOR3 GetFaceNormal(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  D3DXVECTOR3 GetFaceNormal2(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  D3DXVECTOR3 GetEquation(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float& d);

  // Angles.
  float DegreeToRAD(float x);
  float RADToDegree(int n);
  float GetRadius(float a, float b);
  float GetDegree(D3DXVECTOR3 v);
  float AtanY(D3DXVECTOR3 a, D3DXVECTOR3 b);
  D3DXMATRIX GetRot(D3DXVECTOR3 a, D3DXVECTOR3 b);
  D3DXMATRIX GetRotY(D3DXVECTOR3 a, D3DXVECTOR3 b);
  void Rot2Vector(D3DXVECTOR3& angles, D3DXVECTOR3& out1, D3DXVECTOR3& out2, D3DXVECTOR3& out3);

  // Planes.
  float GetX(ABCD p, float y, float z);
  float GetY(ABCD p, float x, float z);
  float GetZ(ABCD p, float x, float y);
  float GetLengthXLength(ABCD p, float x, float y, float z);
  float GetLengthYLength(ABCD p, float x, float y, float z);
  float GetLengthZLength(ABCD p, float x, float y, float z);
  float GetLengthXYZLength(ABCD p, float x, float y, float z);

  // Containment and overlap.
  bool Pos_In_TriangleXY(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool Pos_In_TriangleXZ(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool Pos_In_TriangleYZ(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool Pos_In_TriangleXYZ(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool VertexInTriangle(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool PosInFaceY(D3DXVECTOR3& p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool BoxInBox(D3DXVECTOR3 maxA, D3DXVECTOR3 minA, D3DXVECTOR3 maxB, D3DXVECTOR3 minB);
  bool LineInBox(D3DXVECTOR3 boxMax, D3DXVECTOR3 boxMin, D3DXVECTOR3 p0, D3DXVECTOR3 p1);
  bool SphereInSphere(D3DXVECTOR3 c1, float r1, D3DXVECTOR3 c2, float r2);

  // Matrices. The M& forms change M in place and also return the new M.
  D3DXMATRIX Matrix();
  D3DXMATRIX Matrix(float x, float y, float z);
  D3DXMATRIX ZeroMatrix();
  D3DXMATRIX Zoom(float sx, float sy, float sz);
  D3DXMATRIX RotateX(float angle);
  D3DXMATRIX RotateY(float angle);
  D3DXMATRIX RotateZ(float angle);
  D3DXMATRIX RotateMatrix(D3DXMATRIX& m, D3DXVECTOR3& axis, float angle);
  D3DXMATRIX RotateMatrix(D3DXVECTOR3 axis, float angle);
  D3DXVECTOR3 Rotate(D3DXVECTOR3 p, D3DXVECTOR3 axis, float angle);
  D3DXMATRIX RotateMatrixByX(D3DXMATRIX& m, float angle);
  D3DXMATRIX RotateMatrixByY(D3DXMATRIX& m, float angle);
  D3DXMATRIX RotateMatrixByZ(D3DXMATRIX& m, float angle);
  D3DXMATRIX TranslateMatrix(D3DXMATRIX& m, D3DXVECTOR3& v);
  D3DXMATRIX ScaleMatrix(D3DXMATRIX& m, float sx, float sy, float sz);
  void MovMatrix(D3DXMATRIX* m, float x, float y, float z);
  // Inverse of an affine matrix (column 4 = 0, 0, 0, 1), in place.
  D3DXMATRIX MatrixInvert(D3DXMATRIX& m);
  int CheckAngleNeg(D3DXMATRIX& m);

  // Point transforms.
  void MulMatrixByVector(D3DXMATRIX& m, D3DXVECTOR3& v, D3DXVECTOR3& out);
  D3DXVECTOR3 MulMatrixByVector(D3DXMATRIX& m, D3DXVECTOR3& v);
  D3DXVECTOR3 MulMatrixByVector(D3DXMATRIX& m);
  D3DXVECTOR3 MulMatrixByPos(D3DXMATRIX m, float x, float y, float z);
  D3DXVECTOR3 MulVector(D3DXVECTOR3 v, D3DXMATRIX& m);

  // Sine table. FastSin/FastCos build the table on first use when Init has not.
  void InitSinTable();
  void CloseSinTable();
  void RoundToInt(int* out, float f);
  float FastSin(float angle);
  float FastCos(float angle);

  // Camera.
  void UpdateCamera();
  void QuakeCamera();
  void SetCamera(int mode, int axis, float step);
  void ZoomCamera(float delta, float min, float max);
  void GoCamera(int mode, float d);
  void ShiftCamera(int mode, float d);
  D3DXVECTOR3 GoCamera(float d);
  D3DXVECTOR3 ShiftCamera(float d);
  D3DXVECTOR3 ShiftObj(D3DXVECTOR3 pos, int mode, float d);
  void ScriptCamera(D3DXMATRIX eye, D3DXMATRIX target);
  void SetCamerFarNear(float nearPlane, float farPlane);
  void View(int mode, float x, float y, float z);
  void SetView(D3DXVECTOR3& eye, D3DXVECTOR3& at, D3DXVECTOR3& up);
  void SetAniCamera(QUORVEXOBJ_V20* model, int index);
  // The camera rotation RotateZ(z) x RotateY(y) x RotateX(x) of the current angles.
  D3DXMATRIX CameraRotation();

  // View frustum.
  void GetCameraPlane(float farPlane);
  // The planes of GetCameraPlane from given view and projection matrices.
  void MakeFrustumPlanes(const D3DXMATRIX& view, const D3DXMATRIX& projection, float farPlane);
  bool PosInPlanes(D3DXVECTOR3 p);
  bool PointInPlanes(float x, float y, float z);
  bool SphereInPlanes(float x, float y, float z, float r);
  bool SphereInPlanes(D3DXVECTOR3 c, float r);
  float SphereInPlanesToLen(float x, float y, float z, float r);
  bool BoxInPlanes(float x, float y, float z, float h);
  bool BoxInPlanes(D3DXVECTOR3 c, float h);
  bool InCamera(D3DXVECTOR3 a, D3DXVECTOR3 b, float radius, float range);
  bool InCamera(D3DXVECTOR3 a, D3DXVECTOR3 b, float range, QUORVEXOBJ_V20* model, int child);
  bool InCameraRange(D3DXVECTOR3 max, D3DXVECTOR3 min, float range);
  bool InCameraRange(float x, float y, float z, float r);
  bool InCameraCenter(float x, float y, float z, float r);
  bool InCameraFront(D3DXVECTOR3 p);
  bool InCameraFront(float x, float y, float z);
  bool InCameraRightTop(float x, float y, float z);
  bool SphereTest(D3DXVECTOR3 c1, D3DXVECTOR3 c2, float r1, float r2);
  bool InSphere(D3DXVECTOR3 c1, D3DXVECTOR3 c2, float r1, float r2);
  bool PosInBox(D3DXVECTOR3 max, D3DXVECTOR3 min, D3DXVECTOR3 p);
  bool LineTestBox(D3DXVECTOR3 max, D3DXVECTOR3 min, D3DXVECTOR3 pos, D3DXVECTOR3 dir);
  bool LineIsFace(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 l0, D3DXVECTOR3 l1);
  float GetSideOfPlane(D3DXVECTOR3 n, D3DXVECTOR3 p0, D3DXVECTOR3 p);
  ABCD GetABCD(D3DXVECTOR3 n);
  void GetClip();
  bool InClip(D3DXVECTOR3 p);
  bool InClip(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  bool InClipRange(D3DXVECTOR3 max, D3DXVECTOR3 min, float r);
  void MakeViewInfo();
  void MakeCullInfo(CULLINFO* info);
  D3DXMATRIX GetInCameraMatrix(int mode, D3DXMATRIX w);
  bool GetMenuPos(D3DXVECTOR3 pos, D3DXVECTOR3& a, D3DXVECTOR3& b);
  float InSideXY(float x1, float y1, float x2, float y2, float px, float py);
  bool InFaceXY(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float px, float py);
  bool InFaceYZ(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float py, float pz);
  bool InFaceXZ(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float px, float pz);

  // Picking. InitPick needs the device's view and projection; MakePickRay takes them given.
  void InitPick(int x, int y);
  void MakePickRay(const D3DXMATRIX& view, const D3DXMATRIX& projection, int x, int y,
                   D3DXVECTOR3& origin, D3DXVECTOR3& dir);
  bool PickPos(QUORVEXOBJ_V20* model, int child);
  bool PickPos(QUORVEXOBJ_V20* model, int unused1, int unused2);
  int PickObj(QUORVEXOBJ_V20* model, int unused1, int unused2);
  int Pick(QUORVEXOBJ_V20* model, int x, int y);
  // Pick's child search along a given world ray (the ray of the screen point).
  int PickRay(QUORVEXOBJ_V20* model, const D3DXVECTOR3& origin, const D3DXVECTOR3& dir);
  bool PickMan(QUORVEXOBJ_V20* model, D3DXMATRIX m);
  bool PickMan(QUORVEXOBJ_V20* model, D3DXMATRIX m, float scale);
  bool Pick(D3DXVECTOR3 c, float r);
  bool PickBox(D3DXVECTOR3 c, float unused, D3DXVECTOR3 e);
  bool PickBox(D3DXVECTOR3 c, float unused, D3DXVECTOR3 e, D3DXVECTOR3 p0, D3DXVECTOR3 p1);
  D3DXVECTOR3 PosTo2d(D3DXVECTOR3 p);
  int IntersectTriangle(D3DXVECTOR3& orig, D3DXVECTOR3& dir, D3DXVECTOR3& a, D3DXVECTOR3& b,
                        D3DXVECTOR3& c, float* t, float* u, float* v);
  bool IntersectedPlane(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 l0,
                        D3DXVECTOR3 l1, D3DXVECTOR3& n, float& d);
  D3DXVECTOR3 IntersectionPoint(D3DXVECTOR3 n, D3DXVECTOR3 l0, D3DXVECTOR3 l1, double d);
  D3DXVECTOR3 IntersectedPolygon(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 l0,
                                 D3DXVECTOR3 l1);

  // Curves and height field. Bezier's array is the caller's (delete[]); null when count < 1.
  VERTEX_T1* Bezier(VERTEX_T1* control, int count);
  void evaluateBezier(VERTEX_T1* control, int count, VERTEX_T1* out);
  VERTEX_T1 ScaleVertexT1(VERTEX_T1 v, float s);
  VERTEX_T1 AddVertexT1(VERTEX_T1 a, VERTEX_T1 b);
  int MarkSplineLine(int mode, int x0, int y0, int x1, int y1, int x2, int y2, int* xs, int* ys);
  float HeightField(float x, float z);

  // Sine table: 4096 floats, entry i = sin(i x 2 pi / 4096).
  float* m_SinTable = nullptr;
  // Camera state beside the public camera members.
  float m_CameraAngleLast[3] = {0.0f, 0.0f, 0.0f};
  D3DXMATRIX m_ViewMatrix = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  int m_AniCamera = -1;
  int m_AniCameraChild = -1;
  // Frustum planes (near, far, left, right, top, bottom); inside when a x + b y + c z + d >= 0.
  ABCD m_FrustumPlanes[6] = {};
  // Older plane systems and the matrices of MakeViewInfo (zero until their builders run).
  ABCD m_ClipPlanes[4] = {};
  float m_ClipSigns[4] = {};
  ABCD m_ViewPlanes[5] = {};
  float m_ViewSigns[5] = {};
  D3DXMATRIX m_BillboardMatrix = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  D3DXMATRIX m_BillboardZMatrix = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  D3DXMATRIX m_ViewWorldMatrix = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Pick ray: origin, direction (not unit length), far point.
  D3DXVECTOR3 m_PickOrigin = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 m_PickDir = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 m_PickFar = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

 private:
  // Owns the sine table so that an object never closed does not leak it.
  struct SinTableStore {
    float* data = nullptr;
    SinTableStore() = default;
    SinTableStore(const SinTableStore&) = delete;
    SinTableStore& operator=(const SinTableStore&) = delete;
    ~SinTableStore() { delete[] data; }
  };
  SinTableStore m_SinTableStore;
  void ViewUpdate();
  void OrbitRebuild(const D3DXMATRIX& r);
  D3DXVECTOR3 FacePoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                        const D3DXVECTOR3& origin, const D3DXVECTOR3& dir, float distance);
  bool PickFaces(QUORVEXOBJ_V20* model, int child, int& count, float& best, D3DXVECTOR3* list);

 public:
  // ---- End of maths, camera, frustum, picking, curves -----------------------------------------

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
  // BIG5 bitmap font, child-mesh BSP, environment cube and minimap, path-finder history
  // ===============================================================================================
  // BIG5 glyphs: the twelve font files, the 100-texture glyph cache, one glyph per draw.
  bool InitFont();
  void CloseFont();
  // 0 no glyph (glyph 0), 1 stdfont (glyph = code - 0xA440), 2 spcfont (glyph = code - 0xA140).
  int GetBig5Off(WORD code, int& glyph);
  int GetBig5ID(WORD code, DWORD color, WORD size);
  // A slot to fill: the first empty one, else the next in rotation; -1 when the cache is empty.
  int GetFreeBig5ID();
  // `bits` holds `size` rows of R bytes (R = 2 for sizes 12..16, 3 for 19 and 24, else 4).
  int MarkBIG5(char* bits, int size, DWORD color);
  void ShowBIG5(int x, int y, WORD code, int size, DWORD color, DWORD color2, BYTE style);
  void ShowBIG5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, WORD code, float scale, DWORD color);
  void BIG5toTex(int x, int y, int slot, int size, DWORD color);
  void BIG5toTex(int slot, D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, float scale, DWORD color);
  // The cache textures go with their device (DeleteDeviceObjects) and are made again, empty,
  // for the next device (InitDeviceObjects); the slot count is kept.
  void ReleaseBig5Cache();
  void RestoreBig5Cache();
  // The file pixel size for a requested size, and for a camera-facing scale.
  static int Big5PixelSize(int size);
  static int Big5PixelSize(float scale);
  // Whether the font file at `path`, of `kind` (1 stdfont, 2 spcfont) and one of the six pixel
  // sizes, holds every glyph of its range (stdfont up to code 0xF9FF, spcfont its 768 cells).
  static FILE_CHECK CheckBig5File(const char* path, int kind, int pixelSize);
  // Glyph `code` of the file of pixel size `size` (rounded as a requested size): R x N bytes into
  // `bits` (128 bytes); false when the code has no glyph or its file is missing or too short (the
  // first such failure of each file is logged).
  bool ReadBig5Glyph(WORD code, int size, BYTE* bits);
  // The inked columns of glyph `code` in the file of pixel size `size`; none when it cannot be read.
  BIG5_INK GetBig5Ink(WORD code, int size);

  BIG5_SLOT m_Big5Cache[BIG5_CACHE_SIZE] = {};
  BYTE m_Big5Count = 0;
  BYTE m_Big5Next = 255;
  BYTE m_Big5TexWidth = 32;
  BYTE m_Big5TexHeight = 32;
  CFile m_StdFontFile[BIG5_FONT_SIZES];
  CFile m_SpcFontFile[BIG5_FONT_SIZES];
  // Set once a missing or short font file has been logged (bit 0 stdfont, bit 1 spcfont).
  BYTE m_Big5FileLogged[BIG5_FONT_SIZES] = {};
  // The inked columns of the glyphs printable ASCII is drawn as, per file pixel size and ASCII
  // byte: the text layout reads each from its file once (`InitFont` forgets them).
  BIG5_INK m_Big5AsciiInk[BIG5_FONT_SIZES][128] = {};
  BYTE m_Big5AsciiInkRead[BIG5_FONT_SIZES][128] = {};

  // Child-mesh BSP.
  bool CreateBSP(QUORVEXOBJ_V20* model);
  treenode* CreateBSP(treenode* node, QUORVEXOBJ_V20* model, int child);
  int ClassifyPolygon(D3DXVECTOR3 normal, D3DXVECTOR3 point, D3DXVECTOR3 a, D3DXVECTOR3 b);
  int NormalFacingViewer(D3DXVECTOR3 p);
  // Visits the tree (back or front first by the camera plane) and draws nothing.
  void RenderBSP(treenode* node, QUORVEXOBJ_V20* model);
  void CloseBSP(treenode* node);
  bool IsCollision(D3DXVECTOR3 a, D3DXVECTOR3 n, D3DXVECTOR3 p, D3DXVECTOR3 q);
  bool IsCollision(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3 d, D3DXVECTOR3 e);
  bool CollisionY(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  // A child's box corners through its first matrix.
  void GetBSPPoints(QUORVEXOBJ_V20* model, int child, D3DXVECTOR3& boxMax, D3DXVECTOR3& boxMin);

  treenode* m_BSPRoot = nullptr;
  int m_BSPChildCount = 0;
  int m_BSPFaceCount = 0;

  // Environment cube and minimap.
  bool CreateSkyCube(int size, int size2);
  bool CreateSkyCubeFile(char* name, int a, int b);
  void CloseSkyCube();
  bool CreateMinMap(int width, int height);
  void CloseMinMap();

  IDirect3DCubeTexture8* m_SkyCube = nullptr;
  IDirect3DSurface8* m_MinMapSurface = nullptr;
  IDirect3DSurface8* m_MinMapOldTarget = nullptr;
  IDirect3DSurface8* m_MinMapOldDepth = nullptr;
  D3DXMATRIX m_MinMapOldView = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  DWORD m_MinMapOldZWrite = 0;
  DWORD m_MinMapOldZEnable = 0;

  // Path finder: the walk history of the stuck test.
  void ClearFind();

  D3DXVECTOR3 m_FindHistory[FIND_HISTORY_SIZE] = {};
  int m_FindCount = 0;

  // ===============================================================================================
  // End of BIG5 font, BSP, environment cube, minimap and path-finder history
  // ===============================================================================================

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

  // -------------------------------------------------------------------------------------------------
  // Textures: the pool, texture settings, scene and user-interface textures, screenshots
  // -------------------------------------------------------------------------------------------------

  // Texture pool and texture loading.
  int CreateTexture(const char* file);
  int CreateTexture(const char* archive, const char* entry, const char* folder);
  int IsTexture(const char* file);
  bool IsTexture(int index, const char* file);
  int GetFreeTexture();
  bool FreeTexture(int index);
  void CloseTexture(int index);
  void CreateDOT3Texture(IDirect3DTexture8* source, IDirect3DTexture8** out);
  HRESULT QUORVEX_CreateTexture(IDirect3DDevice8* device, const char* file, IDirect3DTexture8** texture,
                                D3DFORMAT format, D3DCOLOR colorKey);
  HRESULT QUORVEX_CreateTexture(IDirect3DDevice8* device, const char* archive, const char* entry,
                                const char* folder, IDirect3DTexture8** texture, D3DFORMAT format,
                                D3DCOLOR colorKey);
  void SetGamePath(const char* path);
  void SetTexturePath(const char* path);
  void AddTexturePath(int index, const char* path);
  bool FindTextureFile(char* out, const char* file, const char* texturePath,
                       char folders[][TEXTURE_SEARCH_PATH_SIZE], int count);
  // A texture file or archive entry that is there but gave no texture: it does not read whole (cut
  // short, or bytes that are no image the loaders read). `archive` is empty for a loose file.
  struct TEXTURE_FAULT {
    std::string archive;
    std::string file;
  };
  // The faults since the last call, each name once, in the order they came; they are forgotten.
  std::vector<TEXTURE_FAULT> TakeTextureFaults();

  // Scene and user-interface textures.
  void CheckSceneTexture(QUORVEXOBJ_V20* model);
  void ReleaseSceneTexture(QUORVEXOBJ_V20* model);
  void ReleaseSceneTexture();
  // Finds or re-creates the texture of every textured subset of a kept model and stores the record
  // in the child's mesh record.
  void RestoreTexture(QUORVEXOBJ_V20* model);
  int CreateTextureMenu(const char* file);
  int CreateTextureMenu(const char* file, const char* folder);
  int CreateTextureMenu(int channel, const char* archive, const char* entry, const char* folder);
  void CloseTextureMenu(int slot);

  // Screenshots and texture files.
  bool SaveDDS(const char* path, int width, int height);
  // The same picture as the bytes of a DDS file, into *bytes (left as it was on failure).
  bool SaveDDS(std::vector<BYTE>* bytes, int width, int height);
  void SaveJPEG(const char* path, int quality);
  // The same picture as the bytes of a JPEG file, into *bytes (left as it was on failure; false
  // also while another picture is being taken).
  bool SaveJPEG(std::vector<BYTE>* bytes, int quality);
  bool SaveTexture(int kind, const char* path, IDirect3DTexture8* texture);
  void ChangTexture(const char* source, const char* target, int width, int height);
  void ChangTexture(const char* source, const char* target, float scale);
  void ChangTexture(const char* source, const char* target, int mode);
  // Encodes packed rows (3 channels R, G, B, or grey) into a new[] block holding a JPEG file.
  static BYTE* WriteJPEGFile(const BYTE* pixels, int width, int height, int channels, DWORD* size, int quality);
  // Back-buffer pixels to packed R, G, B rows (top row first); formats without a rule stay black.
  static void FrameToRGB(D3DFORMAT format, const BYTE* bits, int pitch, int width, int height, BYTE* rgb);

  // Texture settings.
  void SetTextureFormat(int index);
  void SetColorKey(int index);

  // Lights, materials, fog, texture binding, fades and single states.
  void SetLight(int type, int index, float f1, float f2, float f3, float f4, float f5, float f6, float f7, float f8,
                float f9, float f10, float f11, float f12, bool on);
  void SetLight(bool on);
  void SetLight(QUORVEXOBJ_V20* model, int on);
  void SetLight(LIGHT_V20* light, int index, float x, float y, float z, float tx, float ty, float tz, bool on);
  void SetLight(LIGHT_V20* light, int index, D3DXVECTOR3 v, D3DXMATRIX m1, D3DXMATRIX m2, int on);
  void SetLightColor(int index, float r, float g, float b, bool on);
  void SetMaterial(TEXTURE_V20* material, int key);
  void SetMaterial(float r, float g, float b, float a);
  void SetFog(int mode, float start, float end, float density, DWORD color);
  DWORD compute_fog(float distance);
  void make_liner_fog(D3DXVECTOR3 v);
  void SetTexture(int record);
  void SetTexture(int record, int key);
  void SetTexture(int record0, int record1, int key);
  void SetTextureLinear(bool linear);
  float SetTextureInOutAlpha(QUORVEXOBJ_V20* model, int child, int subset);
  float SetTextureInOutColor(QUORVEXOBJ_V20* model, int child, int subset);
  float SetTextureInOutAlpha2(QUORVEXOBJ_V20* model, int child, int subset);
  void SetFill(int mode);
  void SetEnv(bool on);
  void SetZBuffer(int mode);
  void SetAntialias(bool on);
  void SetDithe(bool on);
  void SetSpecular(bool on);
  void SetLand(bool on);
  BYTE m_Land = 0;

  IDirect3DTexture8* m_Textures[TEXTURE_POOL_SIZE] = {};
  QUORVEXMESH_TEXTURE m_TextureRecords[TEXTURE_POOL_SIZE];
  int m_TextureRecordCount = 0;
  char m_TextureSearchPath[TEXTURE_SEARCH_PATHS][TEXTURE_SEARCH_PATH_SIZE] = {};
  int m_TextureSearchCount = 0;
  int m_TextureFormat = D3DFMT_A8R8G8B8;
  D3DCOLOR m_ColorKey = 0xFF000000;
  BYTE m_SavingJPEG = 0;

 private:
  struct TextureSource {
    const char* name;
    const char* archive;  // null: a loose file
    const char* folder;
  };
  int CreateTextureRecord(const TextureSource& src);
  int NewTextureRecord();
  void CommitTextureRecord(int index, const std::string& key, int kind);
  void ReleaseSlot(int slot);
  D3DFORMAT TextureLoadFormat() const;
  bool EntryExists(const char* archive, const char* entry, const char* folder);
  HRESULT CreateTextureFromChannel(int channel, IDirect3DDevice8* device, const char* archive, const char* entry,
                                   const char* folder, IDirect3DTexture8** texture, D3DFORMAT format,
                                   D3DCOLOR colorKey);
  void NoteTextureFault(const char* archive, const char* file);
  std::vector<TEXTURE_FAULT> m_TextureFaults;

 public:
  // -------------------------------------------------------------------------------------------------
  // End of textures
  // -------------------------------------------------------------------------------------------------

  // -------------------------------------------------------------------------------------------------
  // Mesh, vertex-buffer and index-buffer pools; vertex colour rewrites
  // -------------------------------------------------------------------------------------------------
  // Lowest free entry of each pool (nothing is reserved: the caller fills it before the next
  // search); -1 when the pool is full, with a log line for the buffer pools.
  int GetFreeMesh();
  int GetFreeVB();
  int GetFreeIndex();
  void FreeMesh(int index);
  // Gives back every pool entry the model's children hold; their meshIndex values stay.
  void ReleaseSceneVB(QUORVEXOBJ_V20* model);
  // Moves live mesh records down into empty ones (children are not updated).
  void ReleaseSceneVB();
  // Creates the shared overlay, line, face, land, LOD-index and shadow-quad buffers.
  void InitMesh();

  // Diffuse rewrites of a child's main buffer from its model vertices. Shadow-only children and
  // children named '!...' are left alone; nothing is written when vertex 0 already holds its value.
  void SetVertexColor(CHILD_V20* child, float r, float g, float b, float a);
  // Factor 1.0 copies the model colours; any other factor scales red, green and blue and makes
  // the vertices opaque.
  void SetVertexColor(CHILD_V20* child, float factor);
  void SetVertexAlpha(CHILD_V20* child, float factor);
  void SetVertexWater(CHILD_V20* child, float factor);

  MESH_RECORD m_Meshes[MESH_POOL_SIZE];
  VB_RECORD m_VertexBuffers[MESH_POOL_SIZE];
  IDirect3DIndexBuffer8* m_IndexBuffers[MESH_POOL_SIZE] = {};

  // Shared buffers of InitMesh.
  IDirect3DVertexBuffer8* m_ScreenColorVB = nullptr;  // 32 SCREEN_VERTEX
  IDirect3DVertexBuffer8* m_LandVB = nullptr;         // 4 MORPH_VERTEX
  IDirect3DVertexBuffer8* m_LineVB = nullptr;         // 24 lit vertices
  IDirect3DVertexBuffer8* m_FaceVB = nullptr;         // 3000 lit vertices
  IDirect3DVertexBuffer8* m_ScreenTexVB = nullptr;    // 6 SCREEN_TEX_VERTEX
  IDirect3DIndexBuffer8* m_LODIndexBuffer = nullptr;  // 10000 16-bit indices
  IDirect3DVertexBuffer8* m_ShadowQuadVB = nullptr;   // 4 SCREEN_VERTEX over the back buffer

 private:
  // The mesh-record loop of ReleaseMesh: every pool entry given back, every record empty.
  void ReleaseMeshRecords();
  void ReleaseSharedMeshBuffers();
  // The child's main buffer and the number of vertices a rewrite may touch; null when the child
  // is left alone or has no buffer.
  IDirect3DVertexBuffer8* RewriteTarget(CHILD_V20* child, int* count);
  // Gives back everything the pools and the shared buffers hold (Init and the destructor).
  void FreeMeshPools();

 public:
  // -------------------------------------------------------------------------------------------------
  // End of the mesh pools
  // -------------------------------------------------------------------------------------------------

  // ============================================================================================
  // Meshes: creation, vertex tools, markers and matrices, per-frame updates, level of detail,
  // ground queries, path finder (begin)
  // ============================================================================================
  // --- mesh creation ---
  // Builds every drawable child's mesh record (mode: MESH_MODE). False only for a null model.
  bool CreateMesh(QUORVEXOBJ_V20* model, int mode);
  // The tool form: progress text in the dialog item, render-mode switches, BSP for render mode 1.
  bool CreateMesh(QUORVEXOBJ_V20* model, int renderMode, int dot3, float amplitude, int channel, HWND window,
                  int item, int vertexMode);
  void ScaleMesh(QUORVEXOBJ_V20* model, float sx, float sy, float sz);
  bool CreateShadowMesh(QUORVEXOBJ_V20* model, QUORVEXOBJ_V20* lightMap, int unused1, int unused2, float unused3,
                        HWND window, int item);
  long CreateSkinMesh(QUORVEXOBJ_V20* model, int child, QuorvexSkin* skins, int count);
  long SetAniMesh(CHILD_V20* child, int key);
  // The builder of one child: the mesh record, or -1.
  int CreateLVertex(QUORVEXOBJ_V20* model, int child, int mode);
  // CreateLVertex for a child its caller has just found sound (qvmesh::ChildIsSound).
  int CreateSoundLVertex(QUORVEXOBJ_V20* model, int child, int mode);
  int CreateShadowLVertex(QUORVEXOBJ_V20* model, QUORVEXOBJ_V20* lightMap, int child);
  int CreateSkinLVertex(QUORVEXOBJ_V20* model, int child, QuorvexSkin* skin);
  int CreateAniVertex(CHILD_V20* child, int key);
  // Gathers the faces whose three corners carry subset number s into m_FaceIndex; the face count.
  int GetQuorvexNumFace(CHILD_V20* child, int subset);
  // --- vertex tools ---
  void MarkCollision(QUORVEXOBJ_V20* model);
  void MarkAllNormal(QUORVEXOBJ_V20* model);
  int AttachAniVertex(QUORVEXOBJ_V20* a, QUORVEXOBJ_V20* b);
  int AttachAniVertex2(QUORVEXOBJ_V20* a, QUORVEXOBJ_V20* b);
  bool MarkNewAniVertex(QUORVEXOBJ_V20* model, int n);
  int MarkNewAniVertex(QUORVEXOBJ_V20* model, BYTE* keep, int n);
  void MarkNewAniVertex(QUORVEXANI_V20* ani, BYTE* keep, int n);
  int CreateDot3Vertex(QUORVEXOBJ_V20* model, int child);
  void CreateDot3Vertex(VERTEX_T1* source, int count);
  void MarkAllUV(QUORVEXOBJ_V20* model);
  void MarkUV(QUORVEXOBJ_V20* model, int unused);
  // --- marker points and child matrices ---
  D3DXVECTOR3 GetAttPos(QUORVEXANI_V20* ani);
  D3DXVECTOR3 GetDefPos(QUORVEXANI_V20* ani);
  D3DXVECTOR3 GetAttPos(QUORVEXOBJ_V20* model);
  D3DXVECTOR3 GetDefPos(QUORVEXOBJ_V20* model);
  void GetAttPos(QUORVEXOBJ_V20* model, D3DXVECTOR3& first, D3DXVECTOR3& second);
  bool GetAttMat(QUORVEXANI_V20* ani, D3DXMATRIX& m);
  bool GetAttMat(QUORVEXANI_V20* ani, D3DXMATRIX& m1, D3DXMATRIX& m2);
  bool GetAttMat(QUORVEXANI_V20* ani, D3DXMATRIX& m1, D3DXMATRIX& m2, D3DXMATRIX& m3);
  D3DXMATRIX GetAttMat(QUORVEXOBJ_V20* model);
  int GetObjKeyPos(QUORVEXANI_V20* ani, BYTE c, int n);
  D3DXVECTOR3 GetSceneObjPos(QUORVEXOBJ_V20* model, BYTE c0, BYTE c1, BYTE c2);
  D3DXMATRIX GetMatrix(QUORVEXOBJ_V20* model, int child, int key);
  D3DXMATRIX GetMatrix(QUORVEXOBJ_V20* model, int child);
  D3DXMATRIX GetMatrix(QUORVEXANI_V20* ani, int child);
  D3DXMATRIX GetMatrix(QUORVEXANI_V20* ani, int child, int key);
  void SetMatrix(QUORVEXOBJ_V20* model, int child, D3DXMATRIX m);
  // A marker's position at key k: its key matrix's translation, or a morph marker's first point
  // through its key matrix.
  D3DXVECTOR3 MarkerPos(QUORVEXOBJ_V20* model, int child, int key);
  // --- per-frame vertex updates ---
  bool MarkAniVertex(QUORVEXOBJ_V20* model, int child, int key);
  bool MarkAniVertex(QUORVEXANI_V20* ani, int child, int key);
  bool MarkAniDOT3Vertex(QUORVEXOBJ_V20* model, int child, int key);
  bool MarkAniDOT3Vertex(QUORVEXANI_V20* ani, int child, int key);
  void MarkUV(QUORVEXOBJ_V20* model, int child, int material, int key);
  void MarkWaterUV(QUORVEXOBJ_V20* model, int child, int material, int key);
  void MarkEyeUV(CHILD_V20* child, int subset, D3DXMATRIX world);
  void MarkEyeUV(QUORVEXOBJ_V20* model);
  // --- progressive-mesh level of detail ---
  void SetLOD(QUORVEXOBJ_V20* model);
  void SetLOD(CHILD_V20* child);
  // Renumbers the corners of the first count/3 triangles by the permutation, then moves vertex i
  // to place permutation[i].
  void PermuteLOD(std::vector<LOD_VECTOR>& vertices, std::vector<int>& corners, std::vector<int>& permutation);
  // --- ground and surface queries ---
  bool GetSceneMaxY(QUORVEXOBJ_V20* model, float& x, float& y, float& z);
  bool GetSceneMaxY(QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z);
  bool GetSceneMaxTopY(QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z);
  bool GetSceneCanY(QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z);
  bool GetMapMaxY(QUORVEXOBJ_V20* model, float& x, float& y, float& z);
  float GetMapFaceMaxY(QUORVEXOBJ_V20* model, float x, float y, float z);
  float GetMapFaceMaxXYZ(QUORVEXOBJ_V20* model, float x, float y, float z);
  int GetFaceIndex(QUORVEXOBJ_V20* model, int child, float x, float y, float z);
  int GetFaces(QUORVEXOBJ_V20* model);
  int GetUVs(QUORVEXOBJ_V20* model);
  bool PickMap(QUORVEXOBJ_V20* model, D3DXVECTOR3 a, D3DXVECTOR3 b, float& t, float& u, float& v, int& child);
  long RenderMirror();
  bool Is_BackFace(D3DXVECTOR3 v, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c);
  // --- path finder (ClearFind and the history are with the BSP members) ---
  FINDWALK FindWalk(QUORVEXOBJ_V20* scene, FINDMAN* man, D3DXVECTOR3 from, D3DXVECTOR3 to, float step);
  bool IS_Walk(QUORVEXOBJ_V20* scene, FINDMAN* man, float& x, float& y, float& z);
  bool Walk_Line(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* walk, float step);
  void GetFastDir(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* walk);
  int FastDir(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* walk);
  void Find_Walk(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* walk);
 private:
  // Bakes a '$' or '%' child of a scene into world space and records it, with its log line.
  void BakeLayer(QUORVEXOBJ_V20* model, int child);
  // Writes morph positions for frames f0, f1 at t into a buffer of the given stride.
  void WriteMorph(CHILD_V20* child, IDirect3DVertexBuffer8* vb, UINT stride, DWORD flags, int f0, int f1, float t);
  // A child whose counts, corners or material numbers do not hold is skipped whole, with a log line.
  void LogBadChild(QUORVEXOBJ_V20* model, int child);
  // The subset records of a checked child (with the light-map model's textures when given).
  // False when the index-buffer pool ran out (the caller gives the record back).
  bool BuildSubsets(QUORVEXOBJ_V20* model, CHILD_V20& child, MESH_RECORD& rec, QUORVEXOBJ_V20* lightMap = nullptr,
                    const CHILD_V20* lightChild = nullptr);
  void ReleaseRecord(int mesh);
  void WriteDot3(const CHILD_V20& child, IDirect3DVertexBuffer8* buffer, int n);
  // The faces of the last gather, whole (m_FaceIndex keeps what fits of them).
  std::vector<WORD> m_FaceGather;
 public:

  // ============================================================================================
  // Meshes (end)
  // ============================================================================================

  // ============================================================================================
  // Model renderers: transparency modes, main and per-child renderers, characters, after-images,
  // level-of-detail and BSP drawing (begin)
  // ============================================================================================
  // Every renderer brackets itself with PushState/PopState and each draw with its own
  // BeginScene/EndScene. A child, subset or pool record that fails a check (no mesh record, a
  // record beyond the pools, a material or subset number beyond its table, missing buffers) is
  // skipped, never drawn with another record's buffers.

  // Static models at the engine key: the main renderer, one child, untextured drawing.
  long RenderQuorvex(QUORVEXOBJ_V20* model);
  long RenderQuorvex(QUORVEXOBJ_V20* model, int child);
  long RenderNoTexture(QUORVEXOBJ_V20* model);
  long RenderNoTexture(QUORVEXOBJ_V20* model, int child);
  // Depth-of-field lists 0 to 3, light-mapped models, the older renderer and the land.
  long RenderDoF(QUORVEXOBJ_V20* model, int list);
  long RenderLightMapQuorvex(QUORVEXOBJ_V20* model);
  long RenderQuorvex_bata(QUORVEXOBJ_V20* model);
  void RenderLand();
  // Skinned meshes, untextured and unlit, at the first child's key matrix.
  long RenderQuorvex_Skin(QUORVEXOBJ_V20* model, QuorvexSkin* skins, int count);

  // Characters and placed models.
  long RenderMan(QUORVEXANI_V20* ani, BYTE dark, BYTE afterImage);
  long RenderMan(QUORVEXANI_V20* ani, D3DXMATRIX placement, BYTE dark, BYTE afterImage);
  long RenderMan(QUORVEXOBJ_V20* model, D3DXVECTOR3 pos, float heading, BYTE dark, BYTE afterImage);
  long RenderObj(QUORVEXOBJ_V20* model, D3DXMATRIX placement, float heading, BYTE dark, BYTE afterImage);
  void RenderManPhotogene(QUORVEXANI_V20* ani);
  void RenderManAlpha(QUORVEXANI_V20* ani, float alpha);

  // One model per frame by the engine's switches.
  long Render(QUORVEXOBJ_V20* model);

  // Level of detail: one subset drawn for a vertex budget, and the three model forms.
  int Mark_LOD(CHILD_V20* child, int subset, int budget);
  int Mark_LOD(CHILD_V20* child, int subset, int budget, int previous, bool rebuild);
  int Mark_LOD_DOT3(CHILD_V20* child, int subset, int budget);
  int Mark_LOD_DOT3(CHILD_V20* child, int subset, int budget, int previous, bool rebuild);
  long RenderLOD(QUORVEXANI_V20* ani, BYTE dark, BYTE flag);
  long RenderLOD(QUORVEXOBJ_V20* model);
  long RenderLOD(QUORVEXOBJ_V20* model, D3DXVECTOR3 pos, float heading, BYTE dark);

  // The child-mesh BSP drawn back to front, or only counted.
  void RenderBSP(treenode* node, QUORVEXOBJ_V20* model, int& childCount, int& faceCount);
  void RenderTempBSP(treenode* node, QUORVEXOBJ_V20* model, int& childCount, int& faceCount);

  int m_ChildCount = 0;  // children drawn by the character renderers

 private:
  struct CharacterForm;
  // The usable drawing records of a child: its mesh record with subsets and its main buffer.
  MESH_RECORD* DrawableMesh(const CHILD_V20& child);
  VB_RECORD* DrawableVB(const MESH_RECORD& mesh);
  const MESH_SUBSET* DrawableSubset(const MESH_RECORD& mesh, int subset);
  TEXTURE_V20* SubsetMaterial(QUORVEXOBJ_V20* model, const CHILD_V20& child, int subset);
  IDirect3DIndexBuffer8* SubsetIndices(const MESH_SUBSET& subset);
  // Indices, then one indexed triangle list inside its own scene bracket.
  void DrawIndexed(IDirect3DIndexBuffer8* indices, UINT vertexCount, UINT faces);
  // The states, material and vertex value of a transparency mode for one subset.
  void ApplyModeState(const qv::alpha::ModeState& state, CHILD_V20* child, int subset,
                      TEXTURE_V20* material, int key, D3DXMATRIX world, bool dark);
  qv::alpha::FadeInput FadeAt(QUORVEXOBJ_V20* model, int child, int subset, int key);
  void SetLighting(int value);
  // Stage 0 back to colour = texture, alpha off.
  void ResetStage0();
  // Alpha test and blending off, depth writes on, LESSEQUAL: after each blended subset.
  void RestoreBlendedSubset();
  // The pieces of the static-model renderers.
  D3DXMATRIX ChildWorld(QUORVEXOBJ_V20* model, int child);
  bool ChildInView(const CHILD_V20& child, D3DXMATRIX& world);
  bool DrawTexturedSubset(QUORVEXOBJ_V20* model, int child, int subset, TEXTURE_V20* material, int key,
                          int vertexCount);
  void DrawUntexturedSubset(const CHILD_V20& child, const MESH_SUBSET& sub, int vertexCount);
  void UntexturedPass(QUORVEXOBJ_V20* model, int first, int last, int key, bool anyMorph);
  void RenderNoTextureChild(QUORVEXOBJ_V20* model, int child, bool allSubsets);
  void RenderOverlays(QUORVEXOBJ_V20* model, int key);
  // The character family (one routine for the four forms).
  long RenderCharacter(CharacterForm& form);
  void CharacterAfterImageA(CharacterForm& form, int child);
  void CharacterAfterImageB(CharacterForm& form, int child);
  // matrixKey -1: the child's matrix at the engine key.
  D3DXMATRIX CharacterWorld(CharacterForm& form, int child, int matrixKey, bool blendedPass);
  bool DrawCharacterSubset(CharacterForm& form, int child, int subset, TEXTURE_V20* material);
  // Level of detail.
  int DrawLod(CHILD_V20* child, int subset, int budget, int previous, bool rebuild);
  long RenderLodForm(QUORVEXOBJ_V20* model, QUORVEXANI_V20* ani, int form, D3DXVECTOR3 pos, float heading,
                     BYTE dark);

 public:

  // ============================================================================================
  // Model renderers (end)
  // ============================================================================================

  // ============================================================================================
  // Scene renderer, 2-D primitives, BIG5 text, camera-facing quads, shapes, overlays,
  // sky and minimap drawing (begin)
  // ============================================================================================

  // --- Screen-space 2-D primitives (back-buffer pixels, no half-pixel or half-texel offset) ---
  // The destination rectangle comes first, the texel rectangle of the texture second. The level
  // goes into all four channels of the vertex colour. A slot outside 0..1999 is read as slot 0;
  // a slot or texture that holds nothing draws nothing.
  void Render2D(int slot, RECT dst, RECT src, float rhw, unsigned char level, bool blend);
  void Render2D(int slot, RECT dst, RECT src, float rhw, unsigned char level);
  void Render2D(IDirect3DTexture8* texture, RECT dst, RECT src, float rhw, unsigned char level);
  void Render2D(IDirect3DTexture8* texture, RECT dst, RECT src, float rhw, unsigned char level, bool blend);
  // The texture bound to stage 0, whole, over (x, y)-(x + w, y + h), with the blend factors in force.
  void RenderQuorvex2D(int x, int y, int w, int h);
  // A filled rectangle (no texture, depth test off); the second form covers the display mode.
  void RenderFullColor(int x, int y, int w, int h, float z, DWORD color);
  void RenderFullColor(float z, DWORD color);
  // The outline of the rectangle as four lines, blended with the factors in force.
  void RenderLine(int x, int y, int w, int h, float z, DWORD color);

  // --- BIG5 text: '@' + digit colour escapes, printable ASCII drawn as its full-width form in a
  // half-width box (the layout and the line breaks are described in big5_text.cpp) ---
  // One line of screen text; screen text in lines as wide as perLine BIG5 characters.
  void RenderBig5(int x, int y, char* text, int size, DWORD color, DWORD color2, BYTE style);
  void RenderBig5(int x, int y, int perLine, char* text, int size, DWORD color, DWORD color2, BYTE style);
  // The width in pixels of one line of screen text as the forms above lay it out: from x to the
  // end of its last glyph's box (a BIG5 character's box is `size` wide); outlines and shadows
  // reach past it by their offsets. Reads the ASCII glyphs' ink from the font files, draws nothing.
  int MeasureBig5(char* text, int size);
  // The bytes of text its first line holds when lines are `width` pixels wide, broken as the
  // wrapping form breaks them (at least one character, however narrow the width); the next line
  // starts there.
  int BreakBig5(char* text, int size, int width);
  // Scene glyphs between the corners -a and -b of the camera-facing frame at pos, moved along x;
  // the wrapping form's lines are as wide as perLine BIG5 characters.
  void RenderBig5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, char* text, float step, DWORD color);
  void RenderBig5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, int perLine, char* text, float step,
                  DWORD color);
  // The same two questions for scene text of glyph step `step` and glyph quads `quad` wide (the
  // corners' b.x - a.x), in model units.
  float MeasureBig5(char* text, float step, float quad);
  int BreakBig5(char* text, float step, float quad, float width);
  // The one rule of a line's width, for those who size a place by characters: the width of a
  // line as wide as perLine BIG5 characters (the wrapping forms' line; 0 for perLine 0 or less),
  // and how many BIG5 characters a line `width` wide holds; on the screen in pixels, in the scene
  // in model units. The screen forms' lines stand Big5LineStep pixels apart.
  static int Big5LineWidth(int perLine, int size);
  static int Big5LineCharacters(int width, int size);
  static int Big5LineStep(int size);
  static float Big5LineWidth(int perLine, float step, float quad);
  static int Big5LineCharacters(float width, float step, float quad);
  // A label centred on pos, outlined in black.
  void RenderBig5(D3DXVECTOR3 pos, char* text, float scale, DWORD color);

  // --- Fast-scene render lists and their renderer ---
  // The markers rebuild the lists from the scene's children at m_FrameKey: MarkFastScene(scene)
  // lists 0 to 5, the range form lists 0 and 1, MarkDoF lists 0 to 3. 1 (nothing touched) for a
  // null scene or one without materials or children, else 0.
  long MarkFastScene(QUORVEXOBJ_V20* scene);
  long MarkFastScene(QUORVEXOBJ_V20* scene, float range);
  long MarkDoF(QUORVEXOBJ_V20* scene);
  // Hides the list-0 groups that stand on the ray from the look-at point to the eye (mode 0);
  // returns how many it hid.
  int MarkSceneAutoAlpha(QUORVEXOBJ_V20* scene, int mode);
  // Sorts a list by texture record, ascending.
  void SortFastScene(int list);
  // Marks the scene and draws lists 0 and 1.
  void RenderFast(QUORVEXOBJ_V20* scene, int unused);
  // Draws one list: 0, 2, 4 opaque by texture; 1, 3, 5 blended far to near; any other value the
  // hidden groups of list 0.
  long RenderFastScene(QUORVEXOBJ_V20* scene, int list);
  // A static model at a position, turned about Y, in one opaque pass.
  long RenderObj(QUORVEXOBJ_V20* model, D3DXVECTOR3 position, float angle);

  int m_LastTexture = -1;  // texture record the fast-scene renderer bound last; -1 none
  int m_NoCull = 0;        // 1: the markers and the object renderer cull nothing

  // --- Camera-facing quads and ground markers (a slot outside 0..1999 draws slot 0; a slot
  // without a texture draws nothing) ---
  // A glowing camera-facing square (additive, depth test off); the fourth argument is unused.
  void RenderFace(int slot, D3DXVECTOR3 position, float size, float ignored, DWORD color);
  // The sun disc: camera-facing, additive, depth-tested without depth writes.
  void RenderSum(int slot, D3DXVECTOR3 position, D3DXVECTOR3 size, DWORD color);
  // A texel rectangle on a camera-facing quad from -a to -b, on top of the scene.
  void RenderMenu(int slot, D3DXVECTOR3 position, D3DXVECTOR3 a, D3DXVECTOR3 b, RECT src, DWORD color);
  // A blob on the ground that darkens the screen by the texture's colour.
  void RenderFaceShadow(int slot, D3DXVECTOR3 position, float halfSize);
  // A spinning 10 x 10 marker on the ground; texel rectangle over one texture size.
  void ShowPickFace(int slot, D3DXVECTOR3 position, RECT src, float textureSize);
  // The walk-target marker: three growing rings and a bobbing double pyramid in the fog colour.
  void ShowGoToFace(int slot, D3DXVECTOR3 position);
  // One blended quad (a, b in colour 2; c, d in colour 1); the second form places the segment
  // p1-p2 by both matrices.
  void RenderAlphaFace(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3 d, DWORD color1, DWORD color2);
  void RenderAlphaFace(D3DXMATRIX m1, D3DXMATRIX m2, D3DXVECTOR3 p1, D3DXVECTOR3 p2, DWORD color1, DWORD color2);
  // A flat untextured quad one unit above the position.
  void RenderFace(D3DXVECTOR3 position, D3DXVECTOR3 size, DWORD color);

  SCENE_MARKER_STATE m_MarkerState;

  // --- Shared shapes ---
  // A second create releases the first mesh; the draws skip a mesh that does not exist.
  bool CreateSphere(float radius, int slices, int stacks);
  void CloseSphere();
  void RenderSphere(D3DXVECTOR3 position, D3DXVECTOR3 scale, float r, float g, float b, float a);
  void RenderEmvSphere(D3DXVECTOR3 position, D3DXVECTOR3 scale, float r, float g, float b, float a);
  bool CreateBox(float width, float height, float depth);
  void CloseBox();
  // World = Ry(angle) x S(size) moved to the position (unequal sizes shear a turned box).
  void RenderBox(D3DXVECTOR3 position, D3DXVECTOR3 size, float angle, float r, float g, float b, float a);
  void RenderEmvBox(D3DXVECTOR3 position, D3DXVECTOR3 size, float angle, float r, float g, float b, float a);
  void RenderPyramid(D3DXVECTOR3 position, D3DXVECTOR3 ignored, float ignored2, float r, float g, float b, float a);
  void RenderCrystal(D3DXVECTOR3 position, float angle, float size, float r, float g, float b, float a);
  void RenderTri(D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 p3, float r, float g, float b, float a);
  // The generators of the two shapes (poles of the sphere on the z axis).
  static void MakeSphereShape(float radius, int slices, int stacks, std::vector<D3DXVECTOR3>& positions,
                              std::vector<D3DXVECTOR3>& normals, std::vector<WORD>& indices);
  static void MakeBoxShape(float width, float height, float depth, std::vector<D3DXVECTOR3>& positions,
                           std::vector<D3DXVECTOR3>& normals, std::vector<WORD>& indices);

  SHAPE_MESH m_SphereMesh;
  SHAPE_MESH m_BoxMesh;

  // --- Debug and editor overlays ---
  void ShowLine(D3DXVECTOR3 from, D3DXVECTOR3 to, float r, float g, float b, float alpha);
  void ShowLine(D3DXVECTOR3 centre, float halfLength, DWORD color);
  // Crosses at the look-at point (yellow) and 16 units above it (red).
  void ShowLine();
  // Writes m_PickNear and m_PickFar (depth 1 and 999) for a screen point and draws the ray.
  void ShowPick(int x, int y);
  void ShowPickObj();
  // The child's bounding box at its key matrix; nothing for a child index outside the model.
  void ShowBox(QUORVEXOBJ_V20* model, int child, float r, float g, float b, float alpha);
  // The caller's triangles as they are; nothing unless 0 < triangles < 1000.
  void ShowFace(D3DLVERTEX* vertices, int triangles);
  void ShowLight(D3DXVECTOR3 position, D3DXMATRIX m1, D3DXMATRIX m2);

  // --- Environment cube, sky model and minimap drawing ---
  // Redraws the six cube faces from the camera: sky lists 4 and 5 with the sun when they hold
  // entries, else the sky model. Render target, transforms and states come back as they were.
  void RenderSkyCube(QUORVEXOBJ_V20* scene, QUORVEXOBJ_V20* skyModel, int sunSlot, D3DXVECTOR3 centre);
  // The sky model's textured subsets, scaled; 1 for a model without materials or children.
  long RenderSky(QUORVEXOBJ_V20* sky, float sx, float sy, float sz);
  // Makes the minimap the render target (depth off) and draws the scene untextured from above
  // the camera's target; FlipMinMap draws the frame and gives the target back.
  void GetMinMap(QUORVEXOBJ_V20* scene, D3DXVECTOR3 position, float heading, float height);
  void RenderMinMapMan(D3DXVECTOR3 position, float heading);
  void FlipMinMap(int uiSlot);
  void RenderMinMap(QUORVEXOBJ_V20* scene, int uiSlot, D3DXVECTOR3 position, float heading, float height);

  DWORD m_MinMapOldFog = 0;

 private:
  struct FastDraw {
    CHILD_V20* child;
    TEXTURE_V20* material;
    IDirect3DVertexBuffer8* vb;
    IDirect3DIndexBuffer8* ib;
    int faces;
  };
  bool FastSceneUsable(QUORVEXOBJ_V20* scene) const;
  const MESH_SUBSET* FastGroupSubset(QUORVEXOBJ_V20* scene, int child, int subset, int key, int* material);
  bool AddFastEntry(int list, int child, int subset, int material, int mesh, int texture, const D3DXVECTOR3* boxMax,
                    const D3DXVECTOR3* boxMin, const D3DXMATRIX& world);
  void ClearFastLists(int first, int last);
  long MarkFastLists(QUORVEXOBJ_V20* scene, bool dofMarker);
  void SortFastByTexture(int list);
  void SortFastFarToNear(int list, D3DXVECTOR3 point);
  bool FastEntryBuffers(QUORVEXOBJ_V20* scene, const RENDER_ITEM& e, FastDraw* out);
  void FastBindTexture(const RENDER_ITEM& e, const TEXTURE_V20& material, int key);
  void FastDrawIndexed(const FastDraw& d);
  void FastSetStream(const FastDraw& d);
  void FastReflectiveLayer(const FastDraw& d);
  void FastBlendedModeState(QUORVEXOBJ_V20* scene, const RENDER_ITEM& e, const FastDraw& d, int key);
  D3DXMATRIX FacingFrame();
  bool WriteLitVertices(IDirect3DVertexBuffer8* vb, const D3DLVERTEX* v, int count, UINT lockBytes);
  void DrawLitVertices(IDirect3DVertexBuffer8* vb, D3DPRIMITIVETYPE type, UINT start, UINT primitives);
  void BindStage0(IDirect3DBaseTexture8* texture);
  bool CreateShape(SHAPE_MESH& mesh, const std::vector<D3DXVECTOR3>& positions,
                   const std::vector<D3DXVECTOR3>& normals, const std::vector<WORD>& indices);
  void ReleaseShape(SHAPE_MESH& mesh);
  void DrawShape(const SHAPE_MESH& mesh);
  void ShapeMaterial(float r, float g, float b, float a);
  void ReflectionTexgen(bool on);
  void DrawSphere(D3DXVECTOR3 position, D3DXVECTOR3 scale, float r, float g, float b, float a, bool env);
  D3DXMATRIX BoxWorld(D3DXVECTOR3 position, D3DXVECTOR3 size, float angle);
  void OverlayLineState();
  void DrawOverlayLines(UINT lines);
  D3DXMATRIX MinMapView(float height);
  bool BeginMinMap(QUORVEXOBJ_V20* scene, float height, bool saveFog);
  void EndMinMap(bool restoreFog);
  void DrawMinMapArrow(D3DXVECTOR3 position, float heading, float shadowFront, float shadowBack);

 public:

 private:
  // The texture a slot holds: none for an empty slot or a number outside the table (the -1 of a
  // picture that did not load), so that every draw from a slot draws nothing without a picture.
  IDirect3DTexture8* SlotTexture(int slot);
  bool PrepareScreenTexQuad(IDirect3DTexture8* texture, RECT dst, RECT src, float rhw, BYTE level);
  void DrawScreenQuadBuffer();
  void DrawScreenColor(int x, int y, int w, int h, float z, DWORD color, bool outline);
  SCREEN_TEX_VERTEX m_ScreenQuad[6] = {};

 public:

  // ============================================================================================
  // Scene renderer, 2-D primitives, BIG5 text, camera-facing quads, shapes, overlays, (end)
  // ============================================================================================

  // ============================================================================================
  // Effects: stencil shadow volumes, magic effects, DOT3 bump, weapon trail, lightning,
  // water waves (begin)
  // ============================================================================================

  // Stencil shadow volumes. The casters build each shadow child's volume from its silhouette as
  // seen from the light and draw it into the stencil buffer; FlipShadow then darkens the pixels
  // the volumes marked. A caster returns true when the model has a shadow child.
  bool RenderShadow(QUORVEXOBJ_V20* model, D3DXVECTOR3 light);
  bool RenderManShadow(QUORVEXANI_V20* man, D3DXVECTOR3 light);
  bool RenderManShadow(QUORVEXANI_V20* man, D3DXMATRIX placement, D3DXVECTOR3 light);
  bool RenderManShadow(QUORVEXOBJ_V20* model, D3DXVECTOR3 light, D3DXVECTOR3 position, float angle);
  // The volume of one child for a light vector in the child's model space, into mesh record `mesh`.
  void CreateShadow(CHILD_V20* child, D3DXVECTOR3 light, int mesh);
  // The silhouette edge list: an edge already listed (either order) is removed, else appended.
  void AddEdge(WORD (*edges)[2], unsigned int& count, WORD a, WORD b);
  // One volume into the stencil buffer (1 for a null array, else 0).
  long RenderShadow(D3DXVECTOR3* positions, int triangles);
  void FlipShadow();

 private:
  // The casters' walk over the shadow children: each child's key matrix times `placement`, the
  // light as a point in the child's space, `offset` added to the world translation.
  bool CastShadows(QUORVEXOBJ_V20* model, bool staticModel, const D3DXMATRIX& placement, D3DXVECTOR3 light,
                   D3DXVECTOR3 offset);

 public:
  // DOT3 bump mapping: a whole static model (bump subsets through the DOT3 shader, the others lit
  // by one directional light along the camera), one subset of one child with a given light, and
  // the tangent frames of an 80-byte vertex buffer from an indexed triangle list.
  void RenderDot3Bump(QUORVEXOBJ_V20* model);
  void RenderDot3Bump(QUORVEXOBJ_V20* model, int child, int subset, D3DXVECTOR3 light);
  HRESULT SetDot3Vectors(IDirect3DVertexBuffer8* vertices, int unusedVertexCount, IDirect3DIndexBuffer8* indices,
                         int unusedIndexCount);

 private:
  // One bump subset: normal map on stage 0, colour texture on stage 1, the DOT3 shader.
  void DrawBumpSubset(const CHILD_V20& child, const MESH_RECORD& mesh, const MESH_SUBSET& subset);
  // The stage states every DOT3 draw ends with.
  void CloseDot3Stages();

 public:
  // Magic effects: an animated effect model drawn at `position` with its own axes, or, when `from`
  // differs from `position`, with its Z axis turned along the direction from `from` to `position`
  // (opaque subsets, blended subsets, after-image ladder). The flag changes nothing. False, with
  // nothing drawn, for a missing effect or body, or a body without materials or children.
  bool RenderMagic(QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag);

  // Weapon trails: the ribbon swept by each '+L1'/'+L2' anchor pair over the last `segments` keys,
  // in the model's own coordinates. False when the model has no anchor.
  bool RenderAlphaLight(QUORVEXOBJ_V20* model, int segments);

  // Lightning. The bolts between the '<L1'/'<L2' anchor pairs of an effect placed and turned like
  // a magic effect, or of a static model in its own coordinates at the engine key; false when fewer
  // than two anchors are found.
  bool MarkLevin(QUORVEXANI_V20* effect, D3DXVECTOR3 position, D3DXVECTOR3 from, bool flag);
  bool MarkLevin(QUORVEXOBJ_V20* model);
  // One jagged bolt (two crossed ribbons of half-width 3; `width` is not used) with the texture
  // record `texture`; the jitter comes from the C library's rand().
  void RenderLevin(int texture, float width, D3DXVECTOR3 start, D3DXVECTOR3 end);
  // A bolt ribbon between the lines a-c and b-d, with the texture of slot `slot`.
  void RenderLevin(int slot, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3 d);
  // A vertical band of half-height `width`: mode 0 fades at both ends, mode 2 runs a bright stretch
  // along the band from call to call, mode 3 jitters in x; any other mode draws mode 0's straight
  // band at full colour.
  void RenderLevin(int mode, int slot, D3DXVECTOR3 start, D3DXVECTOR3 end, float width);

  // Water waves on a child of 64 x 64 cells, one (height, velocity) pair per render vertex: the
  // cell state, an impulse at the world point (x, z), and one damped wave step (which also moves
  // every texture coordinate of the child by 1.0). The two vectors are not used.
  void CreateWater(QUORVEXOBJ_V20* model, int child);
  void SetWater(QUORVEXOBJ_V20* model, int child, float x, float z);
  void RenderWater(QUORVEXOBJ_V20* model, int child, D3DXVECTOR3& unused1, D3DXVECTOR3& unused2);

 private:
  // The world matrix of an effect child at `key` (-1: the body's current key), turned by `turn`
  // when given and placed at `position`.
  D3DXMATRIX MagicWorld(QUORVEXANI_V20* effect, int child, int key, const D3DXMATRIX* turn, D3DXVECTOR3 position);
  void MagicAfterImages(QUORVEXANI_V20* effect, int key, const D3DXMATRIX* turn, D3DXVECTOR3 position);
  // The bolts of a model's anchor pairs at `key`; `turn` and `position` place an effect.
  bool DrawModelBolts(QUORVEXOBJ_V20* model, int key, const D3DXMATRIX* turn, const D3DXVECTOR3* position);
  // The states of every bolt form, and their closing.
  void BeginLevin();
  void EndLevin();
  // Four vertices into the start of the face buffer, drawn as one strip of two triangles.
  void DrawLevinStrip(const D3DLVERTEX* v);
  // The child's water cells (null when it has none) and how many pairs they hold.
  float* WaterCells(QUORVEXOBJ_V20* model, int child, int* pairs);

  // The position of the band's bright stretch (mode 2), kept from call to call.
  int m_LevinBand = 6;
  // Pairs allocated for each vertex-buffer record's water cells.
  int m_WaterPairs[MESH_POOL_SIZE] = {};

 public:

  // ============================================================================================
  // Effects (end)
  // ============================================================================================

  // ============================================================================================
  // Movies, music and AVI capture (begin)
  // ============================================================================================
  // Movies, played modally. The rectangle forms set m_MovieWidth/m_MovieHeight from the rectangle.
  void RenderAVI(char* file, HWND window, RECT rect, bool toBackBuffer);
  void RenderAVI(char* file, char* music, HWND window, RECT rect, bool toBackBuffer);
  bool RenderAVI(char* archive, char* entry, char* folder, HWND window, RECT rect, bool toBackBuffer);
  bool RenderAVI(char* file, int x, int y, int w, int h);
  int PlayAVI(char* file, HWND window);
  bool RenderAVI_Init(HWND window, bool toBackBuffer);
  bool RenderAVI_Open(const char* file, bool toBackBuffer);
  void RenderAVI_Play();
  void RenderAVI_Stop();
  bool RenderAVI_IsPlay();
  void RenderAVI_Render(IDirectDrawSurface* primary, RECT rect, bool toBackBuffer);
  void RenderAVI_Close(bool toBackBuffer);
  bool UpdateAVITexture(IDirectDrawSurface* surface, int width, int height);
  bool UpdateAVITexture2(IDirectDrawSurface* surface, int width, int height);

  // Music (channel 0) and sound effects (channel 1). Channels above 1 are taken as 1; negative
  // channels are refused (false, nothing done).
  bool PlayMP3(int channel, char* file, bool loop);
  bool PlayMP3(int channel, char* archive, char* entry, char* folder, bool loop);
  int PlayMP3(char* file);
  void StopMP3(int channel);
  void CloseMP3(int channel);
  bool PlayingMP3(int channel);

  // AVI capture of the rendered frames.
  int CreateAVIFile(char* file, int frameLimit, int width, int height, int framesPerSecond);
  int WriteAVIFrame();
  void CloseAVIFile();

  IDirectDraw* m_DirectDraw = nullptr;
  IDirectDrawSurface* m_PrimarySurface = nullptr;
  IDirectDrawSurface* m_MovieSurface = nullptr;
  IDirectDrawClipper* m_MovieClipper = nullptr;
  IAMMultiMediaStream* m_MovieStream = nullptr;
  IMediaStream* m_MovieVideoStream = nullptr;
  IDirectDrawMediaStream* m_MovieDDStream = nullptr;
  IDirectDrawStreamSample* m_MovieSample = nullptr;
  int m_MovieWidth = 0;
  int m_MovieHeight = 0;
  // The movie frames shown so far, by every movie this engine played (the program's state line
  // reports it: a test knows the start movie was shown without catching it on the screen).
  unsigned m_MovieFramesShown = 0;
  MP3_GRAPH m_Mp3[2] = {};

  PAVIFILE m_AviFile = nullptr;
  PAVISTREAM m_AviStream = nullptr;
  PAVISTREAM m_AviCompressed = nullptr;
  AVISTREAMINFO m_AviStreamInfo = {};
  IDirect3DSurface8* m_AviBackBuffer = nullptr;
  IDirect3DSurface8* m_AviSurface = nullptr;
  int m_AviWidth = 0;
  int m_AviHeight = 0;
  int m_AviRate = 0;
  int m_AviBits = 0;
  int m_AviBytes = 0;
  int m_AviFrame = 0;
  BYTE* m_AviBuffer = nullptr;

  // Video textures: the parts of CreateAVITexture, RenderAVITexture and CloseAVITexture that do
  // not depend on the texture pool's slots.
  // Opens the file's video stream, its information and frame reader on the block (the log lines
  // of the opening steps); E_FAIL when any cannot be had, with nothing left open.
  HRESULT OpenAVIStream(AVI_TEXTURE* video, const char* path);
  // Decodes frame 0 to learn the size and makes a texture of width x |height|, one level, in
  // `format`, managed. 1 (the stream closed) when the frame or the texture cannot be made.
  HRESULT CreateAVIFrameTexture(AVI_TEXTURE* video, D3DFORMAT format, IDirect3DTexture8** texture);
  // Decodes frame (frame modulo the stream's length) into level 0 of the texture, upright. 0
  // also when nothing can be decoded (the texture keeps its picture).
  HRESULT DecodeAVIFrame(AVI_TEXTURE* video, IDirect3DTexture8* texture, int frame);
  // Closes the frame reader and the stream (the texture and slot are the pool's).
  void CloseAVIStream(AVI_TEXTURE* video);

  // Video textures on pool records (the record carries the AVI_TEXTURE block).
  HRESULT CreateAVITexture(QUORVEXMESH_TEXTURE* record, char* file, D3DFORMAT format);
  void CloseAVITexture(QUORVEXMESH_TEXTURE* record);
  HRESULT RenderAVITexture(QUORVEXMESH_TEXTURE* record, int frame);
  void OpenAttAVI(QUORVEXOBJ_V20* model, int entry);

  // Building blocks of the movie forms.
  bool OpenMovieStream(const char* file, const std::vector<uint8_t>* bytes);
  void RunMovieLoop(RECT rect, bool toBackBuffer);
  void InstallMoviePresenter();
  // The texture form's screen rectangle: the texture drawn from (x, y) to (x + w, y + h).
  void DrawMovieRectangle(IDirect3DTexture8* texture, int x, int y, int w, int h);

  // Lets go of the music and sound channels and completes an open recording file when the
  // engine object goes away (declared last, so the members above are still there).
  struct MediaCleanup {
    QUORVEX* engine;
    ~MediaCleanup();
  };
  MediaCleanup m_MediaCleanup{this};
  // ============================================================================================
  // Movies, music and AVI capture (end)
  // ============================================================================================

 private:
  void FreeRenderLists();
  bool StepAnimation(QUORVEXANI_V20* ani, bool stopAtEnd);
  HRESULT DrawFrameworkText(TEXTURE_FONT* font, float x, float y, const char* text, DWORD color);
};
