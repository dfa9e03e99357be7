// The agencies' upload files: folder, names, encodings, headers and row formats, the write
// order and what a failed write leaves behind; a CSV reader of Python's proves the columns.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/errors/errors.h"
#include "tagging/categories.h"
#include "tagging/csv_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"

namespace {

// Byte-order mark that opens the Adobe and Shutterstock files; the Getty file is expected without
// one.
const QByteArray kBom = "\xEF\xBB\xBF";
// Every header ends in CRLF, like each data line the tests expect.
const QByteArray kAdobeHeader = "Filename,Title,Keywords,Category,Releases\r\n";
const QByteArray kShutterHeader =
    "Filename,Description,Keywords,Categories,Illustration,Mature Content,Editorial\r\n";
const QByteArray kGettyHeader =
    "file name,created date,description,country,brief code,title,keywords\r\n";
// Fixed day passed to the builders, so the Getty created-date column can be compared as literal
// year-month-day text.
const QDate kDay(2026, 12, 10);

// The temporary folder is removed after each test; photos() is only a path, and the writer must
// create Photos/CSV itself, since one case checks that Photos never appears when nothing is
// written.
class CsvFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString photos() const { return dir.filePath("Photos"); }
    QString csv(const char* name) const {
        return photos() + QStringLiteral("/CSV/") + QLatin1String(name);
    }
    // Example row: the image path, then a value that only Getty's title column shows, the text
    // written as Adobe's title and the descriptions, the keywords, the Adobe category name and two
    // Shutterstock categories.
    BatchRow beach() const {
        return {photos() + "/beach.jpg",
                "Golden beach",
                "Sunset over the sea",
                "sun, sea, beach",
                "Landscape",
                "Nature",
                "Holidays"};
    }
    // The data lines of the three files for one row, the header and byte-order mark checked.
    std::array<QByteArray, 3> linesFor(const BatchRow& row,
                                       const QStringList& adobe = tagging::adobeCategories()) {
        // Builds the three files in memory for a single row, so what follows the header is exactly
        // that row's line.
        const tagging::CsvFiles f = tagging::buildCsvFiles({row}, adobe, kDay);
        EXPECT_TRUE(f.adobe.startsWith(kBom + kAdobeHeader));
        EXPECT_TRUE(f.shutter.startsWith(kBom + kShutterHeader));
        EXPECT_TRUE(f.getty.startsWith(kGettyHeader));
        // The offsets assume the prefixes checked above; if one of them failed, the cut lands in
        // the wrong place and the case comparisons fail too.
        return {f.adobe.mid(kBom.size() + kAdobeHeader.size()),
                f.shutter.mid(kBom.size() + kShutterHeader.size()),
                f.getty.mid(kGettyHeader.size())};
    }
};

TEST_F(CsvFiles, TheExampleRowInAllThreeFiles) {
    ASSERT_EQ(tagging::CsvWritten::Written,
              tagging::writeCsvFiles({beach()}, tagging::adobeCategories(), kDay));
    // Only the image's base name is written; Landscape becomes Adobe number 11, and the Releases
    // column stays empty and unquoted.
    EXPECT_EQ(
        readOrNone(csv("AdobeCSV.csv")),
        kBom + kAdobeHeader + "\"beach.jpg\",\"Sunset over the sea\",\"sun, sea, beach\",11,\r\n");
    // Both Shutterstock categories go into one quoted field, joined by a comma without a space.
    EXPECT_EQ(readOrNone(csv("ShutterCSV.csv")),
              kBom + kShutterHeader +
                  "\"beach.jpg\",\"Sunset over the sea\",\"sun, sea, beach\",\"Nature,Holidays\","
                  "No,No,No\r\n");
    // Country and brief code stay empty quoted fields, and the row's second value is the title
    // after them.
    EXPECT_EQ(readOrNone(csv("GettyCSV.csv")),
              kGettyHeader +
                  "\"beach.jpg\",\"2026-12-10\",\"Sunset over the sea\",\"\",\"\","
                  "\"Golden beach\",\"sun, sea, beach\"\r\n");
}

