// Linked into the test programs under gl/ folders, which open real GL contexts: LeakSanitizer's
// thread stop cannot walk the dynamic TLS of the loaded GL driver and crashes at exit, at random.
// Resource lifetimes are checked on the recording backend, which needs no GL.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
