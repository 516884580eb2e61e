#include "workspace/document/save_decision.h"

#include "platform/text/native_path.h"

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

namespace {

// "page 2", "pages 2, 3 and 5", "pages 2, 3, 5 and 40 more": the pages a loss is on.
QString pageList(const std::vector<int>& pages) {
  constexpr std::size_t kNamed = 6;
  QStringList named;
  for (std::size_t k = 0; k < pages.size() && k < kNamed; ++k) named << QString::number(pages[k] + 1);
  if (pages.size() == 1) return QStringLiteral("page ") + named.front();
  QString list = named.mid(0, named.size() - 1).join(QStringLiteral(", "));
  if (pages.size() > kNamed) return QStringLiteral("pages %1, %2 and %3 more").arg(list, named.back()).arg(pages.size() - kNamed);
  return QStringLiteral("pages %1 and %2").arg(list, named.back());
}

// What the pages of a file lose by a save, gathered by what is lost: "transparency (page 1),
// samples of more than 8 bits (pages 2 and 3)"; for a document of one page, or what the file holds
// apart from its pages, only what is lost.
class Losses {
 public:
  void add(const QString& what, int page) {
    for (auto& [words, pages] : items_)
      if (words == what) {
        pages.push_back(page);
        return;
      }
    items_.push_back({what, {page}});
  }
  void addWhole(const QString& what) { items_.push_back({what, {}}); }
  bool empty() const { return items_.empty(); }
  QString text(int documentPages) const {
    QStringList l;
    for (const auto& [words, pages] : items_)
      l << (documentPages == 1 || pages.empty() ? words : words + QStringLiteral(" (") + pageList(pages) + QLatin1Char(')'));
    return l.join(QStringLiteral(", "));
  }

