// Writing and reading a layer of 10,000 rectangles and ellipses through the layer stream, plain
// and password-scrambled.
#include "bench/annotation/bench_main.h"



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
  std::vector<uint8_t> Save() { return saveBytes(source); }
  static std::vector<uint8_t> saveBytes(AnnLayer* layer) {
    plat::IStream* s = nullptr;
    plat::CreateStreamOnHGlobal(nullptr, true, &s);
    layer->Save(s, false);
    uint64_t size = 0;
    s->Seek(0, plat::STREAM_SEEK_END, &size);
    plat::HGLOBAL block = nullptr;
    plat::GetHGlobalFromStream(s, &block);
    auto* p = static_cast<const uint8_t*>(plat::GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + size);
    plat::GlobalUnlock(block);
    s->Release();
    return bytes;
  }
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
    plat::HGLOBAL block = plat::GlobalFromBytes(bytes.data(), bytes.size());
    plat::IStream* s = nullptr;
    plat::CreateStreamOnHGlobal(block, true, &s);
    if (layer->Load(s, false) != ANN_OK || layer->GetElementCount() != kElements) state.SkipWithError("load failed");
    s->Release();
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

void makeAndReadKind(benchmark::State& state) {
  const auto kind = int32_t(state.range(0));
  AnnEngine& engine = fixture().engine;
  for (auto _ : state) {
    AnnLayerHandle h = engine.CreateLayer(0);
    AnnLayer* layer = engine.FindLayer(h);
    placeKind(layer, kind, 2000);
    const std::vector<uint8_t> bytes = Fixture::saveBytes(layer);
    plat::IStream* s = nullptr;
    plat::CreateStreamOnHGlobal(plat::GlobalFromBytes(bytes.data(), bytes.size()), true, &s);
    AnnLayerHandle h2 = engine.CreateLayer(0);
    const int32_t rc = engine.FindLayer(h2)->Load(s, false);
    const int32_t read = engine.FindLayer(h2)->GetElementCount();
    s->Release();
    if (rc != ANN_OK || read != 2000) {
      state.SkipWithError(("load failed: " + std::to_string(rc) + ", " + std::to_string(read) + " elements").c_str());
      break;
    }
    state.PauseTiming();
    engine.DeleteLayer(h);
    engine.DeleteLayer(h2);
    state.ResumeTiming();
  }
}

BENCHMARK(makeAndReadKind)->Arg(TOOL_RECTANGLE)->Arg(TOOL_TEXT)->ArgName("kind")->Unit(benchmark::kMillisecond);
BENCHMARK(writeLayer)->Arg(0)->Arg(1)->ArgName("password")->Unit(benchmark::kMillisecond);
BENCHMARK(readLayer)->Arg(0)->Arg(1)->ArgName("password")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return annBenchmarkMain(argc, argv); }
