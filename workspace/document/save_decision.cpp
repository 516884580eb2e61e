#include "workspace/document/save_decision.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

namespace ws {

namespace {

using img::FormatEntry;
using img::PixelKind;

QString lines(std::initializer_list<QString> parts) {
  QStringList l(parts);
  return l.join(QLatin1Char('\r'));
}

QString suffixOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// A family of codes written by one entry (every TIFF compression, every JPEG kind); PCX and DCX are
// one family, told apart by the page count.
const FormatEntry* familyOf(int16_t code) {
  const FormatEntry* e = img::formatEntry(code);
  if (e && e->holdsPages()) return img::formatEntry(e->onePageCode);
  return e;
}

bool fax(int32_t c) { return c == img::kTiffCcittRle || c == img::kTiffG3 || c == img::kTiffG4 || c == img::kTiffG3_2D; }

QString keepsWords(img::PixelKinds keeps) {
  if (keeps == img::kinds(PixelKind::Bilevel)) return QStringLiteral("black and white pictures only");
  return QStringLiteral("black and white or grey pictures only");
}

}  // namespace

QString withExtension(const QString& path, const QString& ext) {
  // Only the file-name part carries an extension: a dot in a folder name is not one.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash) return path + QLatin1Char('.') + ext;
  return path.left(dot + 1) + ext;
}

QString fnConfirmTiffText() {
  return QStringLiteral("Image Lumivex does not support write functionality for ") + QLatin1Char('\r') +
         QStringLiteral("EPS, ICO, PDF, RLE and WMF image formats.") + QStringLiteral("Saving will convert the format to TIFF.") +
         QLatin1Char('\r') + QStringLiteral("Do you want to continue?");
}

QString fnDropPagesQuestion() {
  return lines({QStringLiteral("The format you have chosen does not support multi-page images."),
                QStringLiteral("All pages other than the first page will be discarded!"), QStringLiteral("Do you want to continue?")});
}

QString fnOverwriteQuestion() {
  return lines({QStringLiteral("A file already exists with the selected path and name!"), QStringLiteral("Overwrite?")});
}

int32_t TiffPages::compressionFor(PixelKind kind, int32_t own) const {
  const int32_t c = chosen >= 0 ? chosen : own >= 0 ? own : forNew;
  if (fax(c) && kind != PixelKind::Bilevel) return img::kTiffLzw;
  // JPEG holds greys and colour, close to what they were; pages of few colours keep them exactly.
  if (c == img::kTiffJpeg && kind == PixelKind::Bilevel) return img::kTiffG4;
  if (c == img::kTiffJpeg && kind == PixelKind::Palette) return img::kTiffLzw;
  return c;
}

SaveRoute routeSave(const SaveFacts& doc, SaveCommand command) {
  SaveRoute r;
  if (command == SaveCommand::Convert) return r;
  r.chooseFormat = doc.format == 0;
  r.confirmTiff = img::isReadOnlyCode(doc.format);
  // An archived document is saved under a new name, except by Archive > Send.
  const bool inPlace = (!doc.path.isEmpty() && doc.achId.isEmpty()) || doc.commitSave;
  r.askName = command == SaveCommand::SaveAs || !inPlace;
  return r;
}

SaveDecision decideSave(const SaveFacts& doc, const SaveRequest& request) {
  SaveDecision d;
  d.keptOptions = doc.options;
  d.keptCompressionChosen = doc.compressionChosen;
  int16_t format = doc.format;
  QString path = doc.path;
  auto refuse = [&](const QString& why) {
    d.refusal = why;
    d.write = false;
    return d;
  };

  switch (request.command) {
    case SaveCommand::Save:
      // A format that is not written becomes a TIFF beside the original, which stays as it was.
      if (img::isReadOnlyCode(doc.format)) {
        path = withExtension(doc.path, QStringLiteral("tif"));
        format = img::kFormatTiff;
      }
      break;
    case SaveCommand::SaveAs: {
      path = request.path;
      const QString ext = suffixOf(path);
      const FormatEntry* byName = ext.isEmpty() ? nullptr : img::writtenFormatByExtension(ext);
      const FormatEntry* picked = img::formatEntry(request.format);
      const FormatEntry* chosen = byName ? byName : picked;
      if (!ext.isEmpty() && !byName)
        return refuse(lines({QStringLiteral("The file \"%1\" was not saved: Image Lumivex writes no format with the extension \".%2\".")
                                 .arg(QFileInfo(path).fileName(), ext),
                             QStringLiteral("Choose a name that ends in the extension of a format it writes, such as .tif, .bmp, "
                                            ".jpg or .png.")}));
      const int16_t written = img::saveFormatFor(doc.format, doc.pages);
      // The document's own kind of its family (a TIFF compression, progressive JPEG) stays; another
      // family is the format of the name or of the list.
      if (chosen && familyOf(chosen->code()) != familyOf(written)) {
        format = chosen->code();
      } else if (img::isReadOnlyCode(doc.format)) {
        format = written;
      }
      if (ext.isEmpty()) {
        const FormatEntry* e = img::formatEntry(img::saveFormatFor(format, doc.pages));
        if (e && !e->extension().isEmpty()) path += QLatin1Char('.') + e->extension();
      }
      break;
    }
    case SaveCommand::Convert:
      path = request.path;
      format = request.format;
      d.keptOptions = request.options;
      d.keptCompressionChosen = request.compressionChosen;
      break;
  }

  const int16_t code = img::saveFormatFor(format, doc.pages);
  const FormatEntry* entry = img::formatEntry(code);
  if (!entry || !entry->written())
    return refuse(QStringLiteral("Saving in %1 format is not supported: choose another format, such as TIFF.")
                      .arg(img::formatName(entry ? code : format)));
  d.format = code;
  d.path = path;

  // The document is what its file holds: there is nothing to write.
  const bool sameFile = path == doc.path && !doc.path.isEmpty();
  if (request.command == SaveCommand::Save && sameFile && !doc.modified && entry == img::formatEntry(doc.format) &&
      doc.exists && doc.exists(path)) {
    d.write = false;
    d.pages = doc.pages;
    return d;
  }

  // The questions, in order: the save itself, another file replaced, pages dropped, pixels
  // changed, what the file held lost, then the extension that fits the page count.
  if (request.command == SaveCommand::Convert)
    d.questions.push_back({lines({QStringLiteral("This operation will save the file to disk."), QStringLiteral("Do you want to continue?")}), {}});
  if (!sameFile && doc.exists && doc.exists(path)) d.questions.push_back({fnOverwriteQuestion(), {}});

  d.pages = doc.pages;
  if (entry->maxPages == 1 && doc.pages > 1) {
    d.questions.push_back({fnDropPagesQuestion(), {}});
    d.pages = 1;
    d.dropsPages = true;
  } else if (doc.pages > entry->maxPages) {
    return refuse(QStringLiteral("This document has %1 pages, but a %2 file holds at most %3. Nothing was saved: save it as "
                                 "TIFF, which holds them all.")
                      .arg(QLocale(QLocale::English).toString(doc.pages), QString::fromLatin1(entry->name),
                           QLocale(QLocale::English).toString(entry->maxPages)));
  }

  if (entry->keeps != img::kEveryKind && !entry->lossy && doc.pageKind) {
    for (int i = 0; i < d.pages; ++i) {
      const PixelKind k = doc.pageKind(i);
      if (entry->keeps & img::kinds(k)) continue;
      const QString page = d.pages == 1 ? QStringLiteral("the picture") : QStringLiteral("page %1").arg(i + 1);
      d.questions.push_back({lines({QStringLiteral("%1 files hold %2: %3 of %4 would be lost.")
                                        .arg(QString::fromLatin1(entry->name), keepsWords(entry->keeps), img::lostWords(k), page),
                                    QStringLiteral("Do you want to continue?")}),
                             {}});
      d.changesPictures = true;
      break;
    }
  }
  if (sameFile && !doc.lost.isEmpty())
    d.questions.push_back({lines({QStringLiteral("%1 holds %2, which Image Lumivex does not keep: saving over it loses it.")
                                      .arg(QFileInfo(path).fileName(), doc.lost),
                                  QStringLiteral("Do you want to continue?")}),
                           {}});

  // A page count that does not suit the extension: the extension of the format written is offered.
  const QString ext = suffixOf(path);
  const bool toDcx = code == img::kFormatDcx && ext == QLatin1String("pcx");
  const bool toPcx = code == img::kFormatPcx && ext == QLatin1String("dcx") && familyOf(format) == familyOf(img::kFormatPcx);
  if (toDcx || toPcx) {
    const QString from = toDcx ? QStringLiteral("PCX") : QStringLiteral("DCX");
    const QString to = toDcx ? QStringLiteral("DCX") : QStringLiteral("PCX");
    d.questions.push_back({lines({QStringLiteral("The current %1 file extension is for %2 images.")
                                      .arg(from, toDcx ? QStringLiteral("single-page") : QStringLiteral("multi-page")),
                                  QStringLiteral("Do you want to change the file extension to %1?").arg(to)}),
                           withExtension(path, to)});
  }

  d.options = d.keptOptions;
  d.options.format = code;
  d.burnIn = entry != img::formatEntry(img::kFormatTiff);
  d.changesPictures = d.changesPictures || entry->lossy || familyOf(code) != familyOf(doc.format);
  if (entry == img::formatEntry(img::kFormatTiff)) {
    d.fromTiff = img::isTiffFormat(doc.format);
    if (d.keptCompressionChosen) d.tiff.chosen = d.keptOptions.tiffCompression;
    // A page of no compression of its own takes the compression of the document's kind of TIFF.
    d.tiff.forNew = img::isTiffFormat(format) ? img::codeCompression(format) : img::kTiffNone;
  }
  d.deleteOld = request.command == SaveCommand::Convert && !doc.path.isEmpty() && path != doc.path && !d.dropsPages;
  return d;
}

}  // namespace ws
