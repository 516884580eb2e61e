#pragma once
// Writing the open document's pages into a file, from the page store, as a save decided
// (save_decision.h): the pages one after another through the format's page writer into a
// temporary file beside the target, which replaces the target only once every page is in it. Each
// page goes as its format's entry routed it: an unchanged page copied as its file stores it, read
// through the file the document holds; any other page decoded, its layer kept as annotations or
// burned into a copy of its picture by the engine, and written with the options its entry gives it.
#include "workspace/document/save_decision.h"

#include <functional>
#include <vector>

namespace ws {

class LayerEngine;
class PageStore;

// Told after each page how many of how many are written; false stops the writing (the target and
// the store stay as they were, and rt::RuntimeError with rt::kErrCancel is raised).
using WriteProgress = std::function<bool(int done, int total)>;

// The file written: held as it now is (null when it cannot be read back), the code a reader reports
// for it (a TIFF's by its first page) and each page as it is now stored.
struct WrittenFile {
  img::HeldFilePtr file;
  int16_t code = 0;
  std::vector<img::PageNature> natures;
};

// Raises rt::RuntimeError when a page cannot be read, burned in or written; the target and the store
// are then as they were.
WrittenFile writeDocumentPages(const PageStore& store, const SaveDecision& save, LayerEngine& engine,
                               const WriteProgress& progress = {});

}  // namespace ws
