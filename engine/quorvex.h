// The engine's one public header: QUORVEX, RENDER_FRAMEWORK and the engine's records.
#pragma once
#include <string>
#include <vector>

#include "d3d8/d3d8types.h"
#include "d3dx8/d3dx8math.h"
#include "win32/le_io.h"
#include "win32/types.h"

#define QUORVEX_API __attribute__((visibility("default")))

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

class QUORVEX_API QUORVEX {
 public:
  QUORVEX();
  ~QUORVEX();
  const char* GetVer() const;

  char m_GamePath[512] = {};     // game folder with a trailing backslash
  char m_TexturePath[512] = {};  // texture folder with a trailing backslash

  // Engine log "Quorvex Engine.txt" in the working directory: one line per call.
  void WriteEngineLog(const char* text);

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
};
