#include "runtime/printer.h"

#include "runtime/errors.h"
#include "runtime/replacing_file.h"

#include <QIODevice>
#include <QPdfWriter>
#include <optional>

namespace rt {

namespace {

constexpr double kTwipsPerInch = 1440.0;

}  // namespace

// The PDF of a print into a file, written through the one writer: the PDF writer does not say when
// a write failed (on a full disk it would finish an empty file), so the device keeps the first
// failure for the end of the print.
class WriterDevice final : public QIODevice {
 public:
  explicit WriterDevice(ReplacingFile& file) : file_(file) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }
  std::optional<RuntimeError> failure;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failure) return -1;
    try {
      file_.write(QByteArrayView(data, size));
    } catch (const RuntimeError& e) {
      failure = e;
      return -1;
    }
    return size;
  }

 private:
  ReplacingFile& file_;
};

Printer::Printer(const CommonDialog& chosen, const QString& docName) {
  if (!chosen.PrinterName.isEmpty()) printer_.setPrinterName(chosen.PrinterName);
  if (!chosen.OutputFileName.isEmpty()) {
    // The pages go into a file of their own that takes the chosen name when the print ends, so
    // that a print that fails leaves an earlier file of that name as it was.
    file_ = std::make_unique<ReplacingFile>(chosen.OutputFileName);
    // The file is a PDF whatever it is called.
    printer_.setOutputFormat(QPrinter::PdfFormat);
    // A file has no unprintable border: the page starts at its edge.
    printer_.setPageMargins(QMarginsF(0, 0, 0, 0));
  }
  printer_.setPageOrientation(chosen.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer_.setCopyCount(1);
  printer_.setDocName(docName);
  if (file_) {
    // Laid out as the printer would lay out a PDF.
    sink_ = std::make_unique<WriterDevice>(*file_);
    pdf_ = std::make_unique<QPdfWriter>(sink_.get());
    pdf_->setResolution(printer_.resolution());
    pdf_->setPageLayout(printer_.pageLayout());
    pdf_->setTitle(docName);
  }
}

QPagedPaintDevice& Printer::device() { return pdf_ ? static_cast<QPagedPaintDevice&>(*pdf_) : printer_; }
const QPagedPaintDevice& Printer::device() const { return pdf_ ? static_cast<const QPagedPaintDevice&>(*pdf_) : printer_; }

Printer::~Printer() {
  try {
    EndDoc();
  } catch (const RuntimeError&) {
  }
}

QRect Printer::paintRect() const { return device().pageLayout().paintRectPixels(device().logicalDpiX()); }

double Printer::Width() const { return paintRect().width() * kTwipsPerInch / device().logicalDpiX(); }

double Printer::Height() const { return paintRect().height() * kTwipsPerInch / device().logicalDpiY(); }

QPainter& Printer::NewPage() {
  // The painter is open from the first page to the end of the document.
  if (painter_.isActive()) {
    if (!device().newPage()) Raise(kErrDeviceIO, QString(), QStringLiteral("The printer could not start a new page."));
  } else if (!painter_.begin(&device())) {
    Raise(kErrDeviceIO, QString(), QStringLiteral("The printer could not be opened."));
  }
  return painter_;
}

void Printer::EndDoc() {
  if (!painter_.isActive()) return;
  const bool written = painter_.end();
  if (!file_) return;
  if (sink_->failure) throw *sink_->failure;
  if (!written) Raise(kErrDeviceIO, QString(), QStringLiteral("Cannot write %1.").arg(file_->target()));
  file_->commit();
}

}  // namespace rt
