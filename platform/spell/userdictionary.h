#pragma once

#include <QString>
#include <QStringList>

// The user dictionary file: one word a line, UTF-8.
namespace spell {

// The largest user dictionary that is read, in bytes: over a million words, where the words a
// user adds take a few kilobytes.
inline constexpr qint64 kMaxUserDictionarySize = qint64(16) << 20;

// The words of the file; a missing or unreadable file has none. Lines are trimmed and
// empty lines skipped; the text is read by the program's reading rule. A file larger than
// kMaxUserDictionarySize has none either, and throws errors::Error ("The user dictionary ...
// was not read: File too large (...). Its words are not known.").
QStringList readUserWords(const QString& path);

// Adds words at the end of the file, creating it when it is missing. The file is
// replaced whole, so a failed write leaves it as it was. Throws errors::Error when the
// file cannot be read or written (a read-only file, or one over kMaxUserDictionarySize, is
// not replaced; nor is a file written that would pass it).
void appendUserWords(const QString& path, const QStringList& words);

}  // namespace spell
