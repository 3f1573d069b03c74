// Vertex shaders of version 1.1: the token stream Direct3D 8 takes, its parse, a CPU interpreter
// (the reference for tests) and the GLSL translation the OpenGL backend runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/d3d8types.h"

namespace qv::vs {

// Register files of operands.
enum RegType : uint8_t {
  kTemp = 0,      // r0..r11
  kInput = 1,     // v0..v15
  kConst = 2,     // c0..c95
  kRastOut = 4,   // oPos (0), oFog (1), oPts (2)
  kAttrOut = 5,   // oD0, oD1
  kTexOut = 6,    // oT0..oT7
};

// Operations (their token values).
enum Opcode : uint16_t {
  kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9,
  kMin = 10, kMax = 11, kSlt = 12, kSge = 13, kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24,
};

struct Operand {
  RegType type = kTemp;
  uint16_t index = 0;
  uint8_t swizzle[4] = {0, 1, 2, 3};  // sources
  bool negate = false;                 // sources
  uint8_t mask = 0xF;                  // destination: bit 0 x .. bit 3 w
};

struct Instruction {
  Opcode op = kMov;
  Operand dst;
  Operand src[3];
  int srcCount = 0;
};

struct Program {
  std::vector<Instruction> code;
};

constexpr DWORD kVersion11 = 0xFFFE0101;
constexpr DWORD kEndToken = 0x0000FFFF;

// Assembles vs.1.1 text (version line, one instruction a line, ';' or '//' comments) into
// tokens ending with the end token. False with a message naming the line on anything else.
bool Assemble(const std::string& text, std::vector<DWORD>* tokens, std::string* error);
// Parses tokens (version, instructions, end token); `count` bounds the read.
bool Parse(const DWORD* tokens, size_t count, Program* program, std::string* error);

// Vertex declarations: stream 0 and register bindings of FLOAT1..FLOAT4 and D3DCOLOR.
enum DeclType : uint8_t { kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4 };
struct DeclElement {
  uint8_t reg;
  DeclType type;
  UINT offset;  // bytes into the vertex
};
struct Declaration {
  std::vector<DeclElement> elements;
  UINT stride = 0;
};
bool ParseDeclaration(const DWORD* tokens, size_t count, Declaration* declaration, std::string* error);
// Reads the input registers of one vertex (missing components as (0, 0, 0, 1); colours as
// floats 0..1 in r, g, b, a order).
void ReadInputs(const Declaration& declaration, const BYTE* vertex, float inputs[16][4]);

struct Outputs {
  float pos[4] = {0, 0, 0, 0};
  float diffuse[4] = {1, 1, 1, 1};   // oD0; components not written stay white
  float specular[4] = {0, 0, 0, 0};  // oD1
  float tex[8][4] = {};
  float fog = 1;
};
// Runs a program on one vertex with 96 constant registers.
void Run(const Program& program, const float inputs[16][4], const float constants[][4], Outputs* out);

// GLSL (#version 330) statements computing `oPos`, `oD0`, `oD1`, `oT[8]`, `oFog` from inputs
// `aV0`..`aV15` (only the declared ones exist: `declared` bit n) and `uniform vec4 uC[96]`.
std::string ToGlsl(const Program& program, uint32_t declared);

}  // namespace qv::vs
