#include "platform/image/png.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/image/colour.h"
#include "platform/image/decode_error.h"
#include "platform/image/exif.h"

// Every call into libpng below runs in a step function whose frame holds nothing with a
// destructor: libpng reports an error by a long jump back to the step's setjmp, and a long
// jump must skip no C++ object. The steps report failure by returning false, with libpng's
// text in the reader; their callers throw.

namespace image::png {
namespace {

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* device = nullptr;
    qint64 left = -1;  // bytes that may still be read; -1: to the end of the device
    char message[256] = {};
    // The colour profile (iCCP) and the EXIF data (eXIf) of the file, in libpng's keeping.
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void errorExit(png_structp png, png_const_charp message) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

// The chunks besides the pixels, the palette and the transparency that libpng reads: the
// colour profile and the EXIF block. Every other one is passed over as it comes, without
// taking memory: text, palettes of suggestions, time stamps and any chunk libpng does not know.
constexpr png_byte kChunksRead[] = "iCCP\0eXIf";
constexpr int kChunksReadCount = 2;

// libpng's warnings are passed over, all but one: a chunk that it reads and that is longer
// than it lets a chunk be (png_set_chunk_malloc_max) is only a warning to it, after which it
// would still take memory for the whole length the chunk claims, two gigabytes for a file of a
// hundred bytes. Such a chunk ends the reading. libpng names the chunk first: "eXIf: ...".
void warning(png_structp png, png_const_charp message) {
    if (!std::strstr(message, "chunk data is too large")) return;
    for (int i = 0; i < kChunksReadCount; ++i)
        if (std::strncmp(message, reinterpret_cast<const char*>(kChunksRead) + 5 * i, 4) == 0)
            png_error(png, message);
}

// Reads from the device; the end of the data, or of the part given, is an error, and so is a
// stop of this thread's decoding.
void readData(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (stopRequested()) png_error(png, "The decoding was stopped");
    if (reader->left >= 0 && qint64(length) > reader->left)
        png_error(png, "The PNG data ends early");
    size_t done = 0;
    while (done < length) {
        const qint64 n =
            reader->device->read(reinterpret_cast<char*>(out) + done, qint64(length - done));
        if (n <= 0) png_error(png, "The PNG data ends early");
        done += size_t(n);
    }
    if (reader->left >= 0) reader->left -= qint64(length);
}

bool create(Reader& r) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, errorExit, warning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        std::snprintf(r.message, sizeof r.message, "Not enough memory to read a PNG file");
        return false;
    }
    return true;
}

// Reads the header, then asks libpng for rows of 8-bit RGB or RGBA whatever the file holds.
// passes: 1, or 7 for an interlaced file.
bool readHeader(Reader& r, int* passes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, readData);
    // Chunks besides the pixels are no pictures: a few megabytes each at the most.
    png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kChunksRead, kChunksReadCount);
    png_read_info(r.png, r.info);
    const int colour = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
    if (depth == 16) png_set_scale_16(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    *passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    png_charp name = nullptr;
    int compression = 0;
    png_get_iCCP(r.png, r.info, &name, &compression, &r.profile, &r.profileLength);
    png_get_eXIf_1(r.png, r.info, &r.exifLength, &r.exif);
    return true;
}

// After the rows: the chunks up to the end of the file, for EXIF data that stands after the
// pixels. A damaged end is no reason to refuse the picture, which is whole.
void readEnd(Reader& r) {
    if (setjmp(png_jmpbuf(r.png))) return;
    png_read_end(r.png, r.info);
    png_get_eXIf_1(r.png, r.info, &r.exifLength, &r.exif);
}

// Reads the next row of a file that is not interlaced into row.
bool readRow(Reader& r, unsigned char* row) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_row(r.png, row, nullptr);
    return true;
}

// Reads every pass of an interlaced file into rows, which hold the whole picture.
bool readInterlaced(Reader& r, unsigned char* const* rows, int height, int passes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            if (stopRequested()) png_error(r.png, "The decoding was stopped");
            png_read_row(r.png, rows[y], nullptr);
        }
    }
    return true;
}

[[noreturn]] void fail(const Reader& r) {
    if (stopRequested()) throw Stopped();
    throw DecodeError(QString::fromLocal8Bit(r.message));
}

}  // namespace

bool looksLikePng(const QByteArray& data) {
    return data.size() >= 8 &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8) == 0;
}

Decoded decode(QIODevice& device, qint64 length, const SizeNeeded& needed, qint64 maxPixels,
               qint64 maxBytes) {
    Reader r;
    r.device = &device;
    r.left = length;
    int passes = 1;
    if (!create(r) || !readHeader(r, &passes)) fail(r);
    const QSize full(int(png_get_image_width(r.png, r.info)),
                     int(png_get_image_height(r.png, r.info)));
    checkPixels(full, maxPixels);
    const int channels = png_get_channels(r.png, r.info);  // 3 or 4 from here on
    const qint64 rowBytes = qint64(png_get_rowbytes(r.png, r.info));
    const int orientation = r.exif ? std::max(1, exifOrientation(r.exif, r.exifLength)) : 1;
    const QByteArray profile(reinterpret_cast<const char*>(r.profile), qsizetype(r.profileLength));
    const int factor = reductionFor(full, needed ? needed(full, orientation) : QSize());
    // The result, a row as it comes (and laid on white), libpng's own rows of the file's depth
    // (the row, the previous one and the unfiltered one), and for an interlaced file every row.
    const qint64 fileRowBytes = qint64(full.width()) * 8 + 1;
    checkMemory(full,
                RowReducer::bytesFor(full, factor) + rowBytes + qint64(full.width()) * 3 +
                    3 * fileRowBytes + (passes > 1 ? rowBytes * full.height() : 0) +
                    conversionBytes(profile),
                maxBytes);

    RowReducer reducer(full, factor);
    std::vector<unsigned char> rgb(channels == 4 ? size_t(full.width()) * 3 : 0);
    const auto add = [&](const unsigned char* row) {
        if (channels == 4) {
            rgbaOnWhite(row, rgb.data(), full.width());
            row = rgb.data();
        }
        reducer.addRow(row);
    };
    if (passes > 1) {
        std::vector<unsigned char> whole;
        std::vector<unsigned char*> rows;
        try {
            whole.resize(size_t(rowBytes) * size_t(full.height()));
            rows.resize(size_t(full.height()));
        } catch (const std::bad_alloc&) {
            noMemoryFor(full);
        }
        for (int y = 0; y < full.height(); ++y) rows[size_t(y)] = whole.data() + y * rowBytes;
        if (!readInterlaced(r, rows.data(), full.height(), passes)) fail(r);
        for (int y = 0; y < full.height(); ++y) add(rows[size_t(y)]);
    } else {
        std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
        for (int y = 0; y < full.height(); ++y) {
            throwIfStopped();
            if (!readRow(r, row.data())) fail(r);
            add(row.data());
        }
    }
    int lateOrientation = orientation;
    if (!r.exif) {
        readEnd(r);
        if (r.exif) lateOrientation = std::max(1, exifOrientation(r.exif, r.exifLength));
    }
    Decoded d = reducer.finish(lateOrientation);
    d.iccProfile = profile;
    return d;
}

}  // namespace image::png
