#include "workspace/document/document_writer.h"

#include "controls/imaging/formats/format_codes.h"
#include "runtime/errors.h"
#include "workspace/document/layer_engine.h"
#include "workspace/document/page_store.h"

#include "platform/text/native_path.h"

#include <algorithm>

namespace ws {

namespace {

// Draws a page's layer into its picture. page: 1-based for the message; 0 when the document is one
// picture.
void burnInto(img::Bitmap& picture, const QByteArray& layer, int page, LayerEngine& engine) {
  const int32_t rc = engine.burnIn(picture, layer);
  if (rc == 0) return;
  const QString where = page == 0 ? QStringLiteral("The annotations") : QStringLiteral("The annotations of page %1").arg(page);
  rt::Raise(rc, QStringLiteral("nxMain"),
            where + QStringLiteral(" could not be burned into the image (annotation error %1), and files of this format "
                                   "cannot keep annotations. Nothing was saved.")
                        .arg(rc));
}

// A TIFF that may pass 4 GB needs 64-bit offsets: judged by what the pages come from.
bool mayPassFourGigabytes(const PageStore& store, int pages) {
  constexpr uint64_t kLimit = uint64_t(3) << 30;
  uint64_t bytes = 0;
  QString lastFile;
  for (int i = 0; i < pages && bytes <= kLimit; ++i) {
    const DocumentPage& p = store.page(i);
    if (store.hasOwnPicture(i)) {
      bytes += 64u << 20;  // an edited page: no more than a large scan
    } else if (p.file != lastFile) {
      lastFile = p.file;
      bytes += static_cast<uint64_t>(std::max<int64_t>(0, plat::fileSize(p.file)));
    }
  }
  return bytes > kLimit;
}

}  // namespace

int16_t writeDocumentPages(const PageStore& store, const SaveDecision& save, LayerEngine& engine, const WriteProgress& progress) {
  const bool tiff = img::isTiffFormat(save.format);
  img::SaveOptions fileOptions = save.options;
  fileOptions.bigTiff = tiff && mayPassFourGigabytes(store, save.pages);
  img::FileWriter out(save.path, fileOptions);
  int16_t firstCode = save.format;
  // Each page is read, burned in and written before the next is read: a long document is never
  // held in memory whole.
  for (int i = 0; i < save.pages; ++i) {
    const QByteArray& layer = store.layer(i);
    img::SaveOptions options = save.options;
    int32_t kept = -1;
    if (save.fromTiff && !store.hasOwnPicture(i) && !store.page(i).file.isEmpty()) {
      // A page the document did not change goes over as it is stored, when it keeps its
      // compression (the one chosen for the document, or its own).
      options.tiffCompression = save.tiff.chosen;
      kept = out.addStoredPage(store.page(i).file, store.page(i).filePage, std::vector<uint8_t>(layer.begin(), layer.end()), options);
      options.tiffCompression = kept;
    }
    if (kept < 0) {
      img::Decoded page = store.read(i);
      img::Bitmap& picture = page.bitmap;
      picture.annotation.clear();
      if (!layer.isEmpty()) {
        if (save.burnIn) burnInto(picture, layer, save.pages == 1 ? 0 : i + 1, engine);
        else picture.annotation.assign(layer.begin(), layer.end());
      }
      if (tiff) {
        // A page read from a TIFF keeps its compression unless one was chosen, or it cannot hold
        // the page as it is now.
        const int32_t own = img::isTiffFormat(page.format) && !store.hasOwnPicture(i) ? img::codeCompression(page.format) : -1;
        options.tiffCompression = save.tiff.compressionFor(img::pixelKindOf(picture), own);
      }
      out.addPage(picture, options);
    }
    if (tiff && i == 0) firstCode = img::tiffFormatFor(static_cast<img::TiffCompression>(options.tiffCompression));
    if (progress && !progress(i + 1, save.pages)) rt::Raise(rt::kErrCancel, QString(), QStringLiteral("The save was cancelled."));
  }
  out.commit();
  return firstCode;
}

}  // namespace ws
