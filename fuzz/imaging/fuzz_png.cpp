// The PNG reader's own part: the walk of the file's chunks that tells what it holds beside its
// picture (the decoding itself is the PNG library's).
#include "fuzz_common.h"

LUMIVEX_FUZZ_TARGET((void)img::pngMetadata(in))
