// Imaging control against the libraries and tools underneath it. Each pair runs side by side:
//   OpenG4Thumbnails vs LibtiffDecodeG4 (goal: within 1.3 times) and vs GraphicsMagickThumbnails
//   (goal: at least 3 times faster); JpegDecode vs LibjpegDecode (within 1.2 times);
//   Repaint/zoom vs PlainCopy/zoom (within 3 times).
// Memory: bench_imaging --make-colour-tiff PATH PAGES, then --open-thumbs PATH prints the peak.
#include "controls/imaging/codec.h"
#include "controls/imaging/imaging_control.h"
#include "controls/imaging/page_thumb_loader.h"
#include "controls/imaging/pixel_ops.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <random>
#include <sys/resource.h>
#include <tiffio.h>

using namespace img;

namespace {

// A4 at 300 dpi (210 x 297 mm gives 2480 x 3508 pixels), matching the resolution set on both
// generated pages.
constexpr int kA4W = 2480, kA4H = 3508;

// The scratch folder shared by the G4 file and GraphicsMagick's output; mkpath succeeds when it
// already exists, so every call may create it.
QString workDir() {
  const QString d = QDir::temp().filePath(QStringLiteral("lumivex-bench"));
  QDir().mkpath(d);
  return d;
}

// A text-like bilevel page: lines of glyphs made of random 5 x 7 cells.
Bitmap textPage(unsigned seed) {
  // One bit per pixel with palette index 0 white and 1 black, so every bit set below draws ink.
  Bitmap b(kA4W, kA4H, 1);
  b.palette() = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
  b.resolutionX = b.resolutionY = 300;
  b.resolutionUnit = kUnitInch;
  std::mt19937 rng(seed);
  for (int line = 0; line < 55; ++line) {
    const int top = 200 + line * 56;
    int x = 200;
    while (x < kA4W - 260) {
      // A word of 2 to 9 glyphs, each 20 pixels wide on a 22-pixel advance; a glyph starts only
      // while x < 2250, so its right edge stays well inside the page.
      const int glyphs = 2 + static_cast<int>(rng() % 8);
      for (int g = 0; g < glyphs && x < kA4W - 230; ++g, x += 22) {
        const uint32_t bits = rng();
        for (int cy = 0; cy < 7; ++cy)
          for (int cx = 0; cx < 5; ++cx)
            if (bits >> ((cy * 5 + cx) % 32) & 1)
              for (int py = 0; py < 5; ++py) {
                uint8_t* r = b.row(top + cy * 5 + py);
                for (int px = 0; px < 4; ++px) {
                  const int xx = x + cx * 4 + px;
                  // Rows are packed leftmost pixel in the high bit: xx = 10 sets mask 0x20 in byte
                  // 1.
                  r[xx >> 3] |= static_cast<uint8_t>(0x80 >> (xx & 7));
                }
              }
      }
      // The gap between words, added to the 22-pixel advance.
      x += 30;
    }
  }
  return b;
}

// Three byte planes: the first ramps with x, the second with y, and the third alternates between
// 220 and 90..105 in 40-pixel squares. The seed is fixed, so every run draws the same page.
Bitmap colourPage() {
  Bitmap b(kA4W, kA4H, 24);
  b.resolutionX = b.resolutionY = 300;
  b.resolutionUnit = kUnitInch;
  std::mt19937 rng(7);
  for (int y = 0; y < kA4H; ++y) {
    uint8_t* r = b.row(y);
    for (int x = 0; x < kA4W; ++x) {
      r[x * 3] = static_cast<uint8_t>(x * 255 / kA4W);
      r[x * 3 + 1] = static_cast<uint8_t>(y * 255 / kA4H);
      r[x * 3 + 2] = static_cast<uint8_t>(((x / 40 + y / 40) & 1) ? 220 : 90 + (rng() & 15));
    }
  }
  return b;
}

// Built at most once per process and reused from disk when the file already exists, so later runs
// skip the encode.
const QString& g4File() {
  static const QString path = [] {
    const QString p = workDir() + QStringLiteral("/g4-100.tif");
    if (QFile::exists(p)) return p;
    SaveOptions o;
    o.format = kFormatTiff;
    o.tiffCompression = kTiffG4;
    std::vector<Bitmap> pages;
    // Ten distinct pages (seeds 1 to 10), cycled to 100 pages by i % 10 to keep generation cheap.
    for (unsigned i = 0; i < 10; ++i) pages.push_back(textPage(i + 1));
    FileWriter out(p, o);
    for (int i = 0; i < 100; ++i) out.addPage(pages[static_cast<std::size_t>(i % 10)], o);
    out.commit();
    return p;
  }();
  return path;
}

// A 6000 x 4000 picture encoded once into memory; both JPEG benchmarks decode these same bytes, so
// they compare like with like.
const std::vector<uint8_t>& jpegPhoto() {
  static const std::vector<uint8_t> bytes = [] {
    const int w = 6000, h = 4000;
    Bitmap b(w, h, 24);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
      uint8_t* r = b.row(y);
      for (int x = 0; x < w; ++x) {
        // Noise is 0..31, so the largest sums stay in a byte: 199 + 31 = 230 and 127 + 31 = 158.
        const int n = static_cast<int>(rng() & 31);
        r[x * 3] = static_cast<uint8_t>((x * 200 / w) + n);
        r[x * 3 + 1] = static_cast<uint8_t>((y * 200 / h) + n);
        r[x * 3 + 2] = static_cast<uint8_t>((((x ^ y) >> 5) & 0x7F) + n);
      }
    }
    SaveOptions o;
    o.jpegLuminance = o.jpegChrominance = 215;
    o.jpegSubSampling = 2;
    return encodeJpeg(b, o);
  }();
  return bytes;
}

