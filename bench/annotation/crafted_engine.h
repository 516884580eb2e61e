#pragma once
// The engine that the crafted-layer rows share: one, made on first use, over an 800 x 600 page
// shown at 1:1; layers made in it and dropped again; page pixels in logical units.
#include "annotation/engine.h"
#include "annotation/layer.h"
#include "platform/graphics/gdi.h"
#include "platform/windows/window.h"

inline AnnEngine& engine() {
  static AnnEngine* e = [] {
    auto* made = new AnnEngine;
    made->Initialise(1, plat::CreateDetachedWindow(800, 600));
    made->SetDefaultViewSize(800, 600);
    made->SyncViewGeometry(false, nullptr);
    return made;
  }();
  return *e;
}

inline int32_t lx(int32_t px) { return plat::MulDiv(px, ANN_LOGICAL_SPAN, 800); }
inline int32_t ly(int32_t py) { return plat::MulDiv(py, ANN_LOGICAL_SPAN, 600); }

inline AnnLayer* newLayer() { return engine().FindLayer(engine().CreateLayer(0)); }
inline void drop(AnnLayer* layer) { engine().DeleteLayer(reinterpret_cast<AnnLayerHandle>(layer)); }
