/*
 * Appends styled paragraphs to the end of the rich-text batch summary. Writer takes the character
 * format at the document's end and overrides only its style. For each line it decides whether the
 * paragraph break goes before or after the text. The free functions call setStyle before their
 * lines because the style stays set on the writer. appendEntry groups the separator and the body
 * in one outer edit block.
 */
#include "records/summary_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace summary {

Writer::Writer(QTextDocument* document) : m_document(document) {}

bool Writer::hasText() const {
    return !m_document->isEmpty();
}

bool Writer::endsWithBreak() const {
    // A last block of length 1 holds only its separator, so it is empty; a one-block empty
    // document is left to hasText.
    return m_document->blockCount() > 1 && m_document->lastBlock().length() == 1;
}

// The character format at the end of the document with the chosen style. Search marks
// (a background) are never carried into new text.
QTextCharFormat Writer::endFormat() const {
    QTextCursor end(m_document);
    end.movePosition(QTextCursor::End);
    QTextCharFormat format = end.charFormat();
    format.clearBackground();
    // AtEnd keeps whatever style the end carries; Regular or Bold reset all four style flags, so
    // Regular drops the bold of a title written before it.
    if (m_style != Style::AtEnd) {
        format.setFontWeight(m_style == Style::Bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(false);
        format.setFontUnderline(false);
        format.setFontStrikeOut(false);
    }
    return format;
}

void Writer::appendLine(const QString& text) {
    const QTextCharFormat format = endFormat();
    // On a document holding "abc", the break comes first, giving "abc" then "def". On an empty
    // document, the text comes first, leaving "def" and an empty last paragraph, so the next line
    // takes the first branch.
    const bool atLineStart = !hasText() || endsWithBreak();
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (atLineStart) {
        // The empty last paragraph takes the style too, so that what follows starts in it.
        cursor.setBlockCharFormat(format);
        cursor.insertText(text, format);
        cursor.insertBlock(cursor.blockFormat(), format);
    } else {
        cursor.insertBlock(cursor.blockFormat(), format);
        cursor.insertText(text, format);
    }
    cursor.endEditBlock();
}

void Writer::writeAtEnd(const QString& text) {
    const QTextCharFormat format = endFormat();
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

QString titleInCapitals(const QString& title) {
    return title.toUpper();
}

void appendSeparator(Writer& writer) {
    // An empty document gets no separator, so the first entry starts at the top.
    if (!writer.hasText()) return;
    writer.setStyle(Style::AtEnd);
    writer.appendEmptyLine();
    writer.appendLine(QStringLiteral("-----"));
}

void appendEntryBody(Writer& writer, const BatchSummaryEntry& entry) {
    writer.setStyle(Style::Bold);
    writer.appendLine(titleInCapitals(entry.title));
    writer.setStyle(Style::Regular);
    writer.appendEmptyLine();
    writer.appendLine(entry.description);
    writer.appendEmptyLine();
    writer.appendLine(entry.keywords);
}

void appendEntry(QTextDocument* document, const BatchSummaryEntry& entry) {
    Writer writer(document);
    QTextCursor group(document);
    group.beginEditBlock();
    appendSeparator(writer);
    appendEntryBody(writer, entry);
    group.endEditBlock();
}

}  // namespace summary
