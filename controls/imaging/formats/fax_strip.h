#pragma once
// Fax strips (CCITT run-length, group 3 and group 4) whose data ends before their last row.
#include <cstdint>
#include <tiffio.h>

namespace img {

bool isFaxCompression(uint16_t compression);

// Decodes strip s of rows rows of lineBytes bytes, width pixels of one bit, into buf and answers
// how many of those rows the data really gave, from the top: a row the data breaks off in, and the
// rows after it, are not rows of the page. Negative when the library refuses the strip.
int64_t decodeFaxStrip(TIFF* t, uint32_t s, uint8_t* buf, int64_t lineBytes, int64_t rows, uint32_t width);

// A warning of the TIFF library about a file this thread reads (the reading handles' own handler
// passes each on): the fax decoder tells of data that ends inside a row only this way.
void noteTiffWarning(const char* module, const char* text);

}  // namespace img
