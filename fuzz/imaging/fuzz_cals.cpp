/*
 * Runs the CALS decoder over each fuzz input, collecting its stored extras.
 */
#include "fuzz_common.h"

LUMIVEX_FUZZ_TARGET(img::StoredExtras extras = 0; (void)img::decodeCals(in, &extras))
