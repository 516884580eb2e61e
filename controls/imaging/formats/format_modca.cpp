// MOD:CA: known by its code and description only; neither read nor written.
#include "controls/imaging/formats/entries.h"

namespace img::formats {

const FormatEntry& modca() {
  static const FormatEntry e{
      .name = "MOD:CA",
      .extensions = "",
      .codes = {{kFormatModca, "MOD:CA"}},
      .onePageCode = kFormatModca,
  };
  return e;
}

}  // namespace img::formats
