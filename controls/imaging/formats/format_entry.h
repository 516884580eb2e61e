#pragma once
// One entry per image format: everything the program asks of a format is answered by its entry
// (format_*.cpp, each beside its codec), and every entry is listed once in format_registry.cpp.
// An entry says how its files are recognised, the codes they report and their descriptions, the
// extensions they go by, how a page is read, how pages are written (or that they are not), which
// kinds of pixels its files keep exactly and how many pages a file holds. Reading, writing, the
// file dialogs' lists and the save rules all ask it; a new format is a new entry.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_codes.h"
#include "controls/imaging/page_reader.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace img {

struct FormatEntry;

// What a page's pixels are, as far as a file format can keep them: two entries black and white, a
// palette of greys only, a palette with colours, or colour at 24 bits.
enum class PixelKind : uint8_t { Bilevel = 1, Grey = 2, Palette = 4, Colour = 8 };
using PixelKinds = uint8_t;
constexpr PixelKinds kinds(PixelKind k) { return static_cast<PixelKinds>(k); }
constexpr PixelKinds operator|(PixelKind a, PixelKind b) { return static_cast<PixelKinds>(kinds(a) | kinds(b)); }
constexpr PixelKinds operator|(PixelKinds a, PixelKind b) { return static_cast<PixelKinds>(a | kinds(b)); }
constexpr PixelKinds kEveryKind = 15;
PixelKind pixelKindOf(const Bitmap& b);
// What is lost when a page of this kind goes into a file that does not keep it ("its colours").
QString lostWords(PixelKind k);

// A code the files of a format report, with its description ("TIF - LZW Compressed") and, for the
// kinds of TIFF, the compression it stands for.
struct CodeRow {
  int16_t code;
  const char* description;
  TiffCompression compression = kTiffNone;
};

// Writes the pages of one file, one after the other, into a file the caller has opened (the locked
// temporary beside the document). Every error is an rt::RuntimeError that names the document.
class PageWriter {
 public:
  virtual ~PageWriter() = default;
  // Adds a page, with the options resolved for it (a TIFF page's own compression); gives the page
  // as it is now stored (the code a reader reports for it ...).
  virtual PageNature addPage(const Bitmap& page, const SaveOptions& o) = 0;
  // The same for a page that is (or, edited, was) page originPage of origin: a format that keeps
  // what such a page holds beside its picture (a TIFF page's tags) carries it over, or raises when
  // origin no longer holds it (written into by another program).
  virtual PageNature addPageOf(const Bitmap& page, const SaveOptions& o, const HeldFile* origin, int32_t originPage) {
    (void)origin, (void)originPage;
    return addPage(page, o);
  }
  // Adds page page (from 1) of a file as it is stored there, with this layer, without decoding it,
  // where the format can: gives the page as stored, or a nature of code 0 when the page is to be
  // decoded and added anew.
  virtual PageNature copyPage(const HeldFile& file, int32_t page, const PageNature& nature, const std::vector<uint8_t>& layer) {
    (void)file, (void)page, (void)nature, (void)layer;
    return {};
  }
  // Completes the file: what only the end can write (a page table), then everything flushed.
  virtual void finish() = 0;
};

// A page on its way into a file of some format, as far as the save knows it before any page is
// decoded.
struct PageSource {
  bool stored = false;             // the page is as its file stores it: not edited, nothing to burn in
  const FormatEntry* from = nullptr;  // the format of the file it is (or, edited, was) a page of; null for none
  PageNature nature;               // that stored page's
  bool hasLayer = false;           // it carries annotations
};
// What the document is written as.
struct WriteChoice {
  int16_t code = kFormatNone;      // the code written (a kind of TIFF, a progressive JPEG ...)
  SaveOptions options;             // the document's options
  bool compressionChosen = false;  // a TIFF compression was chosen for every page
  bool optionsChosen = false;      // options were chosen for this very save: pages are written with them
};
// How one page goes into the file.
struct PageRoute {
  bool copy = false;           // it goes over as its file stores it, losing nothing
  StoredExtras loses = 0;      // what of its stored page the written page lacks
  bool approximate = false;    // the written pixels come back close to the picture, not equal
  PixelKinds exactKinds = 0;   // ... except for pages of these kinds, which the writer keeps exactly
  bool keepsLayer = false;     // annotations are written as annotations; otherwise burned into the picture
  // Written anew, it takes along the tags its stored page holds beside the picture (those that
  // count: kExtraTiffTags), read from that page's file as it was opened when the page is written.
  bool carriesTags = false;
};

