// Pictures for the tagger: decoding, the upload image and the grid's thumbnails, on files that
// the tests make in temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <jpeglib.h>
#include <lcms2.h>

#include "platform/image/image.h"
#include "platform/image/jpeg.h"
#include "platform/image/png.h"
#include "platform/image/resample.h"
#include "tagging/thumbnail.h"
#include "tagging/upload_image.h"
#include "tests/support/crafted_pictures.h"
#include "tests/support/decode_budget.h"
#include "tests/support/fifo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    ::writeFile(path, bytes);
    return path;
}

// A smooth picture with a distinct colour in each quadrant, so orientation shows.
QImage quadrants(int width, int height) {
    QImage img(width, height, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 30));                  // top left
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 200, 30));  // top right
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 30, 220));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(230, 230, 40));
    return img;
}

QByteArray jpegOf(const QImage& img, int quality = 90) {
    return image::jpeg::encode(img, quality);
}

// EXIF data (from its TIFF header on) holding one orientation tag.
QByteArray exifData(int orientation, bool bigEndian) {
    auto put16 = [&](QByteArray& b, unsigned v) {
        if (bigEndian) {
            b.append(char(v >> 8)).append(char(v));
        } else {
            b.append(char(v)).append(char(v >> 8));
        }
    };
    auto put32 = [&](QByteArray& b, unsigned v) {
        if (bigEndian) {
            put16(b, v >> 16), put16(b, v & 0xFFFF);
        } else {
            put16(b, v & 0xFFFF), put16(b, v >> 16);
        }
    };
    QByteArray tiff = bigEndian ? QByteArray("MM") : QByteArray("II");
    put16(tiff, 42);
    put32(tiff, 8);
    put16(tiff, 1);       // one entry
    put16(tiff, 0x0112);  // orientation
    put16(tiff, 3);       // SHORT
    put32(tiff, 1);
    put16(tiff, unsigned(orientation));
    put16(tiff, 0);
    put32(tiff, 0);  // no next directory
    return tiff;
}

