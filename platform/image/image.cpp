#include "platform/image/image.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include "platform/files/atomic_file.h"
#include "platform/image/colour.h"
#include "platform/image/exif.h"
#include "platform/image/jpeg.h"
#include "platform/image/png.h"
#include "platform/image/resample.h"
#include "platform/image/tiff.h"

namespace image {
namespace {

thread_local qint64 t_decodeBudget = 0;      // 0: the whole budget
std::atomic<qint64> s_wholeDecodeBudget{0};  // 0: the machine's
thread_local const std::atomic<bool>* t_stop = nullptr;

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize transposedIf(QSize size, bool transpose) {
    return transpose ? size.transposed() : size;
}

// The EXIF orientation that Qt's reader reports as a transformation.
int orientationOf(QImageIOHandler::Transformations t) {
    switch (int(t)) {
        case QImageIOHandler::TransformationMirror:
            return 2;
        case QImageIOHandler::TransformationRotate180:
            return 3;
        case QImageIOHandler::TransformationFlip:
            return 4;
        case QImageIOHandler::TransformationFlipAndRotate90:
            return 5;
        case QImageIOHandler::TransformationRotate90:
            return 6;
        case QImageIOHandler::TransformationMirrorAndRotate90:
            return 7;
        case QImageIOHandler::TransformationRotate270:
            return 8;
        default:
            return 1;
    }
}

// A picture file whose reads fail once this thread's decoding is asked to stop, so that a
// reader in the middle of a file gives up at its next read.
class PictureFile : public QFile {
protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (stopRequested()) return -1;
        return QFile::readData(data, maxSize);
    }
};

bool is32Bits(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// One row of 32-bit pixels of that format laid on white, into 8-bit RGB. out may be the row's
// own memory: no pixel is written before it is read.
void rowOnWhite(const QRgb* in, uchar* out, int width, QImage::Format format) {
    for (int x = 0; x < width; ++x, out += 3) {
        const QRgb p = in[x];
        const int alpha = format == QImage::Format_RGB32 ? 255 : qAlpha(p);
        int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int& v : c) {
            // Premultiplied: the colour already weighed by its alpha; white takes the rest.
            if (format == QImage::Format_ARGB32) v = (v * alpha + 127) / 255;
            v += 255 - alpha;
        }
        out[0] = uchar(c[0]), out[1] = uchar(c[1]), out[2] = uchar(c[2]);
    }
}

// The picture at 24 bits per pixel, every pixel's transparency laid on white, shrunk by factor
// (RowReducer) as its rows are converted. At full size a picture of 32 bits a pixel is
// converted in its own memory, row by row; others are converted to 32 bits first, in a
// picture of their own. Gives up with Stopped between rows.
Decoded onWhite(QImage image, int factor, int orientation) {
    const QSize size = image.size();
    if (image.format() != QImage::Format_RGB888 && !is32Bits(image.format())) {
        image = std::move(image).convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull()) noMemoryFor(size);
    }
    const QImage::Format format = image.format();
    const int width = size.width(), height = size.height();
    if (factor > 1) {
        RowReducer reducer(size, factor);
        std::vector<uchar> row(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            if (y % 64 == 0) throwIfStopped();
            const uchar* line = image.constScanLine(y);
            if (format != QImage::Format_RGB888) {
                rowOnWhite(reinterpret_cast<const QRgb*>(line), row.data(), width, format);
                line = row.data();
            }
            reducer.addRow(line);
        }
        return reducer.finish(orientation);
    }
    Decoded d;
    d.fullSize = size;
    d.extent = QSizeF(size);
    d.orientation = orientation;
    if (format == QImage::Format_RGB888) {
        d.pixels = std::move(image);
        return d;
    }
    const qsizetype stride = (qsizetype(width) * 3 + 3) / 4 * 4;
    const qsizetype sourceStride = image.bytesPerLine();
    uchar* bits = image.bits();
    for (int y = 0; y < height; ++y) {
        if (y % 64 == 0) throwIfStopped();
        rowOnWhite(reinterpret_cast<const QRgb*>(bits + y * sourceStride), bits + y * stride, width,
                   format);
    }
    // The converted rows stand in the picture's own memory, which the result keeps alive.
    auto* owner = new QImage(std::move(image));
    d.pixels = QImage(
        owner->bits(), width, height, stride, QImage::Format_RGB888,
        [](void* kept) { delete static_cast<QImage*>(kept); }, owner);
    return d;
}

