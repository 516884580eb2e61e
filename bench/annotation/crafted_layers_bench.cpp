// Crafted layers next to their plain twins, each read (or pasted, or read and drawn) the same way:
//   elements_after_largest_id  10,001 rectangles, the first with the largest id, the others stored
//                              without one; twin: the ids 1 to 10,001.
//   groups_after_largest_id    10,001 groups, the first with the largest id, the others stored
//                              without one; twin: the ids 1 to 10,001.
//   pasted_after_largest_id    both of them in one layer, pasted into a layer read from it (every
//                              pasted id is taken or missing); twin: the plain layer the same way.
//   texts_of_own_height        2,000 texts, each with a font height of its own (8 to 2,007
//                              pixels), read and drawn once at zoom 1; twin: one height for all.
//   texts_of_own_width         2,000 texts 100 pixels high, each with a font width of its own (1 to
//                              2,000 pixels), read and drawn once; twin: the face's own width.
// The crafted row is to stay within a small factor of its twin, whatever its ids and fonts.
#include "bench/annotation/bench_main.h"
#include "bench/annotation/bench_layers.h"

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

AnnEngine& engine() {
  static AnnEngine* e = [] {
    auto* made = new AnnEngine;
    made->Initialise(1, plat::CreateDetachedWindow(800, 600));
    made->SetDefaultViewSize(800, 600);
    made->SyncViewGeometry(false, nullptr);
    return made;
  }();
  return *e;
}

int32_t lx(int32_t px) { return plat::MulDiv(px, ANN_LOGICAL_SPAN, 800); }
int32_t ly(int32_t py) { return plat::MulDiv(py, ANN_LOGICAL_SPAN, 600); }

AnnLayer* newLayer() { return engine().FindLayer(engine().CreateLayer(0)); }
void drop(AnnLayer* layer) { engine().DeleteLayer(reinterpret_cast<AnnLayerHandle>(layer)); }

void put(std::vector<uint8_t>& out, int32_t v) {
  const auto u = uint32_t(v);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

// The record of one rectangle as the engine writes it, with the place of its id in it.
struct Record {
  std::vector<uint8_t> bytes;
  size_t idAt = 0;
};

Record rectangleRecord() {
  AnnLayer* layer = newLayer();
  layer->SetCurrentTool(TOOL_RECTANGLE);
  plat::RECT r{lx(10), ly(20), lx(110), ly(80)};
  bool changed = false;
  layer->CurrentElement()->SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
  const int32_t id = layer->PlaceElement(nullptr, false, false);
  const std::vector<uint8_t> bytes = annSavedLayer(layer);
  drop(layer);
  // Header (six words with an empty name), a body head of sixteen words, the record, the end tag.
  Record record;
  record.bytes.assign(bytes.begin() + 24 + 16 * 4, bytes.end() - 4);
  for (size_t at = record.bytes.size() - 8;; at -= 4) {
    int32_t tag = 0, value = 0;
    std::memcpy(&tag, record.bytes.data() + at, 4);
    std::memcpy(&value, record.bytes.data() + at + 4, 4);
    if (tag == PROP_ELEMENT_ID && value == id) {
      record.idAt = at + 4;
      break;
    }
  }
  return record;
}

// A layer stream of rectangles and groups with the ids given; 0 stores a group without an id.
std::vector<uint8_t> layerOf(const std::vector<int32_t>& elementIds, const std::vector<int32_t>& groupIds) {
  static const Record record = rectangleRecord();
  std::vector<uint8_t> body;
  for (int32_t v : {36762, 21, 1, 513, 1, 1800, 0, 36751, 0, 36752, 0, 36753, int32_t(elementIds.size()), 36766,
                    int32_t(groupIds.size()), 36763})
    put(body, v);
  if (!groupIds.empty()) {
    put(body, 1792);
    for (int32_t id : groupIds) {
      put(body, 1794);
      if (id != 0) {
        put(body, 1800);
        put(body, id);
      }
      put(body, 1795);
    }
    put(body, 1793);
  }
  for (int32_t id : elementIds) {
    std::vector<uint8_t> r = record.bytes;
    std::memcpy(r.data() + record.idAt, &id, 4);
    body.insert(body.end(), r.begin(), r.end());
  }
  std::vector<uint8_t> out;
  for (int32_t v : {36754, 36752, 0, 0, int32_t(body.size()), 0}) put(out, v);
  out.insert(out.end(), body.begin(), body.end());
  put(out, 36755);
  return out;
}

// 10,001 ids: the largest and then none (crafted), or 1 to 10,001 (plain).
std::vector<int32_t> ids(bool crafted, int32_t count) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i <= count; ++i) out.push_back(crafted ? (i == 0 ? INT_MAX : 0) : i + 1);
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
  std::vector<uint8_t> bytes;
  switch (kind) {
    case Kind::Elements: bytes = layerOf(ids(crafted, kCount), {}); break;
    case Kind::Groups: bytes = layerOf({}, ids(crafted, kCount)); break;
    case Kind::Pasted: bytes = layerOf(ids(crafted, kCount), ids(crafted, kCount)); break;
    case Kind::Heights:
    case Kind::Widths: bytes = texts(kind, crafted); break;
  }
  plat::HDC dc = kind == Kind::Heights || kind == Kind::Widths ? plat::CreateMemoryDC(800, 600) : nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    AnnLayer* layer = newLayer();
    if (kind == Kind::Pasted && annReadLayer(layer, bytes, false) != ANN_OK) state.SkipWithError("read failed");
    state.ResumeTiming();
    if (annReadLayer(layer, bytes, kind == Kind::Pasted) != ANN_OK) state.SkipWithError("read failed");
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
