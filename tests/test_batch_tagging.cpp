// "Batch Tagging" and the double-click re-tag through the real window, against a Gemini-like
// server of the test's own: which rows get a request, what the status line says, how a batch
// ends, and that a reply only ever lands in the row its picture came from.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/cloudai/cloudai.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "records/main_state.h"
#include "tests/support/batch_grid_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/loopback_server.h"

namespace {

using Reply = LoopbackServer::Reply;

const QString kStopped = QStringLiteral("Batch tagging stopped by user.");
const QString kLimit = QStringLiteral("Error 429: Free Tier API Limit reached. Try again later.");

Reply tags(const QString& title, int delayMs = 60) {
    return Reply::gemini("{\"title\": \"" + title + "\", \"description\": \"About " + title +
                         "\", \"keywords\": [\"" + title.toLower() + "\", \"tag\"]}")
        .delayed(delayMs);
}

class BatchTagging : public BatchGridTest {
protected:
    void SetUp() override {
        BatchGridTest::SetUp();
        cloudai::setBaseAddressForTests(server.base());
    }
    void TearDown() override {
        BatchGridTest::TearDown();
        cloudai::setBaseAddressForTests({});
    }

    // n rows, each for a picture of its own: "p0.jpg", "p1.jpg", ...
    QStringList addRows(int n) {
        QStringList files;
        for (int i = 0; i < n; ++i)
            files << picture(QStringLiteral("photos/p%1.jpg").arg(i), {64, 48},
                             QColor::fromHsv(i * 50, 200, 200));
        openImages(files);
        EXPECT_EQ(rows().rowCount(), n);
        return files;
    }
    void giveKeywords(int row, const QString& keywords, const QString& title = "kept") {
        rows().writeTags(row, {{}, title, "kept", keywords, "", "", ""}, true);
    }

    // Runs action once, from inside whatever loop is processing events at the time (the
    // batch's waits among them), as soon as when() holds.
    void once(std::function<bool()> when, std::function<void()> action) {
        auto* timer = new QTimer(w);
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, w, [timer, when, action] {
            if (!when()) return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }
    // Every text the status line shows from now on, each once in a row.
    void logStatus() {
        auto* timer = new QTimer(w);
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, w, [this] {
            const QString now = status();
            if (statuses.isEmpty() || statuses.last() != now) statuses << now;
        });
        timer->start();
    }

