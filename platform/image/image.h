#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/image/decode_error.h"

// Pictures for the tagger: decoding of every format the program reads, scaling and thumbnails.
// JPEG, PNG and TIFF files go through libjpeg, libpng and libtiff, read a piece at a time and
// shrunk while they are read where a smaller picture is wanted; the other formats of pixels
// whose memory is known from their header (BMP, GIF, ICO, WebP, TGA, the Netpbm and X11
// formats) through Qt's image readers. Drawings such as SVG are refused, they are no
// photographs, and so is any other format. Pictures come out upright (the
// EXIF orientation of JPEG, TIFF, PNG and WebP files applied, as photo viewers show them), in
// sRGB (the colours of a file with an ICC profile converted, see colour.h), with transparent
// areas laid on white, at 24 bits per pixel (QImage::Format_RGB888).
namespace image {

// Pictures with more pixels than this are refused from their header, before any decoding:
// decoding so many takes seconds even where the memory is there.
inline constexpr qint64 kMaxPixels = 250'000'000;

// The memory that decoding one picture may take at the most is checked from its header before
// any pixel memory is taken, against what the decoding of each format really takes. What needs
// more is refused like any picture that cannot be decoded, so that a small file cannot take the
// machine's memory (a GIF of 35 bytes can name a canvas of 11000 x 11000 pixels, 484 MB). The
// largest need of a photograph is a progressive JPEG's: libjpeg holds all of its coefficients,
// 6 bytes a pixel without chroma subsampling (8 for CMYK), whatever the scale it is decoded
// at; 150 megapixels take about 1.1 GB at the upload's largest size. PNG and TIFF files are
// shrunk while they are read and need far less.
//
// The budget is a fifth of the machine's memory, at least kDecodeBudgetFloor: on a machine of
// 8 GB every JPEG of up to 150 megapixels is decoded, while a few decodes at once still leave
// most of the memory to the rest.
inline constexpr qint64 kDecodeBudgetFloor = qint64(512) << 20;

// The budget of one decode on a machine of that much memory.
qint64 decodeBudgetFor(qint64 machineMemory);
// The budget of one decode in this process: decodeBudgetFor(the machine's memory), or what
// setWholeDecodeBudget set.
qint64 wholeDecodeBudget();
// Sets the budget of one decode in this process (tests let small files stand for large ones
// with it); 0: the machine's again.
void setWholeDecodeBudget(qint64 bytes);

// The budget of the decodes on this thread: wholeDecodeBudget(), or less where a thread is one
// of several that decode at once (limitDecodeBudgetOfThisThread). A picture over it is refused
// with OverBudget.
qint64 decodeBudget();
// Lowers the budget of this thread's decodes to bytes (never above wholeDecodeBudget()); 0
// restores the whole budget.
void limitDecodeBudgetOfThisThread(qint64 bytes);

// The size of a picture scaled to fit a limit x limit square: the picture's own size when
// limit is 0 or less or when neither side is greater than limit (never enlarged); otherwise
// both sides times the smaller of limit / width and limit / height, in double precision,
// each rounded to the nearest integer with halves going to the even neighbour (and at least
// one pixel). The upload image and the grid's thumbnails both follow this rule.
QSize fitWithin(QSize source, int limit);

// Rounds to the nearest integer, halves to the even neighbour.
double roundHalfEven(double value);

// targetFor: the size wanted for a picture of the given upright size.
using TargetRule = std::function<QSize(QSize upright)>;

// Decodes the picture file and resamples it with the cubic filter (resampleCubic) to
// targetFor(its upright size), upright, on white, 24 bits. A JPEG much larger than the target
// is decoded at a reduced DCT scale first (a PNG or TIFF shrunk by a whole factor while it is
// read): the smallest at which both sides are still at least reserve times the target's, so
// that the cubic filter does the last, exact step.
// Throws DecodeError when the file cannot be read or decoded.
QImage loadResized(const QString& path, const TargetRule& targetFor, double reserve);

// The whole picture at its full size, upright, on white, 24 bits. Throws DecodeError.
QImage load(const QString& path);

// The file-name suffixes of every picture format the decoders read, in lower case, JPEG, PNG
// and TIFF first; no drawings, and no TGA, of which only few are read.
QStringList readableSuffixes();

// Decodes JPEG data (at full size, its EXIF orientation applied). Throws DecodeError.
QImage decodeJpeg(const QByteArray& data);

// The picture as shown upright for an EXIF orientation (1 to 8; any other value is 1).
QImage oriented(const QImage& image, int orientation);

}  // namespace image
