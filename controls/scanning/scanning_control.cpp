/*
 * Implements the scanning control over the SANE library. Every failure goes through raise, which
 * records the device's code and text under errorLock_ and then throws. A source check runs on a
 * std::thread, and each public member that talks to the library joins that thread first through
 * waitSourceCheck. Acquire runs a ScanWorker on its own QThread and spins a local event loop until
 * the worker's finished signal. Meanwhile the progress and page signals arrive on this object's
 * thread, where they update the dialog and hand each page over through acquired_ and
 * ImageAcquired.
 */
#include "controls/scanning/scanning_control.h"

#include "controls/imaging/bitmap.h"
#include "controls/scanning/sane_options.h"
#include "controls/scanning/scan_worker.h"
#include "runtime/errors.h"

#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <memory>

namespace {

// Lets a unique_ptr close an opened SANE handle when it leaves scope, including when raise throws
// past it; a null handle is skipped.
struct DeviceCloser {
  void operator()(void* h) const {
    if (h) sane_close(static_cast<SANE_Handle>(h));
  }
};
using Device = std::unique_ptr<void, DeviceCloser>;

QString statusText(SANE_Status s) { return QString::fromLatin1(sane_strstatus(s)); }

// Joins a device and one of its sources in a picker item; SelectSource splits at the first
// occurrence, so "test:0 - Flatbed" gives source_ "test:0" and feed_ "Flatbed".
const QString kItemSeparator = QStringLiteral(" - ");

}  // namespace

ScanningControl::ScanningControl(QObject* parent) : QObject(parent) {
  // Registered so that Bitmap and AcquireResult can travel in queued signals from the worker
  // thread.
  qRegisterMetaType<img::Bitmap>("img::Bitmap");
  qRegisterMetaType<scan::AcquireResult>("scan::AcquireResult");
  chooser_ = [](const QStringList& sources, const QString& current) {
    bool ok = false;
    // Preselects the current item; when it is not in the list, indexOf gives -1 and max turns that
    // into the first item.
    const QString chosen = QInputDialog::getItem(QApplication::activeWindow(), QStringLiteral("   Select Source"),
                                                 QStringLiteral("Scanners and their sources :"), sources,
                                                 std::max<qsizetype>(0, sources.indexOf(current)), false, &ok);
    // Cancelling the dialog yields "", which SelectSource treats as no choice.
    return ok ? chosen : QString();
  };
}

ScanningControl::~ScanningControl() {
  // The check must not be inside the scanner library when the library is closed behind it.
  waitSourceCheck();
  if (acquired_) plat::GlobalFree(acquired_);
  CloseSourceManager();
}

int32_t ScanningControl::ErrorCode() const {
  const std::lock_guard<std::mutex> hold(errorLock_);
  return errorCode_;
}

QString ScanningControl::ErrorText() const {
  const std::lock_guard<std::mutex> hold(errorLock_);
  return errorText_;
}

// The lock is released by the inner scope before the throw; ErrorCode and ErrorText then report
// what was raised.
void ScanningControl::raise(int32_t number, int32_t code, const QString& text) {
  {
    const std::lock_guard<std::mutex> hold(errorLock_);
    errorCode_ = code;
    errorText_ = text;
  }
  throw rt::RuntimeError(number, text, QString::fromLatin1(kSourceId));
}

void ScanningControl::OpenSourceManager() {
  waitSourceCheck();
  openManager();
}

// Does not join the check thread, because the check itself calls it from that thread; a successful
// open clears the recorded error.
void ScanningControl::openManager() {
  if (managerOpen_) return;
  SANE_Int version = 0;
  const SANE_Status s = sane_init(&version, nullptr);
  if (s != SANE_STATUS_GOOD) raise(kErrDriver, static_cast<int32_t>(s), statusText(s));
  managerOpen_ = true;
  const std::lock_guard<std::mutex> hold(errorLock_);
  errorCode_ = 0;
  errorText_.clear();
}

void ScanningControl::CloseSourceManager() {
  waitSourceCheck();
  if (!managerOpen_) return;
  sane_exit();
  managerOpen_ = false;
}

QStringList ScanningControl::devices() {
  waitSourceCheck();
  return listDevices();
}

// SANE_FALSE asks for remote devices as well as local ones; a null list gives an empty result.
QStringList ScanningControl::listDevices() {
  if (!managerOpen_) openManager();
  const SANE_Device** list = nullptr;
  const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) raise(kErrDriver, static_cast<int32_t>(s), statusText(s));
  QStringList out;
  for (int i = 0; list && list[i]; ++i) out << QString::fromLocal8Bit(list[i]->name);
  return out;
}

