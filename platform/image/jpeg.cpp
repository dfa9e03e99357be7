#include "platform/image/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it names libjpeg's message codes.
#include <jerror.h>

#include "platform/errors/errors.h"
#include "platform/image/colour.h"
#include "platform/image/decode_error.h"
#include "platform/image/exif.h"

// Every call into libjpeg below runs in a step function whose frame holds nothing with a
// destructor: libjpeg reports an error by calling errorExit, which jumps back to the
// step's setjmp, and a long jump must skip no C++ object. The steps report failure by
// returning false, with libjpeg's text in the error manager; their callers throw.

namespace image::jpeg {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about damaged bytes that libjpeg steps over are ignored, as every viewer does;
// the end of the data before the end of the picture is not: a truncated file is no picture.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) errorExit(cinfo);
}

// Every scan of a picture sends the decoder over the blocks it covers once more, and a
// progressive file may repeat its scans without end for a few bytes each: 3000 repeats in a
// 15000 x 15000 picture keep it busy for many minutes. The files that encoders write hold up
// to about 20 scans (libjpeg's own progression 10), so a file with more than kMaxScans is
// taken for damaged data and refused as soon as the decoder reaches the scan after the last
// one allowed.
// The monitor is also where a stop of this thread's decoding takes effect: libjpeg calls it
// for every few rows it reads or outputs.
void countScans(j_common_ptr cinfo) {
    const bool stop = stopRequested();
    if (!stop && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxScans) return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (stop)
        std::snprintf(err->message, sizeof err->message, "The decoding was stopped");
    else
        std::snprintf(err->message, sizeof err->message, "The JPEG data holds more than %d scans",
                      kMaxScans);
    std::longjmp(err->jump, 1);
}

void install(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.message[0] = '\0';
}

void fail(ErrorManager& err, const char* message) {
    std::snprintf(err.message, sizeof err.message, "%s", message);
}

// ---- decoding ----

