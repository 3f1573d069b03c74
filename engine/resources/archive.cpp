// Archive files (.abs): an entry count, 40-byte entry names, entry sizes, then the entries back
// to back. Names are compared without regard to ASCII letter case; the first match wins.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "quorvex.h"
#include "resources/resource_util.h"
#include "win32/le_io.h"
#include "win32/paths.h"

namespace {

// Folds A to Z only and ignores the locale, so bytes above 127 must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The lengths are compared first, so a name never matches a mere prefix of another.
bool EqualNoCase(const char* a, size_t an, const char* b, size_t bn) {
  if (an != bn) return false;
  for (size_t i = 0; i < an; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool EntryMatches(const std::string& stored, const char* entry, size_t entryLen) {
  return EqualNoCase(stored.data(), stored.size(), entry, entryLen);
}

// names[i] and sizes[i] describe the same entry. The archive stores no offsets; FindEntry derives
// them by adding up the sizes.
struct Tables {
  uint32_t count = 0;
  std::vector<std::string> names;
  std::vector<DWORD> sizes;
};

// Reads the count, the names and the sizes; the whole table must lie inside the file.
bool ReadTables(qv::LeReader& r, Tables* t) {
  uint32_t n = 0;
  if (!r.Seek(0) || !r.U32(n)) return false;
  // The count is checked against the file before the vectors grow, so a corrupt count can't cause
  // a huge allocation. The upper limit also lets the count fit an int32_t later.
  if (n > 0x7FFFFFFFu || !r.Has(uint64_t(n), ABS_NAME_SIZE + 4)) return false;
  t->count = n;
  t->names.resize(n);
  t->sizes.resize(n);
  char field[ABS_NAME_SIZE];
  // All names come before all sizes in the file, hence two loops and not one.
  for (uint32_t i = 0; i < n; ++i) {
    r.Chars(field, ABS_NAME_SIZE);
    t->names[i].assign(field, strnlen(field, ABS_NAME_SIZE));  // a full field has no NUL
  }
  for (uint32_t i = 0; i < n; ++i) r.U32(t->sizes[i]);
  // The reads in the loops aren't tested one by one; this result answers for them.
  return r.Ok();
}

// Finds `entry`; on a match whose bytes lie inside the file gives its size and offset.
enum class Lookup { Found, Absent, Damaged };

// An entry starts where the sizes before it end: with sizes 100, 50 and 30, the third has offset
// 150. The search stops at the first match even if that one is damaged. For an absent entry the
// offset is the sum of all sizes, and size is written only on Found.
Lookup FindEntry(const std::vector<std::string>& names, const std::vector<DWORD>& sizes,
                 uint64_t dataOffset, uint64_t fileSize, const char* entry, uint64_t* offset,
                 DWORD* size) {
  const size_t entryLen = strnlen(entry, 64);
  uint64_t off = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (EntryMatches(names[i], entry, entryLen)) {
      *offset = off;
      // The sum is done in 64 bits so it can't wrap past the file size. Sizes above 0x7FFFFFFF are
      // refused because callers keep them in an int32_t.
      if (sizes[i] > 0x7FFFFFFFu || dataOffset + off + sizes[i] > fileSize) return Lookup::Damaged;
      *size = sizes[i];
      return Lookup::Found;
    }
    off += sizes[i];
  }
  *offset = off;
  return Lookup::Absent;
}

// Saturates instead of wrapping, so an oversized offset can't turn into a small, plausible one.
DWORD ClampOffset(uint64_t v) { return static_cast<DWORD>(std::min<uint64_t>(v, 0xFFFFFFFFu)); }

// Refuses a string that doesn't fit with its NUL and never truncates: a 4-byte target takes "abc"
// but not "abcd". Null counts as an empty string.
bool CopyBounded(char* dst, size_t size, const char* src) {
  if (!src) src = "";
  const size_t n = strnlen(src, size);
  if (n >= size) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

}  // namespace

// All three names are checked in local copies first, so a name that is too long leaves abs as it
// was.
bool QUORVEX::SetABSNames(ABSORB& abs, const char* archive, const char* entry, const char* folder) {
  char a[sizeof abs.archive], e[sizeof abs.entry], f[sizeof abs.folder];
  if (!CopyBounded(a, sizeof a, archive) || !CopyBounded(e, sizeof e, entry) ||
      !CopyBounded(f, sizeof f, folder))
    return false;
  std::memcpy(abs.archive, a, sizeof a);
  std::memcpy(abs.entry, e, sizeof e);
  std::memcpy(abs.folder, f, sizeof f);
  return true;
}

// Works on a reader of its own and leaves abs.file alone. When the archive or entry can't be used,
// the previous entrySize is returned unchanged, so the caller must set it beforehand to recognise
// a failure.
int QUORVEX::ReadABSToSize(ABSORB& abs) {
  const std::string path = std::string(abs.folder, strnlen(abs.folder, sizeof abs.folder)) +
                           std::string(abs.archive, strnlen(abs.archive, sizeof abs.archive));
  qv::LeReader r;
  if (!r.OpenFile(path)) return abs.entrySize;
  Tables t;
  if (!ReadTables(r, &t)) {
    WriteEngineLog(("ABS: " + path + " - bad table").c_str());
    return abs.entrySize;
  }
  // With 3 entries the sizes start at 4 + 120 = 124 and the data at 4 + 132 = 136.
  abs.sizeTableOffset = ClampOffset(4 + 40ull * t.count);
  abs.dataOffset = ClampOffset(4 + 44ull * t.count);
  uint64_t offset = 0;
  DWORD size = 0;
  const Lookup found =
      FindEntry(t.names, t.sizes, 4 + 44ull * t.count, r.Size(), abs.entry, &offset, &size);
  // Stored for every lookup result; for an absent entry it is the end of the data, relative to
  // dataOffset.
  abs.entryOffset = ClampOffset(offset);
  if (found == Lookup::Damaged) WriteEngineLog(("ABS: " + path + " - bad entry").c_str());
  if (found == Lookup::Found) abs.entrySize = static_cast<int32_t>(size);
  return abs.entrySize;
}

FILE_CHECK QUORVEX::CheckABS(const char* path) {
  if (!path || !*path) return FILE_MISSING;
  qv::LeReader r;
  // Something that exists but can't be opened as a file, a directory included, counts as damaged
  // and not as missing.
  if (!r.OpenFile(path)) return qv::FileExists(path) || qv::DirectoryExists(path) ? FILE_DAMAGED : FILE_MISSING;
  Tables t;
  if (!ReadTables(r, &t)) return FILE_DAMAGED;
  uint64_t end = 4 + 44ull * t.count;
  for (DWORD size : t.sizes) end += size;
  // Bytes after the last entry are accepted; only a file too short for its table is damaged.
  return end <= r.Size() ? FILE_WHOLE : FILE_DAMAGED;
}

// Unlike CheckABS, an archive that can't be opened or has a bad table gives FILE_MISSING here;
// FILE_DAMAGED is kept for a listed entry that runs past the file.
FILE_CHECK QUORVEX::CheckABSEntry(const char* path, const char* entry) {
  if (!path || !*path || !entry) return FILE_MISSING;
  qv::LeReader r;
  Tables t;
  if (!r.OpenFile(path) || !ReadTables(r, &t)) return FILE_MISSING;
  uint64_t offset = 0;
  DWORD size = 0;
  switch (FindEntry(t.names, t.sizes, 4 + 44ull * t.count, r.Size(), entry, &offset, &size)) {
    case Lookup::Found: return FILE_WHOLE;
    case Lookup::Damaged: return FILE_DAMAGED;
    default: return FILE_MISSING;
  }
}

// Clearing the archive name matters most: OpenABS compares against it and would otherwise take the
// closed archive for an open one. The folder, entry name and buffer are left alone.
void QUORVEX::CloseABS(ABSORB& abs) {
  abs.file = qv::LeReader();
  abs.names.clear();
  abs.names.shrink_to_fit();
  abs.sizes.clear();
  abs.sizes.shrink_to_fit();
  abs.count = 0;
  abs.archive[0] = '\0';
}

bool QUORVEX::OpenABS(ABSORB& abs, const char* archive, const char* folder) {
  if (!archive || !*archive) return false;
  const size_t len = strnlen(archive, sizeof abs.archive);
  if (EqualNoCase(archive, len, abs.archive, strnlen(abs.archive, sizeof abs.archive)))
    return true;  // same archive (the folder does not count): keep it open
  // From here on the former archive is gone, so any later failure leaves abs closed.
  CloseABS(abs);
  char f[sizeof abs.folder];
  // strnlen gives the full array size when it finds no NUL, so this test also ensures that the
  // copy of len + 1 bytes below fits.
  if (len >= sizeof abs.archive || !CopyBounded(f, sizeof f, folder)) return false;
  const std::string path = std::string(f) + std::string(archive, len);
  qv::LeReader r;
  if (!r.OpenFile(path)) return false;
  Tables t;
  if (!ReadTables(r, &t)) {
    WriteEngineLog(("ABS: " + path + " - bad table").c_str());
    return false;
  }
  // abs is filled only after the table has been read whole, so a stored archive name goes with a
  // usable file and matching tables.
  std::memcpy(abs.archive, archive, len + 1);
  std::memcpy(abs.folder, f, sizeof f);
  abs.file = std::move(r);
  abs.names = std::move(t.names);
  abs.sizes = std::move(t.sizes);
  abs.count = static_cast<int32_t>(t.count);
  abs.sizeTableOffset = ClampOffset(4 + 40ull * t.count);
  abs.dataOffset = ClampOffset(4 + 44ull * t.count);
  return true;
}

// Needs OpenABS first and the wanted name in abs.entry. It searches the tables kept in memory and
// returns the old entrySize if nothing was loaded, leaving abs.buffer untouched.
int QUORVEX::ReadABSToMemory(ABSORB& abs) {
  abs.entryOffset = 0;
  if (abs.count <= 0 || abs.names.size() != abs.sizes.size()) return abs.entrySize;
  uint64_t offset = 0;
  DWORD size = 0;
  const Lookup found = FindEntry(abs.names, abs.sizes, abs.dataOffset, abs.file.Size(), abs.entry,
                                 &offset, &size);
  abs.entryOffset = ClampOffset(offset);
  if (found == Lookup::Damaged) {
    WriteEngineLog((std::string("ABS: ") + abs.archive + " - bad entry").c_str());
    return abs.entrySize;
  }
  if (found == Lookup::Absent) return abs.entrySize;
  // An empty entry allocates nothing. A block made here comes from new[] and must be freed with
  // delete[].
  BYTE* block = size > 0 ? new BYTE[size] : nullptr;
  if (!abs.file.Seek(abs.dataOffset + offset) || !abs.file.Bytes(block, size)) {
    delete[] block;
    abs.file = qv::LeReader();  // the archive changed under us: drop it
    abs.names.clear();
    abs.sizes.clear();
    abs.count = 0;
    // With the name emptied, the next OpenABS reads the archive afresh instead of reporting it as
    // already open.
    abs.archive[0] = '\0';
    return abs.entrySize;
  }
  abs.buffer = block;
  abs.entrySize = static_cast<int32_t>(size);
  return abs.entrySize;
}

// ---------------------------------------------------------------------------------------------------

namespace qvres {

bool LoadArchiveEntry(QUORVEX* engine, const char* archive, const char* entry, const char* folder,
                      std::vector<uint8_t>* out) {
  ABSORB abs;
  if (!QUORVEX::SetABSNames(abs, archive, entry, folder)) return false;
  // An entry of size 0 is treated as a failure, just like an absent one.
  if (engine->ReadABSToSize(abs) < 1) return false;
  const std::string path = std::string(abs.folder) + abs.archive;
  qv::LeReader r;
  // Only the entry's own range is opened, so the read below starts at its first byte. With
  // dataOffset 136 and entryOffset 150 that is file position 286.
  if (!r.OpenFileRange(path, uint64_t(abs.dataOffset) + abs.entryOffset, uint64_t(abs.entrySize)))
    return false;
  // The vector is resized before the read, so its contents count only when the result is true.
  out->resize(static_cast<size_t>(abs.entrySize));
  return r.Bytes(out->data(), out->size());
}

// A null gamePath is taken as empty, while a null or empty file name fails at once.
bool LoadGameFile(const char* gamePath, const char* file, std::vector<uint8_t>* out) {
  if (!file || !*file) return false;
  std::string path;
  if (!qv::JoinDataName(gamePath ? gamePath : "", file, &path)) return false;
  return qv::ReadWholeFile(path, out);
}

void LogFileLine(QUORVEX* engine, const char* name, bool ok) {
  std::string line = "File: ";
  line += name ? name : "";
  line += ok ? " - ok" : " - 失敗!";
  engine->WriteEngineLog(line.c_str());
}

}  // namespace qvres
