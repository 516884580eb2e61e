#pragma once
// A file as it was opened, held open for as long as anything reads from it. Its pages are read
// through its own descriptor, so they are the pages of the file that was opened, whatever another
// program renames over its name or removes meanwhile (on Linux the opened file stays readable
// through the descriptor). Only a rewrite of the file itself in place is beyond it: that is
// noticed and refused, never read as if it were the file that was opened.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace img {

// What tells one version of one file from every other: its device and inode, its size and its
// modification time. A file renamed keeps it; another file under the name, or the same file
// written again, has another.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

class HeldFile {
 public:
  // Opens path to read it; raises as openFileToRead does (missing, not allowed, not a regular
  // file), naming the file.
  static std::shared_ptr<const HeldFile> open(const QString& path);
  // Takes over a descriptor open for reading on the file path names (closed with this object).
  static std::shared_ptr<const HeldFile> adopt(int fd, const QString& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // The name it was opened under: messages name it, and formats known by their suffix go by it.
  const QString& path() const { return path_; }
  int fd() const { return fd_; }
  const FileIdentity& identity() const { return identity_; }
  int64_t size() const { return identity_.size; }

  // Whether the file as held is still as it was opened (no program has written into it since).
  bool unchanged() const;
  // Raises, naming the file, when it is not: what would be read is no longer what was opened.
  void checkUnchanged() const;
  // Whether its name still leads to this file as it was opened: false when the name now holds
  // another file, holds this one changed, or holds nothing.
  bool atItsPath() const;

  // Bytes [offset, offset + length) of the file, fewer at its end; safe on any thread (the reads
  // do not move a shared offset). Raises when the file cannot be read or has changed.
  QByteArray read(int64_t offset, int64_t length) const;
  QByteArray readAll() const;

 private:
  HeldFile(int fd, QString path, FileIdentity identity);
  int fd_;
  QString path_;
  FileIdentity identity_;
};

using HeldFilePtr = std::shared_ptr<const HeldFile>;

// The identity of the file a descriptor is open on, or of the file a path names; false when it
// cannot be told (a path that names nothing).
bool identityOf(int fd, FileIdentity& out);
bool identityOfPath(const QString& path, FileIdentity& out);

// "NAME was changed by another program since it was opened. ...": the words of every refusal to
// read a held file that was written into in place.
QString changedWhileOpenText(const QString& path);

}  // namespace img
