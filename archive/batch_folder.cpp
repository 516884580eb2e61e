/*
 * Prepares, checks and clears batch folders of documents waiting for archival. writeBatchFolder
 * creates a folder named after the upper-cased archive ID, writes its four-line index file and
 * moves the image in. verifyFolder later removes any old marker and writes a fresh one only when
 * the folder holds exactly one valid index and one valid image. readyItem accepts only folders
 * that carry a marker, and removeSentFolder deletes such a folder once it has been sent. The
 * file-level flag set by setAlwaysCopyForTest makes moveFile skip renaming and always copy.
 */
#include "archive/batch_folder.h"

#include "archive/archive_protocol.h"
#include "platform/text/ansi.h"
#include "platform/text/lines.h"
#include "runtime/errors.h"
#include "runtime/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace arch::batch {
namespace {

namespace fs = std::filesystem;

bool gAlwaysCopy = false;

fs::path toPath(const QString& p) { return fs::path(p.toStdString()); }

QString path(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

bool exists(const QString& p) {
  std::error_code ec;
  // A dangling symbolic link counts as existing, so nothing is written over it; an error while
  // reading the status counts as absent.
  return fs::symlink_status(toPath(p), ec).type() != fs::file_type::not_found && !ec;
}

// Removes a file even when it is read-only.
bool removeFile(const QString& p) {
  // Granting the owner write permission first lets read-only files be removed as well.
  QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner);
  return QFile::remove(p);
}

// The text goes to error only when a pointer is given; it is returned either way.
QString fail(QString* error, const QString& text) {
  if (error) *error = text;
  return text;
}

const QString kIndexPrefix = QStringLiteral("Index file - ");

// Four valid lines are a few dozen bytes: whatever follows them within this much makes a fifth
// line, so reading more can change no verdict (a damaged or huge file is never read whole).
constexpr qint64 kIndexReadLimit = 64 * 1024;

}  // namespace

FileKind classify(const QString& name) {
  // Names are compared in upper case, so "a.txt" and "A.TXT" are both index files; the marker name
  // must match whole.
  const QString upper = name.toUpper();
  if (upper == QLatin1String(kMarker)) return FileKind::Marker;
  if (upper.endsWith(QLatin1String(".TXT"))) return FileKind::Index;
  if (upper.endsWith(QLatin1String(".ACH"))) return FileKind::Image;
  return FileKind::Unexpected;
}

QString folderName(const QString& achId) { return achId.trimmed().toUpper(); }

bool isSafeFolderName(const QString& achId) {
  // The test runs on the trimmed, upper-cased name that becomes the folder, so " abc " passes as
  // "ABC".
  const QString name = folderName(achId);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
  return isFieldSafe(name);
}

QString unsafeIdMessage() {
  return QStringLiteral("Invalid Archive ID!") + QLatin1Char('\r') +
         QStringLiteral("It must not be empty, \".\" or \"..\", nor contain slashes, backslashes, commas or control "
                        "characters.");
}

QByteArray indexFileBytes(const QString& achId, const QString& parm1, const QString& parm2) {
  QByteArray out;
  // Lines are the operation, the archive ID, Parm1 and Parm2, each trimmed, upper-cased, converted
  // to ANSI and ended with CR LF, including the last.
  for (const QString& line : {QString::fromLatin1(kOperation), achId.trimmed().toUpper(), parm1.trimmed().toUpper(),
                              parm2.trimmed().toUpper()}) {
    const std::string bytes = plat::toAnsi(line);
    out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    out.append("\r\n");
  }
  return out;
}

QStringList readIndexLines(const QByteArray& bytes) {
  QStringList lines;
  for (QByteArrayView line : plat::splitLines(bytes))
    lines << plat::fromAnsi(std::string_view(line.data(), static_cast<size_t>(line.size())));
  return lines;
}

IndexKeys indexKeys(const QStringList& lines) {
  // Lines the file lacks become empty strings.
  return {lines.value(0).trimmed(), lines.value(1).trimmed(), lines.value(2).trimmed(), lines.value(3).trimmed()};
}

QStringList Contents::of(FileKind kind) const {
  QStringList out;
  for (const Entry& e : entries)
    if (e.kind == kind) out << e.name;
  return out;
}

std::optional<Contents> listFolder(const QString& folder) {
  Contents c;
  std::error_code ec;
  // An error while iterating discards the partial listing and yields nullopt. An entry whose type
  // cannot be read, or that is not a regular file (a subfolder, for instance), is listed as
  // Unexpected.
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const QString name = QString::fromStdString(it->path().filename().string());
    std::error_code ec2;
    const bool isFile = it->is_regular_file(ec2);
    c.entries.push_back({name, isFile ? classify(name) : FileKind::Unexpected});
  }
  if (ec) return std::nullopt;
  return c;
}