// The JPEG with an APP1 Exif segment holding one orientation tag, right after SOI.
QByteArray withOrientation(const QByteArray& jpeg, int orientation, bool bigEndian) {
    const QByteArray payload =
        QByteArray("Exif", 4) + QByteArray(2, '\0') + exifData(orientation, bigEndian);
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

struct JpegFacts {
    QSize size;
    bool progressive = true;
    bool baselineMarker = false;  // SOF0
    std::vector<unsigned> luma, chroma;
};

// What libjpeg itself reads from encoded data.
JpegFacts factsOf(const QByteArray& data) {
    JpegFacts facts;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        facts.size = QSize(int(cinfo.image_width), int(cinfo.image_height));
        facts.progressive = cinfo.progressive_mode;
        for (int i = 0; i < DCTSIZE2; ++i) {
            facts.luma.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
            facts.chroma.push_back(cinfo.quant_tbl_ptrs[1]->quantval[i]);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    // Walk the markers up to the first scan.
    for (qsizetype at = 2; at + 4 <= data.size() && uchar(data[at]) == 0xFF;) {
        const uchar marker = uchar(data[at + 1]);
        if (marker == 0xC0) facts.baselineMarker = true;
        if (marker == 0xDA) break;
        at += 2 + (uchar(data[at + 2]) << 8 | uchar(data[at + 3]));
    }
    return facts;
}

// libjpeg's tables for a quality, in the same (natural) order as read back.
std::pair<std::vector<unsigned>, std::vector<unsigned>> tablesOfQuality(int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    std::vector<unsigned> luma, chroma;
    for (int i = 0; i < DCTSIZE2; ++i) {
        luma.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
        chroma.push_back(cinfo.quant_tbl_ptrs[1]->quantval[i]);
    }
    jpeg_destroy_compress(&cinfo);
    return {luma, chroma};
}

QColor pixel(const QImage& img, double fx, double fy) {
    return img.pixelColor(int(fx * (img.width() - 1)), int(fy * (img.height() - 1)));
}

void expectNear(const QColor& actual, const QColor& expected, int tolerance, const char* where) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << where;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << where;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << where;
}

// The four quadrant colours of a decoded picture, upright: top left, top right, bottom
// left, bottom right.
std::vector<QColor> corners(const QImage& img) {
    return {pixel(img, 0.25, 0.25), pixel(img, 0.75, 0.25), pixel(img, 0.25, 0.75),
            pixel(img, 0.75, 0.75)};
}

class ImageFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// ---- the size rule and the limit text ----

TEST(UploadSize, FollowsTheLimitTextAndTheSizeRuleOnRealFiles) {
    struct Case {
        QSize source;
        const char* limit;
        QSize expected;
    };
    const Case cases[] = {
        {{4000, 3000}, "1024", {1024, 768}},  {{3000, 4000}, "1024", {768, 1024}},
        {{5472, 3648}, "1024", {1024, 683}},  {{6000, 4000}, "1536", {1536, 1024}},
        {{6000, 4000}, "3072", {3072, 2048}}, {{800, 600}, "1024", {800, 600}},
        {{1024, 1024}, "1024", {1024, 1024}}, {{2048, 1021}, "1024", {1024, 510}},
        {{1025, 1}, "1024", {1024, 1}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source.width() << " x " << c.source.height() << " at " << c.limit);
        const QString path =
            writeFile(dir, "in.jpg", jpegOf(quadrants(c.source.width(), c.source.height())));
        const auto jpeg = tagging::prepareUploadImage(path, tagging::uploadSizeLimit(c.limit));
        ASSERT_TRUE(jpeg.has_value());
        EXPECT_EQ(factsOf(*jpeg).size, c.expected);
        EXPECT_EQ(image::decodeJpeg(*jpeg).size(), c.expected);
    }
    EXPECT_EQ(image::fitWithin({5000, 3000}, 0), QSize(5000, 3000));
    EXPECT_EQ(image::fitWithin({10000, 3}, 1024), QSize(1024, 1));  // never a side of 0
}

TEST(UploadSize, TheLimitIsTheBoxTextAsAnIntegerOr1024) {
    const std::pair<const char*, int> cases[] = {
        {"1024", 1024}, {"1536", 1536}, {"3072", 3072}, {"", 1024}, {"abc", 1024}, {"12px", 1024},
    };
    for (const auto& [text, limit] : cases)
        EXPECT_EQ(tagging::uploadSizeLimit(text), limit) << text;
}

TEST(UploadSize, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(image::roundHalfEven(510.5), 510);
    EXPECT_EQ(image::roundHalfEven(511.5), 512);
    EXPECT_EQ(image::roundHalfEven(0.5), 0);
    EXPECT_EQ(image::roundHalfEven(510.49), 510);
    EXPECT_EQ(image::roundHalfEven(510.51), 511);
}

// ---- the encoded upload image ----

TEST_F(ImageFiles, TheUploadIsABaselineJpegOfQuality95) {
    const QString path = writeFile(dir, "photo.jpg", jpegOf(quadrants(1600, 1200), 80));
    const auto jpeg = tagging::prepareUploadImage(path, 1024);
    ASSERT_TRUE(jpeg.has_value());
    const JpegFacts facts = factsOf(*jpeg);
    const auto [luma, chroma] = tablesOfQuality(95);
    EXPECT_EQ(facts.size, QSize(1024, 768));
    EXPECT_FALSE(facts.progressive);
    EXPECT_TRUE(facts.baselineMarker);
    EXPECT_EQ(facts.luma, luma);
    EXPECT_EQ(facts.chroma, chroma);
    EXPECT_NE(facts.luma, tablesOfQuality(80).first);  // the source's own tables are gone
}

TEST_F(ImageFiles, OtherFormatsComeOutAsJpeg) {
    struct Case {
        const char* name;
        const char* format;
        QSize source;
        QSize expected;
    };
    const Case cases[] = {
        {"a.png", "png", {1600, 1200}, {1024, 768}},   {"a.bmp", "bmp", {1600, 1200}, {1024, 768}},
        {"a.tif", "tiff", {1200, 1600}, {768, 1024}},  {"a.ico", "ico", {200, 150}, {200, 150}},
        {"a.webp", "webp", {1600, 1200}, {1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        QImageWriter writer(path, c.format);
        if (std::string(c.format) == "webp") writer.setQuality(100);
        ASSERT_TRUE(writer.write(quadrants(c.source.width(), c.source.height())))
            << writer.errorString().toStdString();
        const auto jpeg = tagging::prepareUploadImage(path, 1024);
        ASSERT_TRUE(jpeg.has_value());
        ASSERT_TRUE(image::jpeg::looksLikeJpeg(*jpeg));
        const QImage out = image::decodeJpeg(*jpeg);
        EXPECT_EQ(out.size(), c.expected);
        const std::vector<QColor> expected = corners(quadrants(100, 100));
        const std::vector<QColor> actual = corners(out);
        for (int i = 0; i < 4; ++i) expectNear(actual[i], expected[i], 12, "quadrant");
    }
}

TEST_F(ImageFiles, TransparentAreasAreLaidOnWhite) {
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(100, 0, 100, 100, QColor(0, 0, 255, 128));
    // Through libpng, libtiff's general path and Qt's readers.
    for (const char* name : {"alpha.png", "alpha.tif", "alpha.webp", "alpha.ico"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        QImageWriter writer(path);
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(img)) << writer.errorString().toStdString();
        const auto jpeg = tagging::prepareUploadImage(path, 1024);
        ASSERT_TRUE(jpeg.has_value());
        const QImage out = image::decodeJpeg(*jpeg);
        expectNear(pixel(out, 0.25, 0.5), QColor(255, 255, 255), 3, "clear");
        expectNear(pixel(out, 0.75, 0.5), QColor(127, 127, 255), 6, "half blue");
    }
}

TEST_F(ImageFiles, UnreadableFilesAreDecodingFailures) {
    const QByteArray good = jpegOf(quadrants(640, 480));
    QByteArray bomb = jpegOf(quadrants(16, 16));
    // The frame header claims 20000 x 20000 pixels: 400 megapixels.
    const qsizetype sof = bomb.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    bomb[sof + 5] = char(20000 >> 8), bomb[sof + 6] = char(20000 & 0xFF);
    bomb[sof + 7] = char(20000 >> 8), bomb[sof + 8] = char(20000 & 0xFF);
    // PNG and TIFF files cut short, in the middle of their pixels.
    QByteArray png, tif;
    for (auto [bytes, format] : {std::pair{&png, "PNG"}, std::pair{&tif, "TIFF"}}) {
        QBuffer buffer(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(quadrants(640, 480).save(&buffer, format));
    }
    const std::pair<const char*, QByteArray> cases[] = {
        {"notes.jpg", "These are my notes, not a picture.\n"},
        {"empty.png", QByteArray()},
        {"cut.jpg", good.left(good.size() / 2)},
        {"cut-at-end.jpg", good.left(good.size() - 40)},
        {"bomb.jpg", bomb},
        {"cut.png", png.left(png.size() / 2)},
        {"cut.tif", tif.left(tif.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = writeFile(dir, name, bytes);
        EXPECT_FALSE(tagging::prepareUploadImage(path, 1024).has_value());
        EXPECT_THROW(tagging::LoadThumbnailBitmap(path, 128), image::DecodeError);
    }
    EXPECT_FALSE(tagging::prepareUploadImage(dir.filePath("missing.jpg"), 1024).has_value());

    // A pipe named like a picture is not waited on.
    const QString pipe = dir.filePath("x.jpg");
    ASSERT_TRUE(makeFifo(pipe));
    EXPECT_TRUE(finishesWithoutWaitingOn({pipe}, [&] {
        EXPECT_FALSE(tagging::prepareUploadImage(pipe, 1024).has_value());
        EXPECT_THROW(tagging::LoadThumbnailBitmap(pipe, 128), image::DecodeError);
    }));
}

TEST_F(ImageFiles, ProgressiveJpegsWithEndlesslyRepeatedScansAreRefused) {
    // libjpeg's own progression, with its last scan repeated: every repeat sends the decoder
    // over the whole picture once more.
    const QByteArray marker("\xFF\xDA", 2);
    const int own = int(crafted::progressiveWithRepeatedScans(64, 48, 0).count(marker));
    ASSERT_GE(own, 2);
    const std::pair<int, bool> cases[] = {
        {0, true},
        {image::jpeg::kMaxScans - own, true},
        {image::jpeg::kMaxScans - own + 1, false},
        {20 * image::jpeg::kMaxScans, false},
    };
    for (const auto& [repeats, decodes] : cases) {
        SCOPED_TRACE(testing::Message() << own + repeats << " scans");
        const QString path =
            writeFile(dir, "scans.jpg", crafted::progressiveWithRepeatedScans(64, 48, repeats));
        EXPECT_EQ(tagging::prepareUploadImage(path, 1024).has_value(), decodes);
        if (decodes)
            EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), QSize(64, 48));
        else
            EXPECT_THROW(tagging::LoadThumbnailBitmap(path, 128), image::DecodeError);
    }
    // The scans are counted before any is decoded: a damaged one halfway (its first
    // component's id names none) is never reached.
    QByteArray damaged = crafted::progressiveWithRepeatedScans(64, 48, 2 * image::jpeg::kMaxScans);
    qsizetype at = 0;
    for (int i = 0; i < image::jpeg::kMaxScans / 2; ++i) at = damaged.indexOf(marker, at + 1);
    damaged[at + 5] = char(0x7F);  // the marker, the length, the count, then the component
    const QString path = writeFile(dir, "damaged.jpg", damaged);
    try {
        tagging::LoadThumbnailBitmap(path, 128);
        ADD_FAILURE() << "decoded";
    } catch (const image::DecodeError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("The JPEG data holds more than %1 scans").arg(image::jpeg::kMaxScans));
    }
}

// CRC-32 of PNG chunks.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST_F(ImageFiles, HugePicturesAreRefusedFromTheirHeader) {
    QByteArray png;
    {
        QImage small(8, 8, QImage::Format_RGB888);
        small.fill(Qt::gray);
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(small.save(&buffer, "PNG"));
    }
    // IHDR at 8: length, "IHDR", width and height; then its CRC over type and data.
    auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, 30000), put32(20, 30000);
    put32(29, crc32(png.mid(12, 17)));
    const QString path = writeFile(dir, "bomb.png", png);
    try {
        image::load(path);
        ADD_FAILURE() << "decoded";
    } catch (const image::DecodeError& e) {
        EXPECT_TRUE(e.message().contains("larger than")) << e.message().toStdString();
    }
    EXPECT_FALSE(tagging::prepareUploadImage(path, 1024).has_value());
}

// The frame header of a JPEG made to claim another size.
QByteArray withClaimedSize(QByteArray jpeg, QSize size) {
    const qsizetype sof = std::max(jpeg.indexOf("\xFF\xC0"), jpeg.indexOf("\xFF\xC2"));
    if (sof > 0) {
        jpeg[sof + 5] = char(size.height() >> 8), jpeg[sof + 6] = char(size.height() & 0xFF);
        jpeg[sof + 7] = char(size.width() >> 8), jpeg[sof + 8] = char(size.width() & 0xFF);
    }
    return jpeg;
}

TEST_F(ImageFiles, PicturesThatWouldTakeTooMuchMemoryAreRefusedFromTheirHeader) {
    // Each has far fewer pixels than the pixel limit: what counts is the memory they need, on
    // a machine whose budget is the least one.
    const WholeDecodeBudget budget(image::kDecodeBudgetFloor);
    const std::pair<const char*, QByteArray> cases[] = {
        // 35 bytes whose screen of 12000 x 12000 pixels Qt's reader lays out at 4 bytes a
        // pixel: 576 MB.
        {"screen.gif", crafted::gifWithScreen(12000, 12000)},
        // libjpeg holds every coefficient of a progressive file: 15000 x 15000 needs 675 MB.
        {"progressive.jpg",
         withClaimedSize(crafted::progressiveWithRepeatedScans(64, 48, 0), {15000, 15000})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = writeFile(dir, name, bytes);
        EXPECT_FALSE(tagging::prepareUploadImage(path, 1024).has_value());
        try {
            tagging::LoadThumbnailBitmap(path, 128);
            ADD_FAILURE() << "decoded";
        } catch (const image::DecodeError& e) {
            EXPECT_TRUE(e.message().contains("MB that decoding a picture may take"))
                << e.message().toStdString();
        }
    }
    // The same at camera sizes decodes, 16 bits a channel included.
    const QString normal = writeFile(dir, "camera.png", crafted::blackPng(600, 400, 16));
    const QImage thumbnail = tagging::LoadThumbnailBitmap(normal, 128);
    EXPECT_EQ(thumbnail.size(), QSize(128, 85));
    EXPECT_EQ(thumbnail.pixelColor(64, 40), QColor(Qt::black));
    const QString progressive =
        writeFile(dir, "camera.jpg", crafted::progressiveWithRepeatedScans(3000, 2000, 0));
    EXPECT_EQ(tagging::LoadThumbnailBitmap(progressive, 128).size(), QSize(128, 85));
}

// A progressive JPEG without chroma subsampling, as editors save at high quality: width x
// height of a smooth gradient, samples components each (3: RGB, 4: CMYK).
QByteArray progressiveFullChroma(int width, int height, int components = 3) {
    std::vector<unsigned char> row(size_t(width) * components);
    return crafted::libjpegEncode(
        width, height, components, components == 4 ? JCS_CMYK : JCS_RGB, 92, true,
        [&](int y) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = uchar((i / 7 + size_t(y)) % 256);
            return row.data();
        },
        {}, true);
}

// Such a JPEG claiming size, cut after its first scan's header: decoding it gets as far as
// libjpeg's allocation of every coefficient (address space that is never written) and then
// runs out of data.
QByteArray fullChromaHeader(QSize size, int components) {
    const QByteArray whole = progressiveFullChroma(64, 48, components);
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    const int length = uchar(whole[scan + 2]) << 8 | uchar(whole[scan + 3]);
    return withClaimedSize(whole.left(scan + 2 + length), size);
}

TEST_F(ImageFiles, OnAMachineOf8GBEveryJpegOfUpTo150MegapixelsIsDecodedAtEverySize) {
    // The budget follows the machine's memory, never below the least one.
    EXPECT_EQ(image::decodeBudgetFor(qint64(2) << 30), image::kDecodeBudgetFloor);
    EXPECT_EQ(image::decodeBudgetFor(0), image::kDecodeBudgetFloor);  // memory unknown
    // A machine sold with 8 GB leaves its system about 7.5 GiB.
    const WholeDecodeBudget budget(image::decodeBudgetFor(qint64(15) << 29));
    const struct {
        QSize size;
        int components;
    } cases[] = {
        {{10328, 7746}, 3},   // 80 MP, from an image editor
        {{11648, 8736}, 3},   // 102 MP, from a medium-format camera
        {{12248, 12248}, 3},  // 150 MP, square: the most memory at the largest upload
        {{12248, 12248}, 4},  // ... in CMYK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, %3 components")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.components)
                         .toStdString());
        const QString path = writeFile(dir, "large.jpg", fullChromaHeader(c.size, c.components));
        // Past the check of its memory, each decode runs out of data.
        const QString cut = QStringLiteral("Premature end of JPEG file");
        try {
            tagging::LoadThumbnailBitmap(path, 128);
            ADD_FAILURE() << "decoded";
        } catch (const image::DecodeError& e) {
            EXPECT_EQ(e.message(), cut);
        }
        for (const int limit : {1024, 1536, 3072}) {
            QString why;
            EXPECT_FALSE(tagging::prepareUploadImage(path, limit, &why).has_value());
            EXPECT_EQ(why, cut) << limit;
        }
    }
}

