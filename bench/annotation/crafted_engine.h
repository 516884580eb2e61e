#pragma once
// The engine the crafted-layer rows read and draw their layers with: one for the run, over an
// 800 x 600 page shown at 1:1 in a window of that size.
#include <cstdint>

#include "annotation/engine.h"
#include "annotation/layer.h"
#include "platform/graphics/gdi.h"
#include "platform/windows/window.h"

inline AnnEngine& craftedEngine() {
  static AnnEngine* e = [] {
    auto* made = new AnnEngine;
    made->Initialise(1, plat::CreateDetachedWindow(800, 600));
    made->SetDefaultViewSize(800, 600);
    made->SyncViewGeometry(false, nullptr);
    return made;
  }();
  return *e;
}

// Page pixels in logical units.
inline int32_t craftedX(int32_t px) { return plat::MulDiv(px, ANN_LOGICAL_SPAN, 800); }
inline int32_t craftedY(int32_t py) { return plat::MulDiv(py, ANN_LOGICAL_SPAN, 600); }

inline AnnLayer* newCraftedLayer() { return craftedEngine().FindLayer(craftedEngine().CreateLayer(0)); }
inline void dropCraftedLayer(AnnLayer* layer) {
  craftedEngine().DeleteLayer(reinterpret_cast<AnnLayerHandle>(layer));
}
