// Every format the program reads, opened as a document of pages of each kind (black and white,
// greys, a palette of colours, colour, and both kinds in one document where the format holds
// pages), then saved in place, saved as each format written and converted to each: the file holds
// every page with every pixel as the document held it (close to it for JPEG), or the user was
// asked before anything was lost; and the page view shows what the file holds.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/fake_document.h"
#include "tests/support/foreign_files.h"
#include "tests/support/temp_dir.h"
#include "workspace/document/document_session.h"
#include "workspace/document/save_decision.h"
#include "workspace/window_openers.h"

#include <QDir>
#include <QFile>
#include <cmath>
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

struct Source {
  const char* name;
  int16_t format;
  const char* ext;
  std::vector<PixelKind> kinds;  // the kind of each page
};

std::vector<uint8_t> fileOf(const Source& s) {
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

std::vector<Source> sources() {
  using K = PixelKind;
  const std::vector<std::vector<K>> every = {{K::Bilevel}, {K::Grey}, {K::Palette}, {K::Colour}};
  std::vector<Source> out;
  auto add = [&](const char* name, int16_t format, const char* ext, std::vector<std::vector<K>> kinds) {
    for (auto& k : kinds) out.push_back({name, format, ext, k});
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
  return out;
}

std::string nameOf(const Source& s) {
  std::string n = s.name;
  for (PixelKind k : s.kinds)
    n += k == PixelKind::Bilevel ? "_bw" : k == PixelKind::Grey ? "_grey" : k == PixelKind::Palette ? "_palette" : "_colour";
  return n;
}

double psnr(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) sum += d * d;
    }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

enum class Command { Save, SaveAs, Convert };

class SaveTable : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    ws::clearWindowOpeners();
    session.setView([this]() -> ws::DocumentView* { return &view; });
    session.setLayerEngine(&engine);
    view.yesToAll = true;
  }
  void TearDown() override { ws::clearWindowOpeners(); }

  // Writes the source into its own folder, opens it and runs the command; false when the command
  // wrote nothing.
  void run(const Source& s, Command command, const img::FormatEntry* target, const std::string& label) {
    SCOPED_TRACE(label);
    const QString folder = dir.file(QString::fromStdString(label));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/doc.") + QString::fromLatin1(s.ext);
    const std::vector<uint8_t> bytes = fileOf(s);
    testsupport::writeFileBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    session.open(path);
    ASSERT_EQ(session.pageCount(), static_cast<int>(s.kinds.size()));
    std::vector<Bitmap> held;
    for (int i = 0; i < session.pageCount(); ++i) held.push_back(session.pages().picture(i));
    // An edit that changes nothing: every command writes.
    session.markModified();
    view.questions.clear();
    view.errors.clear();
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
    ASSERT_TRUE(ok) << view.errors.join(QLatin1Char('\n')).toStdString();
    const QString out = session.state().path;
    // A page count that does not suit the extension was answered by taking the one that does.
    for (const QString& q : view.questions)
      if (q.contains(QStringLiteral("change the file extension to ")))
        expectedPath = ws::withExtension(expectedPath, q.section(QStringLiteral("extension to "), 1).chopped(1));
    EXPECT_EQ(out.toStdString(), expectedPath.toStdString());
    // A format read but not written is left as it was; a TIFF of its name is beside it.
    if (command == Command::Save && img::isReadOnlyCode(s.format)) {
      EXPECT_EQ(fileBytes(path), QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }

    const int pages = static_cast<int>(held.size());
    const bool droppedAsked = view.questions.contains(ws::fnDropPagesQuestion());
    bool lossAsked = false;
    for (const QString& q : view.questions) lossAsked = lossAsked || q.contains(QStringLiteral("would be lost"));
    const img::FormatEntry* wrote = img::formatEntry(img::readFilePage(out, 1).format);
    const int16_t code = command == Command::Save ? img::saveFormatFor(s.format, pages) : img::saveFormatFor(target->code(), pages);
    EXPECT_EQ(wrote, img::formatEntry(code));
    ASSERT_TRUE(wrote);
    // Pages go only after the question, and only when the format holds one.
    EXPECT_EQ(droppedAsked, pages > 1 && wrote->maxPages == 1);
    EXPECT_EQ(img::filePageCount(out), droppedAsked ? 1 : pages);
    // No needless question: colours are asked about only for a format that cannot keep them.
    if (lossAsked) {
      EXPECT_FALSE(wrote->keeps & img::kinds(img::pixelKindOf(held[0])));
    }
    const bool keepsDepth = wrote->code() == img::kFormatTiff || wrote->code() == img::kFormatPng ||
                            wrote->code() == img::kFormatBmp || wrote->holdsPages();
    for (int i = 0; i < img::filePageCount(out); ++i) {
      SCOPED_TRACE(i + 1);
      const img::Decoded page = img::readFilePage(out, i + 1);
      if (wrote->lossy) {
        // Close to the page: greys and colour well, sharp edges of few colours less so.
        const PixelKind kind = img::pixelKindOf(held[static_cast<std::size_t>(i)]);
        const bool smooth = kind == PixelKind::Grey || kind == PixelKind::Colour;
        EXPECT_GE(psnr(held[static_cast<std::size_t>(i)], page.bitmap), smooth ? 30.0 : 20.0);
      } else if (!lossAsked) {
        EXPECT_TRUE(imgtest::samePixels(held[static_cast<std::size_t>(i)], page.bitmap));
        if (keepsDepth) {
          EXPECT_EQ(page.bitmap.bitsPerPixel(), held[static_cast<std::size_t>(i)].bitsPerPixel());
        }
      }
      // A fax compression holds black and white only.
      if (wrote->code() == img::kFormatTiff &&
          (page.format == img::kFormatTiffG4 || page.format == img::kFormatTiffG3 || page.format == img::kFormatTiffCcittRle ||
           page.format == img::kFormatTiffG3_2D)) {
        EXPECT_EQ(img::pixelKindOf(page.bitmap), PixelKind::Bilevel);
      }
    }
    // The page view shows what the file holds.
    EXPECT_TRUE(imgtest::samePixels(view.picture, img::readFilePage(out, session.state().currentPage + 1).bitmap));
    EXPECT_FALSE(session.state().docModified);
    session.close(true);
  }

  testsupport::TempDir dir;
  ws::DocumentState state;
  ws::DocumentSession session{state};
  testsupport::FakeView view;
  testsupport::FakeEngine engine;
};

TEST_P(SaveTable, EverySaveKeepsEveryPixelOrAsksFirst) {
  const Source& s = GetParam();
  run(s, Command::Save, nullptr, "save");
  for (const img::FormatEntry* t : img::writtenFormats()) {
    run(s, Command::SaveAs, t, std::string("saveas_") + t->name);
    // The convert dialog offers DCX only to a document of several pages.
    if (t->code() != img::kFormatDcx || s.kinds.size() > 1) run(s, Command::Convert, t, std::string("convert_") + t->name);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveTable, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source>& i) { return nameOf(i.param); });

}  // namespace