TEST_F(ImageFiles, AProgressiveJpegIsDecodedWithinTheBudgetOrRefusedWithWhatItNeeds) {
    // 1600 x 1200 without chroma subsampling: 11 MB of coefficients and the pixels.
    const QString path = writeFile(dir, "editor.jpg", progressiveFullChroma(1600, 1200));
    {
        const WholeDecodeBudget budget(qint64(24) << 20);
        EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), QSize(128, 96));
        for (const int limit : {1024, 1536, 3072}) {
            const std::optional<QByteArray> jpeg = tagging::prepareUploadImage(path, limit);
            ASSERT_TRUE(jpeg.has_value()) << limit;
            EXPECT_EQ(image::decodeJpeg(*jpeg).size(), image::fitWithin({1600, 1200}, limit));
        }
    }
    const WholeDecodeBudget budget(qint64(12) << 20);
    QString why;
    EXPECT_FALSE(tagging::prepareUploadImage(path, 3072, &why).has_value());
    EXPECT_EQ(why,
              "The picture of 1600 x 1200 pixels needs 17 MB to decode, more than the 12 MB that "
              "decoding a picture may take");
}

// The most that the address space of a copy of this process (fork) grows by while it runs
// work, in bytes, and what work says; -1 and false when the copy did not report.
std::pair<qint64, bool> peakGrowthInACopy(const std::function<bool()>& work) {
    const auto peak = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return qint64(-1);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmPeak:"))
                return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        return qint64(-1);
    };
    int out[2];
    if (::pipe(out) != 0) return {-1, false};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const qint64 before = peak();
        const bool said = work();
        const qint64 report[2] = {peak() - before, said};
        const bool written = ::write(out[1], report, sizeof report) == sizeof report;
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    qint64 report[2] = {-1, 0};
    const bool read = child > 0 && ::read(out[0], report, sizeof report) == sizeof report;
    ::close(out[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return read ? std::pair{report[0], report[1] != 0} : std::pair{qint64(-1), false};
}

TEST_F(ImageFiles, ChunksBesidesThePixelsTakeNoMoreMemoryThanAChunkMay) {
    // Each a hundred bytes that claim 0x7FFFFFFE: refused, without taking the memory claimed.
    // Text is passed over as it comes; a colour profile or an EXIF block that long is refused.
    std::vector<std::pair<QString, QByteArray>> cases;
    for (const char* type : {"iTXt", "tEXt", "zTXt", "sPLT", "iCCP", "eXIf"})
        cases.emplace_back(QString::fromLatin1(type) + ".png", crafted::pngWithEndlessChunk(type));
    cases.emplace_back("iTXt.ico", crafted::icoWithPng(crafted::pngWithEndlessChunk("iTXt")));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString path = writeFile(dir, name, bytes);
        const auto [growth, refused] = peakGrowthInACopy([&] {
            try {
                tagging::LoadThumbnailBitmap(path, 128);
                return false;
            } catch (const image::DecodeError&) {
                return !tagging::prepareUploadImage(path, 1024).has_value();
            }
        });
        EXPECT_TRUE(refused);
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, 64 << 20);
    }
    // A text chunk longer than a chunk may take, whole, is passed over: the picture decodes.
    const QByteArray png = crafted::blackPng(60, 40, 8);
    const QByteArray text =
        QByteArray("Comment\0", 8) + QByteArray(image::png::kMaxChunkBytes, 'x');
    const QString path = writeFile(dir, "long-text.png",
                                   png.left(33) + crafted::pngChunk("tEXt", text) + png.mid(33));
    EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), QSize(60, 40));
}

TEST_F(ImageFiles, APngTooLargeAtFullSizeIsScaledWhileItIsRead) {
    // 13500 x 13500 at 3 bytes a pixel would take 547 MB, more than the least budget; read at
    // the size needed, a few MB.
    const WholeDecodeBudget budget(image::kDecodeBudgetFloor);
    const QString path = writeFile(dir, "panorama.png", crafted::blackPng(13500, 13500, 8));
    EXPECT_THROW(image::load(path), image::DecodeError);
    const QImage thumbnail = tagging::LoadThumbnailBitmap(path, 128);
    EXPECT_EQ(thumbnail.size(), QSize(128, 128));
    EXPECT_EQ(thumbnail.pixelColor(64, 64), QColor(Qt::black));
}