// Formats of drawings rather than of pixels: their readers render whatever size the file
// names, so that a file of a hundred bytes can ask for gigabytes. A photograph is never one.
bool isDrawing(const QByteArray& format) {
    static constexpr std::string_view kDrawings[] = {"svg",  "svgz", "pdf", "eps", "epsf",
                                                     "epsi", "ps",   "emf", "wmf"};
    const QByteArray lower = format.toLower();
    return std::find(std::begin(kDrawings), std::end(kDrawings),
                     std::string_view(lower.constData(), size_t(lower.size()))) !=
           std::end(kDrawings);
}

// The formats read through Qt's readers, each of whose memory is known from its header (see
// qtDecodeBytes). Others that Qt may read (Apple icons and animations, whose images can be
// PNG or JPEG 2000 data of any size) are refused.
bool isReadByQt(const QByteArray& format) {
    static constexpr std::string_view kFormats[] = {"bmp", "gif", "ico", "cur",  "webp", "pbm",
                                                    "pgm", "ppm", "tga", "wbmp", "xbm",  "xpm"};
    return std::find(std::begin(kFormats), std::end(kFormats),
                     std::string_view(format.constData(), size_t(format.size()))) !=
           std::end(kFormats);
}

qint64 pixelsOf(QSize size) {
    return qint64(size.width()) * size.height();
}

// The memory a decode through Qt's readers takes at its peak for a picture of that size in
// that format: the reader's picture and, where it is not of 24 or 32 bits a pixel, its
// conversion to 32 bits (onWhite). A format the reader does not tell counts as 64 bits.
qint64 qtDecodeBytes(QSize size, QImage::Format format) {
    const qint64 pixels = pixelsOf(size);
    const int bits =
        format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    const bool inPlace = is32Bits(format) || format == QImage::Format_RGB888;
    return pixels * bits / 8 + (inPlace ? 0 : pixels * 4);
}

qint64 machineMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

qint64 machineDecodeBudget() {
    static const qint64 budget = decodeBudgetFor(machineMemory());
    return budget;
}

// Qt's readers refuse a picture whose own allocation would exceed this process-wide limit:
// a second guard beside the checks from the header. Set once, before the first decoding.
void limitQtAllocations() {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(
            int(std::min<qint64>(machineDecodeBudget() >> 20, std::numeric_limits<int>::max())));
        return true;
    }();
    (void)limited;
}

quint32 little16(const QByteArray& b, qsizetype at) {
    return at + 2 <= b.size() ? quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 : 0;
}

quint32 little32(const QByteArray& b, qsizetype at) {
    return little16(b, at) | little16(b, at + 2) << 16;
}

quint32 big32(const QByteArray& b, qsizetype at) {
    return at + 4 <= b.size() ? quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 |
                                    quint32(uchar(b[at + 2])) << 8 | quint32(uchar(b[at + 3]))
                              : 0;
}

// What Qt's GIF reader takes besides the picture it hands back: it lays every image on a
// canvas of the logical screen's size, at 32 bits a pixel, and keeps a copy of the first
// image's area for images that restore what was under them. The screen and the first image
// are read from the file's header here; canvas: the larger of the two.
qint64 gifDecodeBytes(QIODevice& file, QSize* canvas) {
    const QByteArray head = file.peek(13);
    if (head.size() < 13) return 0;
    const QSize screenSize(int(little16(head, 6)), int(little16(head, 8)));
    const qint64 screen = pixelsOf(screenSize);
    qsizetype at = 13;
    if (uchar(head[10]) & 0x80) at += 3 * (qsizetype(2) << (uchar(head[10]) & 7));
    // Extensions before the first image: their blocks are skipped.
    QByteArray data = file.peek(at + 4096);
    while (at < data.size() && uchar(data[at]) == 0x21) {
        at += 2;
        while (at < data.size() && uchar(data[at]) != 0) at += 1 + uchar(data[at]);
        ++at;
    }
    QSize imageSize(0, 0);
    if (at + 10 <= data.size() && uchar(data[at]) == 0x2C)
        imageSize = QSize(int(little16(data, at + 5)), int(little16(data, at + 7)));
    const qint64 image = pixelsOf(imageSize);
    *canvas = screen >= image ? screenSize : imageSize;
    return 4 * std::max(screen, image) + 4 * std::min(screen, image);
}

