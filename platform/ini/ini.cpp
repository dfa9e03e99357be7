/*
 * Keeps a settings file as a list of lines, each with its decoded text, its line break and its
 * original bytes, so that reads scan the lines for a key and writes change only the lines they
 * touch. The constructor reads the file once through read, which picks the encoding and splits the
 * lines. Lookups go through findSection and findKey, which match names without case and take the
 * first match. A write checks refuseUnread, changes lines in memory through put and newLine, then
 * save joins the mark and every line's bytes and writes the whole file atomically; write restores
 * the lines and encoding when any step throws.
 */
#include "platform/ini/ini.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/text/text.h"

namespace ini {
namespace {

// True for a line whose trimmed text starts with '[' and holds a ']'. The name is what lies
// between '[' and the first ']', trimmed, so "[ Main ] x" gives "Main" and text after the ']' is
// ignored. A lone "[" and "[x" both give false.
bool isSectionLine(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[')) return false;
    const int close = t.indexOf(']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

// The key of a "key=value" line, or a null string for other lines.
QString keyOf(const QString& line) {
    // Only the first '=' counts, so "a=b=c" has the key "a" while value() returns "b=c". A line
    // starting with ';' or '#' is a comment even when it holds '='.
    const int eq = line.indexOf('=');
    if (eq < 0) return {};
    const QString t = line.left(eq).trimmed();
    if (t.startsWith(';') || t.startsWith('#')) return {};
    return t;
}

// Each setting stands on one line: a line break in a value (or a name) would end the setting
// there and make the rest lines of their own, sections and keys the program never wrote.
bool holdsLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

}  // namespace

IniFile::IniFile(const QString& path, files::Access access, files::Links links)
    : m_path(path), m_access(access), m_links(links) {
    // A missing file leaves no lines and no reason, so the first write creates it. Any other
    // failure records why and leaves the lines empty, and refuseUnread then stops every write.
    const files::ReadResult file = files::readRegularFile(path, kMaxFileSize);
    if (file.failure == files::ReadFailure::None)
        read(file.bytes);
    else if (file.failure != files::ReadFailure::Missing)
        m_whyNotRead = file.why;
}

// The encoding by the program's reading rule (text::decodeFile); the lines split at CR LF,
// LF or a lone CR, each kept with its own bytes.
void IniFile::read(const QByteArray& bytes) {
    // The three-byte mark keeps the default UTF-8 and the two-byte marks choose UTF-16 in their
    // byte order. The mark is kept in m_bom so that save writes it back unchanged.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = bytes.left(3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        m_bom = bytes.left(2);
        m_encoding = Encoding::Utf16LE;
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_bom = bytes.left(2);
        m_encoding = Encoding::Utf16BE;
    } else {
        // Without a mark, bytes that fail to decode as UTF-8 are read as Windows-1252; valid UTF-8
        // keeps the default.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(bytes);  // decoding tells whether it is UTF-8
        if (utf8.hasError()) m_encoding = Encoding::Windows1252;
    }
    const QByteArray body = bytes.mid(m_bom.size());
    const bool wide = m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE;
    const qsizetype unit = wide ? 2 : 1;
    // Gives the code unit at byte offset i, so that the split below finds CR and LF in both
    // widths. In UTF-16 the bytes a, b form a | b << 8 in little-endian order and a << 8 | b in
    // big-endian order.
    const auto unitAt = [&](qsizetype i) -> char16_t {
        if (!wide) return static_cast<unsigned char>(body[i]);
        const auto a = static_cast<unsigned char>(body[i]);
        const auto b = static_cast<unsigned char>(body[i + 1]);
        return m_encoding == Encoding::Utf16LE ? char16_t(a | b << 8) : char16_t(a << 8 | b);
    };
    // Turns one line's bytes into text. For UTF-16, ConvertInitialBom keeps a leading mark-like
    // unit as a character rather than dropping it, since the file's own mark was already cut off
    // from body.
    const auto decode = [&](const QByteArray& raw) -> QString {
        switch (m_encoding) {
            case Encoding::Utf8:
                return QString::fromUtf8(raw);
            case Encoding::Windows1252:
                return text::fromWindows1252(raw);
            case Encoding::Utf16LE:
            case Encoding::Utf16BE:
                break;
        }
        return QStringDecoder(m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE
                                                              : QStringDecoder::Utf16BE,
                              QStringDecoder::Flag::ConvertInitialBom)
            .decode(raw);
    };

    // Only whole code units are scanned. A trailing odd UTF-16 byte is still kept, because the
    // final line below is taken up to body.size().
    const qsizetype whole = body.size() - body.size() % unit;  // an odd last byte of UTF-16
    qsizetype start = 0;
    for (qsizetype i = 0; i < whole;) {
        const char16_t c = unitAt(i);
        if (c != u'\n' && c != u'\r') {
            i += unit;
            continue;
        }
        // The break's bytes go into raw but not into text, so raw gives the line back exactly as
        // it was read.
        const qsizetype textEnd = i;
        i += unit;
        QString brk = c == u'\n' ? QStringLiteral("\n") : QStringLiteral("\r");
        // CR followed by LF is one two-unit break; any other CR is a break of its own. For
        // example, "a\r\r\nb" gives "a" with "\r", "" with "\r\n", and "b" with no break.
        if (c == u'\r' && i < whole && unitAt(i) == u'\n') {
            brk = QStringLiteral("\r\n");
            i += unit;
        }
        m_lines.append({decode(body.mid(start, textEnd - start)), brk, body.mid(start, i - start)});
        start = i;
    }
    // Bytes after the last break form a final line with an empty break. save checks for that empty
    // break when lines are later added after it.
    if (start < body.size()) m_lines.append({decode(body.mid(start)), QString(), body.mid(start)});
}

// Without the WriteBom flag the encoders add no mark, so the only mark in the file is the one kept
// in m_bom.
QByteArray IniFile::encode(const QString& text) const {
    switch (m_encoding) {
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Windows1252:
            return text::toWindows1252(text);
        case Encoding::Utf16LE:
            return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
        case Encoding::Utf16BE:
            break;
    }
    return QStringEncoder(QStringEncoder::Utf16BE).encode(text);
}

// A line the program writes: CR LF, in the file's encoding. A character that Windows-1252
// cannot hold turns the file into UTF-8 rather than lose it.
IniFile::Line IniFile::newLine(const QString& text) {
    // A round trip through the code page shows whether every character survives. When one does
    // not, the whole file switches to UTF-8 and every existing line's raw is re-encoded from its
    // text and its own break. A file read as Windows-1252 never has a mark, so m_bom needs no
    // change.
    if (m_encoding == Encoding::Windows1252 &&
        text::fromWindows1252(text::toWindows1252(text)) != text) {
        m_encoding = Encoding::Utf8;
        for (Line& line : m_lines) line.raw = encode(line.text + line.brk);
    }
    const QString brk = QStringLiteral("\r\n");
    return {text, brk, encode(text + brk)};
}

// The first matching section wins, so a later section of the same name is never searched for keys.
int IniFile::findSection(const QString& section) const {
    QString name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (isSectionLine(m_lines[i].text, &name) &&
            name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Scans from the line after the header up to the next section line or the end, and returns the
// first key that matches without case. keyOf's null result skips comments and lines without '='. A
// sectionLine of -1 from findSection comes straight back as -1.
int IniFile::findKey(int sectionLine, const QString& key) const {
    if (sectionLine < 0) return -1;
    for (int i = sectionLine + 1; i < m_lines.size() && !isSectionLine(m_lines[i].text); ++i) {
        const QString name = keyOf(m_lines[i].text);
        if (!name.isNull() && name.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findKey(findSection(section), key) >= 0;
}

// The value is everything after the first '=' and is not trimmed, so "Name = x" yields " x".
std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const int line = findKey(findSection(section), key);
    if (line < 0) return std::nullopt;
    const QString& text = m_lines[line].text;
    return text.mid(text.indexOf('=') + 1);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return value(section, key).value_or(def);
}

// text::strToInt reports text it cannot read by throwing errors::ConvertError, which becomes the
// default here.
int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const std::optional<QString> stored = value(section, key);
    if (!stored) return def;
    try {
        return text::strToInt(*stored);
    } catch (const errors::ConvertError&) {
        return def;
    }
}

qint64 IniFile::readInt64(const QString& section, const QString& key, qint64 def) const {
    const std::optional<QString> stored = value(section, key);
    if (!stored) return def;
    try {
        return text::strToInt64(*stored);
    } catch (const errors::ConvertError&) {
        return def;
    }
}

// After trimming, only "1", "0", "true" and "false" count, the last two in any case; "yes" or "2"
// give the default.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    const std::optional<QString> stored = value(section, key);
    if (!stored) return def;
    const QString text = stored->trimmed();
    if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text == QLatin1String("0") ||
        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    const std::optional<QString> stored = value(section, key);
    if (!stored) return def;
    bool ok = false;
    const double number = stored->trimmed().toDouble(&ok);
    return ok ? number : def;
}

// put changes the lines before save runs, so a save that throws leaves the change in memory; write
// restores the lines in that case.
void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    refuseUnread();
    put(section, key, value);
    save();
}

void IniFile::write(const QList<Entry>& entries) {
    // Builds the error for a failed write: the reason with a full stop ensured, a CR, and then the
    // keys grouped by section in first-seen order. Here sections group by exact text, not without
    // case.
    const auto notSaved = [&](const QString& why) {
        // "[MainForm] Width, Height; [Ribbon] Layout": the keys by section, in the order given.
        QStringList sections;
        QList<QStringList> keys;
        for (const Entry& entry : entries) {
            qsizetype i = sections.indexOf(entry.section);
            if (i < 0) {
                i = sections.size();
                sections << entry.section;
                keys.append(QStringList());
            }
            keys[i] << entry.key;
        }
        QStringList groups;
        for (qsizetype i = 0; i < sections.size(); ++i)
            groups << '[' + sections[i] + "] " + keys[i].join(QStringLiteral(", "));
        const QString sentence = why.endsWith('.') ? why : why + '.';
        return errors::Error(sentence + QStringLiteral("\rThese settings were not saved: ") +
                             groups.join(QStringLiteral("; ")) + '.');
    };
    // Nothing changes, in the file or here, unless every entry is written.
    const QList<Line> lines = m_lines;
    const Encoding encoding = m_encoding;
    try {
        refuseUnread();
        for (const Entry& entry : entries) put(entry.section, entry.key, entry.value);
        save();
    } catch (const errors::Error& e) {
        m_lines = lines;
        m_encoding = encoding;
        throw notSaved(e.message());
    }
}

void IniFile::refuseUnread() const {
    if (!m_whyNotRead.isEmpty())
        throw errors::Error(QStringLiteral("Unable to write to %1: %2. The file could not be read, "
                                           "so it is left as it is.")
                                .arg(QDir::toNativeSeparators(m_path), m_whyNotRead));
}

// The check runs before any change, so a refused setting leaves the lines as they were.
void IniFile::put(const QString& section, const QString& key, const QString& value) {
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        throw errors::Error(QStringLiteral("The setting \"%1\" of section \"%2\" cannot be "
                                           "written to %3: it holds a line break, and each "
                                           "setting must stay on one line.")
                                .arg(key, section, QDir::toNativeSeparators(m_path)));
    const QString line = key + '=' + value;
    int sectionLine = findSection(section);
    if (sectionLine < 0) {
        // A missing section is appended at the end of the file: the header and the key become two
        // new CR LF lines.
        m_lines << newLine('[' + section + ']');
        m_lines << newLine(line);
    } else {
        const int keyLine = findKey(sectionLine, key);
        if (keyLine >= 0) {
            // A line that keeps its text keeps its bytes.
            const QString text = keyOf(m_lines[keyLine].text) + '=' + value;
            if (text != m_lines[keyLine].text) m_lines[keyLine] = newLine(text);
        } else {
            // After the section's last setting, before any blank lines that close it.
            int end = sectionLine + 1;
            while (end < m_lines.size() && !isSectionLine(m_lines[end].text)) ++end;
            int insertAt = end;
            while (insertAt > sectionLine + 1 && m_lines[insertAt - 1].text.trimmed().isEmpty())
                --insertAt;
            m_lines.insert(insertAt, newLine(line));
        }
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeInt64(const QString& section, const QString& key, qint64 value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    // Fifteen significant digits in 'g' format, written with '.' as QString::number always does,
    // so readFloat reads the value back; 0.1 is written as "0.1".
    writeString(section, key, QString::number(value, 'g', 15));
}

void IniFile::save() const {
    // The mark comes first, then each line's bytes as read or as newLine encoded them.
    QByteArray bytes = m_bom;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        bytes += m_lines[i].raw;
        // A last line without a break that lines were added after gets one.
        if (m_lines[i].brk.isEmpty() && i + 1 < m_lines.size())
            bytes += encode(QStringLiteral("\r\n"));
    }
    // The size is checked on the complete bytes before anything is written, so a result past
    // kMaxFileSize leaves the file as it was.
    files::checkSizeToWrite(m_path, bytes.size(), kMaxFileSize);
    files::writeAtomically(m_path, bytes, m_access, m_links);
}

}  // namespace ini
