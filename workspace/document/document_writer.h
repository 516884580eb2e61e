#pragma once
// Writing the open document's pages into a file, from the page store, as a save decided
// (save_decision.h): the pages one after another through the format's page writer into a
// temporary file beside the target, which replaces the target only once every page is in it. A
// page of a TIFF file that the document did not change goes over as it is stored, not decoded; a
// TIFF page takes its annotation layer along and a compression that holds it; a page of any other
// format has its layer burned into a copy of its picture by the engine.
#include "workspace/document/save_decision.h"

#include <functional>

namespace ws {

class LayerEngine;
class PageStore;

// Told after each page how many of how many are written; false stops the writing (the target and
// the store stay as they were, and rt::RuntimeError with rt::kErrCancel is raised).
using WriteProgress = std::function<bool(int done, int total)>;

// The code a reader of the new file reports for it (a TIFF's by the compression of its first
// page). Raises rt::RuntimeError when a page cannot be read, burned in or written; the target and
// the store are then as they were.
int16_t writeDocumentPages(const PageStore& store, const SaveDecision& save, LayerEngine& engine,
                           const WriteProgress& progress = {});

}  // namespace ws