TEST_F(CsvFiles, RowFormatsFollowTheirRules) {
    struct Case {
        const char* name;
        BatchRow row;
        QByteArray adobe, shutter, getty;
    };
    const QString p = photos();
    // Each case gives one row and its three expected data lines; designated initialisers leave
    // every other field empty.
    const std::vector<Case> cases = {
        {"a row never tagged",
         {.fileName = p + "/raw.jpg"},
         "\"raw.jpg\",\"\",\"\",,\r\n",
         "\"raw.jpg\",\"\",\"\",\"\",No,No,No\r\n",
         "\"raw.jpg\",\"2026-12-10\",\"\",\"\",\"\",\"\",\"\"\r\n"},
        {"quotes doubled, commas and line breaks kept inside the quotes",
         {p + "/q.jpg", "A \"big\" day", "Say \"cheese\", twice\r\nplease", "a; b", "", "", ""},
         "\"q.jpg\",\"Say \"\"cheese\"\", twice\r\nplease\",\"a; b\",,\r\n",
         "\"q.jpg\",\"Say \"\"cheese\"\", twice\r\nplease\",\"a; b\",\"\",No,No,No\r\n",
         "\"q.jpg\",\"2026-12-10\",\"Say \"\"cheese\"\", twice\r\nplease\",\"\",\"\",\"A "
         "\"\"big\"\" day\",\"a; b\"\r\n"},
        {"Adobe names compared without case; only the second Shutterstock category",
         {p + "/l.jpg", "", "", "", "landscape", "", "Nature"},
         "\"l.jpg\",\"\",\"\",11,\r\n",
         "\"l.jpg\",\"\",\"\",\"Nature\",No,No,No\r\n",
         "\"l.jpg\",\"2026-12-10\",\"\",\"\",\"\",\"\",\"\"\r\n"},
        {"an Adobe name not in the list; only the first Shutterstock category",
         {p + "/u.jpg", "", "", "", "Vehicles", "Arts", ""},
         "\"u.jpg\",\"\",\"\",,\r\n",
         "\"u.jpg\",\"\",\"\",\"Arts\",No,No,No\r\n",
         "\"u.jpg\",\"2026-12-10\",\"\",\"\",\"\",\"\",\"\"\r\n"},
        {"one Shutterstock category twice, written once",
         {p + "/n.jpg", "", "", "", "", "Nightlife", "nightlife "},
         "\"n.jpg\",\"\",\"\",,\r\n",
         "\"n.jpg\",\"\",\"\",\"Nightlife\",No,No,No\r\n",
         "\"n.jpg\",\"2026-12-10\",\"\",\"\",\"\",\"\",\"\"\r\n"},
        {"Getty in Windows-1252 with '?' for what it cannot hold",
         {p + "/e.jpg", QStringLiteral("Ω"), QStringLiteral("Café au lait Ω"), "", "", "", ""},
         "\"e.jpg\",\"Caf\xC3\xA9 au lait \xCE\xA9\",\"\",,\r\n",
         "\"e.jpg\",\"Caf\xC3\xA9 au lait \xCE\xA9\",\"\",\"\",No,No,No\r\n",
         "\"e.jpg\",\"2026-12-10\",\"Caf\xE9 au lait ?\",\"\",\"\",\"?\",\"\"\r\n"},
    };
    // Every case is checked against all three files, because one row feeds them all under
    // different rules.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = linesFor(c.row);
        EXPECT_EQ(lines[0], c.adobe);
        EXPECT_EQ(lines[1], c.shutter);
        EXPECT_EQ(lines[2], c.getty);
    }
}

TEST_F(CsvFiles, NamesAddedToTheAdobeBoxAreNumberedOnFrom22) {
    // The built-in list plus two names: Vehicles is numbered 22 and Night Life 23.
    const QStringList adobe = tagging::adobeCategories() + QStringList{"Vehicles", "Night Life"};
    BatchRow row = beach();
    row.adobeCategory = "night life";
    // The row's lower-case night life still matches the 23rd name, so the Adobe line ends with
    // ,23, before CRLF.
    EXPECT_TRUE(linesFor(row, adobe)[0].endsWith(",23,\r\n"));
}

TEST_F(CsvFiles, EveryRowGoesToTheFirstRowsFolderAndARunReplacesTheFiles) {
    BatchRow other = beach();
    // A second row in another folder; the check below shows it does not get its own CSV folder.
    other.fileName = dir.filePath("Elsewhere/deep/forest.jpg");
    other.adobeCategory = "Plants and Flowers";
    ASSERT_EQ(tagging::CsvWritten::Written,
              tagging::writeCsvFiles({beach(), other, beach()}, tagging::adobeCategories(), kDay));
    EXPECT_FALSE(QDir(dir.filePath("Elsewhere/deep/CSV")).exists());
    // Header plus three data rows gives four CRLFs, since none of these rows holds a line break of
    // its own.
    EXPECT_EQ(readOrNone(csv("AdobeCSV.csv")).count("\r\n"), 4);
    EXPECT_TRUE(
        readOrNone(csv("AdobeCSV.csv")).contains("\r\n\"forest.jpg\",\"Sunset over the sea\""));

    // A run with only the other row writes all three files into its folder, each with a header and
    // one row, and Getty shows the later day.
    ASSERT_EQ(tagging::CsvWritten::Written,
              tagging::writeCsvFiles({other}, tagging::adobeCategories(), QDate(2027, 1, 2)));
    for (const char* name : {"AdobeCSV.csv", "ShutterCSV.csv", "GettyCSV.csv"})
        EXPECT_EQ(readOrNone(dir.filePath("Elsewhere/deep/CSV/") + name).count("\r\n"), 2) << name;
    EXPECT_TRUE(
        readOrNone(dir.filePath("Elsewhere/deep/CSV/GettyCSV.csv")).contains("\"2027-01-02\""));
    // The earlier run's files are still those of the earlier run.
    EXPECT_EQ(readOrNone(csv("GettyCSV.csv")).count("\"2026-12-10\""), 3);
}

