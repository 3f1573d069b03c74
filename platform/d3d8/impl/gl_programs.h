// GLSL programs generated from the effective fixed-function state, cached by a key of that state.
// The key holds only what changes the generated text; values (matrices, colours, reference
// values) are uniforms.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::d3d::gl {

enum TexKind : uint8_t { kTexNone = 0, kTex2D = 1, kTexCube = 2 };
enum MaterialSource : uint8_t { kSrcMaterial = 0, kSrcDiffuse = 1, kSrcSpecular = 2 };
enum FogKind : uint8_t {
  kFogNone = 0,
  kFogTableZ = 1,          // per pixel from the device depth
  kFogTableW = 2,          // per pixel from w (D3DZB_USEW)
  kFogVertex = 3,          // per vertex from the camera-space depth or distance
  kFogSpecularAlpha = 4,   // the factor the vertices carry in their specular alpha
};

struct StageKey {
  uint8_t colorOp, colorArg0, colorArg1, colorArg2;
  uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
  uint8_t texCoord;  // texture coordinate set
  uint8_t texKind;   // TexKind of the bound texture
  uint8_t resultTemp;
  uint8_t texGen;    // D3DTSS_TCI_* >> 16: 0 pass-through, 1 normal, 2 position, 3 reflection vector
  uint8_t transform; // D3DTTFF count (0: none), 0x80 when projected
  uint8_t pad[3];
};

struct ProgramKey {
  uint8_t rhw;          // pre-transformed vertices
  uint8_t hasDiffuse;
  uint8_t hasSpecular;
  uint8_t texCount;
  uint8_t texSize[8];
  uint8_t flat;         // D3DSHADE_FLAT
  uint8_t alphaFunc;    // D3DCMPFUNC, 0 when the alpha test is off
  uint8_t specularAdd;  // D3DRS_SPECULARENABLE
  uint8_t stageCount;   // stages before the first disabled one
  StageKey stages[8];
  // Vertex lighting (transformed vertices with D3DRS_LIGHTING).
  uint8_t lighting;
  uint8_t hasNormal;
  uint8_t normalize;     // D3DRS_NORMALIZENORMALS
  uint8_t localViewer;   // D3DRS_LOCALVIEWER
  uint8_t lightCount;    // enabled lights, lowest index first, at most 8
  uint8_t lightTypes[8]; // D3DLIGHTTYPE
  // Material colour sources after COLORVERTEX and the vertex format: MaterialSource.
  uint8_t diffuseSrc, ambientSrc, specularSrc, emissiveSrc;
  uint8_t fogKind;       // FogKind
  uint8_t fogFunc;       // D3DFOGMODE of the fog in use
  uint8_t rangeFog;      // vertex fog by distance instead of depth
  uint8_t opaqueAlpha;   // the target keeps alpha 1 and nothing blends: alpha is written as 1

  ProgramKey() { memset(this, 0, sizeof *this); }
  bool operator==(const ProgramKey& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

struct ProgramKeyHash {
  size_t operator()(const ProgramKey& k) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&k);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return size_t(h);
  }
};

// The uniforms whose last values a program keeps (Program::sent).
enum UniformSlot : uint8_t {
  kSlotWorldView,
  kSlotProjection,
  kSlotNormalMatrix,
  kSlotScreen,
  kSlotPixelOffset,
  kSlotTexMatrix,
  kSlotTextureFactor,
  kSlotAlphaRef,
  kSlotLightDiffuse,
  kSlotLightSpecular,
  kSlotLightAmbient,
  kSlotLightPosition,
  kSlotLightDirection,
  kSlotLightAtten,
  kSlotLightSpot,
  kSlotMaterial,
  kSlotPower,
  kSlotAmbient,
  kSlotFogParams,
  kSlotFogColor,
  kSlotConstants,
  kUniformSlots
};

struct Program {
  GLuint id = 0;
  // The values last sent to each uniform slot: a draw sends only what changed. Uniform values
  // belong to the program object, so only the device's own calls change them.
  mutable std::vector<float> sent[kUniformSlots];
  GLint worldView = -1, projection = -1, normalMatrix = -1, screen = -1, pixelOffset = -1;
  GLint textureFactor = -1, alphaRef = -1;
  GLint lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
  GLint lightAtten = -1, lightSpot = -1, material = -1, power = -1, ambient = -1;
  GLint fogParams = -1, fogColor = -1;
  GLint texMatrix = -1;
  GLint constants = -1;  // programmable vertex shaders: uC[96]
  GLint samplers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Attribute locations shared by every generated program.
enum Attrib : GLuint {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribDiffuse = 2,
  kAttribSpecular = 3,
  kAttribTex0 = 4,  // 4..11
  kAttribWeights = 12,
};

class ProgramCache {
 public:
  // The program for a key, built on first use; null id when it failed to build (logged).
  const Program& Get(const ProgramKey& key);
  void Clear();
  // A programmable vertex shader (identified by `serial`, its GLSL text made by the caller on a
  // miss) with the fixed-function fragment stages of `key`.
  template <typename MakeVertexSource>
  const Program& GetShader(uint64_t serial, const ProgramKey& key, MakeVertexSource make) {
    ShaderKey k{serial, key};
    auto it = m_Shaders.find(k);
    if (it != m_Shaders.end()) return it->second;
    return m_Shaders.emplace(k, Link(make(), FragmentSource(key))).first->second;
  }

  static std::string VertexSource(const ProgramKey& key);
  static std::string FragmentSource(const ProgramKey& key);

 private:
  struct ShaderKey {
    uint64_t serial;
    ProgramKey key;
    bool operator==(const ShaderKey& o) const { return serial == o.serial && key == o.key; }
  };
  struct ShaderKeyHash {
    size_t operator()(const ShaderKey& k) const { return ProgramKeyHash()(k.key) ^ size_t(k.serial * 0x9E3779B97F4A7C15ull); }
  };
  static Program Link(const std::string& vertexSource, const std::string& fragmentSource);
  std::unordered_map<ProgramKey, Program, ProgramKeyHash> m_Programs;
  std::unordered_map<ShaderKey, Program, ShaderKeyHash> m_Shaders;
};

}  // namespace qv::d3d::gl
