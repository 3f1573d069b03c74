/*
 * Handles vs.1.1 vertex shaders in three forms: assembly text, DWORD tokens and a decoded Program.
 * Assemble turns text into tokens and Parse turns tokens into a Program, which Run executes for
 * one vertex on the CPU or ToGlsl writes out as GLSL statements. ParseDeclaration and ReadInputs
 * turn raw vertex bytes into the input registers Run takes. Run and ToGlsl do not check register
 * ranges; they depend on Parse having done so. They implement the same operations, so a change to
 * one needs its match in the other.
 */
#include "d3d8/vshader.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

namespace qv::vs {

namespace {

// Describes one instruction. `sources` leaves out the destination, so an instruction has sources +
// 1 operands; Assemble checks its operand count and Parse its token count against that.
struct OpInfo {
  const char* name;
  Opcode op;
  int sources;
};
constexpr OpInfo kOps[] = {
    {"mov", kMov, 1},   {"add", kAdd, 2},   {"sub", kSub, 2},   {"mad", kMad, 3},   {"mul", kMul, 2},
    {"rcp", kRcp, 1},   {"rsq", kRsq, 1},   {"dp3", kDp3, 2},   {"dp4", kDp4, 2},   {"min", kMin, 2},
    {"max", kMax, 2},   {"slt", kSlt, 2},   {"sge", kSge, 2},   {"m4x4", kM4x4, 2}, {"m4x3", kM4x3, 2},
    {"m3x4", kM3x4, 2}, {"m3x3", kM3x3, 2}, {"m3x2", kM3x2, 2},
};

// Returns null for an opcode that is not in the table, which Parse reports as unsupported.
const OpInfo* FindOp(uint16_t op) {
  for (const OpInfo& o : kOps)
    if (o.op == op) return &o;
  return nullptr;
}

// Gives the number of registers of a type. DecodeOperand casts any 3-bit number to RegType and
// relies on the 0 at the end to refuse those not listed.
int RegisterLimit(RegType t) {
  switch (t) {
    case kTemp: return 12;
    case kInput: return 16;
    case kConst: return 96;
    case kRastOut: return 3;
    case kAttrOut: return 2;
    case kTexOut: return 8;
  }
  return 0;
}

// Matrix operations: rows taken from consecutive constants and the dot product width.
bool MatrixShape(Opcode op, int* rows, int* width) {
  // The first digit of the name is the width and the second the rows: m4x3 makes 3 dot products of
  // 4 components each. For other operations the outputs are left unset.
  switch (op) {
    case kM4x4: *rows = 4, *width = 4; return true;
    case kM4x3: *rows = 3, *width = 4; return true;
    case kM3x4: *rows = 4, *width = 3; return true;
    case kM3x3: *rows = 3, *width = 3; return true;
    case kM3x2: *rows = 2, *width = 3; return true;
    default: return false;
  }
}

// The cast matters because std::tolower is undefined for negative values other than EOF, which a
// plain char can hold.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseRegister(const std::string& text, Operand* o, std::string* why) {
  std::string t = Lower(text);
  // Reads digits from `from` to the end of the text, so "r1x" fails. Refusing another digit once
  // the value passes 1000 keeps it at 10009 or less, which fits both int and the uint16_t index.
  auto number = [&](size_t from, int* n) {
    if (from >= t.size()) return false;
    *n = 0;
    for (size_t i = from; i < t.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(t[i])) || *n > 1000) return false;
      *n = *n * 10 + (t[i] - '0');
    }
    return true;
  };
  int n = 0;
  if (t == "opos") {
    o->type = kRastOut, o->index = 0;
  } else if (t == "ofog") {
    o->type = kRastOut, o->index = 1;
  } else if (t == "opts") {
    o->type = kRastOut, o->index = 2;
  } else if (t.rfind("od", 0) == 0 && number(2, &n)) {
    o->type = kAttrOut, o->index = uint16_t(n);
  } else if (t.rfind("ot", 0) == 0 && number(2, &n)) {
    o->type = kTexOut, o->index = uint16_t(n);
  } else if (t[0] == 'r' && number(1, &n)) {
    o->type = kTemp, o->index = uint16_t(n);
  } else if (t[0] == 'v' && number(1, &n)) {
    o->type = kInput, o->index = uint16_t(n);
  } else if (t[0] == 'c' && number(1, &n)) {
    o->type = kConst, o->index = uint16_t(n);
  } else {
    *why = "unknown register '" + text + "'";
    return false;
  }
  // The branches above accept any number, so the range is checked here for all types: "oD5" is
  // read as index 5 but there are just 2 such registers.
  if (o->index >= RegisterLimit(o->type)) {
    *why = "register out of range '" + text + "'";
    return false;
  }
  return true;
}