// libjpeg's source of data: the device, read a piece at a time as the decoder asks for it.
struct Source {
    static constexpr qint64 kPiece = 64 * 1024;
    jpeg_source_mgr pub{};
    QIODevice* device = nullptr;
    std::unique_ptr<JOCTET[]> buffer = std::make_unique<JOCTET[]>(size_t(kPiece));
};

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    JOCTET* buffer = src->buffer.get();
    qint64 n = src->device->read(reinterpret_cast<char*>(buffer), Source::kPiece);
    if (n <= 0) {
        // As libjpeg's own sources do: the warning (which emitMessage makes an error of, a
        // truncated file is no picture), then an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        buffer[0] = 0xFF;
        buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = buffer;
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skipSource(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 rest = qint64(count) - qint64(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    // Past the end, the next piece is the end of the data.
    src->device->skip(rest);
}

void endSource(j_decompress_ptr) {}

// The pieces of an ICC profile that the APP2 markers hold, by their number (1 to 255).
struct ProfilePieces {
    unsigned char* data[256] = {};
    size_t length[256] = {};
    unsigned count = 0;  // the count the pieces name; 0 before the first
    void clear() {
        for (unsigned char*& piece : data) std::free(piece), piece = nullptr;
        count = 0;
    }
};

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    Source source;
    ProfilePieces profile;
    Decompressor() {
        install(err);
        cinfo.err = &err.pub;
        cinfo.client_data = &profile;  // kept by the creation
        progress.progress_monitor = countScans;
        source.pub.init_source = startSource;
        source.pub.fill_input_buffer = fillSource;
        source.pub.skip_input_data = skipSource;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = endSource;
    }
    ~Decompressor() {
        jpeg_destroy_decompress(&cinfo);
        profile.clear();
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Reads count bytes of the data into out (nullptr: skips them). The source never suspends: at
// the end of the data it ends the picture with an error (fillSource).
void readBytes(j_decompress_ptr cinfo, unsigned char* out, size_t count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0) {
        if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
        const size_t n = std::min(count, src->bytes_in_buffer);
        if (out) std::memcpy(out, src->next_input_byte, n), out += n;
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
        count -= n;
    }
}

// An APP2 segment: a piece of an ICC profile ("ICC_PROFILE", a zero byte, the piece's number
// from 1 and the count of pieces, then the piece) is kept; any other segment, and a piece that
// comes again or does not fit the others, is skipped. So the pieces take at most 255 segments'
// worth of memory, whatever the number of segments in the file.
boolean readApp2(j_decompress_ptr cinfo) {
    auto* pieces = static_cast<ProfilePieces*>(cinfo->client_data);
    unsigned char bytes[2];
    readBytes(cinfo, bytes, 2);
    long left = long(bytes[0] << 8 | bytes[1]) - 2;
    if (left < 0) ERREXIT(cinfo, JERR_BAD_LENGTH);
    static const unsigned char kName[12] = {'I', 'C', 'C', '_', 'P', 'R',
                                            'O', 'F', 'I', 'L', 'E', 0};
    unsigned char head[14];
    if (left >= 14) {
        readBytes(cinfo, head, 14);
        left -= 14;
        const unsigned number = head[12], count = head[13];
        if (std::memcmp(head, kName, 12) == 0 && number >= 1 && number <= count && left > 0 &&
            (pieces->count == 0 || pieces->count == count) && !pieces->data[number]) {
            auto* piece = static_cast<unsigned char*>(std::malloc(size_t(left)));
            if (!piece) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
            pieces->data[number] = piece;
            pieces->length[number] = size_t(left);
            pieces->count = count;
            readBytes(cinfo, piece, size_t(left));
            return TRUE;
        }
    }
    readBytes(cinfo, nullptr, size_t(left));
    return TRUE;
}

// The ICC profile of the pieces, when every one of them is there (else none); the pieces are
// freed.
QByteArray profileOf(ProfilePieces& pieces) {
    QByteArray profile;
    qint64 total = 0;
    for (unsigned n = 1; n <= pieces.count && total >= 0; ++n)
        total = pieces.data[n] ? total + qint64(pieces.length[n]) : -1;
    if (pieces.count > 0 && total > 0 && total <= kMaxProfileBytes) {
        profile.reserve(total);
        for (unsigned n = 1; n <= pieces.count; ++n)
            profile.append(reinterpret_cast<const char*>(pieces.data[n]),
                           qsizetype(pieces.length[n]));
    }
    pieces.clear();
    return profile;
}

bool readHeader(Decompressor& d) {
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.progress = &d.progress;  // after the creation, which clears the structure
    d.cinfo.src = &d.source.pub;
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_set_marker_processor(&d.cinfo, JPEG_APP0 + 2, readApp2);
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) {
        fail(d.err, "The JPEG data holds no picture");
        return false;
    }
    return true;
}

bool isCmyk(const jpeg_decompress_struct& cinfo) {
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

// Chooses the smallest scale n / 8 whose output is at least minWidth x minHeight (8 / 8
// when none is).
bool chooseScale(Decompressor& d, unsigned minWidth, unsigned minHeight) {
    if (setjmp(d.err.jump)) return false;
    d.cinfo.out_color_space = isCmyk(d.cinfo) ? JCS_CMYK : JCS_RGB;
    d.cinfo.scale_denom = 8;
    for (unsigned n = 1; n <= 8; ++n) {
        d.cinfo.scale_num = n;
        jpeg_calc_output_dimensions(&d.cinfo);
        if (d.cinfo.output_width >= minWidth && d.cinfo.output_height >= minHeight) break;
    }
    return true;
}

// The memory libjpeg takes beyond a few rows of samples. A file of several scans (progressive,
// or with components in scans of their own) is read whole before the first row comes out,
// into one array of DCT coefficients at full size: two bytes for every sample of every
// component, whatever the output scale. The header has been read up to the first scan.
qint64 coefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
    qint64 bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        auto roundUp = [](qint64 n, qint64 step) { return (n + step - 1) / step * step; };
        bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
                 roundUp(comp.height_in_blocks, comp.v_samp_factor) * DCTSIZE2 *
                 qint64(sizeof(JCOEF));
    }
    return bytes;
}

bool begin(Decompressor& d) {
    if (setjmp(d.err.jump)) return false;
    if (!jpeg_start_decompress(&d.cinfo)) {
        fail(d.err, "The JPEG decoder did not start");
        return false;
    }
    return true;
}

// 8-bit CMYK to RGB. Adobe's files (the Adobe marker) store the inks inverted.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<unsigned char>((v * k + 127) / 255);
        }
    }
}

