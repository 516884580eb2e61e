#pragma once
// The reader of the pages of one opened file, as the page writer is the writer of one written file:
// made once through the entry of the file's format, owned by the held file (held_file.h) and closed
// with it. It keeps what its format needs to reach a page without looking for it again (a TIFF
// file's directory offsets and what every page is, a DCX file's page table), so nothing sniffs the
// file again per page and nothing it keeps outlives the file. Every page, display picture,
// property and stored page a document reads of its file comes through it; its reads are safe on
// any thread.
#include "controls/imaging/codec.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace img {

struct FormatEntry;

class PageReader {
 public:
  explicit PageReader(const HeldFile& file) : file_(file) {}
  virtual ~PageReader() = default;
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  const HeldFile& file() const { return file_; }
  // The format the file was found to be when the reader was made.
  virtual const FormatEntry& entry() const = 0;
  virtual int32_t pageCount() const = 0;
  // Page page (from 1), with the code the file reports for it; raises when it cannot be read.
  virtual Decoded page(int32_t page) const = 0;
  // A page for display at least maxSide long, as small as the format allows; fullW, fullH receive
  // the size of the full page.
  virtual Decoded pageForDisplay(int32_t page, int maxSide, int32_t& fullW, int32_t& fullH) const;
  // What opening the file as the document needs (codec.h, OpenedFile), the file left unset.
  virtual OpenedFile opening() const;
  // The page as stored, without decoding its pixels, and its annotation layer.
  virtual PageNature nature(int32_t page) const = 0;
  virtual std::vector<uint8_t> layer(int32_t page) const;
  // How a page stored approximately was written (its quality tables, its colour sampling).
  virtual std::optional<JpegWriting> writing(int32_t page) const;

 private:
  const HeldFile& file_;
};

// The reader of a held file, through the entry its first bytes (and, for formats known by it, its
// name) give: raises when no format reads it.
std::unique_ptr<const PageReader> openPageReader(const HeldFile& file);

}  // namespace img
