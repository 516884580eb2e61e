#include "workspace/document/document_writer.h"

#include "platform/text/native_path.h"
#include "runtime/errors.h"
#include "workspace/document/layer_engine.h"
#include "workspace/document/page_store.h"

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

// A file that may pass 4 GB needs 64-bit offsets where its format has them: judged by what the
// pages come from.
bool mayPassFourGigabytes(const PageStore& store, int pages) {
  constexpr uint64_t kLimit = uint64_t(3) << 30;
  uint64_t bytes = 0;
  const img::HeldFile* lastFile = nullptr;
  for (int i = 0; i < pages && bytes <= kLimit; ++i) {
    const DocumentPage& p = store.page(i);
    if (store.hasOwnPicture(i)) {
      bytes += 64u << 20;  // an edited page: no more than a large scan
    } else if (p.file && p.file.get() != lastFile) {
      lastFile = p.file.get();
      bytes += static_cast<uint64_t>(std::max<int64_t>(0, p.file->size()));
    }
  }
  return bytes > kLimit;
}

}  // namespace

WrittenFile writeDocumentPages(const PageStore& store, const SaveDecision& save, LayerEngine& engine, const WriteProgress& progress) {
  img::SaveOptions fileOptions = save.choice.options;
  fileOptions.bigTiff = mayPassFourGigabytes(store, save.pages);
  img::FileWriter out(save.path, fileOptions);
  WrittenFile written;
  written.natures.reserve(static_cast<std::size_t>(save.pages));
  // Each page is read, burned in and written before the next is read: a long document is never
  // held in memory whole.
  for (int i = 0; i < save.pages; ++i) {
    const DocumentPage& p = store.page(i);
    const QByteArray& layer = store.layer(i);
    const img::PageRoute& route = save.routes.at(static_cast<std::size_t>(i));
    const img::PageSource source = store.source(i);
    img::PageNature page;
    if (route.copy && source.stored)
      page = out.addStoredPage(*p.file, p.filePage, p.nature, std::vector<uint8_t>(layer.begin(), layer.end()));
    if (page.code == img::kFormatNone) {
      // A page promised to go over as it is stored is never written anew unasked when it cannot
      // after all: what it holds beside its picture would be gone.
      if (route.copy)
        rt::Raise(img::kErrWrite, QString::fromLatin1(img::kErrorSource),
                  QStringLiteral("Page %1 of %2 cannot be copied as it is stored. Nothing was saved.")
                      .arg(i + 1)
                      .arg(plat::displayPath(p.file->path())));
      img::Decoded decoded = store.read(i);
      img::Bitmap& picture = decoded.bitmap;
      picture.annotation.clear();
      if (!layer.isEmpty()) {
        if (route.keepsLayer) picture.annotation.assign(layer.begin(), layer.end());
        else burnInto(picture, layer, save.pages == 1 ? 0 : i + 1, engine);
      }
      // An edited page stored approximately is written again as finely as it was.
      std::optional<img::JpegWriting> own;
      if (p.file && (p.nature.flags & img::kPageLossy) && p.file->unchanged()) own = img::storedPageWriting(*p.file, p.filePage);
      const img::SaveOptions options = save.entry->optionsFor(source, save.choice, own);
      // What its stored page held beside the picture goes with it where the format keeps it (the
      // decision left it out only after a question).
      page = p.file && route.carriesTags ? out.addPage(picture, options, *p.file, p.filePage) : out.addPage(picture, options);
    }
    if (i == 0) written.code = page.code;
    written.natures.push_back(page);
    if (progress && !progress(i + 1, save.pages)) rt::Raise(rt::kErrCancel, QString(), QStringLiteral("The save was cancelled."));
  }
  written.file = out.commit();
  return written;
}

}  // namespace ws
