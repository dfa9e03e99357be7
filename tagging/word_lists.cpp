/*
 * Reads, writes, compares and merges the two Getty word lists. Every read and write goes through a
 * size cap. A save trims the entries, drops the empty ones, sorts them by collation and joins them
 * with CR LF as UTF-8. A merge backs up the list, reads the import, and skips any line equal to
 * one seen before, looking it up by its folded key and then checking with sameText; it writes the
 * result unsorted. Three equality rules serve different callers: sameText for any letter,
 * foldedKey as a hash key, and sameTextAscii for the letters A to Z only.
 */
#include "tagging/word_lists.h"

#include <QCollator>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "platform/appfolder/appfolder.h"
#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/text/text.h"

namespace tagging {
namespace {

const QString kArrow = QStringLiteral("->");

// The lists and their backups lie in the program folder, where a link is the user's own. A
// list is never written larger than it may be read back.
void writeListFile(const QString& path, const QByteArray& bytes) {
    // The size is checked before the atomic write, so an oversized list throws and the file keeps
    // its old contents.
    files::checkSizeToWrite(path, bytes.size(), kMaxListSize);
    files::writeAtomically(path, bytes, files::Access::Normal, files::Links::Follow);
}

QByteArray readListFile(const QString& path) {
    return files::readWholeFile(path, kMaxListSize);
}

QByteArray fileBytes(const QStringList& lines) {
    QString text;
    // Every line ends with CR LF, the last one too: {"a","b"} gives "a\r\nb\r\n", and an empty
    // list gives zero bytes.
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text.toUtf8();
}

// A list file's lines by the reading rule.
QStringList linesOf(const QByteArray& bytes) {
    return text::splitLines(text::decodeFile(bytes));
}

char16_t asciiLower(char16_t c) {
    // Only the letters A to Z are shifted; 'Ä' and every other character stay as they are.
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

}  // namespace

QString dictionaryFile() {
    return appfolder::programFolder() + QStringLiteral("GettyDict.txt");
}

QString blacklistFile() {
    return appfolder::programFolder() + QStringLiteral("GettyBlackList.txt");
}

QString backupFileOf(const QString& listFile) {
    const QFileInfo info(listFile);
    const QString name = info.fileName();
    // Only the file name loses its last extension, not the folders: "archive.tar.gz" becomes
    // "archive.tar.bak", and a name without a dot just gains ".bak".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return listFile.left(listFile.size() - name.size()) + base + QStringLiteral(".bak");
}

std::optional<QStringList> readListLines(const QString& path) {
    // A missing file gives nullopt, which is kept apart from an existing empty file.
    if (!QFileInfo::exists(path)) return std::nullopt;
    return linesOf(readListFile(path));
}

std::optional<Correction> parseCorrection(const QString& line) {
    // The split is at the first arrow: "a -> b->c" gives the word "a" and the correction "b->c".
    const qsizetype arrow = line.indexOf(kArrow);
    if (arrow < 0) return std::nullopt;
    return Correction{text::trim(line.left(arrow)), text::trim(line.mid(arrow + kArrow.size()))};
}

QList<Correction> dictionaryEntries(const QStringList& lines) {
    QList<Correction> entries;
    for (const QString& line : lines)
        if (auto entry = parseCorrection(line)) entries << *entry;
    return entries;
}

QStringList blacklistEntries(const QStringList& lines) {
    QStringList entries;
    for (const QString& line : lines) {
        const QString entry = text::trim(line);
        if (!entry.isEmpty()) entries << entry;
    }
    return entries;
}

QList<Correction> loadDictionary(const QString& path) {
    return dictionaryEntries(readListLines(path).value_or(QStringList()));
}

QStringList loadBlacklist(const QString& path) {
    return blacklistEntries(readListLines(path).value_or(QStringList()));
}

void sortLines(QStringList& lines) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps lines that compare equal, such as "Red" and "red", in their input order.
    std::stable_sort(lines.begin(), lines.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

QByteArray dictionaryFileBytes(const QList<Correction>& rows) {
    QStringList lines;
    for (const Correction& row : rows) {
        const QString word = text::trim(row.word);
        // A row whose trimmed word is empty is dropped; an empty correction stays, as in "foo->".
        if (!word.isEmpty()) lines << word + kArrow + text::trim(row.correction);
    }
    sortLines(lines);
    return fileBytes(lines);
}

QByteArray blacklistFileBytes(const QStringList& rows) {
    QStringList lines = blacklistEntries(rows);
    sortLines(lines);
    return fileBytes(lines);
}

void saveDictionary(const QString& path, const QList<Correction>& rows) {
    writeListFile(path, dictionaryFileBytes(rows));
}

void saveBlacklist(const QString& path, const QStringList& rows) {
    writeListFile(path, blacklistFileBytes(rows));
}

bool sameText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString foldedKey(const QString& text) {
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is joined into one code point before folding, so characters outside the
        // Basic Multilingual Plane fold correctly.
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;  // a lone half: one key for all of them
        const char32_t folded = QChar::toCaseFolded(c);
        // A folded code point may need two UTF-16 units again.
        if (QChar::requiresSurrogates(folded)) {
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
        } else {
            key += QChar(char16_t(folded));
        }
    }
    return key;
}

bool sameTextAscii(const QString& a, const QString& b) {
    // Equal length is required first because the loop compares by position.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode())) return false;
    return true;
}

bool isDuplicateCorrection(const QList<Correction>& rows, const Correction& candidate) {
    return std::any_of(rows.begin(), rows.end(), [&](const Correction& row) {
        // "Cafe" and "CAFE" count as duplicates, but "é" and "É" do not.
        return sameTextAscii(row.word, candidate.word) &&
               sameTextAscii(row.correction, candidate.correction);
    });
}

bool isKnownWord(const QList<Correction>& dictionary, const QStringList& banned,
                 const QString& word) {
    return std::any_of(dictionary.begin(), dictionary.end(),
                       [&](const Correction& row) { return sameText(row.word, word); }) ||
           std::any_of(banned.begin(), banned.end(),
                       [&](const QString& entry) { return sameText(entry, word); });
}

int mergeImport(ListKind kind, const QString& listFile, const QString& importFile) {
    QStringList lines;
    // The backup is written from the exact bytes that were read, before the import is opened; a
    // failed backup throws before anything else happens.
    if (QFileInfo::exists(listFile)) {
        const QByteArray old = readListFile(listFile);
        writeListFile(backupFileOf(listFile), old);
        lines = linesOf(old);
    }
    const QStringList incoming = linesOf(readListFile(importFile));
    // The lines so far by their folded keys, so that each incoming line is compared with
    // the few lines of its own key rather than with the whole list.
    QHash<QString, QStringList> known;
    known.reserve(lines.size() + incoming.size());
    for (const QString& existing : std::as_const(lines)) {
        // Existing lines are trimmed only for their keys; they are written back as they were read,
        // blank ones included.
        const QString line = text::trim(existing);
        known[foldedKey(line)].append(line);
    }
    int added = 0;
    for (const QString& raw : incoming) {
        const QString line = text::trim(raw);
        if (line.isEmpty()) continue;
        // Only imported dictionary lines must hold an arrow; existing lines are not filtered.
        if (kind == ListKind::Dictionary && !line.contains(kArrow)) continue;
        QStringList& sameKey = known[foldedKey(line)];
        const bool isKnown = std::any_of(sameKey.begin(), sameKey.end(), [&](const QString& other) {
            return sameText(other, line);
        });
        if (isKnown) continue;
        // Adding the line to its bucket means a later repeat within the import is skipped too:
        // "Red" then "red" adds only "Red".
        sameKey.append(line);
        lines << line;
        ++added;
    }
    // writeListFile checks the size first, so a merged list over the cap throws and the list file
    // stays unchanged.
    writeListFile(listFile, fileBytes(lines));
    return added;
}

}  // namespace tagging
