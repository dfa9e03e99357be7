/*
 * Shrinks decoded rows by a whole factor as they arrive, and chooses that factor. reductionFor
 * picks the factor from the needed size, and bytesFor lets a decoder check memory before building
 * a RowReducer. addRow sums each factor-wide block of a row into one row of sums, flush turns
 * those sums into averages after every factor rows or the last row, and finish moves the result
 * out with the extent it covers.
 */
#include "platform/image/reduce.h"

#include <algorithm>
#include <cstring>

#include "platform/image/decode_error.h"

namespace image {
namespace {

// Rounds up, so a partial block at an edge still makes a pixel: length 10, factor 4 gives 3.
int reducedLength(int length, int factor) {
    return (length + factor - 1) / factor;
}

}  // namespace

int reductionFor(QSize full, QSize minimum) {
    // The sums of a block stay within 32 bits: 4096 x 4096 pixels of 255.
    constexpr int kMostFactor = 4096;
    if (minimum.isEmpty()) return 1;
    // Example: full 1000x600 and minimum 300x100 give min(3, 6) = 3; at 3 the sides become
    // 334x200, both large enough, so 3 is kept.
    int factor = std::clamp(std::min(full.width() / std::max(1, minimum.width()),
                                     full.height() / std::max(1, minimum.height())),
                            1, kMostFactor);
    // Rounded up, a side may still be large enough at the next factor; rounded down it never
    // is at a larger one than this.
    while (factor > 1 && (reducedLength(full.width(), factor) < minimum.width() ||
                          reducedLength(full.height(), factor) < minimum.height()))
        --factor;
    return factor;
}

void rgbaOnWhite(const uchar* rgba, uchar* rgb, int width) {
    for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3];
        // The colour weighed by alpha plus white for the rest, rounded: a = 0 gives 255, a = 255
        // gives the colour itself.
        const unsigned white = 255 * (255 - a);
        for (int c = 0; c < 3; ++c) rgb[c] = uchar((rgba[c] * a + white + 127) / 255);
    }
}

RowReducer::RowReducer(QSize full, int factor)
    : m_full(full),
      m_factor(std::max(1, factor)),
      m_out(reducedLength(full.width(), m_factor), reducedLength(full.height(), m_factor),
            QImage::Format_RGB888) {
    if (m_out.isNull()) noMemoryFor(m_out.size());
    if (m_factor > 1) m_sums.assign(size_t(m_out.width()) * 3, 0);
}

qint64 RowReducer::bytesFor(QSize full, int factor) {
    const qint64 width = reducedLength(full.width(), factor);
    const qint64 height = reducedLength(full.height(), factor);
    return (width * 3 + 3) / 4 * 4 * height +
           (factor > 1 ? width * 3 * qint64(sizeof(quint32)) : 0);
}

void RowReducer::addRow(const uchar* rgb) {
    // Rows beyond the output's height are dropped.
    if (m_rowsOut >= m_out.height()) return;
    if (m_factor == 1) {
        std::memcpy(m_out.scanLine(m_rowsOut++), rgb, size_t(m_full.width()) * 3);
        ++m_rowsIn;
        return;
    }
    quint32* sums = m_sums.data();
    const int width = m_full.width();
    for (int x = 0, block = 0; x < width; block += 3) {
        const int end = std::min(width, x + m_factor);
        quint32 r = 0, g = 0, b = 0;
        for (; x < end; ++x, rgb += 3) r += rgb[0], g += rgb[1], b += rgb[2];
        sums[block] += r, sums[block + 1] += g, sums[block + 2] += b;
    }
    // The bottom block may have fewer than factor rows, so the last row flushes it too.
    if (++m_rowsIn % m_factor == 0 || m_rowsIn == m_full.height()) flush();
}

void RowReducer::flush() {
    // The rows in this block: factor, or fewer at the bottom; for height 10 and factor 4, the last
    // block has 2.
    const int rows = m_rowsIn - m_rowsOut * m_factor;
    uchar* out = m_out.scanLine(m_rowsOut++);
    const int width = m_out.width();
    for (int block = 0; block < width; ++block) {
        // A block at the right edge divides by the columns it has: for width 10 and factor 4,
        // block 2 has 2.
        const int columns = std::min(m_factor, m_full.width() - block * m_factor);
        const quint32 count = quint32(columns * rows);
        for (int c = 0; c < 3; ++c) {
            quint32& sum = m_sums[size_t(block) * 3 + c];
            // Rounded average; each sum is reset for the next band of rows.
            out[block * 3 + c] = uchar((sum + count / 2) / count);
            sum = 0;
        }
    }
}

Decoded RowReducer::finish(int orientation) {
    Decoded d;
    d.pixels = std::move(m_out);
    d.fullSize = m_full;
    // A fraction when a side does not divide by the factor: 10 / 4 = 2.5 of the 3 output pixels.
    d.extent = QSizeF(double(m_full.width()) / m_factor, double(m_full.height()) / m_factor);
    d.orientation = orientation;
    return d;
}

}  // namespace image