// Reads every scanline into bits (rows stride bytes apart). cmykRow: a buffer of
// 4 x output_width bytes for CMYK files, else unused; their colours through the file's profile
// (cmykProfile) when it has one.
bool readRows(Decompressor& d, unsigned char* bits, std::ptrdiff_t stride, unsigned char* cmykRow,
              const CmykToSrgb* cmykProfile) {
    if (setjmp(d.err.jump)) return false;
    jpeg_decompress_struct& cinfo = d.cinfo;
    constexpr unsigned kBatch = 16;
    while (cinfo.output_scanline < cinfo.output_height) {
        const unsigned first = cinfo.output_scanline;
        JSAMPROW rows[kBatch];
        unsigned count = std::min(kBatch, cinfo.output_height - first);
        if (cmykRow) {
            rows[0] = cmykRow;
            count = 1;
        } else {
            for (unsigned i = 0; i < count; ++i) rows[i] = bits + (first + i) * stride;
        }
        const unsigned read = jpeg_read_scanlines(&cinfo, rows, count);
        if (read == 0) {
            fail(d.err, "The JPEG decoder returned no scanlines");
            return false;
        }
        if (cmykProfile)
            cmykProfile->convert(cmykRow, bits + first * stride, cinfo.output_width);
        else if (cmykRow)
            cmykToRgb(cmykRow, bits + first * stride, cinfo.output_width, cinfo.saw_Adobe_marker);
    }
    if (!jpeg_finish_decompress(&cinfo)) {
        fail(d.err, "The JPEG decoder did not finish");
        return false;
    }
    return true;
}

// The scans of the JPEG data from start on, counted from its markers without decoding
// anything, up to the end-of-image marker or the end of the data; the counting stops past
// limit. The device is read a piece at a time and left where it was.
int countScansAhead(QIODevice& device, qint64 start, int limit) {
    const qint64 resume = device.pos();
    int scans = 0;
    if (device.seek(start)) {
        std::vector<char> piece(static_cast<size_t>(Source::kPiece));
        qint64 have = 0, at = 0;
        const auto next = [&]() -> int {
            if (at == have) {
                have = std::max<qint64>(0, device.read(piece.data(), qint64(piece.size())));
                at = 0;
                if (have == 0) return -1;
            }
            return uchar(piece[size_t(at++)]);
        };
        int previous = -1;
        for (int byte = next(); byte >= 0 && scans <= limit; byte = next()) {
            // 0xFF 0x00 is a data byte, 0xFF 0xFF fill; restart markers and the start of the
            // picture stand alone.
            const bool marker = previous == 0xFF && byte != 0x00 && byte != 0xFF &&
                                !(byte >= 0xD0 && byte <= 0xD8) && byte != 0x01;
            previous = byte;
            if (!marker) continue;
            if (byte == 0xD9) break;  // the end of the picture
            if (byte == 0xDA) ++scans;
            // A marker segment: its length, then its content, in which nothing is a marker.
            const int high = next(), low = next();
            if (high < 0 || low < 0) break;
            for (int left = (high << 8 | low) - 2; left > 0 && next() >= 0; --left) {
            }
            previous = -1;
        }
    }
    device.seek(resume);
    return scans;
}

// ---- EXIF orientation ----

int orientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (const int o = image::exifOrientation(m->data, m->data_length)) return o;
    }
    return 1;
}

// ---- encoding ----

// Collects the compressed bytes in one growing malloc'ed buffer; a failed allocation is a
// libjpeg error like any other.
struct Destination {
    jpeg_destination_mgr pub;
    unsigned char* buffer = nullptr;
    size_t capacity = 0;
    size_t size = 0;
};

void initDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->buffer = static_cast<unsigned char*>(std::malloc(dest->capacity));
    if (!dest->buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean growDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const size_t used = dest->capacity;
    auto* bigger = static_cast<unsigned char*>(std::realloc(dest->buffer, used * 2));
    if (!bigger) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->buffer = bigger;
    dest->capacity = used * 2;
    dest->pub.next_output_byte = bigger + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

struct Compressor {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    Destination dest{};
    Compressor() {
        install(err);
        cinfo.err = &err.pub;
        dest.pub.init_destination = initDestination;
        dest.pub.empty_output_buffer = growDestination;
        dest.pub.term_destination = termDestination;
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(dest.buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

bool compress(Compressor& c, const unsigned char* bits, std::ptrdiff_t stride, unsigned width,
              unsigned height, int quality) {
    if (setjmp(c.err.jump)) return false;
    jpeg_compress_struct& cinfo = c.cinfo;
    jpeg_create_compress(&cinfo);
    cinfo.dest = &c.dest.pub;
    // About a byte a pixel at high qualities; the buffer doubles when that is not enough.
    c.dest.capacity = std::max<size_t>(size_t(width) * height, 65536);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    constexpr unsigned kBatch = 16;
    while (cinfo.next_scanline < height) {
        const unsigned first = cinfo.next_scanline;
        const unsigned count = std::min(kBatch, height - first);
        JSAMPROW rows[kBatch];
        for (unsigned i = 0; i < count; ++i)
            rows[i] = const_cast<unsigned char*>(bits + (first + i) * stride);
        if (jpeg_write_scanlines(&cinfo, rows, count) == 0) {
            fail(c.err, "The JPEG encoder took no scanlines");
            return false;
        }
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

QString messageOf(const ErrorManager& err) {
    return QString::fromLocal8Bit(err.message);
}

}  // namespace

bool looksLikeJpeg(const QByteArray& data) {
    return data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 &&
           uchar(data[2]) == 0xFF;
}

Decoded decode(QIODevice& device, const SizeNeeded& needed, qint64 maxPixels, qint64 maxBytes) {
    const qint64 start = device.pos();
    Decompressor d;
    d.source.device = &device;
    const auto fail = [&d] {
        if (stopRequested()) throw Stopped();
        throw DecodeError(messageOf(d.err));
    };
    if (!readHeader(d)) fail();
    // A file of several scans is decoded over and over, once a scan: one with more scans than
    // kMaxScans is refused before the first is decoded, its markers counted ahead.
    if ((d.cinfo.progressive_mode || d.cinfo.comps_in_scan < d.cinfo.num_components) &&
        countScansAhead(device, start, kMaxScans) > kMaxScans)
        throw DecodeError(QStringLiteral("The JPEG data holds more than %1 scans").arg(kMaxScans));
    Decoded result;
    result.fullSize = QSize(int(d.cinfo.image_width), int(d.cinfo.image_height));
    checkPixels(result.fullSize, maxPixels);
    result.orientation = orientationOf(d.cinfo);
    // The profile of an RGB or grey picture goes with its pixels; a CMYK one's colours go through
    // it as the rows are read.
    QByteArray profile = profileOf(d.profile);
    std::unique_ptr<CmykToSrgb> cmykProfile;
    if (isCmyk(d.cinfo))
        cmykProfile = CmykToSrgb::make(profile, d.cinfo.saw_Adobe_marker);
    else
        result.iccProfile = profile;
    if (!cmykProfile && result.iccProfile.isEmpty()) profile.clear();
    const QSize atLeast = needed ? needed(result.fullSize, result.orientation) : QSize();
    const unsigned minWidth = atLeast.isEmpty() ? d.cinfo.image_width : unsigned(atLeast.width());
    const unsigned minHeight =
        atLeast.isEmpty() ? d.cinfo.image_height : unsigned(atLeast.height());
    if (!chooseScale(d, minWidth, minHeight)) fail();
    // The coefficients and the decoded pixels are held at once, with a piece of the data.
    checkMemory(result.fullSize,
                Source::kPiece + coefficientBytes(d.cinfo) +
                    qint64(d.cinfo.output_width) * d.cinfo.output_height * 3 +
                    conversionBytes(profile),
                maxBytes);
    if (!begin(d)) fail();
    result.extent = QSizeF(result.fullSize) * d.cinfo.scale_num / 8.0;
    result.pixels =
        QImage(int(d.cinfo.output_width), int(d.cinfo.output_height), QImage::Format_RGB888);
    if (result.pixels.isNull())
        noMemoryFor(QSize(int(d.cinfo.output_width), int(d.cinfo.output_height)));
    std::vector<unsigned char> cmykRow(isCmyk(d.cinfo) ? size_t(d.cinfo.output_width) * 4 : 0);
    if (!readRows(d, result.pixels.bits(), result.pixels.bytesPerLine(),
                  cmykRow.empty() ? nullptr : cmykRow.data(), cmykProfile.get()))
        fail();
    return result;
}

QByteArray encode(const QImage& image, int quality) {
    const QImage rgb = image.format() == QImage::Format_RGB888
                           ? image
                           : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || rgb.width() < 1 || rgb.height() < 1)
        throw errors::Error(QStringLiteral("There is no picture to encode as JPEG"));
    Compressor c;
    if (!compress(c, rgb.constBits(), rgb.bytesPerLine(), unsigned(rgb.width()),
                  unsigned(rgb.height()), quality))
        throw errors::Error(QStringLiteral("JPEG encoding failed: %1").arg(messageOf(c.err)));
    return QByteArray(reinterpret_cast<const char*>(c.dest.buffer), qsizetype(c.dest.size));
}

}  // namespace image::jpeg