void setAlwaysCopyForTest(bool copy) { gAlwaysCopy = copy; }

bool moveFile(const QString& source, const QString& target, QString* error) {
  if (!QFileInfo(source).isFile()) {
    fail(error, QStringLiteral("File does not exists!"));
    return false;
  }
  // The target is checked before any move, so an existing file is never overwritten, whether by
  // the rename or by the copy.
  if (exists(target)) {
    fail(error, QStringLiteral("File already exists:") + QLatin1Char('\r') + target);
    return false;
  }
  std::error_code ec;
  if (!gAlwaysCopy) {
    fs::rename(toPath(source), toPath(target), ec);
    if (!ec) return true;
    // Only a cross-device rename falls back to copying; any other rename error is reported as the
    // system gives it.
    if (ec != std::errc::cross_device_link) {
      fail(error, QString::fromStdString(ec.message()));
      return false;
    }
  }
  // Another file system: a copy written whole and flushed to disk before it takes its name, and
  // only then does the source go.
  try {
    rt::copyFile(source, target);
  } catch (const rt::RuntimeError& e) {
    fail(error, QStringLiteral("The file could not be copied to:") + QLatin1Char('\r') + target + QLatin1Char('\r') + e.Description());
    return false;
  }
  if (!removeFile(source)) {
    // Two copies would be two documents: keep only the original.
    QFile::remove(target);
    fail(error, QStringLiteral("The file could not be removed:") + QLatin1Char('\r') + source);
    return false;
  }
  return true;
}

bool writeBatchFolder(const QString& root, const QString& achId, const QString& parm1, const QString& parm2,
                      const QString& source, QString* error) {
  // Every check comes before the folder is created, so a refused call leaves the root as it was.
  if (!isSafeFolderName(achId)) {
    fail(error, unsafeIdMessage());
    return false;
  }
  if (!isFieldSafe(parm1.trimmed()) || !isFieldSafe(parm2.trimmed())) {
    fail(error, QStringLiteral("Parm 1 and Parm 2 must not contain commas or control characters!"));
    return false;
  }
  if (!QFileInfo(root).isDir()) {
    fail(error, QStringLiteral("Batch Root directory not found!"));
    return false;
  }
  if (!QFileInfo(source).isFile()) {
    fail(error, QStringLiteral("File does not exists!"));
    return false;
  }
  const QString name = folderName(achId);
  const QString folder = path(root, name);
  if (exists(folder)) {
    fail(error, QStringLiteral("A batch folder of this Archive ID already exists:") + QLatin1Char('\r') + folder);
    return false;
  }
  // mkdir creates one level only; the root must already exist, as the check above requires.
  if (!QDir().mkdir(folder)) {
    fail(error, QStringLiteral("The batch folder could not be created:") + QLatin1Char('\r') + folder);
    return false;
  }
  // The folder did not exist before this call, so removing it recursively takes away only what
  // this call wrote.
  const auto undo = [&] { QDir(folder).removeRecursively(); };
  const QString index = path(folder, name + QStringLiteral(".TXT"));
  try {
    rt::writeWholeFile(index, indexFileBytes(achId, parm1, parm2));
  } catch (const rt::RuntimeError& e) {
    undo();
    fail(error, QStringLiteral("The batch index file could not be written:") + QLatin1Char('\r') + e.Description());
    return false;
  }
  if (!moveFile(source, path(folder, name + QStringLiteral(".ACH")), error)) {
    undo();
    return false;
  }
  return true;
}

// ---- Verification ----------------------------------------------------------------------------------

QString statusReady() { return QStringLiteral("Ready for archival"); }

QStringList checkIndexFile(const QByteArray& bytes, const QString& parm1Caption, const QString& parm2Caption) {
  const QStringList all = readIndexLines(bytes);
  QStringList rows;
  const auto bad = [&](const QString& what) { rows << kIndexPrefix + what; };
  // At most six lines are checked: four are expected, and any more only produce the line-count
  // row. Parm1 and Parm2 may be empty. An empty result means the file is valid.
  const int read = static_cast<int>(std::min<qsizetype>(all.size(), 6));
  for (int i = 0; i < read; ++i) {
    const QString line = all[i].trimmed();
    const qsizetype n = line.size();
    switch (i) {
      case 0:
        if (n == 0 || n > 10) bad(QStringLiteral("invalid OPS parameter"));
        break;
      case 1:
        // The archive ID also names the folder and travels as a field.
        if (n == 0 || n > 20 || !isSafeFolderName(line)) bad(QStringLiteral("invalid AchID"));
        break;
      case 2:
        if (n > 50 || !isFieldSafe(line)) bad(QStringLiteral("invalid ") + parm1Caption);
        break;
      case 3:
        if (n > 12 || !isFieldSafe(line)) bad(QStringLiteral("invalid ") + parm2Caption);
        break;
      default:
        break;
    }
  }
  // A five-line file gets this row in addition to any rows for its first four lines.
  if (read != 4) bad(QStringLiteral("unexpected number of lines"));
  return rows;
}

