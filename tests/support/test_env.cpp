// Linked into every test program, with private_folder.cpp: the environment the tests expect.
// SDL's offscreen video and dummy audio drivers need no display or sound card; Mesa's software
// renderer runs without its thread pool and without the shader-cache thread (which would also write
// to $HOME). These hold unless the caller set them.
//
// A program runs many cases in one process, so each case gets a fresh set of the private folder's
// settings, state, runtime, data, drive and temp folders of its own, removed when the case ends,
// and each case starts in the working folder the program started in: every case finds what it
// would find in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/private_folder.h"

// The system's D-Bus library, which SDL's video start-up loads, keeps a buffer of its own until the
// process ends; in a sanitizer build LeakSanitizer would count it, at random, as this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

const bool g_drivers = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  return true;
}();

class CaseFolders : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { qvtest::BeginCaseFolders(); }
  void OnTestEnd(const ::testing::TestInfo&) override { qvtest::EndCaseFolders(); }
};

// GoogleTest owns the listener from here on.
const bool g_caseFolders = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseFolders);
  return true;
}();

}  // namespace