// A TGA of 24-bit true colours from the top, uncompressed (image type 2) or run-length
// encoded (10), of the picture's pixels; with the footer of TGA 2.0 files when asked.
QByteArray tgaOf(const QImage& picture, bool runLength, bool footer) {
    QByteArray tga(18, '\0');
    tga[2] = char(runLength ? 10 : 2);
    tga[12] = char(picture.width() & 0xFF), tga[13] = char(picture.width() >> 8);
    tga[14] = char(picture.height() & 0xFF), tga[15] = char(picture.height() >> 8);
    tga[16] = 24, tga[17] = 0x20;
    const QImage bgr = picture.convertToFormat(QImage::Format_RGB888).rgbSwapped();
    for (int y = 0; y < bgr.height(); ++y) {
        const auto* row = reinterpret_cast<const char*>(bgr.constScanLine(y));
        for (int x = 0; x < bgr.width(); ++x) {
            if (runLength) tga.append('\0');  // a raw packet of one pixel
            tga.append(row + 3 * x, 3);
        }
    }
    if (footer) tga += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.\0", 18);
    return tga;
}

TEST_F(ImageFiles, ATgaIsNeverTakenForAnIconAndTgaIsNotOffered) {
    // Qt's readers take an uncompressed TGA for a cursor with no image. Qt's TGA reader takes
    // only those of TGA 2.0: one is read, the others are refused, and not as icons.
    const QImage picture = quadrants(60, 40);
    const QString read = writeFile(dir, "read.tga", tgaOf(picture, false, true));
    const QImage thumbnail = tagging::LoadThumbnailBitmap(read, 128);
    ASSERT_EQ(thumbnail.size(), QSize(60, 40));
    expectNear(corners(thumbnail)[1], QColor(30, 200, 30), 12, "top right");
    for (const auto& [name, bytes] : {std::pair{"old.tga", tgaOf(picture, false, false)},
                                      std::pair{"packed.tga", tgaOf(picture, true, false)}}) {
        SCOPED_TRACE(name);
        try {
            tagging::LoadThumbnailBitmap(writeFile(dir, name, bytes), 128);
            ADD_FAILURE() << "decoded";
        } catch (const image::DecodeError& e) {
            EXPECT_FALSE(e.message().contains("icon")) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(image::readableSuffixes().contains("tga"));
    EXPECT_TRUE(image::readableSuffixes().contains("ico"));
}

TEST_F(ImageFiles, DrawingsAreNoPhotographs) {
    // A reader of drawings renders them at the size they name: a hundred bytes of SVG can
    // name 15000 x 15000 pixels. Refused at any size.
    const QString path = writeFile(dir, "drawing.svg", crafted::blueSvg(300, 200));
    EXPECT_FALSE(tagging::prepareUploadImage(path, 1024).has_value());
    EXPECT_THROW(tagging::LoadThumbnailBitmap(path, 128), image::DecodeError);
    EXPECT_FALSE(image::readableSuffixes().contains("svg"));
    EXPECT_TRUE(image::readableSuffixes().contains("png"));
}

TEST_F(ImageFiles, JpegDataIsReadAsTheDecoderNeedsItNotWhole) {
    // A small JPEG followed by a gigabyte of nothing (a sparse file): the decoder reads up to
    // the end of the picture, and its memory is checked without the rest.
    const QString path = writeFile(dir, "tail.jpg", jpegOf(quadrants(64, 48)));
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() + (qint64(1) << 30)));
    EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), QSize(64, 48));
    EXPECT_TRUE(tagging::prepareUploadImage(path, 1024).has_value());
}

TEST_F(ImageFiles, ScansOf16BitsAChannelAt100MegapixelsGetTheirThumbnailAndUpload) {
    // At full size and 16 bits a channel such a scan would need 800 MB; it is read at 8 bits
    // a channel and shrunk while it is read.
    const QString png = writeFile(dir, "scan.png", crafted::blackPng(12000, 8400, 16));
    const QString tif = dir.filePath("scan.tif");
    crafted::blackTiff(tif, 12000, 8400, 16);
    for (const QString& path : {png, tif}) {
        SCOPED_TRACE(path.toStdString());
        const QImage thumbnail = tagging::LoadThumbnailBitmap(path, 128);
        EXPECT_EQ(thumbnail.size(), QSize(128, 90));
        EXPECT_EQ(thumbnail.pixelColor(64, 45), QColor(Qt::black));
        const auto jpeg = tagging::prepareUploadImage(path, 3072);
        ASSERT_TRUE(jpeg.has_value());
        EXPECT_EQ(image::decodeJpeg(*jpeg).size(), QSize(3072, 2150));
    }
}

TEST_F(ImageFiles, AnIconIsReadFromItsLargestImageWhateverItsDirectorySays) {
    // A small bitmap first, then PNG data that the directory calls 256 x 256: the larger one
    // is read, at the size its own header gives. One too large to be held at full size (676
    // MB at 4 bytes a pixel) is shrunk while it is read.
    QByteArray bitmap;
    {
        QBuffer buffer(&bitmap);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(quadrants(16, 16).save(&buffer, "ICO"));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(quadrants(600, 400).save(&buffer, "PNG"));
    }
    // The directory of two: the bitmap's own entry, then one for the PNG data; the PNG data,
    // then the bitmap's.
    const auto put32 = [](QByteArray& bytes, qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    QByteArray two = QByteArray("\0\0\1\0\2\0", 6) + bitmap.mid(6, 16) +
                     crafted::icoWithPng(png).mid(6, 16) + png + bitmap.mid(22);
    put32(two, 6 + 12, quint32(6 + 32 + png.size()));
    put32(two, 6 + 16 + 12, 6 + 32);
    const QString icon = writeFile(dir, "two.ico", two);
    const QImage thumbnail = tagging::LoadThumbnailBitmap(icon, 128);
    EXPECT_EQ(thumbnail.size(), QSize(128, 85));
    expectNear(corners(thumbnail)[1], QColor(30, 200, 30), 12, "top right");

    const QString huge =
        writeFile(dir, "huge.ico", crafted::icoWithPng(crafted::blackPng(13000, 13000, 8)));
    EXPECT_EQ(tagging::LoadThumbnailBitmap(huge, 128).size(), QSize(128, 128));
}

TEST_F(ImageFiles, ADecodeAskedToStopGivesUpForEveryFormat) {
    const QImage picture = quadrants(600, 400);
    const QString jpg = writeFile(dir, "a.jpg", jpegOf(picture));
    const QString gif = writeFile(dir, "a.gif", crafted::gifWithScreen(600, 400));
    const QString png = dir.filePath("a.png"), tif = dir.filePath("a.tif");
    const QString bmp = dir.filePath("a.bmp");
    ASSERT_TRUE(picture.save(png) && picture.save(tif) && picture.save(bmp));
    std::atomic<bool> stop{false};
    image::setStopOfThisThread(&stop);
    const auto clear = qScopeGuard([] { image::setStopOfThisThread(nullptr); });
    for (const QString& path : {jpg, png, tif, gif, bmp}) {
        SCOPED_TRACE(path.toStdString());
        stop = false;
        EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), QSize(128, 85));
        stop = true;
        EXPECT_THROW(tagging::LoadThumbnailBitmap(path, 128), image::Stopped);
        EXPECT_FALSE(tagging::prepareUploadImage(path, 1024).has_value());
    }
}

// ---- orientation ----

// The picture comes out turned as Qt's own reader, turning automatically, shows it.
void expectShownAsQtShowsIt(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage expected = reader.read();
    const QImage actual = image::load(path);
    ASSERT_EQ(actual.size(), expected.size());
    const std::vector<QColor> e = corners(expected), a = corners(actual);
    for (int i = 0; i < 4; ++i) expectNear(a[i], e[i], 4, "quadrant");
}