struct FormatEntry {
  const char* name;        // "TIFF": in messages and in the save dialog's list
  const char* extensions;  // "tif tiff": lower case, the first is the one a converted file takes
  std::vector<CodeRow> codes;  // the first is the code the format is written as
  // The code the first bytes of a file (and, for a format without a signature, its suffix in lower
  // case) say it is; 0 when they are not of this format.
  int16_t (*sniff)(std::span<const uint8_t> head, const QString& suffix) = nullptr;
  // Page page (from 1) of a file in memory, with the code it reports; null when files of the format
  // are recognised but not read (they are refused by name).
  Decoded (*decode)(std::span<const uint8_t> data, int32_t page) = nullptr;
  // The page count of a file in memory; null for a format of one page.
  int32_t (*pageCount)(std::span<const uint8_t> data) = nullptr;
  // A page reduced while it is decoded, at least maxSide long, where the format allows it.
  Decoded (*decodeForDisplay)(std::span<const uint8_t> data, int maxSide, int32_t& fullW, int32_t& fullH) = nullptr;
  // The reader of a held file of this format, for a format read through the file itself rather
  // than its bytes in memory (a long multi-page file stays on disk, a page found by its offset);
  // null: the file is read whole and decoded for each page.
  std::unique_ptr<const PageReader> (*openReader)(const HeldFile& file) = nullptr;
  // The writer of a file of this format on the descriptor fd (which stays the caller's); null when
  // the format is not written. path names the document in messages.
  std::unique_ptr<PageWriter> (*writer)(int fd, const QString& path, const SaveOptions& o) = nullptr;
  int32_t maxPages = 1;    // pages a written file holds
  PixelKinds keeps = 0;    // kinds of pages written exactly (every pixel's colour as it was)
  bool lossy = false;      // pages come back close to what was written, not equal
  // Read but never written: a document of it is saved as TIFF, beside it, after a question.
  bool readOnly = false;
  // What its reader passes over in a file, in words for messages ("its PostScript"); null when the
  // reader takes a file whole. The pages read are not all the file holds, so no save writes over
  // such a file or takes it away unasked: what is written goes beside it.
  const char* unread = nullptr;
  // A multi-page document: the code a document of this format with several pages is written as
  // (PCX documents become DCX), and the code of one page (a DCX of one page becomes PCX).
  int16_t onePageCode = 0;
  int16_t severalPagesCode = 0;
  // The item of the convert dialog; null when it is not offered there.
  const char* convertItem = nullptr;
  // How a page goes into a file of this format (copied, what it loses, its annotations); null: the
  // rule of the formats of one page (copyOnePage), whose files keep no annotations.
  PageRoute (*route)(const PageSource& page, const WriteChoice& choice) = nullptr;
  // The options a page that is not copied is written with (a TIFF page's compression and JPEG
  // quality); own is how the page was written when it was stored approximately. Null: the
  // document's options as they are.
  SaveOptions (*pageOptions)(const PageSource& page, const WriteChoice& choice, const std::optional<JpegWriting>& own) = nullptr;
  // How a page stored approximately was written (its file's quality tables and colour sampling),
  // for a format read whole; a reader of its own tells it itself.
  std::optional<JpegWriting> (*storedWriting)(const HeldFile& file, int32_t page) = nullptr;

