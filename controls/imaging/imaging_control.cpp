// The imaging control: picture, files and the control's own properties.
#include "controls/imaging/imaging_control.h"

#include "controls/imaging/imaging_control_p.h"
#include "controls/imaging/pixel_ops.h"
#include "platform/text/native_path.h"
#include "runtime/errors.h"

#include <QScrollBar>
#include <cmath>
#include <utility>

namespace img {

ImagingControl::ImagingControl(QWidget* parent) : QWidget(parent), d(std::make_unique<State>()) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The scroll bars are made when a picture first needs one: the viewers that show their picture
// whole (size mode 4) never do, and carry no idle scroll bar widgets.
QScrollBar* ImagingControl::scrollBar(bool horizontal) {
  QScrollBar*& bar = horizontal ? d->hbar : d->vbar;
  if (bar) return bar;
  bar = new QScrollBar(horizontal ? Qt::Horizontal : Qt::Vertical, this);
  bar->hide();
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar, horizontal](int) {
    const int v = bar->sliderPosition();
    if (horizontal) setScrollPosX(v);
    else setScrollPosY(v);
    Q_EMIT Scroll();
  });
  return bar;
}

ImagingControl::~ImagingControl() = default;

// ---- picture -----------------------------------------------------------------------------------

bool ImagingControl::hasImage() const { return d->imgW > 0 && d->imgH > 0; }

const Bitmap& ImagingControl::bitmap() const { return d->bmp; }

uint64_t ImagingControl::pictureGeneration() const { return d->generation; }

// Called after d->bmp changed: facts, caches, view. A picture shown anew starts at its top-left;
// one changed where it stands keeps the view, and its change is told.
void ImagingControl::afterPictureChanged(bool resetView) {
  ++d->generation;
  d->imgW = d->bmp.width();
  d->imgH = d->bmp.height();
  d->bpp = static_cast<int16_t>(d->bmp.bitsPerPixel());
  d->resX = d->bmp.resolutionX;
  d->resY = d->bmp.resolutionY;
  d->unit = d->bmp.resolutionUnit;
  d->dropCaches();
  if (resetView) {
    d->scrollX = d->scrollY = 0;
  }
  updateScrollBars();
  if (d->redraw) update();
  if (!resetView) Q_EMIT PictureChanged();
}

void ImagingControl::pushUndo() {
  if (!d->bmp.isNull()) keepForUndo(Bitmap(d->bmp));
}

namespace {
// At most four steps are kept, and no more than 256 MB of them unless one step alone is larger.
template <class Steps>
void trimUndo(Steps& undo) {
  std::size_t bytes = 0;
  for (const auto& step : undo) bytes += step.picture.data().size();
  while (undo.size() > 4 || (undo.size() > 1 && bytes > (std::size_t(256) << 20))) {
    bytes -= undo.front().picture.data().size();
    undo.erase(undo.begin());
  }
}
}  // namespace

void ImagingControl::keepForUndo(Bitmap old) {
  if (old.isNull()) return;
  d->undo.push_back({std::move(old), QPoint(), false});
  trimUndo(d->undo);
}

bool ImagingControl::keepPartForUndo(const QRect& r) {
  const QRect part = r.intersected(QRect(0, 0, d->bmp.width(), d->bmp.height()));
  if (part.isEmpty()) return false;
  d->undo.push_back({crop(d->bmp, part), part.topLeft(), true});
  trimUndo(d->undo);
  return true;
}

void ImagingControl::setBitmap(Bitmap b) {
  // The picture being replaced goes to the undo as it is: no copy.
  keepForUndo(std::exchange(d->bmp, Bitmap()));
  d->bmp = std::move(b);
  afterPictureChanged(false);
}

void ImagingControl::replaceBitmap(Bitmap b) {
  d->undo.clear();
  d->bmp = std::move(b);
  afterPictureChanged(false);
}

void ImagingControl::showNewPicture(Bitmap b) { takePicture(std::move(b)); }

Bitmap& ImagingControl::editableBitmap() { return d->bmp; }

void ImagingControl::pictureEdited() { afterPictureChanged(false); }

