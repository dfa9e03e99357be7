// Marking a word in a long keyword list: 500 keywords (about 5,000 characters) of which 100
// hold the word, marked in red bold and repainted, as typing into the add-and-check field
// does it.
//   build/bench/keyword_editor_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QStringList>

#include "app/program.h"
#include "platform/errors/application.h"
#include "platform/widgets/edits.h"
#include "records/occurrences.h"
#include "records/windows/keyword_editor.h"

namespace {

// Builds 500 keywords joined by ", ": each index divisible by 5 (100 of them) gives "skyline" and
// the other indices give "meadow", with the index zero-padded to three digits. So i = 5 gives
// "skyline005" and i = 7 gives "meadow007".
QString keywordList() {
    QStringList words;
    for (int i = 0; i < 500; ++i)
        words << (i % 5 == 0 ? QStringLiteral("skyline%1").arg(i, 3, 10, QLatin1Char('0'))
                             : QStringLiteral("meadow%1").arg(i, 3, 10, QLatin1Char('0')));
    return words.join(QStringLiteral(", "));
}

// Counts the paint events of the field's viewport.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets every paint event go on to the viewport, so counting does not
        // change what is drawn.
        return false;
    }
};

// The fixed pixel font and size keep the wrapping the same from run to run. Showing the field and
// processing events lets its first layout and paint happen before any timing starts.
struct Field {
    TcxRichEdit edit;
    Field() {
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(13);
        edit.setFont(font);
        edit.resize(313, 265);
        edit.setPlainText(keywordList());
        edit.show();
        QApplication::processEvents();
    }
};

void HighlightWithRepaint(benchmark::State& state) {
    Field field;
    const QString word = QStringLiteral("sky");
    state.counters["characters"] = static_cast<double>(field.edit.toPlainText().size());
    state.counters["occurrences"] =
        static_cast<double>(occurrences::find(field.edit.toPlainText(), word).size());
    PaintCounter counter;
    // The filter goes in after the first paint, so the count holds only the paints caused by the
    // highlight calls.
    field.edit.viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        // Each iteration highlights and then processes pending events, so the measured time
        // includes the repaint that the call schedules.
        HighlightKeyword(&field.edit, word);
        QApplication::processEvents();  // the one repaint
    }
    // A value of 1.0 means each highlight call led to exactly one repaint of the viewport.
    state.counters["paints_per_call"] =
        static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(HighlightWithRepaint)->Unit(benchmark::kMicrosecond);

// Times the search alone on the same text. The difference from HighlightWithRepaint is the cost of
// marking and painting.
void OccurrencesOnly(benchmark::State& state) {
    const QString text = keywordList();
    const QString word = QStringLiteral("sky");
    for (auto _ : state) benchmark::DoNotOptimize(occurrences::find(text, word));
}
BENCHMARK(OccurrencesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the application is constructed, so the widgets render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    program::applyLookAndFeelDefaults();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
