// Windows-style paths on Linux: separators, case-blind lookup, drive folders, atomic writes.
#include "win32/paths.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qv {
namespace {

std::mutex g_rootMutex;
std::string g_driveRoot;  // empty: the default from the environment

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool HasDriveLetter(std::string_view p) { return p.size() >= 2 && IsAsciiAlpha(p[0]) && p[1] == ':'; }

std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string();
}

// Splits on either separator, dropping empty components.
std::vector<std::string_view> SplitComponents(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && IsSep(p[i])) ++i;
    size_t start = i;
    while (i < p.size() && !IsSep(p[i])) ++i;
    if (i > start) parts.push_back(p.substr(start, i - start));
  }
  return parts;
}

bool PathExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of `dir` that equals `name` without regard to ASCII case; the smallest such name when
// several do, so the choice does not depend on directory order. Empty when none.
std::string FindNoCase(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (EqualNoCase(entry, name) && (best.empty() || entry < best)) best = std::string(entry);
  }
  ::closedir(d);
  return best;
}

std::string ParentOf(const std::string& p) {
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

void SetDriveRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  g_driveRoot = root;
}

std::string DriveRoot() {
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (!g_driveRoot.empty()) return g_driveRoot;
  }
  std::string root = EnvOr("QV_DRIVE_ROOT");
  if (!root.empty()) return root;
  std::string data = EnvOr("XDG_DATA_HOME");
  if (data.empty()) {
    std::string home = EnvOr("HOME");
    data = (home.empty() ? std::string(".") : home) + "/.local/share";
  }
  return data + "/vtrpg/drives";
}

std::string ResolvePath(std::string_view windowsPath) {
  if (windowsPath.empty()) return std::string();
  std::string base;  // the part already on disk form, without trailing slash ("" = relative)
  bool absolute = false;
  std::vector<std::string_view> parts;
  std::string driveLetter;
  if (HasDriveLetter(windowsPath)) {
    base = DriveRoot();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    absolute = true;
    driveLetter = std::string(1, AsciiLower(windowsPath[0]));
    parts.push_back(driveLetter);
    auto rest = SplitComponents(windowsPath.substr(2));
    parts.insert(parts.end(), rest.begin(), rest.end());
  } else {
    absolute = IsSep(windowsPath[0]);
    if (absolute) base = "/";
    parts = SplitComponents(windowsPath);
  }
  bool trailingSep = IsSep(windowsPath.back());

  std::string out = base;
  bool matching = true;  // stays true while every component so far exists
  for (std::string_view part : parts) {
    std::string next;
    std::string joined = out.empty() ? std::string(part)
                         : (out.back() == '/' ? out + std::string(part) : out + "/" + std::string(part));
    if (matching && part != "." && part != "..") {
      if (PathExists(joined)) {
        next = joined;
      } else {
        std::string found = FindNoCase(out, part);
        if (!found.empty()) {
          next = out.empty() ? found : (out.back() == '/' ? out + found : out + "/" + found);
        } else {
          matching = false;
          next = joined;
        }
      }
    } else {
      if (matching && !PathExists(joined)) matching = false;
      next = joined;
    }
    out = std::move(next);
  }
  if (out.empty()) out = absolute ? "/" : ".";
  if (trailingSep && out.back() != '/') out += '/';
  return out;
}

bool JoinDataName(std::string_view folder, std::string_view name, std::string* out) {
  if (!out) return false;
  if (!name.empty() && IsSep(name[0])) return false;
  if (HasDriveLetter(name)) return false;
  for (std::string_view part : SplitComponents(name))
    if (part == "..") return false;
  std::string joined(folder);
  if (!joined.empty() && !IsSep(joined.back())) joined += '\\';
  joined += name;
  *out = std::move(joined);
  return true;
}

