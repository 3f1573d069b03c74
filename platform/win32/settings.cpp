// The settings store standing in for the registry, and the registry calls over it.
//
// File format, one entry per line:
//   [Software\Company\Product]      a key path
//   mode=1                          a DWORD value (decimal)
// Lines starting with ';' or '#' and empty lines are ignored. Characters that would break a line
// ('%', '=', '[', ']', ';', '#', control characters) are written as %XX.
#include "win32/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "win32/paths.h"

namespace qv {
namespace {

// Only the 26 ASCII letters change, whatever the locale; other bytes, UTF-8 sequences included,
// come back as they are.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "\Software\\A\" -> "Software\A": one separator between parts, none at the ends.
std::string NormaliseKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    // Drops a backslash at the start or right after another one. A trailing one still gets in here
    // and is taken off after the loop, so a key of nothing but backslashes becomes the empty
    // string, which KeyExists treats as the root. Letter case is kept.
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Takes an unsigned char because a signed one would make bytes from 0x80 up negative, and they
// would pass for control characters. The backslash is not in the set, so key paths stay readable
// in the file.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']' || c == ';' ||
         c == '#';
}

std::string Escape(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (NeedsEscape(c)) {
      out += '%';
      // High half first, then low: ';' is 0x3B, so it is written as "%3B".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The reverse of Escape, which also takes lower-case hex digits. On a broken escape it returns
// false and leaves *out untouched, since the text is gathered in a local string first.
bool Unescape(std::string_view s, std::string* out) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      r += s[i];
      continue;
    }
    // Two digits must follow the '%': in "%3B" i + 2 is 2 and the size 3, which passes, while "%3"
    // is refused before s[i + 2] is read.
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    r += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *out = std::move(r);
  return true;
}

// Takes plain decimal digits only: a sign, a space or an empty text is refused, and *out is then
// left alone.
bool ParseDword(std::string_view s, DWORD* out) {
  // The largest DWORD, 4294967295, has ten digits. The length limit also keeps the sum far from
  // overflowing 64 bits, so the range check after the loop can be relied on: 4294967296 gets that
  // far and is refused there.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare file name gives an empty string, which Save takes
// to mean that there is no folder to make.
std::string ParentFolder(const std::string& p) {
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// Reads a settings file with care: never more than `limit` + 1 bytes (a file that grows without
// end is not read to its end), and only a regular file (a pipe is opened without waiting for a
// writer, and a folder or a device is not read at all).
enum class ReadOutcome { kRead, kMissing, kTooLarge, kNotAFile, kFailed };
// `error` gets an errno value only when open, fstat or read fails; for the other outcomes it is 0.
// The contents of `out` are meant for use only with kRead.
ReadOutcome ReadSettingsFile(const std::string& path, size_t limit, std::vector<uint8_t>* out, int* error) {
  *error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = errno;
    // Only ENOENT counts as missing, which Load treats as a normal first run. Other failures, such
    // as no permission, must stay distinct, or an existing file would pass for an empty store.
    return errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kFailed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    ::close(fd);
    return ReadOutcome::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadOutcome::kNotAFile;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return ReadOutcome::kTooLarge;
  }
  // One byte more than allowed: the file can grow after fstat gave its size, and a read that fills
  // this extra byte proves that it is over the limit.
  out->assign(limit + 1, 0);
  size_t got = 0;
  while (got < out->size()) {
    const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
    // A signal that interrupts the read is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      ::close(fd);
      out->clear();
      return ReadOutcome::kFailed;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  out->resize(got);
  return got > limit ? ReadOutcome::kTooLarge : ReadOutcome::kRead;
}

std::string DefaultSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A variable that is set but empty counts as unset. With no HOME either, the path starts at
  // "./.config", relative to the working directory.
  if (config && *config) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string((home && *home) ? home : ".") + "/.config";
  }
  return base + "/vtrpg/settings.ini";
}

}  // namespace

// Orders strings by their lowered bytes, so "Mode" and "mode" are equivalent. Bytes compare as
// unsigned, and a string sorts before its own extensions ("Soft" before "Software"), which the
// prefix search in KeyExists depends on.
bool SettingsStore::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
    unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

SettingsStore::SettingsStore(std::string filePath) : path_(std::move(filePath)) {}

// Forgets the values and the fault of the old file but reads nothing; SetUserSettingsPath calls
// Load right after. The object stays the same, so references handed out by UserSettings remain
// valid.
void SettingsStore::Rebind(std::string filePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = std::move(filePath);
  values_.clear();
  fault_ = FileFault::kNone;
}

