// The engine log: "Quorvex Engine.txt" in the working directory, one line per message.
#include "quorvex.h"
#include "win32/textlog.h"

void QUORVEX::WriteEngineLog(const char* text) {
  static const qv::TextLog log("Quorvex Engine.txt");
  log.Write(text ? text : "");
}
