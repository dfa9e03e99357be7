// The grid's thumbnails made on worker threads: handed back in file order, the first failure
// ending the list with the decoder's own message, memory bounded also across pools, every
// thread ended on cancel and destruction, a decode that cannot stop left to finish off the
// owner's thread. Real picture files made in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "platform/errors/errors.h"
#include "platform/image/decode_error.h"
#include "platform/image/image.h"
#include "platform/image/jpeg.h"
#include "tagging/batch_grid_model.h"
#include "tagging/thumbnail.h"
#include "tagging/thumbnail_pool.h"
#include "tests/support/crafted_pictures.h"
#include "tests/support/decode_budget.h"
#include "tests/support/file_bytes.h"
#include "tests/support/thumbnail_pool_probe.h"

namespace {

using tagging::ThumbnailPool;

ThumbnailPoolProbe::Counts of(const ThumbnailPool& pool) {
    return ThumbnailPoolProbe::counts(pool);
}

// Long enough for a slow machine under the sanitizers; reached only when a test fails.
constexpr int kPatienceMs = 60'000;

// A smooth picture of its own colour, so that every file's thumbnail differs.
QImage picture(int width, int height, int shade) {
    QImage img(width, height, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(shade % 256, 40, 200));
    g.setColorAt(1, QColor(30, (shade * 7) % 256, 90));
    p.fillRect(img.rect(), g);
    return img;
}

// What the single-threaded path gives for a file: its thumbnail, or its error's message.
ThumbnailPool::Result expectedFor(const QString& file) {
    ThumbnailPool::Result r;
    try {
        r.thumbnail = tagging::LoadThumbnailBitmap(file, 128);
    } catch (const std::exception& e) {
        r.failed = true;
        r.error = QString::fromStdString(e.what());
    }
    return r;
}

// Takes one result per resultReady signal, as a window adding a row per signal would, until
// the pool is at its end.
std::vector<ThumbnailPool::Result> takeAllBySignal(ThumbnailPool& pool) {
    std::vector<ThumbnailPool::Result> taken;
    const QMetaObject::Connection c =
        QObject::connect(&pool, &ThumbnailPool::resultReady, &pool, [&] {
            if (auto r = pool.takeNext()) taken.push_back(std::move(*r));
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return pool.atEnd(); }, kPatienceMs));
    QObject::disconnect(c);
    return taken;
}

void expectSame(const std::vector<ThumbnailPool::Result>& taken, const QStringList& files) {
    ASSERT_EQ(taken.size(), size_t(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const ThumbnailPool::Result want = expectedFor(files[i]);
        EXPECT_EQ(taken[size_t(i)].failed, want.failed);
        EXPECT_EQ(taken[size_t(i)].error, want.error);
        EXPECT_EQ(taken[size_t(i)].thumbnail, want.thumbnail);
    }
}

QImage thumbnailOf128(const QString& file) {
    return tagging::LoadThumbnailBitmap(file, 128);
}

// Workers that are all waiting for the caller, or all gone.
bool settled(const ThumbnailPool& pool, int workers) {
    return of(pool).waiting == workers || of(pool).running == 0;
}

class ThumbnailPoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        // A PNG is decoded whole before it is scaled: far slower than the small JPEGs.
        large = dir->filePath("large.png");
        ASSERT_TRUE(picture(3000, 2000, 1).save(large));
        for (int i = 0; i < 24; ++i) {
            small << dir->filePath(QStringLiteral("small-%1.jpg").arg(i));
            writeFile(small.back(), image::jpeg::encode(picture(150 + 3 * i, 100 + i, 10 * i), 90));
        }
    }
    // A repeated run sets the suite up again: nothing of the last run's folder stays.
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
        large.clear();
        small.clear();
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString large;
    static inline QStringList small;
};

