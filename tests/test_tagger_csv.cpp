// "Create CSV files" on the tagger's grid; the files' formats themselves are test_csv_files'.
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "tagging/windows/window_centre.h"
#include "tests/support/batch_grid_fixture.h"
#include "tests/support/file_bytes.h"

namespace {

// Builds on BatchGridTest, whose window `w`, dialog recorder `dialogs` and `path` helper every
// test here uses. The one added helper presses the button with a real mouse click, so the button's
// enabled state and its signal wiring are part of each check.
class TaggerCsv : public BatchGridTest {
protected:
    void createCsv() { QTest::mouseClick(w->btnCreateCSV, Qt::LeftButton); }
};

// With no rows at all, the click must raise no dialog and create no CSV folder, neither under the
// test's folder (`path("CSV")`) nor relative to the process's working folder (the bare `"CSV"`).
TEST_F(TaggerCsv, AnEmptyGridWritesNothing) {
    createCsv();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(QFile::exists(path("CSV")));
    EXPECT_FALSE(QFile::exists("CSV"));
}

// Rows added with Insert have no image: the files go beside the first image of the grid, and
// a grid without any image says so and writes nothing, in the working folder neither.
TEST_F(TaggerCsv, RowsWithoutAnImageLeaveTheFolderToTheFirstImage) {
    // Insert on the grid view adds one empty row; the assert makes sure the key reached the view
    // before the CSV button is pressed.
    QTest::keyClick(w->cxTableView1, Qt::Key_Insert);
    ASSERT_EQ(rows().rowCount(), 1);
    createCsv();
    EXPECT_EQ(
        dialogs.texts("message"),
        QStringList{"No CSV files were written: no row of the batch list has an image file."});
    // `centredOnScreen` lists the texts of dialogs placed at the screen's centre; being equal to
    // the message list means this single message was shown centred.
    EXPECT_EQ(dialogs.centredOnScreen(), dialogs.texts("message"));
    EXPECT_TRUE(dialogs.texts("information").isEmpty());
    // Checked against `QDir::current()` rather than `path()`, because a file written without a
    // chosen folder would land in the working folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("CSV")));

    // The imageless row inserted above stays in the grid, so this opened picture becomes the
    // second row yet still chooses the folder.
    openImages({picture("Photos/beach.jpg", {40, 30})});
    // Cleared so the information check below sees only this click's dialogs.
    dialogs.clear();
    createCsv();
    EXPECT_EQ(dialogs.texts("information"), QStringList{"All CSVs created successfully!"});
    // The imageless row still comes first in the file, as a line with an empty quoted name, so
    // rows without an image are written even though they cannot choose the folder.
    EXPECT_TRUE(readOrNone(path("Photos/CSV/AdobeCSV.csv"))
                    .endsWith("\r\n\"\",\"\",\"\",,\r\n\"beach.jpg\",\"\",\"\",,\r\n"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("CSV")));
}

// Three pictures from two folders. All three files land in `Photos/CSV`, the folder of the first
// row, and `Elsewhere` gets nothing.
TEST_F(TaggerCsv, TheGridsRowsGoIntoTheFirstRowsFolderInGridOrder) {
    openImages({picture("Photos/beach.jpg", {40, 30}), picture("Elsewhere/raw.png", {40, 30}),
                picture("Photos/night.jpg", {40, 30})});
    // The second to seventh entries fill title, description, keywords, Adobe category and the two
    // Shutterstock categories, as the expected files below show. The lowercase "landscape" comes
    // out as 11 in the Adobe file.
    rows().writeTags(0,
                     {{},
                      "Golden beach",
                      "Sunset over the sea",
                      "sun, sea, beach",
                      "landscape",
                      "Nature",
                      "Holidays"},
                     true);
    // A name the Adobe list does not hold gets no number.
    rows().writeTags(2, {{}, "Night", "Say \"cheese\"", "club", "Nightlife", "", "Arts"}, true);

    // The date is read before each click and compared after it, so the day written into the Getty
    // file is known exactly. A run that crosses midnight repeats the click instead of comparing
    // against the wrong day.
    QDate day;
    do {
        day = QDate::currentDate();
        dialogs.clear();
        createCsv();
    } while (QDate::currentDate() != day);  // the run did not pass midnight
    // The Getty file's created-date column uses the ISO form `yyyy-MM-dd`, for example 2024-03-05.
    const QByteArray date = day.toString("yyyy-MM-dd").toLatin1();

    EXPECT_EQ(dialogs.texts("information"), QStringList{"All CSVs created successfully!"});
    // The success message is placed at the point `tagging::informationPointAt` computes for this
    // window.
    EXPECT_EQ(dialogs.lastInformationAt, tagging::informationPointAt(w));
    // The Adobe and Shutterstock files start with a UTF-8 byte order mark and end each line with
    // CRLF. Text fields are quoted, with inner quotes doubled, while the Adobe category number and
    // the empty Releases field stay bare.
    EXPECT_EQ(readOrNone(path("Photos/CSV/AdobeCSV.csv")),
              "\xEF\xBB\xBF"
              "Filename,Title,Keywords,Category,Releases\r\n"
              "\"beach.jpg\",\"Sunset over the sea\",\"sun, sea, beach\",11,\r\n"
              "\"raw.png\",\"\",\"\",,\r\n"
              "\"night.jpg\",\"Say \"\"cheese\"\"\",\"club\",,\r\n");
    // Shutterstock joins the two categories into one quoted field. Row 2's empty first category
    // drops out, leaving just "Arts", and the three flags are always No here.
    EXPECT_EQ(readOrNone(path("Photos/CSV/ShutterCSV.csv")),
              "\xEF\xBB\xBF"
              "Filename,Description,Keywords,Categories,Illustration,Mature Content,Editorial\r\n"
              "\"beach.jpg\",\"Sunset over the sea\",\"sun, sea, beach\",\"Nature,Holidays\","
              "No,No,No\r\n"
              "\"raw.png\",\"\",\"\",\"\",No,No,No\r\n"
              "\"night.jpg\",\"Say \"\"cheese\"\"\",\"club\",\"Arts\",No,No,No\r\n");
    // The Getty file has no byte order mark, and every row carries the day's date, even `raw.png`,
    // which has no tags. Its title column takes the grid's title, which the other two files leave
    // out.
    EXPECT_EQ(readOrNone(path("Photos/CSV/GettyCSV.csv")),
              "file name,created date,description,country,brief code,title,keywords\r\n"
              "\"beach.jpg\",\"" +
                  date +
                  "\",\"Sunset over the sea\",\"\",\"\",\"Golden beach\",\"sun, sea, beach\"\r\n"
                  "\"raw.png\",\"" +
                  date +
                  "\",\"\",\"\",\"\",\"\",\"\"\r\n"
                  "\"night.jpg\",\"" +
                  date + "\",\"Say \"\"cheese\"\"\",\"\",\"\",\"Night\",\"club\"\r\n");
    // The folder of `raw.png` gets no CSV folder of its own.
    EXPECT_FALSE(QFile::exists(path("Elsewhere/CSV")));
    // Nothing of the grid or the fields changes.
    EXPECT_EQ(rows().rowCount(), 3);
    // Row 1's title cell still holds no value at all, so writing the files does not store empty
    // strings back into untagged rows.
    EXPECT_FALSE(rows().cell(1, Col::colTitle).has_value());
}

// A folder named `ShutterCSV.csv` stands where that file must go, so opening it for writing fails.
TEST_F(TaggerCsv, AFileThatCannotBeWrittenIsReportedInsteadOfTheSuccess) {
    openImages({picture("Photos/beach.jpg", {40, 30})});
    // Made after `openImages` and before the click, so the CSV folder already exists and only that
    // one file is blocked.
    ASSERT_TRUE(QDir().mkpath(path("Photos/CSV/ShutterCSV.csv")));
    dialogs.clear();
    createCsv();
    // Exactly one error, naming the file. The Adobe file, written before it, exists and the Getty
    // file, after it, does not, so writing stops at the first failure and the success message is
    // not shown.
    ASSERT_EQ(dialogs.texts("error").size(), 1u);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("ShutterCSV.csv"));
    EXPECT_TRUE(dialogs.texts("information").isEmpty());
    EXPECT_TRUE(QFile::exists(path("Photos/CSV/AdobeCSV.csv")));
    EXPECT_FALSE(QFile::exists(path("Photos/CSV/GettyCSV.csv")));
}

}  // namespace
