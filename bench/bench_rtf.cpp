// Writing and reading a batch summary of about 1 MB (2,000 entries).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

#include "bench/make_bench_db.h"
#include "platform/rtf/rtf.h"
#include "platform/widgets/edits.h"

namespace {

QString words(QRandomGenerator& random, int count, const QString& separator) {
    static const QStringList pool = {
        "sunset", "lake",   "mountain", "über",    "reflection", "calm",   "evening", "golden",
        "light",  "forest", "water",    "café",    "travel",     "nature", "sky",     "cloud",
        "orange", "tree",   "beach",    "outdoor", "scenic",     "quiet",  "season",  "autumn"};
    QStringList out;
    for (int i = 0; i < count; ++i) out << pool[random.bounded(int(pool.size()))];
    return out.join(separator);
}

// Entries as the composer appends them: a bold upper-case title, the description and
// the keyword list, separated by empty paragraphs and "-----".
void batchSummary(QTextDocument& doc, int entries) {
    QFont font("Segoe UI");
    font.setPixelSize(13);
    doc.setDefaultFont(font);
    // The fixed seed makes every call build the same text, so the write benchmark and the bytes
    // cached by summaryRtf come from identical documents.
    QRandomGenerator random(42);
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QTextCharFormat regular;
    for (int i = 0; i < entries; ++i) {
        // The separator goes only between entries, so the first title opens the document with no
        // empty paragraph before it.
        if (i > 0) {
            cursor.insertBlock(QTextBlockFormat(), regular);
            cursor.insertText("-----", regular);
            cursor.insertBlock();
        }
        cursor.insertText(words(random, 6, " ").toUpper(), bold);
        // A new block with the regular format keeps the bold of the title from carrying over into
        // the empty paragraph and the description after it.
        cursor.insertBlock(QTextBlockFormat(), regular);
        cursor.insertBlock();
        cursor.insertText(words(random, 25, " ") + ".", regular);
        cursor.insertBlock();
        cursor.insertBlock();
        cursor.insertText(words(random, 40, ", "), regular);
    }
}

const QByteArray& summaryRtf() {
    // The static local is built on the first call only, so the 2,000-entry document is made and
    // written once, outside every timed loop, and the read, load and search benchmarks share the
    // same bytes.
    static const QByteArray bytes = [] {
        QTextDocument doc;
        batchSummary(doc, 2000);
        return rtf::write(doc);
    }();
    return bytes;
}

void BM_WriteBatchSummary(benchmark::State& state) {
    QTextDocument doc;
    batchSummary(doc, 2000);
    // The size of the last write feeds the "bytes" counter, and SetBytesProcessed multiplies it by
    // the iteration count, e.g. 1,000,000 bytes over 50 iterations gives 50,000,000.
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = rtf::write(doc);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WriteBatchSummary)->Unit(benchmark::kMillisecond);

void BM_ReadBatchSummary(benchmark::State& state) {
    const QByteArray& bytes = summaryRtf();
    // One document is made before the loop and reused, so its construction is not part of the
    // measured time.
    QTextDocument doc;
    for (auto _ : state) {
        rtf::read(bytes, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = double(bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadBatchSummary)->Unit(benchmark::kMillisecond);

// The same into a shown rich edit: the edit lays the document out once the load ends.
void BM_LoadIntoRichEdit(benchmark::State& state) {
    const QByteArray& bytes = summaryRtf();
    TcxRichEdit edit;
    // A fixed size and a shown window give the edit a viewport to lay the text out in.
    edit.resize(560, 400);
    edit.show();
    for (auto _ : state) {
        edit.loadRtf(bytes);
        // Processing events inside the iteration makes the layout that the load leaves pending
        // part of the measured time.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(edit.document()->characterCount());
    }
}
BENCHMARK(BM_LoadIntoRichEdit)->Unit(benchmark::kMillisecond);

// The text that the any-word search matches, of 1,000 stored summaries of about 2 KB each
// (each with the header of a rich edit control), and of the 1 MB summary.
void BM_SearchTextOfStoredSummaries(benchmark::State& state) {
    std::vector<QByteArray> summaries;
    qsizetype size = 0;
    // Seeds 1 to 1,000 give the 1,000 stored summaries, and size totals their bytes so that each
    // iteration counts the whole set as processed.
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        summaries.push_back(bench::benchSummary(seed));
        size += summaries.back().size();
    }
    std::string text;
    for (auto _ : state) {
        for (const QByteArray& summary : summaries) {
            // The buffer is cleared before each summary because appendSearchText adds to what is
            // already there.
            text.clear();
            rtf::appendSearchText(summary, text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_SearchTextOfStoredSummaries)->Unit(benchmark::kMicrosecond);

void BM_SearchTextOfBatchSummary(benchmark::State& state) {
    const QByteArray& bytes = summaryRtf();
    std::string text;
    for (auto _ : state) {
        text.clear();
        rtf::appendSearchText(bytes, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SearchTextOfBatchSummary)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be set before QApplication is constructed so that the benchmarks
    // run without a display; a full QApplication is needed because the rich edit is a widget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
