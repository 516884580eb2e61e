// Every format, once: the order in which files are recognised, the codes and their descriptions,
// and the lists the file dialogs and folder windows take from the formats read and written.
#include "controls/imaging/formats/entries.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace img {

// Built on first call; each list below walks it in this order, and a code named by two entries
// ends up with the later one (see codeSlots).
const std::vector<const FormatEntry*>& formatEntries() {
  using namespace formats;
  // Strong signatures first; RLE before BMP (the same signature, told apart by the name); CALS and
  // TGA, which may be recognised by their names alone, last.
  static const std::vector<const FormatEntry*> entries = {&tiff(), &jpeg(), &png(),  &rle(), &bmp(), &dcx(), &pcx(),
                                                          &ppm(),  &pgm(),  &pbm(),  &ico(), &pdf(), &eps(), &wmf(),
                                                          &wpg(),  &cals(), &tga(),  &pic(), &epic(), &modca()};
  return entries;
}

namespace {

// Codes index the slots directly: only 1 to 35 are kept, and a row with any other code is skipped
// without notice.
constexpr int kCodes = 36;

struct CodeSlot {
  const FormatEntry* entry = nullptr;
  // Points into the entry's codes, which live as long as the static entries do.
  const CodeRow* row = nullptr;
};

const std::array<CodeSlot, kCodes>& codeSlots() {
  // Filled once: TIFF's nine rows each fill their own slot, all pointing at the TIFF entry; a
  // later entry naming the same code overwrites an earlier one.
  static const std::array<CodeSlot, kCodes> slots = [] {
    std::array<CodeSlot, kCodes> s{};
    for (const FormatEntry* e : formatEntries())
      for (const CodeRow& r : e->codes)
        if (r.code > 0 && r.code < kCodes) s[static_cast<std::size_t>(r.code)] = {e, &r};
    return s;
  }();
  return slots;
}

const CodeSlot* slotOf(int code) {
  // Zero, negatives, 36 and above, and codes no entry named all give null, so every lookup below
  // treats them alike.
  if (code <= 0 || code >= kCodes) return nullptr;
  const CodeSlot& s = codeSlots()[static_cast<std::size_t>(code)];
  return s.entry ? &s : nullptr;
}

}  // namespace

QStringList FormatEntry::extensionList() const {
  return QString::fromLatin1(extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const FormatEntry* formatEntry(int code) {
  const CodeSlot* s = slotOf(code);
  return s ? s->entry : nullptr;
}

QString formatDescription(int code) {
  const CodeSlot* s = slotOf(code);
  return QString::fromLatin1(s ? s->row->description : "Unknown Format");
}

int32_t codeCompression(int code) {
  const CodeSlot* s = slotOf(code);
  // Only a TIFF code has a compression to give; any other code, or an unknown one, gives -1.
  return s && s->entry == &formats::tiff() ? s->row->compression : -1;
}

PageRoute FormatEntry::routePage(const PageSource& page, const WriteChoice& choice) const {
  return route ? route(page, choice) : copyOnePage(*this, page, choice);
}

SaveOptions FormatEntry::optionsFor(const PageSource& page, const WriteChoice& choice, const std::optional<JpegWriting>& own) const {
  if (pageOptions) return pageOptions(page, choice, own);
  SaveOptions o = choice.options;
  o.format = choice.code;
  return o;
}

int16_t saveFormatFor(int code, int pages) {
  // Checked in order: unknown gives none, a read-only format is saved as TIFF, a format of one
  // page keeps its one-page code. For TIFF both codes are the same, so even zero pages give TIFF;
  // where they differ, 0 pages give none, 1 the one-page code, 2 or more the other.
  const FormatEntry* e = formatEntry(code);
  if (!e) return kFormatNone;
  if (e->readOnly) return kFormatTiff;
  if (!e->holdsPages()) return e->onePageCode;
  // A document of no pages is nothing to save.
  if (pages <= 0) return e->onePageCode == e->severalPagesCode ? e->onePageCode : static_cast<int16_t>(kFormatNone);
  return pages == 1 ? e->onePageCode : e->severalPagesCode;
}

bool isMultiPageCode(int code) {
  const FormatEntry* e = formatEntry(code);
  return e && e->holdsPages();
}

bool isReadOnlyCode(int code) {
  const FormatEntry* e = formatEntry(code);
  return e && e->readOnly;
}

std::vector<const FormatEntry*> writtenFormats() {
  std::vector<const FormatEntry*> out;
  for (const FormatEntry* e : formatEntries())
    if (e->written()) out.push_back(e);
  // Sorted by code, not by recognition order, so the save dialog lists formats in code order.
  std::sort(out.begin(), out.end(), [](const FormatEntry* a, const FormatEntry* b) { return a->code() < b->code(); });
  return out;
}

const FormatEntry* writtenFormatByExtension(const QString& ext) {
  for (const FormatEntry* e : writtenFormats())
    if (e->extensionList().contains(ext)) return e;
  return nullptr;
}

QStringList patternExtensions() {
  QStringList extensions;
  for (const FormatEntry* e : formatEntries())
    if (e->readable()) extensions << e->extensionList();
  for (QString& e : extensions) e = e.toUpper();
  // Upper-cased and sorted before duplicates go, so the same extension in two entries counts once;
  // PPM's "ppm pnm" gives "PNM", "PPM".
  extensions.sort();
  extensions.removeDuplicates();
  return extensions;
}

namespace {

QString patternsOf(const QStringList& extensions, bool bothCases) {
  QStringList patterns;
  for (const QString& e : extensions) {
    // "ppm" and "pnm" give "*.ppm;*.pnm"; with both cases "*.ppm;*.PPM;*.pnm;*.PNM".
    patterns << QStringLiteral("*.") + e.toLower();
    if (bothCases) patterns << QStringLiteral("*.") + e.toUpper();
  }
  return patterns.join(QLatin1Char(';'));
}

}  // namespace

QString openDialogFilter() {
  // Labels and patterns alternate around '|': "Image Files|*.bmp;...|All Files|*".
  return QStringLiteral("Image Files|") + patternsOf(patternExtensions(), false) + QStringLiteral("|All Files|*");
}

QString saveDialogFilter() {
  QStringList parts;
  for (const FormatEntry* e : writtenFormats())
    parts << QString::fromLatin1(e->name) + QStringLiteral(" image") << patternsOf(e->extensionList(), false);
  return parts.join(QLatin1Char('|'));
}

// The folder windows compare names as they are: a pattern in each case.
QString browsePatterns() { return patternsOf(patternExtensions(), true); }

}  // namespace img