TEST_F(ImageFiles, ExifOrientationsComeOutAsQtsReaderShowsThem) {
    const QByteArray plain = jpegOf(quadrants(64, 48), 95);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "orientation " << orientation << (bigEndian ? " MM" : " II"));
            const QString path =
                writeFile(dir, "o.jpg", withOrientation(plain, orientation, bigEndian));
            expectShownAsQtShowsIt(path);
        }
    }
    // A TIFF's orientation tag, through libtiff, as Qt's TIFF reader shows it.
    const QImageIOHandler::Transformations turns[] = {
        QImageIOHandler::TransformationNone, QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90};
    for (const auto turn : turns) {
        SCOPED_TRACE(testing::Message() << "TIFF transformation " << int(turn));
        const QString path = dir.filePath("o.tif");
        QImageWriter writer(path, "tiff");
        writer.setTransformation(turn);
        ASSERT_TRUE(writer.write(quadrants(64, 48)));
        expectShownAsQtShowsIt(path);
    }
}

TEST_F(ImageFiles, ARotatedPhotographIsUploadedUpright) {
    // Stored 3000 x 2000 (landscape) and tagged "rotate 90 clockwise to show".
    const QString path =
        writeFile(dir, "portrait.jpg", withOrientation(jpegOf(quadrants(3000, 2000)), 6, true));
    const auto jpeg = tagging::prepareUploadImage(path, 1024);
    ASSERT_TRUE(jpeg.has_value());
    const QImage out = image::decodeJpeg(*jpeg);
    EXPECT_EQ(out.size(), QSize(683, 1024));
    const std::vector<QColor> stored = corners(quadrants(100, 100));
    // Rotated clockwise: the stored bottom left comes to the top left.
    const std::vector<QColor> actual = corners(out);
    expectNear(actual[0], stored[2], 8, "top left");
    expectNear(actual[1], stored[0], 8, "top right");
    expectNear(actual[2], stored[3], 8, "bottom left");
    expectNear(actual[3], stored[1], 8, "bottom right");
    EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), QSize(85, 128));
}

// The PNG with an eXIf chunk holding one orientation tag, right after its header or, when
// afterPixels, right before its end.
QByteArray pngWithOrientation(const QByteArray& png, int orientation, bool afterPixels = false) {
    const QByteArray body = exifData(orientation, true);
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), chunk.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32("eXIf" + body), crc.data());
    const qsizetype at = afterPixels ? png.size() - 12 : 8 + 25;
    return png.left(at) + chunk + "eXIf" + body + crc + png.mid(at);
}

// The WebP file of one picture (simple format) made an extended one, with an EXIF chunk
// holding one orientation tag after the picture's data, as cameras' converters write it.
QByteArray webpWithOrientation(const QByteArray& webp, QSize size, int orientation) {
    auto little = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    const QByteArray exif = exifData(orientation, false);
    QByteArray body = "WEBP" + QByteArray("VP8X") + little(10, 4) + little(0x08, 4) +
                      little(quint32(size.width() - 1), 3) + little(quint32(size.height() - 1), 3) +
                      webp.mid(12) + "EXIF" + little(quint32(exif.size()), 4) + exif;
    if (exif.size() % 2) body.append('\0');
    return "RIFF" + little(quint32(body.size()), 4) + body;
}

TEST_F(ImageFiles, WebpAndPngOrientationsComeOutUprightAsJpegsDo) {
    const QImage picture = quadrants(64, 48);
    QByteArray png, webp;
    for (auto [bytes, format] : {std::pair{&png, "PNG"}, std::pair{&webp, "WEBP"}}) {
        QBuffer buffer(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&buffer, format, 100));
    }
    ASSERT_TRUE(webp.mid(12, 4) == "VP8L" || webp.mid(12, 4) == "VP8 ");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        // The JPEG's way, which shows as Qt's reader does, is the yardstick.
        const QImage expected = image::load(
            writeFile(dir, "o.jpg", withOrientation(jpegOf(picture, 95), orientation, false)));
        const std::pair<const char*, QByteArray> files[] = {
            {"o.png", pngWithOrientation(png, orientation)},
            {"late.png", pngWithOrientation(png, orientation, true)},
            {"o.webp", webpWithOrientation(webp, picture.size(), orientation)},
        };
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            const QString path = writeFile(dir, name, bytes);
            const QImage actual = image::load(path);
            ASSERT_EQ(actual.size(), expected.size());
            const std::vector<QColor> e = corners(expected), a = corners(actual);
            for (int i = 0; i < 4; ++i) expectNear(a[i], e[i], 8, "quadrant");
            const auto jpeg = tagging::prepareUploadImage(path, 1024);
            ASSERT_TRUE(jpeg.has_value());
            EXPECT_EQ(image::decodeJpeg(*jpeg).size(), expected.size());
            EXPECT_EQ(tagging::LoadThumbnailBitmap(path, 128).size(), expected.size());
        }
    }
}

TEST_F(ImageFiles, CmykJpegsDecodeLikeQtsReader) {
    // Adobe's convention: inverted inks, with the Adobe marker that libjpeg writes.
    const int w = 64, h = 32;
    std::vector<unsigned char> cmyk(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &cmyk[(size_t(y) * w + x) * 4];
            const bool left = x < w / 2;
            p[0] = left ? 255 : 0, p[1] = left ? 0 : 255, p[2] = left ? 0 : 255, p[3] = 230;
        }
    const QByteArray data = crafted::libjpegEncode(w, h, 4, JCS_CMYK, 95, false,
                                                   [&](int y) { return &cmyk[size_t(y) * w * 4]; });

    const QString path = writeFile(dir, "cmyk.jpg", data);
    const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB888);
    const QImage actual = image::load(path);
    ASSERT_EQ(actual.size(), expected.size());
    expectNear(pixel(actual, 0.2, 0.5), expected.pixelColor(w / 5, h / 2), 3, "left");
    expectNear(pixel(actual, 0.8, 0.5), expected.pixelColor(w * 4 / 5, h / 2), 3, "right");
    EXPECT_GT(pixel(actual, 0.2, 0.5).red(), 150);  // the left half is cyan-free: red
}

// ---- colour profiles ----

// What the middle of a picture file's upload image and of its thumbnail show.
std::pair<QColor, QColor> middleColours(const QString& path) {
    const auto jpeg = tagging::prepareUploadImage(path, 1024);
    if (!jpeg) return {};
    return {pixel(image::decodeJpeg(*jpeg), 0.5, 0.5),
            pixel(tagging::LoadThumbnailBitmap(path, 128), 0.5, 0.5)};
}

TEST_F(ImageFiles, PicturesWithAnRgbProfileComeOutInSrgb) {
    // (120, 90, 60) stored in each colour space, and the sRGB colour that ImageMagick's
    // conversion through LittleCMS makes of it.
    const QColor stored(120, 90, 60);
    struct Space {
        const char* name;
        QColorSpace space;
        QColor srgb;
    };
    const Space spaces[] = {
        {"ProPhoto RGB", QColorSpace(QColorSpace::ProPhotoRgb), QColor(167, 102, 71)},
        {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb), QColor(130, 91, 57)},
        {"Display P3", QColorSpace(QColorSpace::DisplayP3), QColor(125, 90, 56)},
        {"sRGB", QColorSpace(QColorSpace::SRgb), stored},
        {"no profile", QColorSpace(), stored},
    };
    // The profile in a JPEG's APP2 markers, a PNG's iCCP chunk, a TIFF's tag, a WebP's chunk.
    for (const char* format : {"jpg", "png", "tif", "webp"}) {
        for (const Space& s : spaces) {
            SCOPED_TRACE(testing::Message() << format << " in " << s.name);
            QImage picture(300, 200, QImage::Format_RGB888);
            picture.fill(stored);
            picture.setColorSpace(s.space);
            const QString path = dir.filePath(QStringLiteral("flat.") + format);
            QImageWriter writer(path);
            writer.setQuality(100);
            ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
            const auto [upload, thumbnail] = middleColours(path);
            expectNear(upload, s.srgb, 3, "upload");
            expectNear(thumbnail, s.srgb, 3, "thumbnail");
        }
    }
}