TEST_F(ThumbnailPoolTest, ResultsComeInFileOrderAsTheSingleThreadedPathMakesThem) {
    // The large picture first: the small ones after it finish first on the other workers.
    const QStringList files = QStringList{large} + small + QStringList{large} + small.mid(0, 4);
    ThumbnailPool pool(files, 128, 4);
    expectSame(takeAllBySignal(pool), files);
    EXPECT_FALSE(pool.takeNext().has_value());
}

// Pictures that need more than a worker's share of the decoding budget are still made, as
// the single-threaded path makes them; one over the whole budget fails with its message.
TEST_F(ThumbnailPoolTest, PicturesOverAWorkersShareOfTheBudgetAreMadeAsAlone) {
    const WholeDecodeBudget budget(image::kDecodeBudgetFloor);
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << dir->filePath(QStringLiteral("screen-%1.gif").arg(i));
        writeFile(files.back(), crafted::gifWithScreen(6500, 6000));  // 156 MB to decode
    }
    files << small.mid(0, 3);
    const QString tooLarge = dir->filePath("too-large.gif");
    writeFile(tooLarge, crafted::gifWithScreen(12000, 12000));  // 576 MB
    files << tooLarge;
    ThumbnailPool pool(files, 128, 4);
    const std::vector<ThumbnailPool::Result> taken = takeAllBySignal(pool);
    expectSame(taken, files);
    ASSERT_EQ(taken.size(), size_t(files.size()));
    EXPECT_FALSE(taken[0].failed);
    EXPECT_TRUE(taken.back().failed);
}

TEST_F(ThumbnailPoolTest, AFailureIsTheLastResultWithTheDecodersMessage) {
    const QByteArray good = readAll(small[0]);
    const std::pair<const char*, QByteArray> damaged[] = {
        {"cut.jpg", good.left(good.size() / 2)},
        {"notes.jpg", "These are my notes, not a picture.\n"},
        {"empty.png", QByteArray()},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const QString bad = dir->filePath(QString::fromLatin1(name));
        writeFile(bad, bytes);
        const QStringList files = small.mid(0, 3) + QStringList{bad} + small.mid(3);
        ThumbnailPool pool(files, 128, 3);
        const std::vector<ThumbnailPool::Result> taken = takeAllBySignal(pool);
        expectSame(taken, files.mid(0, 4));
        ASSERT_EQ(taken.size(), 4u);
        EXPECT_TRUE(taken.back().failed);
        EXPECT_TRUE(taken.back().thumbnail.isNull());
        EXPECT_FALSE(taken.back().error.isEmpty());
        // The files after it are dropped, also those whose thumbnails are made by now.
        EXPECT_TRUE(QTest::qWaitFor([&] { return of(pool).running == 0; }, kPatienceMs));
        EXPECT_FALSE(pool.takeNext().has_value());
        EXPECT_EQ(of(pool).held, 0);
    }
    const QString missing = dir->filePath("missing.jpg");
    ThumbnailPool pool({missing, small[0]}, 128, 2);
    expectSame(takeAllBySignal(pool), {missing});
}

TEST_F(ThumbnailPoolTest, NoFileIsStartedMoreThanTheWindowAheadOfTheCaller) {
    const int workers = 2;
    ThumbnailPool pool(small, 128, thumbnailOf128, workers, 2 * workers + 1);
    ASSERT_EQ(of(pool).window, 2 * workers + 1);
    ASSERT_GT(small.size(), 3 * of(pool).window);

    // Nothing taken: the workers fill the window and wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(pool, workers); }, kPatienceMs));
    EXPECT_EQ(of(pool).waiting, workers);
    EXPECT_EQ(of(pool).held, of(pool).window);

    // A slow caller: one result at a time, taken once the workers have filled the window
    // again (or made the last files).
    std::vector<ThumbnailPool::Result> taken;
    while (!pool.atEnd()) {
        const int rest = int(small.size() - taken.size());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return of(pool).held >= std::min(of(pool).window, rest) && settled(pool, workers);
            },
            kPatienceMs));
        ASSERT_LE(of(pool).held, of(pool).window);
        std::optional<ThumbnailPool::Result> r = pool.takeNext();
        ASSERT_TRUE(r.has_value());
        taken.push_back(std::move(*r));
    }
    EXPECT_EQ(of(pool).peakHeld, of(pool).window);
    expectSame(taken, small);
}

