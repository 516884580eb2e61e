// Writing and reading a layer of 10,000 rectangles and ellipses through the layer stream, plain
// and password-scrambled; reading a layer of one group with more and more members, 10,000
// elements of every kind, and 2,000 texts against 2,000 rectangles. Reading is to take time in
// line with the layer: four times the members, four times the time.
#include "bench/annotation/bench_main.h"
#include "tests/annotation/layer_bytes.h"

#include <cstring>

#include "annotation/elements/element.h"
#include "annotation/engine.h"
#include "annotation/layer.h"
#include "platform/graphics/gdi.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/ole.h"
#include "platform/windows/window.h"

namespace {

constexpr int kElements = 10000;

struct Fixture {
  Fixture() {
    engine.Initialise(1, plat::CreateDetachedWindow(800, 600));
    engine.SetDefaultViewSize(800, 600);
    engine.SyncViewGeometry(false, nullptr);
    source = engine.FindLayer(engine.CreateLayer(1));
    for (int i = 0; i < kElements; ++i) {
      source->SetCurrentTool(i % 2 ? TOOL_ELLIPSE : TOOL_RECTANGLE);
      int32_t x = (i * 7) % 700, y = (i * 13) % 500;
      plat::RECT r{plat::MulDiv(x, ANN_LOGICAL_SPAN, 800), plat::MulDiv(y, ANN_LOGICAL_SPAN, 600),
                   plat::MulDiv(x + 90, ANN_LOGICAL_SPAN, 800), plat::MulDiv(y + 90, ANN_LOGICAL_SPAN, 600)};
      bool changed = false;
      source->CurrentElement()->SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
      source->PlaceElement(nullptr, false, false);
    }
    source->SetCurrentTool(TOOL_POINTER);
  }
  std::vector<uint8_t> Save() { return annSavedLayer(source); }
  AnnEngine engine;
  AnnLayer* source = nullptr;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void setPassword(bool on) {
  plat::BSTR pw = on ? plat::SysAllocString(u"bench password") : nullptr;
  fixture().source->SetPassword(pw);
  plat::SysFreeString(pw);
}

void writeLayer(benchmark::State& state) {
  setPassword(state.range(0) != 0);
  size_t bytes = 0;
  for (auto _ : state) bytes = fixture().Save().size();
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  state.counters["bytes"] = double(bytes);
}

void readLayer(benchmark::State& state) {
  setPassword(state.range(0) != 0);
  std::vector<uint8_t> bytes = fixture().Save();
  plat::BSTR pw = plat::SysAllocString(u"bench password");
  for (auto _ : state) {
    AnnLayerHandle h = fixture().engine.CreateLayer(0);
    AnnLayer* layer = fixture().engine.FindLayer(h);
    layer->SetPassword(pw);
    if (annLoadLayer(layer, bytes) != ANN_OK || layer->GetElementCount() != kElements) state.SkipWithError("load failed");
    state.PauseTiming();
    fixture().engine.DeleteLayer(h);
    state.ResumeTiming();
  }
  plat::SysFreeString(pw);
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

// Making and then reading a layer of 2,000 elements of one kind: texts (each with its font) within
// a small factor of rectangles.
void placeKind(AnnLayer* layer, int32_t kind, int count) {
  layer->SetCurrentTool(kind);
  for (int i = 0; i < count; ++i) {
    int32_t x = (i * 7) % 700, y = (i * 13) % 500;
    plat::RECT r{plat::MulDiv(x, ANN_LOGICAL_SPAN, 800), plat::MulDiv(y, ANN_LOGICAL_SPAN, 600),
                 plat::MulDiv(x + 90, ANN_LOGICAL_SPAN, 800), plat::MulDiv(y + 30, ANN_LOGICAL_SPAN, 600)};
    bool changed = false;
    layer->CurrentElement()->SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
    layer->PlaceElement(nullptr, true, false);
  }
  layer->SetCurrentTool(TOOL_POINTER);
}

// Reads the stream into a fresh layer of the engine and deletes it, the delete untimed; false when
// the read failed or did not give the elements wanted.
bool readOnce(benchmark::State& state, AnnEngine& engine, const std::vector<uint8_t>& bytes, int32_t elements) {
  AnnLayerHandle h = engine.CreateLayer(0);
  AnnLayer* layer = engine.FindLayer(h);
  const int32_t rc = annLoadLayer(layer, bytes);
  const bool ok = rc == ANN_OK && layer->GetElementCount() == elements;
  state.PauseTiming();
  engine.DeleteLayer(h);
  state.ResumeTiming();
  if (!ok) state.SkipWithError(("load failed: " + std::to_string(rc)).c_str());
  return ok;
}

void makeAndReadKind(benchmark::State& state) {
  const auto kind = int32_t(state.range(0));
  AnnEngine& engine = fixture().engine;
  for (auto _ : state) {
    AnnLayerHandle h = engine.CreateLayer(0);
    AnnLayer* layer = engine.FindLayer(h);
    placeKind(layer, kind, 2000);
    const std::vector<uint8_t> bytes = annSavedLayer(layer);
    const bool ok = readOnce(state, engine, bytes, 2000);
    state.PauseTiming();
    engine.DeleteLayer(h);
    state.ResumeTiming();
    if (!ok) break;
  }
}

// A layer of one group with the given number of member tags (and no elements): the saved layer of
// one empty group with the tags put in before the group's end, its body size set to match.
std::vector<uint8_t> groupOfMembers(int32_t members) {
  AnnEngine& engine = fixture().engine;
  AnnLayerHandle h = engine.CreateLayer(0);
  AnnLayer* layer = engine.FindLayer(h);
  int32_t g = 0;
  layer->CreateGroup(nullptr, 0, &g);
  std::vector<uint8_t> bytes = annSavedLayer(layer);
  engine.DeleteLayer(h);
  const int32_t groupEnd = 1795, memberTag = 1799;
  size_t at = 24;
  while (at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, &groupEnd, 4) != 0) at += 4;
  std::vector<uint8_t> tags(size_t(members) * 8);
  for (int32_t i = 0; i < members; ++i) {
    const int32_t id = i + 1;
    std::memcpy(tags.data() + size_t(i) * 8, &memberTag, 4);
    std::memcpy(tags.data() + size_t(i) * 8 + 4, &id, 4);
  }
  bytes.insert(bytes.begin() + long(at), tags.begin(), tags.end());
  uint32_t bodySize = 0;
  std::memcpy(&bodySize, bytes.data() + 16, 4);
  bodySize += uint32_t(tags.size());
  std::memcpy(bytes.data() + 16, &bodySize, 4);
  return bytes;
}

void readGroupMembers(benchmark::State& state) {
  const std::vector<uint8_t> bytes = groupOfMembers(int32_t(state.range(0)));
  for (auto _ : state)
    if (!readOnce(state, fixture().engine, bytes, 0)) break;
  state.SetItemsProcessed(int64_t(state.iterations() * state.range(0)));
}

// 10,000 elements, every kind in turn: texts, stamps and buttons with a caption, a small picture
// for each image, three points for each line and stroke.
std::vector<uint8_t> mixedLayer() {
  AnnEngine& engine = fixture().engine;
  AnnLayerHandle h = engine.CreateLayer(0);
  AnnLayer* layer = engine.FindLayer(h);
  const int32_t header[10] = {40, 8, 8, 1 | (24 << 16), 0, 24 * 8, 0, 0, 0, 0};
  std::vector<uint8_t> picture(40 + 24 * 8, 0x80);
  std::memcpy(picture.data(), header, 40);
  plat::HGLOBAL dib = plat::GlobalFromBytes(picture.data(), picture.size());
  plat::BSTR caption = plat::SysAllocString(u"Checked and filed");
  for (int i = 0; i < kElements; ++i) {
    const int32_t kind = TOOL_TEXT + i % (TOOL_BUTTON - TOOL_TEXT + 1);
    layer->SetCurrentTool(kind);
    AnnElement* e = layer->CurrentElement();
    const int32_t x = plat::MulDiv((i * 7) % 700, ANN_LOGICAL_SPAN, 800);
    const int32_t y = plat::MulDiv((i * 13) % 500, ANN_LOGICAL_SPAN, 600);
    const int32_t w = plat::MulDiv(90, ANN_LOGICAL_SPAN, 800), ht = plat::MulDiv(40, ANN_LOGICAL_SPAN, 600);
    plat::RECT r{x, y, x + w, y + ht};
    bool changed = false;
    e->SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
    e->SetProperty(PROP_TEXT, reinterpret_cast<AnnValue>(caption), &changed);
    e->SetProperty(PROP_IMAGE, reinterpret_cast<AnnValue>(dib), &changed);
    plat::POINT points[3] = {{x, y}, {x + w, y + ht / 2}, {x + w / 2, y + ht}};
    if (kind >= TOOL_POLYGON && kind <= TOOL_FREEHAND) e->SetPoints(3, reinterpret_cast<intptr_t>(points));
    layer->PlaceElement(nullptr, false, false);
  }
  layer->SetCurrentTool(TOOL_POINTER);
  plat::SysFreeString(caption);
  plat::GlobalFree(dib);
  std::vector<uint8_t> bytes = annSavedLayer(layer);
  engine.DeleteLayer(h);
  return bytes;
}

void readMixedLayer(benchmark::State& state) {
  const std::vector<uint8_t> bytes = mixedLayer();
  for (auto _ : state)
    if (!readOnce(state, fixture().engine, bytes, kElements)) break;
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
  state.counters["bytes"] = double(bytes.size());
}

BENCHMARK(readGroupMembers)->Arg(10000)->Arg(40000)->Arg(160000)->Arg(640000)->ArgName("members")->Unit(benchmark::kMillisecond);
BENCHMARK(readMixedLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(makeAndReadKind)->Arg(TOOL_RECTANGLE)->Arg(TOOL_TEXT)->ArgName("kind")->Unit(benchmark::kMillisecond);
BENCHMARK(writeLayer)->Arg(0)->Arg(1)->ArgName("password")->Unit(benchmark::kMillisecond);
BENCHMARK(readLayer)->Arg(0)->Arg(1)->ArgName("password")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return annBenchmarkMain(argc, argv); }
