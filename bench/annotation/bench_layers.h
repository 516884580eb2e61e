#pragma once
// A layer saved into bytes and read back from them, for the engine benchmarks.
#include <cstdint>
#include <vector>

#include "annotation/layer.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/ole.h"

inline std::vector<uint8_t> annSavedLayer(AnnLayer* layer) {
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

// Reads the bytes into the layer (pasted with merge); the result of the read.
inline int32_t annReadLayer(AnnLayer* layer, const std::vector<uint8_t>& bytes, bool merge = false) {
  plat::IStream* s = nullptr;
  plat::CreateStreamOnHGlobal(plat::GlobalFromBytes(bytes.data(), bytes.size()), true, &s);
  const int32_t result = layer->Load(s, merge);
  s->Release();
  return result;
}
