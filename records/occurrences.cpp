/*
 * Provides case folding and non-overlapping word search. find scans left to right with occursAt
 * and jumps past each hit.
 */
#include "records/occurrences.h"

#include "platform/text/text.h"

namespace occurrences {

QChar foldAtoZ(QChar ch) {
    // Adding 32 moves 'A'..'Z' onto 'a'..'z'; for example 'Q' (81) becomes 'q' (113).
    return ch >= u'A' && ch <= u'Z' ? QChar(ch.unicode() + 32) : ch;
}

QString foldAtoZ(const QString& text) {
    QString folded = text;
    for (QChar& ch : folded) ch = foldAtoZ(ch);
    return folded;
}

bool occursAt(QStringView text, qsizetype position, QStringView word) {
    // A negative start, or a word that would run past the end, gives false instead of reading
    // outside text.
    if (position < 0 || position + word.size() > text.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (foldAtoZ(text[position + i]) != foldAtoZ(word[i])) return false;
    return true;
}

QList<int> find(QStringView text, QStringView word, Letters letters) {
    // Folding keeps every position, so the folded texts' occurrences are the text's.
    if (letters == Letters::All) return find(text::foldCase(text), text::foldCase(word));
    QList<int> found;
    const qsizetype length = word.size();
    if (length == 0) return found;
    qsizetype from = 0;
    while (from + length <= text.size()) {
        if (occursAt(text, from, word)) {
            found.append(static_cast<int>(from));
            // Jumping by the word's length keeps hits apart: "aaaa" searched for "aa" gives 0 and
            // 2, not 0, 1 and 2.
            from += length;
        } else {
            ++from;
        }
    }
    return found;
}

}  // namespace occurrences