QStringList verifyFolder(const QString& folder, const QString& parm1Caption, const QString& parm2Caption,
                         const ImageCheck& loadImage) {
  QStringList rows;
  const auto contents = listFolder(folder);
  if (!contents) return {QStringLiteral("Folder could not be read")};
  // A folder is always judged afresh: whatever it holds, its old marker goes first.
  bool markerStays = false;
  for (const QString& m : contents->of(FileKind::Marker))
    if (!removeFile(path(folder, m))) markerStays = true;
  if (markerStays) rows << QStringLiteral("Marker file could not be removed");
  // The listing still holds any marker just removed, so two entries are an index and an image
  // alone, and three allow for one more entry that the loop below judges.
  if (contents->count() != 2 && contents->count() != 3) {
    rows << QStringLiteral("Unexpected number of files");
    return rows;
  }
  bool indexValid = true, imageValid = true, unexpected = false;
  int indexSeen = 0, imageSeen = 0;
  for (const Entry& e : contents->entries) {
    const QString p = path(folder, e.name);
    switch (e.kind) {
      case FileKind::Index: {
        ++indexSeen;
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly)) {
          rows << kIndexPrefix + QStringLiteral("cannot be read");
          indexValid = false;
          break;
        }
        const QStringList found = checkIndexFile(f.read(kIndexReadLimit), parm1Caption, parm2Caption);
        if (!found.isEmpty()) indexValid = false;
        rows << found;
        break;
      }
      case FileKind::Image: {
        ++imageSeen;
        // The image check reports a problem by returning non-empty text; an empty string means the
        // image loaded.
        const QString err = loadImage(p);
        if (!err.isEmpty()) {
          rows << err;
          imageValid = false;
        }
        break;
      }
      case FileKind::Marker:
        break;
      case FileKind::Unexpected:
        rows << QStringLiteral("Unexpected file found - ") + e.name;
        unexpected = true;
        break;
    }
  }
  // Exactly one of each: with two, which one is the document is anybody's guess.
  if (indexSeen == 0) rows << QStringLiteral("Index file - not found");
  if (indexSeen > 1) rows << QStringLiteral("Index file - more than one found");
  if (imageSeen == 0) rows << QStringLiteral("Image file - not found");
  if (imageSeen > 1) rows << QStringLiteral("Image file - more than one found");
  // The marker is written only when everything passed, so a folder with any row of error carries
  // no marker.
  if (indexSeen != 1 || imageSeen != 1 || !indexValid || !imageValid || unexpected || markerStays) return rows;
  try {
    rt::writeWholeFile(path(folder, QString::fromLatin1(kMarker)), QByteArray());
  } catch (const rt::RuntimeError&) {
    rows << QStringLiteral("Marker file could not be written");
    return rows;
  }
  rows << statusReady();
  return rows;
}

// ---- Archival --------------------------------------------------------------------------------------

std::optional<Item> readyItem(const QString& folder) {
  const auto contents = listFolder(folder);
  if (!contents) return std::nullopt;
  const QStringList index = contents->of(FileKind::Index);
  const QStringList image = contents->of(FileKind::Image);
  // Only a verified folder qualifies, meaning one with a marker and exactly one index and one
  // image; without a marker it is never offered for archival.
  if (contents->of(FileKind::Marker).isEmpty() || index.size() != 1 || image.size() != 1) return std::nullopt;
  Item item{folder, path(folder, image.front()), path(folder, index.front()), {}};
  QFile f(item.index);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  item.keys = indexKeys(readIndexLines(f.read(kIndexReadLimit)));
  // The fields checked here are the ones sent to the server, so an empty ID or a comma in any
  // field would corrupt the message.
  if (item.keys.achId.isEmpty() || !isFieldSafe(item.keys.achId) || !isFieldSafe(item.keys.parm1) ||
      !isFieldSafe(item.keys.parm2))
    return std::nullopt;
  return item;
}

bool removeSentFolder(const Item& item, QString* error) {
  bool ok = true;
  // The marker first: whatever else fails, the folder is never sent again unverified.
  if (const auto contents = listFolder(item.folder))
    for (const QString& m : contents->of(FileKind::Marker)) ok = removeFile(path(item.folder, m)) && ok;
  for (const QString& p : {item.image, item.index})
    if (QFileInfo::exists(p)) ok = removeFile(p) && ok;
  // rmdir fails when anything else remains in the folder, so a leftover file is reported rather
  // than deleted.
  if (!ok || !QDir().rmdir(item.folder)) {
    fail(error, QStringLiteral("The batch folder could not be removed after its archival:") + QLatin1Char('\r') +
                    item.folder);
    return false;
  }
  return true;
}

}  // namespace arch::batch
