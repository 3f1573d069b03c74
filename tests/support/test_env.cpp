// Linked into every test program: the environment the tests expect, unless the caller set it.
// SDL's offscreen video and dummy audio drivers need no display or sound card; Mesa's software
// renderer runs without its thread pool and without the shader-cache thread (which would also write
// to $HOME).
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  }
};

const TestEnvironment g_testEnvironment;

}  // namespace
