// PDF files written here around group 4 data and JPEG files our writers made: each such image is a
// page in file order; other content is passed over, and what cannot be read says so.
#include "controls/imaging/codec.h"
#include "controls/imaging/held_file.h"
#include "runtime/errors.h"
#include "tests/controls/imaging/fixtures.h"
#include "tests/support/foreign_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>

using namespace img;
using imgtest::g4Strip;
using imgtest::pattern;
using imgtest::samePixels;
using imgtest::savedBytes;
using testsupport::document;
using testsupport::Object;
using testsupport::pdfFile;
using testsupport::plain;

namespace {

Bitmap faxPage() { return pattern(203, 61, 1); }

// Builds a 1-bit grey image object of 203 by 61 pixels, the size of faxPage, with the given filter
// and parameter text put into its dictionary and the given bytes as its data.
Object faxImage(const std::string& parms, const std::vector<uint8_t>& g4) {
  return {"<< /Type /XObject /Subtype /Image /Width 203 /Height 61 /ColorSpace /DeviceGray /BitsPerComponent 1 " + parms +
              " /Length {LEN} >>",
          g4};
}


// Swapping the two palette entries of a 1-bit picture turns black and white round while every
// pixel keeps its index; the cases with BlackIs1 or an inverted Decode are checked against this
// picture.
Bitmap negativeOf(Bitmap b) {
  std::swap(b.palette()[0], b.palette()[1]);
  return b;
}

// Returns the error number that decoding the page throws, or 0 when the page decodes; every error
// must also carry a description.
int errorOf(std::span<const uint8_t> data, int32_t page = 1) {
  try {
    (void)decodeMemory(data, page);
  } catch (const rt::RuntimeError& e) {
    EXPECT_FALSE(e.Description().isEmpty());
    return e.Number();
  }
  return 0;
}

// K -1 selects group 4 coding in a CCITTFaxDecode filter; Columns and Rows match faxPage's 203 by
// 61.
const std::string kG4 = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 203 /Rows 61 >>";

}  // namespace

// The content stream holds text that looks like the start of a JPEG image object, and the 2 by 2
// Flate image is not counted either, so only the JPEG and the fax count: page 1 is the JPEG, page
// 2 the fax, and page 3 is kErrBadPage.
TEST(Pdf, ImagesArePagesInFileOrder) {
  const Bitmap fax = faxPage();
  const auto jpeg = savedBytes(imgtest::smoothPattern(40, 30), kFormatJpeg);
  const std::string contents = "q 203 0 0 61 0 0 cm /Im1 Do Q (7 0 obj << /Subtype /Image /Filter /DCTDecode >> stream\n";
  const auto pdf = pdfFile(document({
      {"<< /Length {LEN} >>", std::vector<uint8_t>(contents.begin(), contents.end())},
      {"<< /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode /Length {LEN} >>",
       {1, 2, 3}},
      {"<< /Subtype /Image /Width 40 /Height 30 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode /Length {LEN} >>",
       jpeg},
      faxImage(kG4, g4Strip(fax)),
  }));
  EXPECT_EQ(pageCountMemory(pdf), 2);
  const Decoded first = decodeMemory(pdf, 1);
  EXPECT_EQ(first.format, kFormatPdf);
  EXPECT_TRUE(samePixels(first.bitmap, decodeJpeg(jpeg)));
  const Decoded second = decodeMemory(pdf, 2);
  EXPECT_EQ(second.bitmap.bitsPerPixel(), 1);
  EXPECT_TRUE(samePixels(second.bitmap, fax));
  EXPECT_EQ(errorOf(pdf, 3), kErrBadPage);

  // Asked about page 2, fileInfoOf gives the fax page's width, 203, not the JPEG's 40.
  const FileInfo i = imgtest::fileInfoOf(pdf, QStringLiteral("scan.pdf"), 2);
  EXPECT_EQ(i.format, kFormatPdf);
  EXPECT_EQ(i.pages, 2);
  EXPECT_EQ(i.width, 203);
}

