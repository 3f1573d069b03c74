// Vertex shaders on the recording backend: the assembler, the declaration, the device entry
// points and the CPU interpreter, with the engine's DOT3 shader checked against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3d8/recording.h"
#include "d3d8/vshader.h"
#include "d3dx8/d3dx8shader.h"
#include "quorvex.h"
#include "d3dx8/d3dx8tex.h"
#include "fixtures/device_params.h"

namespace {

// Takes vertex shaders from text to shaded output: the assembler turns text into tokens, the
// device makes a shader from tokens and a declaration, and qv::rec::ShadeVertex runs the current
// shader on one vertex in memory. The fixture's Create does the first two steps with a declaration
// that matches this struct field by field, so the two must change together. A shader has to be set
// before a vertex is shaded, and the constants it reads must be loaded by then. The last test
// passes hand-written tokens straight to the device.
struct Dot3Vertex {  // 44 bytes
  float pos[3], normal[3], uv[2], tangent[3];
};

// Each test gets its own device, so shader handles and constants do not carry over from one test
// to the next.
class VertexShaders : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = qvtest::WindowedPresent(64, 64);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  }
  void TearDown() override {
    if (dev) {
      EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) d3d->Release();
    qv::rec::ResetAll();
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }
  // Assembles the text and creates a shader from it, returning its handle, or 0 if assembly gave
  // no code. An EXPECT does not stop the caller, so callers assert that the handle is not 0.
  DWORD Create(const char* text) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, UINT(strlen(text)), 0, nullptr, &code, &errors), D3D_OK);
    if (errors) errors->Release();
    if (!code) return 0;
    // Offsets in the stream follow from the order of the entries: position at 0, normal at 12,
    // texture pair at 24, tangent at 32, ending at 44. The shader sees them as v0, v3, v7 and v8.
    const DWORD decl[] = {D3DVSD_STREAM(0),
                          D3DVSD_REG(0, D3DVSDT_FLOAT3),
                          D3DVSD_REG(3, D3DVSDT_FLOAT3),
                          D3DVSD_REG(7, D3DVSDT_FLOAT2),
                          D3DVSD_REG(8, D3DVSDT_FLOAT3),
                          D3DVSD_END()};
    DWORD handle = 0;
    EXPECT_EQ(dev->CreateVertexShader(decl, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0),
              D3D_OK);
    // The tokens are released while the handle stays in use, so the device must not depend on this
    // buffer after creation.
    code->Release();
    return handle;
  }
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

