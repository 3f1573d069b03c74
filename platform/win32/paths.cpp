// Windows-style paths on Linux: separators, case-blind lookup, drive folders, atomic writes.
#include "win32/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

bool MakeDirectory(std::string_view windowsPath) {
  const std::string p = ResolvePath(windowsPath);
  if (p.empty()) {
    errno = ENOENT;
    return false;
  }
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  const int error = errno;
  struct stat st;
  if (error == EEXIST && ::stat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  errno = error;
  return false;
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

// The names this program gives the files of a write under way. "<name>.vtrpg-tmp-<16 hex digits>"
// is a temporary file; "<second>.vtrpg-for-<inode>" the second file of a pair waiting for the first
// (whose inode it names). Each is held under an exclusive flock by its writer for as long as it
// exists under that name, so one that can be locked is what a writer that has ended left behind.
// Names of any other form, also those that earlier versions used ("<name>.tmp<pid>.<n>",
// "<second>.for<inode>"), are never removed: a person's files may look like them.
constexpr std::string_view kTempMark = ".vtrpg-tmp-";
constexpr std::string_view kCompanionMark = ".vtrpg-for-";
constexpr size_t kTokenDigits = 16;

// "<name>.vtrpg-tmp-<16 hex>": our temporary file of <name>.
bool TemporaryOf(const std::string& entry, std::string* name) {
  if (entry.size() <= kTempMark.size() + kTokenDigits) return false;
  const size_t at = entry.size() - kTokenDigits - kTempMark.size();
  if (at == 0 || std::string_view(entry).substr(at, kTempMark.size()) != kTempMark) return false;
  for (size_t i = at + kTempMark.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  *name = entry.substr(0, at);
  return true;
}

// "<base><mark><digits>": the inode a waiting second file names.
bool CompanionOf(const std::string& entry, const std::string& base, std::string_view mark, unsigned long long* inode) {
  if (entry.size() <= base.size() + mark.size() || entry.compare(0, base.size(), base) != 0 ||
      std::string_view(entry).substr(base.size(), mark.size()) != mark) {
    return false;
  }
  return Digits(std::string_view(entry).substr(base.size() + mark.size()), inode);
}

// 16 hex digits no other write (of this process or another, in any PID namespace) will draw.
std::string RandomToken() {
  uint64_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    v = (static_cast<uint64_t>(ts.tv_sec) << 30) ^ static_cast<uint64_t>(ts.tv_nsec) ^
        (static_cast<uint64_t>(::getpid()) << 40) ^ (static_cast<uint64_t>(g_tempCounter.fetch_add(1)) << 20) ^
        reinterpret_cast<uintptr_t>(&v);
    // A 64-bit mix so that near inputs give far tokens.
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
  }
  char text[kTokenDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name still names the file open as `fd`.
bool NamesFile(const std::string& path, int fd) {
  struct stat byName, byFd;
  return ::stat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && SameFile(byName, byFd);
}

// flock, again when a signal interrupts it.
int Flock(int fd, int op) {
  int r;
  while ((r = ::flock(fd, op)) != 0 && errno == EINTR) {
  }
  return r;
}

// Opens and locks, without waiting, a file a writer left under one of our names: the lock is
// free only when that writer has ended. -1 when it is held, cannot be opened or locked (nothing
// can be told then), is not a plain file, or the name no longer names the file locked.
int TakeAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || Flock(fd, LOCK_EX | LOCK_NB) != 0 || !NamesFile(path, fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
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

// A temporary file of a write under way: written whole and flushed, held under the writer's lock
// while `fd` is open. Closing it unlinks the name it still has unless the file was put in place.
struct Temporary {
  std::string path;  // empty once the file has taken its place
  int fd = -1;
  struct stat st {};
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() { Drop(); }
  // Unlinks the name first, so the lock is held until the name is gone.
  void Drop() {
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // The file now stands under `to`; nothing to unlink any more.
  bool RenameTo(const std::string& to) {
    if (::rename(path.c_str(), to.c_str()) != 0) return false;
    path = to;
    return true;
  }
  void Landed() { path.clear(); }
};

// The temporary file beside `linuxPath`, written whole and flushed; errno says why not.
bool WriteTemporary(const std::string& linuxPath, const void* data, size_t size, Temporary* t) {
  if (linuxPath.empty() || linuxPath.back() == '/' || (size > 0 && !data)) return false;
  // The temporary file sits beside the target so the rename stays on one file system. It is
  // created exclusively so that nothing already there (a link planted by someone else) is used,
  // and locked before anything is written: a tidy-up that took the name in the moment between
  // (the lock was still free) has removed it, and another name is drawn.
  for (int attempt = 0; attempt < 16 && t->fd < 0; ++attempt) {
    const std::string name = linuxPath + std::string(kTempMark) + RandomToken();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A file system without flock leaves the file unlocked; a tidy-up there cannot lock it either.
    (void)Flock(fd, LOCK_EX);
    if (!NamesFile(name, fd)) {
      ::close(fd);
      continue;
    }
    t->path = name;
    t->fd = fd;
  }
  if (t->fd < 0) {
    errno = EEXIST;
    return false;
  }
  // Keep the permissions of the file being replaced.
  struct stat old;
  if (::stat(linuxPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(t->fd, old.st_mode & 07777);
  if (!WriteAll(t->fd, data, size) || ::fsync(t->fd) != 0 || ::fstat(t->fd, &t->st) != 0) {
    const int error = errno;
    t->Drop();
    errno = error;
    return false;
  }
  return true;
}

// "<second>.vtrpg-for-<inode>": the second file of a pair write, put in place once the first
// (whose inode it names) has landed.
std::string PendingCompanion(const std::string& second, unsigned long long inode) {
  return second + std::string(kCompanionMark) + std::to_string(inode);
}

// An exclusive flock on each of the folders a pair write touches (in one order, so two writers
// never wait for each other), held while the files change places: two writers of one pair never
// interleave their renames. Folders whose file system has no flock are written unlocked.
class FolderLocks {
 public:
  FolderLocks() = default;
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;
  ~FolderLocks() {
    for (int fd : fds_) ::close(fd);
  }
  // False, with errno EWOULDBLOCK, when another writer holds one beyond `waitMs` milliseconds.
  bool Take(std::vector<std::string> folders, int waitMs) {
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    struct timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (const std::string& folder : folders) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;  // the renames into it fail and say why
      fds_.push_back(fd);
      for (;;) {
        if (Flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) break;
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= waitMs) {
          errno = EWOULDBLOCK;
          return false;
        }
        const struct timespec pause {0, 2000000};
        ::nanosleep(&pause, nullptr);
      }
    }
    return true;
  }

 private:
  std::vector<int> fds_;
};

// With the folder locks held: a waiting second file of `second` whose writer has ended is put in
// place when the first file it names has landed, and removed when it never did. One of a writer
// that still runs is left to it. Of the names earlier versions used, one that names the first
// file as it stands now is put in place (the write it finishes is certain); any other is left.
void FinishPairWriteLocked(const std::string& first, const std::string& second) {
  const std::string folder = ParentOf(second);
  const std::string base = BaseOf(second);
  struct stat st;
  const bool firstThere = ::stat(first.c_str(), &st) == 0;
  for (const std::string& entry : EntriesOf(folder)) {
    unsigned long long inode = 0;
    const std::string pending = folder + "/" + entry;
    if (CompanionOf(entry, base, kCompanionMark, &inode)) {
      const int fd = TakeAbandoned(pending);
      if (fd < 0) continue;
      const bool landed = firstThere && static_cast<unsigned long long>(st.st_ino) == inode;
      if (!landed || ::rename(pending.c_str(), second.c_str()) != 0) ::unlink(pending.c_str());
      ::close(fd);
    } else if (CompanionOf(entry, base, ".for", &inode) && firstThere &&
               static_cast<unsigned long long>(st.st_ino) == inode) {
      struct stat p;
      if (::lstat(pending.c_str(), &p) == 0 && S_ISREG(p.st_mode)) (void)::rename(pending.c_str(), second.c_str());
    }
  }
}

}  // namespace

void RemoveOwnFileNative(const std::string& linuxPath, int fd) {
  if (fd >= 0 && NamesFile(linuxPath, fd)) ::unlink(linuxPath.c_str());
}

void RemoveStaleTemporariesNative(const std::string& linuxFolder, const std::string& name) {
  for (const std::string& entry : EntriesOf(linuxFolder)) {
    std::string of;
    if (!TemporaryOf(entry, &of) || (!name.empty() && of != name)) continue;
    const std::string path = linuxFolder + "/" + entry;
    const int fd = TakeAbandoned(path);
    if (fd < 0) continue;
    ::unlink(path.c_str());
    ::close(fd);
  }
}

void RemoveStaleTemporaries(std::string_view windowsFolder) {
  RemoveStaleTemporariesNative(ResolvePath(windowsFolder), "");
}

void FinishPairWriteNative(const std::string& first, const std::string& second) {
  // Only while no pair write of ours is placing its files; a busy folder is tidied another time.
  FolderLocks locks;
  if (!locks.Take({ParentOf(first), ParentOf(second)}, 0)) return;
  FinishPairWriteLocked(first, second);
}

void FinishPairWrite(std::string_view first, std::string_view second) {
  FinishPairWriteNative(ResolvePath(first), ResolvePath(second));
}

bool WriteFileAtomicNative(const std::string& linuxPath, const void* data, size_t size) {
  return WriteFileAtomicIfNative(linuxPath, data, size, nullptr);
}

bool WriteFileAtomicIfNative(const std::string& linuxPath, const void* data, size_t size,
                             const std::function<bool()>& stillSame) {
  if (linuxPath.empty() || linuxPath.back() == '/' || (size > 0 && !data)) return false;
  // What an earlier write of this file left when its process was killed goes now.
  RemoveStaleTemporariesNative(ParentOf(linuxPath), BaseOf(linuxPath));
  Temporary temp;
  if (!WriteTemporary(linuxPath, data, size, &temp)) return false;
  // The look at the file it replaces comes last, with the folder held until the rename: another
  // writer of this kind waits, and what it lands is seen by the next look.
  FolderLocks locks;
  if (stillSame) {
    if (!locks.Take({ParentOf(linuxPath)}, 5000)) {
      const int error = errno;
      temp.Drop();
      errno = error;
      return false;
    }
    if (!stillSame()) {
      temp.Drop();
      errno = ESTALE;
      return false;
    }
  }
  if (!temp.RenameTo(linuxPath)) {
    // The caller can tell why (a read-only folder, a full disk) from errno.
    const int error = errno;
    temp.Drop();
    errno = error;
    return false;
  }
  temp.Landed();
  SyncDirectory(ParentOf(linuxPath));
  return true;
}

bool WriteFileNewNative(const std::string& linuxPath, const void* data, size_t size) {
  if (linuxPath.empty() || linuxPath.back() == '/' || (size > 0 && !data)) {
    errno = EINVAL;
    return false;
  }
  RemoveStaleTemporariesNative(ParentOf(linuxPath), BaseOf(linuxPath));
  struct stat there;
  if (::lstat(linuxPath.c_str(), &there) == 0) {
    errno = EEXIST;
    return false;
  }
  Temporary temp;
  if (!WriteTemporary(linuxPath, data, size, &temp)) return false;
  // The written file takes the name in one step, and only while nothing holds it; where the file
  // system cannot rename without replacing, a second link to the file takes it, which never
  // replaces either.
  if (::renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, linuxPath.c_str(), RENAME_NOREPLACE) == 0) {
    temp.Landed();
  } else if ((errno == EINVAL || errno == ENOSYS) && ::link(temp.path.c_str(), linuxPath.c_str()) == 0) {
    temp.Drop();  // the temporary name goes; the file stays under its own
  } else {
    const int error = errno;
    temp.Drop();
    errno = error;
    return false;
  }
  SyncDirectory(ParentOf(linuxPath));
  return true;
}

bool WriteFilePairAtomicNative(const std::string& first, const void* firstData, size_t firstSize,
                               const std::string& second, const void* secondData, size_t secondSize) {
  if (second.empty() || second.back() == '/') return false;
  RemoveStaleTemporariesNative(ParentOf(first), BaseOf(first));
  RemoveStaleTemporariesNative(ParentOf(second), BaseOf(second));
  // Both files are written whole and flushed before either takes its place.
  Temporary a, b;
  // What a failure leaves goes first, then errno says why.
  auto fail = [&a, &b](int error) {
    a.Drop();
    b.Drop();
    errno = error;
    return false;
  };
  if (!WriteTemporary(first, firstData, firstSize, &a)) return false;
  if (!WriteTemporary(second, secondData, secondSize, &b)) return fail(errno);
  // The places change with the folders locked: another writer of the pair (another copy of the
  // program) waits, so the two never leave one's first file with the other's second.
  FolderLocks locks;
  if (!locks.Take({ParentOf(first), ParentOf(second)}, 5000)) return fail(errno);
  FinishPairWriteLocked(first, second);
  // A folder standing where either file goes would take one file and refuse the other.
  struct stat there;
  if (::lstat(first.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return fail(EISDIR);
  if (::lstat(second.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return fail(EISDIR);
  const bool firstWasThere = ::lstat(first.c_str(), &there) == 0;
  // The second waits under a name that says which first file it belongs to; a process killed
  // between the renames leaves it there for FinishPairWrite to put in place (the first landed)
  // or remove (it did not).
  if (!b.RenameTo(PendingCompanion(second, static_cast<unsigned long long>(a.st.st_ino)))) return fail(errno);
  if (!a.RenameTo(first)) return fail(errno);
  if (!b.RenameTo(second)) {
    const int error = errno;
    a.Landed();
    // A slot that was empty is empty again. Over an old first file the new one stays, and its
    // second waits for the next tidy-up to put it beside it.
    if (!firstWasThere) ::unlink(first.c_str());
    else b.Landed();
    return fail(error);
  }
  a.Landed();
  b.Landed();
  // Landed together, and still there as written.
  struct stat nowFirst, nowSecond;
  if (::stat(first.c_str(), &nowFirst) != 0 || !SameFile(nowFirst, a.st) || ::stat(second.c_str(), &nowSecond) != 0 ||
      !SameFile(nowSecond, b.st)) {
    return fail(EBUSY);
  }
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

bool WriteFileAtomicIf(std::string_view windowsPath, const void* data, size_t size,
                       const std::function<bool()>& stillSame) {
  return WriteFileAtomicIfNative(ResolvePath(windowsPath), data, size, stillSame);
}

bool WriteFileNew(std::string_view windowsPath, const void* data, size_t size) {
  return WriteFileNewNative(ResolvePath(windowsPath), data, size);
}

}  // namespace qv
