#pragma once

#include <QByteArray>
#include <QIODevice>

#include "platform/image/decode_error.h"
#include "platform/image/reduce.h"

// TIFF files through libtiff, read a band of rows at a time.
namespace image::tiff {

// Whether data begins like a TIFF file (classic or BigTIFF, either byte order).
bool looksLikeTiff(const QByteArray& data);

// A TIFF whose samples libtiff's reader does not convert (floating point, 12 or 32 bits of
// grey, ...): another reader may still know them.
class NotReadByLibtiff : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// Decodes the first picture (directory) of the TIFF data that device holds to 24-bit RGB on
// white, 8 bits a channel whatever the file's depth, colour model or compression; its
// orientation tag is returned, not applied. needed (when given) says how large the picture
// must be at the least: the rows are shrunk as they come in by the largest whole factor at
// which both sides are still that large (reductionFor). Before any row is decoded, the
// picture's size is checked against maxPixels and the memory the decoding takes (the result,
// a band of rows, the strips or tiles libtiff decodes) against maxBytes. Damaged or truncated
// data and a picture over either limit throw DecodeError; samples that libtiff does not
// convert throw NotReadByLibtiff; a stop of this thread throws Stopped.
// The colour profile of RGB pixels is handed back with them (Decoded::iccProfile).
Decoded decode(QIODevice& device, const SizeNeeded& needed, qint64 maxPixels, qint64 maxBytes);

}  // namespace image::tiff
