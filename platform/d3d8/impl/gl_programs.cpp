/*
 * Builds OpenGL programs that reproduce Direct3D 8 fixed-function rendering. Get looks a
 * ProgramKey up in the cache; on a miss VertexSource and FragmentSource write GLSL 3.30 text for
 * that key, and Link compiles the pair, looks up the uniform locations and ties the samplers to
 * texture units. The text depends on the key alone, so anything that changes its shape must be
 * part of the key, while values such as matrices, lights and fog distances arrive as uniforms. The
 * two sources declare their shared varyings under the same conditions and have to be changed
 * together. Get, Link and Clear make GL calls and need a current context.
 */
#include "d3d8/impl/gl_programs.h"

#include <cstdio>

#include "d3d8/d3d8types.h"

namespace qv::d3d::gl {

namespace {

// Returns the GLSL operand for one D3DTA argument, with ".rgb" or ".a" as its last characters. Op
// relies on that ending, since it cuts the suffix off to reach another channel of the same
// operand. The names refer to varyings, uniforms and locals that FragmentSource declares.
std::string Arg(uint8_t arg, int stage, bool alpha) {
  std::string base;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "vDiffuse"; break;
    case D3DTA_CURRENT: base = "cur"; break;
    case D3DTA_TEXTURE: base = "t" + std::to_string(stage); break;
    case D3DTA_TFACTOR: base = "uTextureFactor"; break;
    case D3DTA_SPECULAR: base = "vSpecular"; break;
    case D3DTA_TEMP: base = "tmp"; break;
    default: base = "cur"; break;
  }
  // Both modifiers wrap the whole vec4 before the channel suffix is added, so they can be
  // combined. A complemented, alpha-replicated texture argument in stage 0 becomes "(vec4(1.0) -
  // vec4(t0.a)).rgb".
  if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  return base + (alpha ? ".a" : ".rgb");
}

// The expression of one texture operation on the colour (rgb) or alpha (a) channels.
std::string Op(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2, int stage,
               bool alpha) {
  // The operands from Arg end in a swizzle and so bind tighter than any operator, which is why
  // they are joined below without brackets of their own.
  const char* sw = alpha ? ".a" : ".rgb";
  std::string t = "t" + std::to_string(stage);
  std::string one = alpha ? "1.0" : "vec3(1.0)";
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    // The sum minus the product, which approaches 1 without passing it: 0.5 and 0.5 give 0.5 + 0.5
    // * 0.5 = 0.75.
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " * (" + one + " - " + a1 + ")";
    // GLSL mix returns its second value at weight 1, so a2 goes first and a1 second: full alpha
    // selects argument 1. The other blends and LERP keep the same order.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    // Argument 1 is taken as already multiplied by its alpha, so only argument 2 is scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    // The four mixed operations need the alpha of argument 1 beside its colour. Cutting the 4
    // characters of ".rgb" and adding ".a" gives it, so "t0.rgb" becomes "t0.a". For the alpha
    // channel they pass argument 1 through, which also keeps the cut away from the shorter ".a"
    // suffix.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return alpha ? a1 : a1 + " + " + a1.substr(0, a1.size() - 4) + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return alpha ? a1 : a1 + " * " + a2 + " + " + a1.substr(0, a1.size() - 4) + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return alpha ? a1 : "(1.0 - " + a1.substr(0, a1.size() - 4) + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + a1.substr(0, a1.size() - 4) + ".a";
    // The dot product needs rgb even when the alpha channel is being computed, so the suffix is
    // cut by its actual length, 2 or 4, and ".rgb" is put back. Components are re-centred from
    // 0..1 around 0: two operands of (1.0, 0.5, 0.5) give 4 * 0.5 * 0.5 = 1.
    case D3DTOP_DOTPRODUCT3: {
      std::string c1 = a1.substr(0, a1.size() - (alpha ? 2 : 4)), c2 = a2.substr(0, a2.size() - (alpha ? 2 : 4));
      std::string d = "clamp(4.0 * dot(" + c1 + ".rgb - 0.5, " + c2 + ".rgb - 0.5), 0.0, 1.0)";
      return alpha ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    // D3DTOP_DISABLE and operations without a case leave the current value unchanged.
    default: return std::string("cur") + sw;
  }
  (void)sw;
}

// The fog factor (1: no fog) of distance `d` for a D3DFOGMODE; uFogParams = (start, end, density).
// Linear fog with its start at its end is a wall: nothing before the end, full fog from it on.
std::string FogFactor(uint8_t func, const std::string& d) {
  // Start, end and density are uniforms, so the test for start equal to end has to run in the
  // shader, where it prevents a division by zero. With start 10 and end 20, distance 15 gives (20
  // - 15) / 10 = 0.5.
  switch (func) {
    case D3DFOG_LINEAR:
      return "(uFogParams.y != uFogParams.x ? clamp((uFogParams.y - " + d + ") / (uFogParams.y - uFogParams.x), 0.0, 1.0)"
             " : (" + d + " < uFogParams.y ? 1.0 : 0.0))";
    case D3DFOG_EXP: return "clamp(exp(-uFogParams.z * " + d + "), 0.0, 1.0)";
    case D3DFOG_EXP2:
      return "clamp(exp(-(uFogParams.z * " + d + ") * (uFogParams.z * " + d + ")), 0.0, 1.0)";
    default: return "1.0";
  }
}

// Picks the vertex colour or the material entry that feeds one lighting term. The index is 0 for
// diffuse, 1 for ambient, 2 for specular and 3 for emissive, and must match the order in which
// uMaterial is filled. A source other than the two vertex colours falls back to the material.
const char* SourceExpr(uint8_t src, int which) {
  if (src == kSrcDiffuse) return "aDiffuse";
  if (src == kSrcSpecular) return "aSpecular";
  static const char* kMaterial[] = {"uMaterial[0]", "uMaterial[1]", "uMaterial[2]", "uMaterial[3]"};
  return kMaterial[which];
}

// Whether an operation reads the stage's texture through the arguments it uses or by itself.
bool ReadsTexture(uint8_t op, uint8_t a0, uint8_t a1, uint8_t a2) {
  auto tex = [](uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  switch (op) {
    case D3DTOP_SELECTARG1: return tex(a1);
    case D3DTOP_SELECTARG2: return tex(a2);
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return true;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return tex(a0) || tex(a1) || tex(a2);
    default: return tex(a1) || tex(a2);
  }
}

// Returns 0 on failure, after printing the log with the full source, since the generated text
// exists nowhere else. On success the caller owns the shader and has to delete it.
GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    fprintf(stderr, "d3d8: shader failed to compile: %s\n%s\n", log, src.c_str());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

std::string ProgramCache::VertexSource(const ProgramKey& k) {
  std::string s = "#version 330\n";
  // FragmentSource derives the same qualifier from k.flat, so both ends of the colour varyings
  // agree.
  const char* interp = k.flat ? "flat " : "";
  s += "layout(location = 0) in vec4 aPosition;\n";
  s += "layout(location = 1) in vec3 aNormal;\n";
  s += "layout(location = 2) in vec4 aDiffuse;\n";
  s += "layout(location = 3) in vec4 aSpecular;\n";
  for (int i = 0; i < k.texCount; ++i)
    s += "layout(location = " + std::to_string(kAttribTex0 + i) + ") in vec4 aTex" + std::to_string(i) + ";\n";
  s += "uniform mat4 uWorldView;\nuniform mat4 uProjection;\nuniform mat3 uNormalMatrix;\n";
  s += "uniform vec2 uScreen;\nuniform vec2 uPixelOffset;\n";
  // The light arrays hold the enabled lights only: every draw that changes a uniform sends the
  // whole set again.
  if (k.lighting && !k.rhw && k.lightCount) {
    std::string n = "[" + std::to_string(k.lightCount) + "];\n";
    s += "uniform vec4 uLightDiffuse" + n + "uniform vec4 uLightSpecular" + n + "uniform vec4 uLightAmbient" + n;
    s += "uniform vec3 uLightPosition" + n + "uniform vec3 uLightDirection" + n + "uniform vec4 uLightAtten" + n;
    s += "uniform vec3 uLightSpot" + n;
  }
  s += "uniform vec4 uMaterial[4];\nuniform float uPower;\nuniform vec4 uAmbient;\n";
  s += "uniform vec3 uFogParams;\nuniform mat4 uTexMatrix[8];\n";
  // A stage without a texture has no vCoord. The assignment loop below and the inputs in
  // FragmentSource apply the same test.
  for (int i = 0; i < k.stageCount; ++i)
    if (k.stages[i].texKind != kTexNone) s += "out vec4 vCoord" + std::to_string(i) + ";\n";
  s += std::string(interp) + "out vec4 vDiffuse;\n" + interp + "out vec4 vSpecular;\nout float vFog;\n";
  for (int i = 0; i < k.texCount; ++i) s += "out vec4 vTex" + std::to_string(i) + ";\n";
  s += "void main() {\n";
  if (k.rhw) {
    // Screen pixels, centres on integers; depth reversed; w from the reciprocal for
    // perspective-correct interpolation.
    s += "  float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;\n";
    // y negated: the lower-left origin then stores Direct3D's top row first. Half a pixel less
    // 1/1024: the rasterizer rounds vertices to 1/256 of a pixel, so the bias leaves coverage
    // alone and only tips texture coordinates exactly on a texel boundary onto the texel after
    // it, as Direct3D samples them.
    s += "  vec2 ndc = (aPosition.xy + 0.4990234375) * uScreen - 1.0;\n";
    // Multiplying by w cancels the later perspective divide, so the position stays put while w
    // still steers interpolation. Depth 0 ends up at 1 and depth 1 at 0.
    s += "  gl_Position = vec4(ndc * w, (1.0 - aPosition.z) * w, w);\n";
  } else {
    // The eye variable exists only in this branch. The lighting, generated coordinates and
    // distance fog below read it, which is why each of them also tests for k.rhw being off.
    s += "  vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);\n";
    s += "  vec4 clip = uProjection * eye;\n";
    // Scaling by clip.w makes the offset constant on screen: at w = 4 an offset of 0.01 adds 0.04,
    // and the divide brings it back to 0.01. It is added before y is negated, so its y part is
    // flipped too.
    s += "  clip.xy += uPixelOffset * clip.w;\n";
    s += "  clip.y = -clip.y;\n";
    s += "  gl_Position = clip;\n";
  }
  // Defaults for vertices without colours: white leaves a modulate unchanged and black adds
  // nothing. When lighting is on, both outputs are overwritten further down.
  s += k.hasDiffuse ? "  vDiffuse = aDiffuse;\n" : "  vDiffuse = vec4(1.0);\n";
  s += k.hasSpecular ? "  vSpecular = aSpecular;\n" : "  vSpecular = vec4(0.0);\n";
  if (k.lighting && !k.rhw) {
    // Camera-space lighting with Direct3D's formulas: emissive + ambient * (global ambient + sum of
    // the lights' ambient) + diffuse * sum of N.L terms; specular by the half vector.
    s += "  vec3 P = eye.xyz;\n";
    // A zero normal makes every N.L term 0, so vertices without normals keep just their emissive
    // and ambient light.
    s += k.hasNormal ? "  vec3 N = uNormalMatrix * aNormal;\n" : "  vec3 N = vec3(0.0);\n";
    // The length test is needed because normalizing a zero vector is undefined in GLSL.
    if (k.normalize) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    s += std::string("  vec3 V = ") + (k.localViewer ? "-normalize(P)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
    s += std::string("  vec4 md = ") + SourceExpr(k.diffuseSrc, 0) + ";\n";
    s += std::string("  vec4 ma = ") + SourceExpr(k.ambientSrc, 1) + ";\n";
    s += std::string("  vec4 ms = ") + SourceExpr(k.specularSrc, 2) + ";\n";
    s += std::string("  vec4 me = ") + SourceExpr(k.emissiveSrc, 3) + ";\n";
    s += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
    // Each light gets its own GLSL block, so L, att and the other locals can be declared again for
    // the next one. The light's type is fixed in the key, which avoids branching on it in the
    // shader.
    for (int i = 0; i < k.lightCount; ++i) {
      std::string n = "[" + std::to_string(i) + "]";
      s += "  {\n    vec3 L; float att = 1.0;\n";
      if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
        s += "    L = -uLightDirection" + n + ";\n";
      } else {
        s += "    vec3 toLight = uLightPosition" + n + " - P;\n    float dist = length(toLight);\n";
        s += "    L = dist > 0.0 ? toLight / dist : vec3(0.0);\n";
        // uLightAtten holds the constant, linear and quadratic factors in xyz and the range in w.
        // Factors (1, 0, 0.25) at distance 2 give a denominator of 2 and an attenuation of 0.5.
        // Beyond the range the light is off, and a denominator of 0 counts as full strength
        // instead of dividing by it.
        s += "    float den = uLightAtten" + n + ".x + uLightAtten" + n + ".y * dist + uLightAtten" + n +
             ".z * dist * dist;\n";
        s += "    att = dist > uLightAtten" + n + ".w ? 0.0 : (den > 0.0 ? 1.0 / den : 1.0);\n";
        if (k.lightTypes[i] == D3DLIGHT_SPOT) {
          s += "    float rho = dot(-L, uLightDirection" + n + ");\n";
          s += "    vec3 sp = uLightSpot" + n + ";\n";
          // sp.x and sp.y are the cosines bounding the inner and outer cone, and sp.z is the
          // falloff exponent. With (0.9, 0.5, 1), rho 0.7 gives (0.7 - 0.5) / 0.4 = 0.5. If both
          // cosines are equal, one of the two tests settles every rho before the division is
          // reached.
          s += "    if (rho <= sp.y) att = 0.0;\n";
          s += "    else if (rho <= sp.x) att *= pow((rho - sp.y) / (sp.x - sp.y), sp.z);\n";
        }
      }
      // Ambient light is added outside the N.L test, so surfaces facing away from the light
      // receive it as well.
      s += "    amb += uLightAmbient" + n + ".rgb * att;\n";
      s += "    float nl = dot(N, L);\n    if (nl > 0.0) {\n";
      s += "      dif += uLightDiffuse" + n + ".rgb * nl * att;\n";
      // Highlights are computed only when the fragment shader will add them, as both sources test
      // specularAdd.
      if (k.specularAdd) {
        s += "      float nh = dot(N, normalize(L + V));\n";
        s += "      if (nh > 0.0) spe += uLightSpecular" + n + ".rgb * pow(nh, uPower) * att;\n";
      }
      s += "    }\n  }\n";
    }
    // Lights change rgb only; alpha comes straight from the diffuse source. The clamp happens per
    // vertex, before interpolation.
    s += "  vDiffuse = clamp(vec4(me.rgb + ma.rgb * (uAmbient.rgb + amb) + md.rgb * dif, md.a), 0.0, 1.0);\n";
    s += "  vSpecular = clamp(vec4(ms.rgb * spe, ms.a), 0.0, 1.0);\n";
  }
  // Each textured stage's coordinates: the set it names (missing components as Direct3D fills
  // them: the first 1, the rest 0) or one generated in camera space, then its texture transform.
  bool cameraNormal = false;
  for (int i = 0; i < k.stageCount; ++i) cameraNormal |= k.stages[i].texKind != kTexNone && k.stages[i].texGen != 0;
  // Lighting has its own normal N, which exists only when lighting is on, so generated coordinates
  // compute theirs separately, once for all stages.
  if (cameraNormal && !k.rhw) {
    s += k.hasNormal ? "  vec3 Nc = uNormalMatrix * aNormal;\n" : "  vec3 Nc = vec3(0.0);\n";
    if (k.normalize) s += "  if (dot(Nc, Nc) > 0.0) Nc = normalize(Nc);\n";
  }
  for (int i = 0; i < k.stageCount; ++i) {
    const StageKey& st = k.stages[i];
    if (st.texKind == kTexNone) continue;
    std::string n = std::to_string(i), c;
    // texGen 1 uses the camera-space normal, 2 the camera-space position and 3 the view direction
    // reflected about the normal. Pretransformed vertices have no camera space and fall through to
    // the coordinate set the stage names.
    if (st.texGen == 1 && !k.rhw) {
      c = "vec4(Nc, 1.0)";
    } else if (st.texGen == 2 && !k.rhw) {
      c = "vec4(eye.xyz, 1.0)";
    } else if (st.texGen == 3 && !k.rhw) {
      c = "vec4(reflect(normalize(eye.xyz), Nc), 1.0)";
    } else if (st.texCoord < k.texCount) {
      std::string a = "aTex" + std::to_string(st.texCoord);
      switch (k.texSize[st.texCoord]) {
        case 1: c = "vec4(" + a + ".x, 1.0, 0.0, 0.0)"; break;
        case 3: c = "vec4(" + a + ".xyz, 1.0)"; break;
        case 4: c = a; break;
        default: c = "vec4(" + a + ".xy, 1.0, 0.0)"; break;
      }
    } else {
      // The stage names a set the vertices don't carry, so it gets a constant coordinate rather
      // than an undeclared attribute.
      c = "vec4(0.0, 0.0, 0.0, 1.0)";
    }
    s += "  vCoord" + n + " = " + c + ";\n";
    // The low three bits give the number of coordinates the transform yields, 0 meaning no
    // transform, and bit 0x80 asks for the projective divide. The table covers counts up to 4. For
    // 0x83 in stage 0 the count is 3, the '#' is replaced by the stage number and the emitted line
    // is "vCoord0.xy /= vCoord0.z;".
    int count = st.transform & 7;
    if (count && !k.rhw) {
      s += "  vCoord" + n + " = uTexMatrix[" + n + "] * vCoord" + n + ";\n";
      if (st.transform & 0x80) {
        static const char* kDivide[] = {"", "", ".x /= vCoord#.y", ".xy /= vCoord#.z", ".xyz /= vCoord#.w"};
        std::string d = kDivide[count];
        if (!d.empty()) {
          d.replace(d.find('#'), 1, n);
          // The division happens per pixel in Direct3D; dividing here is exact for the
          // affine cases the engine uses.
          s += "  vCoord" + n + d + ";\n";
        }
      }
    }
  }
  // Pretransformed vertices have no eye distance, so vertex fog on them drops to the next branch
  // and uses the specular alpha. That branch reads aSpecular rather than vSpecular, which lighting
  // may have overwritten.
  if (k.fogKind == kFogVertex && !k.rhw)
    // Fog grows with the distance from the eye whichever way the camera space points.
    s += "  vFog = " + FogFactor(k.fogFunc, k.rangeFog ? "length(eye.xyz)" : "abs(eye.z)") + ";\n";
  else if (k.fogKind == kFogSpecularAlpha || k.fogKind == kFogVertex)
    // The factor the vertices carry; vertices without a specular colour carry no fog.
    s += k.hasSpecular ? "  vFog = aSpecular.a;\n" : "  vFog = 1.0;\n";
  else
    s += "  vFog = 1.0;\n";
  for (int i = 0; i < k.texCount; ++i) s += "  vTex" + std::to_string(i) + " = aTex" + std::to_string(i) + ";\n";
  s += "}\n";
  return s;
}

std::string ProgramCache::FragmentSource(const ProgramKey& k) {
  std::string s = "#version 330\n";
  const char* interp = k.flat ? "flat " : "";
  s += std::string(interp) + "in vec4 vDiffuse;\n" + interp + "in vec4 vSpecular;\nin float vFog;\n";
  s += "uniform vec3 uFogParams;\nuniform vec4 uFogColor;\n";
  for (int i = 0; i < k.stageCount; ++i)
    if (k.stages[i].texKind != kTexNone) s += "in vec4 vCoord" + std::to_string(i) + ";\n";
  for (int i = 0; i < k.texCount; ++i) s += "in vec4 vTex" + std::to_string(i) + ";\n";
  for (int i = 0; i < k.stageCount; ++i) {
    // The number in the sampler's name matters: Link looks up uTex0 to uTex7 by name and assigns
    // each the texture unit of the same number.
    if (k.stages[i].texKind == kTex2D) s += "uniform sampler2D uTex" + std::to_string(i) + ";\n";
    if (k.stages[i].texKind == kTexCube) s += "uniform samplerCube uTex" + std::to_string(i) + ";\n";
  }
  s += "uniform vec4 uTextureFactor;\nuniform float uAlphaRef;\nout vec4 fragColor;\n";
  // With no stages the pixel is simply the interpolated diffuse colour. Each stage reads what
  // earlier ones left in cur and tmp, so the stages must be emitted in order.
  s += "void main() {\n  vec4 cur = vDiffuse;\n  vec4 tmp = vec4(0.0);\n";
  for (int i = 0; i < k.stageCount; ++i) {
    const StageKey& st = k.stages[i];
    std::string n = std::to_string(i);
    std::string coord = "vCoord" + n;
    if (st.texKind == kTex2D)
      s += "  vec4 t" + n + " = texture(uTex" + n + ", " + coord + ".xy);\n";
    else if (st.texKind == kTexCube)
      s += "  vec4 t" + n + " = texture(uTex" + n + ", " + coord + ".xyz);\n";
    else
      s += "  vec4 t" + n + " = vec4(1.0);\n";  // no texture: opaque white
    std::string dst = st.resultTemp ? "tmp" : "cur";
    // A stage that reads a texture while none is bound passes what comes into it.
    bool none = st.texKind == kTexNone;
    // Colour and alpha are decided separately. With no texture bound, a colour operation that
    // modulates by the texture passes cur.rgb on, while an alpha operation that selects diffuse is
    // still carried out.
    std::string rgb = none && ReadsTexture(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2)
                          ? std::string("cur.rgb")
                          : Op(st.colorOp, Arg(st.colorArg0, i, false), Arg(st.colorArg1, i, false),
                               Arg(st.colorArg2, i, false), i, false);
    std::string a = st.alphaOp == D3DTOP_DISABLE ||
                            (none && ReadsTexture(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2))
                        ? std::string("cur.a")
                        : Op(st.alphaOp, Arg(st.alphaArg0, i, true), Arg(st.alphaArg1, i, true),
                             Arg(st.alphaArg2, i, true), i, true);
    // Both results are computed before the destination is written, so the alpha expression still
    // sees the old cur. Clamping after every stage keeps later ones within range: MODULATE2X of
    // 0.8 and 0.8 gives 1.28, stored as 1.
    s += "  { vec3 c = " + rgb + "; float al = " + a + "; " + dst + " = clamp(vec4(c, al), 0.0, 1.0); }\n";
  }
  // The highlight is added after the last stage and before fog, so fog covers it too. Alpha is
  // left alone.
  if (k.specularAdd) s += "  cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  // Factor 1 keeps the pixel and 0 gives pure fog colour. Table fog is worked out per pixel: 1 -
  // gl_FragCoord.z undoes the reversed depth, and gl_FragCoord.w holds 1 / w, so its inverse is
  // the clip-space w. The remaining kinds use the factor interpolated from the vertices.
  if (k.fogKind == kFogTableZ)
    s += "  cur.rgb = mix(uFogColor.rgb, cur.rgb, " + FogFactor(k.fogFunc, "(1.0 - gl_FragCoord.z)") + ");\n";
  else if (k.fogKind == kFogTableW)
    s += "  cur.rgb = mix(uFogColor.rgb, cur.rgb, " + FogFactor(k.fogFunc, "(1.0 / gl_FragCoord.w)") + ");\n";
  else if (k.fogKind != kFogNone)
    s += "  cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp(vFog, 0.0, 1.0));\n";
  if (k.alphaFunc && k.alphaFunc != D3DCMP_ALWAYS) {
    // Indexed by the D3DCMP value, so the entries must stay in that order: D3DCMP_LESS is 2 and
    // finds "<".
    static const char* kCmp[] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
    // Alpha is rounded to a whole step of 0..255 so that == and != can match exactly; 0.5 becomes
    // floor(128.0) = 128. uAlphaRef therefore has to be given on the same 0..255 scale.
    std::string a = "floor(cur.a * 255.0 + 0.5)";
    if (k.alphaFunc == D3DCMP_NEVER)
      s += "  discard;\n";
    else if (k.alphaFunc <= D3DCMP_ALWAYS)
      s += "  if (!(" + a + " " + kCmp[k.alphaFunc] + " uAlphaRef)) discard;\n";
  }
  // Alpha is forced to 1 only here, after the test above has used the real value.
  s += k.opaqueAlpha ? "  fragColor = vec4(cur.rgb, 1.0);\n}\n" : "  fragColor = cur;\n}\n";
  return s;
}

// A program that failed to build is stored like any other, so its errors are printed once and not
// on each later request. The reference points at the cache's own entry, which Clear destroys.
const Program& ProgramCache::Get(const ProgramKey& key) {
  auto it = m_Programs.find(key);
  if (it != m_Programs.end()) return it->second;
  return m_Programs.emplace(key, Link(VertexSource(key), FragmentSource(key))).first->second;
}

// Takes any vertex and fragment source pair, not just the generated ones. Both shaders are
// compiled even if the first fails, so one run reports the errors of both.
Program ProgramCache::Link(const std::string& vertexSource, const std::string& fragmentSource) {
  Program p;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (vs && fs) {
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
      fprintf(stderr, "d3d8: program failed to link: %s\n", log);
      // The id is reset after deletion so that the setup below is skipped and Clear has nothing to
      // delete.
      glDeleteProgram(p.id);
      p.id = 0;
    }
  }
  // Once attached, a shader lives until its program is deleted, so these calls only give up our
  // own hold on it. They also free the one that compiled when the other did not.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (p.id) {
    // A uniform that is undeclared or unused in the linked program gets location -1, which
    // glUniform calls silently ignore, so callers can set values without knowing the key.
    p.worldView = glGetUniformLocation(p.id, "uWorldView");
    p.projection = glGetUniformLocation(p.id, "uProjection");
    p.normalMatrix = glGetUniformLocation(p.id, "uNormalMatrix");
    p.screen = glGetUniformLocation(p.id, "uScreen");
    p.pixelOffset = glGetUniformLocation(p.id, "uPixelOffset");
    p.textureFactor = glGetUniformLocation(p.id, "uTextureFactor");
    p.alphaRef = glGetUniformLocation(p.id, "uAlphaRef");
    p.lightDiffuse = glGetUniformLocation(p.id, "uLightDiffuse");
    p.lightSpecular = glGetUniformLocation(p.id, "uLightSpecular");
    p.lightAmbient = glGetUniformLocation(p.id, "uLightAmbient");
    p.lightPosition = glGetUniformLocation(p.id, "uLightPosition");
    p.lightDirection = glGetUniformLocation(p.id, "uLightDirection");
    p.lightAtten = glGetUniformLocation(p.id, "uLightAtten");
    p.lightSpot = glGetUniformLocation(p.id, "uLightSpot");
    p.material = glGetUniformLocation(p.id, "uMaterial");
    p.power = glGetUniformLocation(p.id, "uPower");
    p.ambient = glGetUniformLocation(p.id, "uAmbient");
    p.fogParams = glGetUniformLocation(p.id, "uFogParams");
    p.fogColor = glGetUniformLocation(p.id, "uFogColor");
    p.texMatrix = glGetUniformLocation(p.id, "uTexMatrix");
    // Neither generated source declares uC, so programs built by Get have -1 here.
    p.constants = glGetUniformLocation(p.id, "uC");
    // The program in use stays as it was: the device keeps track of it.
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    glUseProgram(p.id);
    // glUniform1i acts on the program in use, hence the switch just before. The unit numbers are
    // stored in the program, so setting them once at link time is enough.
    for (int i = 0; i < 8; ++i) {
      p.samplers[i] = glGetUniformLocation(p.id, ("uTex" + std::to_string(i)).c_str());
      if (p.samplers[i] >= 0) glUniform1i(p.samplers[i], i);
    }
    glUseProgram(GLuint(inUse));
  }
  return p;
}

// Deletes the programs of both maps and then empties them. References handed out by Get are
// invalid afterwards, and the next Get builds its program again.
void ProgramCache::Clear() {
  for (auto& [k, p] : m_Programs)
    if (p.id) glDeleteProgram(p.id);
  m_Programs.clear();
  for (auto& [k, p] : m_Shaders)
    if (p.id) glDeleteProgram(p.id);
  m_Shaders.clear();
}

}  // namespace qv::d3d::gl