// The longer side of a page's picture in the page strip at 96 dpi (97 x 122 pixels).
constexpr int kThumbSide = 122;

// The page strip's picture of every page of the file, made one by one as one of the strip's
// workers makes them: the page decoded reduced, then scaled to the strip's size.
std::vector<QImage> openThumbnails(const QString& path) {
  // Pages are numbered from 1 to n, each decoded reduced toward kThumbSide and then fitted into a
  // 122 x 122 box.
  const int32_t n = filePageCount(path);
  std::vector<QImage> thumbs;
  for (int32_t i = 1; i <= n; ++i) {
    const PageThumb t = makePageThumb(path, i, kThumbSide);
    thumbs.push_back(makeThumbnail(t.decoded.bitmap, kThumbSide, kThumbSide));
  }
  return thumbs;
}

void OpenG4Thumbnails(benchmark::State& state) {
  const QString path = g4File();
  std::size_t pages = 0;
  for (auto _ : state) {
    // thumbs.back() is read so the work cannot be dropped; pages reports the count from the last
    // iteration.
    const auto thumbs = openThumbnails(path);
    benchmark::DoNotOptimize(thumbs.back().width());
    pages = thumbs.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(OpenG4Thumbnails)->Unit(benchmark::kMillisecond);

void LibtiffDecodeG4(benchmark::State& state) {
  const QByteArray path = QFile::encodeName(g4File());
  std::vector<uint8_t> buf;
  for (auto _ : state) {
    // Every directory is visited, each strip decoded into one buffer resized to that directory's
    // strip size; the pixels are discarded.
    TIFF* t = TIFFOpen(path.constData(), "r");
    do {
      const tmsize_t strip = TIFFStripSize(t);
      buf.resize(static_cast<std::size_t>(strip));
      for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) TIFFReadEncodedStrip(t, s, buf.data(), strip);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(LibtiffDecodeG4)->Unit(benchmark::kMillisecond);

void GraphicsMagickThumbnails(benchmark::State& state) {
  const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
  if (gm.isEmpty()) {
    state.SkipWithError("gm not installed");
    return;
  }
  const QString out = workDir() + QStringLiteral("/gm-thumbs");
  QDir().mkpath(out);
  for (auto _ : state) {
    QProcess p;
    // +adjoin writes each page to its own numbered PNG; 97x122 is the strip's picture size.
    // Process start and PNG writing are inside the time.
    p.start(gm, {QStringLiteral("convert"), g4File(), QStringLiteral("-thumbnail"), QStringLiteral("97x122"),
                 QStringLiteral("+adjoin"), out + QStringLiteral("/t%03d.png")});
    p.waitForFinished(-1);
  }
}
// Each iteration is a whole process, so the count is fixed at 3.
BENCHMARK(GraphicsMagickThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);

void JpegDecode(benchmark::State& state) {
  const auto& bytes = jpegPhoto();
  for (auto _ : state) benchmark::DoNotOptimize(decodeJpeg(bytes).width());
}
BENCHMARK(JpegDecode)->Unit(benchmark::kMillisecond);

void LibjpegDecode(benchmark::State& state) {
  const auto& bytes = jpegPhoto();
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    // JCS_RGB asks libjpeg to convert to three bytes per pixel, like the control's 24-bit result.
    jpeg_start_decompress(&c);
    // A fresh picture buffer per decode, as any program that opens the file has.
    const std::size_t stride = static_cast<std::size_t>(c.output_width) * 3;
    auto* out = static_cast<uint8_t*>(std::malloc(stride * c.output_height));
    while (c.output_scanline < c.output_height) {
      // output_scanline counts the rows already read, so each row lands at its own offset in the
      // buffer.
      JSAMPROW row = out + stride * c.output_scanline;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}
BENCHMARK(LibjpegDecode)->Unit(benchmark::kMillisecond);

constexpr int kViewW = 1280, kViewH = 1024;

// Zoom in hundredths: 25, 100, 400. Second argument: bits per pixel of the page.
void Repaint(benchmark::State& state) {
  const double zoom = state.range(0) / 100.0;
  // One control kept for every Repaint run and never deleted; each run resizes it, loads a fresh
  // page and sets the zoom again.
  static ImagingControl* view = nullptr;
  if (!view) view = new ImagingControl;
  view->resize(kViewW, kViewH);
  view->setBitmap(state.range(1) == 1 ? textPage(1) : colourPage());
  view->SetZoom(static_cast<float>(zoom));
  // Relative moves, so the shown area is 300 units right and down from where setBitmap and SetZoom
  // left it.
  view->setScrollPosX(view->ScrollPosX() + 300);
  view->setScrollPosY(view->ScrollPosY() + 300);
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  // The view itself, as a repaint after scrolling draws it; its scroll bars repaint on their own.
  const auto flags = QWidget::RenderFlags(QWidget::DrawWindowBackground);
  view->render(&target, QPoint(), QRegion(), flags);  // the first paint builds the display cache
  for (auto _ : state) {
    // The view is unchanged between iterations, so this times repainting from the display cache
    // alone.
    view->render(&target, QPoint(), QRegion(), flags);
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(Repaint)->ArgsProduct({{25, 100, 400}, {1, 24}})->Unit(benchmark::kMicrosecond);

// The same after a scroll of one step each time: the enlarged view is built anew.
void ScrollRepaint(benchmark::State& state) {
  // A fresh control per run, with the first, untimed render below building its cache.
  ImagingControl view;
  view.resize(kViewW, kViewH);
  view.setBitmap(state.range(1) == 1 ? textPage(1) : colourPage());
  view.SetZoom(static_cast<float>(state.range(0) / 100.0));
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  const auto flags = QWidget::RenderFlags(QWidget::DrawWindowBackground);
  view.render(&target, QPoint(), QRegion(), flags);
  int step = 0;
  for (auto _ : state) {
    // ++step & 1 alternates 1, 0, 1, ..., giving rows 332, 300, 332, ...: every iteration moves 32
    // and the cache is rebuilt.
    view.setScrollPosY(300 + (++step & 1) * 32);
    view.render(&target, QPoint(), QRegion(), flags);
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(ScrollRepaint)->ArgsProduct({{25, 100, 400}, {1, 24}})->Unit(benchmark::kMicrosecond);

// A plain copy of the pixels the view shows, from a picture already in screen format.
void PlainCopy(benchmark::State& state) {
  const double zoom = state.range(0) / 100.0;
  // The visible part of the page: at zoom 0.25 this is 620 x 877; at 1 and 4 the whole 1280 x 1024
  // view.
  const int w = std::min(kViewW, static_cast<int>(kA4W * zoom)), h = std::min(kViewH, static_cast<int>(kA4H * zoom));
  // max keeps the picture at least 1 x 1 for any zoom.
  QImage source(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  source.fill(Qt::gray);
  QImage target(kViewW, kViewH, QImage::Format_RGB32);
  for (auto _ : state) {
    // Four bytes a pixel, row by row, into the view's top left, with no scaling or conversion.
    for (int y = 0; y < h; ++y) std::memcpy(target.scanLine(y), source.constScanLine(y), static_cast<std::size_t>(w) * 4);
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(PlainCopy)->ArgsProduct({{25, 100, 400}, {1, 24}})->Unit(benchmark::kMicrosecond);

// ru_maxrss is the process's high-water mark, in kilobytes on Linux; it never falls, so a
// difference between two readings is growth of the peak, zero when the work stays below an earlier
// peak.
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // An existing platform choice is kept; otherwise widgets render offscreen without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // PAGES copies of the colour page as a JPEG-compressed TIFF; a PAGES that is not a number gives
  // 0 through atoi.
  if (argc >= 4 && std::strcmp(argv[1], "--make-colour-tiff") == 0) {
    const Bitmap page = colourPage();
    SaveOptions o;
    o.format = kFormatTiff;
    o.tiffCompression = kTiffJpeg;
    o.jpegLuminance = 200;
    FileWriter out(QString::fromLocal8Bit(argv[2]), o);
    for (int i = 0; i < std::atoi(argv[3]); ++i) out.addPage(page, o);
    out.commit();
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--open-thumbs") == 0) {
    const QString path = QString::fromLocal8Bit(argv[2]);
    const long before = peakKb();
    const auto thumbs = openThumbnails(path);
    const long after = peakKb();
    const int n = static_cast<int>(thumbs.size());
    int64_t decoded = 0;
    for (int32_t page = 1; page <= n; ++page) {
      const FileInfo info = fileInfo(path, page);
      // Uncompressed size of each page: a colour page is 2480 * 3508 * 24 / 8 = 26,099,520 bytes,
      // about 24.9 MiB.
      decoded += static_cast<int64_t>(info.width) * info.height * info.bitsPerPixel / 8;
    }
    std::printf("pages %d, decoded size %.1f MiB, peak before %.1f MiB, peak after %.1f MiB, growth %.1f MiB = %.2f %% of decoded\n",
                n, decoded / 1048576.0, before / 1024.0, after / 1024.0, (after - before) / 1024.0,
                100.0 * (after - before) * 1024.0 / static_cast<double>(decoded));
    return 0;
  }
  // Reached only when neither mode flag matched, so the benchmark library parses the remaining
  // arguments.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
