// Bounds-checked little-endian reading and writing. Every file format goes through these: a reader
// parses and validates against what remains, then the caller commits. Running out of bytes is a
// reported failure (sticky), never a crash or an over-read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class LeReader {
 public:
  LeReader() = default;
  // Over memory the caller keeps alive.
  LeReader(const void* data, size_t size);
  explicit LeReader(const std::vector<uint8_t>& data) : LeReader(data.data(), data.size()) {}
  ~LeReader();
  LeReader(LeReader&& other) noexcept;
  LeReader& operator=(LeReader&& other) noexcept;
  LeReader(const LeReader&) = delete;
  LeReader& operator=(const LeReader&) = delete;

  // Over a file (path through the resolver), or a range [offset, offset+size) of it. Fails when the
  // file cannot be opened or the range lies outside it.
  bool OpenFile(std::string_view windowsPath);
  bool OpenFileRange(std::string_view windowsPath, uint64_t offset, uint64_t size);
  // Back to an empty reader (closes the file).
  void Reset();

  // A reader over [offset, offset+size) of this one's range (relative offsets); a bad range gives
  // a reader that has already failed.
  LeReader Sub(uint64_t offset, uint64_t size) const;

  // The readers of single values are inline: a model file holds hundreds of thousands of them.
  // A reader over memory with the bytes at hand copies them directly; files and the failure
  // cases go through Fetch.
  bool U8(uint8_t& v) { return Take(&v, 1); }
  bool I8(int8_t& v) {
    uint8_t b;
    if (!Take(&b, 1)) return false;
    v = static_cast<int8_t>(b);
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool I16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool F32(float& v) {
    uint32_t u;
    if (!U32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool Bytes(void* dst, size_t n) { return Take(dst, n); }
  // A fixed-size char field copied as it stands (no terminator added).
  bool Chars(char* dst, size_t fieldSize) { return Bytes(dst, fieldSize); }
  // A fixed-size char field into a std::string, cut at the first NUL.
  bool FixedString(size_t fieldSize, std::string& out);
  bool Skip(uint64_t n);
  bool Seek(uint64_t pos);  // relative to the start of the range

  // True when count elements of elemSize bytes remain (overflow-safe). Does not fail the reader.
  bool Has(uint64_t count, uint64_t elemSize = 1) const;
  uint64_t Tell() const { return pos_; }
  uint64_t Size() const { return size_; }
  uint64_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }
  bool Failed() const { return failed_; }
  bool Ok() const { return !failed_; }
  void Fail() { failed_ = true; }

 private:
  struct File;  // an open descriptor, shared by a reader and its Subs (reads use pread)

  bool Fetch(void* dst, size_t n);
  // n bytes from the position on: straight from memory when they are there, else Fetch.
  bool Take(void* dst, size_t n) {
    if (mem_ != nullptr && n != 0 && !failed_ && n <= size_ - pos_) {
      std::memcpy(dst, mem_ + pos_, n);
      pos_ += n;
      return true;
    }
    return Fetch(dst, n);
  }
  bool FetchFile(void* dst, size_t n);
  bool OpenResolved(const std::string& resolved, bool whole, uint64_t offset, uint64_t size);

  const uint8_t* mem_ = nullptr;
  std::shared_ptr<File> file_;
  uint64_t base_ = 0;  // file offset of the range start
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  bool failed_ = false;
  // Read-ahead of a file reader: bytes [bufAt_, bufAt_ + buf_.size()) of the range.
  std::vector<uint8_t> buf_;
  uint64_t bufAt_ = 0;
};

class LeWriter {
 public:
  void U8(uint8_t v);
  void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Bytes(const void* src, size_t n);
  void Zeros(size_t n);
  // A fixed-size char field: the bytes of src up to its NUL or fieldSize, then zero padding. A cut
  // at fieldSize moves back rather than split a double-byte BIG5 character.
  void FixedString(std::string_view src, size_t fieldSize);
  // Writes a raw fixed field of fieldSize bytes exactly as given.
  void Chars(const char* src, size_t fieldSize);
  // Overwrites 4 bytes at an earlier offset (sizes known after the fact).
  bool PatchU32(size_t offset, uint32_t v);

  size_t Size() const { return buf_.size(); }
  const std::vector<uint8_t>& Data() const { return buf_; }
  std::vector<uint8_t>& Data() { return buf_; }
  // Atomic write (temporary file in the same folder, flush, rename).
  bool WriteFile(std::string_view windowsPath) const;

  // From here on, the offset where each field starts is added to `starts` (null: no more): a
  // number, a fixed text and a run of zeros are one field each, every byte of Bytes one field.
  void MarkFields(std::vector<uint32_t>* starts) { marks_ = starts; }

 private:
  void Mark();
  void Append(const void* src, size_t n);
  std::vector<uint8_t> buf_;
  std::vector<uint32_t>* marks_ = nullptr;
};

}  // namespace qv
