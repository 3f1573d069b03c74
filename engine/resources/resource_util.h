// Helpers shared by the model, archive and height-map readers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quorvex.h"

namespace qvres {

// Zero-filled arrays that no file bytes stand behind (the per-key matrices of one-matrix children,
// an action's morph frames past the block) are bounded per model: no count in the file bounds
// them, so a small file could otherwise ask for gigabytes. The bound leaves room for dozens of
// one-matrix children over the 65535 keys the 16-bit action ranges can reach.
constexpr uint64_t kMaxUnbackedBytes = 256ull << 20;

// Frees every array a model reader allocated and zeroes the counts (null-safe throughout).
void CloseModel(QUORVEXOBJ_V20* model);
// Frees the children only (the older export).
void CloseChildren(QUORVEXOBJ_V20* model);

// "File: %s - ok" or "File: %s - 失敗!".
void LogFileLine(QUORVEX* engine, const char* name, bool ok);

// Reads game folder + name whole. False for an empty name, a name that leaves the folder, or a
// file that cannot be read.
bool LoadGameFile(const char* gamePath, const char* file, std::vector<uint8_t>* out);

// Reads one archive entry whole (looked up with ReadABSToSize). False when the names do not fit,
// the entry is absent or empty, or its bytes cannot be read.
bool LoadArchiveEntry(QUORVEX* engine, const char* archive, const char* entry, const char* folder,
                      std::vector<uint8_t>* out);

// p x M with the translation row, no divide.
inline D3DVECTOR TransformPoint(const D3DMATRIX& m, const D3DVECTOR& p) {
  return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
          p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

}  // namespace qvres
