// Bounds-checked little-endian reading and writing.
#include "win32/le_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "win32/paths.h"
#include "win32/text.h"

namespace qv {

namespace {

// Read-ahead size of a file reader; larger reads go straight to the file.
constexpr size_t kReadAhead = 8192;

// True when [offset, offset + size) lies inside [0, total), without overflow.
bool RangeInside(uint64_t offset, uint64_t size, uint64_t total) {
  // Subtracting keeps the sum from wrapping: offset 10, size 2^64-1, total 100 gives 90 for the
  // right side and fails, whereas the sum would wrap to 9 and pass. An empty range at offset ==
  // total is accepted.
  return offset <= total && size <= total - offset;
}

// Reads up to n bytes at a file offset, stopping early only at the end of the file or on an
// error. Returns how many were read.
size_t ReadAt(int fd, uint64_t at, void* dst, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    // off_t is signed, so a larger offset would turn negative in the cast below.
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
    ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative result an error; both just end the loop, so
    // callers only see a short count.
    if (got <= 0) break;
    at += static_cast<uint64_t>(got);
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

// Owns the descriptor: it closes when the last reader sharing it lets go. A copy would close the
// same number twice, so copying is deleted.
struct LeReader::File {
  explicit File(int d) : fd(d) {}
  ~File() { ::close(fd); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd;
};

LeReader::LeReader(const void* data, size_t size)
    : mem_(static_cast<const uint8_t*>(data)), size_(size) {
  // Null with a size starts out failed; null with size 0 is a valid empty reader.
  if (data == nullptr && size != 0) {
    size_ = 0;
    failed_ = true;
  }
}

LeReader::~LeReader() = default;

// The source is left as an empty reader that has not failed. The read-ahead moves together with
// bufAt_, which says where in the range its first byte lies.
LeReader::LeReader(LeReader&& other) noexcept
    : mem_(std::exchange(other.mem_, nullptr)),
      file_(std::move(other.file_)),
      base_(std::exchange(other.base_, 0)),
      size_(std::exchange(other.size_, 0)),
      pos_(std::exchange(other.pos_, 0)),
      failed_(std::exchange(other.failed_, false)),
      buf_(std::move(other.buf_)),
      bufAt_(std::exchange(other.bufAt_, 0)) {
  other.file_.reset();
  other.buf_.clear();
}

LeReader& LeReader::operator=(LeReader&& other) noexcept {
  // On a self-move, the reset and clear below would drop this reader's own file and read-ahead.
  if (this != &other) {
    mem_ = std::exchange(other.mem_, nullptr);
    file_ = std::move(other.file_);
    other.file_.reset();
    base_ = std::exchange(other.base_, 0);
    size_ = std::exchange(other.size_, 0);
    pos_ = std::exchange(other.pos_, 0);
    failed_ = std::exchange(other.failed_, false);
    buf_ = std::move(other.buf_);
    other.buf_.clear();
    bufAt_ = std::exchange(other.bufAt_, 0);
  }
  return *this;
}

void LeReader::Reset() {
  mem_ = nullptr;
  // Gives up only this reader's share; the descriptor stays open while a Sub still uses it.
  file_.reset();
  base_ = size_ = pos_ = 0;
  failed_ = false;
  buf_.clear();
  bufAt_ = 0;
}

bool LeReader::OpenFile(std::string_view windowsPath) {
  Reset();
  return OpenResolved(ResolvePath(windowsPath), true, 0, 0);
}

bool LeReader::OpenFileRange(std::string_view windowsPath, uint64_t offset, uint64_t size) {
  Reset();
  return OpenResolved(ResolvePath(windowsPath), false, offset, size);
}

bool LeReader::OpenResolved(const std::string& resolved, bool whole, uint64_t offset,
                            uint64_t size) {
  int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // Only regular files: a folder or a device has no size to check a range against.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    failed_ = true;
    return false;
  }
  uint64_t total = static_cast<uint64_t>(st.st_size);
  if (whole) size = total;
  if (!RangeInside(offset, size, total)) {
    ::close(fd);
    failed_ = true;
    return false;
  }
  // From here File closes the descriptor; the failure paths above have to do it themselves.
  file_ = std::make_shared<File>(fd);
  base_ = offset;
  size_ = size;
  pos_ = 0;
  return true;
}

LeReader LeReader::Sub(uint64_t offset, uint64_t size) const {
  LeReader sub;
  if (failed_ || !RangeInside(offset, size, size_)) {
    sub.failed_ = true;
    return sub;
  }
  // A file sub-reader shares the descriptor; each reader keeps its own position and read-ahead.
  sub.file_ = file_;
  // Bases add up when nested: a Sub at 10 of a Sub at 100 of a range starting at 1000 reads from
  // file offset 1110. The parent's position plays no part.
  sub.base_ = base_ + offset;
  sub.mem_ = mem_ == nullptr ? nullptr : mem_ + offset;
  sub.size_ = size;
  return sub;
}

bool LeReader::FetchFile(void* dst, size_t n) {
  // Served from the buffer only when all n bytes are in it. With 50 bytes buffered at 100 and pos_
  // at 140, 10 are left: a read of 8 hits, one of 16 refills from 140.
  if (pos_ >= bufAt_ && pos_ - bufAt_ <= buf_.size() && buf_.size() - (pos_ - bufAt_) >= n) {
    std::memcpy(dst, buf_.data() + (pos_ - bufAt_), n);
    return true;
  }
  if (n >= kReadAhead) return ReadAt(file_->fd, base_ + pos_, dst, n) == n;
  // Refill from the current position, at most up to the end of the range.
  size_t want = static_cast<size_t>(std::min<uint64_t>(kReadAhead, size_ - pos_));
  buf_.resize(want);
  // Trimmed to what was really read, so the zero bytes from the first resize are never served as
  // file data.
  buf_.resize(ReadAt(file_->fd, base_ + pos_, buf_.data(), want));
  bufAt_ = pos_;
  // Fewer bytes than asked: the file shrank under us or could not be read.
  if (buf_.size() < n) return false;
  std::memcpy(dst, buf_.data(), n);
  return true;
}

bool LeReader::Fetch(void* dst, size_t n) {
  // pos_ never exceeds size_, so the subtraction cannot wrap. FetchFile relies on this check: it
  // keeps n within the range, and so within `want`.
  if (failed_ || n > size_ - pos_) {
    failed_ = true;
    return false;
  }
  // An empty reader has neither file nor memory, so a zero-length read must stop here.
  if (n == 0) return true;
  if (file_) {
    if (!FetchFile(dst, n)) {
      failed_ = true;
      return false;
    }
  } else {
    std::memcpy(dst, mem_ + pos_, n);
  }
  pos_ += n;
  return true;
}

bool LeReader::FixedString(size_t fieldSize, std::string& out) {
  // Checked before the string is allocated, so an oversized field from a damaged file fails
  // without claiming that much memory.
  if (failed_ || fieldSize > size_ - pos_) {
    failed_ = true;
    return false;
  }
  std::string field(fieldSize, '\0');
  if (!Fetch(field.data(), fieldSize)) return false;
  // The position has already moved past the whole field: 8 bytes holding "ab", a NUL and leftovers
  // give "ab" and advance by 8. `out` is untouched on failure.
  size_t len = field.find('\0');
  if (len != std::string::npos) field.resize(len);
  out = std::move(field);
  return true;
}

bool LeReader::Skip(uint64_t n) {
  if (failed_ || n > size_ - pos_) {
    failed_ = true;
    return false;
  }
  // The read-ahead may stay as it is, since FetchFile compares positions on each read.
  pos_ += n;
  return true;
}

bool LeReader::Seek(uint64_t pos) {
  // Seeking to the very end is allowed. A reader that has failed stays failed; seeking back does
  // not revive it.
  if (failed_ || pos > size_) {
    failed_ = true;
    return false;
  }
  pos_ = pos;
  return true;
}

bool LeReader::Has(uint64_t count, uint64_t elemSize) const {
  if (failed_) return false;
  if (count == 0 || elemSize == 0) return true;
  // Dividing avoids an overflowing product: with 100 bytes left and 12-byte elements, 8 fit and 9
  // do not.
  return count <= Remaining() / elemSize;
}

// ---------------------------------------------------------------------------------------------

void LeWriter::Mark() {
  // Must run before the field's bytes are appended, since the current size is the field's start.
  // An offset equal to the last one recorded is not added again.
  if (marks_ && (marks_->empty() || marks_->back() != buf_.size())) marks_->push_back(static_cast<uint32_t>(buf_.size()));
}

void LeWriter::Append(const void* src, size_t n) {
  if (n == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(src);
  buf_.insert(buf_.end(), p, p + n);
}

void LeWriter::U8(uint8_t v) {
  Mark();
  buf_.push_back(v);
}

void LeWriter::U16(uint16_t v) {
  Mark();
  // Shifts give the same order on any host: 0x1234 is stored as 0x34, 0x12.
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Append(b, 2);
}

void LeWriter::U32(uint32_t v) {
  Mark();
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Append(b, 4);
}

void LeWriter::F32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  U32(u);
}

void LeWriter::Bytes(const void* src, size_t n) {
  if (!marks_) {
    Append(src, n);
    return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(src);
  // Going through U8 marks each byte as its own field.
  for (size_t i = 0; i < n; ++i) U8(p[i]);
}

void LeWriter::Chars(const char* src, size_t fieldSize) {
  if (fieldSize == 0) return;
  Mark();
  Append(src, fieldSize);
}

void LeWriter::Zeros(size_t n) {
  if (n == 0) return;
  Mark();
  buf_.resize(buf_.size() + n, 0);
}

void LeWriter::FixedString(std::string_view src, size_t fieldSize) {
  // Stops at the first NUL; a cut never leaves half a double-byte character behind.
  if (fieldSize == 0) return;
  Mark();
  // The padding below needs n <= fieldSize, or its count would wrap. Text that fills the field
  // gets no terminator.
  size_t n = Big5CutLength(src, fieldSize);
  Append(src.data(), n);
  buf_.resize(buf_.size() + (fieldSize - n), 0);
}

bool LeWriter::PatchU32(size_t offset, uint32_t v) {
  // In a 10-byte buffer offset 6 is the last that fits; 7 is refused and nothing changes. Patching
  // adds no mark, as the field was marked when first written.
  if (offset > buf_.size() || buf_.size() - offset < 4) return false;
  buf_[offset] = static_cast<uint8_t>(v);
  buf_[offset + 1] = static_cast<uint8_t>(v >> 8);
  buf_[offset + 2] = static_cast<uint8_t>(v >> 16);
  buf_[offset + 3] = static_cast<uint8_t>(v >> 24);
  return true;
}

bool LeWriter::WriteFile(std::string_view windowsPath) const {
  return WriteFileAtomic(windowsPath, buf_.data(), buf_.size());
}

}  // namespace qv
