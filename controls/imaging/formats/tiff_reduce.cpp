// A bilevel TIFF page reduced for display while it is decoded, without its full bitmap ever being
// in memory: the ink of each block counted as the rows come.
#include "controls/imaging/formats/tiff_handles.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace img::tiff {

namespace {

// Strips up to this size are decoded whole, in one call per strip, into a buffer each thread keeps;
// a larger strip (a big page held in one strip) is decoded a row at a time instead, so that no
// page-sized buffer is ever needed.
std::atomic<std::size_t> gWholeStripLimit{std::size_t(4) << 20};

// The ink of a bilevel page counted block by block as its rows come, for a reduction by a whole
// factor (a multiple of 8). Each row is read once: the set bits of each byte are added to a count
// per byte, which serves a block of up to 31 rows (8 x 31 still fits a byte); taller blocks gather
// the counts every 31 rows. The buffers live as long as the thread and are reused page after page.
class InkReducer {
 public:
  void start(uint32_t w, uint32_t h, uint32_t factor, std::size_t lineBytes, QRgb paper, QRgb ink, Bitmap& out) {
    w_ = w;
    h_ = h;
    factor_ = factor;
    n_ = lineBytes;
    bytesPerBlock_ = factor / 8;
    ow_ = (w + factor - 1) / factor;
    out_ = &out;
    lastMask_ = static_cast<uint8_t>(w % 8 ? 0xFF00 >> (w % 8) : 0xFF);
    counts_.assign(n_, 0);
    sums_.assign(ow_, 0);
    // The table of block colours stays while the pages keep their colours and reduction.
    if (factor != tableFactor_ || paper != tablePaper_ || ink != tableInk_) mixTable_.clear();
    tableFactor_ = factor;
    tablePaper_ = paper;
    tableInk_ = ink;
    for (int k = 0; k < 3; ++k) {
      const int shift = k * 8;  // blue, green, red as a 24-bit row holds them
      paper_[k] = static_cast<int>((paper >> shift) & 0xFF);
      ink_[k] = static_cast<int>((ink >> shift) & 0xFF);
    }
    pending_ = 0;
    y_ = 0;
    blockRow_ = 0;
    sumsUsed_ = false;
  }

  void addRow(const uint8_t* row) {
    // A plain loop over the bytes, without branches, that the compiler turns into vector code.
    // (Locals, not members: stores through a byte pointer could change any member.)
    uint8_t* const counts = counts_.data();
    const std::size_t n = n_;
    for (std::size_t i = 0; i < n; ++i) counts[i] = static_cast<uint8_t>(counts[i] + bitsOf(row[i]));
    // Bits past the width in the last byte are no pixels.
    counts[n - 1] = static_cast<uint8_t>(counts[n - 1] - bitsOf(static_cast<uint8_t>(row[n - 1] & ~lastMask_)));
    ++y_;
    const bool blockDone = ++blockRow_ == factor_ || y_ == h_;
    if (blockDone) {
      emit();
      blockRow_ = 0;
    } else if (++pending_ == 31) {
      gather();
    }
  }

 private:
  static uint8_t bitsOf(uint8_t v) {
    v = static_cast<uint8_t>(v - ((v >> 1) & 0x55));
    v = static_cast<uint8_t>((v & 0x33) + ((v >> 2) & 0x33));
    return static_cast<uint8_t>((v + (v >> 4)) & 0x0F);
  }

  // The ink of each block from the per-byte counts (and what was gathered of taller blocks).
  uint64_t blockInk(uint32_t c) const {
    uint64_t s = sumsUsed_ ? sums_[c] : 0;
    const std::size_t from = c * bytesPerBlock_, to = std::min(n_, from + bytesPerBlock_);
    for (std::size_t k = from; k < to; ++k) s += counts_[k];
    return s;
  }

  // Blocks taller than 31 rows: the per-byte counts move into the blocks before they overflow.
  void gather() {
    for (uint32_t c = 0; c < ow_; ++c) sums_[c] = blockInk(c);
    sumsUsed_ = true;
    std::memset(counts_.data(), 0, n_);
    pending_ = 0;
  }

  // The colour of a block of total pixels of which n1 are ink, into o[0..2].
  void mix(uint64_t total, uint64_t n1, uint8_t* o) const {
    n1 = std::min(n1, total);
    const uint64_t n0 = total - n1;
    for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((paper_[k] * n0 + ink_[k] * n1 + total / 2) / total);
  }

  // One output row is complete: each pixel mixes the two colours by how many of each it covers.
  // The colours of whole blocks come from a table made once (three divisions a pixel would cost
  // more than counting the ink), four bytes an entry so that a pixel is one store; the next pixel
  // overwrites the fourth byte.
  void emit() {
    const uint64_t blockRows = blockRow_, factor = factor_, full = factor * factor;
    uint8_t* const o = out_->row(static_cast<int32_t>((y_ - 1) / factor_));
    const bool useTable = blockRows == factor && full <= kMixTableLimit;
    if (useTable && mixTable_.empty()) {
      mixTable_.resize(static_cast<std::size_t>(full + 1) * 4);
      for (uint64_t n1 = 0; n1 <= full; ++n1) mix(full, n1, mixTable_.data() + n1 * 4);
    }
    const uint8_t* const table = mixTable_.data();
    const uint32_t ow = ow_, quick = useTable ? std::min(w_ / factor_, ow - 1) : 0;
    if (bytesPerBlock_ == 1 && !sumsUsed_) {
      const uint8_t* const counts = counts_.data();
      for (uint32_t c = 0; c < quick; ++c) std::memcpy(o + c * 3, table + std::min<uint64_t>(counts[c], full) * 4, 4);
    } else {
      for (uint32_t c = 0; c < quick; ++c) std::memcpy(o + c * 3, table + std::min(blockInk(c), full) * 4, 4);
    }
    for (uint32_t c = quick; c < ow; ++c) {
      const uint64_t cols = std::min<uint64_t>(factor, w_ - static_cast<uint64_t>(c) * factor);
      mix(cols * blockRows, blockInk(c), o + c * 3);
    }
    std::memset(counts_.data(), 0, n_);
    if (sumsUsed_) std::fill(sums_.begin(), sums_.end(), 0);
    sumsUsed_ = false;
    pending_ = 0;
  }

