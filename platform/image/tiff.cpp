#include "platform/image/tiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "platform/image/colour.h"
#include "platform/image/decode_error.h"

namespace image::tiff {
namespace {

// What libtiff reads from: the device, and the first error it reports; the conversion of
// CMYK pixels through the file's profile, when it has one.
struct Client {
    QIODevice* device = nullptr;
    char message[256] = {};
    const CmykToSrgb* cmykProfile = nullptr;
};

tmsize_t readProc(thandle_t handle, void* data, tmsize_t size) {
    auto* client = static_cast<Client*>(handle);
    if (stopRequested()) return -1;
    return tmsize_t(client->device->read(static_cast<char*>(data), qint64(size)));
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    QIODevice* device = static_cast<Client*>(handle)->device;
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR) to += device->pos();
    if (whence == SEEK_END) to += device->size();
    if (to < 0 || !device->seek(to)) return toff_t(-1);
    return toff_t(to);
}

int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return toff_t(static_cast<Client*>(handle)->device->size());
}

int noMap(thandle_t, void**, toff_t*) {
    return 0;
}

void noUnmap(thandle_t, void*, toff_t) {}

int keepError(TIFF*, void* data, const char* module, const char* format, va_list args) {
    auto* client = static_cast<Client*>(data);
    if (client->message[0]) return 1;  // the first error says what went wrong
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    std::snprintf(client->message, sizeof client->message, "%s: %s", module ? module : "TIFF",
                  text);
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct Closer {
    TIFF* tif = nullptr;
    TIFFRGBAImage image{};
    bool begun = false;
    ~Closer() {
        if (begun) TIFFRGBAImageEnd(&image);
        if (tif) TIFFClose(tif);
    }
};

// libtiff's routine for a piece of a picture of 8-bit CMYK (four samples a pixel, the pieces'
// rows skew samples apart): through the file's CMYK profile instead of libtiff's plain
// conversion, into libtiff's 32-bit pixels (red in the lowest byte, then green, blue, alpha).
void putCmykThroughProfile(TIFFRGBAImage* image, uint32_t* out, uint32_t, uint32_t, uint32_t width,
                           uint32_t height, int32_t fromSkew, int32_t toSkew, unsigned char* in) {
    const CmykToSrgb* profile = static_cast<Client*>(TIFFClientdata(image->tif))->cmykProfile;
    for (uint32_t y = 0; y < height; ++y) {
        profile->convert(in, reinterpret_cast<unsigned char*>(out), width);
        for (uint32_t x = 0; x < width; ++x) out[x] = (out[x] & 0x00FFFFFFu) | 0xFF000000u;
        in += (qint64(width) + fromSkew) * 4;
        out += qint64(width) + toSkew;
    }
}

[[noreturn]] void fail(const Client& client, const char* otherwise) {
    if (stopRequested()) throw Stopped();
    throw DecodeError(QString::fromLocal8Bit(client.message[0] ? client.message : otherwise));
}

// Reads a picture of RGB or grey samples of 8 or 16 bits, stored contiguously in strips of
// rowsPerStrip rows, into the reducer.
Decoded readStrips(TIFF* tif, const Client& client, QSize full, uint32_t rowsPerStrip, int samples,
                   int bits, RowReducer& reducer, int orientation) {
    const tmsize_t scanline = TIFFScanlineSize(tif);
    std::vector<unsigned char> strip;
    std::vector<unsigned char> rgb;
    try {
        strip.resize(size_t(scanline) * rowsPerStrip);
        rgb.resize(size_t(full.width()) * 3);
    } catch (const std::bad_alloc&) {
        noMemoryFor(full);
    }
    const int width = full.width();
    for (uint32_t row = 0, index = 0; row < uint32_t(full.height()); row += rowsPerStrip, ++index) {
        throwIfStopped();
        const uint32_t rows = std::min(rowsPerStrip, uint32_t(full.height()) - row);
        if (TIFFReadEncodedStrip(tif, index, strip.data(), tmsize_t(rows) * scanline) < 0)
            fail(client, "The TIFF data is damaged");
        for (uint32_t y = 0; y < rows; ++y) {
            const unsigned char* line = strip.data() + size_t(y) * size_t(scanline);
            if (bits == 8 && samples == 3) {
                // Already the reducer's rows: handed over as they stand.
                reducer.addRow(line);
                continue;
            }
            unsigned char* out = rgb.data();
            if (bits == 16) {
                // libtiff's own rounding of 16 bits to 8.
                const auto* in = reinterpret_cast<const uint16_t*>(line);
                if (samples == 3)
                    for (int i = 0; i < 3 * width; ++i) out[i] = uchar((in[i] + 128) / 257);
                else
                    for (int x = 0; x < width; ++x, out += 3)
                        out[0] = out[1] = out[2] = uchar((in[x] + 128) / 257);
            } else {
                for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = line[x];
            }
            reducer.addRow(rgb.data());
        }
    }
    return reducer.finish(orientation);
}

}  // namespace