int32_t ScanningControl::SourceCount() { return static_cast<int32_t>(devices().size()); }

// The hook is copied when the check starts, so a later setSourceCheckHook does not change a check
// already running. Only rt::RuntimeError is caught and kept as the check's failure.
void ScanningControl::BeginSourceCheck() {
  waitSourceCheck();
  checkPending_ = true;
  checkedCount_.reset();
  checkError_.reset();
  checker_ = std::thread([this, hook = checkHook()] {
    try {
      if (hook) hook();
      openManager();
      checkedCount_ = static_cast<int32_t>(listDevices().size());
    } catch (const rt::RuntimeError& e) {
      checkError_ = e;
    }
    // Queued to this object: dropped unread when the control goes before the answer arrives.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Joining here waits for whatever check is current. If a second check started before an
          // earlier answer arrived, the first queued call emits once for it and clears
          // checkPending_, and the later call returns without emitting again.
          waitSourceCheck();
          if (!checkPending_) return;
          checkPending_ = false;
          Q_EMIT SourcesChecked();
        },
        Qt::QueuedConnection);
  });
}

void ScanningControl::waitSourceCheck() {
  if (checker_.joinable()) checker_.join();
}

QStringList ScanningControl::SourceItems() {
  QStringList items;
  for (const QString& device : devices()) {
    SANE_Handle raw = nullptr;
    QStringList sources;
    // A device that cannot be opened, or that offers fewer than two sources, is listed by its name
    // alone; dev closes the handle at the end of this block.
    if (sane_open(device.toLocal8Bit().constData(), &raw) == SANE_STATUS_GOOD) {
      Device dev(raw);
      sources = scan::sourcesOf(raw);
    }
    if (sources.size() < 2) {
      items << device;
      continue;
    }
    for (const QString& s : sources) items << device + kItemSeparator + s;
  }
  return items;
}

void ScanningControl::SelectSource() {
  const QStringList items = SourceItems();
  if (items.isEmpty()) raise(kErrNoScanner, 0, QStringLiteral("No scanner source is available."));
  // Rebuilds the current choice in item form so the picker can preselect it.
  const QString current = feed_.isEmpty() ? source_ : source_ + kItemSeparator + feed_;
  const QString chosen = chooser_(items, current);
  if (chosen.isEmpty()) raise(kErrNoSource, 0, QStringLiteral("No source was selected."));
  const qsizetype cut = chosen.indexOf(kItemSeparator);
  source_ = cut < 0 ? chosen : chosen.left(cut);
  feed_ = cut < 0 ? QString() : chosen.mid(cut + kItemSeparator.size());
}

// Falls back to the first device when nothing was chosen or the chosen device has disappeared; the
// feed is cleared because it belonged to the old choice.
QString ScanningControl::deviceForScan() {
  const QStringList list = devices();
  if (list.isEmpty()) raise(kErrNoScanner, 0, QStringLiteral("No scanner source is available."));
  if (source_.isEmpty() || !list.contains(source_)) {
    source_ = list.front();
    feed_.clear();
  }
  return source_;
}

// Hands the block over to the caller; a second call returns null until the next page arrives.
plat::HGLOBAL ScanningControl::AcquiredImage() {
  plat::HGLOBAL h = acquired_;
  acquired_ = nullptr;
  return h;
}

void ScanningControl::GetScanArea(float& left, float& top, float& right, float& bottom) {
  // SetScanArea rejects negative values, so a non-negative left edge means the area has been set.
  if (area_[0] >= 0) {
    left = area_[0];
    top = area_[1];
    right = area_[2];
    bottom = area_[3];
    return;
  }
  // Not set yet: what the device scans by default.
  SANE_Handle raw = nullptr;
  const QByteArray name = deviceForScan().toLocal8Bit();
  const SANE_Status s = sane_open(name.constData(), &raw);
  if (s != SANE_STATUS_GOOD) raise(kErrDriver, static_cast<int32_t>(s), statusText(s));
  Device dev(raw);
  double v[4] = {0, 0, 0, 0};
  scan::getLength(raw, SANE_NAME_SCAN_TL_X, &v[0]);
  scan::getLength(raw, SANE_NAME_SCAN_TL_Y, &v[1]);
  scan::getLength(raw, SANE_NAME_SCAN_BR_X, &v[2]);
  scan::getLength(raw, SANE_NAME_SCAN_BR_Y, &v[3]);
  left = static_cast<float>(v[0]);
  top = static_cast<float>(v[1]);
  right = static_cast<float>(v[2]);
  bottom = static_cast<float>(v[3]);
}

