#include "controls/imaging/formats/fax_strip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace img {

namespace {

// The row of the strip being decoded where the fax decoder said its data ended; -1 for none.
thread_local int64_t tEndedInRow = -1;

// The last pixel of a row (its bit width - 1; the padding after it is never written).
bool lastPixel(const uint8_t* row, uint32_t width) {
  const uint32_t x = width - 1;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

int64_t decodeOver(TIFF* t, uint32_t s, uint8_t* buf, int64_t lineBytes, int64_t rows, uint8_t fill) {
  std::memset(buf, fill, static_cast<std::size_t>(lineBytes * rows));
  return TIFFReadEncodedStrip(t, s, buf, static_cast<tmsize_t>(lineBytes * rows));
}

}  // namespace

bool isFaxCompression(uint16_t compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

void noteTiffWarning(const char* module, const char* text) {
  // "Premature EOF at line N of strip S (x X)", "Premature EOL at line N of strip S (got X,
  // expected W)": the data ended, or ran into the zero bits of its end, inside row N (counted from
  // 0 in the strip), which the decoder finished with white.
  if (!module || std::strncmp(module, "Fax", 3) != 0 || !text || std::strncmp(text, "Premature EO", 12) != 0) return;
  const char* at = std::strstr(text, " at line ");
  unsigned long row = 0;
  const int64_t ended = at && std::sscanf(at, " at line %lu", &row) == 1 ? static_cast<int64_t>(row) : 0;
  if (tEndedInRow < 0 || ended < tEndedInRow) tEndedInRow = ended;
}

// The fax decoder takes data that stops early for a badly ended strip: it reports success, finishes
// the row it was in with white and leaves the rows after it as the buffer held them, so a page cut
// in half would show its bottom half as blank paper. It says where the data ended inside a row
// only as a warning; data that ends with the end-of-page codes before the last row it does not tell
// at all. Those rows are found by what the decoder wrote: a row it reached is written whole, from
// its first pixel to its last, and rows are written in order, so the first row not reached is the
// first whose last pixel was left as it was. Decoded over ones, a last pixel of zero was written;
// one of one may be either, and the strip is decoded once more over zeros: a pixel the data gave
// comes out the same both times, one it did not comes out as each fill. The second pass is needed
// only when the last row ends in black.
int64_t decodeFaxStrip(TIFF* t, uint32_t s, uint8_t* buf, int64_t lineBytes, int64_t rows, uint32_t width) {
  if (rows <= 0 || width == 0) return 0;
  tEndedInRow = -1;
  if (decodeOver(t, s, buf, lineBytes, rows, 0xFF) < 0) return -1;
  const int64_t endedIn = tEndedInRow;
  int64_t reached = rows;
  if (lastPixel(buf + (rows - 1) * lineBytes, width)) {
    std::vector<bool> overOnes(static_cast<std::size_t>(rows));
    for (int64_t r = 0; r < rows; ++r) overOnes[static_cast<std::size_t>(r)] = lastPixel(buf + r * lineBytes, width);
    if (decodeOver(t, s, buf, lineBytes, rows, 0x00) < 0) return -1;
    for (int64_t r = 0; r < rows && reached == rows; ++r)
      if (lastPixel(buf + r * lineBytes, width) != overOnes[static_cast<std::size_t>(r)]) reached = r;
  } else if (const uint32_t used = width % 8; used != 0) {
    // The bits after the last pixel of each row keep the fill: they are zero in every picture.
    const auto keep = static_cast<uint8_t>(0xFF << (8 - used));
    for (int64_t r = 0; r < rows; ++r) buf[r * lineBytes + (width - 1) / 8] &= keep;
  }
  return endedIn >= 0 ? std::min(reached, endedIn) : reached;
}

}  // namespace img
