#include "tagging/thumbnail_pool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QThread>

#include "platform/errors/errors.h"
#include "platform/image/decode_error.h"
#include "platform/image/image.h"
#include "platform/image/resample.h"
#include "tagging/thumbnail.h"

namespace tagging {
namespace {

// What one worker's decode may take; a picture that needs more is decoded again under the
// whole budget, by one worker at a time, so that the pool's decodes together stay near
// workers x kWorkerBudget + image::kDecodeBudget whatever the files.
constexpr qint64 kWorkerBudget = qint64(128) << 20;

// The finished thumbnails the window may hold: a few megabytes whatever the size.
constexpr qint64 kWindowBytes = qint64(16) << 20;

}  // namespace

ThumbnailPool::ThumbnailPool(QStringList files, int size, int workers, QObject* parent)
    : ThumbnailPool(
          std::move(files), size,
          [size](const QString& file) { return LoadThumbnailBitmap(file, size); }, workers, 0,
          parent) {}

ThumbnailPool::ThumbnailPool(QStringList files, int size, Maker make, int workers, int window,
                             QObject* parent)
    : QObject(parent), m_files(std::move(files)), m_make(std::move(make)) {
    const int n = count();
    if (workers <= 0) workers = std::max(1, QThread::idealThreadCount());
    workers = std::min(workers, n);
    if (window <= 0) window = int(kWindowBytes / (qint64(size) * size * 3 + 1));
    m_window = std::max(window, 2 * workers + 1);
    m_end = n;
    if (n == 0) return;
    m_slots.resize(size_t(m_window));
    m_workers.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i) {
        {
            const std::lock_guard lock(m_mutex);
            ++m_running;
        }
        ++s_live;
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (...) {
            {
                const std::lock_guard lock(m_mutex);
                --m_running;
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
    cancel();
    for (std::thread& worker : m_workers) worker.join();
}

bool ThumbnailPool::takeWholeBudget() {
    std::unique_lock lock(m_mutex);
    ++m_waitingWhole;
    m_wholeTurn.wait(lock, [this] { return m_cancelled || !m_wholeBudgetTaken; });
    --m_waitingWhole;
    if (m_cancelled) return false;
    m_wholeBudgetTaken = true;
    ++m_started;
    return true;
}

void ThumbnailPool::releaseWholeBudget() {
    {
        const std::lock_guard lock(m_mutex);
        m_wholeBudgetTaken = false;
    }
    m_wholeTurn.notify_all();
}

// The thumbnail of one file, or the message the default handler would show for its error.
ThumbnailPool::Result ThumbnailPool::make(int index) noexcept {
    Result result;
    try {
        try {
            result.thumbnail = m_make(m_files[index]);
        } catch (const image::OverBudget&) {
            // A stopped pool decodes nothing more; the result is dropped.
            if (!takeWholeBudget()) throw image::Stopped();
            const auto release = errors::finally([this] { releaseWholeBudget(); });
            image::limitDecodeBudgetOfThisThread(0);
            const auto back =
                errors::finally([] { image::limitDecodeBudgetOfThisThread(kWorkerBudget); });
            result.thumbnail = m_make(m_files[index]);
        }
        return result;
    } catch (const std::exception& e) {
        result.error = QString::fromStdString(e.what());
    } catch (...) {
    }
    result.failed = true;
    return result;
}

void ThumbnailPool::work() noexcept {
    // The workers share the cores among themselves: each scales its picture on its own.
    image::limitResampleThreadsOfThisThread(1);
    image::limitDecodeBudgetOfThisThread(kWorkerBudget);
    image::setStopOfThisThread(&m_stop);
    // Every error of a picture is caught where it is made; what could still fail here is the
    // locking itself, and then this worker ends.
    try {
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(m_mutex);
                // The first file is made alone, so that it is there as soon as one picture
                // can be made: the caller waits for it without running events.
                const auto canStart = [&] {
                    return m_cancelled || m_nextFile >= m_end ||
                           (m_nextFile < m_next + m_window && (m_nextFile == 0 || m_firstMade));
                };
                if (!canStart()) {
                    ++m_waiting;
                    m_room.wait(lock, canStart);
                    --m_waiting;
                }
                if (m_cancelled || m_nextFile >= m_end) break;
                index = m_nextFile++;
                ++m_started;
            }
            Result result = make(index);
            const std::lock_guard lock(m_mutex);
            if (m_cancelled) break;
            // A failure ends the list: the files after it are not needed.
            if (result.failed) m_end = std::min(m_end, index + 1);
            m_slots[size_t(index % m_window)] = std::move(result);
            if (index == 0) {
                m_firstMade = true;
                m_room.notify_all();
            }
            m_peakHeld = std::max(m_peakHeld, ++m_held);
            notifyIfReadyLocked();
            m_filled.notify_all();
        }
    } catch (...) {
    }
    image::setStopOfThisThread(nullptr);
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
    --s_live;
}

void ThumbnailPool::notifyIfReadyLocked() {
    if (m_cancelled || m_notifyPending || m_next >= m_end) return;
    if (!m_slots[size_t(m_next % m_window)]) return;
    m_notifyPending = true;
    // Posted to this object, so that it is dropped with the pool, and emitted on its thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                const std::lock_guard lock(m_mutex);
                m_notifyPending = false;
                if (m_cancelled || m_next >= m_end || !m_slots[size_t(m_next % m_window)]) return;
            }
            emit resultReady();
        },
        Qt::QueuedConnection);
}

std::optional<ThumbnailPool::Result> ThumbnailPool::takeNext() {
    std::optional<Result> result;
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled || m_next >= m_end) return std::nullopt;
        std::optional<Result>& slot = m_slots[size_t(m_next % m_window)];
        if (!slot) return std::nullopt;
        result = std::move(slot);
        slot.reset();
        --m_held;
        ++m_next;
        if (!result->failed) notifyIfReadyLocked();
    }
    if (result->failed) {
        cancel();
    } else {
        m_room.notify_all();
    }
    return result;
}

std::optional<ThumbnailPool::Result> ThumbnailPool::waitForNext() {
    {
        std::unique_lock lock(m_mutex);
        m_filled.wait(lock, [this] {
            return m_cancelled || m_next >= m_end || m_slots[size_t(m_next % m_window)];
        });
    }
    return takeNext();
}

bool ThumbnailPool::atEnd() const {
    const std::lock_guard lock(m_mutex);
    return m_cancelled || m_next >= m_end;
}

void ThumbnailPool::cancel() {
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_stop = true;
        for (std::optional<Result>& slot : m_slots) slot.reset();
        m_held = 0;
    }
    m_room.notify_all();
    m_filled.notify_all();
    m_wholeTurn.notify_all();
}

int ThumbnailPool::runningWorkers() const {
    const std::lock_guard lock(m_mutex);
    return m_running;
}

int ThumbnailPool::heldResults() const {
    const std::lock_guard lock(m_mutex);
    return m_held;
}

int ThumbnailPool::peakHeldResults() const {
    const std::lock_guard lock(m_mutex);
    return m_peakHeld;
}

int ThumbnailPool::waitingWorkers() const {
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

int ThumbnailPool::decodesStarted() const {
    const std::lock_guard lock(m_mutex);
    return m_started;
}

int ThumbnailPool::waitingForWholeBudget() const {
    const std::lock_guard lock(m_mutex);
    return m_waitingWhole;
}

}  // namespace tagging
