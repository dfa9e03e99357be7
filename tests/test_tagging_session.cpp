// The tagger's session alone, without a window, against a Gemini-like server of the test's
// own: which rows a batch sends, what the status line says, how a batch ends when it is stopped
// or meets the service's limit, where a late reply goes, how one row is tagged again, and that
// an error of a handler of the client's events is shown while the events go on.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/cloudai/cloudai.h"
#include "platform/errors/guard.h"
#include "records/main_state.h"
#include "tagging/batch_grid_model.h"
#include "tagging/tagging_session.h"
#include "tests/support/loopback_server.h"
#include "tests/support/qt_print.h"
#include "tests/support/session_probe.h"

namespace {

using Reply = LoopbackServer::Reply;

Reply tags(const QString& title, int delayMs = 40) {
    return Reply::gemini("{\"title\": \"" + title + "\", \"description\": \"About " + title +
                         "\", \"keywords\": [\"" + title.toLower() + "\", \"tag\"]}")
        .delayed(delayMs);
}

// The window's controls as a test sets them.
struct Controls : TaggingSession::Controls {
    QString prompt() const override { return QStringLiteral("Describe the picture."); }
    double temperature() const override { return 0.77; }
    int uploadSizeLimit() const override { return 1024; }
    bool gettyAgency() const override {
        if (agencyUnreadable) throw errors::Error(QStringLiteral("The agency cannot be read."));
        return false;
    }
    bool detectCategories() const override { return true; }
    bool previewHoldsPicture() const override { return preview; }
    QByteArray previewPicture() const override { return {}; }

    bool preview = false;  // the preview shows the picture prepared last
    bool agencyUnreadable = false;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.filePath("tmp").toUtf8());
        QDir().mkpath(folder.filePath("tmp"));
        cloudai::setBaseAddressForTests(server.base());
        errors::setReporter([this](const QString& message) { shownErrors << message; });
        state.setAPIKey("test-key");
        ASSERT_TRUE(session.setUpClient());
        QObject::connect(&session, &TaggingSession::statusText, &session,
                         [this](const QString& text) { statuses << text; });
        QObject::connect(&session, &TaggingSession::fieldsProposed, &session,
                         [this](const BatchRow& row, bool) { proposed << row.title; });
        QObject::connect(&session, &TaggingSession::batchStarted, &session,
                         [this] { events << "started"; });
        QObject::connect(&session, &TaggingSession::batchEnded, &session,
                         [this] { events << "ended"; });
        QObject::connect(&session, &TaggingSession::previewShown, &session,
                         [this](const QImage& picture) { controls.preview = !picture.isNull(); });
        QObject::connect(&session, &TaggingSession::noPictureToTag, &session,
                         [this] { events << "no picture"; });
        QObject::connect(&session, &TaggingSession::requestButtonsEnabled, &session,
                         [this](bool enabled) { buttonsEnabled << enabled; });
    }
    void TearDown() override {
        // No reply of this test reaches the next one.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !session.requestInFlight(); }, 5000));
        cloudai::setBaseAddressForTests({});
        errors::setReporter({});
        EXPECT_TRUE(shownErrors.isEmpty()) << shownErrors.join('\n').toStdString();
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    // n rows, each for a picture file of its own.
    void addRows(int n) {
        for (int i = 0; i < n; ++i) {
            const QString file = folder.filePath(QStringLiteral("p%1.jpg").arg(i));
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 50, 200, 200));
            ASSERT_TRUE(picture.save(file));
            const int row = rows().appendRow();
            rows().setImage(row, QPixmap(), file);
        }
    }
    void giveKeywords(int row, const QString& keywords) {
        rows().writeTags(row, {{}, "kept", "kept", keywords, "", "", ""}, true);
    }
    BatchGridModel& rows() { return session.rows(); }
    QString titleOf(int row) { return rows().texts(row).title; }
    QStringList titles() {
        QStringList all;
        for (int row = 0; row < rows().rowCount(); ++row) all << titleOf(row);
        return all;
    }
    // "AI Tagging" for the picture prepared last, and the wait for its reply.
    void tagPreview() {
        session.tagPreview();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !session.requestInFlight(); }, 5000));
    }
    // No row waits for a reply: the next one fills the edit fields, and no row.
    void expectTheNextReplyFillsNoRow() {
        const QStringList before = titles();
        proposed.clear();
        server.queue(tags("Loose"));
        tagPreview();
        EXPECT_EQ(proposed, QStringList({"Loose"}));
        EXPECT_EQ(titles(), before);
    }
    // Runs action from inside the batch's waits once when() holds.
    void once(std::function<bool()> when, std::function<void()> action) {
        auto* timer = new QTimer(&session);
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, &session, [timer, when, action] {
            if (!when()) return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }

    QTemporaryDir folder;
    LoopbackServer server;
    Controls controls;
    MainState state;
    TaggingSession session{controls, state};
    QStringList statuses;
    QStringList proposed;
    QStringList events;
    QStringList shownErrors;
    QList<bool> buttonsEnabled;

private:
    QByteArray m_oldTemp;
};