TEST_F(ThumbnailPoolTest, CancelAndDestructionEndEveryWorkerThread) {
    const QStringList busy(12, large);
    {
        // Cancelled while the workers decode: nothing more is handed back or signalled.
        ThumbnailPool pool(busy, 128, 4);
        int emitted = 0;
        QObject::connect(&pool, &ThumbnailPool::resultReady, &pool, [&] { ++emitted; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return of(pool).held > 0; }, kPatienceMs));
        pool.cancel();
        emitted = 0;
        EXPECT_TRUE(pool.atEnd());
        EXPECT_EQ(of(pool).held, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return of(pool).running == 0; }, kPatienceMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(emitted, 0);
        EXPECT_FALSE(pool.takeNext().has_value());
    }
    {
        // Destroyed while every worker is in the middle of a picture: they give it up at its
        // next row, off this thread, and are joined afterwards.
        ThumbnailPool pool(busy, 128, 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return of(pool).held > 0; }, kPatienceMs));
    }
    ThumbnailPool::joinReleasedWorkers();
    EXPECT_EQ(ThumbnailPoolProbe::liveWorkerThreads(), 0);
    {
        // Destroyed while the workers wait for the caller to take results: they end and are
        // joined before the destructor returns.
        ThumbnailPool pool(small, 128, thumbnailOf128, 2, 5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return of(pool).waiting == 2; }, kPatienceMs));
    }
    EXPECT_EQ(ThumbnailPoolProbe::liveWorkerThreads(), 0);
}

TEST_F(ThumbnailPoolTest, OneFileAndNoFiles) {
    ThumbnailPool one({small[5]}, 128, 8);
    EXPECT_GE(of(one).window, 3);  // one worker for one file
    EXPECT_LE(of(one).running, 1);
    expectSame(takeAllBySignal(one), {small[5]});

    ThumbnailPool none({}, 128);
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(of(none).running, 0);
    EXPECT_FALSE(none.takeNext().has_value());
}

// A stand-in decoder for the files named "slow...": it holds its worker until the test lets
// it go or the pool asks its decodes to stop (then it gives up, as a real decode does), and
// says which of the two it saw. Files named "stubborn..." are held until the test lets them
// go whatever the stop, as Qt's fill of a GIF's canvas holds its worker. Other files are
// decoded for real. Files whose name holds "deep" need more than a worker's share of the
// budget: under the share the stand-in refuses them as a real decode would, under the whole
// budget it holds its worker.
class HeldDecodes {
public:
    ThumbnailPool::Maker maker() {
        return [this](const QString& file) {
            const QString name = QFileInfo(file).fileName();
            const bool stubborn = name.startsWith("stubborn");
            if (name.contains("deep") && image::decodeBudget() < image::wholeDecodeBudget())
                throw image::OverBudget("over a worker's share");
            if (!stubborn && !name.startsWith("slow") && !name.startsWith("deep"))
                return tagging::LoadThumbnailBitmap(file, 128);
            ++held;
            // The longest a stand-in holds on: reached only when a test fails.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!released && (stubborn || !image::stopRequested()) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!stubborn && image::stopRequested()) {
                ++sawStop;
                throw image::Stopped();
            }
            ++finished;
            return QImage(8, 8, QImage::Format_RGB888);
        };
    }
    std::atomic<int> held{0};
    std::atomic<int> sawStop{0};
    std::atomic<int> finished{0};
    std::atomic<bool> released{false};
};

