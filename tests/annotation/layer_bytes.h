#pragma once
// A layer saved into bytes and read back from bytes, and layer streams spelled out word by word, for
// the suites and benchmarks that link the engine's objects (no test framework needed).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "annotation/layer.h"
#include "platform/graphics/gdi_types.h"
#include "stream_bytes.h"

// What the layer saves (its selected elements only, when asked).
inline std::vector<uint8_t> annSavedLayer(AnnLayer* layer, bool selectedOnly = false) {
  plat::IStream* s = nullptr;
  plat::CreateStreamOnHGlobal(nullptr, true, &s);
  layer->Save(s, selectedOnly);
  std::vector<uint8_t> bytes = annStreamBytes(s);
  s->Release();
  return bytes;
}

// The bytes read into the layer, or pasted into it (merge); the result of the read, and where the
// read stopped when asked.
inline int32_t annLoadLayer(AnnLayer* layer, const std::vector<uint8_t>& bytes, bool merge = false,
                            uint64_t* position = nullptr) {
  plat::IStream* s = annStreamOn(bytes);
  const int32_t result = layer->Load(s, merge);
  if (position) s->Seek(0, plat::STREAM_SEEK_CUR, position);
  s->Release();
  return result;
}

// Little-endian words and engine strings, for spelling out expected streams.
struct Words {
  std::vector<uint8_t> bytes;
  Words& operator()(std::initializer_list<int64_t> values) {
    for (int64_t v : values) {
      uint32_t u = uint32_t(v);
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
    }
    return *this;
  }
  Words& Str(const std::u16string& s) {
    (*this)({int64_t(s.size() * 2 + 2)});
    for (char16_t c : s) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return *this;
  }
  Words& Append(const Words& w) {
    bytes.insert(bytes.end(), w.bytes.begin(), w.bytes.end());
    return *this;
  }
  Words& I64(int64_t v) { return (*this)({int64_t(uint32_t(v)), int64_t(uint32_t(uint64_t(v) >> 32))}); }
};

// The creation time the elements of a layer named "Copper Lantra" are given, so that their records
// are the same in every run.
inline constexpr int64_t kFixedFileTime = (22968LL + 11644473600LL) * 10000000LL;

// The body of a layer without groups, up to and including the content tag.
inline Words bodyHead(int32_t current, int32_t groupCounter, int32_t elementCounter, int32_t elements, int32_t groups) {
  Words w;
  w({36762, 21, 1, 513, current, 1800, groupCounter, 36751, elementCounter, 36752, 0, 36753, elements, 36766, groups,
     36763});
  return w;
}

// A rectangle of the default values as such a layer writes it.
inline Words rectangleRecord(int32_t id, plat::RECT r, int32_t groupId = 0) {
  Words w;
  w({4098, 36756, 36765, 0x17, 1, 0xFF0000, 4, 0xFF00, 5, 1, 7, r.left, r.top, r.right, r.bottom, 16, 2, 34});
  w.I64(kFixedFileTime);
  w({36, 0, 38, 5999, 39, 0, 1280, 0});
  if (groupId) w({1800, groupId});
  w({36719, 6, 36721}).I64(0);
  w({36751, id, 36764, 22968, 36757});
  return w;
}

// A layer stream around the body: the header (name, password flag and check value) and the end tag.
inline Words layerStream(const std::u16string& name, const Words& body, int32_t hasPassword = 0, uint32_t check = 0) {
  Words w;
  w({36754, 36752, hasPassword, check, int64_t(body.bytes.size())});
  if (name.empty())
    w({0});
  else
    w.Str(name);
  w.Append(body);
  w({36755});
  return w;
}

// A layer of empty groups and rectangles over the rect with the ids given, in order: 0 stores a
// group without an id, and an element with id 0, which a read replaces as it does any id not
// positive.
inline std::vector<uint8_t> layerOfIds(const std::vector<int32_t>& elementIds, const std::vector<int32_t>& groupIds,
                                       plat::RECT r) {
  Words body = bodyHead(1, 0, 0, int32_t(elementIds.size()), int32_t(groupIds.size()));
  if (!groupIds.empty()) {
    body({1792});
    for (int32_t id : groupIds) {
      body({1794});
      if (id != 0) body({1800, id});
      body({1795});
    }
    body({1793});
  }
  for (int32_t id : elementIds) body.Append(rectangleRecord(id, r));
  return layerStream(u"", body).bytes;
}
