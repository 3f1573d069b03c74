#include "win32/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "fixtures/scratch_dir.h"
#include "win32/handle.h"

namespace {

using qvtest::ScopedEnv;
using qvtest::ScratchDir;

const char kName[] = "Ardentia-Veltrane";

// A child process that takes the lock, reports whether it got it, and then waits for the word
// to exit: with `release` it lets go first, without it it just dies holding the lock.
class LockChild {
 public:
  explicit LockChild(bool release) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      qv::InstanceLock lock;
      char got = lock.Acquire(kName) ? 'y' : 'n';
      (void)!::write(up[1], &got, 1);
      char go;
      (void)!::read(down[0], &go, 1);
      if (release) lock.Release();
      ::_exit(0);  // no destructors: a crash leaves the lock just like this
    }
    ::close(up[1]);
    ::close(down[0]);
    toChild_ = down[1];
    char got = 0;
    if (::read(up[0], &got, 1) == 1) acquired_ = got == 'y';
    ::close(up[0]);
  }
  ~LockChild() { Finish(); }
  bool Acquired() const { return acquired_; }
  void Finish() {
    if (pid_ <= 0) return;
    char go = 'g';
    (void)!::write(toChild_, &go, 1);
    ::close(toChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  bool acquired_ = false;
};

class InstanceLockTest : public testing::Test {
 protected:
  ScratchDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path().c_str()};
};

TEST_F(InstanceLockTest, LockFileUnderTheRuntimeFolder) {
  EXPECT_EQ(qv::InstanceLock::LockPath(kName), dir_.Sub("Ardentia-Veltrane.lock"));
  EXPECT_EQ(qv::InstanceLock::LockPath("../a b/c"), dir_.Sub("lock.._a_b_c.lock"));
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", dir_.Path().c_str());
  EXPECT_EQ(qv::InstanceLock::LockPath(kName),
            dir_.Sub("Ardentia-Veltrane-" + std::to_string(::getuid()) + ".lock"));
}

TEST_F(InstanceLockTest, HeldByALiveProcessBlocks) {
  LockChild child(/*release=*/true);
  ASSERT_TRUE(child.Acquired());
  qv::InstanceLock mine;
  EXPECT_FALSE(mine.Acquire(kName));
  EXPECT_FALSE(mine.Held());
  EXPECT_TRUE(mine.Busy());
  child.Finish();
  EXPECT_TRUE(mine.Acquire(kName));
  EXPECT_TRUE(mine.Held());
}

TEST_F(InstanceLockTest, LeftByADeadProcessNeverBlocks) {
  {
    LockChild child(/*release=*/false);
    ASSERT_TRUE(child.Acquired());
  }
  EXPECT_TRUE(std::filesystem::exists(qv::InstanceLock::LockPath(kName)));  // the file is still there
  qv::InstanceLock mine;
  EXPECT_TRUE(mine.Acquire(kName));
  // While we hold it, a child cannot.
  LockChild second(/*release=*/true);
  EXPECT_FALSE(second.Acquired());
  second.Finish();
  mine.Release();
  LockChild third(/*release=*/true);
  EXPECT_TRUE(third.Acquired());
}

// A lock file that cannot be opened is no other copy: not busy, and why it cannot be is kept. A
// folder where the file goes; a link (into a folder that is gone); a file this user may not open
// (one left by a start under sudo: run as root, the test makes the file root's own, 0600, in a
// runtime folder that others may enter, and a child that runs as nobody opens it).
TEST_F(InstanceLockTest, ALockFileThatCannotBeOpenedIsNotBusyAndSaysWhy) {
  std::string runtime = dir_.Path();
  if (::getuid() == 0) {
    // The scratch folder lies in folders only root may enter.
    runtime = "/tmp/qv-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    ::chmod(runtime.c_str(), 0755);
  }
  ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.c_str());
  const std::string path = qv::InstanceLock::LockPath(kName);
  struct Case {
    const char* what;
    std::function<void()> make;
    int error;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(path); }, EISDIR},
      {"a dangling link", [&] { std::filesystem::create_symlink(runtime + "/gone/x.lock", path); }, ELOOP},
      {"a file this user may not open", [&] { std::ofstream(path).put('x'); ::chmod(path.c_str(), 0600); }, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    c.make();
    int result[3] = {-1, -1, -1};  // acquired, busy, error
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeFds[0]);
      if (c.error == EACCES) {
        if (::getuid() == 0) {
          if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        } else {
          ::chmod(path.c_str(), 0);
        }
      }
      qv::InstanceLock lock;
      const int r[3] = {lock.Acquire(kName), lock.Busy(), lock.Error()};
      (void)!::write(pipeFds[1], r, sizeof r);
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    ASSERT_EQ(::read(pipeFds[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0) << "told as another copy that holds the lock";
    EXPECT_EQ(result[2], c.error) << std::strerror(result[2]);
  }
  if (runtime != dir_.Path()) std::filesystem::remove_all(runtime);
  else std::filesystem::remove(path);
}

TEST_F(InstanceLockTest, NamedMutexReportsAnotherInstance) {
  SetLastError(12345);
  HANDLE first = CreateMutexA(nullptr, FALSE, kName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  {
    LockChild child(/*release=*/true);
    EXPECT_FALSE(child.Acquired());
  }
  HANDLE second = CreateMutexA(nullptr, FALSE, kName);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(CloseHandle(first));
  // Closing released the name.
  HANDLE again = CreateMutexA(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(again));
  // Stale and made-up handles are refused.
  EXPECT_FALSE(CloseHandle(again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(qv::HandleObject(&again), nullptr);
}

TEST(LastError, IsPerThread) {
  SetLastError(5);
  DWORD seen = 1;
  std::thread([&] { seen = GetLastError(); SetLastError(7); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
