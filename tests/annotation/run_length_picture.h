#pragma once
// A packed picture of 8 bits in run-length code: 2 x 2 pixels of palette index 5 (a run per row,
// the end of each row, the end of the picture) under a header that claims the size given.
#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> annRunLengthPicture(int32_t claimedWidth, int32_t claimedHeight) {
  const uint8_t runs[] = {2, 5, 0, 0, 2, 5, 0, 0, 0, 1};
  std::vector<uint8_t> bytes(40 + 1024 + sizeof runs, 0);
  const int32_t header[10] = {40, claimedWidth, claimedHeight, 1 | (8 << 16), 1, int32_t(sizeof runs), 0, 0, 0, 0};
  std::memcpy(bytes.data(), header, 40);
  std::memcpy(bytes.data() + 40 + 1024, runs, sizeof runs);
  return bytes;
}
