/*
 * Holds the open document's pages as a vector of DocumentPage, each read on demand from a page of
 * a held file or taken from an OwnPicture of its own. An OwnPicture of 4 MB or more is written as
 * a packed DIB to a temporary file and decoded again on every load. Every picture change draws a
 * fresh id from one counter owned by the store, so a stale thumbnail can be recognised. clear,
 * takeFile and readAllFrom bump the sources counter, while apply and keepOnly only rearrange
 * pages.
 */
#include "workspace/document/page_store.h"

#include "controls/imaging/codec.h"
#include "runtime/errors.h"
#include "runtime/screen.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>

namespace ws {

namespace {

// Pictures from this size on wait in a file while they are not shown.
constexpr std::size_t kSpillFrom = std::size_t(4) << 20;

}  // namespace

OwnPicture::OwnPicture(img::Bitmap picture)
    : resolutionX_(picture.resolutionX), resolutionY_(picture.resolutionY), resolutionUnit_(picture.resolutionUnit) {
  if (picture.data().size() >= kSpillFrom) {
    // In the program's own working folder (the system's temporary folder often lives in memory),
    // and closed once written: a long document must not hold a descriptor for every page.
    auto file = std::make_unique<QTemporaryFile>(rt::App::WorkingFolder() + QStringLiteral("/page-XXXXXX"));
    const std::vector<uint8_t> dib = img::toPackedDib(picture);
    // If open, write or flush fails, the temporary file is destroyed at the end of this block and
    // the picture stays in memory below.
    if (file->open() && file->write(reinterpret_cast<const char*>(dib.data()), static_cast<qint64>(dib.size())) == static_cast<qint64>(dib.size()) &&
        file->flush()) {
      path_ = file->fileName();
      // Closing does not delete the file, since QTemporaryFile removes it only when destroyed;
      // file_ owns it, so it goes with this OwnPicture.
      file->close();
      file_ = std::move(file);
      return;
    }
  }
  // Small, or no room for it on disk: it stays in memory.
  held_ = std::move(picture);
}

OwnPicture::~OwnPicture() = default;

img::Bitmap OwnPicture::load() const {
  // An in-memory picture is returned as a copy, so callers may edit the result freely.
  if (!file_) return held_;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) rt::Raise(75, QStringLiteral("ImagingControl"), QStringLiteral("Cannot read back the edited page: %1").arg(f.errorString()));
  const QByteArray dib = f.readAll();
  // The resolution kept when the picture was spilled is set again on the decoded bitmap.
  img::Bitmap b = img::fromPackedDib({reinterpret_cast<const uint8_t*>(dib.constData()), static_cast<std::size_t>(dib.size())});
  b.resolutionX = resolutionX_;
  b.resolutionY = resolutionY_;
  b.resolutionUnit = resolutionUnit_;
  return b;
}

void PageStore::clear() {
  pages_.clear();
  ++sources_;
}

void PageStore::takeFile(const img::HeldFilePtr& file, int32_t pages, std::vector<QByteArray> layers,
                         const std::vector<img::PageNature>& natures) {
  pages_.clear();
  // A count of zero or less still gives one page, which reads file page 1.
  pages_.resize(static_cast<std::size_t>(std::max(1, pages)));
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    DocumentPage& p = pages_[i];
    p.file = file;
    if (i < natures.size()) p.nature = natures[i];
    // File pages are 1-based: index 2 reads file page 3 and is captioned as page 3.
    p.filePage = static_cast<int32_t>(i) + 1;
    p.captionNumber = static_cast<int32_t>(i) + 1;
    p.id = nextId();
    if (i < layers.size()) p.layer = std::move(layers[i]);
  }
  pages_.front().selected = true;
  ++sources_;
}

void PageStore::takePicture(img::Bitmap picture) {
  pages_.assign(1, DocumentPage{});
  DocumentPage& p = pages_.front();
  p.picture = std::make_shared<const OwnPicture>(std::move(picture));
  p.captionNumber = 1;
  p.selected = true;
  p.id = nextId();
}

