#pragma once
// What File > Save, File > Save As and File > Convert do with the document, decided in one place
// and without any window: the steps before a name is known (a format for an untitled image, the
// warning for formats that are read but not written, whether a name is asked), then, from the
// document and the command, the questions in their order and what is written: the file, the format,
// the pages and how each goes into the file (copied as stored, or written anew losing what), what
// happens to the annotations and to the file converted. Every format's part in it is asked of the
// format's entry; no format is named here.
#include "controls/imaging/codec.h"
#include "controls/imaging/formats/format_entry.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace ws {

enum class SaveCommand { Save, SaveAs, Convert };

// The document as a save sees it.
struct SaveFacts {
  QString path;            // "" for an untitled document
  int16_t format = 0;      // the code read or chosen; 0 when none is
  int pages = 0;
  bool modified = false;   // changed since it was opened or last saved
  QString achId;           // set for a document retrieved from the archive
  bool commitSave = false; // Archive > Send runs the save
  img::SaveOptions options;       // the document's own options
  bool compressionChosen = false; // a TIFF compression was chosen for this document
  // The document's file as it was opened (or last saved), when it has one: whether its name still
  // leads to it as it was (false when another program renamed another file over it, wrote into it
  // or removed it), and whether it is still as it was opened (false when another program wrote
  // into the file itself: its unchanged pages can no longer be read).
  bool hasFile = false;
  bool fileAtPath = true;
  bool fileUnchanged = true;
  // A page (0-based) as far as it is known without decoding it: whether it is as its file stores
  // it, which file's format, its stored nature, whether it carries annotations.
  std::function<img::PageSource(int)> pageSource;
  // Whether a page is (or, edited, was) a page of the document's own file.
  std::function<bool(int)> fromOwnFile;
  // The kind of a page's pixels (0-based); asked only for pages a format keeps less of.
  std::function<img::PixelKind(int)> pageKind;
  // Whether a file exists (Save As and Convert ask before they replace another file).
  std::function<bool(const QString&)> exists;
  // Whether two names lead to one file (a symbolic or hard link, ".."); whether a name leads to the
  // file the document holds, as it was opened; the file a name leads to through symbolic links, and
  // how many other names (hard links) that file has. Without them names are told apart by their
  // text, each leads to itself, and none has other names.
  std::function<bool(const QString&, const QString&)> sameFile;
  std::function<bool(const QString&)> holdsOpenedFile;
  std::function<QString(const QString&)> whereNameLeads;
  std::function<int(const QString&)> otherNames;
};

// ---- Before the name --------------------------------------------------------------------------------
struct SaveRoute {
  bool chooseFormat = false;  // an untitled image has no format yet: the format dialog first
  bool confirmTiff = false;   // a format that is read but not written: fnConfirmTiffText() first
  bool askName = false;       // the save dialog: File > Save As, or a document Save cannot write in place
};
SaveRoute routeSave(const SaveFacts& doc, SaveCommand command);
QString fnConfirmTiffText();

// ---- What is written --------------------------------------------------------------------------------
struct SaveRequest {
  SaveCommand command = SaveCommand::Save;
  // Save As: the name chosen. Convert: the document's path with the new format's extension, or as
  // it is. Save: unused (the document's own path).
  QString path;
  // Save As: the format of the save dialog's list that was chosen, 0 for none. Convert: the code
  // chosen. Save: unused.
  int16_t format = 0;
  // Convert: the options chosen with the format (they belong to the document from then on).
  img::SaveOptions options;
  bool compressionChosen = false;
};

// A question; every No stops the save, but for a question that offers another name (its No keeps
// the name and the save goes on) and the question whether a converted file's original goes (its
// No keeps the original and the save goes on).
struct SaveQuestion {
  QString text;
  QString pathOnYes;
  bool deletesOldOnYes = false;
};

struct SaveDecision {
  QString refusal;                       // shown; nothing is written
  std::vector<SaveQuestion> questions;   // asked in order
  // False for a document that is what its file holds: nothing is written, the other steps of a
  // save (title, archive lock) run.
  bool write = true;
  QString path;
  int16_t format = 0;        // the code handed to the writer (its entry writes)
  const img::FormatEntry* entry = nullptr;  // the format written
  int pages = 0;             // the first pages of the document that are written
  bool dropsPages = false;   // the pages after them leave the document once the file is written
  bool burnIn = false;       // layers are drawn into the pictures: the format keeps none
  bool changesPictures = false;  // what is written may differ from the pictures (lossy, fewer colours, burned in)
  // What the pages are written as: the code, the options written with (their format the code
  // handed to the writer), for the format's rules of each page.
  img::WriteChoice choice;
  std::vector<img::PageRoute> routes;  // how each page written goes into the file
  // Convert to a new name: the old file goes once the new one is written (never one its format
  // reads only in part).
  bool deleteOld = false;
  // The document's options from now on.
  img::SaveOptions keptOptions;
  bool keptCompressionChosen = false;
};
SaveDecision decideSave(const SaveFacts& doc, const SaveRequest& request);

// The question asked last, once the name written to is settled (an answer above may change it): a
// file with other names (hard links) is replaced under this one only, and the others keep what it
// held. Empty when nothing is written or the file has no other name.
QString otherNamesQuestion(const SaveFacts& doc, const SaveDecision& d);

// The question before a one-page format drops the pages after the first.
QString fnDropPagesQuestion();
// The question before another file is replaced.
QString fnOverwriteQuestion();
// The path with the extension of the file-name part replaced by ext (added when the name has none).
QString withExtension(const QString& path, const QString& ext);

}  // namespace ws
