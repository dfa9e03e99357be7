/*
 * Finds the EXIF orientation by checking the TIFF header's byte-order mark and magic number 42,
 * then scanning the first image directory's 12-byte entries. Each read is bounds-checked against
 * size, and any malformed field gives 0 rather than an error.
 */
#include "platform/image/exif.h"

#include <cstdint>
#include <cstring>

namespace image {
namespace {

unsigned read16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

uint32_t read32(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                     : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
}

}  // namespace

int exifOrientation(const unsigned char* data, size_t size) {
    static const unsigned char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size >= 6 && std::memcmp(data, kExif, 6) == 0) data += 6, size -= 6;
    if (size < 8) return 0;
    const unsigned char* tiff = data;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return 0;
    if (read16(tiff + 2, bigEndian) != 42) return 0;
    const uint32_t ifd = read32(tiff + 4, bigEndian);
    // The offset must leave room for the two-byte entry count: with size 100, offsets up to 98
    // pass.
    if (ifd > size - 2) return 0;
    const unsigned entries = read16(tiff + ifd, bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + size_t(i) * 12;
        if (at + 12 > size) return 0;
        const unsigned char* entry = tiff + at;
        if (read16(entry, bigEndian) != 0x0112) continue;
        // The tag must be of type 3 (a 16-bit value) with a count of at least one, so its value
        // sits inline at byte 8.
        if (read16(entry + 2, bigEndian) != 3 || read32(entry + 4, bigEndian) < 1) return 0;
        const unsigned value = read16(entry + 8, bigEndian);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

}  // namespace image