void PageStore::readAllFrom(const img::HeldFilePtr& file, const std::vector<img::PageNature>& natures, bool dropLayers,
                            bool newPictures) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    DocumentPage& p = pages_[i];
    p.file = file;
    // Pages beyond the natures given get a default nature rather than keeping the one from their
    // old file.
    p.nature = i < natures.size() ? natures[i] : img::PageNature{};
    p.filePage = static_cast<int32_t>(i) + 1;
    // Dropping the own picture makes the page read from the new file from now on.
    p.picture.reset();
    // The picture is the one the page had unless its layer was burned into it.
    if (newPictures || (dropLayers && !p.layer.isEmpty())) p.id = nextId();
    if (dropLayers) p.layer.clear();
  }
  ++sources_;
}

img::Bitmap PageStore::picture(int index) const { return read(index).bitmap; }

img::PageSource PageStore::source(int index) const {
  const DocumentPage& p = page(index);
  img::PageSource s;
  // A page counts as stored only when it has a file and no picture of its own.
  s.stored = !p.picture && p.file;
  s.from = p.file ? img::formatEntry(p.nature.code) : nullptr;
  s.nature = p.nature;
  s.hasLayer = !p.layer.isEmpty();
  return s;
}

img::Decoded PageStore::read(int index) const {
  const DocumentPage& p = page(index);
  img::Decoded d;
  if (p.picture) d.bitmap = p.picture->load();
  else if (p.file) d = img::readFilePage(*p.file, p.filePage);
  return d;
}

void PageStore::setPicture(int index, img::Bitmap picture) {
  DocumentPage& p = pages_.at(static_cast<std::size_t>(index));
  p.picture = std::make_shared<const OwnPicture>(std::move(picture));
  p.id = nextId();
}

void PageStore::replacePicture(int index, img::Bitmap picture) {
  setPicture(index, std::move(picture));
  DocumentPage& p = pages_.at(static_cast<std::size_t>(index));
  p.file.reset();
  p.filePage = 0;
  p.nature = {};
}

void PageStore::setLayer(int index, QByteArray layer) { pages_.at(static_cast<std::size_t>(index)).layer = std::move(layer); }

QString PageStore::caption(int index) const { return fnPageCaption(page(index).captionNumber - 1); }

void PageStore::select(int index, bool on) {
  if (valid(index)) pages_[static_cast<std::size_t>(index)].selected = on;
}

void PageStore::selectOnly(int index) {
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i].selected = static_cast<int>(i) == index;
}

std::vector<bool> PageStore::selection() const {
  std::vector<bool> out(pages_.size());
  for (std::size_t i = 0; i < pages_.size(); ++i) out[i] = pages_[i].selected;
  return out;
}

void PageStore::apply(const PageEdit& edit, CaptionRule captions) {
  // The vector is rebuilt: for from {2, 0, -1} with current 2, old page 2 comes first, old page 0
  // second, and a new empty page third, which is selected and captioned 3.
  std::vector<DocumentPage> out(static_cast<std::size_t>(edit.count()));
  for (int i = 0; i < edit.count(); ++i) {
    DocumentPage& p = out[static_cast<std::size_t>(i)];
    const int src = edit.from[static_cast<std::size_t>(i)];
    if (valid(src)) {
      // Moved pages leave hollow entries in pages_, which the assignment below discards.
      p = std::move(pages_[static_cast<std::size_t>(src)]);
    } else {
      p.id = nextId();
      p.captionNumber = i + 1;
    }
    if (captions == CaptionRule::Renumber) p.captionNumber = i + 1;
    p.selected = i == edit.current;
  }
  pages_ = std::move(out);
}

void PageStore::keepOnly(int index) {
  // An invalid index leaves every page as it is.
  if (!valid(index)) return;
  DocumentPage kept = std::move(pages_[static_cast<std::size_t>(index)]);
  kept.captionNumber = 1;
  kept.selected = true;
  pages_.assign(1, std::move(kept));
}

}  // namespace ws