// Accepts the xyzw and rgba names alike. The -1 for other letters is what both callers use to
// detect a bad suffix.
int Component(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Parses one operand, such as "-c4.xyz". Negation, mask and swizzle are written only when the text
// has them, so `o` must arrive freshly constructed.
bool ParseOperand(std::string text, bool dest, Operand* o, std::string* why) {
  if (text.empty()) {
    *why = "missing operand";
    return false;
  }
  if (text[0] == '-') {
    if (dest) {
      *why = "a destination cannot be negated";
      return false;
    }
    o->negate = true;
    text = text.substr(1);
  }
  if (text.find('[') != std::string::npos) {
    *why = "relative addressing is not supported: '" + text + "'";
    return false;
  }
  std::string reg = text, comps;
  size_t dot = text.find('.');
  if (dot != std::string::npos) {
    reg = text.substr(0, dot);
    comps = Lower(text.substr(dot + 1));
  }
  if (!ParseRegister(reg, o, why)) return false;
  if (dest) {
    if (o->type == kInput || o->type == kConst) {
      *why = "cannot write '" + reg + "'";
      return false;
    }
    if (!comps.empty()) {
      o->mask = 0;
      int last = -1;
      for (char c : comps) {
        int k = Component(c);
        // Components must come in strictly rising order, which also catches repeats and, as `last`
        // starts at -1, unknown letters. ".xzw" gives 0, 2, 3 and the mask 1 + 4 + 8 = 13, while
        // ".zx" is refused.
        if (k <= last) {
          *why = "bad write mask '." + comps + "'";
          return false;
        }
        o->mask |= uint8_t(1 << k);
        last = k;
      }
    }
  } else {
    // Output registers can only be written, so a source must be a temporary, an input or a
    // constant.
    if (o->type != kTemp && o->type != kInput && o->type != kConst) {
      *why = "cannot read '" + reg + "'";
      return false;
    }
    if (!comps.empty()) {
      if (comps.size() > 4) {
        *why = "bad swizzle '." + comps + "'";
        return false;
      }
      // A short swizzle is widened to four entries: ".xy" becomes 0, 1, 1, 1 and ".w" becomes 3,
      // 3, 3, 3. Scalar operations rely on this, because they read the fourth entry.
      for (size_t i = 0; i < 4; ++i) {
        int k = Component(comps[std::min(i, comps.size() - 1)]);  // the last one repeats
        if (k < 0) {
          *why = "bad swizzle '." + comps + "'";
          return false;
        }
        o->swizzle[i] = uint8_t(k);
      }
    }
  }
  return true;
}

// Bit 31 marks an operand token, the type starts at bit 28, the write mask at bit 16, and the
// index fills the low bits. DecodeOperand reads the same layout.
DWORD EncodeDest(const Operand& o) {
  return 0x80000000u | (DWORD(o.type) << 28) | (DWORD(o.mask) << 16) | o.index;
}
// The swizzle takes two bits per component from bit 16 up, x first: .xyzw gives 0 + 4 + 32 + 192 =
// 0xE4. Negation is modifier 1 in the field at bit 24.
DWORD EncodeSource(const Operand& o) {
  DWORD sw = DWORD(o.swizzle[0]) | (DWORD(o.swizzle[1]) << 2) | (DWORD(o.swizzle[2]) << 4) |
             (DWORD(o.swizzle[3]) << 6);
  return 0x80000000u | (DWORD(o.type) << 28) | (o.negate ? 0x01000000u : 0) | (sw << 16) | o.index;
}

bool DecodeOperand(DWORD token, bool dest, Operand* o, std::string* why) {
  if (!(token & 0x80000000u)) {
    *why = "bad operand token";
    return false;
  }
  DWORD type = (token >> 28) & 7;
  o->type = RegType(type);
  o->index = uint16_t(token & 0x7FF);
  // A type without registers has limit 0 and is refused here together with an index out of range.
  // Bit 13 asks for relative addressing, which neither Run nor ToGlsl implements.
  if (RegisterLimit(o->type) == 0 || o->index >= RegisterLimit(o->type) || (token & 0x2000)) {
    *why = "bad register in operand token";
    return false;
  }
  if (dest) {
    o->mask = uint8_t((token >> 16) & 0xF);
    if (o->type == kInput || o->type == kConst) {
      *why = "bad destination";
      return false;
    }
  } else {
    DWORD sw = (token >> 16) & 0xFF;
    for (int i = 0; i < 4; ++i) o->swizzle[i] = uint8_t((sw >> (2 * i)) & 3);
    DWORD mod = (token >> 24) & 0xF;
    // Modifier 0 is a plain read and 1 a negated one; the others are refused because Operand
    // records just a negate flag.
    if (mod > 1) {
      *why = "unsupported source modifier";
      return false;
    }
    o->negate = mod == 1;
    if (o->type != kTemp && o->type != kInput && o->type != kConst) {
      *why = "bad source";
      return false;
    }
  }
  return true;
}

}  // namespace

