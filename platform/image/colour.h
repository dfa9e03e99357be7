#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

// The colours of pictures whose files carry an ICC colour profile (raw converters export
// ProPhoto RGB, editors Adobe RGB, Macs their display's profile, prepress CMYK): converted to
// sRGB, the colours of a picture without a profile, so that the upload and the thumbnail show
// what the photographer sees. RGB profiles through Qt's colour spaces; those that Qt cannot read,
// grey and CMYK profiles through LittleCMS.
namespace image {

// The largest profile that is read (a JPEG's can be spread over 255 markers of 64 KB each).
inline constexpr qint64 kMaxProfileBytes = qint64(16) << 20;

// What a conversion takes beside the profile itself: LittleCMS's tables, a band of pixels.
inline constexpr qint64 kConversionBytes = qint64(4) << 20;

// The memory that converting with that profile takes, counted in the decoding budget: 0 for
// no profile.
inline qint64 conversionBytes(const QByteArray& profile) {
    return profile.isEmpty() ? 0 : profile.size() + kConversionBytes;
}

// Converts a picture of 8-bit RGB (QImage::Format_RGB888) whose colours are in the ICC profile
// (an RGB profile, or a grey one for a grey picture) to sRGB, in its own memory, a band of rows
// at a time. A picture without a profile, with an sRGB profile, or with one of another colour
// model or that cannot be read stays as it is.
void convertToSrgb(QImage& rgb, const QByteArray& profile);

// The conversion of 8-bit CMYK rows in a CMYK profile to 8-bit sRGB.
class CmykToSrgb {
public:
    // The conversion for the profile; nullptr when it is no CMYK profile or cannot be read.
    // inverted: the file stores the inks inverted (255 for none), as Adobe's do. padded: every
    // RGB pixel is followed by a fourth byte, which the conversion leaves as it is.
    static std::unique_ptr<CmykToSrgb> make(const QByteArray& profile, bool inverted,
                                            bool padded = false);
    ~CmykToSrgb();
    CmykToSrgb(const CmykToSrgb&) = delete;
    CmykToSrgb& operator=(const CmykToSrgb&) = delete;

    // width pixels of CMYK into width pixels of RGB (or of RGB and a fourth byte).
    void convert(const unsigned char* cmyk, unsigned char* rgb, unsigned width) const noexcept;

private:
    explicit CmykToSrgb(void* transform) : m_transform(transform) {}
    void* m_transform;
};

}  // namespace image
