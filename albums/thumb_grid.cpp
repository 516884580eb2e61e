/*
 * Shows pages of image files as thumbnails in a scrolling grid, decoding them on a thread pool
 * while the GUI thread places them. showItems empties the grid, stores the items and decodes item
 * 0 alone; when that result arrives, onDecoded starts every other item and places finished results
 * strictly in item order, skipping unreadable ones. A generation counter, mirrored in an atomic
 * the workers read, makes work from an earlier showItems or clear drop itself. SharedFiles lets
 * workers read a file that several items name through one held reader, which finish releases. Each
 * ThumbCell keeps one page's picture and facts and forwards its mouse events, which the grid
 * re-emits with the cell's index.
 */
#include "albums/thumb_grid.h"

#include "controls/imaging/bitmap.h"
#include "controls/imaging/codec.h"
#include "controls/imaging/page_thumb_loader.h"
#include "controls/imaging/pixel_ops.h"
#include "runtime/errors.h"
#include "runtime/screen.h"
#include "runtime/twips.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

namespace albums {

namespace {
constexpr uint32_t kSheetGrey = 0x808080;

// Every cell and caption size here is kept in twips; these convert it to pixels on each axis.
int px(double twips) { return rt::Screen::ToPixelsX(twips); }
int py(double twips) { return rt::Screen::ToPixelsY(twips); }
}  // namespace

namespace {

// With a held file its reader serves several pages; otherwise the path is opened for this one
// page. The page is asked for at the longer cell side, then reduced to fit both: a 100 by 80 cell
// asks for side 100. A result with format 0 tells onDecoded to give the item no cell.
DecodedThumb decodeThumbOf(const img::HeldFile* held, const QString& path, int32_t page, int maxWidth, int maxHeight) {
  DecodedThumb d;
  try {
    const int side = std::max(maxWidth, maxHeight);
    const img::PageThumb t = held ? img::makePageThumb(*held, page, side) : img::makePageThumb(path, page, side);
    if (t.decoded.format == 0 || t.decoded.bitmap.isNull()) return d;
    d.picture = img::makeThumbnail(t.decoded.bitmap, maxWidth, maxHeight);
    d.format = t.decoded.format;
    d.fullWidth = t.fullWidth;
    d.fullHeight = t.fullHeight;
  } catch (const std::bad_alloc&) {
    // A page too large to decode gets no cell, like one that cannot be read.
    d = DecodedThumb();
  }
  return d;
}

}  // namespace

// Always opens the file by path, never through a held reader.
DecodedThumb decodeThumb(const QString& path, int32_t page, int maxWidth, int maxHeight) {
  return decodeThumbOf(nullptr, path, page, maxWidth, maxHeight);
}

// Only paths named more than once get an entry, unopened until first asked for: for the paths a,
// a, b only a is held, and b is opened by its one worker.
SharedFiles::SharedFiles(const std::vector<QString>& paths) {
  std::map<QString, int> count;
  for (const QString& p : paths) ++count[p];
  for (const auto& [path, n] : count)
    if (n > 1) files_[path] = nullptr;
}

std::shared_ptr<const img::HeldFile> SharedFiles::get(const QString& path) {
  // Workers on several pool threads call this at once; the lock makes the first caller for a path
  // open it and the rest reuse that reader.
  std::lock_guard<std::mutex> lock(m_);
  const auto it = files_.find(path);
  if (it == files_.end()) return nullptr;
  if (!it->second) {
    try {
      // A failed open leaves the entry null, so the next caller for the path tries again.
      it->second = img::HeldFile::open(path);
    } catch (const rt::RuntimeError&) {
      return nullptr;
    }
  }
  return it->second;
}

// ---- ThumbCell ---------------------------------------------------------------------------------

ThumbCell::ThumbCell(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rect itself, so Qt need not erase the cell first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(px(kCellWidth), py(kCellHeight));
}

void ThumbCell::setHighlightBorder(int32_t v) {
  if (highlight_ == v) return;
  highlight_ = v;
  update();
}

// Reads the page again at full size rather than scaling up the thumbnail; a cell with format 0 has
// nothing to read.
plat::HGLOBAL ThumbCell::ImageHandleCopy() const {
  if (format_ == 0) return nullptr;
  try {
    return img::toDibHandle(img::readFilePage(path_, page_).bitmap);
  } catch (const rt::RuntimeError&) {
    return nullptr;
  }
}

// Tool tip and frame are left as they are; the grid sets them after filling.
void ThumbCell::fill(const QString& path, int32_t page, const DecodedThumb& d) {
  path_ = path;
  page_ = page;
  format_ = d.format;
  fullW_ = d.fullWidth;
  fullH_ = d.fullHeight;
  picture_ = d.picture;
  update();
}

// Clears the frame and tool tip too; page_ keeps its old value.
void ThumbCell::empty() {
  path_.clear();
  format_ = 0;
  fullW_ = fullH_ = 0;
  picture_ = QImage();
  highlight_ = 0;
  setToolTip(QString());
  update();
}

void ThumbCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
  if (!picture_.isNull()) {
    // The picture fits inside a 3-pixel margin on each side and is centred: a 200 by 100 picture
    // in a 100 by 80 cell becomes 94 by 47, drawn at x 3, y 16.
    const QSize s = picture_.size().scaled(size() - QSize(6, 6), Qt::KeepAspectRatio);
    const QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawImage(r, picture_);
  }
  // Only the value 3 draws a frame; any other value draws none.
  if (highlight_ == 3) {
    p.setPen(QPen(QColor(0, 0, 128), 3));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

// The cell knows no index; the grid's connections add it.
void ThumbCell::mousePressEvent(QMouseEvent* e) { Q_EMIT pressed(e->button()); }
void ThumbCell::mouseReleaseEvent(QMouseEvent*) { Q_EMIT released(); }
void ThumbCell::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT doubleClicked(); }

// ---- ThumbGrid ---------------------------------------------------------------------------------

ThumbGrid::ThumbGrid(int columns, int keepCells, bool emptyTemplate, QWidget* parent)
    : QFrame(parent), columns_(columns), keepCells_(keepCells), emptyTemplate_(emptyTemplate),
      liveGeneration_(std::make_shared<std::atomic<int>>(0)) {
  // A click on a picture puts the focus in the grid, as a click on any control puts it there: a
  // button clicked before (Display 40s, Deselect All) must not keep it and take the Enter that
  // follows a pick. The grid takes no key itself, so Enter goes on to the window's default button.
  setFocusPolicy(Qt::ClickFocus);
  // picMain is the fixed viewport; picChild is the sheet inside it, moved up as the grid scrolls.
  picMain = new QWidget(this);
  picMain->setObjectName(QStringLiteral("picMain"));
  picChild = new QWidget(picMain);
  picChild->setObjectName(QStringLiteral("picChild"));
  picChild->setAutoFillBackground(true);
  QPalette pal = picChild->palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(kSheetGrey));
  picChild->setPalette(pal);
  vsTmb = new QScrollBar(Qt::Vertical, this);
  vsTmb->setObjectName(QStringLiteral("vsTmb"));
  vsTmb->hide();
  // Each scroll unit lifts the sheet by kScrollStep twips; relayout keeps the sheet's y, so this
  // offset survives a relayout.
  connect(vsTmb, &QScrollBar::valueChanged, this, [this](int v) { picChild->move(0, -py(kScrollStep * v)); });
  pool_ = new QThreadPool(this);
  pool_->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  // At least one cell exists from the start, since cell 0 serves as the template place.
  for (int k = 0; k < std::max(1, keepCells_); ++k) ensureCell(k);
  relayout();
}

