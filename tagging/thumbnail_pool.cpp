#include "tagging/thumbnail_pool.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QThread>

#include "platform/errors/errors.h"
#include "platform/image/decode_error.h"
#include "platform/image/image.h"
#include "platform/image/resample.h"
#include "tagging/thumbnail.h"

namespace tagging {
namespace {

// What one worker's decode may take; a picture that needs more is decoded again under the
// whole budget, by one worker of the process at a time, so that the decodes together stay
// near workers x kWorkerBudget + image::wholeDecodeBudget() whatever the files.
constexpr qint64 kWorkerBudget = qint64(128) << 20;

// The finished thumbnails the window may hold: a few megabytes whatever the size.
constexpr qint64 kWindowBytes = qint64(16) << 20;

}  // namespace

struct ThumbnailPool::State {
    // Where a worker is: a worker in the middle of a picture when its pool is destroyed is
    // left to finish it.
    enum class Phase { Idle, Decoding, Ended };

    State(QStringList files, Maker make, ThumbnailPool* owner)
        : files(std::move(files)), maker(std::move(make)), owner(owner) {}

    void work(int worker) noexcept;
    Result make(int index) noexcept;
    // A place among the decodes under way in the process, or the turn to decode under the
    // whole budget (one worker of the process at a time).
    enum class Turn { Place, WholeBudget };
    // Waits for the turn and takes it (a decode begins): false when the pool is cancelled
    // meanwhile, and the picture is then not decoded.
    bool takeTurn(Turn turn);
    void giveBack(Turn turn);
    void cancel();
    bool ended(int worker) const;
    // With mutex held: the next result in order is there for the caller.
    bool nextReadyLocked() const;
    // With mutex held: tells the owner's thread when the next result is ready.
    void notifyIfReadyLocked();

    const QStringList files;
    const Maker maker;
    ThumbnailPool* const owner;  // reached only while the pool is not cancelled
    int window = 0;
    int places = 0;  // the decodes the process may have under way while this pool starts one

    mutable std::mutex mutex;
    std::condition_variable filled;  // the next result may be there, or the end
    std::condition_variable room;    // a file may be started, or the pool is cancelled
    std::atomic<bool> stop{false};   // set with cancelled: decodes under way give up
    std::atomic<int> waitingWhole{0};
    std::atomic<int> waitingPlace{0};
    std::vector<std::optional<Result>> made;  // file i's result at i % window
    std::vector<Phase> phases;                // each worker's
    int started = 0;
    int next = 0;      // the file whose result the caller takes next
    int nextFile = 0;  // the next file to hand to a worker
    int end = 0;       // no file from here on is handed out: the count, or past a failure
    bool cancelled = false;
    bool firstMade = false;  // the first file's result was made (the others may start)
    bool notifyPending = false;
    int held = 0;
    int peakHeld = 0;
    int waiting = 0;
    int running = 0;
};

// What the pools of the process share: the decodes under way in all of them, and the workers
// that destroyed pools left in the middle of a picture.
struct ThumbnailPool::Process {
    struct Released {
        std::thread thread;
        std::shared_ptr<State> state;
        int worker = 0;
    };

    static Process& instance() {
        static Process process;
        return process;
    }
    // A program that ends without destroying its application object (exit()) joins them here.
    ~Process() { joinAll(); }

    void release(std::thread thread, std::shared_ptr<State> state, int worker);
    // Joins the released workers that have ended, or all of them, waiting for their pictures.
    void joinEnded() { join(false); }
    void joinAll() { join(true); }

    std::mutex decodesMutex;
    std::condition_variable decodesChanged;  // a place or the whole budget was given back
    int decodesUnderWay = 0;                 // of every pool, released workers' included
    bool wholeBudgetTaken = false;

private:
    void join(bool all);

