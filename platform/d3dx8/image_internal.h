// Shared helpers of the image file codecs: a bounds-checked little-endian cursor over memory and
// a little-endian byte sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::img::detail {

class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U8(uint32_t* v) {
    if (!Has(1)) return Fail();
    *v = data_[pos_++];
    return true;
  }
  bool U16(uint32_t* v) {
    if (!Has(2)) return Fail();
    *v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (!Has(4)) return Fail();
    *v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
         (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return true;
  }
  bool I32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool Skip(uint64_t n) {
    if (!Has(n)) return Fail();
    pos_ += static_cast<size_t>(n);
    return true;
  }
  bool Seek(uint64_t pos) {
    if (pos > size_) return Fail();
    pos_ = static_cast<size_t>(pos);
    return true;
  }
  // True when n more bytes remain (overflow-safe).
  bool Has(uint64_t n) const { return n <= size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }
  size_t Tell() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Ok() const { return ok_; }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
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
