#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <vector>

// What the decoders of the formats read through their own libraries (JPEG, PNG, TIFF) share:
// the picture they hand back, the size the caller needs of it, and shrinking a picture by a
// whole factor while its rows come in, so that a picture much larger than what is made of it
// never stands in memory at full size.
namespace image {

// A decoded picture before its orientation is applied.
struct Decoded {
    QImage pixels;          // QImage::Format_RGB888, in the orientation in which it is stored
    QSize fullSize;         // the stored size at full size
    QSizeF extent;          // how many of pixels' pixels the full picture spans on each axis
    int orientation = 1;    // the EXIF orientation, 1 to 8 (1 when absent or not valid)
    QByteArray iccProfile;  // the ICC profile of the pixels' colours (RGB or grey); empty: sRGB
};

// The smallest size, in the stored orientation, that a caller needs of a picture of the
// given stored size and EXIF orientation; an empty size asks for the full size.
using SizeNeeded = std::function<QSize(QSize fullSize, int orientation)>;

// The largest whole factor by which both sides of full (each rounded up) stay at least as
// large as minimum; 1 when minimum is empty or no factor is.
int reductionFor(QSize full, QSize minimum);

// Lays pixels of 8-bit RGBA (alpha not premultiplied) on white, into 8-bit RGB.
void rgbaOnWhite(const uchar* rgba, uchar* rgb, int width);

// Shrinks a picture by a whole factor while its rows come in, top to bottom: every factor x
// factor block of pixels becomes their average (the blocks at the right and bottom edges
// average the pixels they have). Besides the result it holds one row of sums.
class RowReducer {
public:
    // Throws DecodeError when there is no memory for the result.
    RowReducer(QSize full, int factor);
    // The memory it takes for a picture of full size shrunk by factor: the result and the sums.
    static qint64 bytesFor(QSize full, int factor);
    // The next row: full.width() pixels of 8-bit RGB.
    void addRow(const uchar* rgb);
    // The result, once every row was added.
    Decoded finish(int orientation);

private:
    void flush();

    QSize m_full;
    int m_factor;
    QImage m_out;
    std::vector<quint32> m_sums;
    int m_rowsIn = 0;   // rows added
    int m_rowsOut = 0;  // rows of m_out written
};

}  // namespace image
