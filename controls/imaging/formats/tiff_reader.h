#pragma once
// The reader of an opened TIFF file: its chain of directories walked once, through one handle it
// keeps, as far as the pages asked for need (the whole chain for the page count), every page's
// offset, nature and layer kept, and a page reached through a handle of its own that starts at the
// page's directory. It lives as long as the file is held (held_file.h), and nothing of it longer.
#include "controls/imaging/formats/tiff_handles.h"
#include "controls/imaging/page_reader.h"

#include <mutex>

namespace img::tiff {

class Reader final : public PageReader {
 public:
  explicit Reader(const HeldFile& file);
  const FormatEntry& entry() const override;
  int32_t pageCount() const override;
  Decoded page(int32_t page) const override;
  Decoded pageForDisplay(int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) const override;
  OpenedFile opening() const override;
  PageNature nature(int32_t page) const override;
  std::vector<uint8_t> layer(int32_t page) const override;
  std::optional<JpegWriting> writing(int32_t page) const override;

  // A handle on page page (from 1), whose current directory is that page's; raises when the page
  // does not exist or the file has changed since it was opened. asStored: its strips as stored.
  void openPage(int32_t page, Handle& h, bool asStored = false) const;
  bool bigEndian() const { return bigEndian_; }

 private:
  void tellCounting(bool& firstTold) const;
  PageFile fileFrom(uint64_t first) const;
  // The pages known once the chain is walked as far as page pages, or to its end.
  std::size_t known(int32_t pages) const;
  void learnPage() const;
  uint64_t offsetOf(int32_t page) const;
  bool big_ = false, bigEndian_ = false;
  // The walk: its handle and what it learnt, guarded (page 1 is read while pages are counted).
  mutable std::recursive_mutex walking_;
  mutable Handle walk_;
  mutable bool complete_ = false;
  mutable bool cutShort_ = false;  // the chain of pages breaks off before its end
  mutable std::vector<uint64_t> offsets_;
  mutable std::vector<std::vector<uint8_t>> layers_;
  mutable std::vector<PageNature> natures_;
};

// The TIFF reader of a held file, or null when it is read as another format.
const Reader* readerOf(const HeldFile& file);

}  // namespace img::tiff
