// Shared helpers of the image file codecs: a bounds-checked little-endian cursor over memory and
// a little-endian byte sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/le_io.h"

namespace qv::img::detail {

using qv::LeReader;

// The project's bounds-checked reader over memory, with the pixel-data pointer the decoders
// need and 32-bit outputs.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), reader_(data, size) {}
  bool U8(uint32_t* v) {
    uint8_t b;
    if (!reader_.U8(b)) return false;
    *v = b;
    return true;
  }
  bool U16(uint32_t* v) {
    uint16_t w;
    if (!reader_.U16(w)) return false;
    *v = w;
    return true;
  }
  bool U32(uint32_t* v) { return reader_.U32(*v); }
  bool I32(int32_t* v) { return reader_.I32(*v); }
  bool Skip(uint64_t n) { return reader_.Skip(n); }
  bool Seek(uint64_t pos) { return reader_.Seek(pos); }
  // True when n more bytes remain (overflow-safe).
  bool Has(uint64_t n) const { return reader_.Has(n); }
  const uint8_t* Here() const { return data_ + reader_.Tell(); }
  size_t Tell() const { return static_cast<size_t>(reader_.Tell()); }
  size_t Remaining() const { return static_cast<size_t>(reader_.Remaining()); }
  bool Ok() const { return reader_.Ok(); }

 private:
  const uint8_t* data_;
  LeReader reader_;
};

class Sink {
 public:
  explicit Sink(std::vector<uint8_t>* out) : out_(out) {}
  void U8(uint32_t v) { out_->push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_->insert(out_->end(), b, b + n);
  }
  void Zeros(size_t n) { out_->insert(out_->end(), n, 0); }

 private:
  std::vector<uint8_t>* out_;
};

inline bool Err(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// Checks a side length read from a file.
inline bool SideOk(uint64_t side) { return side >= 1 && side <= 16384; }

}  // namespace qv::img::detail
