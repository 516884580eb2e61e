#include "annotation/font_cache.h"

#include "annotation/rect_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "annotation/engine_interface.h"
#include "platform/graphics/gdi.h"

namespace {

// U+FFFF is no character: it has no width.
constexpr char16_t kNoCharacter = 0xFFFF;

int32_t roundHalfAway(double v) { return annTruncSaturated(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

int32_t AnnFontEntry::CharWidth(char16_t c) {
  if (c == kNoCharacter || !font) return 0;
  if (c < 256) {
    if (!lowKnown_[c]) {
      low_[c] = Measure(c);
      lowKnown_[c] = true;
    }
    return low_[c];
  }
  auto it = wide_.find(c);
  if (it == wide_.end()) it = wide_.emplace(c, Measure(c)).first;
  return it->second;
}

void AnnFontEntry::ForgetWidths() {
  lowKnown_.reset();
  wide_.clear();
  maxRightBearing = 0;
}

int32_t AnnFontEntry::Measure(char16_t c) {
  if (owner_) ++owner_->widthsMeasured_;
  plat::HDC dc = plat::GetScreenDC();
  plat::HGDIOBJ old = plat::SelectObject(dc, font);
  int32_t width = 0;
  if (c < 256 && !outline) {
    // A font without outline metrics: plain widths.
    plat::GetCharWidth32W(dc, c, c, &width);
  } else {
    plat::ABC abc{};
    if (plat::GetCharABCWidthsW(dc, c, c, &abc)) {
      width = abc.abcA + int32_t(abc.abcB) + abc.abcC;
      if (italic && overhang == 0) maxRightBearing = std::max(maxRightBearing, std::abs(abc.abcC));
    }
  }
  plat::SelectObject(dc, old);
  return width;
}

std::size_t AnnFontCache::KeyHash::operator()(const plat::LOGFONTA& key) const {
  // The 60 bytes that make the key, hashed as the standard library hashes a string.
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
}

bool AnnFontCache::KeyEqual::operator()(const plat::LOGFONTA& a, const plat::LOGFONTA& b) const {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

AnnFontCache::~AnnFontCache() {
  for (auto& [key, e] : entries_)
    if (e->font) plat::DeleteObject(e->font);
  SetHost(nullptr);
}

void AnnFontCache::SetHost(AnnHostImaging* host) {
  if (host) host->AddRef();
  if (host_) host_->Release();
  host_ = host;
}

AnnFontEntry* AnnFontCache::Find(const plat::LOGFONTA& key) {
  auto it = entries_.find(key);
  return it != entries_.end() ? it->second.get() : nullptr;
}

AnnFontEntry* AnnFontCache::Acquire(const plat::LOGFONTA& key) {
  if (AnnFontEntry* e = Find(key)) {
    if (e->refs++ == 0) std::erase(idle_, e);
    return e;
  }
  auto e = std::make_unique<AnnFontEntry>();
  e->key = key;
  e->refs = 1;
  e->owner_ = this;
  return entries_.emplace(key, std::move(e)).first->second.get();
}

void AnnFontCache::Release(const plat::LOGFONTA& key) {
  AnnFontEntry* e = Find(key);
  if (!e || e->refs <= 0) return;
  if (--e->refs > 0) return;
  // The last holder is gone: the entry waits idle; the one idle longest goes with its font once
  // more than a few wait.
  idle_.push_back(e);
  if (idle_.size() <= kIdleFonts) return;
  AnnFontEntry* oldest = idle_.front();
  idle_.erase(idle_.begin());
  if (oldest->font) plat::DeleteObject(oldest->font);
  entries_.erase(oldest->key);
}

bool AnnFontCache::HostUnit(double* unit) const {
  double r = 0.0;
  if (!scaleFonts_ || !host_ || plat::FAILED(host_->GetResolution(&r)) || !std::isfinite(r)) return false;
  // A resolution whose whole part no int holds is no resolution at all.
  if (std::fabs(r) >= 2147483648.0) return false;
  const int32_t whole = int32_t(r);
  if (whole == 0 || whole == 72) return false;
  *unit = 72000.0 / r;
  return true;
}

void AnnFontCache::SetScaleFonts(bool on) {
  if ((scaleFonts_ != 0) == on) return;
  scaleFonts_ = on ? 1 : 0;
  for (auto& [key, e] : entries_) {
    if (e->font) plat::DeleteObject(e->font);
    e->font = nullptr;
  }
}

AnnFontEntry* AnnFontCache::GetFont(const plat::LOGFONTA& key, float scaleX, float scaleY, uint8_t* recreated,
                                    const char16_t*) {
  AnnFontEntry* e = Find(key);
  if (!e || e->refs <= 0) return nullptr;
  bool newScales = scaleX != e->scaleX || scaleY != e->scaleY;
  if (newScales) {
    if (recreated) *recreated = 0;
    if (e->font) plat::DeleteObject(e->font);
    e->font = nullptr;
  } else if (e->font) {
    return e;
  }

  plat::LOGFONTA lf = key;
  if (lf.lfWidth != 0) {
    lf.lfWidth = roundHalfAway(double(scaleX) * lf.lfWidth);
    lf.lfHeight = roundHalfAway(double(scaleY) * lf.lfHeight);
  } else if (scaleX != 1.0f || scaleY != 1.0f) {
    lf.lfHeight = roundHalfAway(double(std::min(scaleX, scaleY)) * lf.lfHeight);
  }
  lf.lfClipPrecision |= plat::CLIP_LH_ANGLES;
  lf.lfCharSet = plat::DEFAULT_CHARSET;

  // Heights are meant at 72 dpi. Without a usable resolution the height stays as it is rather
  // than failing the draw.
  double unit = 0.0;
  if (HostUnit(&unit)) {
    lf.lfHeight = roundHalfAway(lf.lfHeight * 1000.0 / unit);
    if (lf.lfWidth != 0) lf.lfWidth = annTruncSaturated(lf.lfWidth * 1000.0 / unit + 0.5);
  }

  e->created = lf;
  e->font = plat::CreateFontIndirectA(&lf);
  if (e->font) {
    RetrieveFontData(*e);
    if (newScales) {
      e->scaleX = scaleX;
      e->scaleY = scaleY;
    }
  }
  return e;
}

void AnnFontCache::RetrieveFontData(AnnFontEntry& e) {
  ++fontsMeasured_;
  plat::HDC dc = plat::GetScreenDC();
  plat::HGDIOBJ old = plat::SelectObject(dc, e.font);
  plat::TEXTMETRICA tm;
  plat::GetTextMetricsA(dc, &tm);
  plat::SelectObject(dc, old);
  // Every font here is scalable; a symbol font keeps the plain widths.
  e.outline = e.key.lfCharSet != plat::SYMBOL_CHARSET;
  e.height = tm.tmHeight;
  e.ascent = tm.tmHeight - tm.tmDescent;
  e.descent = tm.tmDescent;
  e.externalLeading = tm.tmExternalLeading;
  e.italic = tm.tmItalic != 0;
  e.overhang = std::max(tm.tmOverhang, 0);
  e.maxCharWidth = tm.tmMaxCharWidth;
  // Widths of the font made before are no longer its widths.
  e.ForgetWidths();
}
