/*
 * Reads the user dictionary as one word per line, and appends words by rewriting the whole file.
 * Both go through files::readRegularFile with the kMaxUserDictionarySize limit. Appending reads
 * the current content first, adds the new words at its end, checks the size and writes the result
 * with files::writeAtomically.
 */
#include "platform/spell/userdictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/text/text.h"

namespace spell {

QStringList readUserWords(const QString& path) {
    const files::ReadResult file = files::readRegularFile(path, kMaxUserDictionarySize);
    // Only an oversize file is an error the caller hears about; a missing or unreadable file gives
    // an empty list, so no user words are known.
    if (file.failure == files::ReadFailure::TooLarge)
        throw errors::Error(QStringLiteral("The user dictionary %1 was not read: %2. Its words are "
                                           "not known.")
                                .arg(QDir::toNativeSeparators(path), file.why));
    if (file.failure != files::ReadFailure::None) return {};
    QStringList words;
    const QStringList lines = text::decodeFile(file.bytes).split(QLatin1Char('\n'));
    // Each line is trimmed and a line left empty is skipped, so blank lines add no word.
    for (const QString& line : lines) {
        const QString word = text::trim(line);
        if (!word.isEmpty()) words.append(word);
    }
    return words;
}

void appendUserWords(const QString& path, const QStringList& words) {
    // With nothing to add the file is not touched, nor created.
    if (words.isEmpty()) return;
    const QFileInfo info(path);
    QString content;
    // A missing file starts from empty content and is created by the write.
    if (info.exists()) {
        if (!info.isWritable())
            throw errors::Error(QStringLiteral("Unable to write to %1: the file is read-only")
                                    .arg(QDir::toNativeSeparators(path)));
        const files::ReadResult file = files::readRegularFile(path, kMaxUserDictionarySize);
        if (file.failure != files::ReadFailure::None)
            throw errors::Error(QStringLiteral("Unable to read %1: %2")
                                    .arg(QDir::toNativeSeparators(path), file.why));
        content = text::decodeFile(file.bytes);
    }
    // Old content lacking a final line break gets one, so "alpha" plus beta and gamma becomes
    // "alpha\nbeta\ngamma\n".
    if (!content.isEmpty() && !content.endsWith(QLatin1Char('\n'))) content += QLatin1Char('\n');
    content += words.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QByteArray bytes = content.toUtf8();
    // The size is checked on the bytes that would be written, before anything is written.
    files::checkSizeToWrite(path, bytes.size(), kMaxUserDictionarySize);
    // A file of the program folder: a link there is the user's own.
    files::writeAtomically(path, bytes, files::Access::Normal, files::Links::Follow);
}

}  // namespace spell