ThumbGrid::~ThumbGrid() {
  // Cancelling first drops queued tasks and makes running ones return early, so the wait only
  // covers decodes already under way.
  cancelWork();
  // Workers post to this grid: none may still run when it goes.
  pool_->waitForDone();
}

// Files not yet started are dropped; those being decoded finish, and their results are ignored,
// so a new page never waits for the old one.
void ThumbGrid::cancelWork() {
  ++generation_;
  liveGeneration_->store(generation_);
  pool_->clear();
}

// Cells and captions grow together, so index k of one always pairs with index k of the other.
void ThumbGrid::ensureCell(int k) {
  while (static_cast<int>(cells_.size()) <= k) {
    const int index = static_cast<int>(cells_.size());
    auto* cell = new ThumbCell(picChild);
    cell->setObjectName(QStringLiteral("ixTmb(%1)").arg(index));
    cell->hide();
    auto* label = new QLabel(picChild);
    label->setObjectName(QStringLiteral("lblTmb(%1)").arg(index));
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(kSheetGrey));
    label->setPalette(pal);
    label->resize(px(kCellWidth), py(metrics().captionHeight));
    label->hide();
    // The index captured here is the cell's place in cells_, which the grid's signals report.
    connect(cell, &ThumbCell::pressed, this, [this, index](Qt::MouseButton b) { Q_EMIT cellPressed(index, b); });
    connect(cell, &ThumbCell::released, this, [this, index] { Q_EMIT cellReleased(index); });
    connect(cell, &ThumbCell::doubleClicked, this, [this, index] { Q_EMIT cellDoubleClicked(index); });
    cells_.push_back(cell);
    captions_.push_back(label);
  }
}

