// Platform library: see the folders for the Windows stand-ins.
namespace qv { int PlatformVersion() { return 1; } }