void ScanningControl::SetScanArea(float left, float top, float right, float bottom) {
  // A zero width or height is accepted (right == left), but left 1 with right 0.5 is refused.
  if (left < 0 || top < 0 || right < left || bottom < top)
    raise(kErrDriver, 1, QStringLiteral("The scan area is not valid."));
  area_[0] = left;
  area_[1] = top;
  area_[2] = right;
  area_[3] = bottom;
}

void ScanningControl::Cancel() {
  if (!worker_) return;
  // Set before the worker is told, so that pages already queued to this thread are dropped.
  cancelled_ = true;
  worker_->cancel();
}

void ScanningControl::Acquire() {
  // worker_ stays set while the loop below runs, so an Acquire called from an ImageAcquired
  // handler is refused as busy.
  if (worker_) raise(kErrDriver, SANE_STATUS_DEVICE_BUSY, statusText(SANE_STATUS_DEVICE_BUSY));
  scan::AcquireRequest request;
  request.device = deviceForScan();
  request.source = feed_;
  for (int i = 0; i < 4; ++i) request.area[i] = area_[i];

  auto* thread = new QThread;
  auto* worker = new scan::ScanWorker(request);
  worker->moveToThread(thread);
  worker_ = worker;
  cancelled_ = false;
  std::unique_ptr<QProgressDialog> progress;
  if (showProgress_) {
    // Over the window the scan was started from, unless that one is already going away.
    QWidget* owner = QApplication::activeWindow();
    if (owner && !owner->isVisible()) owner = nullptr;
    progress = std::make_unique<QProgressDialog>(QStringLiteral("Scanning page 1..."), QStringLiteral("&Cancel"), 0, 100,
                                                 owner);
    progress->setWindowTitle(QStringLiteral("   Scanning"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress.get(), &QProgressDialog::canceled, this, [this] { Cancel(); });
    progress->setValue(0);
    progress->show();
  }
  QEventLoop loop;
  scan::AcquireResult result;
  int delivered = 0;
  QPointer<QProgressDialog> shown = progress.get();
  // QPointer skips updates once the dialog is gone. For example, percent 40 after one delivered
  // page shows "Scanning page 2..." at 40 of 100, while -1 shows a busy bar at 0.
  connect(worker, &scan::ScanWorker::progress, this, [shown, &delivered](int percent) {
    if (!shown) return;
    shown->setLabelText(QStringLiteral("Scanning page %1...").arg(delivered + 1));
    // A device that does not know the page length gets a busy bar.
    shown->setMaximum(percent < 0 ? 0 : 100);
    shown->setValue(std::max(0, percent));
  });
  connect(worker, &scan::ScanWorker::pageReady, this, [this, &delivered](img::Bitmap page) {
    // Pages read before a cancel reached the device are not wanted any more.
    if (cancelled_) return;
    ++delivered;
    if (acquired_) plat::GlobalFree(acquired_);
    acquired_ = img::toDibHandle(page);
    // Each page is placed completely before the next one is handled.
    Q_EMIT ImageAcquired();
  });
  // The captured locals live until loop.exec returns, and this quit is what makes it return.
  connect(worker, &scan::ScanWorker::finished, this, [&](const scan::AcquireResult& r) {
    result = r;
    loop.quit();
  });
  connect(thread, &QThread::started, worker, &scan::ScanWorker::run);
  thread->start();
  // The page handlers run inside this loop; they report their own failures and cancel.
  loop.exec();
  // The thread is stopped and waited for before the worker that lives on it is deleted.
  thread->quit();
  thread->wait();
  delete worker;
  delete thread;
  worker_ = nullptr;
  progress.reset();
  // Success only when the worker reports status 0 and Cancel was not called; a Cancel raises
  // kErrNoSource with the cancelled status, whatever the worker reported.
  if (result.status == 0 && !cancelled_) return;
  if (cancelled_) raise(kErrNoSource, SANE_STATUS_CANCELLED, statusText(SANE_STATUS_CANCELLED));
  // Cancelled by the user, or nothing in the feeder: the command ends quietly.
  if (result.cancelled || result.noPages) raise(kErrNoSource, result.status, result.text);
  raise(kErrDriver, result.status, result.text);
}
