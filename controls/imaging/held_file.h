#pragma once
// A file as it was opened, held open for as long as anything reads from it. Its pages are read
// through its own descriptor, so they are the pages of the file that was opened, whatever another
// program renames over its name or removes meanwhile (on Linux the opened file stays readable
// through the descriptor). Only a rewrite of the file itself in place is beyond it: that is
// noticed and refused, never read as if it were the file that was opened.
//
// It owns the reader of its pages (page_reader.h), made once through its format's entry on first
// use and closed with it: whatever the reader keeps of the file (a TIFF handle's directory offsets,
// a DCX page table) lives exactly as long as the file is held.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace img {

class PageReader;

// What tells one version of one file from every other: its device and inode, its size, its
// modification time and its inode change time. The modification time can be put back by any
// program (a backup restored, a sync tool), the change time cannot: a file written into in place
// has another change time, whatever its size and modification time. The link count and the
// permissions and owner are not compared: they explain a change time that moved for a change of
// names (the file renamed over or removed) or of permissions alone.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  uint64_t links = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  // One file, whatever was done to it or its names since.
  bool sameFileAs(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
  bool operator==(const FileIdentity& o) const {
    return sameFileAs(o) && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
  }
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
  int64_t size() const { return identity_.size; }

  // Whether the file as held is still as it was opened (no program has written into it since).
  // A change time that moved while the size and modification time stayed is taken for a rewrite
  // unless a change of the file's names or permissions explains it: its link count changed (a
  // file renamed over its name, the file removed, a link added), its permissions or owner changed,
  // or its name leads elsewhere (the file renamed).
  bool unchanged() const;
  // Raises, naming the file, when it is not: what would be read is no longer what was opened.
  void checkUnchanged() const;
  // Whether a name leads to this file as it was opened: false when it holds another file, this one
  // changed, or nothing. A name the file was renamed or linked to since leads to it all the same.
  bool isAt(const QString& path) const;
  // The same of the name it was opened under.
  bool atItsPath() const { return isAt(path_); }

  // Bytes [offset, offset + length) of the file, fewer at its end; safe on any thread (the reads
  // do not move a shared offset). Raises when the file cannot be read or has changed.
  QByteArray read(int64_t offset, int64_t length) const;
  QByteArray readAll() const;

  // The reader of its pages, made through the entry of its format the first time it is asked for
  // (raises then when the file is of no format read, or cannot be read as its format says); the
  // same reader afterwards, on every thread.
  const PageReader& pages() const;

 private:
  HeldFile(int fd, QString path, FileIdentity identity);
  int fd_;
  QString path_;
  FileIdentity identity_;
  mutable std::mutex readerMutex_;
  mutable std::unique_ptr<const PageReader> reader_;
};

using HeldFilePtr = std::shared_ptr<const HeldFile>;

// How many times this thread has read a held file whole: a test counts what one step reads.
uint64_t wholeReadsOnThisThread();

// "NAME was changed by another program since it was opened. ...": the words of every refusal to
// read a held file that was written into in place.
QString changedWhileOpenText(const QString& path);

}  // namespace img
