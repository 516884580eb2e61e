// libFuzzer target: arbitrary bytes read as one layer stream by a fresh engine, as a fresh layer
// and pasted into that layer again; then the same bytes as the body of a layer scrambled with the
// password the host gives, read as a layer of its own, after an engine block, and pasted through
// the clipboard as a layer and into a layer that has an element. The reader must answer with a
// result code and never read out of bounds, allocate without bound or leak; a read or paste that
// fails must leave the engine saving the same bytes as before; what it read must write out again,
// read back with result 0 and save to the same bytes, before and after being moved, turned, drawn
// on, painted and exported.
#include <cstring>

#include "annotation/layer.h"
#include "annotation/persist/scramble.h"
#include "fuzz/annotation/fuzz_engine.h"
#include "platform/memory/global_memory.h"
#include "platform/windows/clipboard.h"

namespace {

int32_t readInto(AnnLayer* layer, const uint8_t* data, size_t size, bool merge) {
  plat::HGLOBAL block = plat::GlobalFromBytes(data, size);
  if (!block) return ERR_NO_MEMORY;
  plat::IStream* stream = nullptr;
  if (plat::FAILED(plat::CreateStreamOnHGlobal(block, true, &stream))) {
    plat::GlobalFree(block);
    return ERR_STREAM;
  }
  int32_t r = layer->Load(stream, merge);
  stream->Release();
  return r;
}

void appendWords(std::vector<uint8_t>* out, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    out->insert(out->end(), b, b + 4);
  }
}

uint32_t wordAt(const uint8_t* data, size_t at) {
  uint32_t w = 0;
  std::memcpy(&w, data + at, 4);
  return w;
}

// A layer without a name scrambled with the password every fuzz engine gives, with the check value
// that matches it, so that the reader reaches whatever its body holds. The body is that of the
// input when the input is a layer stream (the seeds are), else the input itself.
std::vector<uint8_t> scrambledLayer(const uint8_t* data, size_t size) {
  std::vector<uint8_t> body(data, data + size);
  if (size >= 24 && wordAt(data, 0) == 36754 && wordAt(data, 4) == 36752) {
    const uint64_t start = 24 + uint64_t(wordAt(data, 20)), bodySize = wordAt(data, 16);
    if (start <= size && bodySize <= size - start) body.assign(data + start, data + start + bodySize);
  }
  const uint32_t check = scrambleEncode(body.data(), "fuzz", body.size());
  std::vector<uint8_t> out;
  appendWords(&out, {36754, 36752, 1, check, uint32_t(body.size()), 0});
  out.insert(out.end(), body.begin(), body.end());
  appendWords(&out, {36755});
  return out;
}

// The engine block a fresh engine saves with one layer, its layer count included.
std::vector<uint8_t> engineBlockOfOneLayer() {
  AnnEngine* engine = annNewFuzzEngine();
  AnnLayerHandle l = engine->CreateLayer(1);
  std::vector<uint8_t> all = annSavedAll(engine);
  plat::VARIANT v;
  int32_t bytes = 0;
  size_t layer = 0;
  if (engine->SaveLayerToArray(&v, l, &bytes) == ANN_OK) {
    layer = ann_fuzz::bytesOf(v).size();
    plat::VariantClear(&v);
  }
  delete engine;
  all.resize(all.size() - std::min(layer, all.size()));
  return all;
}

void putOnClipboard(const std::vector<uint8_t>& bytes) {
  if (!plat::OpenClipboard(nullptr)) return;
  plat::EmptyClipboard();
  plat::SetClipboardData(plat::RegisterClipboardFormatA("SCV5_Layer"), plat::GlobalFromBytes(bytes.data(), bytes.size()));
  plat::CloseClipboard();
}

// The layer stream read by an engine that has a layer with a rectangle, in every way a host reads
// one: alone, after an engine block, pasted as a layer and into its layer. Each failure leaves the
// engine as it was; what each success read saves and reads back the same.
void readEveryWay(const std::vector<uint8_t>& layerBytes, uint8_t pick) {
  static const std::vector<uint8_t> block = engineBlockOfOneLayer();
  AnnEngine* engine = annNewFuzzEngine();
  AnnLayerHandle target = annAddRectangleLayer(engine);
  std::vector<uint8_t> whole = block;
  whole.insert(whole.end(), layerBytes.begin(), layerBytes.end());
  bool anyRead = false;
  auto attempt = [&](int32_t (*read)(AnnEngine*, AnnLayerHandle, const std::vector<uint8_t>&),
                     const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> before = annSavedAll(engine);
    const int32_t r = read(engine, target, bytes);
    annCheckUnchanged(engine, r, before);
    anyRead = anyRead || r == ANN_OK;
  };
  attempt(
      [](AnnEngine* e, AnnLayerHandle, const std::vector<uint8_t>& bytes) {
        plat::VARIANT v;
        if (bytes.empty() || !plat::VariantFromBytes(&v, bytes.data(), uint32_t(bytes.size()))) return int32_t(ERR_NO_MEMORY);
        AnnLayerHandle got = 0;
        const int32_t r = e->LoadLayerFromArray(&v, &got);
        plat::VariantClear(&v);
        return r;
      },
      layerBytes);
  attempt([](AnnEngine* e, AnnLayerHandle,
             const std::vector<uint8_t>& bytes) { return e->LoadFromMemory(bytes.data(), int32_t(bytes.size()), 0, 0); },
          whole);
  putOnClipboard(layerBytes);
  attempt(
      [](AnnEngine* e, AnnLayerHandle, const std::vector<uint8_t>&) {
        AnnLayerHandle got = 0;
        return e->PasteLayer(&got);
      },
      layerBytes);
  attempt([](AnnEngine* e, AnnLayerHandle into, const std::vector<uint8_t>&) { return e->PasteObjects(into); },
          layerBytes);
  if (anyRead) {
    annCheckRoundTrip(engine);
    annExerciseLayers(engine, pick);
    annCheckRoundTrip(engine);
  }
  delete engine;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "layer_stream_fuzz";
  annStartFuzzApplication(name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t pick = size ? data[size - 1] : 0;
  AnnEngine* engine = annNewFuzzEngine();
  AnnLayerHandle fresh = engine->CreateLayer(1);
  if (AnnLayer* layer = engine->FindLayer(fresh)) {
    int32_t r = readInto(layer, data, size, false);
    // Whatever was read writes out again, reads back and saves to the same bytes.
    annCheckRoundTrip(engine);
    if (readInto(layer, data, size, true) == ANN_OK || r == ANN_OK) {
      annCheckRoundTrip(engine);
      annExerciseLayers(engine, pick);
      // What the layers hold after all that writes out and reads back the same too.
      annCheckRoundTrip(engine);
    }
  }
  delete engine;
  // The input as a plain layer and as the scrambled body of one.
  readEveryWay(std::vector<uint8_t>(data, data + size), pick);
  readEveryWay(scrambledLayer(data, size), pick);
  return 0;
}
