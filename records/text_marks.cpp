/*
 * Finds a word in a document's text and merges a format into each hit, returning the hit
 * positions. markYellow first paints the whole document white, which removes earlier marks. It
 * then searches the text with line breaks turned into blanks.
 */
#include "records/text_marks.h"

#include <QTextCursor>
#include <QTextDocument>

namespace marks {

QChar searchChar(QChar ch) {
    return ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator ||
                   ch == QLatin1Char('\n') || ch == QLatin1Char('\r')
               ? QLatin1Char(' ')
               : ch;
}

QString searchableText(const QTextDocument& document) {
    QString text = document.toRawText();
    // Each character is replaced one for one, so indices into the result stay document positions.
    for (QChar& ch : text) ch = searchChar(ch);
    return text;
}

void setBackground(QTextCursor& range, const QColor& colour) {
    QTextCharFormat format;
    format.setBackground(colour);
    // Merging changes only the background; font and style of each character stay.
    range.mergeCharFormat(format);
}

void paintWholeBackground(QTextDocument* document, const QColor& colour) {
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    setBackground(all, colour);
}

QList<int> markOccurrences(QTextDocument* document, const QString& text, const QString& word,
                           const QTextCharFormat& format, occurrences::Letters letters) {
    const QList<int> found = occurrences::find(text, word, letters);
    QTextCursor cursor(document);
    for (const int at : found) {
        cursor.setPosition(at);
        // Selects word.size() characters from each hit: a hit at 10 for a five-letter word covers
        // positions 10 to 15.
        cursor.setPosition(at + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    return found;
}

QList<int> markYellow(QTextDocument* document, const QString& word, occurrences::Letters letters) {
    paintWholeBackground(document, kUnmarkedColor);
    QTextCharFormat yellow;
    yellow.setBackground(kMarkColor);
    return markOccurrences(document, searchableText(*document), word, yellow, letters);
}

}  // namespace marks
