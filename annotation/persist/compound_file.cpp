// The engine's annotations as a compound file: the stream of all layers under "Scribvane5" and
// the document texts in the summary-information property set.
#include <QString>

#include "annotation/engine.h"
#include "annotation/engine_guard.h"
#include "annotation/persist/memory_stream.h"
#include "platform/ole/ole.h"
#include "platform/ole/storage.h"
#include "platform/windows/window.h"

using namespace ann_detail;

namespace {

// The stream name under which all layers are stored inside the compound file, shared by SaveFile
// and LoadFile.
constexpr const char* kStreamName = "Scribvane5";

// Converts the UTF-16 text of a BSTR to UTF-8 through QString, the form the platform storage calls
// take for paths and summary texts.
std::string utf8Of(plat::BSTR s) { return QString::fromStdU16String(plat::SysToU16(s)).toStdString(); }

std::string pathOf(plat::BSTR fileName) { return utf8Of(fileName); }

// The old text is freed only once the new BSTR exists, so a failed allocation, like an unread
// property, keeps the previous text.
void replaceText(plat::BSTR* target, const std::optional<std::string>& text) {
  if (!text) return;  // a property that could not be read leaves the text as it was
  std::u16string u = QString::fromStdString(*text).toStdU16String();
  plat::BSTR s = plat::SysAllocFromU16(u);
  if (!s) return;
  plat::SysFreeString(*target);
  *target = s;
}

}  // namespace

int32_t AnnEngine::SaveFile(plat::BSTR fileName) {
  return guardedCode([&]() -> int32_t {
    if (!fileName || plat::SysStringLen(fileName) == 0) return ERR_CREATE_FILE;
    AnnStreamRef stream;
    if (!stream.MakeMemory()) return ERR_NO_MEMORY;
    // All layers, led by the engine block, are written to memory first; an empty result is refused
    // rather than written as a file with no layer data.
    if (int32_t r = WriteAllLayers(stream.get())) return r;
    uint64_t count = 0;
    const uint8_t* data = stream.Written(&count);
    if (!data || count == 0) return ERR_STREAM;
    plat::SummaryInformation summary;
    summary.comments = utf8Of(comments_);
    summary.author = utf8Of(author_);
    summary.title = utf8Of(title_);
    summary.subject = utf8Of(subject_);
    // Only a write failure maps to ERR_STREAM; every other non-Ok result becomes ERR_CREATE_FILE.
    switch (plat::WriteCompoundFile(pathOf(fileName), kStreamName, data, count, summary)) {
      case plat::StorageResult::Ok: return ANN_OK;
      case plat::StorageResult::WriteFailed: return ERR_STREAM;
      default: return ERR_CREATE_FILE;
    }
  });
}

int32_t AnnEngine::LoadFile(plat::BSTR fileName) {
  return guardedCode([&]() -> int32_t {
    if (!fileName || plat::SysStringLen(fileName) == 0) return ERR_NOT_STORAGE_FILE;
    std::vector<uint8_t> bytes;
    plat::SummaryInformation summary;
    switch (plat::ReadCompoundFile(pathOf(fileName), kStreamName, &bytes, &summary)) {
      case plat::StorageResult::Ok: break;
      case plat::StorageResult::OpenFailed: return ERR_OPEN_STORAGE;
      default: return ERR_NOT_STORAGE_FILE;
    }
    AnnStreamRef stream;
    if (bytes.empty()) return ERR_STREAM;
    if (!stream.MakeReader(bytes.data(), bytes.size())) return ERR_NO_MEMORY;
    // Existing layers are replaced, and the summary texts change only when every layer loads; the
    // repaint runs in any case, since a read that fails part way may already have changed the
    // layers.
    int32_t r = LoadAllLayers(stream.get(), true);
    if (r == ANN_OK) {
      replaceText(&comments_, summary.comments);
      replaceText(&author_, summary.author);
      replaceText(&subject_, summary.subject);
      replaceText(&title_, summary.title);
    }
    RepaintAfterLoad();
    return r;
  });
}
