// "Export to RTF" on the Create card and "Export Record" in the grid popup: guards, the
// "Keywords" folder, the save dialog, the file as written, and the failures it reports.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "app/form1.h"
#include "platform/rtf/rtf.h"
#include "platform/widgets/dbrichedit.h"
#include "platform/widgets/edits.h"
#include "records/main_state.h"
#include "records/windows/createcard.h"
#include "records/windows/searchcard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_fixture.h"
#include "tests/support/small_tmpfs.h"

namespace {

// Every failed export is reported with this prefix, followed by the writer's reason, as checked
// below against "Unable to write to ..." messages.
const QString kSaveError = QStringLiteral("An error occurred while saving the file: ");

// The RTF that test records keep as their stored summary: the text goes into a plain document, and
// rtf::write turns it into bytes that can go straight into the database.
QByteArray summaryRtf(const QString& text) {
    QTextDocument document;
    document.setPlainText(text);
    return rtf::write(document);
}

// "-" marks a colour that is not set at all, so an unset colour never compares equal to an
// explicit one; set colours appear as "#rrggbb".
QString colourName(const QBrush& brush) {
    return brush.style() == Qt::NoBrush ? QStringLiteral("-") : brush.color().name();
}

// The text and background colour of every character, one "text/background" entry per run
// of equal colours with its length; paragraphs are separated by '|'.
QStringList colours(const QTextDocument& document) {
    // Equal colours are counted as runs, not fragments, so two documents with the same colours
    // compare equal however their fragments are split.
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) out << "|";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QString entry =
                colourName(format.foreground()) + '/' + colourName(format.background());
            const int length = it.fragment().length();
            // Colour names contain no space, so section 1 of the last entry is its count. For
            // example, "#ff0000/#ffff00 3" followed by a 2-character fragment of the same colours
            // becomes "#ff0000/#ffff00 5".
            if (!out.isEmpty() && out.last().startsWith(entry + ' ')) {
                out.last() =
                    entry + ' ' + QString::number(out.last().section(' ', 1).toInt() + length);
            } else {
                out << entry + ' ' + QString::number(length);
            }
        }
    }
    return out;
}

// What a reader of the exported file sees.
QTextDocument* opened(const QString& path, QObject* parent) {
    // The document is owned by the parent and freed with it, so callers never delete it; in these
    // tests it lives as long as Form1.
    auto* document = new QTextDocument(parent);
    rtf::read(readAll(path), document);
    return document;
}

// Empty input is false, since it does not end in CRLF. "a\r\nb\n" fails because of its final bare
// '\n', and "a\rb\r\n" fails at the lone '\r'.
bool everyLineEndsInCrLf(const QByteArray& bytes) {
    if (!bytes.endsWith("\r\n")) return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    return true;
}

class Export : public ProgramFixture {
protected:
    // The dialog log is cleared last, so anything shown while the program starts never counts in
    // the expectations.
    void start(const std::vector<TestRecord>& records = {}) {
        makeDatabase("DB/KeywordsDB.db", records);
        startProgram();
        Form1->showCreateCard();
        dialogs.clear();
    }

    void exportSummary(const QString& answer) {
        // The answer is queued before the click, because the save dialog opens inside the click
        // handler and takes it from there. An empty answer acts as Cancel.
        dialogs.saveAnswers.push_back(answer);
        QTest::mouseClick(control<QPushButton>("ExportBtn"), Qt::LeftButton);
    }
    void exportRecord(const QString& answer) {
        dialogs.saveAnswers.push_back(answer);
        Form1->SearchCard->ExportRecord->trigger();
    }
    // The Create card's editor that holds the batch summary.
    static TcxRichEdit* summary() { return Form1->CreateCard->cxRichEdit2; }
    // An export into the "Keywords" folder.
    QString target(const QString& name = QStringLiteral("summary.rtf")) const {
        return path("Keywords/" + name);
    }
};

TEST_F(Export, GuardsRefuseAnEmptySummaryAndAnEmptyResult) {
    // Both guards are triggered with nothing to export. They report in the order they ran, and
    // neither opens a save dialog nor creates the "Keywords" folder.
    start();
    QTest::mouseClick(control<QPushButton>("ExportBtn"), Qt::LeftButton);
    Form1->SearchCard->ExportRecordClick();
    EXPECT_EQ(dialogs.texts("message"),
              QStringList({"No Batch summary data for export!", "No records for export!"}));
    EXPECT_EQ(dialogs.centredOnScreen(), dialogs.texts("message"));
    EXPECT_TRUE(dialogs.texts("save").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("Keywords")));

    EXPECT_EQ(control<QPushButton>("ExportBtn")->text(), "Export to RTF");
    EXPECT_EQ(control<QPushButton>("ExportBtn")->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(Form1->SearchCard->ExportRecord->text(), "Export Record");
}

