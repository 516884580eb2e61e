#pragma once
// The bytes a stream on a memory block holds, and a stream reading a copy of bytes: platform calls
// only, for the suites that reach the engine through its library as well as those that link it.
#include <cstdint>
#include <vector>

#include "platform/memory/global_memory.h"
#include "platform/ole/ole.h"

// Everything the stream holds, from its start to its end, wherever it stands.
inline std::vector<uint8_t> annStreamBytes(plat::IStream* s) {
  uint64_t size = 0;
  s->Seek(0, plat::STREAM_SEEK_END, &size);
  plat::HGLOBAL block = nullptr;
  plat::GetHGlobalFromStream(s, &block);
  auto* p = static_cast<const uint8_t*>(plat::GlobalLock(block));
  std::vector<uint8_t> bytes(p, p + size);
  plat::GlobalUnlock(block);
  return bytes;
}

// A stream at the start of a copy of the bytes; the caller releases it.
inline plat::IStream* annStreamOn(const std::vector<uint8_t>& bytes) {
  plat::IStream* s = nullptr;
  plat::CreateStreamOnHGlobal(plat::GlobalFromBytes(bytes.data(), bytes.size()), true, &s);
  return s;
}