bool FileExists(std::string_view windowsPath) {
  struct stat st;
  std::string p = ResolvePath(windowsPath);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view windowsPath) {
  struct stat st;
  std::string p = ResolvePath(windowsPath);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectoriesNative(const std::string& linuxPath) {
  if (linuxPath.empty()) return false;
  std::string prefix;
  size_t i = 0;
  if (linuxPath[0] == '/') {
    prefix = "/";
    i = 1;
  }
  while (i <= linuxPath.size()) {
    size_t slash = linuxPath.find('/', i);
    if (slash == std::string::npos) slash = linuxPath.size();
    if (slash > i) {
      if (!prefix.empty() && prefix.back() != '/') prefix += '/';
      prefix.append(linuxPath, i, slash - i);
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    i = slash + 1;
  }
  struct stat st;
  return ::stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(std::string_view windowsPath) {
  return MakeDirectoriesNative(ResolvePath(windowsPath));
}

bool ReadWholeFileNative(const std::string& linuxPath, std::vector<uint8_t>* out) {
  if (!out || linuxPath.empty()) return false;
  int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Read straight into the result, sized by the file; a file that grows meanwhile is read on
  // to its end.
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == data.size()) data.resize(data.size() + 65536);
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  data.resize(got);
  *out = std::move(data);
  return true;
}

bool ReadWholeFile(std::string_view windowsPath, std::vector<uint8_t>* out) {
  return ReadWholeFileNative(ResolvePath(windowsPath), out);
}

namespace {

std::string BaseOf(const std::string& p) {
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// All decimal digits (and at least one): their value.
bool Digits(std::string_view s, unsigned long long* value) {
  if (s.empty() || s.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  *value = v;
  return true;
}

// "<name>.tmp<pid>.<n>": the temporary file a write of <name> by process <pid> made.
bool TemporaryOf(const std::string& entry, std::string* name, long* pid) {
  const size_t at = entry.rfind(".tmp");
  if (at == std::string::npos || at == 0) return false;
  const std::string_view tail = std::string_view(entry).substr(at + 4);
  const size_t dot = tail.find('.');
  unsigned long long p = 0, n = 0;
  if (dot == std::string_view::npos || !Digits(tail.substr(0, dot), &p) || !Digits(tail.substr(dot + 1), &n)) {
    return false;
  }
  *name = entry.substr(0, at);
  *pid = static_cast<long>(p);
  return true;
}

bool ProcessGone(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Entry names of a folder (none when it cannot be read).
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
  ::closedir(d);
  return out;
}

// The temporary file beside `linuxPath`, written whole and flushed; errno says why not.
bool WriteTemporary(const std::string& linuxPath, const void* data, size_t size, std::string* temp,
                    unsigned long long* inode) {
  if (linuxPath.empty() || linuxPath.back() == '/' || (size > 0 && !data)) return false;
  // The temporary file sits beside the target so the rename stays on one file system. It is
  // created exclusively so that nothing already there (a link planted by someone else) is used.
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(::getpid()),
                  g_tempCounter.fetch_add(1));
    *temp = linuxPath + suffix;
    fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // Keep the permissions of the file being replaced.
  struct stat old;
  if (::stat(linuxPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  struct stat st;
  if (ok && inode) {
    if (::fstat(fd, &st) == 0) {
      *inode = static_cast<unsigned long long>(st.st_ino);
    } else {
      ok = false;
      error = errno;
    }
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp->c_str());
    errno = error;
  }
  return ok;
}

// "<second>.for<inode>": the companion of a pair write, put in place once the first file (whose
// inode it names) has landed.
std::string PendingCompanion(const std::string& second, unsigned long long inode) {
  return second + ".for" + std::to_string(inode);
}

}  // namespace

void RemoveStaleTemporariesNative(const std::string& linuxFolder, const std::string& name) {
  for (const std::string& entry : EntriesOf(linuxFolder)) {
    std::string of;
    long pid = 0;
    if (!TemporaryOf(entry, &of, &pid) || (!name.empty() && of != name) || !ProcessGone(pid)) continue;
    ::unlink((linuxFolder + "/" + entry).c_str());
  }
}

void RemoveStaleTemporaries(std::string_view windowsFolder) {
  RemoveStaleTemporariesNative(ResolvePath(windowsFolder), "");
}

void FinishPairWriteNative(const std::string& first, const std::string& second) {
  const std::string folder = ParentOf(second);
  const std::string prefix = BaseOf(second) + ".for";
  struct stat st;
  const bool firstThere = ::stat(first.c_str(), &st) == 0;
  for (const std::string& entry : EntriesOf(folder)) {
    unsigned long long inode = 0;
    if (entry.compare(0, prefix.size(), prefix) != 0 || !Digits(std::string_view(entry).substr(prefix.size()), &inode)) {
      continue;
    }
    const std::string pending = folder + "/" + entry;
    // The first file it was written with has landed: it takes its place; else it belongs to a
    // write that never landed.
    if (firstThere && static_cast<unsigned long long>(st.st_ino) == inode && ::rename(pending.c_str(), second.c_str()) == 0) {
      continue;
    }
    ::unlink(pending.c_str());
  }
}

void FinishPairWrite(std::string_view first, std::string_view second) {
  FinishPairWriteNative(ResolvePath(first), ResolvePath(second));
}

bool WriteFileAtomicNative(const std::string& linuxPath, const void* data, size_t size) {
  if (linuxPath.empty() || linuxPath.back() == '/' || (size > 0 && !data)) return false;
  // What an earlier write of this file left when its process was killed goes now.
  RemoveStaleTemporariesNative(ParentOf(linuxPath), BaseOf(linuxPath));
  std::string temp;
  if (!WriteTemporary(linuxPath, data, size, &temp, nullptr)) return false;
  if (::rename(temp.c_str(), linuxPath.c_str()) == 0) {
    SyncDirectory(ParentOf(linuxPath));
    return true;
  }
  const int error = errno;
  ::unlink(temp.c_str());
  // The caller can tell why (a read-only folder, a full disk) from errno.
  errno = error;
  return false;
}

bool WriteFilePairAtomicNative(const std::string& first, const void* firstData, size_t firstSize,
                               const std::string& second, const void* secondData, size_t secondSize) {
  if (second.empty() || second.back() == '/') return false;
  RemoveStaleTemporariesNative(ParentOf(first), BaseOf(first));
  RemoveStaleTemporariesNative(ParentOf(second), BaseOf(second));
  FinishPairWriteNative(first, second);
  // Both files are written whole and flushed before either takes its place.
  std::string firstTemp, secondTemp;
  unsigned long long inode = 0;
  if (!WriteTemporary(first, firstData, firstSize, &firstTemp, &inode)) return false;
  if (!WriteTemporary(second, secondData, secondSize, &secondTemp, nullptr)) {
    const int error = errno;
    ::unlink(firstTemp.c_str());
    errno = error;
    return false;
  }
  // The companion waits under a name that says which first file it belongs to; a process killed
  // between the renames leaves it there for FinishPairWrite to put in place (the first landed)
  // or remove (it did not).
  const std::string pending = PendingCompanion(second, inode);
  if (::rename(secondTemp.c_str(), pending.c_str()) != 0) {
    const int error = errno;
    ::unlink(secondTemp.c_str());
    ::unlink(firstTemp.c_str());
    errno = error;
    return false;
  }
  if (::rename(firstTemp.c_str(), first.c_str()) != 0) {
    const int error = errno;
    ::unlink(pending.c_str());
    ::unlink(firstTemp.c_str());
    errno = error;
    return false;
  }
  const bool placed = ::rename(pending.c_str(), second.c_str()) == 0;
  if (!placed) ::unlink(pending.c_str());
  SyncDirectory(ParentOf(first));
  if (ParentOf(second) != ParentOf(first)) SyncDirectory(ParentOf(second));
  return true;
}

bool WriteFilePairAtomic(std::string_view first, const void* firstData, size_t firstSize, std::string_view second,
                         const void* secondData, size_t secondSize) {
  return WriteFilePairAtomicNative(ResolvePath(first), firstData, firstSize, ResolvePath(second), secondData,
                                   secondSize);
}

bool WriteFileAtomic(std::string_view windowsPath, const void* data, size_t size) {
  return WriteFileAtomicNative(ResolvePath(windowsPath), data, size);
}

}  // namespace qv
