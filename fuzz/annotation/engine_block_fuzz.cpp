// libFuzzer target: arbitrary bytes read as the engine's saved annotations (engine block and
// layers) through a byte array and through task memory, by a fresh engine that already has a
// layer. A read must answer with a result code and, when it fails, leave the engine saving the
// same bytes as before; whatever it read must write out again, read back with result 0 and save
// to the same bytes, before and after being moved, turned, drawn on, painted and exported.
#include "fuzz/annotation/fuzz_engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "engine_block_fuzz";
  annStartFuzzApplication(name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t pick = size ? data[size - 1] : 0;
  {
    AnnEngine* engine = annNewFuzzEngine();
    annAddRectangleLayer(engine);
    const std::vector<uint8_t> before = annSavedAll(engine);
    plat::VARIANT v;
    plat::VariantInit(&v);
    if (size > 0 && plat::VariantFromBytes(&v, data, uint32_t(size))) {
      int32_t r = engine->LoadAllFromArray(&v);
      annCheckUnchanged(engine, r, before);
      plat::VariantClear(&v);
      annCheckRoundTrip(engine);
      if (r == ANN_OK) {
        annExerciseLayers(engine, pick);
        annCheckRoundTrip(engine);
      }
    }
    delete engine;
  }
  {
    AnnEngine* engine = annNewFuzzEngine();
    annAddRectangleLayer(engine);
    const std::vector<uint8_t> before = annSavedAll(engine);
    int32_t r = engine->LoadFromMemory(data, int32_t(size), 0, 0);
    annCheckUnchanged(engine, r, before);
    if (r == ANN_OK) annCheckRoundTrip(engine);
    delete engine;
  }
  return 0;
}