ThumbCell* ThumbGrid::ixTmb(int k) const { return k >= 0 && k < static_cast<int>(cells_.size()) ? cells_[k] : nullptr; }
QLabel* ThumbGrid::lblTmb(int k) const { return k >= 0 && k < static_cast<int>(captions_.size()) ? captions_[k] : nullptr; }

GridMetrics ThumbGrid::metrics() const {
  GridMetrics m;
  m.columns = columns_;
  // Fixed caption height in twips; the other sizes come from the frame and the scroll bar.
  m.captionHeight = 240;
  m.frameWidth = tw::Width(this);
  m.viewportLeft = 0;
  m.viewportHeight = tw::Height(this);
  m.scrollBarWidth = rt::Screen::ToTwipsX(vsTmb->sizeHint().width());
  return m;
}

// Cancels before touching items, so no queued result from the old items lands in the emptied
// cells.
void ThumbGrid::clear() {
  cancelWork();
  files_.reset();
  items_.clear();
  results_.clear();
  nextItem_ = 0;
  loading_ = false;
  for (std::size_t k = 0; k < cells_.size(); ++k) {
    cells_[k]->empty();
    cells_[k]->hide();
    captions_[k]->clear();
    captions_[k]->hide();
  }
  // Cells beyond the kept ones go; the first stays as the template.
  const std::size_t keep = static_cast<std::size_t>(std::max(1, keepCells_));
  // With keepCells 0 one cell still stays, matching the constructor's minimum.
  while (cells_.size() > keep) {
    delete cells_.back();
    delete captions_.back();
    cells_.pop_back();
    captions_.pop_back();
  }
  filled_ = 0;
  vsTmb->setValue(0);
  relayout();
}

// Each call builds its own SharedFiles from the new paths; an empty list finishes at once and
// still emits loadingFinished.
void ThumbGrid::showItems(std::vector<ThumbItem> items, int maxCells) {
  clear();
  items_ = std::move(items);
  results_.assign(items_.size(), std::nullopt);
  std::vector<QString> paths;
  for (const ThumbItem& item : items_) paths.push_back(item.path);
  files_ = std::make_shared<SharedFiles>(paths);
  maxCells_ = maxCells;
  if (items_.empty()) {
    finish();
    return;
  }
  loading_ = true;
  // The first file is decoded alone, so its picture shows as soon as it can; the others follow on
  // every worker when it is there.
  startDecoding(0, 1);
}

// Captures a copy of files_ so the workers' readers stay alive even after finish or clear resets
// the grid's pointer. The size passed is the cell less 6 pixels, the same margin paintEvent
// leaves.
void ThumbGrid::startDecoding(int from, int to) {
  const int gen = generation_;
  auto live = liveGeneration_;
  const int w = px(kCellWidth) - 6, h = py(kCellHeight) - 6;
  QPointer<ThumbGrid> self(this);
  for (int i = from; i < std::min(to, static_cast<int>(items_.size())); ++i) {
    const QString path = items_[i].path;
    const int32_t page = items_[i].page;
    const std::shared_ptr<SharedFiles> files = files_;
    pool_->start([self, live, gen, i, path, page, w, h, files] {
      // Checked before decoding to skip stale work, and again after it so a stale result is never
      // posted.
      if (live->load() != gen) return;
      const std::shared_ptr<const img::HeldFile> held = files ? files->get(path) : nullptr;
      DecodedThumb d = decodeThumbOf(held.get(), path, page, w, h);
      if (live->load() != gen) return;
      QMetaObject::invokeMethod(
          self.data(), [self, gen, i, d = std::move(d)]() mutable {
            // The QPointer guards against a grid destroyed between posting and delivery.
            if (self) self->onDecoded(gen, i, std::move(d));
          },
          Qt::QueuedConnection);
    });
  }
}

