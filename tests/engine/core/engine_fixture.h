// Shared set-up of the engine tests: a folder of its own as working directory (the engine log
// lands there), the fake clock, the recording device backend with its default adapter.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/recording.h"
#include "fixtures/scratch_dir.h"
#include "quorvex.h"
#include "win32/clock.h"
#include "win32/msgbox.h"

namespace enginetest {

// Changes the working directory of the whole process for its lifetime, so tests using it cannot
// run side by side in one process.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path) {
    char buffer[4096];
    // If the old directory cannot be read, "." is kept and the destructor then stays where it is.
    old_ = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedCwd() { (void)chdir(old_.c_str()); }

 private:
  std::string old_;
};

// The structure takes the stencil bits before the full-screen flag, the reverse of the order here.
inline SET_GAME Settings(int width, int height, int bits, int fullScreen, int stencil = 0) {
  return SET_GAME{width, height, bits, stencil, fullScreen};
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : clock_(10000), scopedClock_(&clock_), cwd_(dir_.Path()) {
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    // Answers every message box with OK, so a failing start cannot block the test run.
    previousHook_ = qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
    engine_ = std::make_unique<QUORVEX>();
  }
  ~EngineTest() override {
    // The engine goes first, while its clock, its folder and the recorded devices still exist.
    engine_.reset();
    qv::rec::ResetAll();
    qv::SetMessageBoxHook(previousHook_);
  }

  bool Init(SET_GAME settings = Settings(640, 480, 32, 1)) {
    return engine_->Init(nullptr, nullptr, nullptr, settings, CRect(), 0);
  }

  // Gives an empty list if no log has been written.
  std::vector<std::string> LogLines() const {
    std::ifstream in(dir_.Sub("Quorvex Engine.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // Members are destroyed in reverse order, so cwd_ leaves the folder before dir_ goes, and the
  // fake clock outlives its installation.
  qvtest::ScratchDir dir_;
  qv::FakeClock clock_;
  qv::ScopedClock scopedClock_;
  ScopedCwd cwd_;
  qv::MessageBoxHook previousHook_ = nullptr;
  std::unique_ptr<QUORVEX> engine_;
};

inline DWORD State(IDirect3DDevice8* device, D3DRENDERSTATETYPE state) {
  DWORD value = 0;
  device->GetRenderState(state, &value);
  return value;
}

inline DWORD StageState(IDirect3DDevice8* device, DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
  DWORD value = 0;
  device->GetTextureStageState(stage, state, &value);
  return value;
}

}  // namespace enginetest
