#pragma once
// Whether two names are one file. A file on Linux may have many names: symbolic links to it or to
// a folder above it, hard links, paths through "..". Whatever asks "is this the same file?" (a save
// over the document's own file, a list that holds a file once, the file shown and the file sent)
// compares what the names lead to, never their text.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace rt {

// Whether a and b lead to one file: the same device and inode once every symbolic link is followed.
// Names that lead to nothing yet are one file when they lead to the same place (a link whose target
// does not exist yet leads to that target). An empty name is no file.
bool sameFile(const QString& a, const QString& b);

// The device and inode a name leads to, for comparing many names with many files at once (a list
// that holds each file once); none when it leads to nothing. By the name's bytes too.
using FileKey = std::pair<uint64_t, uint64_t>;
std::optional<FileKey> fileKeyOf(const QString& path);
std::optional<FileKey> fileKeyOfNative(const QByteArray& path);

// Where a name leads: the absolute path of the file it names, through the links of its folders and
// of the name itself (one whose target does not exist yet included).
QString whereNameLeads(const QString& path);

// How many names the file a path leads to has besides the one it is reached by: its other hard
// links; 0 for a file of one name, or for no regular file at all. A save that replaces the file
// under one name leaves the others with the old content.
int otherNames(const QString& path);

}  // namespace rt
