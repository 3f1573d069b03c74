// The settings store that stands in for the registry: a key path plus named DWORD values, kept in
// a text file under $XDG_CONFIG_HOME (default ~/.config/vtrpg/settings.ini), written atomically.
// A missing value is distinct from a value of 0.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include "win32/types.h"

namespace qv {

class SettingsStore {
 public:
  explicit SettingsStore(std::string filePath);
  // What a settings file can hold: a file larger than this is not a settings file of the program.
  static constexpr size_t kMaxFileBytes = 64 * 1024;
  // What Load found wrong with the file (told on stderr too).
  enum class FileFault {
    kNone,
    kDamaged,     // lines that do not read (what could be parsed is kept)
    kTooLarge,    // larger than kMaxFileBytes: not read
    kNotAFile,    // a folder, a device, a pipe or a socket: not read (never waited on)
    kUnreadable,  // cannot be opened or read
  };
  // Reads the file, at most kMaxFileBytes + 1 bytes of it, and only a regular file (a symlink to
  // one is followed). A missing file is an empty store (true); a corrupt file logs, keeps what
  // could be parsed line by line, and returns false. A file that cannot be read (too large, not a
  // regular file, a read error) logs and leaves the store as it was.
  bool Load();
  // The fault the last Load found; kNone after a good load or a successful Save.
  FileFault LoadFault() const;
  // Writes the file atomically, creating its folder.
  bool Save() const;
  std::optional<DWORD> GetDword(const std::string& key, const std::string& name) const;
  void SetDword(const std::string& key, const std::string& name, DWORD value);
  bool DeleteValue(const std::string& key, const std::string& name);
  // Keys exist once created or once they hold a value; a key also exists when a key below it does.
  bool KeyExists(const std::string& key) const;
  // Creates the key when missing; true when it was created.
  bool CreateKey(const std::string& key);
  const std::string& FilePath() const { return path_; }
  // Points the store at another file and empties it (Load reads it).
  void Rebind(std::string filePath);

  // ASCII case-blind ordering: key paths and value names are compared without case and kept as
  // first written.
  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

 private:
  std::string path_;
  mutable std::mutex mutex_;
  mutable FileFault fault_ = FileFault::kNone;
  std::map<std::string, std::map<std::string, DWORD, NoCaseLess>, NoCaseLess> values_;
};

// The user's store, loaded on first use from $XDG_CONFIG_HOME/vtrpg/settings.ini.
SettingsStore& UserSettings();
// Points the user's store at another file (tests); reloads it.
void SetUserSettingsPath(const std::string& path);

}  // namespace qv

// Registry-shaped calls over the user's store (HKEY_CURRENT_USER only; DWORD values only). A set
// value is saved at once; when the file cannot be written the call returns ERROR_ACCESS_DENIED.
// A key created while the file holds what could not be read is kept in the store but not
// written (ERROR_ACCESS_DENIED): the file stays as it is until a value is set.
typedef struct HKEY__* HKEY;
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define REG_NONE 0
#define REG_DWORD 4
#define KEY_ALL_ACCESS 0xF003F
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* cls, DWORD options,
                     DWORD access, void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegCloseKey(HKEY key);
