#pragma once
// Fonts shared by the text, stamp and button elements, keyed by the 60 bytes of the LOGFONTA they
// ask for, with character metrics. An entry lives at a stable address while anything holds it
// (Acquire to the matching Release); after its last release it stays idle, font and metrics kept,
// among the few fonts released last, so that the next holder of the key (an element setting its
// font lets the old one go first) finds it made. Its font comes and goes with scale changes.
// A character's width is measured the first time it is asked for, so a font costs what its texts
// use of it, whatever its size.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics/gdi_types.h"

class AnnFontCache;
class AnnHostImaging;

struct AnnFontEntry {
  plat::LOGFONTA key{};
  plat::LOGFONTA created{};
  int32_t maxCharWidth = 0;
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t externalLeading = 0;
  int32_t overhang = 0;
  int32_t maxRightBearing = 0;
  bool italic = false;
  plat::HFONT font = nullptr;
  int32_t refs = 0;
  bool outline = false;
  float scaleX = 0.0f;
  float scaleY = 0.0f;

  // Advance width of a UTF-16 unit (0 for U+FFFF and while there is no font), measured the
  // first time it is asked for. For an italic font without overhang the largest absolute right
  // bearing of the characters measured so far is kept with it.
  int32_t CharWidth(char16_t c);

 private:
  friend class AnnFontCache;
  void ForgetWidths();
  int32_t Measure(char16_t c);
  AnnFontCache* owner_ = nullptr;
  std::array<int32_t, 256> low_{};          // units 0 to 255, valid where lowKnown_ is set
  std::bitset<256> lowKnown_;
  std::unordered_map<char16_t, int32_t> wide_;  // the units above 255 measured so far
};

class AnnFontCache {
 public:
  // Fonts no one holds that are kept made: enough for the fonts of a document in turn, few enough
  // that a run of many fonts over time does not grow the cache.
  static constexpr std::size_t kIdleFonts = 8;

  AnnFontCache() = default;
  ~AnnFontCache();
  AnnFontCache(const AnnFontCache&) = delete;
  AnnFontCache& operator=(const AnnFontCache&) = delete;

  void SetHost(AnnHostImaging* host);
  AnnFontEntry* Acquire(const plat::LOGFONTA& key);
  void Release(const plat::LOGFONTA& key);
  // The entry with a font made for the scales (null when no one holds the key). recreated,
  // when given, is set to 0 when the scales changed. text: the characters about to be drawn; each
  // width is measured when first asked for, so nothing is measured ahead for it.
  AnnFontEntry* GetFont(const plat::LOGFONTA& key, float scaleX, float scaleY, uint8_t* recreated,
                        const char16_t* text);
  void SetScaleFonts(bool on);
  bool ScaleFonts() const { return scaleFonts_ != 0; }
  // With scaling by the host resolution on, and a host that reports a finite resolution whose
  // whole part is neither 0 nor 72: true, and the size of one device unit in thousandths of a
  // point (72000 / resolution). Fonts and the exported creation scale both follow it.
  bool HostUnit(double* unit) const;
  void SetOption136(bool on) { option136_ = on; }
  bool Option136() const { return option136_; }
  void SetOption137(bool on) { option137_ = on; }
  bool Option137() const { return option137_; }
  void SetMeasureWideChars(bool on) { measureWide_ = on; }
  bool MeasureWideChars() const { return measureWide_; }
  int EntryCount() const { return int(entries_.size()); }
  // For tests: how many fonts have had their metrics taken, and how many character widths measured.
  int64_t FontsMeasured() const { return fontsMeasured_; }
  int64_t WidthsMeasured() const { return widthsMeasured_; }

 private:
  struct KeyHash {
    std::size_t operator()(const plat::LOGFONTA& key) const;
  };
  struct KeyEqual {
    bool operator()(const plat::LOGFONTA& a, const plat::LOGFONTA& b) const;
  };
  AnnFontEntry* Find(const plat::LOGFONTA& key);
  void RetrieveFontData(AnnFontEntry& e);

  int16_t scaleFonts_ = 0;
  bool option136_ = false;
  bool option137_ = true;
  bool measureWide_ = false;
  AnnHostImaging* host_ = nullptr;
  std::unordered_map<plat::LOGFONTA, std::unique_ptr<AnnFontEntry>, KeyHash, KeyEqual> entries_;
  std::vector<AnnFontEntry*> idle_;  // entries no one holds, the one released last at the end
  int64_t fontsMeasured_ = 0;
  int64_t widthsMeasured_ = 0;
  friend struct AnnFontEntry;
};