void ImagingControl::pictureEdited(const QRect& area) {
  if (d->bmp.width() != d->imgW || d->bmp.height() != d->imgH || d->bmp.bitsPerPixel() != d->bpp) {
    afterPictureChanged(false);
    return;
  }
  const QRect part = area.intersected(QRect(0, 0, d->imgW, d->imgH));
  if (part.isEmpty()) return;
  // The reduced copies, the reduced view and the screen-colour copy keep what lies outside the
  // area: a live preview changing the part in view does not make them again from the whole page.
  QRect reached = part;  // the area in pixels of the picture, then of each reduced copy made from it
  QRect inSource = part;
  for (std::size_t k = 0; k < d->reduced.size(); ++k) {
    reached = updateHalved(k == 0 ? d->bmp : d->reduced[k - 1], d->reduced[k], reached);
    if (static_cast<int>(k) == d->scaledFrom) inSource = reached;
  }
  if (!d->scaled.isNull()) {
    const int sw = std::max(1, static_cast<int>(std::lround(d->imgW * d->scaledZoom)));
    const int sh = std::max(1, static_cast<int>(std::lround(d->imgH * d->scaledZoom)));
    const Bitmap& source = d->scaledFrom < 0 ? d->bmp : d->reduced[static_cast<std::size_t>(d->scaledFrom)];
    updateReducedPart(source, sw, sh, d->scaled, d->scaledRect.topLeft(), inSource);
  }
  if (!d->display.isNull())
    for (int y = part.top(); y <= part.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(d->display.scanLine(y));
      for (int x = part.left(); x <= part.right(); ++x) line[x] = d->bmp.pixel(x, y) | 0xFF000000u;
    }
  d->fitted = QImage();
  d->fittedFor = QSize();
  d->zoomed = QImage();
  if (d->redraw) update();
  ++d->generation;
  Q_EMIT PictureChanged();
}

plat::HGLOBAL ImagingControl::ImageHandleCopy() const {
  if (!hasImage()) return nullptr;
  return toDibHandle(d->bmp);
}

