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

class ThumbnailPoolProbe;

namespace tagging {

// The grid's thumbnails of a list of picture files, made on worker threads and handed back
// strictly in file order on the owner's thread (which must run an event loop).
//
// Memory stays bounded whatever the files: a worker decodes one picture at a time, at most
// window() files ahead of the caller, under a share of the decoding budget; a picture over the
// share is decoded again under the whole budget, one at a time in the process. The decodes of
// every pool count together, those a destroyed pool left to finish included.
//
// The first failure is the last result. Cancelling stops every decode at its next read or
// row; one that cannot be interrupted is left to finish off the owner's thread.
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
    // (0: as many thumbnails of the size as fit in a few megabytes, and at least twice the
    // workers and one). make may still run after the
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

    // The result of the next file in order when it is ready; nothing while it is still being
    // made, and for good once every result is taken, a failure was taken, or after cancel().
    std::optional<Result> takeNext();
    // Every result was taken, a failure was taken, or the pool was cancelled.
    bool atEnd() const;
    // Stops handing out files and drops every result not yet taken; takeNext() gives
    // nothing from here on. No decode begins from here on, and those under way give up.
    void cancel();

    // Waits until the workers that destroyed pools left in the middle of a picture have ended,
    // and joins their threads. The application object's end does it, before the libraries the
    // decoders use go away (without an application object the destructor waits for them);
    // those that have ended by then are joined whenever a pool is made or destroyed.
    static void joinReleasedWorkers();

signals:
    // The next result in order is ready for takeNext(). Emitted on the owner's thread, again
    // after each takeNext() that leaves the next result ready, so taking one result per signal
    // misses none.
    void resultReady();

private:
    friend class ::ThumbnailPoolProbe;  // tests read the workers' and the window's counts

    // What the workers share with the pool; it lives on with a worker that the destroyed pool
    // left to finish its picture.
    struct State;
    // What the pools of the process share: the decodes under way in all of them, and the
    // workers that destroyed pools left to finish their picture.
    struct Process;
    // Emits resultReady() when the next result is still ready (posted by the workers).
    void announceReady();

    // The window, the finished results not yet taken and the most there have been at once,
    // workers waiting for the caller, decodes begun (one decoded again under the whole budget
    // counts twice), workers waiting for the whole budget or for a place among the decodes
    // of the process, and workers still running.
    struct Counts {
        int window, held, peakHeld, waiting, started, waitingWhole, waitingPlace, running;
    };
    Counts counts() const;

    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_workers;
    static inline std::atomic<int> s_live{0};  // worker threads of every pool still running
};

}  // namespace tagging
