#pragma once

#include <cstddef>

// The EXIF data that cameras and editors store with a picture.
namespace image {

// The orientation tag (0x0112) of the first image directory of EXIF data: 1 to 8, or 0 when
// the data holds none or is not valid. data begins with the TIFF header ("II" or "MM"), or
// with "Exif" and two zero bytes before it (as a JPEG's APP1 segment, and some WebP files).
int exifOrientation(const unsigned char* data, size_t size);

}  // namespace image