// Returns true for a file read without complaint and for a missing one. When the file cannot be
// read at all, the values in memory stay as they were; when only some lines are bad, the good ones
// are taken and the result is still false with kDamaged.
bool SettingsStore::Load() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> bytes;
  int error = 0;
  switch (ReadSettingsFile(path_, kMaxFileBytes, &bytes, &error)) {
    case ReadOutcome::kRead: break;
    case ReadOutcome::kMissing:
      // Never written yet: an empty store.
      values_.clear();
      fault_ = FileFault::kNone;
      return true;
    case ReadOutcome::kTooLarge:
      std::fprintf(stderr, "settings: %s is larger than a settings file (%zu bytes): not read\n", path_.c_str(),
                   kMaxFileBytes);
      fault_ = FileFault::kTooLarge;
      return false;
    case ReadOutcome::kNotAFile:
      std::fprintf(stderr, "settings: %s is not a regular file (a folder, a device or a pipe): not read\n",
                   path_.c_str());
      fault_ = FileFault::kNotAFile;
      return false;
    case ReadOutcome::kFailed:
      std::fprintf(stderr, "settings: cannot read %s (%s)\n", path_.c_str(), std::strerror(error));
      fault_ = FileFault::kUnreadable;
      return false;
  }
  // Parsed aside and moved into values_ at the end, so the old values are replaced in one step.
  decltype(values_) parsed;
  bool ok = true;
  bool inKey = false;
  std::string key;
  size_t lineNo = 0;
  size_t pos = 0;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Accepts files with Windows line ends. A carriage return that belongs to a name is written as
    // %0D, so this cannot cut one off.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    bool good = false;
    if (line[0] == '[') {
      std::string k;
      if (line.size() >= 2 && line.back() == ']' && Unescape(line.substr(1, line.size() - 2), &k)) {
        key = NormaliseKey(k);
        // Makes the entry even when no value follows, so a key without values survives saving and
        // loading. A heading that comes twice adds to the same key.
        parsed[key];
        inKey = true;
        good = true;
      } else {
        inKey = false;  // values under a broken key line have nowhere to go
      }
    } else if (inKey) {
      // The first '=' ends the name, as one inside a name is written as %3D. Spaces are not
      // trimmed: "mode= 1" fails in ParseDword.
      size_t eq = line.find('=');
      std::string name;
      DWORD value = 0;
      if (eq != std::string_view::npos && Unescape(line.substr(0, eq), &name) &&
          ParseDword(line.substr(eq + 1), &value)) {
        // If a name comes twice under a key, the later line wins.
        parsed[key][name] = value;
        good = true;
      }
    }
    if (!good) {
      std::fprintf(stderr, "settings: %s:%zu: line ignored\n", path_.c_str(), lineNo);
      ok = false;
    }
  }
  values_ = std::move(parsed);
  fault_ = ok ? FileFault::kNone : FileFault::kDamaged;
  return ok;
}

SettingsStore::FileFault SettingsStore::LoadFault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}

// Copies the store to text under the lock and writes the file without it, so other threads can use
// the store during slow disk work. A change made after the copy is not in this file and needs a
// Save of its own.
bool SettingsStore::Save() const {
  std::string text = "; settings\n";
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    path = path_;
    for (const auto& [key, names] : values_) {
      text += "[" + Escape(key) + "]\n";
      for (const auto& [name, value] : names) text += Escape(name) + "=" + std::to_string(value) + "\n";
    }
  }
  std::string folder = ParentFolder(path);
  if (!folder.empty() && !MakeDirectoriesNative(folder)) {
    std::fprintf(stderr, "settings: cannot create %s\n", folder.c_str());
    return false;
  }
  if (!WriteFileAtomicNative(path, text.data(), text.size())) {
    std::fprintf(stderr, "settings: cannot write %s\n", path.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock was free during the write, so Rebind may have moved the store to another file
  // meanwhile; that file's fault must not be cleared by a write to the old one.
  if (path_ == path) fault_ = FileFault::kNone;
  return true;
}

// A missing key and a missing value both give nullopt, which keeps them apart from a stored 0.
std::optional<DWORD> SettingsStore::GetDword(const std::string& key, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto k = values_.find(NormaliseKey(key));
  if (k == values_.end()) return std::nullopt;
  auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

// Changes memory only; the caller has to call Save. A missing key is made on the way.
void SettingsStore::SetDword(const std::string& key, const std::string& name, DWORD value) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& names = values_[NormaliseKey(key)];
  auto it = names.find(name);
  if (it != names.end()) it->second = value;
  else names.emplace(name, value);
}

// Also in memory only. The key stays when its last value goes, and false means there was nothing
// to delete.
bool SettingsStore::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto k = values_.find(NormaliseKey(key));
  if (k == values_.end()) return false;
  return k->second.erase(name) > 0;
}

// The root exists even in an empty store, and so does a parent that is only implied: with just
// "Software\A\B" stored, "software\a" is found through the prefix "software\a\".
bool SettingsStore::KeyExists(const std::string& key) const {
  std::string k = NormaliseKey(key);
  std::lock_guard<std::mutex> lock(mutex_);
  if (k.empty() || values_.count(k)) return true;
  // A key below it: the first stored key not less than "k\" starts with it when one exists.
  std::string prefix = k + "\\";
  auto it = values_.lower_bound(prefix);
  if (it == values_.end() || it->first.size() < prefix.size()) return false;
  // Neither less than the other means equal without regard to case. The backslash in the prefix
  // keeps "Software\AB" from counting as a child of "Software\A".
  return !NoCaseLess()(it->first.substr(0, prefix.size()), prefix) &&
         !NoCaseLess()(prefix, it->first.substr(0, prefix.size()));
}

