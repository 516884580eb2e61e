// Writes small valid files of every format into <dir>/<target>/ as starting points for the fuzzers.
#include "controls/imaging/codec.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <tiffio.h>
#include <filesystem>
#include <fstream>
#include <string>

using namespace img;

namespace {
// At 24 bits each pixel's colour comes from x and y; otherwise it gets the index (x + 3y) mod
// 2^bpp, so pattern(13, 6, 4) puts 11 at x 2, y 3, and at 1 bit the index alternates with x + y.
Bitmap pattern(int w, int h, int bpp) {
  Bitmap b(w, h, bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setIndex(x, y, bpp == 24 ? qRgb(x * 20, y * 30, (x + y) * 10) : static_cast<uint32_t>((x + y * 3) % (1 << bpp)));
  return b;
}
// Creates the folder and any missing parents, then writes the bytes under the name, replacing a
// file already there.
void put(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Gives an empty vector when the file cannot be opened, which put then writes out as an empty
// seed.
std::vector<uint8_t> fileBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return {a.begin(), a.end()};
}

// The one strip of a group 4 TIFF page: the data a CALS file or a PDF fax image carries.
std::vector<uint8_t> g4Strip(const Bitmap& b, const std::string& scratch) {
  // Writes b as a group 4 TIFF to the scratch path and reads back, through libtiff, the still
  // compressed bytes of strip 0. The result is empty unless the page has exactly one strip and
  // that read succeeds.
  SaveOptions o;
  o.format = kFormatTiffG4;
  writeFile(QString::fromStdString(scratch), b, o);
  std::vector<uint8_t> out;
  if (TIFF* t = TIFFOpen(scratch.c_str(), "r")) {
    if (TIFFNumberOfStrips(t) == 1) {
      out.resize(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
      if (TIFFReadRawStrip(t, 0, out.data(), static_cast<tmsize_t>(out.size())) < 0) out.clear();
    }
    TIFFClose(t);
  }
  return out;
}

void appendText(std::vector<uint8_t>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }

void putDocumentSeeds(const std::string& root) {
  const std::string scratch = root + "/scratch.tif";
  const Bitmap bw = pattern(40, 30, 1);
  // This 40 by 30 one-bit strip is shared by the CALS seed and the PDF's fax image, whose sizes
  // below repeat 40 and 30.
  const std::vector<uint8_t> strip = g4Strip(bw, scratch);

  // CALS: 2048 bytes of 128-byte text records, then the group 4 data.
  std::vector<uint8_t> cals(2048, ' ');
  // Each record is copied to the start of its own 128-byte slot, at offsets 0, 128, up to 512. The
  // rest of each slot and of the 2048 bytes stays spaces.
  const char* records[] = {"srcdocid: seed", "rtype: 1", "rorient: 000,270", "rpelcnt: 000040,000030", "rdensty: 0300"};
  for (int i = 0; i < 5; ++i) std::memcpy(cals.data() + i * 128, records[i], std::strlen(records[i]));
  cals.insert(cals.end(), strip.begin(), strip.end());
  put(root + "/cals", "g4", cals);

  // EPS: the binary header pointing at a PostScript section and a TIFF preview.
  SaveOptions o;
  o.format = kFormatTiff;
  writeFile(QString::fromStdString(scratch), pattern(9, 7, 8), o);
  const std::vector<uint8_t> tiff = fileBytes(scratch);
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 9 7\n";
  // Four lead bytes, six 32-bit little-endian fields and two more bytes make a 30-byte header. So
  // the PostScript starts at 30, and the TIFF starts at 30 plus the PostScript's length.
  std::vector<uint8_t> eps = {0xC5, 0xD0, 0xD3, 0xC6};
  auto u32 = [&eps](uint32_t v) { for (int i = 0; i < 4; ++i) eps.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  u32(30);
  u32(static_cast<uint32_t>(ps.size()));
  u32(0);
  u32(0);
  u32(static_cast<uint32_t>(30 + ps.size()));
  u32(static_cast<uint32_t>(tiff.size()));
  eps.push_back(0xFF);
  eps.push_back(0xFF);
  appendText(eps, ps);
  eps.insert(eps.end(), tiff.begin(), tiff.end());
  put(root + "/eps", "tiff", eps);

  // TIFF: one page per compression and depth worth reaching, and a two-page file.
  struct Kind { int16_t format; int bpp; const char* name; };
  const Kind kinds[] = {{kFormatTiff, 24, "none24"}, {kFormatTiffLzw, 8, "lzw8"}, {kFormatTiffPackBits, 4, "packbits4"},
                        {kFormatTiffG4, 1, "g4"}, {kFormatTiffG3, 1, "g3"}, {kFormatTiffDeflate, 24, "deflate24"},
                        {kFormatTiffJpeg, 24, "jpeg24"}};
  for (const Kind& k : kinds) {
    SaveOptions t;
    t.format = k.format;
    writeFile(QString::fromStdString(scratch), pattern(19, 11, k.bpp), t);
    put(root + "/tiff", k.name, fileBytes(scratch));
    std::remove(scratch.c_str());
  }
  SaveOptions two;
  two.format = kFormatTiff;
  two.tiffCompression = kTiffLzw;
  // Both pages, 7 by 5 at 8 bits and 9 by 3 at 24, go to the scratch path through one writer. The
  // file is read back only after commit.
  FileWriter pages(QString::fromStdString(scratch), two);
  pages.addPage(pattern(7, 5, 8), two);
  pages.addPage(pattern(9, 3, 24), two);
  pages.commit();
  put(root + "/tiff", "two-pages", fileBytes(scratch));

  // PDF: one fax image and one JPEG image.
  const std::vector<uint8_t> jpeg = encodeJpeg(pattern(8, 8, 24), SaveOptions{});
  std::vector<uint8_t> pdf;
  // /K -1 selects pure group 4 coding. /Length is the strip's byte count, so the stream ends where
  // the strip does.
  appendText(pdf, "%PDF-1.4\n1 0 obj\n<< /Type /XObject /Subtype /Image /Width 40 /Height 30 /BitsPerComponent 1 "
                  "/ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 40 /Rows 30 >> /Length " +
                      std::to_string(strip.size()) + " >>\nstream\n");
  pdf.insert(pdf.end(), strip.begin(), strip.end());
  appendText(pdf, "\nendstream\nendobj\n2 0 obj\n<< /Type /XObject /Subtype /Image /Width 8 /Height 8 "
                  "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode /Length " +
                      std::to_string(jpeg.size()) + " >>\nstream\n");
  pdf.insert(pdf.end(), jpeg.begin(), jpeg.end());
  appendText(pdf, "\nendstream\nendobj\ntrailer\n<< >>\n%%EOF\n");
  put(root + "/pdf", "two-images", pdf);
  std::remove(scratch.c_str());
}
// JPEG and PNG files holding what cameras and editors put beside the picture: the segments and
// chunks whose walk is the readers' own.
std::vector<uint8_t> jpegSegment(uint8_t marker, const std::string& payload) {
  // The big-endian length counts its own two bytes plus the payload, so "a note" gives 8, stored
  // as 0x00 0x08.
  const std::size_t length = payload.size() + 2;
  std::vector<uint8_t> s = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// The CRC-32 that PNG uses: it starts at all ones and is inverted at the end. The term 0u - (c &
// 1u) is all ones when the low bit is set, applying the reflected polynomial.
uint32_t crcOf(const uint8_t* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Big-endian data length, then the type and data, then the CRC over the type and data only, hence
// the start 4 bytes in. For example, tEXt's 13 bytes give the length bytes 0, 0, 0, 13.
std::vector<uint8_t> pngChunk(const std::string& type, const std::string& data) {
  std::vector<uint8_t> c;
  for (int i = 3; i >= 0; --i) c.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  appendText(c, type + data);
  const uint32_t crc = crcOf(c.data() + 4, c.size() - 4);
  for (int i = 3; i >= 0; --i) c.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return c;
}

void putMetadataSeeds(const std::string& root) {
  const std::vector<uint8_t> jpeg = encodeJpeg(pattern(13, 6, 24), SaveOptions{});
  put(root + "/jpeg", "plain", jpeg);
  // The first two bytes are the start-of-image marker, and the added segments follow them.
  // Explicit lengths are given because the strings hold zero bytes.
  std::vector<uint8_t> described(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& s : {jpegSegment(0xE1, std::string("Exif\0\0II*\0\x08\0\0\0\0\0", 14)),
                        jpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41)),
                        jpegSegment(0xE2, std::string("ICC_PROFILE\0\x01\x01profile", 21)),
                        jpegSegment(0xE2, std::string("MPF\0II*\0", 8)),
                        jpegSegment(0xED, std::string("Photoshop 3.0\0" "8BIM\x04\x04\0\0\0\0\0\x02\x1C\x02", 28)),
                        jpegSegment(0xFE, "a note")})
    described.insert(described.end(), s.begin(), s.end());
  described.insert(described.end(), jpeg.begin() + 2, jpeg.end());
  described.insert(described.end(), jpeg.begin(), jpeg.end());  // a second picture after the first
  put(root + "/jpeg", "described", described);

  const std::vector<uint8_t> png = encodePng(pattern(13, 6, 24), false);
  put(root + "/png", "plain", png);
  // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk, so the added chunks sit right
  // after IHDR, ahead of the image data.
  std::vector<uint8_t> noted(png.begin(), png.begin() + 33);
  for (const auto& c : {pngChunk("acTL", std::string("\0\0\0\x02\0\0\0\0", 8)), pngChunk("eXIf", std::string("II*\0\x08\0\0\0", 8)),
                        pngChunk("tEXt", std::string("Title\0Harbour", 13)), pngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0<x/>", 26)),
                        pngChunk("zTXt", std::string("Raw profile type iptc\0\0", 23))})
    noted.insert(noted.end(), c.begin(), c.end());
  noted.insert(noted.end(), png.begin() + 33, png.end());
  put(root + "/png", "noted", noted);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string root = argv[1];
  // Each depth gives seeds of 13 by 6 named by the depth, so every format is reached at 1, 4, 8
  // and 24 bits.
  for (int bpp : {1, 4, 8, 24}) {
    const std::string n = std::to_string(bpp);
    const Bitmap b = pattern(13, 6, bpp);
    const auto bmp = encodeBmp(b);
    put(root + "/bmp", n, bmp);
    // The BMP without its 14-byte file header.
    put(root + "/dib", n, std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));
    put(root + "/pcx", n, encodePcx(b));
    put(root + "/tga", n, encodeTga(b, false));
    put(root + "/tga", n + "rle", encodeTga(b, true));
    // The second page is always 5 by 3 at 8 bits, so the pages differ in size.
    put(root + "/dcx", n, encodeDcx({encodePcx(b), encodePcx(pattern(5, 3, 8))}));
    for (int16_t k : {kFormatPbm, kFormatPgm, kFormatPpm}) {
      put(root + "/pnm", n + "_" + std::to_string(k), encodePnm(b, k, false));
      put(root + "/pnm", n + "_" + std::to_string(k) + "a", encodePnm(b, k, true));
    }
    // An icon entry: the DIB with doubled height and a mask.
    std::vector<uint8_t> dib = toPackedDib(b);
    const uint32_t h2 = 12;
    // Bytes 8 to 11 of the packed header hold the height, which becomes 12 (twice the 6 rows),
    // little-endian.
    for (int i = 0; i < 4; ++i) dib[8 + i] = static_cast<uint8_t>(h2 >> (8 * i));
    for (int y = 0; y < 6; ++y) dib.insert(dib.end(), {0x10, 0, 0, 0});
    // A 22-byte prefix: the DIB's size fills only two bytes, so the DIB must stay under 65536
    // bytes. The final 22 is the offset where the DIB starts, right after the prefix.
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 13, 6, 0, 0, 1, 0, static_cast<uint8_t>(bpp), 0,
                                static_cast<uint8_t>(dib.size()), static_cast<uint8_t>(dib.size() >> 8), 0, 0, 22, 0, 0, 0};
    ico.insert(ico.end(), dib.begin(), dib.end());
    put(root + "/ico", n, ico);
  }
  putDocumentSeeds(root);
  putMetadataSeeds(root);
  return 0;
}