// A JPEG of 300 x 200 pixels of one colour, quality 100, with the ICC profile when given.
QByteArray flatJpeg(QColor colour, const QByteArray& profile = {}) {
    std::vector<unsigned char> row;
    for (int x = 0; x < 300; ++x)
        row.insert(row.end(), {uchar(colour.red()), uchar(colour.green()), uchar(colour.blue())});
    return crafted::libjpegEncode(
        300, 200, 3, JCS_RGB, 100, false, [&](int) { return row.data(); }, profile);
}

TEST_F(ImageFiles, AJpegsProfileCountsOnlyWhenAllItsPiecesAreThere) {
    // A JPEG holds its profile in pieces of up to 64 KB, one APP2 segment each, numbered.
    const QByteArray profile = QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
    const auto piece = [&](int number, int count, qsizetype from, qsizetype length) {
        const QByteArray body =
            QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + profile.mid(from, length);
        QByteArray segment("\xFF\xE2", 2);
        return segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)) +
               body;
    };
    const qsizetype half = profile.size() / 2;
    const QByteArray first = piece(1, 2, 0, half), second = piece(2, 2, half, -1);
    QByteArray repeated;
    for (int i = 0; i < 5000; ++i) repeated += piece(1, 1, 0, -1);
    const QByteArray plain = flatJpeg(QColor(120, 90, 60));
    const qsizetype afterApp0 = 4 + (uchar(plain[4]) << 8 | uchar(plain[5]));
    const std::tuple<const char*, QByteArray, QColor> cases[] = {
        {"both pieces, the second first", second + first, QColor(167, 102, 71)},
        {"the second piece missing", first, QColor(120, 90, 60)},
        {"one piece over and over", repeated, QColor(167, 102, 71)},
    };
    for (const auto& [name, segments, expected] : cases) {
        SCOPED_TRACE(name);
        const QString path =
            writeFile(dir, "pieces.jpg", plain.left(afterApp0) + segments + plain.mid(afterApp0));
        const auto [upload, thumbnail] = middleColours(path);
        expectNear(upload, expected, 3, "upload");
        expectNear(thumbnail, expected, 3, "thumbnail");
    }
}

// The ICC profile as a file holds it.
QByteArray bytesOf(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// Writes a TIFF of width x height pixels of 8-bit samples, row by row in samples: grey (black
// for none) or CMYK, in strips of 8 rows, with the ICC profile.
bool writeTiff(const QString& path, int width, int height, uint16_t photometric,
               const std::vector<unsigned char>& samples, const QByteArray& profile) {
    const int perPixel = photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(perPixel));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    bool written = true;
    for (int y = 0; y < height && written; ++y)
        written = TIFFWriteScanline(
                      tif, const_cast<unsigned char*>(&samples[size_t(y) * width * perPixel]),
                      uint32_t(y)) == 1;
    TIFFClose(tif);
    return written;
}

TEST_F(ImageFiles, GreyPicturesWithAGreyProfileComeOutInSrgb) {
    // Grey 128 in a profile of linear light is half the light: 188 in sRGB.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    ASSERT_TRUE(grey);
    const QByteArray profile = bytesOf(grey);
    cmsCloseProfile(grey);

    const int w = 64, h = 48;
    const std::vector<unsigned char> samples(size_t(w) * h, 128);
    const QString jpg = writeFile(dir, "grey.jpg",
                                  crafted::libjpegEncode(
                                      w, h, 1, JCS_GRAYSCALE, 100, false,
                                      [&](int y) { return &samples[size_t(y) * w]; }, profile));
    const QString tif = dir.filePath("grey.tif");
    ASSERT_TRUE(writeTiff(tif, w, h, PHOTOMETRIC_MINISBLACK, samples, profile));
    for (const QString& path : {jpg, tif}) {
        SCOPED_TRACE(path.toStdString());
        const auto [upload, thumbnail] = middleColours(path);
        expectNear(upload, QColor(188, 188, 188), 3, "upload");
        expectNear(thumbnail, QColor(188, 188, 188), 3, "thumbnail");
    }
}

// ---- TIFFs that libtiff's reader does not convert ----

// Writes a TIFF of width x height pixels of samples a pixel, bits each, of the sample format,
// every row the bytes of row.
bool writeSamplesTiff(const QString& path, int width, int height, int samples, int bits,
                      uint16_t format, QByteArray row) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 uint16_t(samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
    bool written = true;
    for (int y = 0; y < height && written; ++y)
        written = TIFFWriteScanline(tif, row.data(), uint32_t(y)) == 1;
    TIFFClose(tif);
    return written;
}

// A row of width pixels, each the given values in the sample type T.
template <typename T>
QByteArray rowOf(int width, std::vector<T> values) {
    QByteArray line;
    for (int x = 0; x < width; ++x)
        line.append(reinterpret_cast<const char*>(values.data()),
                    qsizetype(values.size() * sizeof(T)));
    return line;
}

TEST_F(ImageFiles, TiffsOfSamplesLibtiffDoesNotConvertAreReadAsQtReadsThem) {
    const int w = 64, h = 48;
    struct Case {
        const char* name;
        int samples, bits;
        uint16_t format;
        QByteArray row;
    };
    const Case cases[] = {
        {"float32-rgb", 3, 32, SAMPLEFORMAT_IEEEFP, rowOf<float>(w, {0.75f, 0.5f, 0.25f})},
        {"float16-rgb", 3, 16, SAMPLEFORMAT_IEEEFP, rowOf<uint16_t>(w, {0x3A00, 0x3800, 0x3400})},
        {"float16-grey", 1, 16, SAMPLEFORMAT_IEEEFP, rowOf<uint16_t>(w, {0x3800})},  // 0.5
        {"float32-grey", 1, 32, SAMPLEFORMAT_IEEEFP, rowOf<float>(w, {0.5f})},
        {"uint32-grey", 1, 32, SAMPLEFORMAT_UINT, rowOf<uint32_t>(w, {0x80000000u})},
        {"uint12-grey", 1, 12, SAMPLEFORMAT_UINT,
         rowOf<unsigned char>(w / 2, {0x80, 0x08, 0x00})},  // two pixels of 0x800 in 3 bytes
    };
    int readByQt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".tif");
        ASSERT_TRUE(writeSamplesTiff(path, w, h, c.samples, c.bits, c.format, c.row));
        QImageReader reader(path);
        const QImage byQt = reader.read();
        if (byQt.isNull()) {
            // Neither reader knows these samples: still a decoding failure.
            EXPECT_FALSE(tagging::prepareUploadImage(path, 1024).has_value());
            continue;
        }
        ++readByQt;
        const QColor expected = byQt.pixelColor(w / 2, h / 2);
        const auto [upload, thumbnail] = middleColours(path);
        expectNear(upload, expected, 3, "upload");
        expectNear(thumbnail, expected, 3, "thumbnail");
    }
    EXPECT_GE(readByQt, 2);  // RGB of floating point of 32 and 16 bits at least
}

// An ICC profile whose colours are a table of tbl x tbl x ... entries (inputs channels, each
// entry a Lab colour made by sampler), as printers' profiles and some scanners' are: Qt does
// not read such profiles.
QByteArray tableProfile(cmsColorSpaceSignature model, int inputs, int points, cmsSAMPLER16 sampler,
                        void* cargo) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.4);
    cmsSetDeviceClass(profile, model == cmsSigCmykData ? cmsSigOutputClass : cmsSigInputClass);
    cmsSetColorSpace(profile, model);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(points),
                                             cmsUInt32Number(inputs), 3, nullptr);
    cmsStageSampleCLut16bit(table, sampler, cargo, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    const QByteArray bytes = bytesOf(profile);
    cmsPipelineFree(pipeline);
    cmsCloseProfile(profile);
    return bytes;
}

