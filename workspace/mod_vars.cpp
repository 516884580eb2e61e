#include "workspace/mod_vars.h"

#include "runtime/screen.h"

#include "controls/imaging/formats/format_entry.h"

namespace modVars {

void fnResetAtLoad() {
  gblnActivated = false;
  gstrIndexDir.clear();
  gstrBatchDir.clear();
  gstrSearchDir.clear();
  gstrAppendFile.clear();
  gintAddedCount = 0;
  gstrScanMode.clear();
}

// Each format's entry answers every question about a code.
QString fnGetFormatDesc(ImageFormatCode code) { return img::formatDescription(code); }

// The table's index: the TIFF kinds their own, every other code group 3 2D (the last index).
int16_t fnGetTiffCompression(ImageFormatCode code) {
  const int32_t c = img::codeCompression(code);
  return static_cast<int16_t>(c >= 0 ? c : img::kTiffG3_2D);
}

ImageFormatCode fnGetSaveFormat(ImageFormatCode code, int pageCount) { return img::saveFormatFor(code, pageCount); }

bool fnIsMultiPageFormat(ImageFormatCode code) { return img::isMultiPageCode(code); }

}  // namespace modVars

namespace modTCP {

QString fnWorkingFilePath() { return rt::App::WorkingFolder() + QStringLiteral("/KVT_WORKING.ACH"); }

}  // namespace modTCP
