#include "platform/image/colour.h"

#include <algorithm>

#include <QColorSpace>
#include <QColorTransform>

#include <lcms2.h>

#include "platform/errors/errors.h"
#include "platform/image/decode_error.h"

namespace image {
namespace {

// Rows converted at once: a band small enough to stay in the processor's cache, and to keep
// Qt from sharing it out over threads of its own.
constexpr int kBandPixels = 32 * 1024;

// The colour model an ICC profile's header names ("RGB ", "CMYK", "GRAY", ...).
QByteArray colourModelOf(const QByteArray& profile) {
    return profile.size() >= 128 ? profile.mid(16, 4) : QByteArray();
}

// A LittleCMS conversion from the profile, whose pixels are in inputFormat, to 8-bit sRGB;
// nullptr when the profile is not of the colour model expected or cannot be read.
cmsHTRANSFORM transformToSrgb(const QByteArray& profile, cmsColorSpaceSignature model,
                              cmsUInt32Number inputFormat, cmsUInt32Number outputFormat) {
    if (profile.isEmpty() || profile.size() > kMaxProfileBytes) return nullptr;
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    if (!in) return nullptr;
    cmsHTRANSFORM transform = nullptr;
    if (cmsGetColorSpace(in) == model) {
        if (cmsHPROFILE srgb = cmsCreate_sRGBProfile()) {
            transform =
                cmsCreateTransform(in, inputFormat, srgb, outputFormat, INTENT_PERCEPTUAL, 0);
            cmsCloseProfile(srgb);
        }
    }
    cmsCloseProfile(in);
    return transform;
}

// Through Qt's colour transform, which works on pixels of 32 bits: a band of rows at a time
// into a picture of that format and back.
void convertWithQt(QImage& rgb, const QColorTransform& transform) {
    const int width = rgb.width(), height = rgb.height();
    const int band = std::clamp(kBandPixels / std::max(1, width), 1, height);
    QImage scratch(width, band, QImage::Format_RGB32);
    if (scratch.isNull()) noMemoryFor(scratch.size());
    uchar* bits = rgb.bits();
    const qsizetype stride = rgb.bytesPerLine();
    for (int first = 0; first < height; first += band) {
        throwIfStopped();
        const int rows = std::min(band, height - first);
        // A picture over the scratch memory, as many rows high as this band.
        QImage part(scratch.bits(), width, rows, scratch.bytesPerLine(), QImage::Format_RGB32);
        for (int y = 0; y < rows; ++y) {
            const uchar* in = bits + (first + y) * stride;
            auto* out = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < width; ++x, in += 3) out[x] = qRgb(in[0], in[1], in[2]);
        }
        part.applyColorTransform(transform);
        for (int y = 0; y < rows; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            uchar* out = bits + (first + y) * stride;
            for (int x = 0; x < width; ++x, out += 3)
                out[0] = uchar(qRed(in[x])), out[1] = uchar(qGreen(in[x])),
                out[2] = uchar(qBlue(in[x]));
        }
    }
}

}  // namespace

void convertToSrgb(QImage& rgb, const QByteArray& profile) {
    if (profile.isEmpty() || rgb.isNull()) return;
    const QByteArray model = colourModelOf(profile);
    cmsHTRANSFORM transform = nullptr;
    if (model == "RGB ") {
        const QColorSpace space = QColorSpace::fromIccProfile(profile);
        if (space.isValid()) {
            if (space == QColorSpace(QColorSpace::SRgb)) return;
            const QColorTransform toSrgb = space.transformationToColorSpace(QColorSpace::SRgb);
            if (!toSrgb.isIdentity()) convertWithQt(rgb, toSrgb);
            return;
        }
        // A profile of tables rather than curves and a matrix, which Qt does not read.
        transform = transformToSrgb(profile, cmsSigRgbData, TYPE_RGB_8, TYPE_RGB_8);
    } else if (model == "GRAY") {
        // A grey picture's pixels, decoded as RGB of three equal samples: the first is read.
        constexpr cmsUInt32Number kGreyOfRgb =
            COLORSPACE_SH(PT_GRAY) | EXTRA_SH(2) | CHANNELS_SH(1) | BYTES_SH(1);
        transform = transformToSrgb(profile, cmsSigGrayData, kGreyOfRgb, TYPE_RGB_8);
    }
    if (!transform) return;
    const auto release = errors::finally([transform] { cmsDeleteTransform(transform); });
    uchar* bits = rgb.bits();
    for (int y = 0; y < rgb.height(); ++y) {
        if (y % 64 == 0) throwIfStopped();
        uchar* row = bits + y * rgb.bytesPerLine();
        cmsDoTransform(transform, row, row, cmsUInt32Number(rgb.width()));
    }
}

std::unique_ptr<CmykToSrgb> CmykToSrgb::make(const QByteArray& profile, bool inverted,
                                             bool padded) {
    if (colourModelOf(profile) != "CMYK") return nullptr;
    cmsHTRANSFORM transform =
        transformToSrgb(profile, cmsSigCmykData, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                        padded ? TYPE_RGBA_8 : TYPE_RGB_8);
    if (!transform) return nullptr;
    return std::unique_ptr<CmykToSrgb>(new CmykToSrgb(transform));
}

CmykToSrgb::~CmykToSrgb() {
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

void CmykToSrgb::convert(const unsigned char* cmyk, unsigned char* rgb,
                         unsigned width) const noexcept {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), cmyk, rgb, width);
}

}  // namespace image
