// Adding picture files to the tagger's batch grid as "Open Images" does, the grid and its
// status line shown: file after file on this thread ("sequential": a row, its thumbnail, the
// status text, the pending events processed), or with the thumbnails made on every core ahead
// of the rows ("pool": the rows, status text and events the same, in the same order).
//
//   grid_bench sequential|pool FILE...
//   grid_bench clear MS FILE...    with the pool, "Clear List" MS milliseconds into the adding
//   grid_bench reopen MS FILE...   the same, and the same files opened again at once
//
// Prints the wall time of the adding, the longest time the event loop did not run (a timer
// due every 2 ms records the largest gap between its firings) and the peak resident memory
// of the process (VmHWM). Run on a display (xvfb-run -a) so that the grid is painted; also
// timed as a whole process by image_bench.sh beside the thumbnails alone and vipsthumbnail.
// "clear" also prints how long the window's thread was held from the stop on (until the
// adding had returned) and when the decodes the stop left under way had ended, off the
// window's thread. "reopen" shows that a new adding right after the stop does not add its
// decodes to those still finishing: the peak memory stays that of one adding.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/widgets/gridview.h"
#include "platform/widgets/statusbar.h"
#include "tagging/batch_grid_model.h"
#include "tagging/thumbnail.h"
#include "tagging/thumbnail_pool.h"
#include "tagging/windows/batch_grid_view.h"

namespace {

// The peak resident memory of this process in MiB, from /proc/self/status; -1 when unknown.
double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;  // kB
    }
    return -1;
}

// The longest gap between two firings of a timer due every intervalMs on this thread, that
// is, the longest time the event loop did not run, from start() on.
class StallProbe {
public:
    explicit StallProbe(int intervalMs) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop() {
        tick();
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    const bool reopen = mode == "reopen";
    const bool clear = mode == "clear" || reopen;
    const int clearAfterMs = clear ? args.value(1).toInt() : 0;
    const QStringList files = args.mid(clear ? 2 : 1);
    if ((mode != "sequential" && mode != "pool" && !clear) || files.isEmpty()) {
        std::fprintf(stderr,
                     "usage: grid_bench sequential|pool FILE... | clear|reopen MS FILE...\n");
        return 2;
    }
    bool stopped = false;
    std::chrono::steady_clock::time_point stoppedAt;
    const auto add = [&](BatchGridModel& model, const QStringList& list, int size,
                         const std::function<void(int, int)>& progress) {
        if (mode == "sequential") {
            // File after file on this thread: a row, its thumbnail, the next row.
            for (int i = 0; i < list.size(); ++i) {
                const int row = model.appendRow();
                model.setImage(
                    row, tagging::BitmapToImageValue(tagging::LoadThumbnailBitmap(list[i], size)),
                    list[i]);
                progress(i + 1, static_cast<int>(list.size()));
            }
            return;
        }
        tagging::addImageRowsWhile(model, list, size, progress, [&] { return !stopped; });
    };

    // The grid's place in the tagger window, with the status line under it.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TcxGridTableView(&window);
    auto* status = new TStatusBar(&window);
    status->addStretchingPanel(464, Qt::AlignLeft, QStringLiteral("Ready..."));
    layout->addWidget(view);
    layout->addWidget(status);
    BatchGridModel rows;
    tagging::setUpBatchGridView(view, &rows);
    window.resize(441, 780);
    window.show();

    StallProbe probe(2);
    int result = 1;
    double wallMs = 0, stallMs = 0;
    if (clear)
        QTimer::singleShot(clearAfterMs, &window, [&] {
            stopped = true;  // what "Clear List" does
            stoppedAt = std::chrono::steady_clock::now();
            rows.clear();
        });
    double heldMs = -1, leftEndedMs = -1, reopenedMs = -1;
    const auto sinceStop = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                         stoppedAt)
            .count();
    };
    QTimer::singleShot(0, &window, [&] {
        probe.start();
        const auto started = std::chrono::steady_clock::now();
        const auto progress = [&](int done, int count) {
            status->setPanelText(
                0, QStringLiteral("Adding images in process (%1 of %2)").arg(done).arg(count));
            view->scrollToBottom();  // the new row is painted
            QApplication::processEvents();
        };
        try {
            add(rows, files, 128, progress);
            if (stopped) heldMs = sinceStop();
            if (stopped && reopen) {
                stopped = false;
                add(rows, files, 128, progress);
                reopenedMs = sinceStop();
            }
            status->setPanelText(0, QStringLiteral("Ready ..."));
            result = clear || rows.rowCount() == files.size() ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        stallMs = probe.stop();
        tagging::ThumbnailPool::joinReleasedWorkers();
        // After a second adding, the end of the first one's decodes is no longer seen here.
        if (heldMs >= 0 && !reopen) leftEndedMs = sinceStop();
        QApplication::quit();
    });
    app.exec();
    std::printf(
        "%-10s files %5lld  rows %5d  wall %8.0f ms  %6.1f ms/image  longest stall %6.1f ms"
        "  peak RSS %6.0f MiB\n",
        qPrintable(mode), static_cast<long long>(files.size()), rows.rowCount(), wallMs,
        wallMs / double(files.size()), stallMs, peakResidentMiB());
    if (clear)
        std::printf("cleared after %d ms: the window's thread was held %.1f ms after the stop",
                    clearAfterMs, heldMs);
    if (clear && !reopen)
        std::printf("; the decodes left under way ended %.1f ms after it", leftEndedMs);
    if (clear) std::printf("\n");
    if (reopen)
        std::printf("opened again at once: %d rows %.0f ms after the stop\n", rows.rowCount(),
                    reopenedMs);
    return result;
}
