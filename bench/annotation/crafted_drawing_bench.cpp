// Layers made to cost more to draw than their size, next to plain twins of the same size, drawn
// into an 800 x 600 window at zoom 1 (rows of bench_crafted_layers):
//   million_point_polygon    one polygon of 1,000,000 corners strewn over the page (its outline
//                            crosses itself everywhere);
//   million_point_freehand   one freehand stroke of 1,000,000 samples strewn over the page;
//   million_point_scribble   one freehand stroke of 1,000,000 samples, each at most two pixels from
//                            the last, wandering over the page;
//   translucent_rectangles   20,000 translucent rectangles, each covering the whole page, in 64
//                            colours;
//   texts_of_own_face        5,000 texts, each in a face of its own name (none of them installed);
//   long_button_caption      one button whose caption is 4,000,000 characters long;
//   selected_rectangles      100,000 rectangles of 30 x 30 pixels strewn over the page, every one
//                            selected, so that each shows its eight grab handles.
// The twin of selected_rectangles is the same layer with nothing selected. The twin of the others
// is rectangles of 100 x 60 pixels about the page, as many as make a layer of the
// same size to within one record; texts_of_own_face also has its twin of one face name for all.
// A draw is timed to the whole picture: a paint that runs out of its time (a quarter of a second)
// asks for the next, as the window would, and those are timed with it; slowest_paint_ms is the
// longest single paint. "first" reads the layer untimed and times its first draw;
// "repaint" times a draw after that one. translucent_rectangles/qpainter draws the same 20,000
// rectangles with QPainter alone (each composited with its colour as the engine does), the floor
// of drawing each of them.
#include <benchmark/benchmark.h>

#include "bench/annotation/crafted_engine.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "annotation/elements/element.h"
#include "annotation/engine.h"
#include "annotation/layer.h"
#include "platform/graphics/gdi.h"
#include "platform/windows/window.h"
#include "tests/annotation/layer_bytes.h"