// A folder of pictures received from elsewhere may hold links in the files' places: each is
// replaced by the file, and the files they lead to stay as they were.
TEST_F(CsvFiles, LinksInTheFilesPlacesAreReplacedNotFollowed) {
    // The CSV folder exists beforehand, with a link in each file's place, all pointing at one
    // ordinary file.
    ASSERT_TRUE(QDir().mkpath(photos() + "/CSV"));
    const QString victim = dir.filePath("victim.txt");
    writeFile(victim, "the user's own");
    for (const char* name : {"AdobeCSV.csv", "ShutterCSV.csv", "GettyCSV.csv"})
        ASSERT_TRUE(QFile::link(victim, csv(name)));
    ASSERT_EQ(tagging::CsvWritten::Written,
              tagging::writeCsvFiles({beach()}, tagging::adobeCategories(), kDay));
    // The linked file keeps its text, so nothing was written through the links.
    EXPECT_EQ(readOrNone(victim), "the user's own");
    for (const char* name : {"AdobeCSV.csv", "ShutterCSV.csv", "GettyCSV.csv"}) {
        // Each name is now a regular file with a header and one row.
        EXPECT_FALSE(QFileInfo(csv(name)).isSymLink()) << name;
        EXPECT_EQ(readOrNone(csv(name)).count("\r\n"), 2) << name;
    }
}