TEST_F(SessionTest, EmptyRowsAreTaggedInTurnAndTheBatchEndsReady) {
    addRows(4);
    giveKeywords(1, "sea");
    giveKeywords(2, " \t\r\n ");  // blanks only: no keywords
    for (const char* title : {"First", "Second", "Third"}) server.queue(tags(title));

    session.batchTaggingClicked();

    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(QStringList({titleOf(0), titleOf(1), titleOf(2), titleOf(3)}),
              QStringList({"First", "kept", "Second", "Third"}));
    EXPECT_EQ(events, QStringList({"started", "ended"}));
    EXPECT_TRUE(statuses.contains("Processing 1 of 3..."));
    EXPECT_TRUE(statuses.contains("Processing 3 of 3..."));
    EXPECT_EQ(statuses.last(), "Ready...");
    EXPECT_TRUE(proposed.isEmpty());  // a batch's replies fill only their rows
    EXPECT_EQ(state.AICounter(), 3);
    EXPECT_FALSE(session.batchRunning());

    // Nothing left to tag.
    statuses.clear();
    session.batchTaggingClicked();
    EXPECT_EQ(statuses, QStringList({"No empty rows found."}));
    EXPECT_EQ(server.requestCount(), 3);
    expectTheNextReplyFillsNoRow();
}

TEST_F(SessionTest, ARowWhoseFileIsGoneIsPassedOver) {
    addRows(3);
    ASSERT_TRUE(QFile::remove(rows().texts(1).fileName));
    for (const char* title : {"First", "Third"}) server.queue(tags(title));

    session.batchTaggingClicked();

    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(QStringList({titleOf(0), titleOf(1), titleOf(2)}),
              QStringList({"First", "", "Third"}));
    EXPECT_FALSE(rows().cell(1, BatchGridModel::colKeywords).has_value());
    EXPECT_EQ(statuses.last(), "Ready...");
}

TEST_F(SessionTest, TheLimitOfTheServiceStaysInViewOnlyWhenTheLastReplyMetIt) {
    const QString limit =
        QStringLiteral("Error 429: Free Tier API Limit reached. Try again later.");
    // A 429 on an earlier row does not stop the batch.
    addRows(3);
    server.queue(tags("First"));
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    server.queue(tags("Third"));
    session.batchTaggingClicked();
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(QStringList({titleOf(0), titleOf(1), titleOf(2)}),
              QStringList({"First", "", "Third"}));
    EXPECT_TRUE(statuses.contains(limit));
    EXPECT_EQ(statuses.last(), "Ready...");

    // The last reply of the batch: its text stays.
    statuses.clear();
    server.queue(Reply::geminiError(429, "RESOURCE_EXHAUSTED"));
    session.batchTaggingClicked();
    EXPECT_EQ(server.requestCount(), 4);
    EXPECT_EQ(statuses.last(), limit);
}

TEST_F(SessionTest, AStopEndsTheBatchAtOnceAndTheLateReplyFillsNoRow) {
    addRows(3);
    server.queue(tags("Late", 400));
    once([this] { return session.requestInFlight(); },
         [this] { session.batchTaggingClicked(); });  // "Cancel"

    session.batchTaggingClicked();

    // Over before the reply came.
    EXPECT_TRUE(session.requestInFlight());
    EXPECT_EQ(events, QStringList({"started", "ended"}));
    EXPECT_TRUE(statuses.contains("Stopping... Waiting for current request to finish."));
    EXPECT_EQ(statuses.last(), "Batch tagging stopped by user.");

    // The late reply goes to the edit fields, not to the row it was asked for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.requestInFlight(); }, 5000));
    EXPECT_EQ(proposed, QStringList({"Late"}));
    EXPECT_EQ(statuses.last(), "Tagging Complete.");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(titleOf(row), "") << row;
    EXPECT_EQ(server.requestCount(), 1);
}