  int16_t code() const { return codes.front().code; }
  bool readable() const { return decode != nullptr || openReader != nullptr; }
  bool written() const { return writer != nullptr; }
  bool holdsPages() const { return severalPagesCode != 0; }
  QStringList extensionList() const;
  // The extension a file of this format takes when it is given one ("tif").
  QString extension() const { return extensionList().value(0); }
  PageRoute routePage(const PageSource& page, const WriteChoice& choice) const;
  SaveOptions optionsFor(const PageSource& page, const WriteChoice& choice, const std::optional<JpegWriting>& own) const;
};

// ---- The registry (format_registry.cpp) ------------------------------------------------------------
// Every format, in the order files are recognised: strong signatures first, guesses by suffix last.
const std::vector<const FormatEntry*>& formatEntries();
// The entry of a code; null for a code no format reports ("Unknown Format").
const FormatEntry* formatEntry(int code);
// The description of a code ("TIF - LZW Compressed"), "Unknown Format" for any other.
QString formatDescription(int code);
// The TIFF compression a code stands for; -1 for a code of no kind of TIFF.
int32_t codeCompression(int code);
// The code a document of this format with this many pages is written in; 0 when it cannot be.
// Formats that are read but not written are written as TIFF.
int16_t saveFormatFor(int code, int pages);
// A code of a format that may hold several pages (PCX among them: its documents become DCX).
bool isMultiPageCode(int code);
// A code of a format that is read but never written (WMF, RLE, ICO, PDF, EPS).
bool isReadOnlyCode(int code);
// The entries written, by code: the convert dialog's list and the save dialog's.
std::vector<const FormatEntry*> writtenFormats();
// The entry written under this extension (lower case, no dot); null when no written format has it.
const FormatEntry* writtenFormatByExtension(const QString& ext);

// Every extension of a format the program reads, upper case without the dot and in order ("BMP",
// "CAL", ...): the files the open dialog and the folder windows list. An extension matches
// whatever its case in a file name.
QStringList patternExtensions();
// "Image Files|*.bmp;*.cal;...|All Files|*": the open dialog's filter.
QString openDialogFilter();
// "TIFF image|*.tif;*.tiff|...": a filter per format written, in the order of writtenFormats().
QString saveDialogFilter();
// The same files as the pattern of the windows that list a folder's pictures (the directory browser
// and the archive's index list): "*.bmp;*.BMP;*.cal;...", each in lower and upper case.
QString browsePatterns();

// ---- What the entries share (page_writers.cpp) ----------------------------------------------------
using Encoder = std::vector<uint8_t> (*)(const Bitmap&, const SaveOptions&);
// A one-page format: the encoder's bytes of the one page are written into fd; a page copied as it
// is stored is its file's bytes.
std::unique_ptr<PageWriter> onePageWriter(int fd, const QString& path, Encoder encode, int16_t format);
// The route of a page into a file of one page of the format e: an unedited page of a file of the
// same format, written with no options chosen for this save, is the file's bytes again; any other
// page is encoded anew and loses what its stored page held beyond the picture.
PageRoute copyOnePage(const FormatEntry& e, const PageSource& page, const WriteChoice& choice);
template <Encoder Encode>
std::unique_ptr<PageWriter> onePageWriterOf(int fd, const QString& path, const SaveOptions& o) {
  return onePageWriter(fd, path, Encode, o.format);
}
// A format of one page whose decoder takes the bytes alone.
template <int16_t Code, Bitmap (*Decode)(std::span<const uint8_t>)>
Decoded decodeOnePage(std::span<const uint8_t> data, int32_t) {
  Decoded d;
  d.format = Code;
  d.bitmap = Decode(data);
  return d;
}
// Writes all of bytes at the descriptor's offset, or raises the write error naming path.
void writeAllTo(int fd, std::span<const uint8_t> bytes, const QString& path);

}  // namespace img
