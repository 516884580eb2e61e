#pragma once
// The host's imaging view as a host implements it, for every engine test: a 400 x 300 page shown
// at a zoom and a resolution. What it answers can be changed, and it records the geometry requests
// it was asked (0 the screen, 1 printing) and the references the engine holds.
#include <cstdint>
#include <vector>

#include "annotation/engine_interface.h"

class TestHostView : public AnnHostImaging {
 public:
  explicit TestHostView(int zoom = 1, double dpi = 96)
      : view{0, 0, 400 * zoom, 300 * zoom}, image{0, 0, 400 * zoom, 300 * zoom}, dpi(dpi) {}
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  plat::HRESULT GetViewGeometry(int32_t printRequest, int32_t* displayMode, plat::RECT* shownIn, plat::RECT* shown,
                                int32_t* imageWidth, int32_t* imageHeight) override {
    requests.push_back(printRequest);
    *displayMode = mode;
    *shownIn = view;
    *shown = image;
    *imageWidth = width;
    *imageHeight = height;
    return geometryResult;
  }
  plat::HRESULT GetResolution(double* dots) override {
    *dots = dpi;
    return resolutionResult;
  }

  uint32_t refs = 1;
  int32_t mode = 0;
  plat::RECT view, image;
  int32_t width = 400, height = 300;
  double dpi;
  plat::HRESULT geometryResult = plat::S_OK;
  plat::HRESULT resolutionResult = plat::S_OK;
  std::vector<int32_t> requests;
};