// Row-vector helpers for the expected values.
void Mul3(const float v[3], const float m[4][4], float out[3]) {
  // Row 3 of the matrix, the translation, is left out because this transforms directions, not
  // points.
  for (int j = 0; j < 3; ++j) out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
}
void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST_F(VertexShaders, TheDot3ShaderGivesTheTangentSpaceLightAndThePosition) {
  DWORD handle = Create(g_Dot3ShaderText);
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(dev->SetVertexShader(handle), D3D_OK);
  // World: a rotation of 90 degrees about y then a move; wvp: world with a scale in w.
  float world[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 6, 7, 1}};
  // The last column makes w = z + 2. The vertex (1, 2, 3) lands on (1.5, 3, 6, 5).
  float wvp[4][4] = {{0.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 1}, {1, -1, 3, 2}};
  float c[34][4] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Each register holds one column of the matrix, so a dot product of the row vector with
      // register i gives component i.
      c[i][j] = world[j][i];  // transposed
      c[8 + i][j] = wvp[j][i];
    }
  const float light[3] = {1.0f / 3, 2.0f / 3, 2.0f / 3};
  memcpy(c[12], light, 12);
  // Three different offsets, so that swapped components would show in the diffuse result.
  c[32][0] = 1, c[32][1] = 0.5f, c[32][2] = 0.25f;
  for (float& v : c[33]) v = 0.5f;
  ASSERT_EQ(dev->SetVertexShaderConstant(0, c, 34), D3D_OK);

  Dot3Vertex v = {{1, 2, 3}, {0, 0, -1}, {0.25f, 0.75f}, {1, 0, 0}};
  qv::vs::Outputs out;
  ASSERT_TRUE(qv::rec::ShadeVertex(dev, &v, &out));

  // The expected values, worked through: T = (0, 0, -1), N = (-1, 0, 0), B = (0, -1, 0), so ts =
  // (2/3, 2/3, 1/3). With the offsets added and halved, the diffuse is about (0.833, 0.583,
  // 0.292).
  float T[3], N[3], B[3], negL[3] = {-light[0], -light[1], -light[2]};
  Mul3(v.tangent, world, T);
  Mul3(v.normal, world, N);
  Cross(N, T, B);
  const float ts[3] = {Dot(T, negL), Dot(B, negL), Dot(N, negL)};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.diffuse[i], (std::fabs(ts[i]) + c[32][i]) * 0.5f, 1e-5f) << i;
  EXPECT_EQ(out.diffuse[3], 1.0f) << "alpha is not written";
  for (int j = 0; j < 4; ++j) {
    float e = v.pos[0] * wvp[0][j] + v.pos[1] * wvp[1][j] + v.pos[2] * wvp[2][j] + wvp[3][j];
    EXPECT_NEAR(out.pos[j], e, 1e-5f) << j;
  }
  EXPECT_EQ(out.tex[0][0], 0.25f);
  EXPECT_EQ(out.tex[1][1], 0.75f);
  // The light from the opposite side shades the same.
  for (int i = 0; i < 3; ++i) c[12][i] = -light[i];
  // Reloads the light's register alone; the matrices and offsets stay from the first upload. The
  // absolute value then cancels the changed sign.
  dev->SetVertexShaderConstant(12, c[12], 1);
  qv::vs::Outputs flipped;
  ASSERT_TRUE(qv::rec::ShadeVertex(dev, &v, &flipped));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(flipped.diffuse[i], out.diffuse[i], 1e-6f);
}

TEST_F(VertexShaders, ArithmeticOperations) {
  // Components a line does not write keep 1, as in the masked mov and m3x2 rows. There m3x2 takes
  // c1 and the register after it as its rows: 1 + 4 + 9 = 14 and 0.5 + 1 + 1.5 = 3. In slt and sge
  // the equal pairs 2, 2 and 3, 3 count as not less.
  struct Case {
    const char* line;
    float expect[4];
  } cases[] = {
      {"sub oD0, c1, c2", {0.5f, 1.5f, 2.5f, 3.5f}},
      {"rcp oD0, c1.y", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rcp oD0, c2.x", {2, 2, 2, 2}},
      {"rsq oD0, c3.w", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"dp4 oD0, c1, c2", {0.5f + 1 + 1.5f + 2, 5, 5, 5}},
      {"min oD0, c1, c3", {-1, 2, 3, 4}},
      {"slt oD0, c1, c3", {0, 0, 0, 1}},
      {"sge oD0, c1, c3", {1, 1, 1, 0}},
      {"mov oD0.yw, -c1.wzyx", {1, -3, 1, -1}},
      {"m3x2 oD0.xy, c1, c1", {14, 3, 1, 1}},
      {"mad oD0, c1, c2.x, c3", {-0.5f, 3, 4.5f, 18}},
  };
  // c1 = (1, 2, 3, 4), c2 = (0.5, 0.5, 0.5, 0.5), c3 = (-1, 2, 3, 16)
  const float c[4][4] = {{0, 0, 0, 0}, {1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0.5f}, {-1, 2, 3, 16}};
  // Loaded once before the loop, since constants belong to the device and outlast a change of
  // shader.
  dev->SetVertexShaderConstant(0, c, 4);
  for (const Case& k : cases) {
    std::string text = std::string("vs.1.1\n") + k.line + "\n";
    DWORD h = Create(text.c_str());
    ASSERT_NE(h, 0u) << k.line;
    dev->SetVertexShader(h);
    // A zeroed vertex is enough, as the lines under test read constants only.
    Dot3Vertex v{};
    qv::vs::Outputs out;
    ASSERT_TRUE(qv::rec::ShadeVertex(dev, &v, &out));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out.diffuse[i], k.expect[i]) << k.line << " component " << i;
    dev->SetVertexShader(0);
    EXPECT_EQ(dev->DeleteVertexShader(h), D3D_OK);
  }
}