// A reply that trickles in never ends by itself: the request's limit ends it with status 0,
// the batch goes on with the next row, and the request left in flight by "Cancel" ends too,
// so that the next batch does not wait for it for ever.
TEST_F(SessionTest, ATricklingReplyEndsAtTheRequestsLimit) {
    const QString timeout =
        "Error 0: Connection timeout or Google Free Tier service overloaded. Try again later.";
    TaggingSessionProbe::client(session).setTotalTimeout(1000);
    addRows(2);
    // Should a batch wait regardless, the test stops it itself.
    QElapsedTimer watch;
    watch.start();
    once([watch] { return watch.elapsed() > 15000; },
         [this] { session.batchTaggingClicked(); });  // "Cancel"

    server.queue(Reply::trickled(100));
    server.queue(tags("Second"));
    session.batchTaggingClicked();
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(statuses.contains(timeout));
    EXPECT_EQ(QStringList({titleOf(0), titleOf(1)}), QStringList({"", "Second"}));
    EXPECT_EQ(statuses.last(), "Ready...");

    // "Cancel" while row 0 trickles again: the batch ends at once, its request at its limit.
    server.queue(Reply::trickled(100));
    once([this] { return session.requestInFlight(); },
         [this] { session.batchTaggingClicked(); });  // "Cancel"
    session.batchTaggingClicked();
    EXPECT_EQ(statuses.last(), "Batch tagging stopped by user.");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.requestInFlight(); }, 15000));
    EXPECT_EQ(statuses.last(), timeout);
    EXPECT_TRUE(proposed.isEmpty());

    // The next batch is not held up.
    server.queue(tags("Again"));
    session.batchTaggingClicked();
    EXPECT_EQ(titleOf(0), "Again");
    EXPECT_EQ(server.requestCount(), 4);
}

// A double-click's re-tag: the row's own texts go to the fields first, then its picture is
// sent and the reply fills the row and the fields; meanwhile no other row is taken.
TEST_F(SessionTest, ARowTaggedAgainShowsItsTextsThenTakesTheReply) {
    QList<bool> withCategories;
    QObject::connect(&session, &TaggingSession::fieldsProposed, &session,
                     [&](const BatchRow&, bool categories) { withCategories << categories; });
    addRows(4);
    giveKeywords(1, "old, words");

    // Nothing prepared yet: "AI Tagging" has no picture to send.
    session.tagPreview();
    EXPECT_EQ(events, QStringList({"no picture"}));
    EXPECT_EQ(server.requestCount(), 0);
    // A new session has no row waiting for a reply.
    session.prepareImage(rows().texts(0).fileName);
    expectTheNextReplyFillsNoRow();
    proposed.clear();
    withCategories.clear();

    server.queue(tags("Fresh", 300));
    ASSERT_TRUE(session.canRetagRow());
    session.retagRow(1);
    EXPECT_EQ(proposed, QStringList({"kept"}));
    EXPECT_EQ(withCategories, QList<bool>({true}));
    EXPECT_EQ(statuses.last(), "Analyzing: p1.jpg...");
    EXPECT_FALSE(session.canRetagRow());
    session.retagRow(0);  // taken: nothing
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.requestInFlight(); }, 5000));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(titles(), QStringList({"", "Fresh", "", ""}));
    EXPECT_EQ(proposed, QStringList({"kept", "Fresh"}));
    EXPECT_EQ(statuses.last(), "Tagging Complete.");
    expectTheNextReplyFillsNoRow();

    // A row whose file is gone gets nothing; one whose picture cannot be prepared gets no
    // request and waits for none.
    ASSERT_TRUE(QFile::remove(rows().texts(2).fileName));
    QFile damaged(rows().texts(3).fileName);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a picture");
    damaged.close();
    proposed.clear();
    events.clear();
    session.retagRow(2);
    EXPECT_TRUE(proposed.isEmpty());
    session.retagRow(3);
    EXPECT_EQ(proposed, QStringList({""}));
    EXPECT_TRUE(statuses.last().startsWith("Skip: p3.jpg (")) << statuses.last().toStdString();
    EXPECT_EQ(events, QStringList({"no picture"}));
    EXPECT_FALSE(session.requestInFlight());
    EXPECT_EQ(server.requestCount(), 3);
    session.prepareImage(rows().texts(0).fileName);
    expectTheNextReplyFillsNoRow();
}

// The client's events run under the guard: an error that escapes one of their handlers is
// shown by the default exception handler, and the events after it still come.
TEST_F(SessionTest, AnErrorOfAnEventsHandlerIsShownAndTheEventsGoOn) {
    addRows(1);
    server.queue(tags("Lost"));
    controls.agencyUnreadable = true;  // the reply handler fails on it
    session.retagRow(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.requestInFlight(); }, 5000));
    EXPECT_EQ(shownErrors, QStringList({"The agency cannot be read."}));
    shownErrors.clear();
    // The exchange was counted before the failure (request complete), and the event after it
    // (all requests complete) enabled the buttons once more.
    EXPECT_EQ(state.AICounter(), 1);
    EXPECT_EQ(buttonsEnabled, QList<bool>({false, true, true}));
    EXPECT_EQ(titleOf(0), "");

    // The row was released all the same.
    controls.agencyUnreadable = false;
    expectTheNextReplyFillsNoRow();
    EXPECT_EQ(state.AICounter(), 2);
}

}  // namespace