    // "Batch Tagging": the click returns when the batch is over.
    void batch() { QTest::mouseClick(w->btnBatchTagging, Qt::LeftButton); }
    static bool idle() {
        return !TaggerProbe::session().requestInFlight() && frmTaggerPro->ProgressBar1->isHidden();
    }
    QString status() const { return w->dxStatusBar1->panelText(0); }
    // Title and keywords of a row, a cell never written as the empty text.
    static QString tagsOf(int row) {
        const BatchRow texts = rows().texts(row);
        return texts.title + " / " + texts.keywords;
    }
    void fillEditFields() {
        w->edtTitle->setText("typed");
        w->memKeywords->setPlainText("typed");
        w->AdobeCategory->setCurrentIndex(2);
        w->ShutterCategory1->setCurrentIndex(3);
    }
    bool editFieldsEmpty() const {
        return w->edtTitle->text().isEmpty() && w->memDescription->toPlainText().isEmpty() &&
               w->memKeywords->toPlainText().isEmpty() && w->AdobeCategory->currentIndex() == -1 &&
               w->ShutterCategory1->currentIndex() == -1 &&
               w->ShutterCategory2->currentIndex() == -1;
    }
    // No row waits for a reply: "AI Tagging" now fills the edit fields, and no row.
    void expectTheNextReplyFillsNoRow() {
        QStringList before;
        for (int row = 0; row < rows().rowCount(); ++row) before << tagsOf(row);
        server.queue(tags("Loose", 0));
        QTest::mouseClick(w->cxButton5, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
        EXPECT_EQ(w->edtTitle->text(), "Loose");
        QStringList after;
        for (int row = 0; row < rows().rowCount(); ++row) after << tagsOf(row);
        EXPECT_EQ(after, before);
    }
    bool idleButtons() const {
        return w->btnBatchTagging->text() == "Batch Tagging" && w->btnBatchTagging->isEnabled() &&
               w->btnLoadImages->isEnabled() && w->cxButton4->isEnabled() &&
               w->cxButton5->isEnabled() && w->btnCreateCSV->isEnabled();
    }

    LoopbackServer server;
    QStringList statuses;
};

TEST_F(BatchTagging, NothingToTagOnlyClearsTheEditFields) {
    // An empty grid: the status line stays as it is.
    fillEditFields();
    w->dxStatusBar1->setPanelText(0, "before");
    batch();
    EXPECT_TRUE(editFieldsEmpty());
    EXPECT_EQ(status(), "before");

    // Rows that all have keywords, whatever their other cells hold.
    addRows(2);
    giveKeywords(0, "sea", "");
    giveKeywords(1, "sun");
    fillEditFields();
    batch();
    EXPECT_TRUE(editFieldsEmpty());
    EXPECT_EQ(status(), "No empty rows found.");
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(idleButtons());
}

TEST_F(BatchTagging, EveryRowWithoutKeywordsIsTaggedInTurn) {
    addRows(5);
    giveKeywords(1, "sea", "");
    giveKeywords(2, " \t\r\n ");  // blanks and line breaks only: no keywords
    giveKeywords(3, "sun");
    for (const char* title : {"First", "Second", "Third"}) server.queue(tags(title));
    bool lockedWhileRunning = false;
    once([this] { return server.requestCount() == 1; },
         [this, &lockedWhileRunning] {
             lockedWhileRunning =
                 w->btnBatchTagging->text() == "Cancel" && w->btnBatchTagging->isEnabled() &&
                 !w->btnLoadImages->isEnabled() && !w->cxButton4->isEnabled() &&
                 !w->cxButton5->isEnabled() && TaggerProbe::session().batchProcessing();
         });
    logStatus();
    fillEditFields();
    batch();

    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(tagsOf(0), "First / first, tag");
    EXPECT_EQ(tagsOf(1), " / sea");
    EXPECT_EQ(tagsOf(2), "Second / second, tag");
    EXPECT_EQ(tagsOf(3), "kept / sun");
    EXPECT_EQ(tagsOf(4), "Third / third, tag");
    EXPECT_EQ(text(4, Col::colDescription), "About Third");
    // The batch leaves the edit fields alone.
    EXPECT_TRUE(editFieldsEmpty());
    EXPECT_TRUE(statuses.contains("Processing 1 of 3..."));
    EXPECT_TRUE(statuses.contains("Processing 2 of 3..."));
    EXPECT_TRUE(statuses.contains("Processing 3 of 3..."));
    EXPECT_EQ(status(), "Ready...");
    EXPECT_TRUE(idleButtons());
    EXPECT_FALSE(TaggerProbe::session().batchProcessing());
    expectTheNextReplyFillsNoRow();

    // Every row has keywords now; "Clear tags" makes each one a row to tag again.
    batch();
    EXPECT_EQ(status(), "No empty rows found.");
    dialogs.answers.push_back(dialogs::Answer::Yes);
    w->Cleartags1->trigger();
    for (const char* title : {"A", "B", "C", "D", "E"}) server.queue(tags(title, 0));
    batch();
    EXPECT_EQ(server.requestCount(), 9);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(text(row, Col::colTitle), QString(QChar('A' + row))) << row;
}

TEST_F(BatchTagging, FailedRequestsAndMissingPicturesDoNotStopTheBatch) {
    const QStringList files = addRows(6);
    QFile::remove(files[0]);  // deleted after it was added
    QFile damaged(files[2]);  // no longer a picture
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a picture");
    damaged.close();
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    server.queue(Reply::geminiError(500));
    server.queue(tags("Fourth"));
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    batch();

    // Rows 1, 3, 4 and 5 were sent; the others, and those that failed, keep empty cells.
    EXPECT_EQ(server.requestCount(), 4);
    for (const int row : {0, 1, 2, 3, 5}) EXPECT_EQ(tagsOf(row), " / ") << row;
    EXPECT_EQ(tagsOf(4), "Fourth / fourth, tag");
    // The last reply was the service's limit: its text stays in view.
    EXPECT_EQ(status(), kLimit);
    EXPECT_TRUE(idleButtons());
    EXPECT_EQ(Form1->state().AICounter(), 1);

    // A row without its file after the limit: the limit still shows at the end.
    QFile::remove(files[5]);
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    batch();
    EXPECT_EQ(server.requestCount(), 6);
    EXPECT_EQ(status(), kLimit);

    // A limit on an earlier row only, then a reply: "Ready...".
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    server.queue(tags("Second"));
    batch();
    EXPECT_EQ(server.requestCount(), 8);
    EXPECT_EQ(tagsOf(1), " / ");
    EXPECT_EQ(tagsOf(3), "Second / second, tag");
    EXPECT_EQ(status(), "Ready...");
}

TEST_F(BatchTagging, CancelEndsTheBatchAtOnceAndTheLateReplyFillsTheFields) {
    addRows(3);
    server.queue(tags("Late", 400));
    QString stopping;
    bool disabled = false;
    once([&] { return server.requestCount() == 1; },
         [&] {
             QTest::mouseClick(w->btnBatchTagging, Qt::LeftButton);
             stopping = status();
             disabled = !w->btnBatchTagging->isEnabled();
         });
    batch();

    // Over before the reply came.
    EXPECT_FALSE(idle());
    EXPECT_EQ(stopping, "Stopping... Waiting for current request to finish.");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(status(), kStopped);
    EXPECT_EQ(w->btnBatchTagging->text(), "Batch Tagging");
    EXPECT_FALSE(TaggerProbe::session().batchProcessing());

    // The reply of the stopped batch is a single tagging's: the fields, not the row.
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(w->edtTitle->text(), "Late");
    EXPECT_EQ(status(), "Tagging Complete.");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(tagsOf(row), " / ") << row;
    EXPECT_TRUE(idleButtons());
}

// Closing the window only hides it: the batch goes on to its end behind it, and the window
// shown again meanwhile shows where the batch stands.
TEST_F(BatchTagging, ClosingTheWindowLeavesTheBatchRunning) {
    addRows(3);
    for (const char* title : {"First", "Second", "Third"}) server.queue(tags(title, 200));
    once([this] { return server.requestCount() == 1; }, [this] { w->close(); });
    QString statusBefore, statusShown, caption;
    bool indicatorAsRequest = false, stillRunning = false;
    once([this] { return server.requestCount() == 2; },
         [&] {
             stillRunning = TaggerProbe::session().batchRunning() && w->isHidden();
             statusBefore = status();
             showTagger();
             statusShown = status();
             caption = w->btnBatchTagging->text();
             indicatorAsRequest =
                 w->ProgressBar1->isVisible() == TaggerProbe::session().requestInFlight();
         });
    batch();

    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(statusBefore.startsWith("Processing ") || statusBefore == "Ready ...")
        << statusBefore.toStdString();
    EXPECT_EQ(statusShown, statusBefore);
    EXPECT_EQ(caption, "Cancel");
    EXPECT_TRUE(indicatorAsRequest);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(tagsOf(0), "First / first, tag");
    EXPECT_EQ(tagsOf(1), "Second / second, tag");
    EXPECT_EQ(tagsOf(2), "Third / third, tag");
    EXPECT_EQ(status(), "Ready...");
    EXPECT_TRUE(idleButtons());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(BatchTagging, RowsRemovedWhileTheBatchRunsAreNeverWritten) {
    addRows(3);
    server.queue(tags("Gone", 300));
    dialogs.answers.push_back(dialogs::Answer::Yes);
    once([this] { return server.requestCount() == 1; },
         [this] { QTest::mouseClick(w->btnClearList, Qt::LeftButton); });
    batch();
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(status(), "Ready...");
    EXPECT_TRUE(idleButtons());

    // Rows added afterwards are untouched by the earlier request.
    addRows(2);
    EXPECT_EQ(tagsOf(0), " / ");
    EXPECT_EQ(tagsOf(1), " / ");
}

// A reply that names one category as both Shutterstock categories, a name no item holds: the
// boxes show it once, in the primary, whatever they showed before; the row keeps the reply's
// names, and neither the summary nor the Shutterstock file carries the category twice.
TEST_F(BatchTagging, OneCategoryNamedTwiceIsShownAndWrittenOnce) {
    addRows(1);
    const Reply twice = Reply::gemini(
        "{\"title\": \"Club\", \"description\": \"A club\", \"keywords\": [\"club\"], "
        "\"shutterstock_category_1\": \"Nightlife\", \"shutterstock_category_2\": \"Nightlife\"}");
    const auto shutterLine = [this] {
        dialogs.clear();
        QTest::mouseClick(w->btnCreateCSV, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts("information"), QStringList{"All CSVs created successfully!"});
        return readOrNone(path("photos/CSV/ShutterCSV.csv")).split('\n').value(1);
    };
    const auto summaryCount = [](const char* line) {
        return Form1->CreateCard->cxRichEdit2->toPlainText().count(QString::fromUtf8(line));
    };

    // The row re-tagged with a double-click.
    server.queue(twice);
    QWidget* viewport = w->cxTableView1->viewport();
    const QModelIndex cell = rows().index(0, Col::colTitle);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w->cxTableView1->visualRect(cell).center());
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(text(0, Col::colShutter1), "Nightlife");
    EXPECT_EQ(text(0, Col::colShutter2), "Nightlife");
    EXPECT_EQ(w->ShutterCategory1->currentText(), "Nightlife");
    EXPECT_EQ(w->ShutterCategory2->currentText(), "");
    EXPECT_EQ(shutterLine(), "\"p0.jpg\",\"A club\",\"club\",\"Nightlife\",No,No,No\r");
    w->cxTableView1->focusRow(0);
    w->Copyrowdatatobatchsummary1->trigger();
    EXPECT_EQ(summaryCount("Shutterstock Primary: Nightlife"), 1);
    EXPECT_EQ(summaryCount("Shutterstock Secondary"), 0);

    // Reviewed, the row shows both of its names (the rule rests while a row is loaded); the
    // next reply's names replace them, the primary keeping the category.
    review(0);
    EXPECT_EQ(w->ShutterCategory2->currentText(), "Nightlife");
    server.queue(twice);
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(w->ShutterCategory1->currentText(), "Nightlife");
    EXPECT_EQ(w->ShutterCategory2->currentText(), "");
    QTest::mouseClick(w->btnUpdateGirdRow, Qt::LeftButton);
    EXPECT_EQ(text(0, Col::colShutter2), "");
    EXPECT_EQ(shutterLine(), "\"p0.jpg\",\"A club\",\"club\",\"Nightlife\",No,No,No\r");
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    EXPECT_EQ(summaryCount("Shutterstock Primary: Nightlife"), 2);
    EXPECT_EQ(summaryCount("Shutterstock Secondary"), 0);
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
}

TEST_F(BatchTagging, ADoubleClickTagsThatRowAndTheEditFieldsAgain) {
    const QStringList files = addRows(3);
    rows().writeTags(1, {{}, "Old", "old", "old, words", "animal", "Nature", "Clubbing"}, true);
    const auto doubleClick = [this](int row) {
        QWidget* viewport = w->cxTableView1->viewport();
        const QModelIndex cell = w->cxTableView1->model()->index(row, Col::colTitle);
        QTest::mouseDClick(viewport, Qt::LeftButton, {},
                           w->cxTableView1->visualRect(cell).center());
    };

    // A row with keywords is tagged again: its texts come first, the reply then fills both.
    server.queue(tags("Fresh", 300));
    doubleClick(1);
    EXPECT_EQ(w->edtTitle->text(), "Old");
    EXPECT_EQ(w->AdobeCategory->currentText(), "Animals");  // the first item holding it
    EXPECT_EQ(w->ShutterCategory2->currentText(), "Clubbing");
    EXPECT_EQ(w->ShutterCategory2->count(), 26);
    EXPECT_EQ(status(), "Analyzing: p1.jpg...");
    // Meanwhile a double-click on another row starts nothing.
    doubleClick(0);
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(tagsOf(1), "Fresh / fresh, tag");
    EXPECT_EQ(tagsOf(0), " / ");
    EXPECT_EQ(w->edtTitle->text(), "Fresh");
    EXPECT_EQ(status(), "Tagging Complete.");
    expectTheNextReplyFillsNoRow();

    // A row whose file is gone: empty fields and no request.
    QFile::remove(files[2]);
    fillEditFields();
    doubleClick(2);
    EXPECT_TRUE(editFieldsEmpty());
    EXPECT_TRUE(idle());
    EXPECT_EQ(server.requestCount(), 2);
    expectTheNextReplyFillsNoRow();
}

}  // namespace