bool looksLikeTiff(const QByteArray& data) {
    if (data.size() < 4) return false;
    const QByteArray head = data.left(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) ||
           head == QByteArray("II+\0", 4) || head == QByteArray("MM\0+", 4);
}

Decoded decode(QIODevice& device, const SizeNeeded& needed, qint64 maxPixels, qint64 maxBytes) {
    Client client;
    client.device = &device;
    Closer c;
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) throw DecodeError(QStringLiteral("Not enough memory to read a TIFF file"));
        // No single allocation of libtiff's beyond the budget, whatever the file claims.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxBytes));
        TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &client);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, &client);
        // "m": read through the procedures, never a mapping of the file.
        c.tif = TIFFClientOpenExt("picture", "rm", &client, readProc, writeProc, seekProc,
                                  closeProc, sizeProc, noMap, noUnmap, options);
        TIFFOpenOptionsFree(options);
    }
    if (!c.tif) fail(client, "The TIFF data holds no picture");
    uint32_t width = 0, height = 0;
    TIFFGetField(c.tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(c.tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        fail(client, "The TIFF data holds no picture");
    const QSize full(static_cast<int>(width), static_cast<int>(height));
    checkPixels(full, maxPixels);

    char why[1024] = {};
    if (!TIFFRGBAImageOK(c.tif, why))
        throw NotReadByLibtiff(QString::fromLocal8Bit(why[0] ? why : client.message));
    if (!TIFFRGBAImageBegin(&c.image, c.tif, 1, why))
        throw DecodeError(QString::fromLocal8Bit(why[0] ? why : client.message));
    c.begun = true;
    // The rows as they are stored: the orientation is applied after the scaling, as for the
    // other formats.
    c.image.req_orientation = c.image.orientation;
    const int orientation =
        c.image.orientation >= 1 && c.image.orientation <= 8 ? int(c.image.orientation) : 1;

    // The colour profile: of RGB colours, handed back with the pixels; of 8-bit CMYK ones,
    // followed as they are converted; of grey ones (black for none) too.
    QByteArray profile;
    uint16_t photometric = 0, bitsPerSample = 0;
    TIFFGetField(c.tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(c.tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    uint32_t profileLength = 0;
    const void* profileData = nullptr;
    if (TIFFGetField(c.tif, TIFFTAG_ICCPROFILE, &profileLength, &profileData) && profileData &&
        profileLength <= kMaxProfileBytes)
        profile = QByteArray(static_cast<const char*>(profileData), qsizetype(profileLength));
    std::unique_ptr<CmykToSrgb> cmykProfile;
    if (photometric == PHOTOMETRIC_SEPARATED && c.image.isContig && c.image.samplesperpixel == 4 &&
        bitsPerSample == 8 && (cmykProfile = CmykToSrgb::make(profile, false, true))) {
        client.cmykProfile = cmykProfile.get();
        c.image.put.contig = putCmykThroughProfile;
    }
    if (!cmykProfile && photometric != PHOTOMETRIC_RGB && photometric != PHOTOMETRIC_YCBCR &&
        photometric != PHOTOMETRIC_PALETTE && photometric != PHOTOMETRIC_MINISBLACK)
        profile.clear();
    const int factor = reductionFor(full, needed ? needed(full, orientation) : QSize());
    // Bands of whole strips or rows of tiles, none decoded twice, of about 256 KB: a band
    // stays in the processor's cache while it is laid on white and shrunk.
    uint32_t unit = 1;
    qint64 unitBytes = 0;  // what libtiff decodes at once: a strip, or a row of tiles
    uint16_t planes = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(c.tif, TIFFTAG_PLANARCONFIG, &planes);
    TIFFGetFieldDefaulted(c.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const qint64 planeCount = planes == PLANARCONFIG_SEPARATE ? samples : 1;
    if (TIFFIsTiled(c.tif)) {
        uint32_t tileHeight = 0;
        TIFFGetField(c.tif, TIFFTAG_TILELENGTH, &tileHeight);
        unit = std::max<uint32_t>(1, tileHeight);
        unitBytes = qint64(TIFFTileSize64(c.tif)) * planeCount;
    } else {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(c.tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        unit = std::clamp<uint32_t>(rowsPerStrip, 1, height);
        unitBytes = qint64(TIFFStripSize64(c.tif)) * planeCount;
    }
    const qint64 rowRaster = qint64(width) * 4;
    const uint32_t band = std::min<uint32_t>(
        height, unit * std::max<uint32_t>(1, uint32_t((256 << 10) / (rowRaster * unit + 1))));
    // The result, a band of 32-bit pixels and a row of RGB, and what libtiff holds: the
    // decoded strip or tile and its compressed bytes, at most as many.
    checkMemory(full,
                RowReducer::bytesFor(full, factor) + rowRaster * band + qint64(width) * 3 +
                    2 * unitBytes + conversionBytes(profile),
                maxBytes);

    RowReducer reducer(full, factor);
    if (!TIFFIsTiled(c.tif) && planes == PLANARCONFIG_CONTIG) {
        // RGB or grey of 8 or 16 bits a sample without alpha, the kind scanners and cameras
        // write: read a strip at a time and converted straight, with libtiff's rounding.
        uint16_t bits = 0, format = SAMPLEFORMAT_UINT;
        TIFFGetFieldDefaulted(c.tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(c.tif, TIFFTAG_SAMPLEFORMAT, &format);
        const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
        const bool grey = photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
        if ((rgb || grey) && (bits == 8 || bits == 16) && format == SAMPLEFORMAT_UINT) {
            Decoded d = readStrips(c.tif, client, full, unit, samples, bits, reducer, orientation);
            d.iccProfile = profile;
            return d;
        }
    }
    // Any other kind through libtiff's general reader, a band of 32-bit pixels at a time.
    std::vector<uint32_t> raster;
    std::vector<unsigned char> rgb;
    try {
        raster.resize(size_t(width) * band);
        rgb.resize(size_t(width) * 3);
    } catch (const std::bad_alloc&) {
        noMemoryFor(full);
    }
    for (uint32_t row = 0; row < height; row += band) {
        throwIfStopped();
        const uint32_t rows = std::min(band, height - row);
        c.image.row_offset = int(row);
        c.image.col_offset = 0;
        if (!TIFFRGBAImageGet(&c.image, raster.data(), width, rows))
            fail(client, "The TIFF data is damaged");
        for (uint32_t y = 0; y < rows; ++y) {
            const uint32_t* in = raster.data() + size_t(y) * width;
            unsigned char* out = rgb.data();
            // libtiff's pixels carry their colours weighed by their alpha (never above it):
            // white takes the rest.
            for (uint32_t x = 0; x < width; ++x, out += 3) {
                const uint32_t p = in[x];
                const uint32_t white = 255 - TIFFGetA(p);
                out[0] = static_cast<unsigned char>(TIFFGetR(p) + white);
                out[1] = static_cast<unsigned char>(TIFFGetG(p) + white);
                out[2] = static_cast<unsigned char>(TIFFGetB(p) + white);
            }
            reducer.addRow(rgb.data());
        }
    }
    Decoded d = reducer.finish(orientation);
    if (!cmykProfile) d.iccProfile = profile;
    return d;
}

}  // namespace image::tiff