// The Lab colour (v2 encoding) of an RGB colour of 0 to 1 in the transform's profile.
void toLab(cmsHTRANSFORM transform, const double rgb[3], cmsUInt16Number out[3]) {
    cmsCIELab lab;
    cmsDoTransform(transform, rgb, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
}

TEST_F(ImageFiles, CmykProfilesAndRgbProfilesOfTablesAreFollowedToo) {
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const QByteArray proPhotoBytes = QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
    cmsHPROFILE proPhoto =
        cmsOpenProfileFromMem(proPhotoBytes.constData(), cmsUInt32Number(proPhotoBytes.size()));
    ASSERT_TRUE(lab && srgb && proPhoto);
    cmsHTRANSFORM fromSrgb =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM fromProPhoto = cmsCreateTransform(proPhoto, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                                    INTENT_RELATIVE_COLORIMETRIC, 0);
    const auto release = qScopeGuard([&] {
        cmsDeleteTransform(fromSrgb), cmsDeleteTransform(fromProPhoto);
        cmsCloseProfile(lab), cmsCloseProfile(srgb), cmsCloseProfile(proPhoto);
    });
    ASSERT_TRUE(fromSrgb && fromProPhoto);

    // A printer whose inks, at their fullest, still let a fifth of the light through, in
    // sRGB: black of all three colours, cyan, magenta and yellow of one each. The plain
    // conversion without the profile takes every ink for a perfect one.
    const QByteArray cmykProfile = tableProfile(
        cmsSigCmykData, 4, 9,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const auto through = [&](int ink) { return 1 - 0.8 * in[ink] / 65535.0; };
            const double rgb[3] = {through(0) * through(3), through(1) * through(3),
                                   through(2) * through(3)};
            toLab(static_cast<cmsHTRANSFORM>(cargo), rgb, out);
            return TRUE;
        },
        fromSrgb);
    // Left the bare paper, right full magenta and yellow; stored inverted, with the Adobe
    // marker, as Photoshop and libjpeg write CMYK.
    const int w = 64, h = 32;
    std::vector<unsigned char> cmyk(size_t(w) * h * 4);
    for (size_t i = 0; i < cmyk.size(); i += 4) {
        const bool left = int(i / 4) % w < w / 2;
        cmyk[i] = 255, cmyk[i + 1] = left ? 255 : 0, cmyk[i + 2] = left ? 255 : 0,
        cmyk[i + 3] = 255;
    }
    const QString cmykPath =
        writeFile(dir, "cmyk.jpg",
                  crafted::libjpegEncode(
                      w, h, 4, JCS_CMYK, 100, false,
                      [&](int y) { return &cmyk[size_t(y) * w * 4]; }, cmykProfile));
    // The same as a TIFF, whose inks are not inverted, written in strips of 8 rows.
    const QString tiffPath = dir.filePath("cmyk.tif");
    std::vector<unsigned char> inks(cmyk.size());
    for (size_t i = 0; i < inks.size(); ++i) inks[i] = uchar(255 - cmyk[i]);
    ASSERT_TRUE(writeTiff(tiffPath, w, h, PHOTOMETRIC_SEPARATED, inks, cmykProfile));
    for (const QString& path : {cmykPath, tiffPath}) {
        SCOPED_TRACE(path.toStdString());
        for (const QImage& out : {image::decodeJpeg(*tagging::prepareUploadImage(path, 1024)),
                                  tagging::LoadThumbnailBitmap(path, 128)}) {
            expectNear(pixel(out, 0.2, 0.5), QColor(255, 255, 255), 3, "paper");
            expectNear(pixel(out, 0.8, 0.5), QColor(255, 51, 51), 3, "magenta and yellow");
        }
    }

    // ProPhoto RGB as a table instead of curves and a matrix.
    const QByteArray rgbProfile = tableProfile(
        cmsSigRgbData, 3, 33,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const double rgb[3] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0};
            toLab(static_cast<cmsHTRANSFORM>(cargo), rgb, out);
            return TRUE;
        },
        fromProPhoto);
    ASSERT_FALSE(QColorSpace::fromIccProfile(rgbProfile).isValid());
    const QString rgbPath = writeFile(dir, "table.jpg", flatJpeg(QColor(120, 90, 60), rgbProfile));
    const auto [upload, thumbnail] = middleColours(rgbPath);
    expectNear(upload, QColor(167, 102, 71), 3, "upload");
    expectNear(thumbnail, QColor(167, 102, 71), 3, "thumbnail");
}

// ---- quality ----

// A test chart with detail at every frequency: a zone plate, fine lines, text and colour.
QImage testChart(int width, int height) {
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            const double v = 127.5 + 127.5 * std::cos(M_PI * (dx * dx + dy * dy) / (2.0 * width));
            row[3 * x] = uchar(v);
            row[3 * x + 1] = uchar(255 - v);
            row[3 * x + 2] = uchar(x * 255 / width);
        }
    }
    QPainter p(&img);
    for (int i = 0; i < width / 4; i += 3) p.fillRect(i, 0, 1, height / 4, Qt::black);
    QFont font;
    font.setPixelSize(height / 30);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 6; ++line)
        p.drawText(width / 20, height * 6 / 10 + line * height / 25,
                   "Stock photography: title, description and keywords 0123456789");
    p.fillRect(width * 3 / 4, height * 3 / 4, width / 8, height / 8, QColor(255, 140, 0));
    return img;
}

// The same filter as the program's, computed the plain way in double precision on the full
// picture: every output pixel the normalised weighted sum of the source pixels in its
// widened support.
QImage exactCubic(const QImage& src, QSize size) {
    auto weights = [](int out, int in, std::vector<int>& first,
                      std::vector<std::vector<double>>& w) {
        const double scale = double(in) / out, stretch = std::max(1.0, scale);
        first.assign(out, 0);
        w.assign(out, {});
        for (int i = 0; i < out; ++i) {
            const double center = (i + 0.5) * scale;
            double sum = 0;
            for (int j = std::max(0, int(center - 2 * stretch) - 1);
                 j < std::min(in, int(center + 2 * stretch) + 2); ++j) {
                const double k = image::catmullRom((j + 0.5 - center) / stretch);
                if (w[i].empty() && k == 0) continue;
                if (w[i].empty()) first[i] = j;
                w[i].push_back(k);
                sum += k;
            }
            for (double& k : w[i]) k /= sum;
        }
    };
    std::vector<int> fx, fy;
    std::vector<std::vector<double>> wx, wy;
    weights(size.width(), src.width(), fx, wx);
    weights(size.height(), src.height(), fy, wy);
    std::vector<double> columns(size_t(src.width()) * 3);
    QImage out(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        std::fill(columns.begin(), columns.end(), 0.0);
        for (size_t k = 0; k < wy[y].size(); ++k) {
            const uchar* row = src.constScanLine(fy[y] + int(k));
            for (size_t i = 0; i < columns.size(); ++i) columns[i] += wy[y][k] * row[i];
        }
        uchar* o = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (size_t k = 0; k < wx[x].size(); ++k)
                    v += wx[x][k] * columns[size_t(fx[x] + int(k)) * 3 + c];
                o[3 * x + c] = uchar(std::clamp(std::lround(v), 0L, 255L));
            }
    }
    return out;
}

// Mean structural similarity of the luma of two pictures of one size, over 8 x 8 windows
// placed every 4 pixels.
double ssim(const QImage& a, const QImage& b) {
    auto luma = [](const QImage& img) {
        std::vector<double> y(size_t(img.width()) * img.height());
        for (int j = 0; j < img.height(); ++j) {
            const uchar* p = img.constScanLine(j);
            for (int i = 0; i < img.width(); ++i)
                y[size_t(j) * img.width() + i] =
                    0.299 * p[3 * i] + 0.587 * p[3 * i + 1] + 0.114 * p[3 * i + 2];
        }
        return y;
    };
    const std::vector<double> ya = luma(a), yb = luma(b);
    const int w = a.width();
    const double c1 = std::pow(0.01 * 255, 2), c2 = std::pow(0.03 * 255, 2);
    double total = 0;
    int windows = 0;
    for (int y0 = 0; y0 + 8 <= a.height(); y0 += 4)
        for (int x0 = 0; x0 + 8 <= w; x0 += 4) {
            double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) ma += ya[y * w + x], mb += yb[y * w + x];
            ma /= 64, mb /= 64;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    const double da = ya[y * w + x] - ma, db = yb[y * w + x] - mb;
                    va += da * da, vb += db * db, cov += da * db;
                }
            va /= 63, vb /= 63, cov /= 63;
            total +=
                ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    return total / windows;
}

