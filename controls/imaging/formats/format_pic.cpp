// PIC and its enhanced form EPIC: known by their codes and descriptions only; neither read nor
// written (a document of either would be saved as EPIC, which is not written).
#include "controls/imaging/formats/entries.h"

namespace img::formats {

const FormatEntry& pic() {
  static const FormatEntry e{
      .name = "PIC",
      .extensions = "pic",
      .codes = {{kFormatPic, "PIC - Orvanta PIC"}},
      .onePageCode = kFormatEpic,
  };
  return e;
}

const FormatEntry& epic() {
  static const FormatEntry e{
      .name = "EPIC",
      .extensions = "",
      .codes = {{kFormatEpic, "EPIC - Orvanta Enhanced PIC"}, {kFormatEpicProgressive, "PEPIC - EPIC Progressive"}},
      .onePageCode = kFormatEpic,
  };
  return e;
}

}  // namespace img::formats
