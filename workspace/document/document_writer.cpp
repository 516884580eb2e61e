#include "workspace/document/document_writer.h"

#include "controls/imaging/formats/format_codes.h"
#include "runtime/errors.h"
#include "workspace/document/layer_engine.h"
#include "workspace/document/page_store.h"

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

}  // namespace

int16_t writeDocumentPages(const PageStore& store, const SaveDecision& save, LayerEngine& engine) {
  const bool tiff = img::isTiffFormat(save.format);
  img::FileWriter out(save.path, save.options);
  int16_t firstCode = save.format;
  // Each page is read, burned in and written before the next is read: a long document is never
  // held in memory whole.
  for (int i = 0; i < save.pages; ++i) {
    img::Decoded page = store.read(i);
    img::Bitmap& picture = page.bitmap;
    picture.annotation.clear();
    const QByteArray& layer = store.layer(i);
    if (!layer.isEmpty()) {
      if (save.burnIn) burnInto(picture, layer, save.pages == 1 ? 0 : i + 1, engine);
      else picture.annotation.assign(layer.begin(), layer.end());
    }
    img::SaveOptions options = save.options;
    if (tiff) {
      // A page read from a TIFF keeps its compression unless one was chosen, or it cannot hold the
      // page as it is now.
      const int32_t own = img::isTiffFormat(page.format) && !store.hasOwnPicture(i) ? img::codeCompression(page.format) : -1;
      options.tiffCompression = save.tiff.compressionFor(img::pixelKindOf(picture), own);
      if (i == 0) firstCode = img::tiffFormatFor(static_cast<img::TiffCompression>(options.tiffCompression));
    }
    out.addPage(picture, options);
  }
  out.commit();
  return firstCode;
}

}  // namespace ws
