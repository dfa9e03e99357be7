#pragma once

#include <QByteArray>
#include <QIODevice>

#include "platform/image/reduce.h"

// PNG files through libpng, read a row at a time.
namespace image::png {

// The memory that a chunk besides the pixels may take at the most: a longer colour profile or
// EXIF block makes the data unreadable; text and other chunks that are not read are passed
// over whatever their length.
inline constexpr qint64 kMaxChunkBytes = 8 << 20;

// Whether data begins with the PNG signature.
bool looksLikePng(const QByteArray& data);

// Decodes the PNG data that device holds from its current position on (at most length bytes
// when length is 0 or more) to 24-bit RGB on white, 8 bits a channel whatever the file's
// depth. needed (when given) says how large the picture must be at the least: the rows are
// shrunk as they come in by the largest whole factor at which both sides are still that large
// (reductionFor), so that only the smaller picture is held; an interlaced file is read whole
// at 8 bits a channel first. Before any row is decoded, the header's size is checked against
// maxPixels and the memory the decoding takes against maxBytes. The colour profile (iCCP) is
// handed back with the pixels, the orientation of the EXIF data (eXIf) too, not applied.
// Damaged or truncated data and a picture over either limit throw DecodeError; a stop of this
// thread throws Stopped.
Decoded decode(QIODevice& device, qint64 length, const SizeNeeded& needed, qint64 maxPixels,
               qint64 maxBytes);

}  // namespace image::png
