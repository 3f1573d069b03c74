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
  // Reads the file. A missing file is an empty store (true); a corrupt file logs, keeps what could
  // be parsed line by line, and returns false.
  bool Load();
  bool Save() const;
  std::optional<DWORD> GetDword(const std::string& key, const std::string& name) const;
  void SetDword(const std::string& key, const std::string& name, DWORD value);
  bool DeleteValue(const std::string& key, const std::string& name);
  const std::string& FilePath() const { return path_; }

 private:
  std::string path_;
  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, DWORD>> values_;  // keys compared without case
};

// The user's store, loaded on first use from $XDG_CONFIG_HOME/vtrpg/settings.ini.
SettingsStore& UserSettings();
// Points the user's store at another file (tests); reloads it.
void SetUserSettingsPath(const std::string& path);

}  // namespace qv

// Registry-shaped calls over the user's store (HKEY_CURRENT_USER only; DWORD values only).
typedef struct HKEY__* HKEY;
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_MORE_DATA 234L
#define ERROR_ALREADY_EXISTS 183L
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