bool SettingsStore::CreateKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // True only when the key is new; an existing key keeps its values.
  return values_.try_emplace(NormaliseKey(key)).second;
}

namespace {
std::mutex g_userMutex;
std::unique_ptr<SettingsStore> g_user;
}  // namespace

SettingsStore& UserSettings() {
  // Held through the first Load too, so a second thread waits for the values instead of seeing an
  // empty store.
  std::lock_guard<std::mutex> lock(g_userMutex);
  if (!g_user) {
    g_user = std::make_unique<SettingsStore>(DefaultSettingsPath());
    // The result is not needed here: the store is usable either way, and LoadFault tells later
    // what went wrong.
    g_user->Load();
  }
  return *g_user;
}

void SetUserSettingsPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_userMutex);
  if (!g_user) g_user = std::make_unique<SettingsStore>(path);
  else g_user->Rebind(path);
  g_user->Load();
}

}  // namespace qv

// An open registry key: the key path below HKEY_CURRENT_USER.
struct HKEY__ {
  std::string path;
};

namespace {

std::mutex g_keyMutex;
std::unordered_set<HKEY>& OpenKeys() {
  // Allocated once and not destroyed, so closing a key still works while static objects are torn
  // down at exit. Callers hold g_keyMutex.
  static auto* keys = new std::unordered_set<HKEY>();
  return *keys;
}

// The key path a handle stands for; false for a handle that is neither the user root nor open.
bool KeyPath(HKEY key, std::string* path) {
  if (key == HKEY_CURRENT_USER) {
    path->clear();
    return true;
  }
  std::lock_guard<std::mutex> lock(g_keyMutex);
  // Looks the pointer up before it is followed, so a closed or made-up handle is not dereferenced.
  // The path is copied under the same lock, because RegCloseKey may delete the key as soon as the
  // lock is free.
  if (!OpenKeys().count(key)) return false;
  *path = key->path;
  return true;
}

std::string SubPath(const std::string& base, const char* sub) {
  if (!sub || !*sub) return base;
  // Doubled or trailing backslashes are left in, as the store normalises each path it is given.
  return base.empty() ? std::string(sub) : base + "\\" + sub;
}

// The set holds the new key until RegCloseKey takes it out and frees it.
HKEY NewKey(std::string path) {
  HKEY key = new HKEY__{std::move(path)};
  std::lock_guard<std::mutex> lock(g_keyMutex);
  OpenKeys().insert(key);
  return key;
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* cls, DWORD options,
                     DWORD access, void* security, HKEY* result, DWORD* disposition) {
  std::string base;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!KeyPath(key, &base)) return ERROR_INVALID_HANDLE;
  std::string path = SubPath(base, subKey);
  qv::SettingsStore& store = qv::UserSettings();
  // Asked before CreateKey, since afterwards the answer would be true and the disposition could
  // not tell a new key from an opened one.
  bool existed = store.KeyExists(path);
  if (!existed) {
    store.CreateKey(path);
    // A settings file that could not be read (damaged, too large, not a regular file) is not
    // written over for a key alone: it stays until a value is stored (the player's answer).
    if (store.LoadFault() != qv::SettingsStore::FileFault::kNone) return ERROR_ACCESS_DENIED;
    if (!store.Save()) return ERROR_ACCESS_DENIED;
  }
  *result = NewKey(path);
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result) {
  std::string base;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!KeyPath(key, &base)) return ERROR_INVALID_HANDLE;
  std::string path = SubPath(base, subKey);
  // Unlike RegCreateKeyExA, this makes nothing: a missing key is an error and *result is left
  // alone.
  if (!qv::UserSettings().KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  *result = NewKey(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size) {
  std::string path;
  if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  // A null name means the value with the empty name, here and in RegSetValueExA.
  std::optional<DWORD> value = qv::UserSettings().GetDword(path, name ? name : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_DWORD;
  // With no buffer this is a question about the size: the caller learns that 4 bytes are needed
  // and the call succeeds.
  if (!data) {
    if (size) *size = sizeof(DWORD);
    return ERROR_SUCCESS;
  }
  // On entry *size is the room in the buffer. If it is under 4, nothing is copied and the needed
  // size is handed back with ERROR_MORE_DATA.
  if (*size < sizeof(DWORD)) {
    *size = sizeof(DWORD);
    return ERROR_MORE_DATA;
  }
  DWORD v = *value;
  // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
  // RegSetValueExA puts the bytes together in the same order.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(v >> (8 * i));
  *size = sizeof(DWORD);
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
  std::string path;
  if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
  if (type != REG_DWORD || !data || size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
  DWORD v = static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
            (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24);
  qv::SettingsStore& store = qv::UserSettings();
  store.SetDword(path, name ? name : "", v);
  // Each stored value writes the whole file at once, also over one that Load found faulty. If that
  // fails, the value still holds in memory for this run.
  return store.Save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    // Erasing comes before the delete and under the lock, so of two threads closing the same key
    // one gets ERROR_INVALID_HANDLE and the memory is freed once.
    if (!key || !OpenKeys().erase(key)) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}