// The image of an icon file (ICO or CUR) that is read: the largest. Its directory gives every
// image's place; the size is read from the image itself, since the directory's one byte a side
// cannot name more than 256 and an image may be PNG data of any size.
struct IconImage {
    int index = -1;
    qint64 offset = 0;
    qint64 length = 0;
    QSize size;
    bool png = false;
};

IconImage largestIconImage(QIODevice& file) {
    IconImage best;
    if (!file.seek(0)) return best;
    const QByteArray head = file.peek(6);
    const int count = int(little16(head, 4));
    const QByteArray directory = file.peek(6 + 16 * qint64(count));
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= directory.size(); ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        IconImage image;
        image.index = i;
        image.length = little32(directory, entry + 8);
        image.offset = little32(directory, entry + 12);
        if (!file.seek(image.offset)) continue;
        const QByteArray start = file.peek(26);
        if (png::looksLikePng(start)) {
            image.png = true;
            image.size = QSize(int(std::min<quint32>(big32(start, 16), 0x7fffffff)),
                               int(std::min<quint32>(big32(start, 20), 0x7fffffff)));
        } else {
            // A bitmap's header: its height counts the image and its mask.
            image.size = QSize(int(std::min<quint32>(little32(start, 4), 0x7fffffff)),
                               int(std::min<quint32>(little32(start, 8), 0x7fffffff) / 2));
        }
        if (best.index < 0 || pixelsOf(image.size) > pixelsOf(best.size)) best = image;
    }
    file.seek(0);
    return best;
}

// The EXIF orientation of a WebP file (0 when it has none): from its EXIF chunk, which an
// extended file holds after the picture's data; only the chunks' headers are read on the way.
int webpOrientation(QIODevice& file) {
    // The orientation stands in the first image directory, near the data's start.
    constexpr qint64 kMostExifBytes = 1 << 20;
    if (!file.seek(0)) return 0;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP") return 0;
    const qint64 end = std::min(file.size(), 8 + qint64(little32(head, 4)));
    for (qint64 at = 12; at + 8 <= end && file.seek(at);) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) break;
        const qint64 length = little32(chunk, 4);
        if (chunk.startsWith("EXIF")) {
            const QByteArray exif = file.read(std::min(length, kMostExifBytes));
            return exifOrientation(reinterpret_cast<const uchar*>(exif.constData()),
                                   size_t(exif.size()));
        }
        at += 8 + length + (length & 1);
    }
    return 0;
}

// The format Qt's readers find in the file's content. Qt takes a TGA of true colours for a
// cursor: its first bytes (no identification, no colour map, true colours) read as the header
// of a cursor file whose directory is empty. A file without any image in its directory is no
// icon, and is read as the TGA it is.
// Throws DecodeError with the reader's message when no reader knows the format.
QByteArray formatOf(QFile& file) {
    QImageReader reader(&file);
    QByteArray format = reader.format().toLower();
    if (format.isEmpty()) throw DecodeError(reader.errorString());
    file.seek(0);
    if ((format == "ico" || format == "cur") && little16(file.peek(6), 4) == 0) format = "tga";
    return format;
}

