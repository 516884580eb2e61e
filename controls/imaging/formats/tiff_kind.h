#pragma once
// The kinds of TIFF page the program does not read: valid pages whose samples it has no way to
// show (floating-point or 32-bit samples, CMYK other than 8 bits). They are refused by name as
// unsupported, never called damaged.
#include <tiffio.h>

namespace img {

// Raises "Reading TIFF files with 16-bit CMYK samples is not supported" (naming the document) when
// the current page of t is of a kind the program does not read.
void refuseUnreadableTiffKind(TIFF* t);

}  // namespace img
