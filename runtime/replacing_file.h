#pragma once
// The program's face of the one writer (platform/files/replacing_file.h): the same replacing of a
// file through a temporary beside it, with its failures raised as run-time errors in the words of
// every save, and the folders of writes under way remembered, so that a temporary left by a killed
// program is swept at its next start.
#include "platform/files/replacing_file.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <sys/types.h>

namespace rt {

using plat::documentOf;
using plat::isSaveTempName;
using plat::removeStaleSaveTemps;

// The one writer as the program uses it: plat::ReplacingFile, which says what each step does, with
// its failures raised and the folder remembered while the temporary lives.
class ReplacingFile {
 public:
  // Raises 70 "Permission denied" for a read-only target, 75 for one that is no regular file, and
  // the error of a temporary that cannot be made. Every error names the target as the caller named
  // it, never the temporary.
  explicit ReplacingFile(const QString& target);
  ~ReplacingFile();

  const QString& target() const { return file_->target(); }
  const QString& tempPath() const { return file_->tempPath(); }
  int fd() const { return file_->fd(); }
  // Appends the bytes, all of them, or raises the error of the write ("the disk is full").
  void write(QByteArrayView bytes);
  // Puts the content in the target's place, or raises what stopped it; the target is then as it was.
  void commit();

 private:
  QString named_;  // as the caller named it, for messages
  std::unique_ptr<plat::ReplacingFile> file_;
  QString folder_;  // remembered while the temporary lives
};

// Replaces path with the content through a ReplacingFile, raising what stopped it.
void writeWholeFile(const QString& path, QByteArrayView content);

// Copies a regular file into target through a ReplacingFile: the copy takes target's place only
// whole. Raises what stopped it (a source that cannot be read is named as such).
void copyFile(const QString& source, const QString& target);

// Raises the error of a write that the one writer refused or gave up, naming target.
[[noreturn]] void raiseFailure(const QString& target, const plat::WriteFailure& failure);

// Why a path that is no regular file cannot be used as one, for messages: "it is a folder", "it is a
// named pipe, not a file" (a socket, a device).
QString notAFileReason(mode_t mode);

// Raises 70 when the target exists and its permission bits allow no writing, even for a user whom
// the system would let write anyway: a read-only document is never replaced by a save. Raises 75
// for a target that is no regular file.
void checkTargetWritable(const QString& target);

// The folders of saves under way are remembered in the program's working folder from the start of
// each save, so that one killed with its process is swept at the next start of the program, not
// only when its folder is next opened or saved into.
void rememberSaveFolder(const QString& folder);
// Forgets a folder once no save is being written in it any more (each save calls it when it is
// finished or given up), so that the list holds only the folders of saves under way.
void forgetSaveFolder(const QString& folder);
// Sweeps the remembered folders (as removeStaleSaveTemps) and forgets those that no save still
// being written keeps.
void sweepRememberedSaveFolders();

// Raises the error of a write to target that failed with the system's error err, in the words of
// every save: "Cannot write <target>: the disk is full" (61) for a full disk or a used-up quota.
// A save temporary is named by its document.
[[noreturn]] void raiseWriting(const QString& target, int err);

}  // namespace rt
