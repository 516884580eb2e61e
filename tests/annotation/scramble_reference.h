#pragma once
// An independent bitwise form of the layer body's key stream, for tests that check the engine's
// scrambled bytes or that spell out scrambled layers of their own.
#include <cstdint>
#include <string>
#include <vector>

inline uint32_t annStepBitwise(uint32_t s, uint8_t byte) {
  s ^= byte;
  for (int k = 0; k < 8; ++k) s = (s & 1) ? (s >> 1) ^ 0xEDB88320u : s >> 1;
  return s;
}

// Scrambles (or, with unscramble, recovers) a body with the password; check: the value the
// layer's header holds, which follows the scrambled bytes.
inline std::vector<uint8_t> annScrambledBitwise(std::vector<uint8_t> body, const std::string& password, uint32_t* check,
                                                bool unscramble = false) {
  uint32_t s = 0;
  for (char c : password) s = annStepBitwise(s, uint8_t(c));
  for (uint8_t& b : body) {
    const uint8_t scrambled = unscramble ? b : uint8_t(b ^ uint8_t(s ^ (s >> 8) ^ (s >> 16) ^ (s >> 24)));
    if (unscramble) b ^= uint8_t(s ^ (s >> 8) ^ (s >> 16) ^ (s >> 24));
    else b = scrambled;
    s = annStepBitwise(s, scrambled);
  }
  *check = s;
  return body;
}