namespace {

enum class Crafted { Polygon, Freehand, Scribble, Translucent, Faces, OneFace, Caption, Selected };

constexpr int32_t kPoints = 1000000;
constexpr int32_t kTranslucent = 20000;
constexpr int32_t kFaces = 5000;
constexpr size_t kCaption = 4000000;
constexpr int32_t kSelected = 100000;

AnnElement* begin(AnnLayer* layer, int32_t tool) {
  layer->SetCurrentTool(tool);
  return layer->CurrentElement();
}

void set(AnnElement* e, int32_t id, AnnValue value) {
  bool changed = false;
  e->SetProperty(id, value, &changed);
}

std::vector<uint8_t> saved(AnnLayer* layer) {
  layer->SetCurrentTool(TOOL_POINTER);
  std::vector<uint8_t> bytes = annSavedLayer(layer);
  drop(layer);
  return bytes;
}

// A small generator of its own, so that every run draws the same points.
struct Strew {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  int32_t Next(uint32_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return int32_t((state >> 33) % below);
  }
};

// The colour of translucent rectangle i: 64 shades between yellow and red.
plat::COLORREF translucentColour(int32_t i) { return plat::RGB(255, uint8_t(255 - 4 * (i % 64)), 0); }

// The rectangles of selected_rectangles, selected or not.
std::vector<uint8_t> strewnRectangles(bool selected) {
  AnnLayer* layer = newLayer();
  Strew strew;
  for (int32_t i = 0; i < kSelected; ++i) {
    AnnElement* e = begin(layer, TOOL_RECTANGLE);
    const int32_t x = strew.Next(770), y = strew.Next(570);
    plat::RECT r{lx(x), ly(y), lx(x + 30), ly(y + 30)};
    set(e, PROP_RECT, reinterpret_cast<AnnValue>(&r));
    layer->PlaceElement(nullptr, false, false);
  }
  layer->SetCurrentTool(TOOL_POINTER);
  if (selected) layer->SelectAll(1);
  return saved(layer);
}

std::vector<uint8_t> craftedLayer(Crafted kind) {
  if (kind == Crafted::Selected) return strewnRectangles(true);
  AnnLayer* layer = newLayer();
  if (kind == Crafted::Faces || kind == Crafted::OneFace) {
    for (int32_t i = 0; i < kFaces; ++i) {
      AnnElement* e = begin(layer, TOOL_TEXT);
      const int32_t x = (i * 7) % 700, y = (i * 13) % 560;
      plat::RECT r{lx(x), ly(y), lx(x + 90), ly(y + 30)};
      set(e, PROP_RECT, reinterpret_cast<AnnValue>(&r));
      plat::LOGFONTA font{};
      font.lfHeight = -14;
      std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", kind == Crafted::OneFace ? "Face" : ("Face " + std::to_string(i)).c_str());
      set(e, PROP_FONT, reinterpret_cast<AnnValue>(&font));
      set(e, PROP_TEXT, reinterpret_cast<AnnValue>(u"Note"));
      layer->PlaceElement(nullptr, false, false);
    }
    return saved(layer);
  }
  if (kind == Crafted::Caption) {
    AnnElement* e = begin(layer, TOOL_BUTTON);
    plat::RECT r{lx(100), ly(100), lx(500), ly(160)};
    set(e, PROP_RECT, reinterpret_cast<AnnValue>(&r));
    std::u16string caption;
    for (size_t i = 0; i < kCaption; ++i) caption.push_back(char16_t(u'a' + i % 26));
    set(e, PROP_TEXT, reinterpret_cast<AnnValue>(caption.c_str()));
    layer->PlaceElement(nullptr, false, false);
    return saved(layer);
  }
  if (kind == Crafted::Translucent) {
    for (int32_t i = 0; i < kTranslucent; ++i) {
      AnnElement* e = begin(layer, TOOL_RECTANGLE);
      plat::RECT r{0, 0, ANN_LOGICAL_SPAN, ANN_LOGICAL_SPAN};
      set(e, PROP_RECT, reinterpret_cast<AnnValue>(&r));
      set(e, PROP_BACK_STYLE, 3);
      set(e, PROP_FILL_COLOR, AnnValue(translucentColour(i)));
      layer->PlaceElement(nullptr, false, false);
    }
    return saved(layer);
  }
  AnnElement* e = begin(layer, kind == Crafted::Polygon ? TOOL_POLYGON : TOOL_FREEHAND);
  std::vector<plat::POINT> points;
  points.reserve(kPoints);
  Strew strew;
  int32_t x = 400, y = 300;
  for (int32_t i = 0; i < kPoints; ++i) {
    if (kind == Crafted::Scribble) {
      x = std::clamp(x + strew.Next(5) - 2, 0, 799);
      y = std::clamp(y + strew.Next(5) - 2, 0, 599);
    } else {
      x = strew.Next(800);
      y = strew.Next(600);
    }
    points.push_back({lx(x), ly(y)});
  }
  e->SetPoints(intptr_t(points.size()), reinterpret_cast<intptr_t>(points.data()));
  layer->PlaceElement(nullptr, false, false);
  return saved(layer);
}

// Rectangles of 100 x 60 pixels about the page, as many as make a layer of about the bytes given.
std::vector<uint8_t> plainTwin(size_t wanted) {
  auto rectangles = [](int32_t count) {
    AnnLayer* layer = newLayer();
    for (int32_t i = 0; i < count; ++i) {
      AnnElement* e = begin(layer, TOOL_RECTANGLE);
      const int32_t x = (i * 37) % 700, y = (i * 53) % 540;
      plat::RECT r{lx(x), ly(y), lx(x + 100), ly(y + 60)};
      set(e, PROP_RECT, reinterpret_cast<AnnValue>(&r));
      layer->PlaceElement(nullptr, false, false);
    }
    return saved(layer);
  };
  const size_t empty = rectangles(0).size(), one = rectangles(1).size() - empty;
  return rectangles(int32_t((std::max(wanted, empty) - empty + one / 2) / one));
}

const std::vector<uint8_t>& layerBytes(Crafted kind, bool crafted) {
  static std::map<std::pair<Crafted, bool>, std::vector<uint8_t>> made;
  auto it = made.find({kind, crafted});
  if (it == made.end()) {
    std::vector<uint8_t> bytes = crafted                      ? craftedLayer(kind)
                                 : kind == Crafted::Selected ? strewnRectangles(false)
                                                             : plainTwin(layerBytes(kind, true).size());
    it = made.emplace(std::pair{kind, crafted}, std::move(bytes)).first;
  }
  return it->second;
}

// A draw as the window asks for it: a paint that runs out of its time asks for the next, which
// goes on with the work; the picture is whole once no paint asks for another. The counter
// "slowest_paint_ms" is the longest single paint of the run.
double slowestPaint = 0;
void draw(plat::HDC dc) {
  do {
    const auto start = std::chrono::steady_clock::now();
    engine().Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
    slowestPaint = std::max(slowestPaint, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  } while (plat::DrawingLeftUndone());
}

// A first draw finds nothing the drawing layer keeps from an earlier one: each is into a window of
// another height (the page shown is the same), counted over the whole program, since a row is run
// more than once (to find its number of iterations, and once a repetition).
int32_t windowsMade = 0;

void drawLayer(benchmark::State& state, Crafted kind, bool crafted, bool repaint) {
  const std::vector<uint8_t>& bytes = layerBytes(kind, crafted);
  plat::HDC dc = nullptr;
  AnnLayer* layer = nullptr;
  slowestPaint = 0;
  for (auto _ : state) {
    if (!repaint || !layer) {
      state.PauseTiming();
      if (layer) drop(layer);
      if (dc) plat::DeleteDC(dc);
      dc = plat::CreateMemoryDC(800, 600 + windowsMade++ % 64);
      layer = newLayer();
      if (annLoadLayer(layer, bytes, false) != ANN_OK) state.SkipWithError("read failed");
      if (repaint) draw(dc);
      state.ResumeTiming();
    }
    draw(dc);
  }
  if (layer) drop(layer);
  if (dc) plat::DeleteDC(dc);
  state.counters["bytes"] = double(bytes.size());
  state.counters["slowest_paint_ms"] = slowestPaint;
}

// The translucent rectangles with QPainter alone: each fill composited with its colour over the
// window as the engine composites it (the colour and what lies under it, bit by bit).
void translucentWithQPainter(benchmark::State& state) {
  QImage target(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    target.fill(Qt::white);
    QPainter p(&target);
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    for (int32_t i = 0; i < kTranslucent; ++i) {
      const plat::COLORREF c = translucentColour(i);
      p.fillRect(QRect(0, 0, 800, 600), QColor(plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c)));
    }
  }
}

const bool registered = [] {
  const struct {
    const char* name;
    Crafted kind;
  } rows[] = {{"million_point_polygon", Crafted::Polygon},
              {"million_point_freehand", Crafted::Freehand},
              {"million_point_scribble", Crafted::Scribble},
              {"translucent_rectangles", Crafted::Translucent},
              {"texts_of_own_face", Crafted::Faces},
              {"long_button_caption", Crafted::Caption},
              {"selected_rectangles", Crafted::Selected}};
  for (const auto& row : rows)
    for (const bool crafted : {false, true})
      for (const bool repaint : {false, true}) {
        const std::string name = std::string("crafted/") + row.name + (crafted ? "/crafted" : "/plain") +
                                 (repaint ? "/repaint" : "/first");
        benchmark::RegisterBenchmark(name.c_str(), drawLayer, row.kind, crafted, repaint)
            ->Unit(benchmark::kMillisecond);
      }
  for (const bool repaint : {false, true})
    benchmark::RegisterBenchmark((std::string("crafted/texts_of_own_face/one_face") + (repaint ? "/repaint" : "/first")).c_str(),
                                 drawLayer, Crafted::OneFace, true, repaint)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("crafted/translucent_rectangles/qpainter", translucentWithQPainter)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