// Opening a PDF, or telling what one of its pages is, reads the file once: its page count comes
// from the bytes its page was decoded from.
TEST(Pdf, AFileIsReadOnceToOpenItOrTellOfAPage) {
  const Bitmap fax = faxPage();
  const auto pdf = pdfFile(document({faxImage(kG4, g4Strip(fax)), faxImage(kG4, g4Strip(negativeOf(fax)))}));
  testsupport::TempDir dir;
  const QString path = dir.file(QStringLiteral("scan.pdf"));
  testsupport::writeFileBytes(path, QByteArray(reinterpret_cast<const char*>(pdf.data()), static_cast<qsizetype>(pdf.size())));
  // Each check takes the difference of the thread's whole-read counter around one call and expects
  // exactly 1.
  uint64_t before = wholeReadsOnThisThread();
  const OpenedFile opened = openDocumentFile(path);
  EXPECT_EQ(wholeReadsOnThisThread() - before, 1u);
  EXPECT_EQ(opened.pages, 2);
  EXPECT_TRUE(samePixels(opened.first.bitmap, fax));
  before = wholeReadsOnThisThread();
  const FileInfo info = fileInfo(path, 2);
  EXPECT_EQ(wholeReadsOnThisThread() - before, 1u);
  EXPECT_EQ(info.pages, 2);
}

