// Fuzzes the archive reader: the lookup, a channel kept open, and models read from entries.
#include <cstdint>
#include <cstring>
#include <string>

#include "model_fuzz_util.h"
#include "quorvex.h"

// Writes the input as an archive, reads three entries by name, then reads entries again through
// one open channel, and finally loads a model and an animation from it. The engine outlives each
// input, so whatever a run opens or allocates has to be released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUORVEX engine;
  qvfuzz::WriteInput("f.abs", data, size);
  const std::string folder = qvfuzz::WorkDir() + "/";
  for (const char* entry : {"m.qve", "a.qva", "b.dds"}) {
    ABSORB abs;
    if (QUORVEX::SetABSNames(abs, "f.abs", entry, folder.c_str())) engine.ReadABSToSize(abs);
  }
  ABSORB& ch = engine.m_Absorb[ABS_CHANNEL_TEXTURE];
  // The channel may still be open from the previous input.
  engine.CloseABS(ch);
  if (engine.OpenABS(ch, "f.abs", folder.c_str())) {
    for (const char* entry : {"b.dds", "B.DDS", "m.qve"}) {
      std::strcpy(ch.entry, entry);
      ch.entrySize = 0;
      ch.buffer = nullptr;
      engine.ReadABSToMemory(ch);
      delete[] ch.buffer;
      ch.buffer = nullptr;
    }
  }
  QUORVEXOBJ_V20 model{};
  engine.Read(&model, "f.abs", "m.qve", folder.c_str());
  engine.Close(&model);
  QUORVEXANI_V20 ani{};
  ani.model = &model;
  engine.ReadAct(&ani, "f.abs", "a.qva", folder.c_str());
  engine.Close(&model);
  // Closing the model does not cover the animation's own arrays.
  delete[] ani.actionKeys;
  delete[] ani.actionRates;
  return 0;
}