// Assembles line by line: the first line with content must be the version, and each later one is a
// single instruction. Failure leaves `tokens` empty and puts the line number, counted from 1, in
// `error`.
bool Assemble(const std::string& text, std::vector<DWORD>* tokens, std::string* error) {
  tokens->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool version = false;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    tokens->clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // npos is the largest size_t, so min picks whichever comment mark comes first and stays npos
    // when there is none.
    size_t cut = std::min(line.find(';'), line.find("//"));
    if (cut != std::string::npos) line = line.substr(0, cut);
    for (char& c : line)
      if (c == '\t' || c == '\r') c = ' ';
    // The mnemonic, then operands separated by commas.
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    size_t end = line.find(' ', start);
    std::string op = Lower(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::string rest = end == std::string::npos ? "" : line.substr(end);
    if (!version) {
      // vs.1.0 is accepted as well, but the output carries the vs.1.1 version token.
      if (op != "vs.1.1" && op != "vs.1.0") return fail("expected the version line vs.1.1, found '" + op + "'");
      if (rest.find_first_not_of(' ') != std::string::npos) return fail("text after the version");
      tokens->push_back(kVersion11);
      version = true;
      continue;
    }
    const OpInfo* info = nullptr;
    for (const OpInfo& o : kOps)
      if (op == o.name) info = &o;
    if (!info) return fail("unsupported instruction '" + op + "'");
    std::vector<std::string> operands;
    std::string cur;
    // The added comma makes the loop store the last operand too. A stray comma in the source
    // yields an empty operand, which then fails the count or is reported as missing.
    for (char c : rest + ",") {
      if (c == ',') {
        size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
        operands.push_back(a == std::string::npos ? "" : cur.substr(a, b - a + 1));
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (int(operands.size()) != info->sources + 1)
      return fail("'" + op + "' takes " + std::to_string(info->sources + 1) + " operands");
    Instruction ins;
    ins.op = info->op;
    std::string why;
    if (!ParseOperand(operands[0], true, &ins.dst, &why)) return fail(why);
    for (int i = 0; i < info->sources; ++i)
      if (!ParseOperand(operands[i + 1], false, &ins.src[i], &why)) return fail(why);
    int rows, width;
    // A matrix occupies `rows` constants from the named one on: m4x4 with c92 ends at c95 and
    // passes, while c93 would need c96 and is refused.
    if (MatrixShape(ins.op, &rows, &width) && (ins.src[1].type != kConst || ins.src[1].index + rows > 96))
      return fail("the matrix of '" + op + "' must be constant registers");
    tokens->push_back(DWORD(ins.op));
    tokens->push_back(EncodeDest(ins.dst));
    for (int i = 0; i < info->sources; ++i) tokens->push_back(EncodeSource(ins.src[i]));
  }
  if (!version) {
    ++number;
    return fail("no version line");
  }
  tokens->push_back(kEndToken);
  return true;
}

// Decodes `count` DWORDs up to the end token; anything after that token is ignored. On failure
// `program` may already hold the instructions decoded so far, so use it only when this returns
// true.
bool Parse(const DWORD* tokens, size_t count, Program* program, std::string* error) {
  program->code.clear();
  if (!tokens || count == 0 || (tokens[0] != kVersion11 && tokens[0] != 0xFFFE0100)) {
    *error = "not a vs.1.1 shader";
    return false;
  }
  size_t i = 1;
  while (true) {
    if (i >= count) {
      *error = "no end token";
      return false;
    }
    DWORD t = tokens[i++];
    if (t == kEndToken) return true;
    const OpInfo* info = FindOp(uint16_t(t & 0xFFFF));
    if (!info || (t >> 16) != 0) {
      *error = "unsupported instruction token " + std::to_string(t);
      return false;
    }
    // `i` is already past the opcode, so a destination and all sources must still fit: mad needs 4
    // more tokens. This check is what lets the decoding below advance without testing the bounds
    // again.
    if (i + 1 + info->sources > count) {
      *error = "truncated instruction";
      return false;
    }
    Instruction ins;
    ins.op = info->op;
    // Run and ToGlsl use this count to decide which sources to read. Assemble leaves it unset
    // because its instructions are only encoded.
    ins.srcCount = info->sources;
    if (!DecodeOperand(tokens[i++], true, &ins.dst, error)) return false;
    for (int s = 0; s < info->sources; ++s)
      if (!DecodeOperand(tokens[i++], false, &ins.src[s], error)) return false;
    int rows, width;
    // Repeated from Assemble because tokens can come from elsewhere, and Run would otherwise read
    // past the constants.
    if (MatrixShape(ins.op, &rows, &width) && (ins.src[1].type != kConst || ins.src[1].index + rows > 96)) {
      *error = "matrix outside the constants";
      return false;
    }
    program->code.push_back(ins);
  }
}

// Each binding is placed right after the one before it. A type 2 binding followed by type 4 gets
// offsets 0 and 12, and the stride ends at 16. On failure `d` may be partly filled.
bool ParseDeclaration(const DWORD* tokens, size_t count, Declaration* d, std::string* error) {
  d->elements.clear();
  d->stride = 0;
  bool stream = false;
  for (size_t i = 0; i < count; ++i) {
    DWORD t = tokens[i];
    // Tested before the kind, because the end token's top three bits would otherwise read as an
    // unsupported kind 7.
    if (t == 0xFFFFFFFFu) return true;
    DWORD kind = t >> 29;
    if (kind == 1) {  // stream selector
      if ((t & 0xF) != 0 || (t & 0x10000000u)) {
        *error = "only stream 0 is supported";
        return false;
      }
      stream = true;
    } else if (kind == 2) {  // register binding
      if (!stream || (t & 0x10000000u)) {
        *error = "register binding outside stream 0";
        return false;
      }
      DWORD type = (t >> 16) & 0xF, reg = t & 0x1F;
      if (type > kColor || reg >= 16) {
        *error = "unsupported register binding";
        return false;
      }
      // Bytes per type, indexed by the token's type number; the check above keeps it within the
      // five entries.
      static const UINT kSize[] = {4, 8, 12, 16, 4};
      d->elements.push_back({uint8_t(reg), DeclType(type), d->stride});
      d->stride += kSize[type];
    } else if (kind == 0 && t == 0) {
      // a no-op token
    } else {
      *error = "unsupported declaration token";
      return false;
    }
  }
  *error = "declaration without end";
  return false;
}

// Unbound registers read as (0, 0, 0, 1). A binding with fewer than four floats overwrites just
// its own components, so two floats give (x, y, 0, 1). `vertex` must have d.stride readable bytes.
void ReadInputs(const Declaration& d, const BYTE* vertex, float in[16][4]) {
  for (int r = 0; r < 16; ++r) in[r][0] = in[r][1] = in[r][2] = 0, in[r][3] = 1;
  for (const DeclElement& e : d.elements) {
    const BYTE* p = vertex + e.offset;
    if (e.type == kColor) {
      DWORD c;
      memcpy(&c, p, 4);
      // The color is packed as ARGB but stored in red, green, blue, alpha order: 0xFF804000
      // becomes about (0.502, 0.251, 0, 1).
      in[e.reg][0] = float((c >> 16) & 255) / 255.f;
      in[e.reg][1] = float((c >> 8) & 255) / 255.f;
      in[e.reg][2] = float(c & 255) / 255.f;
      in[e.reg][3] = float(c >> 24) / 255.f;
    } else {
      // Relies on the float types being numbered by width from 0: type 2 copies 3 floats, 12
      // bytes.
      memcpy(in[e.reg], p, size_t(e.type + 1) * 4);
    }
  }
}

// Executes the program for one vertex. `constants` needs 96 rows, the range Parse allows. Each
// result is built in `res` and stored afterwards, so an instruction such as mov r0.xy, r0.yx reads
// the old values throughout.
void Run(const Program& program, const float inputs[16][4], const float constants[][4], Outputs* out) {
  *out = Outputs{};
  float r[12][4] = {};
  float rast[3][4] = {};
  // A program that never writes oFog leaves the fog output at 1; ToGlsl starts its oRast[1] the
  // same way.
  rast[1][0] = 1;  // oFog
  auto read = [&](const Operand& o, float v[4]) {
    const float* src = o.type == kTemp ? r[o.index] : o.type == kInput ? inputs[o.index] : constants[o.index];
    for (int i = 0; i < 4; ++i) v[i] = o.negate ? -src[o.swizzle[i]] : src[o.swizzle[i]];
  };
  for (const Instruction& ins : program.code) {
    float a[4], b[4] = {}, c[4] = {}, res[4] = {};
    read(ins.src[0], a);
    if (ins.srcCount > 1) read(ins.src[1], b);
    if (ins.srcCount > 2) read(ins.src[2], c);
    auto dot = [](const float* x, const float* y, int n) {
      float s = 0;
      for (int i = 0; i < n; ++i) s += x[i] * y[i];
      return s;
    };
    int rows, width;
    if (MatrixShape(ins.op, &rows, &width)) {
      for (int row = 0; row < rows; ++row) {
        // Copying the operand keeps its swizzle and sign for each row while the index advances: c4
        // with four rows reads c4 to c7.
        Operand m = ins.src[1];
        m.index = uint16_t(m.index + row);
        float mv[4];
        read(m, mv);
        res[row] = dot(a, mv, width);
      }
    } else {
      for (int i = 0; i < 4; ++i) {
        switch (ins.op) {
          case kMov: res[i] = a[i]; break;
          case kAdd: res[i] = a[i] + b[i]; break;
          case kSub: res[i] = a[i] - b[i]; break;
          case kMad: res[i] = a[i] * b[i] + c[i]; break;
          case kMul: res[i] = a[i] * b[i]; break;
          // The scalar operations read the fourth component and write the result to all four. For
          // rcp r0, r1.x that component is x, since the swizzle repeats it.
          case kRcp: res[i] = a[3] == 1.0f ? 1.0f : 1.0f / a[3]; break;
          // The absolute value keeps a negative input from giving NaN: -4 gives 0.5.
          case kRsq: res[i] = 1.0f / std::sqrt(std::fabs(a[3])); break;
          case kDp3: res[i] = dot(a, b, 3); break;
          case kDp4: res[i] = dot(a, b, 4); break;
          case kMin: res[i] = a[i] < b[i] ? a[i] : b[i]; break;
          case kMax: res[i] = a[i] >= b[i] ? a[i] : b[i]; break;
          case kSlt: res[i] = a[i] < b[i] ? 1.0f : 0.0f; break;
          case kSge: res[i] = a[i] >= b[i] ? 1.0f : 0.0f; break;
          default: break;
        }
      }
    }
    float* dst = nullptr;
    switch (ins.dst.type) {
      case kTemp: dst = r[ins.dst.index]; break;
      case kRastOut: dst = rast[ins.dst.index]; break;
      case kAttrOut: dst = ins.dst.index == 0 ? out->diffuse : out->specular; break;
      case kTexOut: dst = out->tex[ins.dst.index]; break;
      default: break;
    }
    if (!dst) continue;
    // Components outside the write mask keep what earlier instructions put there.
    for (int i = 0; i < 4; ++i)
      if (ins.dst.mask & (1 << i)) dst[i] = res[i];
  }
  // Colors and texture coordinates were written straight into `out`; position and fog go through
  // `rast` and are copied last, fog from its x component alone.
  memcpy(out->pos, rast[0], sizeof out->pos);
  out->fog = rast[1][0];
}

// Writes statements for the body of a GLSL function, not a whole shader: the caller must declare
// uC and the aV inputs, and takes the results from oRast, oD and oT. Bit n of `declared` says that
// aVn exists; with 5, v0 and v2 are read from attributes and v1 is a constant.
std::string ToGlsl(const Program& program, uint32_t declared) {
  std::string s = "  vec4 r[12];\n  for (int i = 0; i < 12; ++i) r[i] = vec4(0.0);\n";
  s += "  vec4 oRast[3];\n  oRast[0] = vec4(0.0); oRast[1] = vec4(1.0, 0.0, 0.0, 0.0); oRast[2] = vec4(0.0);\n";
  s += "  vec4 oD[2];\n  oD[0] = vec4(1.0); oD[1] = vec4(0.0);\n";
  s += "  vec4 oT[8];\n  for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0);\n";
  static const char kComp[] = "xyzw";
  // The parentheses let the callers append .w or .xyz to the whole operand, sign included. An
  // undeclared input becomes (0, 0, 0, 1), the same default ReadInputs gives. `offset` steps
  // through the rows of a matrix.
  auto source = [&](const Operand& o, int offset = 0) {
    std::string reg;
    int idx = o.index + offset;
    if (o.type == kTemp) reg = "r[" + std::to_string(idx) + "]";
    else if (o.type == kConst) reg = "uC[" + std::to_string(idx) + "]";
    else reg = (declared >> idx) & 1 ? "aV" + std::to_string(idx) : "vec4(0.0, 0.0, 0.0, 1.0)";
    std::string sw = ".";
    for (int i = 0; i < 4; ++i) sw += kComp[o.swizzle[i]];
    return std::string(o.negate ? "(-" : "(") + reg + sw + ")";
  };
  for (const Instruction& ins : program.code) {
    std::string a = source(ins.src[0]), b = ins.srcCount > 1 ? source(ins.src[1]) : "",
                c = ins.srcCount > 2 ? source(ins.src[2]) : "";
    std::string e;
    int rows, width;
    if (MatrixShape(ins.op, &rows, &width)) {
      e = "vec4(";
      for (int row = 0; row < 4; ++row) {
        if (row) e += ", ";
        // Fills up the vec4 for matrices of fewer than four rows; Run's `res` likewise starts at
        // zero.
        if (row >= rows) {
          e += "0.0";
          continue;
        }
        std::string m = source(ins.src[1], row);
        e += width == 4 ? "dot(" + a + ", " + m + ")" : "dot(" + a + ".xyz, " + m + ".xyz)";
      }
      e += ")";
    } else {
      switch (ins.op) {
        case kMov: e = a; break;
        case kAdd: e = a + " + " + b; break;
        case kSub: e = a + " - " + b; break;
        case kMad: e = a + " * " + b + " + " + c; break;
        case kMul: e = a + " * " + b; break;
        case kRcp: e = "vec4(" + a + ".w == 1.0 ? 1.0 : 1.0 / " + a + ".w)"; break;
        case kRsq: e = "vec4(inversesqrt(abs(" + a + ".w)))"; break;
        case kDp3: e = "vec4(dot(" + a + ".xyz, " + b + ".xyz))"; break;
        case kDp4: e = "vec4(dot(" + a + ", " + b + "))"; break;
        case kMin: e = "min(" + a + ", " + b + ")"; break;
        case kMax: e = "max(" + a + ", " + b + ")"; break;
        // The comparison gives a bvec4, and the vec4 constructor turns true into 1.0 and false
        // into 0.0, matching the result in Run.
        case kSlt: e = "vec4(lessThan(" + a + ", " + b + "))"; break;
        case kSge: e = "vec4(greaterThanEqual(" + a + ", " + b + "))"; break;
        default: e = "vec4(0.0)"; break;
      }
    }
    std::string dst;
    switch (ins.dst.type) {
      case kTemp: dst = "r[" + std::to_string(ins.dst.index) + "]"; break;
      case kRastOut: dst = "oRast[" + std::to_string(ins.dst.index) + "]"; break;
      case kAttrOut: dst = "oD[" + std::to_string(ins.dst.index) + "]"; break;
      case kTexOut: dst = "oT[" + std::to_string(ins.dst.index) + "]"; break;
      default: continue;
    }
    std::string mask;
    for (int i = 0; i < 4; ++i)
      if (ins.dst.mask & (1 << i)) mask += kComp[i];
    // An empty mask writes nothing, and emitting it would leave a bare dot that does not compile
    // as GLSL.
    if (mask.empty()) continue;
    // The braces let each instruction reuse the name t. Evaluating into t first means the sources
    // are read before the destination changes, as with `res` in Run.
    s += "  { vec4 t = " + e + "; " + dst + "." + mask + " = t." + mask + "; }\n";
  }
  return s;
}

}  // namespace qv::vs
