// The output folder, BIG5 text, the archive layout and the order of the parts.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "sample_data.h"
#include "win32/le_io.h"
#include "win32/paths.h"
#include "win32/text.h"

namespace sample {

// Trailing slashes go because Path adds its own: "out//" becomes "out". The size check keeps a
// lone "/" from becoming empty.
Output::Output(std::string dir) : dir_(std::move(dir)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

bool Output::Write(const std::string& rel, const ByteVec& bytes) {
  const std::string path = Path(rel);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && !qv::MakeDirectoriesNative(path.substr(0, slash)))
    return Fail("cannot make the folder of " + rel);
  if (!qv::WriteFileAtomicNative(path, bytes.data(), bytes.size())) return Fail("cannot write " + rel);
  return true;
}

// Only the first reason is kept; the constant false lets a caller record a failure and return in
// one statement.
bool Output::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool Output::TakeScratch(const std::string& name, ByteVec* out) {
  const std::string path = ScratchPath(name);
  const bool ok = qv::ReadWholeFileNative(path, out);
  // Removed whether or not the read succeeded, so a failed read leaves no scratch file to clean up
  // later.
  std::remove(path.c_str());
  return ok ? true : Fail("cannot read back " + name);
}

std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }

std::string FigureTexture(uint32_t colour) {
  char name[32];
  // The mask drops any alpha byte: 0xFF3050C0 and 0x3050C0 both give "fig3050C0.bmp".
  std::snprintf(name, sizeof name, "fig%06X.bmp", colour & 0xFFFFFFu);
  return name;
}

ByteVec BuildArchive(const ArchiveEntries& entries) {
  qv::LeWriter w;
  w.I32(static_cast<int32_t>(entries.size()));
  // All three loops must keep the same order, since a name, its size and its data are matched by
  // position alone. With two entries the data starts at byte 4 + 2 * 40 + 2 * 4 = 92.
  for (const auto& e : entries) w.FixedString(e.first, 40);
  for (const auto& e : entries) w.U32(static_cast<uint32_t>(e.second.size()));
  for (const auto& e : entries) w.Bytes(e.second.data(), e.second.size());
  return w.Data();
}

bool MakeSampleData(const std::string& dir, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  if (dir.empty()) {
    *error = "no folder given";
    return false;
  }
  if (!qv::MakeDirectoriesNative(dir)) {
    *error = "cannot make " + dir;
    return false;
  }
  Output out(dir);
  // The first part that fails ends the chain, so the parts after it do not run.
  const bool ok = WriteSampleDatabase(out) && WriteSampleModels(out) && WriteSampleArt(out) &&
                  WriteSampleFonts(out) && WriteSampleMedia(out);
  if (!ok) *error = out.Error().empty() ? "a part failed" : out.Error();
  return ok;
}

}  // namespace sample
