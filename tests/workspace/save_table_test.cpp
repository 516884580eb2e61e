// Every format the program reads, opened as a document of pages of each kind (black and white,
// greys, a palette of colours, colour, and both kinds in one document where the format holds
// pages), and files of other tools holding what the program does not keep (16-bit samples,
// transparency, CMYK, JPEG data, tiles, planes: each kind of TIFF page on page 1 and on a later
// page), with page 1 edited, then saved in place, saved as each format written and converted to
// each. The file holds every page as the document held it (close to it for JPEG), each page the
// user did not change as it was stored where the format can take it so; whatever the original
// loses by being written over or deleted was asked about before anything was written, and a No
// leaves it as it was. What is written is read by the program and by a decoder apart from it (the
// TIFF library, Qt's reader); the page view shows what the file holds.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "controls/imaging/pixel_ops.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/fake_document.h"
#include "tests/support/foreign_files.h"
#include "tests/support/metadata_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiff_pages.h"
#include "tests/support/tool_files.h"
#include "workspace/document/document_session.h"
#include "workspace/document/save_decision.h"
#include "workspace/window_openers.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using img::Bitmap;
using img::PixelKind;
using testsupport::fileBytes;

constexpr int kW = 24, kH = 16;

// A page of each kind, different on every page of a document.
Bitmap pageOf(PixelKind kind, int n) {
  Bitmap b;
  switch (kind) {
    case PixelKind::Bilevel:
      b = Bitmap(kW, kH, 1);
      b.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) b.setIndex(x, y, ((x / 3 + y / 2 + n) % 3 == 0) || x == y ? 1 : 0);
      break;
    case PixelKind::Grey:
      b = Bitmap(kW, kH, 8);
      b.setGrayPalette();
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) b.setIndex(x, y, static_cast<uint32_t>((x * 9 + y * 4 + n * 40) & 0xFF));
      break;
    case PixelKind::Palette:
      b = Bitmap(kW, kH, 8);
      b.palette().assign(256, qRgb(0, 0, 0));
      for (int i = 0; i < 6; ++i) b.palette()[static_cast<std::size_t>(i)] = qRgb(40 * i, 200 - 30 * i, (90 * i + n * 60) & 0xFF);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) b.setIndex(x, y, static_cast<uint32_t>((x / 4 + y / 4) % 6));
      break;
    case PixelKind::Colour:
      b = Bitmap(kW, kH, 24);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) b.setIndex(x, y, qRgb(x * 10, y * 15, (n * 90 + x * 4) & 0xFF));
      break;
  }
  b.resolutionX = b.resolutionY = 200;
  b.resolutionUnit = img::kUnitInch;
  return b;
}