// Copies a small picture under each name into the test's folder.
QStringList copiesNamed(const QTemporaryDir& dir, const QString& from, const QStringList& names) {
    QStringList files;
    for (const QString& name : names) {
        files << dir.filePath(name);
        writeFile(files.back(), readAll(from));
    }
    return files;
}

// A slow picture next in line holds no other worker: the rest of the files are all made while
// it is decoded, although the caller takes no result before it.
TEST_F(ThumbnailPoolTest, ASlowPictureNextInLineLeavesTheOtherWorkersBusy) {
    HeldDecodes decodes;
    const QString slow = dir->filePath("slow.jpg");
    writeFile(slow, readAll(small[0]));
    QStringList files{small[0], slow};
    for (int i = 0; i < 3; ++i) files += small;
    ThumbnailPool pool(files, 128, decodes.maker(), 2, 0);
    EXPECT_GE(of(pool).window, files.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodes.held == 1; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return of(pool).held == files.size() - 1; }, kPatienceMs));
    EXPECT_EQ(of(pool).started, files.size());
    decodes.released = true;
    const std::vector<ThumbnailPool::Result> taken = takeAllBySignal(pool);
    EXPECT_EQ(taken.size(), size_t(files.size()));
}

// After a stop, no decode begins, also not one waiting for its turn under the whole budget,
// and the one under way is asked to give up.
TEST_F(ThumbnailPoolTest, AfterAStopNoDecodeBeginsAndTheOneUnderWayGivesUp) {
    const QStringList files =
        QStringList{small[0]} +
        copiesNamed(*dir, small[0],
                    {"deep-0.jpg", "deep-1.jpg", "deep-2.jpg", "deep-3.jpg", "deep-4.jpg"});
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "cancelled");
        HeldDecodes decodes;
        const auto joined = errors::finally([] { ThumbnailPool::joinReleasedWorkers(); });
        int started = 0;
        {
            ThumbnailPool pool(files, 128, decodes.maker(), 4, 0);
            // One worker decodes under the whole budget, the three others wait for their turn.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return decodes.held == 1 && of(pool).waitingWhole == 3; }, kPatienceMs));
            started = of(pool).started;
            if (!destroyed) {
                pool.cancel();
                ASSERT_TRUE(QTest::qWaitFor([&] { return of(pool).running == 0; }, kPatienceMs));
                EXPECT_EQ(of(pool).started, started);
            }
        }
        // The destructor does not wait: the decode gives up off this thread.
        ThumbnailPool::joinReleasedWorkers();
        EXPECT_EQ(decodes.held, 1);
        EXPECT_EQ(decodes.sawStop, 1);
        EXPECT_EQ(ThumbnailPoolProbe::liveWorkerThreads(), 0);
    }
}

// A decode that cannot be interrupted does not hold the owner's thread: destroying the pool
// returns while it is still under way, and its thread is joined once it has ended.
TEST_F(ThumbnailPoolTest, DestroyingThePoolLeavesADecodeThatCannotStopToFinishElsewhere) {
    HeldDecodes decodes;
    const auto letGo = errors::finally([&] {
        decodes.released = true;
        ThumbnailPool::joinReleasedWorkers();
    });
    const QStringList files =
        QStringList{small[0]} + copiesNamed(*dir, small[0], {"stubborn-0.jpg", "stubborn-1.jpg"});
    {
        ThumbnailPool pool(files, 128, decodes.maker(), 2, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return decodes.held == 2; }, kPatienceMs));
    }
    EXPECT_EQ(decodes.finished, 0);
    EXPECT_EQ(ThumbnailPoolProbe::liveWorkerThreads(), 2);
    decodes.released = true;
    ThumbnailPool::joinReleasedWorkers();
    EXPECT_EQ(decodes.finished, 2);
    EXPECT_EQ(ThumbnailPoolProbe::liveWorkerThreads(), 0);
}