namespace {
// The placed picture, scaled by the placement factors.
Bitmap scaledForPlacement(const Bitmap& b, double sx, double sy) {
  if (std::abs(sx - 1) < 1e-9 && std::abs(sy - 1) < 1e-9) return b;
  const int w = std::max(1, static_cast<int>(std::lround(b.width() * sx)));
  const int h = std::max(1, static_cast<int>(std::lround(b.height() * sy)));
  return Bitmap::fromQImage(b.toQImage().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
}  // namespace

void ImagingControl::setImageHandle(plat::HGLOBAL handle) {
  if (!handle) {
    setSourceFile(QString());
    return;
  }
  Bitmap b = fromDibHandle(handle);  // throws for a handle that is not a bitmap, which stays with the caller
  plat::GlobalFree(handle);
  if (d->placement && hasImage()) {
    Bitmap placed = scaledForPlacement(b, d->plSX, d->plSY);
    paste(d->bmp, placed, static_cast<int32_t>(std::lround(d->plX)), static_cast<int32_t>(std::lround(d->plY)));
    afterPictureChanged(false);
    return;
  }
  takePicture(std::move(b));
  Q_EMIT PictureChanged();
}

// A new picture that did not come from a file: no undo, selection or file facts carry over.
void ImagingControl::takePicture(Bitmap b) {
  d->undo.clear();
  ClearArea();
  d->sel = QRect();
  d->rubber = false;
  d->bmp = std::move(b);
  d->source.clear();
  d->fileType = 0;
  d->fileSize = 0;
  afterPictureChanged(true);
}

QImage ImagingControl::Picture() const {
  if (!hasImage()) return QImage();
  return d->bmp.toQImage();
}

void ImagingControl::setPicture(const QImage& picture) {
  if (picture.isNull()) {
    setSourceFile(QString());
    return;
  }
  setImageHandle(toDibHandle(Bitmap::fromQImage(picture)));
}

std::vector<uint8_t> ImagingControl::AnnotationData() const { return d->bmp.annotation; }

void ImagingControl::setAnnotationData(std::vector<uint8_t> data) { d->bmp.annotation = std::move(data); }

// ---- file --------------------------------------------------------------------------------------

int32_t ImagingControl::PageNumber() const { return d->page; }
void ImagingControl::setPageNumber(int32_t page) {
  if (page < 1) fail(kErrBadValue, QStringLiteral("Invalid page number %1").arg(page));
  d->page = page;
}

QString ImagingControl::SourceFile() const { return d->source; }

void ImagingControl::setSourceFile(const QString& path) {
  // Unload first, so a file that cannot be read leaves the control empty.
  d->undo.clear();
  ClearArea();
  d->sel = QRect();
  d->rubber = false;
  d->bmp = Bitmap();
  d->source.clear();
  d->fileType = 0;
  d->fileSize = 0;
  afterPictureChanged(true);
  if (path.isEmpty()) return;
  Decoded dec = readFilePage(path, d->page);
  d->source = path;
  d->fileType = dec.format;
  d->fileSize = plat::fileSize(path);
  d->bmp = std::move(dec.bitmap);
  afterPictureChanged(true);
  Q_EMIT PageLoaded();
}

int32_t ImagingControl::FilePageCount(const QString& path) const {
  try {
    return filePageCount(path);
  } catch (const rt::RuntimeError&) {
    return 0;
  }
}

void ImagingControl::GetFileInfo(const QString& path, int32_t page, int32_t& width, int32_t& height,
                                 int16_t& bitsPerPixel, int16_t& format, int32_t& fileSize, int16_t& unit,
                                 double& resolutionX, double& resolutionY) const {
  GetFileInfo(*HeldFile::open(path), page, width, height, bitsPerPixel, format, fileSize, unit, resolutionX, resolutionY);
}

void ImagingControl::GetFileInfo(const HeldFile& file, int32_t page, int32_t& width, int32_t& height,
                                 int16_t& bitsPerPixel, int16_t& format, int32_t& fileSize, int16_t& unit,
                                 double& resolutionX, double& resolutionY) const {
  const FileInfo info = fileInfo(file, std::max(0, page) + 1);
  width = info.width;
  height = info.height;
  bitsPerPixel = info.bitsPerPixel;
  format = info.format;
  fileSize = static_cast<int32_t>(std::min<int64_t>(info.fileSize, INT32_MAX));
  unit = info.unit;
  resolutionX = info.resolutionX;
  resolutionY = info.resolutionY;
}

int16_t ImagingControl::ImageFileType() const {
  return d->fileType;
}
int32_t ImagingControl::ImageFileSize() const { return static_cast<int32_t>(std::min<int64_t>(d->fileSize, INT32_MAX)); }
int32_t ImagingControl::ImageWidth() const {
  return d->imgW;
}
int32_t ImagingControl::ImageHeight() const {
  return d->imgH;
}
int16_t ImagingControl::ImageBitsPerPixel() const {
  return d->bpp;
}
double ImagingControl::ResolutionX() const {
  return d->resX;
}
double ImagingControl::ResolutionY() const {
  return d->resY;
}
int16_t ImagingControl::ResolutionUnit() const {
  return d->unit;
}

void ImagingControl::setResolutionX(double v) {
  d->resX = d->bmp.resolutionX = v;
}
void ImagingControl::setResolutionY(double v) {
  d->resY = d->bmp.resolutionY = v;
}
void ImagingControl::setResolutionUnit(int16_t v) {
  if (v < 0 || v > 3) fail(kErrBadValue, QStringLiteral("Invalid resolution unit %1").arg(v));
  d->unit = d->bmp.resolutionUnit = v;
}

// ---- extender ----------------------------------------------------------------------------------

bool ImagingControl::Visible() const { return !isHidden(); }
void ImagingControl::setVisible(bool on) { QWidget::setVisible(on); }
QString ImagingControl::ToolTipText() const { return toolTip(); }
void ImagingControl::setToolTipText(const QString& text) { setToolTip(text); }
QString ImagingControl::Name() const { return d->name.isEmpty() ? objectName() : d->name; }
void ImagingControl::setName(const QString& name) {
  d->name = name;
  setObjectName(name);
}

}  // namespace img