TEST(Pdf, FaxParametersAndLengths) {
  const Bitmap fax = faxPage();
  const auto g4 = g4Strip(fax);
  ASSERT_FALSE(g4.empty());
  struct Case {
    std::vector<Object> objects;
    bool negative;
    const char* what;
  };
  // BlackIs1 true makes the page the negative; an inverted Decode added to it turns it back, so
  // "black is 1, decode turned round" expects the plain page. Without Rows or Columns, the image's
  // Height and Width fill in. A Length given by reference, one that runs past the end, or one
  // naming an object that is not there must all still give the page.
  const std::vector<Case> cases = {
      {{faxImage(kG4, g4)}, false, "plain"},
      {{faxImage("/Filter [/CCITTFaxDecode] /DecodeParms [<< /K -1 /Columns 203 /BlackIs1 true >>]", g4)}, true,
       "arrays, rows from the height, black is 1"},
      {{faxImage("/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 203 /BlackIs1 true >> /Decode [1 0]", g4)}, false,
       "black is 1, decode turned round"},
      {{faxImage("/Filter /CCITTFaxDecode /DecodeParms << /K -1 >> /Decode [1.0 0.0]", g4)}, true,
       "columns from the width, real decode"},
      {{{"<< /Subtype /Image /Width 203 /Height 61 " + kG4 + " /Length 5 0 R >>", g4}, plain(std::to_string(g4.size()))},
       false, "length elsewhere"},
      {{{"<< /Subtype /Image /Width 203 /Height 61 " + kG4 + " /Length 99999999 >>", g4}}, false, "length past the end"},
      {{{"<< /Subtype /Image /Width 203 /Height 61 " + kG4 + " /Length 9 0 R >>", g4}}, false, "length object missing"},
  };
  // Every case must decode; a thrown error becomes a failure that carries its text, so the
  // remaining cases still run.
  for (const Case& c : cases) {
    const auto pdf = pdfFile(document(c.objects));
    try {
      EXPECT_TRUE(samePixels(decodeMemory(pdf, 1).bitmap, c.negative ? negativeOf(fax) : fax)) << c.what;
    } catch (const rt::RuntimeError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

TEST(Pdf, WhatCannotBeReadSaysSo) {
  const auto g4 = g4Strip(faxPage());
  // Opens 200 dictionaries, one inside another, and closes none; such an object is expected to be
  // refused as unsupported, not as damaged.
  std::string deep = "<< /Subtype /Image /A ";
  for (int i = 0; i < 200; ++i) deep += "<< /B ";
  struct Case {
    std::vector<uint8_t> pdf;
    int error;
    const char* what;
  };
  // K 0 means group 3, which is refused. A width of 0 or 999999999 columns counts as damage. At
  // 131072 by 131072 the bitmap would need 2^34 bits, which is 2 GiB, and this is expected to be
  // refused as damaged.
  const std::vector<Case> cases = {
      {pdfFile({}), kErrUnsupported, "no objects"},
      {pdfFile(document({})), kErrUnsupported, "no images"},
      {pdfFile(document({faxImage("/Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns 203 >>", g4)})), kErrUnsupported,
       "group 3"},
      {pdfFile(document({faxImage(kG4, g4)}), "<< /Root 1 0 R /Encrypt 9 0 R >>"), kErrUnsupported, "encrypted"},
      {pdfFile(document({{"<< /Subtype /Image /Width 0 /Height 61 /Filter /CCITTFaxDecode /DecodeParms << /K -1 >> >>", g4}})),
       kErrDamaged, "no width"},
      {pdfFile(document({faxImage("/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 999999999 >>", g4)})), kErrDamaged,
       "absurd width"},
      {pdfFile(document({faxImage("/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 131072 /Rows 131072 >>", g4)})),
       kErrDamaged, "above the memory cap"},
      {pdfFile(document({plain(deep)})), kErrUnsupported, "nested too deeply"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.pdf), c.error) << c.what;

  // An image stream that never ends, and every cut of a good file: an error or the page, nothing more.
  const auto open = pdfFile(document({faxImage(kG4, g4)}));
  // Leaving out the last 60 bytes cuts the file inside the image data, and that must be reported
  // as damage.
  EXPECT_EQ(errorOf(std::span(open).first(open.size() - 60)), kErrDamaged) << "cut in the data";
  // Every 11th cut, starting from an empty file, must either throw or give the full 203-pixel-wide
  // page; any other outcome fails.
  for (std::size_t n = 0; n < open.size(); n += 11) {
    try {
      const Decoded d = decodeMemory(std::span(open).first(n), 1);
      EXPECT_EQ(d.bitmap.width(), 203) << n;
    } catch (const rt::RuntimeError&) {
    }
  }
}

// A picture of a PDF that cannot be read makes the PDF damaged: the message names the PDF, never the
// kind of data inside it as if that were the file.
TEST(Pdf, APictureThatCannotBeReadIsDamageToThePdf) {
  const auto jpeg = savedBytes(imgtest::smoothPattern(40, 30), kFormatJpeg);
  // The first 40 bytes of a good JPEG, so the data begins as JPEG but ends early.
  const std::vector<uint8_t> garbled(jpeg.begin(), jpeg.begin() + 40);
  auto jpegImage = [](const std::vector<uint8_t>& data) {
    return Object{"<< /Subtype /Image /Width 40 /Height 30 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode "
                  "/Length {LEN} >>",
                  data};
  };
  // Many pictures, each without data.
  std::vector<Object> empties(2000, jpegImage({}));
  struct Case {
    std::vector<Object> objects;
    const char* what;
  };
  // Each case is expected to fail with kErrDamaged, including a file of 2,000 image objects that
  // are all empty.
  const std::vector<Case> cases = {
      {{jpegImage({})}, "a JPEG picture without data"},
      {empties, "2,000 JPEG pictures without data"},
      {{jpegImage(garbled)}, "a JPEG picture cut short"},
      {{faxImage(kG4, {})}, "a fax picture without data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("scan.pdf"));
    // The PDF is written to a file and read by path, so the error can be checked for the PDF's
    // path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const auto pdf = pdfFile(document(c.objects));
    f.write(reinterpret_cast<const char*>(pdf.data()), static_cast<qint64>(pdf.size()));
    f.close();
    try {
      (void)readFilePage(path, 1);
      ADD_FAILURE() << "read";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(e.Number(), kErrDamaged);
      // The message must begin by naming the PDF file and calling it damaged, not the JPEG or fax
      // data inside it.
      EXPECT_TRUE(e.Description().startsWith(QStringLiteral("The PDF file ") + path + QStringLiteral(" is damaged"))) << e.what();
    }
  }
}
