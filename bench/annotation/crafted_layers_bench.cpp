// Crafted layers next to their plain twins, each read (or pasted, or read and drawn) the same way:
//   elements_after_largest_id  10,001 rectangles, the first with the largest id, the others stored
//                              without one; twin: the same with id 1 first, byte for byte as long.
//   groups_after_largest_id    10,001 groups, the first with the largest id, the others stored
//                              without one; twin: the same with id 1 first, byte for byte as long.
//   pasted_after_largest_id    both of them in one layer, pasted into a layer read from it (every
//                              pasted id is taken or missing); twin: its twin the same way.
//   texts_of_own_height        2,000 texts, each with a font height of its own (8 to 2,007
//                              pixels), read and drawn once at zoom 1; twin: one height for all.
//   texts_of_own_width         2,000 texts 100 pixels high, each with a font width of its own (1 to
//                              2,000 pixels), read and drawn once; twin: the face's own width.
// The crafted row is to stay within a small factor of its twin, whatever its ids and fonts.
#include "bench/annotation/bench_main.h"
#include "bench/annotation/crafted_engine.h"
#include "tests/annotation/layer_bytes.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/elements/element.h"
#include "annotation/engine.h"
#include "annotation/layer.h"
#include "platform/graphics/gdi.h"
#include "platform/windows/window.h"

namespace {

constexpr int32_t kCount = 10000;
constexpr int32_t kTexts = 2000;

// count + 1 ids: the largest (crafted) or 1 (plain), then count stored without one.
std::vector<int32_t> ids(bool crafted, int32_t count) {
  std::vector<int32_t> out(size_t(count) + 1, 0);
  out.front() = crafted ? INT_MAX : 1;
  return out;
}

enum class Kind { Elements, Groups, Pasted, Heights, Widths };

// 2,000 texts of four characters, each with a font height or width of its own, or all alike.
std::vector<uint8_t> texts(Kind kind, bool crafted) {
  AnnLayer* layer = newLayer();
  for (int32_t i = 0; i < kTexts; ++i) {
    layer->SetCurrentTool(TOOL_TEXT);
    AnnElement* e = layer->CurrentElement();
    plat::LOGFONTA font{};
    if (kind == Kind::Heights) font.lfHeight = crafted ? -(8 + i) : -14;
    if (kind == Kind::Widths) {
      font.lfHeight = -100;
      font.lfWidth = crafted ? 1 + i : 0;
    }
    std::strcpy(font.lfFaceName, "Times New Roman");
    const int32_t x = (i * 7) % 700, y = (i * 13) % 500;
    plat::RECT r{lx(x), ly(y), lx(x + 90), ly(y + 30)};
    bool changed = false;
    e->SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
    e->SetProperty(PROP_FONT, reinterpret_cast<AnnValue>(&font), &changed);
    e->SetProperty(PROP_TEXT, reinterpret_cast<AnnValue>(u"Note"), &changed);
    layer->PlaceElement(nullptr, false, false);
  }
  layer->SetCurrentTool(TOOL_POINTER);
  std::vector<uint8_t> bytes = annSavedLayer(layer);
  drop(layer);
  return bytes;
}

void run(benchmark::State& state, Kind kind, bool crafted) {
  const plat::RECT rect{lx(10), ly(20), lx(110), ly(80)};
  std::vector<uint8_t> bytes;
  switch (kind) {
    case Kind::Elements: bytes = layerOfIds(ids(crafted, kCount), {}, rect); break;
    case Kind::Groups: bytes = layerOfIds({}, ids(crafted, kCount), rect); break;
    case Kind::Pasted: bytes = layerOfIds(ids(crafted, kCount), ids(crafted, kCount), rect); break;
    case Kind::Heights:
    case Kind::Widths: bytes = texts(kind, crafted); break;
  }
  plat::HDC dc = kind == Kind::Heights || kind == Kind::Widths ? plat::CreateMemoryDC(800, 600) : nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    AnnLayer* layer = newLayer();
    if (kind == Kind::Pasted && annLoadLayer(layer, bytes, false) != ANN_OK) state.SkipWithError("read failed");
    state.ResumeTiming();
    if (annLoadLayer(layer, bytes, kind == Kind::Pasted) != ANN_OK) state.SkipWithError("read failed");
    if (dc) engine().Draw(dc, nullptr, nullptr, 0, 0, 0, 0);
    state.PauseTiming();
    drop(layer);
    state.ResumeTiming();
  }
  if (dc) plat::DeleteDC(dc);
  state.counters["bytes"] = double(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    Kind kind;
  } rows[] = {{"elements_after_largest_id", Kind::Elements},
              {"groups_after_largest_id", Kind::Groups},
              {"pasted_after_largest_id", Kind::Pasted},
              {"texts_of_own_height", Kind::Heights},
              {"texts_of_own_width", Kind::Widths}};
  for (const auto& row : rows)
    for (const bool crafted : {false, true}) {
      const std::string name = std::string("crafted/") + row.name + (crafted ? "/crafted" : "/plain");
      benchmark::RegisterBenchmark(name.c_str(), run, row.kind, crafted)->Unit(benchmark::kMillisecond);
    }
  return annBenchmarkMain(argc, argv);
}