TEST_F(Export, DialogStartsInTheKeywordsFolderMadeWhenMissingAndCancelWritesNothing) {
    start();
    summary()->setPlainText("text");
    // The empty answer cancels the dialog. The folder is still created before the dialog opens,
    // and nothing is written into it.
    exportSummary({});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const dialogs::FileRequest& request = dialogs.shown[0].request;
    EXPECT_EQ(request.filter, "RTF File|*.rtf");
    EXPECT_EQ(request.defaultSuffix, "rtf");
    EXPECT_EQ(QDir(request.initialDir), QDir(path("Keywords")));
    EXPECT_FALSE(request.overwritePrompt);
    EXPECT_TRUE(QFileInfo(path("Keywords")).isDir());
    EXPECT_TRUE(QDir(path("Keywords")).isEmpty());
    EXPECT_EQ(dialogs.shown[0].kind, "save");  // nothing else was shown

    // A "Keywords" that cannot be made as a folder is not reported either.
    ASSERT_TRUE(QDir(path("Keywords")).removeRecursively());
    QFile file(path("Keywords"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dialogs.clear();
    exportSummary(path("elsewhere.rtf"));
    EXPECT_EQ(dialogs.texts("save").size(), 1);
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    EXPECT_TRUE(readAll(path("elsewhere.rtf")).startsWith("{\\rtf1"));
}

TEST_F(Export, SummaryOpensWithTheColoursAndMarksOfTheScreen) {
    start();
    Form1->state().setAnnotationFontColor(255);  // red
    Form1->state().setAnnotationFontStyle("Bold");
    Form1->state().setAnnotationFontSize(10);
    Form1->CreateCard->cxTextEdit1->setText("Sunset");
    Form1->CreateCard->cxMemo1->setPlainText("Golden sun over the sea");
    Form1->CreateCard->cxRichEdit1->setPlainText("sun, sea");
    QTest::mouseClick(control<QPushButton>("AddBtn"), Qt::LeftButton);
    // The description in the annotation style, then every "sun" marked in yellow.
    QTextCursor description(summary()->document()->findBlockByNumber(2));
    description.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    summary()->setTextCursor(description);
    QTest::mouseClick(control<QToolButton>("StyleBtn"), Qt::LeftButton);
    control<TcxTextEdit>("SearchEdit2")->setText("sun");
    QTest::keyClick(control<TcxTextEdit>("SearchEdit2"), Qt::Key_Return);
    const QStringList onScreen = colours(*summary()->document());
    // Both kinds of mark must be on screen before export: red on yellow inside the description,
    // and yellow with no text colour elsewhere. Otherwise the comparison after reading back would
    // prove nothing.
    ASSERT_TRUE(onScreen.join(' ').contains("#ff0000/#ffff00")) << onScreen.join(' ').toStdString();
    ASSERT_TRUE(onScreen.join(' ').contains("-/#ffff00"));

    exportSummary(target());
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    const QByteArray bytes = readAll(target());
    EXPECT_TRUE(everyLineEndsInCrLf(bytes));
    // The highlight must be written as an RTF highlight control word, not only as a colour that
    // reads back the same.
    EXPECT_TRUE(bytes.contains("\\highlight01")) << bytes.constData();
    QTextDocument* reader = opened(target(), Form1);
    EXPECT_EQ(reader->toPlainText(), summary()->toPlainText());
    EXPECT_EQ(colours(*reader), onScreen);
}

TEST_F(Export, RecordExportCarriesTheMarksTheRecordViewShows) {
    start({{"Nature", "Beach", "sand", summaryRtf("Sunny beach\nbeach sand")},
           {"Nature", "Lake", "water", summaryRtf("Calm lake")}});
    Form1->showSearchCard();
    auto* view = control<TcxDBRichEdit>("cxDBRichEdit1");
    control<TcxTextEdit>("cxTextEdit7")->setText("beach");
    QTest::keyClick(control<TcxTextEdit>("cxTextEdit7"), Qt::Key_Return);
    const QStringList onScreen = colours(*view->document());
    ASSERT_EQ(view->toPlainText(), "Sunny beach\nbeach sand");
    // "/#ffff00 5" is one run of the five marked characters of "beach".
    ASSERT_TRUE(onScreen.join(' ').contains("/#ffff00 5")) << onScreen.join(' ').toStdString();

    exportRecord(target("marked.rtf"));
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    EXPECT_TRUE(everyLineEndsInCrLf(readAll(target("marked.rtf"))));
    QTextDocument* marked = opened(target("marked.rtf"), Form1);
    EXPECT_EQ(marked->toPlainText(), view->toPlainText());
    EXPECT_EQ(colours(*marked), onScreen);

    // After a change of record the stored summary goes out without marks.
    control<QPushButton>("SelectAllBtn")->click();
    auto* grid = control<QTableView>("cxGrid1");
    grid->setCurrentIndex(grid->model()->index(1, 1));
    ASSERT_EQ(view->toPlainText(), "Calm lake");
    exportRecord(target("plain.rtf"));
    QTextDocument* plain = opened(target("plain.rtf"), Form1);
    EXPECT_EQ(plain->toPlainText(), "Calm lake");
    EXPECT_FALSE(colours(*plain).join(' ').contains("#ffff00"));
}

TEST_F(Export, ASummaryOfALineBreakOrBlanksExportsAndASecondExportReplacesTheFile) {
    start();
    // A line break alone, blanks alone, and ordinary text are each exported to the same file, and
    // each must read back exactly as typed.
    for (const QString& text :
         {QStringLiteral("\n"), QStringLiteral("   "), QStringLiteral("new")}) {
        SCOPED_TRACE(text.toStdString());
        summary()->setPlainText(text);
        exportSummary(target());
        EXPECT_TRUE(dialogs.texts("message").isEmpty());
        EXPECT_TRUE(everyLineEndsInCrLf(readAll(target())));
        EXPECT_EQ(opened(target(), Form1)->toPlainText(), text);
    }
    // Replaced whole, nothing left beside it.
    EXPECT_EQ(QDir(path("Keywords")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"summary.rtf"});
}

// A file chosen in the save dialog is the user's own: a link there is written through by both
// exports, and the link stays.
TEST_F(Export, AChosenFileThatIsALinkIsWrittenThrough) {
    start({{"Nature", "Beach", "sand", summaryRtf("Sunny beach")}});
    summary()->setPlainText("batch");
    QTemporaryDir elsewhere;
    const QString shared = elsewhere.filePath("shared.rtf");
    writeFile(shared, "an older export");
    QDir().mkpath(path("Keywords"));
    // The link sits in "Keywords" and points at a file outside it, so writing through the link
    // changes the file it leads to, not the link.
    ASSERT_TRUE(QFile::link(shared, target("linked.rtf")));
    exportSummary(target("linked.rtf"));
    EXPECT_TRUE(QFileInfo(target("linked.rtf")).isSymLink());
    EXPECT_EQ(opened(shared, Form1)->toPlainText(), "batch");
    Form1->showSearchCard();
    exportRecord(target("linked.rtf"));
    EXPECT_TRUE(QFileInfo(target("linked.rtf")).isSymLink());
    EXPECT_EQ(opened(shared, Form1)->toPlainText(), "Sunny beach");
    EXPECT_TRUE(dialogs.texts("message").isEmpty()) << dialogs.allTexts().join('|').toStdString();
    // Both folders are checked, to show that neither export left a temporary file or a replacement
    // beside the link or its target.
    EXPECT_EQ(QDir(path("Keywords")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"linked.rtf"});
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"shared.rtf"});
}

