// The JPEG reader's own part: the walk of the file's segments that tells what it holds beside its
// picture (the decoding itself is the JPEG library's).
#include "fuzz_common.h"

LUMIVEX_FUZZ_TARGET((void)img::jpegMetadata(in))