QImage toRgb888(const QImage& img) {
    return img.convertToFormat(QImage::Format_RGB888);
}

TEST_F(ImageFiles, ReducedDecodingLosesNothingAgainstTheExactFilterAtFullSize) {
    // A JPEG is decoded at a reduced DCT scale, a PNG or TIFF shrunk by a whole factor while
    // its rows come in, before the cubic step.
    const QImage chart = testChart(3000, 2000);
    const QString jpg = writeFile(dir, "chart.jpg", jpegOf(chart, 95));
    const QString png = dir.filePath("chart.png");
    const QString tif = dir.filePath("chart.tif");
    const QString deep = dir.filePath("chart16.tif");
    ASSERT_TRUE(chart.save(png));
    ASSERT_TRUE(chart.save(tif));
    ASSERT_TRUE(chart.convertToFormat(QImage::Format_RGBX64).save(deep));
    for (const QString& path : {jpg, png, tif, deep}) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const QImage full = image::load(path);
        ASSERT_EQ(full.size(), QSize(3000, 2000));
        // 1024 decodes a JPEG at 6/8, 400 at 3/8 and 150 at 1/8; a PNG or TIFF at 1/1, 1/3
        // and 1/10, its blocks averaged, a little softer than the DCT's scaling.
        const double alike = path == jpg ? 0.99 : 0.985;
        for (int limit : {1024, 400, 150}) {
            SCOPED_TRACE(limit);
            const QSize target = image::fitWithin(full.size(), limit);
            const QImage reference = exactCubic(full, target);
            const QImage fast = image::loadResized(
                path, [limit](QSize s) { return image::fitWithin(s, limit); }, 2.0);
            ASSERT_EQ(fast.size(), target);
            EXPECT_GE(ssim(fast, reference), alike);
            const auto jpeg = tagging::prepareUploadImage(path, limit);
            ASSERT_TRUE(jpeg.has_value());
            EXPECT_GE(ssim(image::decodeJpeg(*jpeg), reference), 0.98);
            // The chart is hard enough: point sampling, which aliases, falls well short.
            EXPECT_LT(
                ssim(toRgb888(full.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation)),
                     reference),
                0.9);
        }
    }
}

TEST(Resample, AnUnchangedSizeKeepsEveryPixelAndFlatAreasStayFlat) {
    const QImage chart = testChart(300, 200);
    EXPECT_EQ(image::resampleCubic(chart, chart.size()), chart);
    QImage grey(997, 13, QImage::Format_RGB888);
    grey.fill(QColor(77, 128, 201));
    for (QSize size : {QSize(100, 13), QSize(1, 1), QSize(997, 2), QSize(50, 50)}) {
        const QImage out = image::resampleCubic(grey, size);
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixelColor(x, y), QColor(77, 128, 201)) << x << "," << y;
    }
}

// ---- thumbnails ----

TEST_F(ImageFiles, ThumbnailsFit128AndAreNeverEnlarged) {
    const QString landscape = writeFile(dir, "l.jpg", jpegOf(quadrants(4000, 3000)));
    const QString portrait = writeFile(dir, "p.jpg", jpegOf(quadrants(3000, 4000)));
    const QImage small = quadrants(100, 50);
    const QString tiny = dir.filePath("s.png");
    ASSERT_TRUE(small.save(tiny));
    const QImage l = tagging::LoadThumbnailBitmap(landscape, 128);
    EXPECT_EQ(l.size(), QSize(128, 96));
    EXPECT_EQ(l.format(), QImage::Format_RGB888);
    const std::vector<QColor> expected = corners(quadrants(100, 100)), actual = corners(l);
    for (int i = 0; i < 4; ++i) expectNear(actual[i], expected[i], 8, "quadrant");
    EXPECT_EQ(tagging::LoadThumbnailBitmap(portrait, 128).size(), QSize(96, 128));
    EXPECT_EQ(tagging::LoadThumbnailBitmap(tiny, 128), small);
}

// ---- the upload file ----

TEST_F(ImageFiles, TheUploadFileIsReplacedWholeAndDeleted) {
    EXPECT_EQ(QFileInfo(tagging::uploadImagePath()).fileName(), "AI_Input_Upload.jpg");
    EXPECT_EQ(QFileInfo(tagging::uploadImagePath()).absolutePath(),
              QFileInfo(QDir::tempPath()).absoluteFilePath() +
                  QStringLiteral("/pixolet-%1").arg(::geteuid()));
    const QString upload = dir.filePath("AI_Input_Upload.jpg");
    const QString first = dir.filePath("first.png");
    ASSERT_TRUE(quadrants(300, 200).save(first));
    const QString second = writeFile(dir, "second.jpg", jpegOf(quadrants(2000, 1000)));

    tagging::deleteUploadImage(upload);  // nothing there yet: no error
    const auto a = tagging::prepareUploadImage(first, 1024);
    ASSERT_TRUE(a.has_value());
    tagging::writeUploadImage(upload, *a);
    EXPECT_EQ(readAll(upload), *a);
    tagging::deleteUploadImage(upload);
    EXPECT_FALSE(QFile::exists(upload));
    const auto b = tagging::prepareUploadImage(second, 1024);
    ASSERT_TRUE(b.has_value());
    tagging::writeUploadImage(upload, *b);
    EXPECT_EQ(readAll(upload), *b);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"AI_Input_Upload.jpg", "first.png", "second.jpg"}));
}

TEST_F(ImageFiles, WriteAndDeleteFailuresCarryTheSystemsMessage) {
    const QString folder = dir.filePath("AI_Input_Upload.jpg");
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));  // a folder where the file should be
    try {
        tagging::deleteUploadImage(folder);
        ADD_FAILURE() << "deleted";
    } catch (const errors::Error& e) {
        EXPECT_TRUE(e.message().contains("AI_Input_Upload.jpg")) << e.message().toStdString();
    }
    EXPECT_THROW(tagging::writeUploadImage(dir.filePath("missing/deeper/AI_Input_Upload.jpg"), "x"),
                 errors::Error);
}

// The temporary folder is shared by all users: a link that someone else put there, in the
// upload file's place or in its folder's, never makes the upload write or delete a file of
// the user's.
TEST_F(ImageFiles, TheUploadNeverGoesThroughALinkInTheSharedTemporaryFolder) {
    const QString shared = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", shared.toUtf8());
    const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", savedTemp); });
    const QString own = dir.filePath("Own");
    ASSERT_TRUE(QDir().mkpath(own));
    const QString victim = writeFile(dir, "Own/AI_Input_Upload.jpg", "the user's own picture");
    ASSERT_TRUE(QFile::link(victim, shared + "/AI_Input_Upload.jpg"));
    const auto jpeg =
        tagging::prepareUploadImage(writeFile(dir, "p.jpg", jpegOf(quadrants(64, 48))), 1024);
    ASSERT_TRUE(jpeg.has_value());

    const QString upload = tagging::uploadImagePath();
    EXPECT_EQ(QFileInfo(upload).fileName(), "AI_Input_Upload.jpg");
    tagging::writeUploadImage(upload, *jpeg);
    EXPECT_EQ(readAll(upload), *jpeg);
    EXPECT_EQ(QFileInfo(upload).absolutePath(), tagging::temporaryFolder());
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(tagging::temporaryFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(readAll(victim), "the user's own picture");

    // The private folder's place taken by a link to the user's folder: refused, and nothing in
    // the folder it leads to is written or deleted.
    tagging::deleteUploadImage(upload);
    ASSERT_TRUE(QDir(tagging::temporaryFolder()).removeRecursively());
    ASSERT_TRUE(QFile::link(own, tagging::temporaryFolder()));
    try {
        tagging::writeUploadImage(upload, *jpeg);
        ADD_FAILURE() << "written through the link";
    } catch (const errors::Error& e) {
        EXPECT_EQ(e.message(), "Unable to use the folder " + tagging::temporaryFolder() +
                                   ": it is a symbolic link");
    }
    tagging::deleteUploadImage(upload);
    EXPECT_EQ(readAll(victim), "the user's own picture");
}

}  // namespace