// Decodes through Qt's readers: the picture's size and format from the header, then its
// memory checked before anything is decoded. needed applies to the images of PNG data that
// icon files hold, read like PNG files. tiff: Qt's TIFF reader is taken too, for the TIFFs
// whose samples libtiff does not convert.
Decoded decodeWithQt(QFile& file, const SizeNeeded& needed, bool tiff = false) {
    limitQtAllocations();
    QImage decoded;
    int orientation = 1;
    bool webp = false;
    {
        // The reader goes before the conversion: some readers keep the picture they handed
        // back (GIF, for the next image), which would make the conversion copy it.
        const QByteArray format = formatOf(file);
        QImageReader reader(&file, format);
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(false);
        if (isDrawing(format))
            throw DecodeError(QStringLiteral("The file holds a drawing (%1), not a photograph")
                                  .arg(QString::fromLatin1(format).toUpper()));
        if (!isReadByQt(format) && !(tiff && format == "tiff"))
            throw DecodeError(
                QStringLiteral("The file holds a picture of a kind that is not read (%1)")
                    .arg(QString::fromLatin1(format).toUpper()));
        QSize size = reader.size();
        QImage::Format headerFormat = reader.imageFormat();
        qint64 extra = 0;
        if (format == "ico" || format == "cur") {
            const IconImage image = largestIconImage(file);
            if (image.index < 0) throw DecodeError(QStringLiteral("The icon file holds no image"));
            if (image.png) {
                file.seek(image.offset);
                return png::decode(file, image.length, needed, kMaxPixels, decodeBudget());
            }
            size = image.size;
            headerFormat = QImage::Format_ARGB32;
            extra = pixelsOf(size) * 4;  // the image as read, before its mask is applied
            reader.jumpToImage(image.index);
        } else if (format == "gif") {
            extra = gifDecodeBytes(file, &size);
            headerFormat = QImage::Format_Invalid;
        } else if (format == "tga" && !size.isValid()) {
            // Qt's reader does not tell the size: the header's, after the identification
            // length, the colour map's type and description, the image type and the origin.
            const QByteArray head = file.peek(18);
            size = QSize(int(little16(head, 12)), int(little16(head, 14)));
        } else if (format == "webp") {
            webp = true;
            // The reader takes the whole file, and the decoder may hold the picture once more.
            extra = file.size() + pixelsOf(size) * 4;
        }
        if (!size.isValid() || size.isEmpty())
            throw DecodeError(
                QStringLiteral("The size of the picture cannot be read from the file"));
        checkPixels(size, kMaxPixels);
        const qint64 picture =
            headerFormat == QImage::Format_Invalid ? 0 : qtDecodeBytes(size, headerFormat);
        checkMemory(size, picture + extra, decodeBudget());
        if (!reader.read(&decoded)) {
            throwIfStopped();
            throw DecodeError(reader.errorString());
        }
        orientation = orientationOf(reader.transformation());
    }
    // Qt's WebP reader does not turn the picture by its EXIF data.
    if (webp && orientation == 1) orientation = std::max(1, webpOrientation(file));
    const QColorSpace space = decoded.colorSpace();
    const QByteArray profile = space.isValid() && space != QColorSpace(QColorSpace::SRgb)
                                   ? space.iccProfile()
                                   : QByteArray();
    checkPixels(decoded.size(), kMaxPixels);
    checkMemory(decoded.size(),
                qtDecodeBytes(decoded.size(), decoded.format()) + conversionBytes(profile),
                decodeBudget());
    const QSize decodedSize = decoded.size();
    const int factor =
        reductionFor(decodedSize, needed ? needed(decodedSize, orientation) : QSize());
    Decoded d = onWhite(std::move(decoded), factor, orientation);
    d.iccProfile = profile;
    return d;
}

Decoded decodeFile(QFile& file, const SizeNeeded& needed) {
    const QByteArray head = file.peek(8);
    if (jpeg::looksLikeJpeg(head)) return jpeg::decode(file, needed, kMaxPixels, decodeBudget());
    if (png::looksLikePng(head)) return png::decode(file, -1, needed, kMaxPixels, decodeBudget());
    if (tiff::looksLikeTiff(head)) {
        try {
            return tiff::decode(file, needed, kMaxPixels, decodeBudget());
        } catch (const tiff::NotReadByLibtiff& refused) {
            // Floating-point samples, grey of 12 or 32 bits: Qt's TIFF reader may know them.
            if (!file.seek(0)) throw;
            try {
                return decodeWithQt(file, needed, true);
            } catch (const OverBudget&) {
                throw;
            } catch (const Stopped&) {
                throw;
            } catch (const DecodeError&) {
                throw refused;  // what libtiff said: the clearer of the two
            }
        }
    }
    return decodeWithQt(file, needed);
}

