// The library's only exported functions.
#include <mutex>
#include <new>
#include <unordered_set>

#include "annotation/engine.h"

#define ANN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The engines made and not yet released: a pointer this library never made, or one already
// released whose address no engine made since has, is passed over instead of being freed again.
// A released engine's address may be given to a later engine (the interface header says so).
std::mutex gLiveMutex;
std::unordered_set<AnnEngineInterface*>& liveEngines() {
  static auto* live = new std::unordered_set<AnnEngineInterface*>();
  return *live;
}

}  // namespace

ANN_EXPORT AnnEngineInterface* Ann_Init(intptr_t hostCookie, plat::HWND hostWindow, int32_t) {
  try {
    auto engine = std::make_unique<AnnEngine>();
    engine->Initialise(hostCookie, hostWindow);
    std::lock_guard<std::mutex> lock(gLiveMutex);
    liveEngines().insert(engine.get());
    return engine.release();
  } catch (...) {
    return nullptr;
  }
}

ANN_EXPORT void Ann_Deinit(AnnEngineInterface* engine) {
  {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    if (liveEngines().erase(engine) == 0) return;
  }
  // Only this library makes engines, so a live one is always an AnnEngine.
  delete static_cast<AnnEngine*>(engine);
}