// The bytes of a file of these pages in a format, through the format's own page writer; a TIFF
// page of black and white in group 4, any other in LZW.
std::vector<uint8_t> written(const std::vector<Bitmap>& pages, int16_t format) {
  testsupport::TempDir dir;
  const QString path = dir.file(QStringLiteral("made"));
  img::SaveOptions o;
  o.format = format;
  img::FileWriter out(path, o);
  for (const Bitmap& p : pages) {
    o.tiffCompression = img::pixelKindOf(p) == PixelKind::Bilevel ? img::kTiffG4 : img::kTiffLzw;
    out.addPage(p, o);
  }
  out.commit();
  const QByteArray bytes = fileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// A PDF with a picture per page: group 4 data for black and white, JPEG for the rest.
std::vector<uint8_t> pdfOf(const std::vector<Bitmap>& pages) {
  std::vector<testsupport::Object> images;
  for (const Bitmap& p : pages) {
    const bool fax = img::pixelKindOf(p) == PixelKind::Bilevel;
    const std::string size = "/Width " + std::to_string(p.width()) + " /Height " + std::to_string(p.height());
    const std::string filter = fax ? " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " +
                                         std::to_string(p.width()) + " >>"
                                   : " /BitsPerComponent 8 /Filter /DCTDecode";
    img::SaveOptions o;
    o.format = img::kFormatJpeg;
    images.push_back({"<< /Type /XObject /Subtype /Image " + size + filter + " /Length {LEN} >>",
                      fax ? img::encodeFaxG4(p) : img::encodeJpeg(p, o)});
  }
  return testsupport::pdfFile(testsupport::document(images));
}

// A page of a file that another tool made: its name in the case's name, what it holds beyond the
// program's pictures, and whether its pixels are stored approximately.
struct ToolPage {
  const char* what;
  img::StoredExtras extras = 0;
  bool lossy = false;
};

struct Source {
  const char* name;
  int16_t format;
  const char* ext;
  std::vector<PixelKind> kinds;  // pages the program's writers made, of these kinds
  // Or a file another tool made (empty when the tool is not installed), of these pages.
  std::function<std::vector<uint8_t>()> make;
  std::vector<ToolPage> toolPages;

  int pages() const { return static_cast<int>(make ? toolPages.size() : kinds.size()); }
  img::StoredExtras extras(int i) const { return make ? toolPages[static_cast<std::size_t>(i)].extras : 0; }
  bool lossy(int i) const {
    if (make) return toolPages[static_cast<std::size_t>(i)].lossy;
    return format == img::kFormatJpeg || (format == img::kFormatPdf && kinds[static_cast<std::size_t>(i)] != PixelKind::Bilevel);
  }
};

std::vector<uint8_t> fileOf(const Source& s) {
  if (s.make) return s.make();
  std::vector<Bitmap> pages;
  for (std::size_t i = 0; i < s.kinds.size(); ++i) pages.push_back(pageOf(s.kinds[i], static_cast<int>(i)));
  switch (s.format) {
    case img::kFormatPdf: return pdfOf(pages);
    case img::kFormatEps: return testsupport::epsFile(written(pages, img::kFormatTiff));
    case img::kFormatIco: return testsupport::iconFile({{pages[0], testsupport::iconEntry(pages[0], -1)}});
    case img::kFormatRle: return written(pages, img::kFormatBmp);
    default: return written(pages, s.format);
  }
}

// A letter of three pages: typed text on the first and the last, a scanned picture (JPEG data)
// between them. Only the picture is a page the program reads.
std::vector<uint8_t> letterPdf() {
  const Bitmap scan = pageOf(PixelKind::Colour, 2);
  img::SaveOptions o;
  o.format = img::kFormatJpeg;
  const std::vector<uint8_t> jpeg = img::encodeJpeg(scan, o);
  const std::string text1 = "BT /F1 12 Tf 72 720 Td (Dear Sir, please find the scan enclosed.) Tj ET";
  const std::string text3 = "BT /F1 12 Tf 72 720 Td (Yours faithfully, A. Clerk) Tj ET";
  using testsupport::Object;
  using testsupport::plain;
  const std::string size = "/Width " + std::to_string(scan.width()) + " /Height " + std::to_string(scan.height());
  return testsupport::pdfFile({
      plain("<< /Type /Catalog /Pages 2 0 R >>"),
      plain("<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>"),
      plain("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << /Font << /F1 9 0 R >> >> >>"),
      plain("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /XObject << /Im1 10 0 R >> >> >>"),
      plain("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 8 0 R /Resources << /Font << /F1 9 0 R >> >> >>"),
      {"<< /Length {LEN} >>", {text1.begin(), text1.end()}},
      {"<< /Length {LEN} >>", {std::string_view("q 612 0 0 792 0 0 cm /Im1 Do Q").begin(), std::string_view("q 612 0 0 792 0 0 cm /Im1 Do Q").end()}},
      {"<< /Length {LEN} >>", {text3.begin(), text3.end()}},
      plain("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
      {"<< /Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length {LEN} >>", jpeg},
  });
}

// An icon of three sizes: the program reads the largest.
std::vector<uint8_t> iconOfSizes() {
  const auto sized = [](int w, int h, int n) {
    Bitmap b(w, h, 24);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.setIndex(x, y, qRgb(x * 20, n * 70, y * 25));
    return b;
  };
  std::vector<std::pair<Bitmap, std::vector<uint8_t>>> entries;
  for (const Bitmap& b : {sized(8, 6, 1), pageOf(PixelKind::Colour, 0), sized(16, 10, 2)}) entries.push_back({b, testsupport::iconEntry(b, -1)});
  return testsupport::iconFile(entries);
}

// A photograph as a camera or an editor leaves it: camera data, or a colour profile and a comment
// (Qt's writer), beside JPEG pixels; a PNG with the same from Qt.
std::vector<uint8_t> cameraJpeg() {
  img::SaveOptions o;
  o.format = img::kFormatJpeg;
  return testsupport::withJpegSegment(img::encodeJpeg(pageOf(PixelKind::Colour, 0), o), 0xE1, testsupport::exifPayload());
}

std::vector<uint8_t> describedByQt(const char* format) {
  QImage image = pageOf(PixelKind::Colour, 0).toQImage();
  image.setText(QStringLiteral("Description"), QStringLiteral("Harbour at dawn"));
  image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  testsupport::TempDir dir;
  const QString path = dir.file(QStringLiteral("made.") + QString::fromLatin1(format));
  if (!image.save(path, format, 95)) return {};
  const QByteArray b = fileBytes(path);
  return {b.begin(), b.end()};
}

// TIFF pages of the kinds the program reads but does not write, as the TIFF library writes them.
struct TiffKind {
  ToolPage page;
  testsupport::TiffPageSpec spec;
};

std::vector<TiffKind> tiffKinds() {
  using testsupport::TiffPageSpec;
  const auto small = [](TiffPageSpec s) {
    s.width = kW;
    s.height = kH;
    return s;
  };
  return {
      {{"deep_colour", img::kExtraDeepSamples}, small({.what = "16-bit colour", .bitsPerSample = 16, .seed = 3})},
      {{"deep_grey", img::kExtraDeepSamples},
       small({.what = "16-bit grey", .bitsPerSample = 16, .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISBLACK,
              .compression = COMPRESSION_ADOBE_DEFLATE})},
      {{"rgba", img::kExtraTransparency}, small({.what = "colour with alpha", .samplesPerPixel = 4, .extraSamples = 1, .seed = 5})},
      {{"cmyk", img::kExtraCmyk},
       small({.what = "CMYK", .samplesPerPixel = 4, .photometric = PHOTOMETRIC_SEPARATED, .compression = COMPRESSION_PACKBITS})},
      {{"jpeg_2x2", 0, true},
       small({.what = "JPEG 2x2", .compression = COMPRESSION_JPEG, .subsampleAcross = 2, .subsampleDown = 2})},
      {{"jpeg_1x1", 0, true}, small({.what = "JPEG 1x1", .compression = COMPRESSION_JPEG, .jpegQuality = 80})},
      {{"tiled", 0}, small({.what = "tiled grey", .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISBLACK, .tiled = true})},
      {{"planes", 0}, small({.what = "separate planes", .compression = COMPRESSION_NONE, .separatePlanes = true})},
  };
}

std::vector<uint8_t> tiffFile(const std::vector<testsupport::TiffPageSpec>& pages, bool bigEndian = false) {
  testsupport::TempDir dir;
  const QString path = dir.file(QStringLiteral("made.tif"));
  if (!testsupport::writeTiffPages(path, pages, bigEndian)) return {};
  const QByteArray b = fileBytes(path);
  return {b.begin(), b.end()};
}

std::vector<Source> sources() {
  using K = PixelKind;
  const std::vector<std::vector<K>> every = {{K::Bilevel}, {K::Grey}, {K::Palette}, {K::Colour}};
  std::vector<Source> out;
  auto add = [&](const char* name, int16_t format, const char* ext, std::vector<std::vector<K>> kinds) {
    for (auto& k : kinds) out.push_back({name, format, ext, k, {}, {}});
  };
  const std::vector<std::vector<K>> pages = {{K::Bilevel, K::Bilevel}, {K::Grey, K::Grey},   {K::Palette, K::Palette},
                                             {K::Colour, K::Colour},   {K::Bilevel, K::Colour}};
  add("tiff", img::kFormatTiff, "tif", pages);
  add("dcx", img::kFormatDcx, "dcx", pages);
  add("pdf", img::kFormatPdf, "pdf", {{K::Bilevel, K::Bilevel}, {K::Grey}, {K::Colour, K::Colour}, {K::Bilevel, K::Colour}});
  add("bmp", img::kFormatBmp, "bmp", every);
  add("png", img::kFormatPng, "png", every);
  add("pcx", img::kFormatPcx, "pcx", every);
  add("rle", img::kFormatRle, "rle", every);
  add("eps", img::kFormatEps, "eps", every);
  add("tga", img::kFormatTga, "tga", {{K::Grey}, {K::Palette}, {K::Colour}});
  add("jpeg", img::kFormatJpeg, "jpg", {{K::Grey}, {K::Colour}});
  add("ppm", img::kFormatPpm, "ppm", {{K::Colour}});
  add("pgm", img::kFormatPgm, "pgm", {{K::Grey}});
  add("pbm", img::kFormatPbm, "pbm", {{K::Bilevel}});
  add("cals", img::kFormatCals, "cal", {{K::Bilevel}});
  add("ico", img::kFormatIco, "ico", {{K::Colour}});

  // Files of other tools, of what the program reads but never writes: every kind of TIFF page on
  // page 1 and on page 2 (each kind followed by the next), ...
  const std::vector<TiffKind> k = tiffKinds();
  for (std::size_t i = 0; i < k.size(); ++i) {
    const TiffKind& a = k[i];
    const TiffKind& b = k[(i + 1) % k.size()];
    out.push_back({"tifflib", img::kFormatTiff, "tif", {}, [a, b] { return tiffFile({a.spec, b.spec}); }, {a.page, b.page}});
  }
  // ... 16-bit samples stored most significant byte first, after a fax page ...
  const TiffKind fax{{"fax"}, {.what = "group 4", .width = kW, .height = kH, .bitsPerSample = 1, .samplesPerPixel = 1,
                               .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_CCITTFAX4}};
  out.push_back({"tifflibbig", img::kFormatTiff, "tif", {}, [a = fax.spec, b = k[0].spec] { return tiffFile({a, b}, true); },
                 {fax.page, k[0].page}});
  // ... a TIFF of one JPEG page, which a format of one page takes whole ...
  out.push_back({"tifflib", img::kFormatTiff, "tif", {}, [s = k[4].spec] { return tiffFile({s}); }, {k[4].page}});
  // ... and files of one page with samples of 16 bits, transparency or CMYK colours.
  auto tool = [&](const char* name, int16_t format, const char* ext, std::function<std::vector<uint8_t>()> make, ToolPage page) {
    out.push_back({name, format, ext, {}, std::move(make), {page}});
  };
  tool("pnglib", img::kFormatPng, "png", [] { return testsupport::deepPng(kW, kH); }, {"deep_colour", img::kExtraDeepSamples});
  tool("pnglib", img::kFormatPng, "png", [] { return testsupport::alphaPng(kW, kH); }, {"rgba", img::kExtraTransparency});
  tool("pnglib", img::kFormatPng, "png", [] { return testsupport::greyAlphaPng(kW, kH); }, {"grey_alpha", img::kExtraTransparency});
  tool("pgmbytes", img::kFormatPgm, "pgm", [] { return testsupport::deepPnm(kW, kH, 1); }, {"deep_grey", img::kExtraDeepSamples});
  tool("ppmbytes", img::kFormatPpm, "ppm", [] { return testsupport::deepPnm(kW, kH, 3); }, {"deep_colour", img::kExtraDeepSamples});
  tool("bmpbytes", img::kFormatBmp, "bmp", [] { return testsupport::alphaBmpV5(kW, kH); }, {"v5_alpha", img::kExtraTransparency});
  tool("tgabytes", img::kFormatTga, "tga", [] { return testsupport::alphaTga(kW, kH); }, {"alpha", img::kExtraTransparency});
  tool("jpeggm", img::kFormatJpeg, "jpg", [] { return testsupport::cmykJpeg(kW, kH); }, {"cmyk", img::kExtraCmyk, true});
  // Files that hold more than the program reads of them, and what files hold beside their pixels.
  tool("pdfletter", img::kFormatPdf, "pdf", letterPdf, {"text_pages", 0, true});
  tool("icosizes", img::kFormatIco, "ico", iconOfSizes, {"three_sizes"});
  tool("jpegcamera", img::kFormatJpeg, "jpg", cameraJpeg, {"exif", img::kExtraExif, true});
  tool("jpegqt", img::kFormatJpeg, "jpg", [] { return describedByQt("jpg"); }, {"profile_comment", img::kExtraIcc | img::kExtraComment, true});
  tool("pngqt", img::kFormatPng, "png", [] { return describedByQt("png"); }, {"profile_comment", img::kExtraIcc | img::kExtraComment});
  return out;
}

std::string nameOf(const Source& s) {
  std::string n = s.name;
  for (const ToolPage& p : s.toolPages) n += std::string("_") + p.what;
  for (PixelKind k : s.kinds)
    n += k == PixelKind::Bilevel ? "_bw" : k == PixelKind::Grey ? "_grey" : k == PixelKind::Palette ? "_palette" : "_colour";
  return n;
}

void PrintTo(const Source& s, std::ostream* os) { *os << nameOf(s); }

// A picture stored approximately is close to the page: greys and colour well, sharp edges of few
// colours less so.
::testing::AssertionResult closeTo(const Bitmap& page, const Bitmap& approximated) {
  const PixelKind kind = img::pixelKindOf(page);
  const double bound = kind == PixelKind::Grey || kind == PixelKind::Colour ? 30.0 : 20.0;
  const double got = imgtest::psnr(page, approximated);
  if (got >= bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " dB, less than " << bound;
}

// What a stored TIFF page holds beyond 8-bit pictures, as its tags say.
img::StoredExtras extrasOf(const testsupport::TiffPageSeen& t) {
  return static_cast<img::StoredExtras>((t.bitsPerSample > 8 ? img::kExtraDeepSamples : 0) |
                                        (t.extraSamples > 0 ? img::kExtraTransparency : 0) |
                                        (t.photometric == PHOTOMETRIC_SEPARATED ? img::kExtraCmyk : 0));
}

// A page of a written file as a decoder apart from the program's sees it: the TIFF library for TIFF
// files, Qt's reader for PNG, BMP, JPEG and the any-maps; nothing for the formats neither reads.
struct SecondView {
  bool read = false;
  Bitmap picture;  // colour at 24 bits
  img::StoredExtras extras = 0;
  bool approximate = false;  // stored as JPEG data
  testsupport::TiffPageSeen tiff;
};

SecondView secondView(const QString& path, int page, const img::FormatEntry& format) {
  SecondView v;
  if (format.code() == img::kFormatTiff) {
    v.tiff = testsupport::seeTiffPage(path, page);
    const QImage decoded = v.tiff.picture();
    v.read = !decoded.isNull();
    if (!v.read) return v;
    v.picture = Bitmap::fromQImage(decoded);
    v.extras = extrasOf(v.tiff);
    v.approximate = v.tiff.compression == COMPRESSION_JPEG;
    return v;
  }
  const int16_t c = format.code();
  if (page != 1 || (c != img::kFormatPng && c != img::kFormatBmp && c != img::kFormatJpeg && c != img::kFormatPpm &&
                    c != img::kFormatPgm && c != img::kFormatPbm))
    return v;
  const testsupport::QtSeen seen = testsupport::seeWithQt(path);
  v.read = !seen.picture.isNull();
  if (!v.read) return v;
  v.picture = Bitmap::fromQImage(seen.picture.convertToFormat(QImage::Format_RGB32));
  v.extras = static_cast<img::StoredExtras>((seen.deep ? img::kExtraDeepSamples : 0) | (seen.seeThrough ? img::kExtraTransparency : 0) |
                                            (seen.profile ? img::kExtraIcc : 0) | (seen.text ? img::kExtraComment : 0));
  v.approximate = format.lossy;
  return v;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

bool asksToLoseBySavingOver(const QString& q) { return q.contains(QStringLiteral("saving over it loses")); }
bool asksToLoseColours(const QString& q) { return q.contains(QStringLiteral("would be lost")); }
bool asksToDeleteOriginal(const QString& q) { return q.contains(QStringLiteral("No keeps it.")); }
bool asksAboutALoss(const QString& q) { return asksToLoseBySavingOver(q) || asksToLoseColours(q) || asksToDeleteOriginal(q); }

// The window of the table: every question answered Yes, or those about a loss No; each question
// about a loss is looked at when it is asked, before it is answered.
struct TableView : testsupport::FakeView {
  bool refuseLosses = false;
  std::function<void(const QString&)> beforeLossAnswer;
  int ask(const QString& q, int buttons) override {
    if (!asksAboutALoss(q)) return FakeView::ask(q, buttons);
    if (beforeLossAnswer) beforeLossAnswer(q);
    questions << q;
    return refuseLosses ? rt::vbNo : rt::vbYes;
  }
};

enum class Command { Save, SaveAs, Convert };
enum class Edit { FirstPage, None };

class SaveTable : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    ws::clearWindowOpeners();
    session.setView([this]() -> ws::DocumentView* { return &view; });
    session.setLayerEngine(&engine);
    view.yesToAll = true;
  }
  void TearDown() override { ws::clearWindowOpeners(); }

  // The command as the user gives it, and, where it asked about a loss, once more with every such
  // question answered No.
  void runBoth(const Source& s, Command command, const img::FormatEntry* target, const std::string& label, Edit edit) {
    run(s, command, target, label, edit, false);
    if (lossAsked_) run(s, command, target, "no_" + label, edit, true);
  }

  // Writes the source into its own folder, opens it, rotates page 1 half a turn (or leaves every
  // page as it is) and runs the command.
  void run(const Source& s, Command command, const img::FormatEntry* target, const std::string& label, Edit edit, bool refuseLosses) {
    SCOPED_TRACE(label);
    lossAsked_ = false;
    const QString folder = dir.file(QString::fromStdString(label));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("doc.") + QString::fromLatin1(s.ext);
    const QString path = folder + QLatin1Char('/') + name;
    testsupport::writeFileBytes(path, original);
    session.open(path);
    ASSERT_EQ(session.pageCount(), s.pages());
    std::vector<Bitmap> held;
    for (int i = 0; i < session.pageCount(); ++i) {
      held.push_back(session.pages().picture(i));
      // The reader tells what each stored page holds beyond the picture, as the tool made it.
      EXPECT_EQ(session.pages().source(i).nature.extras, s.extras(i)) << "page " << i + 1;
    }
    if (edit == Edit::FirstPage) {
      view.picture = img::rotate90(view.picture, 2);
      held[0] = view.picture;
      session.markModified();
    }
    view.questions.clear();
    view.errors.clear();
    view.refuseLosses = refuseLosses;
    // A question about a loss comes before anything is written: the original alone, as it was.
    view.beforeLossAnswer = [&](const QString&) {
      EXPECT_EQ(filesIn(folder), QStringList(name));
      EXPECT_EQ(fileBytes(path), original);
    };
    bool ok = false;
    QString expectedPath;
    switch (command) {
      case Command::Save:
        ok = session.save();
        expectedPath = img::isReadOnlyCode(s.format) ? ws::withExtension(path, QStringLiteral("tif")) : path;
        break;
      case Command::SaveAs:
        view.savePath = expectedPath = folder + QStringLiteral("/out.") + target->extension();
        ok = session.saveAs();
        break;
      case Command::Convert:
        expectedPath = ws::withExtension(path, target->extension());
        ok = session.convert(expectedPath, target->code(), session.state().saveOptions, false);
        break;
    }
    view.beforeLossAnswer = nullptr;
    const bool overAsked = std::any_of(view.questions.begin(), view.questions.end(), asksToLoseBySavingOver);
    const bool coloursAsked = std::any_of(view.questions.begin(), view.questions.end(), asksToLoseColours);
    const bool deleteAsked = std::any_of(view.questions.begin(), view.questions.end(), asksToDeleteOriginal);
    lossAsked_ = overAsked || coloursAsked || deleteAsked;

    if (refuseLosses) {
      if (overAsked || coloursAsked) {
        // No to a loss: nothing written, the document as it was.
        EXPECT_FALSE(ok);
        EXPECT_EQ(filesIn(folder), QStringList(name));
        EXPECT_TRUE(session.state().docModified || edit == Edit::None);
      } else {
        // No to deleting the original: it stays beside the file written.
        ASSERT_TRUE(ok) << view.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(QFile::exists(session.state().path));
        EXPECT_NE(session.state().path, path);
      }
      EXPECT_EQ(fileBytes(path), original);
      session.close(true);
      return;
    }

    ASSERT_TRUE(ok) << view.errors.join(QLatin1Char('\n')).toStdString();
    const QString out = session.state().path;
    // A page count that does not suit the extension was answered by taking the one that does.
    for (const QString& q : view.questions)
      if (q.contains(QStringLiteral("change the file extension to ")))
        expectedPath = ws::withExtension(expectedPath, q.section(QStringLiteral("extension to "), 1).chopped(1));
    EXPECT_EQ(out.toStdString(), expectedPath.toStdString());
    // A format read but not written is left as it was; a TIFF of its name is beside it.
    if (command == Command::Save && img::isReadOnlyCode(s.format)) {
      EXPECT_EQ(fileBytes(path), original);
    }

    const int pages = static_cast<int>(held.size());
    const bool droppedAsked = view.questions.contains(ws::fnDropPagesQuestion());
    const img::FormatEntry* wrote = img::formatEntry(img::readFilePage(out, 1).format);
    const int16_t code = command == Command::Save ? img::saveFormatFor(s.format, pages) : img::saveFormatFor(target->code(), pages);
    EXPECT_EQ(wrote, img::formatEntry(code));
    ASSERT_TRUE(wrote);
    // Pages go only after the question, and only when the format holds one.
    EXPECT_EQ(droppedAsked, pages > 1 && wrote->maxPages == 1);
    EXPECT_EQ(img::filePageCount(out), droppedAsked ? 1 : pages);
    // No needless question: colours are asked about only for a format that cannot keep them.
    if (coloursAsked) {
      EXPECT_FALSE(wrote->keeps & img::kinds(img::pixelKindOf(held[0])));
    }
    const bool keepsDepth = wrote->code() == img::kFormatTiff || wrote->code() == img::kFormatPng ||
                            wrote->code() == img::kFormatBmp || wrote->holdsPages();
    const bool intoTiff = wrote->code() == img::kFormatTiff;
    // What the original held that is not in what was written: what its stored pages held beyond
    // the pictures, the pictures' pixels, or pixels stored approximately that are now approximated
    // once more.
    bool extrasLost = false, changed = false, reencoded = false;
    for (int i = 0; i < img::filePageCount(out); ++i) {
      SCOPED_TRACE(i + 1);
      const std::size_t at = static_cast<std::size_t>(i);
      const img::Decoded page = img::readFilePage(out, i + 1);
      // A page the user did not change goes over as it was stored: a TIFF page into a TIFF file, a
      // file of one page saved as its own format with no options chosen.
      const bool unchanged = !(edit == Edit::FirstPage && i == 0);
      const bool copied = unchanged && ((s.format == img::kFormatTiff && intoTiff) ||
                                        (command == Command::SaveAs && wrote == img::formatEntry(s.format) && wrote->maxPages == 1));
      const bool approximate = !copied && (wrote->lossy || page.format == img::kFormatTiffJpeg);
      // The program's own reading.
      if (approximate) {
        EXPECT_TRUE(closeTo(held[at], page.bitmap));
      } else if (!coloursAsked) {
        EXPECT_TRUE(imgtest::samePixels(held[at], page.bitmap));
        if (keepsDepth) {
          EXPECT_EQ(page.bitmap.bitsPerPixel(), held[at].bitsPerPixel());
        }
      }
      // A fax compression holds black and white only.
      if (intoTiff && (page.format == img::kFormatTiffG4 || page.format == img::kFormatTiffG3 ||
                       page.format == img::kFormatTiffCcittRle || page.format == img::kFormatTiffG3_2D)) {
        EXPECT_EQ(img::pixelKindOf(page.bitmap), PixelKind::Bilevel);
      }

      // A decoder apart from the program's.
      const SecondView seen = secondView(out, i + 1, *wrote);
      if (intoTiff) {
        EXPECT_TRUE(seen.read);
      }
      img::StoredExtras kept = seen.read ? seen.extras : page.extras;
      bool exact = true;
      if (copied && intoTiff) {
        const ::testing::AssertionResult same = testsupport::sameStoredPage(seen.tiff, sourceTiff_.at(at));
        EXPECT_TRUE(same);
        exact = same;
      } else if (copied) {
        EXPECT_EQ(fileBytes(out), original);
        // Qt does not tell CMYK data from colour: the bytes tell it all.
        kept = s.extras(i);
        exact = fileBytes(out) == original;
      } else {
        const Bitmap& second = seen.read ? seen.picture : page.bitmap;
        exact = imgtest::samePixels(held[at], second);
        if (seen.read && seen.approximate) {
          EXPECT_TRUE(closeTo(held[at], seen.picture));
        } else if (seen.read && !coloursAsked) {
          EXPECT_TRUE(exact);
        }
      }
      extrasLost = extrasLost || (s.extras(i) & ~kept) != 0;
      if (approximate && s.lossy(i)) {
        reencoded = true;
      } else if (approximate || !exact) {
        changed = true;
      }
    }
    // A command that wrote over the original and lost what it held asked first (a page stored
    // approximately is written so again, as its file was); one that deleted it asked unless the new
    // file holds every pixel exactly. A question about a loss is asked only where something is lost.
    const bool lostOver = extrasLost || changed;
    const bool lostDeleting = lostOver || reencoded;
    const bool replaced = out == path;
    const bool deleted = !QFile::exists(path);
    if (lostOver && replaced) {
      EXPECT_TRUE(overAsked || coloursAsked);
    }
    if (lostDeleting && deleted) {
      EXPECT_TRUE(deleteAsked);
    }
    if (overAsked) {
      EXPECT_TRUE(lostOver);
    }
    if (deleteAsked) {
      EXPECT_TRUE(lostDeleting);
    }
    // A file read only in part is never taken away or written over: it stays as it was beside what
    // was written.
    if (img::formatEntry(s.format)->unread) {
      EXPECT_FALSE(deleted);
      EXPECT_EQ(fileBytes(path), original);
    }
    // The page view shows what the file holds.
    EXPECT_TRUE(imgtest::samePixels(view.picture, img::readFilePage(out, session.state().currentPage + 1).bitmap));
    EXPECT_FALSE(session.state().docModified);
    session.close(true);
  }

  testsupport::TempDir dir;
  ws::DocumentState state;
  ws::DocumentSession session{state};
  TableView view;
  testsupport::FakeEngine engine;
  QByteArray original;  // the source file
  std::vector<testsupport::TiffPageSeen> sourceTiff_;  // its pages as the TIFF library sees them
  bool lossAsked_ = false;
};

TEST_P(SaveTable, EverySaveKeepsEveryPixelOrAsksFirst) {
  const Source& s = GetParam();
  const std::vector<uint8_t> bytes = fileOf(s);
  if (bytes.empty()) GTEST_SKIP() << "the tool that makes this file is not installed";
  original = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  if (s.format == img::kFormatTiff) {
    const QString reference = dir.file(QStringLiteral("source.tif"));
    testsupport::writeFileBytes(reference, original);
    for (int i = 0; i < s.pages(); ++i) sourceTiff_.push_back(testsupport::seeTiffPage(reference, i + 1));
  }
  runBoth(s, Command::Save, nullptr, "save", Edit::FirstPage);
  for (const img::FormatEntry* t : img::writtenFormats()) {
    runBoth(s, Command::SaveAs, t, std::string("saveas_") + t->name, Edit::FirstPage);
    // The convert dialog offers DCX only to a document of several pages.
    if (t->code() != img::kFormatDcx || s.pages() > 1) runBoth(s, Command::Convert, t, std::string("convert_") + t->name, Edit::FirstPage);
  }
  // A file of another tool left as it is, saved as and converted to its own format and TIFF: every
  // page it can take goes over as stored.
  if (s.make) {
    for (const img::FormatEntry* t : {img::formatEntry(s.format), img::formatEntry(img::kFormatTiff)}) {
      if (!t->written()) continue;
      runBoth(s, Command::SaveAs, t, std::string("untouched_saveas_") + t->name, Edit::None);
      runBoth(s, Command::Convert, t, std::string("untouched_convert_") + t->name, Edit::None);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveTable, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source>& i) { return nameOf(i.param); });

}  // namespace