    std::mutex releasedMutex;
    std::vector<Released> released;
    bool joinedAtApplicationEnd = false;  // the application object's end will join them
};

void ThumbnailPool::Process::release(std::thread thread, std::shared_ptr<State> state, int worker) {
    // Without an application object no window waits, and nothing would join the worker before
    // the program's statics (and the decoders' libraries) go: it is joined here.
    if (!QCoreApplication::instance()) {
        thread.join();
        return;
    }
    const std::lock_guard lock(releasedMutex);
    released.push_back({std::move(thread), std::move(state), worker});
    if (joinedAtApplicationEnd) return;
    joinedAtApplicationEnd = true;
    // Run by the application object's destructor: the decoders still have their libraries.
    qAddPostRoutine([] {
        Process& process = instance();
        {
            const std::lock_guard lock(process.releasedMutex);
            process.joinedAtApplicationEnd = false;
        }
        process.joinAll();
    });
}

void ThumbnailPool::Process::join(bool all) {
    // A worker needs nothing of this lock to end.
    const std::lock_guard lock(releasedMutex);
    for (auto it = released.begin(); it != released.end();) {
        if (!all && !it->state->ended(it->worker)) {
            ++it;
            continue;
        }
        it->thread.join();
        it = released.erase(it);
    }
}

bool ThumbnailPool::State::takeTurn(Turn turn) {
    Process& process = Process::instance();
    std::atomic<int>& waitingHere = turn == Turn::Place ? waitingPlace : waitingWhole;
    const auto free = [&] {
        return turn == Turn::Place ? process.decodesUnderWay < places : !process.wholeBudgetTaken;
    };
    {
        std::unique_lock lock(process.decodesMutex);
        if (!free() && !stop) {
            ++waitingHere;
            process.decodesChanged.wait(lock, [&] { return stop || free(); });
            --waitingHere;
        }
        if (stop) return false;
        if (turn == Turn::Place)
            ++process.decodesUnderWay;
        else
            process.wholeBudgetTaken = true;
    }
    const std::lock_guard lock(mutex);
    ++started;
    return true;
}

void ThumbnailPool::State::giveBack(Turn turn) {
    Process& process = Process::instance();
    {
        const std::lock_guard lock(process.decodesMutex);
        if (turn == Turn::Place)
            --process.decodesUnderWay;
        else
            process.wholeBudgetTaken = false;
    }
    process.decodesChanged.notify_all();
}

// The thumbnail of one file, or the message the default handler would show for its error.
ThumbnailPool::Result ThumbnailPool::State::make(int index) noexcept {
    Result result;
    try {
        // A stopped pool decodes nothing more; the result is dropped.
        if (!takeTurn(Turn::Place)) throw image::Stopped();
        const auto place = errors::finally([this] { giveBack(Turn::Place); });
        try {
            result.thumbnail = maker(files[index]);
        } catch (const image::OverBudget&) {
            if (!takeTurn(Turn::WholeBudget)) throw image::Stopped();
            const auto whole = errors::finally([this] { giveBack(Turn::WholeBudget); });
            image::limitDecodeBudgetOfThisThread(0);
            const auto back =
                errors::finally([] { image::limitDecodeBudgetOfThisThread(kWorkerBudget); });
            result.thumbnail = maker(files[index]);
        }
        return result;
    } catch (const std::exception& e) {
        result.error = QString::fromStdString(e.what());
    } catch (...) {
    }
    result.failed = true;
    return result;
}

void ThumbnailPool::State::work(int worker) noexcept {
    // The workers share the cores among themselves: each scales its picture on its own.
    image::limitResampleThreadsOfThisThread(1);
    image::limitDecodeBudgetOfThisThread(kWorkerBudget);
    image::setStopOfThisThread(&stop);
    // Every error of a picture is caught where it is made; what could still fail here is the
    // locking itself, and then this worker ends.
    try {
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex);
                // The first file is made alone, so that it is there as soon as one picture
                // can be made: the caller waits for it without running events.
                const auto canStart = [&] {
                    return cancelled || nextFile >= end ||
                           (nextFile < next + window && (nextFile == 0 || firstMade));
                };
                if (!canStart()) {
                    ++waiting;
                    room.wait(lock, canStart);
                    --waiting;
                }
                if (cancelled || nextFile >= end) break;
                index = nextFile++;
                phases[size_t(worker)] = Phase::Decoding;
            }
            Result result = make(index);
            const std::lock_guard lock(mutex);
            phases[size_t(worker)] = Phase::Idle;
            if (cancelled) break;
            // A failure ends the list: the files after it are not needed.
            if (result.failed) end = std::min(end, index + 1);
            made[size_t(index % window)] = std::move(result);
            if (index == 0) {
                firstMade = true;
                room.notify_all();
            }
            peakHeld = std::max(peakHeld, ++held);
            notifyIfReadyLocked();
            filled.notify_all();
        }
    } catch (...) {
    }
    image::setStopOfThisThread(nullptr);
    {
        const std::lock_guard lock(mutex);
        --running;
        phases[size_t(worker)] = Phase::Ended;
    }
    --s_live;
}

bool ThumbnailPool::State::ended(int worker) const {
    const std::lock_guard lock(mutex);
    return phases[size_t(worker)] == Phase::Ended;
}

bool ThumbnailPool::State::nextReadyLocked() const {
    return !cancelled && next < end && made[size_t(next % window)];
}

