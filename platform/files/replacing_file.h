#pragma once
// The one way a file is replaced on disk, for every file either deliverable writes (documents,
// settings, desktop files, albums, archive files, downloads, annotation files): the new content is
// written into a temporary file beside the target, every write checked, flushed to disk, and only
// then renamed over the target. Whatever step fails, the target stays as it was. A library's own
// "saved" is never trusted instead: on a full disk some report success over an empty file.
//
// The temporary carries a name of our own and a lock held while its writer lives, so one left by a
// writer that was killed is swept by the next write in its folder. Nothing here throws or shows
// anything: the caller says a failure in its own words, or keeps it to itself.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>
#include <sys/types.h>

namespace plat {

// Why a file could not be written: the step that failed and the system's error.
struct WriteFailure {
  enum class Step {
    None,
    ReadOnly,  // the target's permission bits allow no writing
    NotAFile,  // the target is a folder, a named pipe, a socket or a device (kind says which)
    NoFolder,  // the folder to write in does not exist
    Create,    // the temporary could not be made
    Write,     // the content could not be written whole
    Gone,      // the temporary was removed or replaced by another program while it was written
    Replace,   // flushing it to disk or renaming it over the target failed
  };
  Step step = Step::None;
  int error = 0;     // errno of the failed call
  mode_t kind = 0;   // NotAFile: what is there (st_mode)
  explicit operator bool() const { return step != Step::None; }
};

class ReplacingFile {
 public:
  // Refuses a target that exists read-only or is not a regular file, clears stale temporaries of
  // killed writers from the folder and creates the temporary. A target that is a symbolic link is
  // the file it leads to: that file is replaced and the link stays. failure() says what stopped it.
  explicit ReplacingFile(const QString& target);
  ~ReplacingFile();  // removes the temporary unless it was committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  const WriteFailure& failure() const { return failure_; }
  // The file replaced (links followed).
  const QString& target() const { return target_; }
  // Where the new content goes (it exists, empty, when this is made), and a descriptor open on it
  // for reading and writing, at its start, which stays this object's. The temporary is locked
  // through that descriptor from its creation to its rename, so no sweep takes it meanwhile.
  const QString& tempPath() const { return temp_; }
  int fd() const { return fd_; }

  // Appends the bytes, all of them; false when the system took fewer (a full disk, a quota).
  bool write(const void* data, std::size_t size);
  bool write(QByteArrayView bytes) { return write(bytes.data(), static_cast<std::size_t>(bytes.size())); }

  // Flushes the temporary to disk, gives it the replaced file's permissions (and owner where
  // allowed) and renames it over the target. A temporary that is no longer the file this object
  // made is refused. On failure, or after an earlier failed write, the temporary is removed and the
  // target is left as it was.
  bool commit();

 private:
  bool fail(WriteFailure::Step step, int error);

  QString target_;
  QString temp_;
  int fd_ = -1;
  bool committed_ = false;
  WriteFailure failure_;
};

// The file that writing to target replaces: the file a symbolic link leads to (one whose target
// does not exist yet too), as an absolute path.
QString replacedFileOf(const QString& target);

// The whole content into path through a ReplacingFile. false, with the reason in *failure, when the
// old file (or none) is still there.
bool writeWholeFile(const QString& path, QByteArrayView content, WriteFailure* failure = nullptr);

// Writes all the bytes to a descriptor, going on after interruptions: 0, or the system's error
// (ENOSPC for a write that took nothing).
int writeAll(int fd, const void* data, std::size_t size);

// What stops a target from being replaced before anything is written: read-only, or no regular
// file (a missing target stops nothing).
WriteFailure targetRefusal(const QString& target);

// A regular file opened to read it, without waiting on what is not one (a named pipe would block
// until a writer comes): fd is open for reading, blocking, with the file's size, or -1. Then error is
// the system's error, and kind is what is there when that is no regular file (st_mode; a socket,
// which cannot be opened at all, included), 0 otherwise.
struct OpenedForReading {
  int fd = -1;
  off_t size = 0;
  int error = 0;
  mode_t kind = 0;
};
OpenedForReading openRegularFile(const QString& path);

// A regular file's whole content, read without waiting on what is not one: a named pipe, a socket or
// a device at the path gives nullopt at once, as does a file that is missing or cannot be read.
std::optional<QByteArray> readRegularFile(const QString& path);

// Removes the temporaries of writers in a folder who are gone (killed or crashed); those of writes
// still running, in this or another process, are left alone.
void removeStaleSaveTemps(const QString& folder);
// Whether a folder holds a temporary that a writer still running keeps locked.
bool holdsSaveUnderWay(const QString& folder);

// Whether a file name is one of our temporaries.
bool isSaveTempName(const QString& fileName);

// The file a path stands for in messages: for one of our temporaries the file beside it that it is
// written to replace, for any other path the path itself.
QString documentOf(const QString& path);

}  // namespace plat
