/*
 * Writes one tagger entry into the summary document through a summary::Writer, grouping every
 * insertion in a single edit block.
 */
#include "tagging/handover.h"

#include <QTextCursor>
#include <QTextDocument>

#include "platform/errors/errors.h"
#include "tagging/categories.h"

namespace tagging {

void appendTaggerEntry(QTextDocument* document, const TaggerEntry& entry, EntryClosing closing,
                       const std::function<void()>& beforeTitle) {
    summary::Writer writer(document);
    QTextCursor group(document);
    group.beginEditBlock();
    const auto endGroup = errors::finally([&] { group.endEditBlock(); });

    summary::appendSeparator(writer);
    if (beforeTitle) beforeTitle();
    summary::appendEntryBody(writer, entry.texts);

    // A secondary category that names the primary's is not written a second time.
    std::optional<QString> secondary = entry.shutterSecondary;
    // Both categories must be set for the test; a secondary that is set without a primary is
    // always written.
    if (entry.shutterPrimary && secondary && sameCategory(*entry.shutterPrimary, *secondary))
        secondary.reset();
    const struct {
        const char* label;
        const std::optional<QString>& name;
    } lines[] = {{"Adobe Category: ", entry.adobe},
                 {"Shutterstock Primary: ", entry.shutterPrimary},
                 {"Shutterstock Secondary: ", secondary}};
    for (const auto& line : lines) {
        // A category that is set gets its line even when its name is empty; a category that is not
        // set gets none.
        if (!line.name) continue;
        writer.setStyle(summary::Style::Regular);
        writer.appendEmptyLine();
        writer.setStyle(summary::Style::Bold);
        writer.writeAtEnd(QLatin1String(line.label));
        writer.setStyle(summary::Style::Regular);
        writer.writeAtEnd(*line.name);
    }
    // secondary holds its value after the reset, so with AfterSecondaryLine a secondary equal to
    // the primary also leaves the entry without a closing line.
    if (closing == EntryClosing::Always || secondary) {
        writer.setStyle(summary::Style::Regular);
        writer.appendEmptyLine();
    }
}

}  // namespace tagging