void ThumbnailPool::State::notifyIfReadyLocked() {
    if (notifyPending || !nextReadyLocked()) return;
    notifyPending = true;
    // Posted to the pool, so that it is dropped with the pool, and emitted on its thread.
    QMetaObject::invokeMethod(
        owner, [pool = owner] { pool->announceReady(); }, Qt::QueuedConnection);
}

void ThumbnailPool::State::cancel() {
    {
        const std::lock_guard lock(mutex);
        cancelled = true;
        stop = true;
        for (std::optional<Result>& slot : made) slot.reset();
        held = 0;
    }
    room.notify_all();
    filled.notify_all();
    // Taken once, so that a worker between its look at the stop and its wait sees it.
    Process& process = Process::instance();
    { const std::lock_guard lock(process.decodesMutex); }
    process.decodesChanged.notify_all();
}

ThumbnailPool::ThumbnailPool(QStringList files, int size, int workers, QObject* parent)
    : ThumbnailPool(
          std::move(files), size,
          [size](const QString& file) { return LoadThumbnailBitmap(file, size); }, workers, 0,
          parent) {}

ThumbnailPool::ThumbnailPool(QStringList files, int size, Maker make, int workers, int window,
                             QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>(std::move(files), std::move(make), this)) {
    Process::instance().joinEnded();
    State& state = *m_state;
    const int n = count();
    if (workers <= 0) workers = std::max(1, QThread::idealThreadCount());
    workers = std::min(workers, n);
    if (window <= 0) window = int(kWindowBytes / (qint64(size) * size * 3 + 1));
    state.window = std::max(window, 2 * workers + 1);
    state.end = n;
    if (n == 0) return;
    // One decode a worker, and at least one a core: a small pool made after a stop waits only
    // while the decodes left under way take every core.
    state.places = std::max(workers, QThread::idealThreadCount());
    state.made.resize(size_t(state.window));
    state.phases.assign(size_t(workers), State::Phase::Idle);
    m_workers.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i) {
        {
            const std::lock_guard lock(state.mutex);
            ++state.running;
        }
        ++s_live;
        try {
            m_workers.emplace_back([state = m_state, i] { state->work(i); });
        } catch (...) {
            {
                const std::lock_guard lock(state.mutex);
                --state.running;
            }
            --s_live;
            // Without any thread the thumbnails cannot be made: the caller is told so. With
            // fewer threads than asked for, those do the work.
            if (m_workers.empty()) throw;
            break;
        }
    }
}

ThumbnailPool::~ThumbnailPool() {
    m_state->cancel();
    // Cancelled, a worker that is not in the middle of a picture begins none: it ends at once.
    std::vector<bool> decoding(m_workers.size());
    {
        const std::lock_guard lock(m_state->mutex);
        for (size_t i = 0; i < m_workers.size(); ++i)
            decoding[i] = m_state->phases[i] == State::Phase::Decoding;
    }
    Process& process = Process::instance();
    for (size_t i = 0; i < m_workers.size(); ++i) {
        if (decoding[i])
            process.release(std::move(m_workers[i]), m_state, int(i));
        else
            m_workers[i].join();
    }
    process.joinEnded();
}

void ThumbnailPool::joinReleasedWorkers() {
    Process::instance().joinAll();
}

int ThumbnailPool::count() const {
    return static_cast<int>(m_state->files.size());
}

void ThumbnailPool::announceReady() {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->notifyPending = false;
        if (!m_state->nextReadyLocked()) return;
    }
    emit resultReady();
}

std::optional<ThumbnailPool::Result> ThumbnailPool::takeNext() {
    State& state = *m_state;
    std::optional<Result> result;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.nextReadyLocked()) return std::nullopt;
        std::optional<Result>& slot = state.made[size_t(state.next % state.window)];
        result = std::move(slot);
        slot.reset();
        --state.held;
        ++state.next;
        if (!result->failed) state.notifyIfReadyLocked();
    }
    if (result->failed) {
        cancel();
    } else {
        state.room.notify_all();
    }
    return result;
}

bool ThumbnailPool::atEnd() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->cancelled || m_state->next >= m_state->end;
}

void ThumbnailPool::cancel() {
    m_state->cancel();
}

ThumbnailPool::Counts ThumbnailPool::counts() const {
    const State& state = *m_state;
    const std::lock_guard lock(state.mutex);
    return {state.window,  state.held,         state.peakHeld,     state.waiting,
            state.started, state.waitingWhole, state.waitingPlace, state.running};
}

}  // namespace tagging