  static constexpr uint64_t kMixTableLimit = 1 << 16;

  uint32_t w_ = 0, h_ = 0, factor_ = 8, ow_ = 0, y_ = 0, blockRow_ = 0, pending_ = 0;
  bool sumsUsed_ = false;
  std::size_t n_ = 0, bytesPerBlock_ = 1;
  uint8_t lastMask_ = 0xFF;
  int paper_[3] = {}, ink_[3] = {};
  Bitmap* out_ = nullptr;
  std::vector<uint8_t> counts_;  // set bits per byte of the row over up to 31 rows
  std::vector<uint64_t> sums_;    // set bits per block gathered from the counts, for tall blocks
  std::vector<uint8_t> mixTable_;  // colour of a whole block by its ink, four bytes each
  uint32_t tableFactor_ = 0;
  QRgb tablePaper_ = 0, tableInk_ = 0;
};

struct ReduceBuffers {
  InkReducer reducer;
  std::vector<uint8_t> strip;
};
ReduceBuffers& reduceBuffers() {
  static thread_local ReduceBuffers b;
  return b;
}

// A bilevel page reduced by a whole factor (a multiple of 8) while it is decoded strip by strip,
// each output pixel the mix of the two colours over its block: a page of any size is shown from a
// strip and a small picture instead of its full bitmap. False when the page is not a stripped
// bilevel page large enough to reduce; the caller decodes it whole then.
}  // namespace

bool readReducedBilevel(TIFF* t, int maxSide, Bitmap& out) {
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISWHITE;
  if (maxSide <= 0 || TIFFIsTiled(t) || !TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h))
    return false;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  // A page beyond the sizes the program holds is refused by the whole decode, by its size.
  if (bps != 1 || spp != 1 || planar != PLANARCONFIG_CONTIG || w == 0 || h == 0 ||
      w > static_cast<uint32_t>(kMaxDimension) || h > static_cast<uint32_t>(kMaxDimension) ||
      !(photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_PALETTE))
    return false;
  const uint32_t factor = std::max(w, h) / static_cast<uint32_t>(maxSide) / 8 * 8;
  const tmsize_t lineBytes = TIFFScanlineSize(t);
  if (factor < 8 || lineBytes != static_cast<tmsize_t>((w + 7) / 8)) return false;
  const std::vector<QRgb> pal = pagePalette(t, 1, photometric);
  out = Bitmap(static_cast<int32_t>((w + factor - 1) / factor), static_cast<int32_t>((h + factor - 1) / factor), 24);
  ReduceBuffers& buffers = reduceBuffers();
  InkReducer& reducer = buffers.reducer;
  const auto n = static_cast<std::size_t>(lineBytes);
  reducer.start(w, h, factor, n, pal[0], pal[1], out);
  uint32_t rowsPerStrip = 0;
  if (!TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0 || rowsPerStrip > h)
    rowsPerStrip = h;
  const uint32_t strips = TIFFNumberOfStrips(t);
  if (static_cast<uint64_t>(rowsPerStrip) * n <= gWholeStripLimit.load(std::memory_order_relaxed) &&
      static_cast<uint64_t>(strips) * rowsPerStrip >= h) {
    std::vector<uint8_t>& buf = buffers.strip;
    if (buf.size() < rowsPerStrip * n) buf.resize(rowsPerStrip * n);
    for (uint32_t s = 0, y0 = 0; y0 < h; ++s, y0 += rowsPerStrip) {
      const uint32_t rows = std::min(rowsPerStrip, h - y0);
      const tmsize_t want = static_cast<tmsize_t>(rows * n);
      // Rows a strip does not give count as paper rather than as what the buffer held before.
      const tmsize_t got = TIFFReadEncodedStrip(t, s, buf.data(), want);
      if (got < 0) damaged(QStringLiteral("a strip cannot be decoded"));
      if (got < want) std::memset(buf.data() + got, 0, static_cast<std::size_t>(want - got));
      for (uint32_t r = 0; r < rows; ++r) reducer.addRow(buf.data() + r * n);
    }
  } else {
    // The page is decoded a row at a time: a page held in one big strip costs no page-sized buffer.
    std::vector<uint8_t>& line = buffers.strip;
    if (line.size() < n) line.resize(n);
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(t, line.data(), y, 0) < 0) damaged(QStringLiteral("a strip cannot be decoded"));
      reducer.addRow(line.data());
    }
  }
  return true;
}

}  // namespace img::tiff

namespace img {

void setWholeStripLimit(std::size_t bytes) { tiff::gWholeStripLimit.store(bytes, std::memory_order_relaxed); }

}  // namespace img