TEST_F(Export, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    start({{"Nature", "Beach", "sand", summaryRtf("Sunny beach")}});
    summary()->setPlainText("batch");

    // The chosen folder is a file.
    QDir().mkpath(path("Keywords"));
    QFile blocker(path("Keywords/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    exportSummary(path("Keywords/blocker/summary.rtf"));
    Form1->showSearchCard();
    exportRecord(path("Keywords/blocker/record.rtf"));
    const QStringList messages = dialogs.texts("message");
    ASSERT_EQ(messages.size(), 2);
    // Each failure message, like the guards' messages, is shown centred on the screen.
    EXPECT_EQ(dialogs.centredOnScreen(), messages);
    for (const QString& message : messages) {
        EXPECT_TRUE(
            message.startsWith(kSaveError + "Unable to write to " + path("Keywords/blocker/")))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith("Not a directory")) << message.toStdString();
    }

    // A full disk: the file there before stays whole.
    SmallTmpfs disk;
    // The full-disk case needs a small tmpfs mount; where one cannot be made, the test is skipped
    // rather than failed.
    if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs: " << disk.why().toStdString();
    const QString file = disk.path() + "/summary.rtf";
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old export");
    old.close();
    disk.fill();
    dialogs.clear();
    Form1->showCreateCard();
    // A summary of 4096 characters gives the export enough bytes that they cannot all fit on the
    // filled disk.
    summary()->setPlainText(QString(4096, 'x'));
    exportSummary(file);
    ASSERT_EQ(dialogs.texts("message").size(), 1);
    EXPECT_TRUE(dialogs.texts("message")[0].startsWith(kSaveError + "Unable to write to "))
        << dialogs.texts("message")[0].toStdString();
    // The failed write left the earlier file unchanged.
    EXPECT_EQ(readAll(file), "old export");
    disk.removeFiller();
    // Once the filler is gone, only the original file remains, showing that the failed export
    // removed its partial temporary file.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"summary.rtf"});
}

}  // namespace
