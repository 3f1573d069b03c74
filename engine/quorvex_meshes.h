// Records of meshes, vertex animation, level of detail and the path finder; included by quorvex.h before the engine class.
#pragma once

// Mode of CreateMesh and CreateLVertex.
enum MESH_MODE : int32_t {
  MESH_SCENE = 0,        // static buffer; vertex colour with the alpha rule; layers baked
  MESH_ACTOR = 1,        // dynamic buffer; LOD data and the DOT3 buffer when switched on
  MESH_FIXED_COLOR = 3,  // static buffer; one fixed colour
  MESH_LIGHTMAP = 4,     // static buffer; one fixed colour
  MESH_EFFECT = 5,       // dynamic buffer
  MESH_SKIN = 8,         // render mode of the skinned meshes
};

// One skin of a skinned child: skin vertices as a triangle list, each taken from one model vertex
// with one blend weight.
struct QuorvexSkin {
  WORD* vertexMap = nullptr;  // skinVertexCount model-vertex numbers
  float* weights = nullptr;   // skinVertexCount blend weights
  int32_t skinMesh = -1;      // written: the mesh record built
  int32_t skinVertexCount = 0;
};

// The state and result of one path-finder step, returned by value.
struct FINDWALK {
  int8_t dir;          // index into probe; starts at 3
  float pos[3];        // start on entry, new position on return
  float target[3];
  uint8_t failCount;   // failed probes during this step
  int8_t turnSign;     // +1 or -1
  uint8_t moved;       // 1 when pos moved
  uint8_t mainAxis;    // 1 deltaX > deltaZ, 2 deltaX < deltaZ, 3 equal
  float spanX, spanZ;
  float deltaX, deltaZ;
  float stepX, stepZ;
  float probe[8][2];   // (x, z) offsets of the eight directions
};

// The caller's walker record; passed through to the ground tests, never read by the engine.
struct FINDMAN;

// A vertex of the level-of-detail build: the model vertex's fields (colour before subset) and its
// number in the child before renumbering.
struct LOD_VECTOR {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
  DWORD colour = 0;
  int32_t subset = -1;
  int32_t index = 0;
};
