/*
 * Lists a folder's files through wildcard patterns, putting the files that match the leading
 * patterns first, and provides the drive box, directory list and file list widgets used to pick a
 * folder. The directory list's path is the state the other two follow. linkFolderLists fills all
 * three from a start folder. After that, a drive change reopens the directory list at that drive's
 * root, and any folder change refills the file list. A drive that cannot be read is reported, and
 * the drive box is put back without signalling again.
 */
#include "albums/folder_lists.h"

#include "runtime/message_boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

namespace albums {

namespace {
// Each pattern becomes a regular expression that must match the whole name, in any case; no
// patterns give an empty vector.
std::vector<QRegularExpression> wildcards(const QStringList& patterns) {
  std::vector<QRegularExpression> res;
  for (const QString& p : patterns)
    res.emplace_back(QRegularExpression::wildcardToRegularExpression(p), QRegularExpression::CaseInsensitiveOption);
  return res;
}
// False for an empty vector, so without leading patterns every kept file goes to the back group.
bool matchesAny(const std::vector<QRegularExpression>& res, const QString& name) {
  return std::any_of(res.begin(), res.end(), [&](const QRegularExpression& re) { return re.match(name).hasMatch(); });
}
}  // namespace

QStringList listFiles(const QString& folder, const QStringList& patterns, const QStringList& leading) {
  const std::vector<QRegularExpression> res = wildcards(patterns), first = wildcards(leading);
  QStringList front, back;
  // Hidden files are listed and folders are not; a missing folder gives no names. With pattern
  // *.JPG and leading B*, the names a.jpg, b.jpg and c.txt give b.jpg then a.jpg: name order holds
  // within each group.
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
    if (!res.empty() && !matchesAny(res, name)) continue;
    (matchesAny(first, name) ? front : back) << name;
  }
  return front + back;
}

}  // namespace albums

// ---- Drive list ------------------------------------------------------------------------------------

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
  QStringList roots{QStringLiteral("/")};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
    if (v.isValid() && v.isReady() && !roots.contains(v.rootPath())) roots << v.rootPath();
  addItems(roots);
  // currentIndexChanged also fires for setCurrentIndex, so setDrive emits Change unless the box's
  // signals are blocked.
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT Change(); });
}

void DriveListBox::setDrive(const QString& path) {
  QString root = QStorageInfo(path).rootPath();
  // A path whose volume cannot be found falls back to the root.
  if (root.isEmpty()) root = QStringLiteral("/");
  int i = findText(root);
  // A root not yet in the box, such as a volume mounted after the box was built, is appended.
  if (i < 0) {
    addItem(root);
    i = count() - 1;
  }
  setCurrentIndex(i);
}

// ---- Directory list ----------------------------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  // A double click opens a folder, as in a directory list.
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item && setPath(item->data(0, Qt::UserRole).toString())) Q_EMIT Change();
  });
}

bool DirListBox::setPath(const QString& path) {
  const QDir dir(path);
  // Checked before clear() so that a failed call leaves the list and path_ untouched.
  if (!dir.exists() || !dir.isReadable()) return false;
  const QString abs = QDir::cleanPath(dir.absolutePath());
  QDir probe(abs);
  const QStringList subs = probe.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  clear();
  const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  // The folders above, from the root down, then the folder's own sub-folders.
  QStringList chain;
  // Climbs until cdUp fails at the root: /home/a gives /, /home, /home/a.
  for (QDir up(abs);; ) {
    chain.prepend(up.absolutePath());
    if (!up.cdUp()) break;
  }
  int depth = 0;
  for (const QString& p : chain) {
    // Indented one space per level; the root's fileName is empty, so the root shows as /.
    auto* item = new QTreeWidgetItem(this, {QString(depth, QLatin1Char(' ')) + (p == QLatin1String("/") ? p : QFileInfo(p).fileName())});
    item->setIcon(0, open);
    item->setData(0, Qt::UserRole, p);
    if (p == abs) setCurrentItem(item);
    ++depth;
  }
  // Subfolders are indented one level deeper than the chosen folder, whose depth is the chain's
  // length minus one.
  for (const QString& s : subs) {
    auto* item = new QTreeWidgetItem(this, {QString(depth, QLatin1Char(' ')) + s});
    item->setIcon(0, folder);
    item->setData(0, Qt::UserRole, probe.filePath(s));
  }
  path_ = abs;
  return true;
}

// ---- File list -----------------------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

void FileListBox::setPath(const QString& path) {
  path_ = path;
  refresh();
}

void FileListBox::setPattern(const QString& pattern) {
  patterns_ = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  refresh();
}

void FileListBox::setLeadingPattern(const QString& pattern) {
  leading_ = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  refresh();
}

void FileListBox::refresh() {
  clear();
  // An empty path lists nothing, rather than the current directory that an empty QDir path stands
  // for.
  if (!path_.isEmpty()) addItems(albums::listFiles(path_, patterns_, leading_));
}

QString FileListBox::List(int i) const {
  const QListWidgetItem* it = item(i);
  return it ? it->text() : QString();
}

QString FileListBox::FileName() const {
  const QListWidgetItem* it = currentItem();
  return it && it->isSelected() ? it->text() : QString();
}

namespace albums {

void linkFolderLists(DriveListBox* drive, DirListBox* dir, FileListBox* files, const QString& start) {
  // The drive box is set from the directory list's actual path before the handlers are connected,
  // so this first selection triggers nothing.
  dir->setPath(start);
  drive->setDrive(dir->Path());
  if (files) files->setPath(dir->Path());
  QObject::connect(drive, &DriveListBox::Change, dir, [drive, dir, files] {
    if (!dir->setPath(drive->Drive())) {
      // A volume that cannot be read: say so and go back to the one of the folder shown.
      rt::ShowError(QStringLiteral("The drive ") + drive->Drive() + QStringLiteral(" cannot be read!"));
      // Blocked so that putting the drive back does not run this handler again.
      const QSignalBlocker block(drive);
      drive->setDrive(dir->Path());
      return;
    }
    if (files) files->setPath(dir->Path());
  });
  if (files) QObject::connect(dir, &DirListBox::Change, files, [dir, files] { files->setPath(dir->Path()); });
}

}  // namespace albums