TEST_F(VertexShaders, AssemblyErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"mov oPos, v0\n", "version"},
      {"vs.1.1\nlit oD0, v0\n", "line 2: unsupported instruction 'lit'"},
      {"vs.1.1\n; a comment\nmov oD0, q3\n", "line 3: unknown register"},
      {"vs.1.1\nmov c3, v0\n", "cannot write"},
      {"vs.1.1\nmov oD0, c[a0.x + 2]\n", "relative addressing"},
      {"vs.1.1\nadd oD0, v0\n", "takes 3 operands"},
      {"vs.1.1\nmov r12, v0\n", "out of range"},
      {"vs.1.1\nm4x4 oPos, v0, c94\n", "constant registers"},
      {"vs.1.1\nmov oD0.yx, v0\n", "write mask"},
  };
  for (const Case& c : cases) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(c.text, UINT(strlen(c.text)), 0, nullptr, &code, &errors), D3DXERR_INVALIDDATA)
        << c.text;
    EXPECT_EQ(code, nullptr);
    // Asserted because the message is read through this pointer next.
    ASSERT_NE(errors, nullptr);
    std::string message(static_cast<const char*>(errors->GetBufferPointer()));
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    errors->Release();
  }
}

TEST_F(VertexShaders, TheDeviceRefusesBadTokensAndDeclarations) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD otherStream[] = {D3DVSD_STREAM(1), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD good[] = {qv::vs::kVersion11, 1, 0xC00F0000u, 0x90E40000u, qv::vs::kEndToken};  // mov oPos, v0
  // Differs from the good tokens in the opcode alone, so that is what the device must refuse.
  const DWORD badOp[] = {qv::vs::kVersion11, 16, 0xC00F0000u, 0x90E40000u, qv::vs::kEndToken};
  const DWORD noVersion[] = {1, 0xC00F0000u, 0x90E40000u, qv::vs::kEndToken};
  DWORD h = 0;
  EXPECT_EQ(dev->CreateVertexShader(decl, badOp, &h, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateVertexShader(decl, noVersion, &h, 0), D3DERR_INVALIDCALL);
  // The tokens are the good ones, so the refusal comes from the declaration's use of stream 1.
  EXPECT_EQ(dev->CreateVertexShader(otherStream, good, &h, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->CreateVertexShader(decl, good, &h, 0), D3D_OK);
  ASSERT_EQ(dev->SetVertexShader(h), D3D_OK);
  float pos[3] = {1, 2, 3};
  qv::vs::Outputs out;
  ASSERT_TRUE(qv::rec::ShadeVertex(dev, pos, &out));
  EXPECT_EQ(out.pos[2], 3.0f);
  EXPECT_EQ(out.pos[3], 1.0f);  // the missing w reads as 1
  // The shader is still current when deleted. Deletion succeeds, and afterwards shading, setting
  // and deleting with the old handle all fail.
  EXPECT_EQ(dev->DeleteVertexShader(h), D3D_OK);
  EXPECT_FALSE(qv::rec::ShadeVertex(dev, pos, &out));
  EXPECT_EQ(dev->SetVertexShader(h), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->DeleteVertexShader(h), D3DERR_INVALIDCALL);
  float big[4] = {};
  // Two registers from 95 would need c96, one past the last.
  EXPECT_EQ(dev->SetVertexShaderConstant(95, big, 2), D3DERR_INVALIDCALL);
}

}  // namespace
