// CFile over a POSIX file descriptor.
#include "mfc/afxfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/paths.h"

namespace {

// Implements file access straight on a POSIX descriptor, with no buffer between. Open resolves the
// caller's name and keeps the descriptor, which reads, writes and seeks then share along with its
// file position. Failures take two paths: Open, Remove and Rename fill the optional exception
// object with an errno and its mapped cause, while Write, Seek, SetLength, Flush and Close latch
// m_error, which stays set until the next Open.
void Report(CFileException* pError, int err, LPCTSTR name) {
  if (!pError) return;
  pError->m_cause = CFileException::OsErrorToCause(err);
  pError->m_lOsError = err;
  pError->m_strFileName = name;
}

}  // namespace

// Many errno values share one cause, so m_lOsError is where the exact one survives.
int CFileException::OsErrorToCause(int err) {
  switch (err) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return accessDenied;
    case EBUSY:
    case ETXTBSY:
      return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    case EIO:
      return hardIO;
    case EINVAL:
      return badSeek;
    default:
      return genericException;
  }
}

// No exception object is passed, so the caller has to check IsOpen afterwards to learn of a
// failure.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) { Open(lpszFileName, nOpenFlags); }

CFile::~CFile() {
  if (IsOpen()) ::close(m_hFile);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (IsOpen()) Close();
  m_error = false;
  if (pError) *pError = CFileException();
  if (!lpszFileName || !*lpszFileName) {
    Report(pError, ENOENT, lpszFileName ? lpszFileName : "");
    return FALSE;
  }
  // A program started with exec does not inherit the descriptor.
  int flags = O_CLOEXEC;
  switch (nOpenFlags & 3) {
    case modeRead:
      flags |= O_RDONLY;
      break;
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      Report(pError, EINVAL, lpszFileName);
      // EINVAL maps to badSeek, which would mislead for a bad access mode, so the cause is
      // overwritten; m_lOsError stays EINVAL.
      if (pError) pError->m_cause = CFileException::genericException;
      return FALSE;
  }
  // modeNoTruncate counts only together with modeCreate: modeCreate with modeWrite empties an
  // existing file, and adding modeNoTruncate keeps its contents.
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  std::string resolved = qv::ResolvePath(lpszFileName);
  int fd = ::open(resolved.c_str(), flags, 0666);
  if (fd < 0) {
    Report(pError, errno, lpszFileName);
    return FALSE;
  }
  struct stat st;
  // POSIX lets a directory be opened for reading, so it is turned away here and reported as
  // accessDenied through EISDIR.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    Report(pError, err, lpszFileName);
    return FALSE;
  }
  // Members are set only once every check has passed, so a failed Open leaves the object closed.
  m_hFile = fd;
  m_strFileName = lpszFileName;
  m_resolved = std::move(resolved);
  return TRUE;
}

void CFile::Close() {
  if (IsOpen()) {
    if (::close(m_hFile) != 0) m_error = true;
  }
  m_hFile = hFileNull;
  m_strFileName.Empty();
  m_resolved.clear();
}

// Unlike Close, drops the result of closing and leaves m_error as it was.
void CFile::Abort() {
  if (IsOpen()) ::close(m_hFile);
  m_hFile = hFileNull;
  m_strFileName.Empty();
  m_resolved.clear();
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (!IsOpen() || nCount == 0 || !lpBuf) return 0;
  char* p = static_cast<char*>(lpBuf);
  size_t done = 0;
  // One read may return less than asked, so it repeats until the count is met. With 4 bytes left
  // and 10 asked for, it gets 4, then 0, and returns 4. A read error also ends with a short count
  // and does not set m_error.
  while (done < nCount) {
    ssize_t n = ::read(m_hFile, p + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<UINT>(done);
    }
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (!IsOpen()) {
    m_error = true;
    return;
  }
  if (nCount == 0 || !lpBuf) return;
  const char* p = static_cast<const char*>(lpBuf);
  size_t done = 0;
  // A partial write continues from where it stopped: if 60 of 100 bytes go out, the next call
  // sends the other 40. After a failure the bytes already written stay in the file.
  while (done < nCount) {
    ssize_t n = ::write(m_hFile, p + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_error = true;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
  off_t at = (IsOpen() && whence >= 0) ? ::lseek(m_hFile, static_cast<off_t>(lOff), whence) : -1;
  if (at < 0) {
    m_error = true;
    // All bits set marks failure, as 0 is a valid position.
    return ~ULONGLONG{0};
  }
  return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetPosition() const {
  if (!IsOpen()) return 0;
  // Moving by 0 from the current place only reports the position.
  off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (!IsOpen() || ::fstat(m_hFile, &st) != 0) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  if (!IsOpen() || ::ftruncate(m_hFile, static_cast<off_t>(dwNewLen)) != 0) m_error = true;
}

void CFile::Flush() {
  if (!IsOpen() || ::fsync(m_hFile) != 0) m_error = true;
}

CString CFile::GetFileName() const {
  int slash = -1;
  // The last separator of any kind wins: in "maps\e1/start.txt" they sit at 4 and 7, so the name
  // starts at 8. With none, slash stays -1 and the whole string is returned.
  for (const char* seps = "\\/:"; *seps; ++seps) {
    int at = m_strFileName.ReverseFind(*seps);
    if (at > slash) slash = at;
  }
  return m_strFileName.Mid(slash + 1);
}

BOOL CFile::Remove(LPCTSTR lpszFileName, CFileException* pError) {
  if (!lpszFileName || !*lpszFileName) {
    Report(pError, ENOENT, lpszFileName ? lpszFileName : "");
    return FALSE;
  }
  std::string resolved = qv::ResolvePath(lpszFileName);
  struct stat st;
  // Removes files only, as on Windows.
  if (::lstat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Report(pError, EISDIR, lpszFileName);
    return FALSE;
  }
  if (::unlink(resolved.c_str()) != 0) {
    Report(pError, errno, lpszFileName);
    return FALSE;
  }
  return TRUE;
}

BOOL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName, CFileException* pError) {
  if (!lpszOldName || !*lpszOldName || !lpszNewName || !*lpszNewName) {
    Report(pError, ENOENT, lpszOldName ? lpszOldName : "");
    return FALSE;
  }
  std::string from = qv::ResolvePath(lpszOldName);
  std::string to = qv::ResolvePath(lpszNewName);
  // As on Windows, an existing file is not replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace rename: check first, then rename.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
      // Gives the same error as the no-replace rename, so callers see accessDenied either way.
      err = EEXIST;
    } else if (::rename(from.c_str(), to.c_str()) == 0) {
      return TRUE;
    } else {
      err = errno;
    }
  }
  Report(pError, err, lpszOldName);
  return FALSE;
}