// Decodes that a destroyed pool left to finish still count: a pool made after it begins no
// decode while they take every core, and none under the whole budget while the left one holds
// it, until they have ended.
TEST_F(ThumbnailPoolTest, DecodesLeftToFinishStillCountAgainstANewPoolsBudget) {
    const int cores = std::max(1, QThread::idealThreadCount());
    QStringList stubborn;
    for (int i = 0; i < cores; ++i) stubborn << QStringLiteral("stubborn-%1.jpg").arg(i);
    struct Case {
        const char* name;
        QStringList left;      // the first pool's files: its workers end up held
        int leftHeld;          // decodes held when it is destroyed, one a worker
        QStringList next;      // the second pool's files
        int startedWhileHeld;  // the second pool's decodes begun meanwhile
        bool waitsForWhole;    // ... waiting for the whole budget, else for a place
    };
    const Case cases[] = {
        {"decodes under a share on every core",
         QStringList{small[0]} + copiesNamed(*dir, small[0], stubborn), cores, small.mid(1, 3), 0,
         false},
        {"a decode under the whole budget", copiesNamed(*dir, small[0], {"stubborn-deep.jpg"}), 1,
         copiesNamed(*dir, small[0], {"deep-next.jpg"}) + small.mid(1, 2), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldDecodes left;
        HeldDecodes next;
        next.released = true;
        const auto letGo = errors::finally([&] {
            left.released = true;
            ThumbnailPool::joinReleasedWorkers();
        });
        {
            ThumbnailPool pool(c.left, 128, left.maker(), c.leftHeld, 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return left.held == c.leftHeld; }, kPatienceMs));
        }
        ThumbnailPool pool(c.next, 128, next.maker(), 2, 0);
        const auto waiting = [&] {
            return c.waitsForWhole ? of(pool).waitingWhole : of(pool).waitingPlace;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return waiting() == 1 || of(pool).started > c.startedWhileHeld; }, kPatienceMs));
        EXPECT_EQ(of(pool).started, c.startedWhileHeld);
        EXPECT_EQ(left.finished, 0);
        left.released = true;
        const std::vector<ThumbnailPool::Result> taken = takeAllBySignal(pool);
        // The new pool goes on once one place is free: the other left decodes may still be
        // on their way out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return left.finished == c.leftHeld; }, kPatienceMs));
        ASSERT_EQ(taken.size(), size_t(c.next.size()));
        for (const ThumbnailPool::Result& r : taken)
            EXPECT_FALSE(r.failed) << r.error.toStdString();
    }
}

// Rows added right after a stopped adding wait for the decodes it left to finish with the
// window's events running, the first row's wait too: an event lets those decodes go here.
TEST_F(ThumbnailPoolTest, TheFirstRowIsAwaitedWithTheWindowsEventsRunning) {
    const int cores = std::max(1, QThread::idealThreadCount());
    QStringList stubborn;
    for (int i = 0; i < cores; ++i) stubborn << QStringLiteral("stubborn-%1.jpg").arg(i);
    HeldDecodes left;
    const auto letGo = errors::finally([&] {
        left.released = true;
        ThumbnailPool::joinReleasedWorkers();
    });
    {
        ThumbnailPool pool(QStringList{small[0]} + copiesNamed(*dir, small[0], stubborn), 128,
                           left.maker(), cores, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return left.held == cores; }, kPatienceMs));
    }
    QObject context;
    bool eventRan = false;
    QTimer::singleShot(0, &context, [&] {
        eventRan = true;
        left.released = true;
    });
    BatchGridModel rows;
    bool ranBeforeFirstRow = false;
    EXPECT_TRUE(tagging::addImageRowsWhile(rows, small.mid(0, 2), 128,
                                           [&](int done, int) {
                                               if (done == 1) ranBeforeFirstRow = eventRan;
                                           },
                                           {}));
    EXPECT_TRUE(ranBeforeFirstRow);
    EXPECT_EQ(rows.rowCount(), 2);
}

}  // namespace
