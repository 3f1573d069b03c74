// Field lists of the model file blocks. One list per block drives reading (qv::LeReader), writing
// (qv::LeWriter) and the compile-time check of each block's byte image.
#pragma once
#include <cstring>
#include <string>

#include "quorvex.h"

namespace qvres {

// Counts the bytes of a block image at compile time.
struct SizeIo {
  size_t n = 0;
  constexpr void I32(int32_t&) { n += 4; }
  constexpr void F32(float&) { n += 4; }
  constexpr void Vec(D3DVECTOR&) { n += 12; }
  constexpr void Chars(char*, size_t size) { n += size; }
  constexpr void LowByte(int32_t&) { n += 1; }
  constexpr void LowByteF(float&) { n += 1; }
};

// Reads fields; a short read fails the reader (sticky) and leaves the rest of the fields alone.
struct ReadIo {
  qv::LeReader& r;
  void I32(int32_t& v) { r.I32(v); }
  void F32(float& v) { r.F32(v); }
  void Vec(D3DVECTOR& v) {
    r.F32(v.x);
    r.F32(v.y);
    r.F32(v.z);
  }
  void Chars(char* dst, size_t size) { r.Chars(dst, size); }
  // One byte stored in the lowest byte of a 32-bit field, the rest zero.
  void LowByte(int32_t& v) {
    uint8_t b = 0;
    if (r.U8(b)) v = b;
  }
  void LowByteF(float& v) {
    uint8_t b = 0;
    if (r.U8(b)) {
      uint32_t bits = b;
      std::memcpy(&v, &bits, 4);
    }
  }
};

struct WriteIo {
  qv::LeWriter& w;
  void I32(int32_t& v) { w.I32(v); }
  void F32(float& v) { w.F32(v); }
  void Vec(D3DVECTOR& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
  }
  void Chars(char* src, size_t size) { w.Chars(src, size); }
};

// Model header, 262 bytes. curKey is stored after the word that follows it in the record.
template <class Io>
constexpr void VisitHeader(Io& io, QUORVEXOBJ_V20& m) {
  io.Chars(m.magic, sizeof m.magic);
  io.Chars(m.name, sizeof m.name);
  io.I32(m.word150);
  io.I32(m.startKey);
  io.I32(m.keyCount);
  io.I32(m.keysPerSecond);
  io.F32(m.stepTime);
  io.I32(m.childCount);
  io.I32(m.lightCount);
  io.I32(m.cameraCount);
  io.I32(m.materialCount);
  io.I32(m.word186);
  io.F32(m.extent);
  io.Vec(m.boxMax);
  io.Vec(m.boxMin);
  for (int32_t& w : m.words218) io.I32(w);
  io.I32(m.word234);
  io.I32(m.curKey);
  for (int32_t& w : m.words242) io.I32(w);
}

// Fixed part of a child block, 236 bytes.
template <class Io>
constexpr void VisitChild(Io& io, CHILD_V20& c) {
  io.I32(c.word0);
  io.I32(c.meshIndex);
  io.Chars(c.name, sizeof c.name);
  io.Chars(c.name2, sizeof c.name2);
  io.I32(c.word108);
  io.I32(c.faceCount);
  io.I32(c.vertexCount);
  io.I32(c.renderVertexCount);
  io.I32(c.lodCount);
  io.I32(c.subsetCount);
  io.F32(c.radius);
  io.Vec(c.boxMax);
  io.Vec(c.boxMin);
  io.I32(c.neverCulled);
  io.I32(c.matrixMode);
  io.I32(c.morphFrames);
  io.I32(c.ownKeyCount);
  io.I32(c.facingMode);
  io.I32(c.mapFlag);
  io.I32(c.word184);
  for (float& f : c.color) io.F32(f);
  io.I32(c.drawn);
  for (int32_t& w : c.words208) io.I32(w);
  io.I32(c.afterImage);
  io.I32(c.afterImageFirst);
  io.I32(c.afterImageLast);
  io.I32(c.shadowProxy);
}

// Fixed part of a light block, 108 bytes.
template <class Io>
constexpr void VisitLight(Io& io, LIGHT_V20& l) {
  io.Chars(l.name, sizeof l.name);
  io.Chars(l.name2, sizeof l.name2);
  io.I32(l.type);
  io.I32(l.keyCount);
}

// Fixed part of a camera block, 108 bytes.
template <class Io>
constexpr void VisitCamera(Io& io, CAMERA_V20& k) {
  io.Chars(k.name, sizeof k.name);
  io.Chars(k.target, sizeof k.target);
  for (int32_t& w : k.words) io.I32(w);
}

// Fixed part of a material block, 340 bytes.
template <class Io>
constexpr void VisitMaterial(Io& io, TEXTURE_V20& t) {
  io.Chars(t.name, sizeof t.name);
  io.I32(t.word50);
  io.I32(t.alphaType);
  io.I32(t.fade);
  io.I32(t.fadeFirst);
  io.I32(t.fadeLast);
  io.I32(t.untextured);
  io.I32(t.word74);
  io.I32(t.uvMode);
  io.F32(t.uSpeed);
  io.F32(t.vSpeed);
  io.F32(t.uvPhase);
  io.F32(t.uTravel);
  io.F32(t.vTravel);
  for (int32_t& w : t.words102) io.I32(w);
  io.I32(t.texWidth);
  io.I32(t.texHeight);
  io.I32(t.texBits);
  io.I32(t.texFormat);
  io.Chars(t.folder, sizeof t.folder);
  io.Chars(t.file, sizeof t.file);
  for (float& f : t.ambient) io.F32(f);
  for (float& f : t.diffuse) io.F32(f);
  for (float& f : t.specular) io.F32(f);
  for (float& f : t.emissive) io.F32(f);
  io.F32(t.power);
}

// One model vertex, 40 bytes.
template <class Io>
constexpr void VisitVertex(Io& io, MODEL_VERTEX& v) {
  io.Vec(v.pos);
  io.Vec(v.normal);
  io.F32(v.u);
  io.F32(v.v);
  io.I32(v.subset);
  int32_t color = static_cast<int32_t>(v.color);
  io.I32(color);
  v.color = static_cast<DWORD>(color);
}

template <class Io>
constexpr void VisitMatrix(Io& io, D3DMATRIX& m) {
  for (auto& row : m.m)
    for (float& f : row) io.F32(f);
}

// Older export: header, 93 bytes.
template <class Io>
constexpr void VisitMaxHeader(Io& io, QUORVEXOBJ_V20& m) {
  io.Chars(m.magic, 5);
  io.Chars(m.name, 24);
  io.I32(m.word150);
  io.I32(m.startKey);
  io.I32(m.keyCount);
  io.I32(m.keysPerSecond);
  io.F32(m.stepTime);
  io.I32(m.childCount);
  io.I32(m.lightCount);
  io.I32(m.cameraCount);
  io.I32(m.word186);  // per-key matrices flag
  io.Vec(m.boxMax);
  io.Vec(m.boxMin);
  for (int32_t& w : m.words218) io.LowByte(w);
}

// Older export: fixed part of a child, 72 bytes.
template <class Io>
constexpr void VisitMaxChild(Io& io, CHILD_V20& c) {
  io.Chars(c.name, 24);
  io.I32(c.faceCount);
  io.I32(c.vertexCount);
  io.I32(c.renderVertexCount);
  io.I32(c.subsetCount);
  io.Vec(c.boxMax);
  io.Vec(c.boxMin);
  io.I32(c.mapFlag);
  for (float& f : c.color) io.LowByteF(f);
}

template <class T, void (*Visit)(SizeIo&, T&)>
consteval size_t ImageSize() {
  SizeIo io;
  T t{};
  Visit(io, t);
  return io.n;
}

}  // namespace qvres
