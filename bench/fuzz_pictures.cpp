// libFuzzer target for the picture readers (clang only, see CMakeLists.txt): every input is
// written to a file and read through the two entries the tagger uses, the grid's thumbnail and
// the upload image, whatever its format (JPEG, PNG, TIFF, GIF, ICO, BMP, WebP ...).
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPIXOLET_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_pictures
//   build-fuzz/bench/fuzz_pictures -make_seeds=corpus     (small pictures of every format)
//   build-fuzz/bench/fuzz_pictures corpus -max_len=65536 -rss_limit_mb=2048 \
//       -malloc_limit_mb=600 -timeout=30
// A decode takes at most the decoding budget, so a single allocation over 600 MB or a process
// over 2 GB is a finding, as are crashes, hangs and the sanitizers' reports. Besides, a
// thumbnail must fit 128 x 128 and an upload must be a JPEG that fits 1024 x 1024.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "platform/image/image.h"
#include "tagging/thumbnail.h"
#include "tagging/upload_image.h"
#include "tests/support/crafted_pictures.h"

namespace {

QString g_input;  // the file each input is written to

void check(bool condition) {
    if (!condition) std::abort();
}

// A small picture with a colour in each quadrant and a transparent band.
QImage picture(QImage::Format format) {
    QImage img(24, 16, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, 12, 8, QColor(220, 30, 30));
    p.fillRect(12, 0, 12, 8, QColor(30, 200, 30));
    p.fillRect(0, 8, 12, 8, QColor(30, 30, 220));
    p.fillRect(0, 6, 24, 3, QColor(0, 0, 0, 80));
    p.end();
    return img.convertToFormat(format);
}

void writeSeed(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(QDir(folder).filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The seed corpus: each format the readers take, in the kinds cameras and editors write, and
// the crafted files of the tests.
void makeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    const struct {
        const char* name;
        const char* format;
        QImage::Format pixels;
        const char* compression;
    } kinds[] = {
        {"rgb.png", "png", QImage::Format_RGB888, nullptr},
        {"rgba.png", "png", QImage::Format_ARGB32, nullptr},
        {"grey.png", "png", QImage::Format_Grayscale8, nullptr},
        {"grey16.png", "png", QImage::Format_Grayscale16, nullptr},
        {"rgb16.png", "png", QImage::Format_RGBA64, nullptr},
        {"palette.png", "png", QImage::Format_Indexed8, nullptr},
        {"mono.png", "png", QImage::Format_Mono, nullptr},
        {"rgb.jpg", "jpeg", QImage::Format_RGB888, nullptr},
        {"grey.jpg", "jpeg", QImage::Format_Grayscale8, nullptr},
        {"rgb.tif", "tiff", QImage::Format_RGB888, nullptr},
        {"rgba-lzw.tif", "tiff", QImage::Format_ARGB32, "1"},
        {"grey16.tif", "tiff", QImage::Format_Grayscale16, nullptr},
        {"rgb16.tif", "tiff", QImage::Format_RGBA64, nullptr},
        {"float.tif", "tiff", QImage::Format_RGBA32FPx4, nullptr},
        {"half.tif", "tiff", QImage::Format_RGBA16FPx4, nullptr},
        {"mono.tif", "tiff", QImage::Format_Mono, nullptr},
        {"palette.tif", "tiff", QImage::Format_Indexed8, nullptr},
        {"a.gif", "gif", QImage::Format_Indexed8, nullptr},
        {"a.ico", "ico", QImage::Format_ARGB32, nullptr},
        {"a.cur", "cur", QImage::Format_ARGB32, nullptr},
        {"a.bmp", "bmp", QImage::Format_RGB888, nullptr},
        {"a.webp", "webp", QImage::Format_ARGB32, nullptr},
        {"a.tga", "tga", QImage::Format_ARGB32, nullptr},
        {"a.ppm", "ppm", QImage::Format_RGB888, nullptr},
        {"a.pgm", "pgm", QImage::Format_Grayscale8, nullptr},
        {"a.xpm", "xpm", QImage::Format_Indexed8, nullptr},
    };
    for (const auto& kind : kinds) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, kind.format);
        if (kind.compression) writer.setCompression(QByteArray(kind.compression).toInt());
        QImage img =
            picture(kind.pixels == QImage::Format_Indexed8 || kind.pixels == QImage::Format_Mono
                        ? QImage::Format_RGB32
                        : kind.pixels);
        if (kind.pixels == QImage::Format_Indexed8 || kind.pixels == QImage::Format_Mono)
            img = img.convertToFormat(kind.pixels);
        if (writer.write(img)) writeSeed(folder, kind.name, bytes);
    }
    const std::vector<unsigned char> grey(size_t(24) * 3, 128);
    writeSeed(
        folder, "progressive.jpg",
        crafted::libjpegEncode(24, 16, 3, JCS_RGB, 90, true, [&](int) { return grey.data(); }));
    const std::vector<unsigned char> cmyk(size_t(24) * 4, 100);
    writeSeed(folder, "cmyk.jpg", crafted::libjpegEncode(24, 16, 4, JCS_CMYK, 90, false, [&](int) {
                  return cmyk.data();
              }));
    writeSeed(folder, "scans.jpg", crafted::progressiveWithRepeatedScans(24, 16, 3));
    writeSeed(folder, "black16.png", crafted::blackPng(40, 30, 16));
    writeSeed(folder, "endless.png", crafted::pngWithEndlessChunk("iTXt"));
    writeSeed(folder, "screen.gif", crafted::gifWithScreen(40, 30));
    writeSeed(folder, "png.ico", crafted::icoWithPng(crafted::blackPng(40, 30, 8)));
    // Qt writes no TGA: an uncompressed one of 24 bits a pixel, rows from the top.
    QByteArray tga("\0\0\2\0\0\0\0\0\0\0\0\0\x18\0\x10\0\x18\x20", 18);
    const QImage rgb = picture(QImage::Format_RGB888).rgbSwapped();
    for (int y = 0; y < rgb.height(); ++y)
        tga.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    writeSeed(folder, "a.tga", tga);
    const QString tif = QDir(folder).filePath("black16-deflate.tif");
    crafted::blackTiff(tif, 40, 30, 16);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-make_seeds=", 12) == 0) {
            makeSeeds(QString::fromLocal8Bit((*argv)[i] + 12));
            std::exit(0);
        }
    }
    // Each process a file of its own, in memory where the system has a folder for that.
    const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_input = QDir(folder).filePath(QStringLiteral("fuzz-picture-%1").arg(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(g_input);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    try {
        const QImage thumbnail = tagging::LoadThumbnailBitmap(g_input, 128);
        check(!thumbnail.isNull() && thumbnail.width() <= 128 && thumbnail.height() <= 128);
    } catch (const image::DecodeError&) {
    }
    if (const auto jpeg = tagging::prepareUploadImage(g_input, 1024)) {
        const QImage upload = image::decodeJpeg(*jpeg);
        check(upload.width() <= 1024 && upload.height() <= 1024);
    }
    return 0;
}