// minimumFor: the smallest upright size needed of a picture of the given upright size
// (empty: the full size).
Decoded decodeSource(const QString& path, const TargetRule& minimumFor) {
    throwIfStopped();
    // A pipe or a device named like a picture is never waited on.
    PictureFile file;
    QString why;
    if (!files::openRegularFile(file, path, &why)) throw DecodeError(why);
    const SizeNeeded needed = [&minimumFor](QSize full, int orientation) {
        if (!minimumFor) return QSize();
        const bool swap = swapsSides(orientation);
        return transposedIf(minimumFor(transposedIf(full, swap)), swap);
    };
    try {
        return decodeFile(file, needed);
    } catch (const Stopped&) {
        throw;
    } catch (const DecodeError&) {
        // A reader that failed because its reads did, once a stop was asked for.
        throwIfStopped();
        throw;
    }
}

}  // namespace

void setStopOfThisThread(const std::atomic<bool>* stop) {
    t_stop = stop;
}

const std::atomic<bool>* stopOfThisThread() {
    return t_stop;
}

bool stopRequested() {
    return t_stop && t_stop->load(std::memory_order_relaxed);
}

qint64 decodeBudgetFor(qint64 machineMemory) {
    return std::max(kDecodeBudgetFloor, machineMemory / 5);
}

qint64 wholeDecodeBudget() {
    const qint64 set = s_wholeDecodeBudget.load(std::memory_order_relaxed);
    return set > 0 ? set : machineDecodeBudget();
}

void setWholeDecodeBudget(qint64 bytes) {
    s_wholeDecodeBudget = std::max<qint64>(bytes, 0);
}

qint64 decodeBudget() {
    const qint64 whole = wholeDecodeBudget();
    return t_decodeBudget > 0 ? std::min(t_decodeBudget, whole) : whole;
}

void limitDecodeBudgetOfThisThread(qint64 bytes) {
    t_decodeBudget = std::max<qint64>(bytes, 0);
}

double roundHalfEven(double value) {
    const double down = std::floor(value);
    const double fraction = value - down;
    if (fraction > 0.5) return down + 1;
    if (fraction < 0.5) return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

QSize fitWithin(QSize source, int limit) {
    if (limit <= 0 || (source.width() <= limit && source.height() <= limit)) return source;
    const double factor = std::min(double(limit) / source.width(), double(limit) / source.height());
    return QSize(std::max(1, int(roundHalfEven(source.width() * factor))),
                 std::max(1, int(roundHalfEven(source.height() * factor))));
}

QImage oriented(const QImage& image, int orientation) {
    switch (orientation) {
        case 2:
            return image.mirrored(true, false);
        case 3:
            return image.mirrored(true, true);
        case 4:
            return image.mirrored(false, true);
        case 5:
            return image.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return image.transformed(QTransform().rotate(90));
        case 7:
            return image.transformed(QTransform().rotate(90)).mirrored(false, true);
        case 8:
            return image.transformed(QTransform().rotate(270));
        default:
            return image;
    }
}

QImage loadResized(const QString& path, const TargetRule& targetFor, double reserve) {
    const Decoded source = decodeSource(path, [&](QSize upright) {
        const QSize target = targetFor(upright);
        return QSize(int(std::ceil(target.width() * reserve)),
                     int(std::ceil(target.height() * reserve)));
    });
    const bool swap = swapsSides(source.orientation);
    const QSize target = transposedIf(targetFor(transposedIf(source.fullSize, swap)), swap);
    // The colours are converted last, at the target's size: the fewest pixels.
    QImage scaled = resampleCubic(source.pixels, target, source.extent);
    convertToSrgb(scaled, source.iccProfile);
    return oriented(scaled, source.orientation);
}

QImage load(const QString& path) {
    Decoded source = decodeSource(path, {});
    convertToSrgb(source.pixels, source.iccProfile);
    return oriented(source.pixels, source.orientation);
}

QStringList readableSuffixes() {
    QStringList suffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                         QStringLiteral("tif"), QStringLiteral("tiff")};
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        // Qt reads TGA files of uncompressed true colours only, few of those that editors
        // write: they are read when they come, not offered.
        if (!isReadByQt(format.toLower()) || format.toLower() == "tga") continue;
        const QString suffix = QString::fromLatin1(format).toLower();
        if (!suffixes.contains(suffix)) suffixes << suffix;
    }
    return suffixes;
}

QImage decodeJpeg(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    Decoded d = jpeg::decode(buffer, {}, kMaxPixels, decodeBudget());
    convertToSrgb(d.pixels, d.iccProfile);
    return oriented(d.pixels, d.orientation);
}

}  // namespace image