void ThumbGrid::onDecoded(int generation, int item, DecodedThumb result) {
  // Results from an earlier generation, or for an index outside the current items, are dropped.
  if (generation != generation_ || item < 0 || item >= static_cast<int>(results_.size())) return;
  results_[item] = std::move(result);
  // Item 0's arrival starts all the rest; with one item the range is empty.
  if (item == 0) startDecoding(1, static_cast<int>(items_.size()));
  // Cells take the files in their order: place every file whose turn has come, then lay the sheet
  // out once for all of them.
  const int filledBefore = filled_;
  // A result that arrives out of turn waits in results_: with items 0, 1, 2, if 2 arrives first
  // nothing is placed until 1 arrives, then both are.
  while (nextItem_ < static_cast<int>(items_.size()) && results_[nextItem_]) {
    DecodedThumb d = std::move(*results_[nextItem_]);
    results_[nextItem_].reset();
    const int i = nextItem_++;
    // An unreadable item uses up its turn but no cell, so the next readable one takes cell k.
    if (d.format == 0) continue;
    // Items beyond maxCells are still consumed, so loading can reach finish.
    if (maxCells_ > 0 && filled_ >= maxCells_) continue;
    const int k = filled_++;
    ensureCell(k);
    const ThumbItem& it = items_[i];
    cells_[k]->fill(it.path, it.page, d);
    cells_[k]->setToolTip(it.toolTip);
    cells_[k]->setHighlightBorder(it.selected ? 3 : 0);
    captions_[k]->setText(it.caption);
    placeCell(k);
    Q_EMIT cellFilled(k);
  }
  // Placing cells alone does not resize the sheet; relayout runs once per call, only when cells
  // were added.
  if (nextItem_ >= static_cast<int>(items_.size())) finish();
  else if (filled_ != filledBefore) relayout();
}

void ThumbGrid::finish() {
  loading_ = false;
  // Every picture is made: the files shown are not held open meanwhile.
  files_.reset();
  relayout();
  Q_EMIT loadingFinished();
}

// A nested event loop lets the queued onDecoded calls run; on timeout it returns false with
// loading still going.
bool ThumbGrid::waitUntilLoaded(int timeoutMs) {
  if (!loading_) return true;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(this, &ThumbGrid::loadingFinished, &loop, &QEventLoop::quit);
  timer.start(timeoutMs);
  loop.exec();
  return !loading_;
}

void ThumbGrid::placeCell(int k) {
  const GridMetrics m = metrics();
  // Position comes from the cell's index, column count and caption height; the caption goes below
  // the cell.
  const double top = cellTop(k, columns_, m.captionHeight);
  cells_[k]->setGeometry(px(cellLeft(k, columns_)), py(top), px(kCellWidth), py(kCellHeight));
  captions_[k]->setGeometry(px(cellLeft(k, columns_)), py(captionTop(top)), px(kCellWidth), py(m.captionHeight));
  cells_[k]->show();
  captions_[k]->show();
}

void ThumbGrid::relayout() {
  const GridMetrics m = metrics();
  const GridLayout g = layoutGrid(m, filled_, vsTmb->isVisible());
  const int sbw = vsTmb->sizeHint().width();
  vsTmb->setGeometry(width() - sbw, 0, sbw, height());
  vsTmb->setVisible(g.scrollBar);
  picMain->setGeometry(0, 0, px(g.viewportWidth), height());
  // The sheet keeps its current y, which holds the scroll offset.
  picChild->setGeometry(0, picChild->y(), picMain->width(), py(g.contentHeight));
  vsTmb->setMaximum(g.scrollMax);
  // One page step is the viewport height measured in scroll units, at least 1.
  vsTmb->setPageStep(std::max(1, static_cast<int>(m.viewportHeight / kScrollStep)));
  if (filled_ == 0 && emptyTemplate_ && !cells_.empty()) {
    // The template place: one empty cell where the first picture would go.
    placeCell(0);
  }
}

void ThumbGrid::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  relayout();
}

void ThumbGrid::wheelEvent(QWheelEvent* e) {
  // Without a visible scroll bar the event is ignored and goes on to the parent.
  if (!vsTmb->isVisible()) {
    e->ignore();
    return;
  }
  QCoreApplication::sendEvent(vsTmb, e);
}

void ThumbGrid::highlightOnly(int k) {
  // Runs over every cell, filled or not; a k outside 0 to the cell count clears every frame.
  for (int i = 0; i < static_cast<int>(cells_.size()); ++i) cells_[i]->setHighlightBorder(i == k ? 3 : 0);
}

void ThumbGrid::scrollToCell(int k) {
  // With no cells there is nothing to scroll to.
  if (filled_ == 0) return;
  vsTmb->setValue(albums::scrollToCell(metrics(), filled_, k, vsTmb->value()));
}

}  // namespace albums
