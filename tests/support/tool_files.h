#pragma once
// Files of kinds the program reads but never writes itself, made without its writers: 16-bit
// any-maps, BMP v5 and TGA with an alpha channel (their bytes laid out here), PNG of 16-bit samples
// or with transparency (Qt's writer, the PNG library for grey with alpha), CMYK JPEG
// (GraphicsMagick, when it is installed). And what Qt's own reader sees in a file: a decoder apart
// from the program's.
#include "tests/support/temp_dir.h"

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <cstdint>
#include <png.h>
#include <vector>

namespace testsupport {

// A sample of 16 bits at (x, y) of channel c (pictures of up to 24 x 16): ramps whose low bytes
// differ from sample to sample, so that a page read or written at 8 bits shows it, smooth enough
// for JPEG.
inline uint16_t deepSample(int x, int y, int c) {
  const int ramp = c == 0 ? x * 2500 + y * 300 : c == 1 ? y * 3500 + x * 200 : 60000 - x * 2000 - y * 500;
  return static_cast<uint16_t>(ramp + (x * 7 + y * 13) % 61);
}
// An alpha that lets some pixels through: never 0 (every colour still shows), 255 on the top row.
inline uint8_t seeThrough(int x, int y) { return y == 0 ? 255 : static_cast<uint8_t>(60 + x * 5 + y * 4); }

inline void putLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Binary PGM (channels 1) or PPM (3) of 16-bit samples, most significant byte first.
inline std::vector<uint8_t> deepPnm(int w, int h, int channels) {
  const std::string head = (channels == 1 ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint16_t s = deepSample(x, y, c);
        v.push_back(static_cast<uint8_t>(s >> 8));
        v.push_back(static_cast<uint8_t>(s));
      }
  return v;
}

// A 32-bit BMP with a version 5 header whose bit fields name an alpha channel, rows bottom-up.
inline std::vector<uint8_t> alphaBmpV5(int w, int h) {
  const uint32_t pixels = static_cast<uint32_t>(w * h * 4), offset = 14 + 124;
  std::vector<uint8_t> v = {'B', 'M'};
  putLe(v, offset + pixels, 4);
  putLe(v, 0, 4);
  putLe(v, offset, 4);
  putLe(v, 124, 4);
  putLe(v, static_cast<uint32_t>(w), 4);
  putLe(v, static_cast<uint32_t>(h), 4);
  putLe(v, 1, 2);
  putLe(v, 32, 2);
  putLe(v, 3, 4);  // bit fields
  putLe(v, pixels, 4);
  putLe(v, 7874, 4);  // 200 dpi
  putLe(v, 7874, 4);
  putLe(v, 0, 4);
  putLe(v, 0, 4);
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) putLe(v, mask, 4);
  putLe(v, 0x73524742, 4);             // sRGB
  v.insert(v.end(), 36 + 12, 0);       // end points and gamma, unused for sRGB
  putLe(v, 4, 4);                      // intent: pictures
  for (int i = 0; i < 3; ++i) putLe(v, 0, 4);  // no profile, reserved
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      v.push_back(static_cast<uint8_t>(x * 10));
      v.push_back(static_cast<uint8_t>(y * 15));
      v.push_back(static_cast<uint8_t>(200 - x * 5));
      v.push_back(seeThrough(x, y));
    }
  return v;
}

// An uncompressed TGA of 32 bits, 8 of them alpha, rows top-down.
inline std::vector<uint8_t> alphaTga(int w, int h) {
  std::vector<uint8_t> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  putLe(v, static_cast<uint32_t>(w), 2);
  putLe(v, static_cast<uint32_t>(h), 2);
  v.push_back(32);
  v.push_back(0x28);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      v.push_back(static_cast<uint8_t>(x * 10));
      v.push_back(static_cast<uint8_t>(100 + y * 9));
      v.push_back(static_cast<uint8_t>(x * y / 2));
      v.push_back(seeThrough(x, y));
    }
  return v;
}

inline std::vector<uint8_t> pngBytes(const QImage& image) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("made.png"));
  if (!image.save(path, "PNG")) return {};
  const QByteArray b = fileBytes(path);
  return {b.begin(), b.end()};
}

// PNG of 16-bit colour samples, through Qt's writer.
inline std::vector<uint8_t> deepPng(int w, int h) {
  QImage image(w, h, QImage::Format_RGBX64);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor::fromRgba64(deepSample(x, y, 0), deepSample(x, y, 1), deepSample(x, y, 2)));
  return pngBytes(image);
}

// PNG of 8-bit colour with alpha, through Qt's writer.
inline std::vector<uint8_t> alphaPng(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgba(x * 10, y * 15, 90, seeThrough(x, y)));
  return pngBytes(image);
}

// PNG of grey with alpha, through the PNG library (Qt writes no such PNG).
inline std::vector<uint8_t> greyAlphaPng(int w, int h) {
  std::vector<uint8_t> samples;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      samples.push_back(static_cast<uint8_t>(x * 9 + y * 3));
      samples.push_back(seeThrough(x, y));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

inline QString graphicsMagick() { return QStandardPaths::findExecutable(QStringLiteral("gm")); }

// A CMYK JPEG that GraphicsMagick writes; empty when it is not installed or fails.
inline std::vector<uint8_t> cmykJpeg(int w, int h) {
  if (graphicsMagick().isEmpty()) return {};
  TempDir dir;
  const QString path = dir.file(QStringLiteral("cmyk.jpg"));
  QProcess p;
  p.start(graphicsMagick(), {QStringLiteral("convert"), QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h),
                             QStringLiteral("gradient:yellow-navy"), QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
                             QStringLiteral("-quality"), QStringLiteral("95"), path});
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  const QByteArray b = fileBytes(path);
  return {b.begin(), b.end()};
}

// A file as Qt's reader sees it; whether its samples are deeper than 8 bits and whether some pixel
// is less than opaque; whether it carries a colour profile and text (comments, a description).
struct QtSeen {
  QImage picture;  // null when Qt cannot read the file
  bool deep = false;
  bool seeThrough = false;
  bool profile = false;
  bool text = false;
};
inline QtSeen seeWithQt(const QString& path) {
  QtSeen s;
  QImageReader reader(path);
  s.picture = reader.read();
  if (s.picture.isNull()) return s;
  s.profile = s.picture.colorSpace().isValid();
  s.text = !s.picture.textKeys().isEmpty();
  const QImage::Format f = s.picture.format();
  s.deep = f == QImage::Format_RGBX64 || f == QImage::Format_RGBA64 || f == QImage::Format_RGBA64_Premultiplied ||
           f == QImage::Format_Grayscale16;
  if (s.picture.hasAlphaChannel()) {
    const QImage argb = s.picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height() && !s.seeThrough; ++y)
      for (int x = 0; x < argb.width() && !s.seeThrough; ++x) s.seeThrough = qAlpha(argb.pixel(x, y)) < 255;
  }
  return s;
}

}  // namespace testsupport
