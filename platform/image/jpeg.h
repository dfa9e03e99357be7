#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

#include "platform/image/reduce.h"

// JPEG files through libjpeg (library version 62).
namespace image::jpeg {

// Whether data begins like a JPEG file: the start-of-image marker followed by a marker.
bool looksLikeJpeg(const QByteArray& data);

// The most scans a JPEG file may hold: one with more is refused from its markers, counted
// before anything is decoded (and decoding stops with DecodeError at the next one).
inline constexpr int kMaxScans = 100;

// Decodes the JPEG data that device holds from its current position on to 24-bit RGB
// (greyscale, YCbCr, RGB, CMYK and YCCK files), in the orientation in which it is stored.
// The data is read from the device as the decoder needs it, in small pieces, and not past the
// end of the picture. Once the header is read, needed (when given) says how large the picture
// must be at the least, and it is decoded at the smallest DCT scale n / 8 (n from 1 to 8) at
// which both sides are still that large; otherwise at full size. Before anything is decoded,
// the header's size is checked against maxPixels and the memory the decoding takes (libjpeg's
// coefficients for a file of several scans, the pixels at the chosen scale) against maxBytes.
// The colours of a CMYK or YCCK file with a CMYK profile go through that profile as the rows
// are read; an RGB or grey file's profile is handed back with the pixels (Decoded::iccProfile).
// Damaged or truncated data, more than kMaxScans scans, and a picture over either limit throw
// DecodeError; a stop of this thread throws Stopped.
Decoded decode(QIODevice& device, const SizeNeeded& needed, qint64 maxPixels, qint64 maxBytes);

// Encodes image (converted to 24-bit RGB first) as a baseline JPEG of the given quality
// (0 to 100), libjpeg's other settings at their defaults. Throws errors::Error when the
// encoder fails.
QByteArray encode(const QImage& image, int quality);

}  // namespace image::jpeg
