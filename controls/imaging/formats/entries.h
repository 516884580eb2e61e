#pragma once
// The entry of each format, as the registry lists them (each defined in its format_*.cpp).
#include "controls/imaging/formats/format_entry.h"

namespace img::formats {

const FormatEntry& tiff();
const FormatEntry& jpeg();
const FormatEntry& png();
const FormatEntry& rle();
const FormatEntry& bmp();
const FormatEntry& dcx();
const FormatEntry& pcx();
const FormatEntry& ppm();
const FormatEntry& pgm();
const FormatEntry& pbm();
const FormatEntry& ico();
const FormatEntry& pdf();
const FormatEntry& eps();
const FormatEntry& wmf();
const FormatEntry& wpg();
const FormatEntry& cals();
const FormatEntry& tga();
const FormatEntry& pic();
const FormatEntry& epic();
const FormatEntry& modca();

}  // namespace img::formats
