#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tagging {

// The grid's thumbnails of a list of picture files (LoadThumbnailBitmap), made on worker
// threads ahead of the caller and handed back strictly in file order, so that rows are still
// added one after the other on the caller's thread while the decoding uses every core.
//
// The first file is made before any other starts, so that the first row comes as soon as
// one picture can be made. Memory stays bounded whatever the number of files: a worker
// decodes one picture at a time, and no file is started more than window() places beyond the
// next one the caller takes; a worker that is that far ahead waits until the caller takes
// results. The window holds finished thumbnails of a few kilobytes each, so it is wide: a
// slow picture next in line does not leave the other workers idle. A worker's decode takes
// at most a share of the decoding budget; a picture that needs more is decoded again under
// the whole budget, by one worker at a time, so that the decodes together stay within about
// workers x share + one whole budget.
//
// The decodes of every pool in the process are counted together, also those that a stopped
// pool left to finish: a worker begins a decode only while fewer than its pool's workers (and
// at least one a core) are under way in the process, and one decode at a time takes the whole
// budget. A new pool made right after a stop waits for the decodes still finishing rather than
// adding its own to them, so that the decodes together stay within that bound across pools.
//
// Once cancelled (cancel(), the destructor), no decode begins any more, also not one that
// waited for its turn, and a decode under way gives up at its next read or row
// (image::setStopOfThisThread). Some decoders cannot be interrupted (Qt's fill of a GIF's
// canvas, its WebP reader): the destructor does not wait for them. A worker still in the middle
// of a picture is left to finish it off the owner's thread, its result dropped, and its thread
// is joined later (joinReleasedWorkers), so the owner's thread is free again at once.
//
// Made, used and destroyed on one thread with an event loop (the owner's); the thumbnails are
// QImages, made into pixmaps there. The first failure is the last result: once the caller has
// taken it, the files after it are dropped, as the adding of rows ends there.
class ThumbnailPool : public QObject {
    Q_OBJECT
public:
    // One file's result: the thumbnail, or the message of the error that decoding it threw
    // (what the application's default handler shows for it).
    struct Result {
        QImage thumbnail;  // null when failed
        QString error;
        bool failed = false;
    };

    // Makes the thumbnail of a file, or throws; LoadThumbnailBitmap by default.
    using Maker = std::function<QImage(const QString& file)>;

    // Starts making the thumbnails of files, each fitting a size x size square, on that many
    // worker threads (0: one per core), never more threads than files. Throws
    // std::system_error when not even one thread can be started.
    ThumbnailPool(QStringList files, int size, int workers = 0, QObject* parent = nullptr);
    // The same with make in place of LoadThumbnailBitmap and a window of that many results
    // (0: the default for thumbnails of the size, see window()). make may still run after the
    // pool is destroyed, for a picture left to finish: what it uses must live until
    // joinReleasedWorkers() (or the application object's end).
    ThumbnailPool(QStringList files, int size, Maker make, int workers, int window,
                  QObject* parent = nullptr);
    // Cancels and returns without waiting for a decode under way: the workers that are not in
    // the middle of a picture end and are joined here, the others are left to finish their
    // picture (or give it up at its next read or row) and are joined later.
    ~ThumbnailPool() override;
    ThumbnailPool(const ThumbnailPool&) = delete;
    ThumbnailPool& operator=(const ThumbnailPool&) = delete;

    int count() const;
    // How many files may be held, made or being made at once: by default as many thumbnails
    // of the size as fit in a few megabytes, and at least twice the workers and one.
    int window() const;

    // The result of the next file in order when it is ready; nothing while it is still being
    // made, and for good once every result is taken, a failure was taken, or after cancel().
    std::optional<Result> takeNext();
    // The same, waiting without events until the next result is there (or the pool is at
    // its end).
    std::optional<Result> waitForNext();
    // Every result was taken, a failure was taken, or the pool was cancelled.
    bool atEnd() const;
    // Stops handing out files and drops every result not yet taken; takeNext() gives
    // nothing from here on. No decode begins from here on, and those under way give up.
    void cancel();

    // Worker threads of this pool still running, and of every pool in the process (those that
    // destroyed pools left to finish their picture included).
    int runningWorkers() const;
    static int liveWorkerThreads() { return s_live.load(); }
    // Waits until the workers that destroyed pools left in the middle of a picture have ended,
    // and joins their threads. The application object's end does it, before the libraries the
    // decoders use go away (without an application object the destructor waits for them);
    // those that have ended by then are joined whenever a pool is made or destroyed.
    static void joinReleasedWorkers();
    // Finished results not yet taken, and the most there have been at once; workers waiting
    // for the caller to take results. For tests and benchmarks.
    int heldResults() const;
    int peakHeldResults() const;
    int waitingWorkers() const;
    // Decodes begun (a picture decoded again under the whole budget counts twice), workers
    // waiting for their turn to decode under the whole budget, and workers waiting for a place
    // among the decodes under way in the process. For tests.
    int decodesStarted() const;
    int waitingForWholeBudget() const;
    int waitingForDecodePlace() const;

signals:
    // The next result in order is ready for takeNext(). Emitted on the owner's thread, again
    // after each takeNext() that leaves the next result ready, so taking one result per signal
    // misses none.
    void resultReady();

private:
    // What the workers share with the pool; it lives on with a worker that the destroyed pool
    // left to finish its picture.
    struct State;
    // What the pools of the process share: the decodes under way in all of them, and the
    // workers that destroyed pools left to finish their picture.
    struct Process;
    // Emits resultReady() when the next result is still ready (posted by the workers).
    void announceReady();

    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_workers;
    static inline std::atomic<int> s_live{0};
};

}  // namespace tagging
