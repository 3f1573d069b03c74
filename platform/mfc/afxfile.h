// CFile: an unbuffered binary file, named by a Windows-style path that goes through the resolver
// (backslashes, any ASCII case, drive folders). Failures are returned, never thrown: Open returns
// FALSE and fills the optional CFileException; Read returns the bytes read; a failed Write or
// Seek is remembered (HasError).
#pragma once
#include <string>

#include "mfc/afxstr.h"
#include "win32/types.h"

class CFileException {
 public:
  enum {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };

  CFileException() = default;
  explicit CFileException(int cause, LONG osError = -1) : m_cause(cause), m_lOsError(osError) {}

  // The cause for a Linux errno value.
  static int OsErrorToCause(int err);

  int m_cause = none;
  LONG m_lOsError = -1;  // the errno value, -1 when none
  CString m_strFileName;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile() = default;
  // Opens at once; check IsOpen().
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // modeCreate creates the file, emptying one that exists unless modeNoTruncate is given. The
  // share flags are accepted and have no effect. A folder is not a file: opening one fails.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual void Close();
  // Closes without reporting anything.
  virtual void Abort();
  bool IsOpen() const { return m_hFile != hFileNull; }

  // Bytes read (fewer at the end of the file, 0 on an error).
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  // The new position. A seek before the start fails, leaves the position and returns ~0.
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG dwNewLen);
  // Pushes written data to the disk.
  virtual void Flush();

  // True once a Write, Seek, SetLength or Flush has failed since Open.
  bool HasError() const { return m_error; }

  // The name as given to Open, and the Linux path it resolved to.
  CString GetFileName() const;
  CString GetFilePath() const { return m_strFileName; }
  const std::string& GetResolvedPath() const { return m_resolved; }

  // Through the resolver. Rename fails when the new name already exists.
  static BOOL Remove(LPCTSTR lpszFileName, CFileException* pError = nullptr);
  static BOOL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName, CFileException* pError = nullptr);

  int m_hFile = hFileNull;  // the descriptor

 protected:
  CString m_strFileName;
  std::string m_resolved;
  bool m_error = false;
};
