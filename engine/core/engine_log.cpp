// The engine text log: "Quorvex Engine.txt" in the working directory, one line per message.
#include "quorvex.h"
#include "win32/textlog.h"

namespace {
const qv::TextLog& EngineLog() {
  static const qv::TextLog log("Quorvex Engine.txt");
  return log;
}
}  // namespace

void WriteEngineLog(CString text) { EngineLog().Write(static_cast<const char*>(text)); }

void EmptyEngineLog() { EngineLog().Empty(); }
