#pragma once
// What File > Save, File > Save As and File > Convert do with the document, decided in one place
// and without any window: the steps before a name is known (a format for an untitled image, the
// warning for formats that are read but not written, whether a name is asked), then, from the
// document and the command, the questions in their order and what is written: the file, the format,
// the pages, the compression of each TIFF page and what happens to the annotations. Every format's
// part in it is asked of the format's entry.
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
  QString lost;            // what the file holds that the pictures as held do not (transparency ...)
  img::SaveOptions options;       // the document's own options
  bool compressionChosen = false; // a TIFF compression was chosen for this document
  // The kind of a page's pixels (0-based); asked only for pages a format keeps less of.
  std::function<img::PixelKind(int)> pageKind;
  // Whether a file exists (Save As and Convert ask before they replace another file).
  std::function<bool(const QString&)> exists;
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

// A question; every No stops the save, but for a question that offers another name: its No keeps
// the name and the save goes on.
struct SaveQuestion {
  QString text;
  QString pathOnYes;
};

// Which compression each page of a TIFF is written with.
struct TiffPages {
  int32_t chosen = -1;               // chosen for the document: every page that it holds
  int32_t forNew = img::kTiffNone;   // a page without a compression of its own (edited, new, of another format)
  // A page of this kind, read with this compression (-1: none of its own). A compression that
  // cannot hold the page gives way to one that keeps every pixel: group 4 for black and white,
  // LZW for the rest.
  int32_t compressionFor(img::PixelKind kind, int32_t own) const;
};

struct SaveDecision {
  QString refusal;                       // shown; nothing is written
  std::vector<SaveQuestion> questions;   // asked in order
  // False for a document that is what its file holds: nothing is written, the other steps of a
  // save (title, archive lock) run.
  bool write = true;
  QString path;
  int16_t format = 0;        // the code handed to the writer (its entry writes)
  int pages = 0;             // the first pages of the document that are written
  bool dropsPages = false;   // the pages after them leave the document once the file is written
  bool burnIn = false;       // layers are drawn into the pictures: the format keeps none
  bool changesPictures = false;  // what is written may differ from the pictures (lossy, fewer colours, burned in)
  img::SaveOptions options;  // the options written with (format set)
  TiffPages tiff;
  // The pages that are pages of a file are pages of a TIFF: written as TIFF, those not changed
  // can go over as they are stored.
  bool fromTiff = false;
  bool deleteOld = false;    // Convert to a new name: the old file goes once the new one is written
  // The document's options from now on.
  img::SaveOptions keptOptions;
  bool keptCompressionChosen = false;
};
SaveDecision decideSave(const SaveFacts& doc, const SaveRequest& request);

// The question before a one-page format drops the pages after the first.
QString fnDropPagesQuestion();
// The question before another file is replaced.
QString fnOverwriteQuestion();
// The path with the extension of the file-name part replaced by ext (added when the name has none).
QString withExtension(const QString& path, const QString& ext);

}  // namespace ws