 private:
  std::vector<std::pair<QString, std::vector<int>>> items_;
};

}  // namespace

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
      // A format that is not written becomes a file of the format it is written as beside the
      // original, which stays as it was.
      if (img::isReadOnlyCode(doc.format)) {
        format = img::saveFormatFor(doc.format, doc.pages);
        if (const FormatEntry* e = img::formatEntry(format)) path = withExtension(doc.path, e->extension());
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
  // The document's file under any of its names: where its own name leads (through a symbolic link,
  // by a hard link, through ".."), or the file it holds, wherever that is now.
  const auto atDocumentName = [&](const QString& p) {
    return !doc.path.isEmpty() && (p == doc.path || (doc.sameFile && doc.sameFile(p, doc.path)));
  };
  const auto isDocumentFile = [&](const QString& p) {
    return atDocumentName(p) || (doc.hasFile && doc.holdsOpenedFile && doc.holdsOpenedFile(p));
  };
  // A file its format reads only in part holds more than the document: a conversion never writes
  // over it, it writes the new file beside it, as a save does.
  const FormatEntry* own = img::formatEntry(doc.format);
  const bool partlyRead = own && own->unread && !doc.path.isEmpty();
  if (request.command == SaveCommand::Convert && partlyRead && isDocumentFile(path)) path = withExtension(doc.path, entry->extension());
  d.format = code;
  d.entry = entry;
  d.path = path;

  const bool sameFile = isDocumentFile(path);
  // Another program put another file under the document's name, or wrote into its file, since it
  // was opened: writing over it replaces what that program made. A file removed is nothing to lose.
  const bool replacedThere = atDocumentName(path) && doc.hasFile && !doc.fileAtPath && doc.exists && doc.exists(path);

  // The document is what its file holds: there is nothing to write.
  if (request.command == SaveCommand::Save && sameFile && !doc.modified && !replacedThere &&
      entry == img::formatEntry(doc.format) && doc.exists && doc.exists(path)) {
    d.write = false;
    d.pages = doc.pages;
    return d;
  }

  d.pages = doc.pages;
  if (entry->maxPages == 1 && doc.pages > 1) {
    d.pages = 1;
    d.dropsPages = true;
  } else if (doc.pages > entry->maxPages) {
    return refuse(QStringLiteral("This document has %1 pages, but a %2 file holds at most %3. Nothing was saved: save it as "
                                 "TIFF, which holds them all.")
                      .arg(QLocale(QLocale::English).toString(doc.pages), QString::fromLatin1(entry->name),
                           QLocale(QLocale::English).toString(entry->maxPages)));
  }

  // How each page goes into the file, as the format's entry rules it.
  d.choice.code = format;
  d.choice.options = d.keptOptions;
  d.choice.options.format = code;
  d.choice.compressionChosen = d.keptCompressionChosen;
  d.choice.optionsChosen = request.command == SaveCommand::Convert;
  d.routes.reserve(static_cast<std::size_t>(d.pages));
  Losses losses;
  bool storedRead = false;
  std::vector<int> burned;  // pages of the file whose annotations go into their pictures
  std::vector<int> approximatedAgain;  // pages stored approximately that are approximated once more
  std::vector<int> tagsUnread;  // pages written anew whose tags their file no longer holds
  for (int i = 0; i < d.pages; ++i) {
    const img::PageSource source = doc.pageSource ? doc.pageSource(i) : img::PageSource{};
    img::PageRoute r = entry->routePage(source, d.choice);
    // A page of a kind the format keeps exactly is not approximated, whatever the compression.
    if (r.approximate && r.exactKinds && doc.pageKind && (r.exactKinds & img::kinds(doc.pageKind(i)))) r.approximate = false;
    // A page written anew takes its tags from the file it was read from, wherever it is saved: one
    // another program wrote into since holds them no more, so the page goes without them, only
    // once the user agreed where it held any that count.
    if (r.carriesTags && doc.hasFile && !doc.fileUnchanged && doc.fromOwnFile && doc.fromOwnFile(i)) {
      r.carriesTags = false;
      if (source.nature.extras & img::kExtraTiffTags) tagsUnread.push_back(i);
    }
    d.routes.push_back(r);
    storedRead = storedRead || (source.stored && source.from);
    d.changesPictures = d.changesPictures || r.approximate;
    if (!doc.fromOwnFile || !doc.fromOwnFile(i)) continue;
    if (source.hasLayer && !r.keepsLayer) burned.push_back(i);
    if (r.loses) losses.add(img::extrasWords(r.loses), i);
    if (r.approximate && !(source.nature.flags & img::kPageLossy)) losses.add(QStringLiteral("its exact pixels"), i);
    // A page not changed that cannot go over as it is stored is coded again: approximated once
    // more, it is no longer what the file held.
    else if (r.approximate && source.stored) losses.add(QStringLiteral("its pixels as stored"), i);
    else if (r.approximate) approximatedAgain.push_back(i);
  }
  // The pages that were not changed are read from the document's file: one written into by another
  // program no longer holds them.
  if (storedRead && doc.hasFile && !doc.fileUnchanged)
    return refuse(QStringLiteral("%1 was changed by another program since it was opened: the pages of the document that "
                                 "were not changed can no longer be read as they were. Nothing was saved.")
                      .arg(plat::displayPath(doc.path)));

  // The questions, in order: the save itself, another file replaced, pages dropped, pixels
  // changed, what the file held lost, tags that can no longer be read, then the extension that
  // fits the page count.
  if (request.command == SaveCommand::Convert)
    d.questions.push_back({lines({QStringLiteral("This operation will save the file to disk."), QStringLiteral("Do you want to continue?")}), {}});
  if (replacedThere)
    d.questions.push_back({QStringLiteral("%1 was changed by another program since it was opened. Save your document over it?")
                               .arg(plat::displayPath(path)),
                           {}});
  if (!sameFile && doc.exists && doc.exists(path)) d.questions.push_back({fnOverwriteQuestion(), {}});
  if (d.dropsPages) d.questions.push_back({fnDropPagesQuestion(), {}});

  d.burnIn = !d.routes.empty() && !d.routes.front().keepsLayer;
  // A conversion that takes the old file away loses as well what the pictures lose on the way.
  Losses deleted = losses;
  bool fewerKinds = false;
  if (entry->keeps != img::kEveryKind && !entry->lossy && doc.pageKind) {
    for (int i = 0; i < d.pages; ++i) {
      const PixelKind k = doc.pageKind(i);
      if (entry->keeps & img::kinds(k)) continue;
      const QString page = d.pages == 1 ? QStringLiteral("the picture") : QStringLiteral("page %1").arg(i + 1);
      d.questions.push_back({lines({QStringLiteral("%1 files hold %2: %3 of %4 would be lost.")
                                        .arg(QString::fromLatin1(entry->name), keepsWords(entry->keeps), img::lostWords(k), page),
                                    QStringLiteral("Do you want to continue?")}),
                             {}});
      fewerKinds = true;
      deleted.add(img::lostWords(k), i);
      break;
    }
  }
  d.changesPictures = d.changesPictures || fewerKinds;

  // What the document's file holds beyond what is written is lost with it: by writing over it, and
  // by a conversion that takes it away afterwards.
  // Only the file that was opened goes: not one another program has put under its name since, and
  // never one whose reader left part of it unread.
  d.deleteOld = request.command == SaveCommand::Convert && !doc.path.isEmpty() && !sameFile && !d.dropsPages && doc.fileAtPath &&
                !partlyRead;
  if (sameFile && partlyRead) losses.addWhole(QString::fromLatin1(own->unread));
  const QString name = QFileInfo(doc.path).fileName();
  // A file another program put under the document's name is not what the document lost anything
  // of (the file it opened is still where that program moved it). One written into in place holds
  // something not known now, but what the document's pages held when it was opened still does not
  // go into the file saved, and that is said all the same.
  const bool writtenInto = replacedThere && !doc.fileUnchanged;
  if (sameFile && (!replacedThere || writtenInto) && !losses.empty())
    d.questions.push_back({lines({(writtenInto ? QStringLiteral("When it was opened, %1 held %2, which Image Lumivex does not keep: "
                                                                  "the file saved is without it.")
                                                 : QStringLiteral("%1 holds %2, which Image Lumivex does not keep: saving over it loses it."))
                                      .arg(name, losses.text(doc.pages)),
                                  QStringLiteral("Do you want to continue?")}),
                           {}});
  // Over the file itself the change was asked about just before: only what it costs is said. As
  // with the other losses, the pages are named when there is more than one.
  if (!tagsUnread.empty()) {
    const QString pages = doc.pages == 1 ? QString() : QStringLiteral(" (") + pageList(tagsUnread) + QLatin1Char(')');
    d.questions.push_back(
        {lines({replacedThere ? QStringLiteral("When it was opened, %1 held tags beside the picture%2, which can no longer be read: the "
                                               "file saved is without them.")
                                    .arg(name, pages)
                              : QStringLiteral("%1 was changed by another program since it was opened: the tags it held beside the "
                                               "picture%2 can no longer be read, and %3 is written without them.")
                                    .arg(plat::displayPath(doc.path), pages, QFileInfo(path).fileName()),
                QStringLiteral("Do you want to continue?")}),
         {}});
  }
  for (int i : burned) deleted.add(QStringLiteral("annotations apart from the pictures"), i);
  // A page stored approximately is written so again over its own file, as its file was; a file
  // that is deleted keeps its pages only where the new one holds every pixel as it was.
  for (int i : approximatedAgain) deleted.add(QStringLiteral("its pixels as stored"), i);
  if (d.deleteOld && !deleted.empty()) {
    d.questions.push_back({lines({QStringLiteral("%1 holds %2, which %3 does not keep.").arg(name, deleted.text(doc.pages), QFileInfo(path).fileName()),
                                  QStringLiteral("Delete %1 once %2 is written? No keeps it.").arg(name, QFileInfo(path).fileName())}),
                           {},
                           true});
  }

  // A page count that does not suit the extension: the extension of the format written is offered.
  const QString ext = suffixOf(path);
  const FormatEntry* one = img::formatEntry(entry->onePageCode);
  const FormatEntry* several = img::formatEntry(entry->severalPagesCode);
  if (one && several && one != several) {
    const bool toSeveral = entry == several && one->extensionList().contains(ext);
    const bool toOne = entry == one && several->extensionList().contains(ext) && familyOf(format) == familyOf(one->code());
    if (toSeveral || toOne) {
      const QString from = QString::fromLatin1((toSeveral ? one : several)->name);
      const QString to = QString::fromLatin1((toSeveral ? several : one)->name);
      d.questions.push_back({lines({QStringLiteral("The current %1 file extension is for %2 images.")
                                        .arg(from, toSeveral ? QStringLiteral("single-page") : QStringLiteral("multi-page")),
                                    QStringLiteral("Do you want to change the file extension to %1?").arg(to)}),
                             withExtension(path, to)});
    }
  }

  d.changesPictures = d.changesPictures || familyOf(code) != familyOf(doc.format);
  return d;
}

QString otherNamesQuestion(const SaveFacts& doc, const SaveDecision& d) {
  const int others = d.write && doc.otherNames ? doc.otherNames(d.path) : 0;
  if (others <= 0) return {};
  // The file itself is named: a symbolic link saved through is not one of its names.
  const QString name = QFileInfo(doc.whereNameLeads ? doc.whereNameLeads(d.path) : d.path).fileName();
  const QString them = others == 1 ? QStringLiteral("another name (a hard link), which keeps")
                                   : QStringLiteral("%1 other names (hard links), which keep").arg(others);
  return lines({QStringLiteral("%1 is also reached by %2 what it holds now: only %1 gets the document saved.").arg(name, them),
                QStringLiteral("Do you want to continue?")});
}

}  // namespace ws