// A row added by hand has no image: the files go beside the first image of the rows, never
// into the current folder, and without any image nothing is written.
TEST_F(CsvFiles, TheFolderIsTheFirstImagesAndNoImageWritesNothing) {
    // The current directory moves into the temporary folder, so a file written relative to it
    // would show up as dir/CSV; it is set back at the end.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // A default BatchRow has an empty file name, like a row added by hand.
    const BatchRow byHand;
    BatchRow other = beach();
    other.fileName = dir.filePath("Elsewhere/forest.jpg");
    // NoRows and NoImages come back as results, not errors, and create no folder; only the third
    // case writes, beside beach.jpg, the first row with an image.
    const struct {
        const char* what;
        QList<BatchRow> rows;
        tagging::CsvWritten written;
        QString adobeFile;
    } cases[] = {
        {"no rows", {}, tagging::CsvWritten::NoRows, {}},
        {"rows without images", {byHand, byHand}, tagging::CsvWritten::NoImages, {}},
        {"a row by hand first",
         {byHand, beach(), other},
         tagging::CsvWritten::Written,
         csv("AdobeCSV.csv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty if the call throws, so an unexpected error reports its message and also
        // fails the comparison below.
        std::optional<tagging::CsvWritten> written;
        try {
            written = tagging::writeCsvFiles(c.rows, tagging::adobeCategories(), kDay);
        } catch (const errors::Error& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        EXPECT_EQ(written, c.written);
        // Neither the current folder nor the later image's folder gets a CSV folder in any case.
        EXPECT_FALSE(QFile::exists(dir.filePath("CSV")));
        EXPECT_FALSE(QFile::exists(dir.filePath("Elsewhere/CSV")));
        if (c.adobeFile.isEmpty()) {
            EXPECT_FALSE(QFile::exists(photos()));
        } else {
            // Every row is written, the one by hand with an empty name.
            EXPECT_TRUE(readOrNone(c.adobeFile)
                            .contains(kAdobeHeader + "\"\",\"\",\"\",,\r\n\"beach.jpg\""));
        }
    }
    QDir::setCurrent(before);
}

TEST_F(CsvFiles, AFileThatCannotBeWrittenStopsTheRunAndKeepsTheFilesBeforeIt) {
    // A folder where the Shutterstock file should be: Adobe is written, Getty is not.
    ASSERT_TRUE(QDir().mkpath(csv("ShutterCSV.csv")));
    try {
        tagging::writeCsvFiles({beach()}, tagging::adobeCategories(), kDay);
        ADD_FAILURE() << "no error";
    } catch (const errors::Error& e) {
        // The error message names the file that could not be written.
        EXPECT_TRUE(e.message().contains("ShutterCSV.csv")) << e.message().toStdString();
    }
    // Files are written Adobe, Shutterstock, Getty: the Adobe file before the failure stays
    // complete, and Getty after it is never started.
    EXPECT_TRUE(readOrNone(csv("AdobeCSV.csv")).startsWith(kBom + kAdobeHeader));
    EXPECT_FALSE(QFile::exists(csv("GettyCSV.csv")));
    // Hidden entries are listed too, so any temporary or partial file left by the failed write
    // would appear here.
    EXPECT_EQ(QDir(photos() + "/CSV").entryList(QDir::Files | QDir::Hidden),
              QStringList{"AdobeCSV.csv"});

    // A file where the "CSV" folder should be: not even the first file is written.
    QFile blocker(dir.filePath("Blocked/CSV"));
    // A plain file named CSV in the image's folder keeps the writer from making its folder there.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BatchRow row = beach();
    row.fileName = dir.filePath("Blocked/x.jpg");
    EXPECT_THROW(tagging::writeCsvFiles({row}, tagging::adobeCategories(), kDay), errors::Error);
}

// Python's csv module reads each file into the columns of its header.
TEST_F(CsvFiles, ACsvReaderFindsTheHeadersColumnsInEveryRow) {
    // Without python3 the test is skipped rather than failed.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    // File name, title and description carry commas, quotes and a CRLF, where a naive reader would
    // split columns wrongly; people must still match Adobe's list without regard to case.
    BatchRow tricky = {photos() + "/x, \"y\".jpg",
                       "Ti,tle",
                       "Line one\r\nline \"two\", end",
                       "a, b, c",
                       "people",
                       "Arts",
                       "Food and Drink"};
    // Three rows: the example, the tricky one and an untagged row with only a file name.
    ASSERT_EQ(tagging::CsvWritten::Written,
              tagging::writeCsvFiles({beach(), tricky, BatchRow{.fileName = photos() + "/raw.jpg"}},
                                     tagging::adobeCategories(), kDay));
    // Reads each file with the encoding the writer uses, UTF-8 with the mark stripped for two and
    // Windows-1252 for Getty, and with newline='' so a CRLF inside quotes stays in its field; all
    // rows are printed as JSON.
    const char* script = R"(
import csv, json, sys
out = []
for name, enc in (("AdobeCSV.csv", "utf-8-sig"), ("ShutterCSV.csv", "utf-8-sig"),
                  ("GettyCSV.csv", "cp1252")):
    with open(sys.argv[1] + "/" + name, newline="", encoding=enc) as f:
        out.append(list(csv.reader(f)))
print(json.dumps(out))
)";
    QProcess process;
    process.start(python, {"-c", script, photos() + "/CSV"});
    // Waits up to 60000 ms; on a nonzero exit the message carries Python's error output.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray files = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    ASSERT_EQ(files.size(), 3);
    // Each file as rows of header name -> field; every row has exactly the header's fields.
    std::vector<std::vector<QHash<QString, QString>>> parsed;
    for (const auto& file : files) {
        const QJsonArray rows = file.toArray();
        // Header plus three data rows.
        ASSERT_EQ(rows.size(), 4);
        const QJsonArray header = rows[0].toArray();
        auto& out = parsed.emplace_back();
        // Row 0 is the header; a row of the wrong length is reported and then read only as far as
        // both lengths reach.
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonArray fields = rows[r].toArray();
            EXPECT_EQ(fields.size(), header.size()) << "row " << r;
            auto& row = out.emplace_back();
            for (qsizetype i = 0; i < std::min(fields.size(), header.size()); ++i)
                row[header[i].toString()] = fields[i].toString();
        }
    }
    // In each file, index 0 is the example row, 1 the tricky one and 2 the untagged one.
    const auto &adobe = parsed[0], &shutter = parsed[1], &getty = parsed[2];
    EXPECT_EQ(adobe[1].value("Filename"), "x, \"y\".jpg");
    EXPECT_EQ(adobe[1].value("Title"), "Line one\r\nline \"two\", end");
    EXPECT_EQ(adobe[1].value("Keywords"), "a, b, c");
    // people becomes Adobe number 13.
    EXPECT_EQ(adobe[1].value("Category"), "13");
    EXPECT_EQ(adobe[1].value("Releases"), "");
    EXPECT_EQ(shutter[1].value("Categories"), "Arts,Food and Drink");
    EXPECT_EQ(shutter[1].value("Editorial"), "No");
    EXPECT_EQ(shutter[2].value("Mature Content"), "No");
    EXPECT_EQ(getty[0].value("created date"), "2026-12-10");
    EXPECT_EQ(getty[1].value("title"), "Ti,tle");
    EXPECT_EQ(getty[1].value("keywords"), "a, b, c");
    EXPECT_EQ(getty[2].value("brief code"), "");
}

}  // namespace
