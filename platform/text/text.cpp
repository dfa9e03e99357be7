/*
 * Converts and cleans text by the rules declared in the header. strToInt and strToInt64 share one
 * parser and throw the same ConvertError, while strToInt adds a range check. decodeFile chooses a
 * decoder by byte-order mark and falls back to fromWindows1252. Both Windows-1252 functions map
 * characters through the rtf code-page tables. No function keeps state between calls.
 */
#include "platform/text/text.h"

#include <QStringDecoder>
#include <QTextDocument>
#include <limits>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/rtf/codepage.h"

namespace text {

namespace {

// "$" or "0x" introduce hexadecimal digits; blanks around the number are allowed.
std::optional<qint64> parseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const bool dollar = trimmed.startsWith('$');
    const bool hex = dollar || trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool ok = false;
    // "$1F" becomes "1F" and "0x1f" becomes "1f", each read in base 16, giving 31. A number beyond
    // the qint64 range leaves ok false, so it gives nullopt.
    const qint64 value =
        hex ? trimmed.mid(dollar ? 1 : 2).toLongLong(&ok, 16) : trimmed.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

[[noreturn]] void notAnInteger(const QString& text) {
    throw errors::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace

int strToInt(const QString& text) {
    // The text is parsed at 64 bits and then range-checked, so "3000000000" throws the same error
    // as "abc" instead of wrapping.
    const std::optional<qint64> value = parseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        notAnInteger(text);
    return static_cast<int>(*value);
}

qint64 strToInt64(const QString& text) {
    const std::optional<qint64> value = parseInteger(text);
    if (!value) notAnInteger(text);
    return *value;
}

QString trim(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32) ++begin;
    while (end > begin && text[end - 1].unicode() <= 32) --end;
    return text.mid(begin, end - begin);
}

QString documentText(const QTextDocument& document) {
    QString text = document.toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
            case 0xFDD0:  // the beginning and the end of a frame (a table)
            case 0xFDD1:
                c = u'\n';
                break;
            default:
                break;
        }
    }
    return text;
}

QString foldCase(QStringView text) {
    QString folded = text.toString();
    // The string can be changed in place because each character is replaced only when its folded
    // form takes the same number of UTF-16 units; otherwise it stays as it is. Lone surrogates are
    // also left untouched.
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = out[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out[i + 1])) {
            const char32_t c = foldCase(QChar::surrogateToUcs4(u, out[i + 1]));
            if (QChar::requiresSurrogates(c)) {
                out[i] = QChar::highSurrogate(c);
                out[i + 1] = QChar::lowSurrogate(c);
            }
            // Steps over the low surrogate that was folded together with its pair.
            ++i;
        } else if (!QChar::isSurrogate(u)) {
            const char32_t c = foldCase(char32_t(u));
            if (!QChar::requiresSurrogates(c)) out[i] = char16_t(c);
        }
    }
    return folded;
}

QString decodeFile(const QByteArray& bytes) {
    // The mark is cut off before decoding, so the text never starts with U+FEFF.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(bytes);
    // A single decode covers the whole buffer, so one invalid byte anywhere (such as a lone 0xE9)
    // makes the whole file read as Windows-1252.
    if (!utf8.hasError()) return decoded;
    return fromWindows1252(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        // For "a\r\nb", "a" is taken at i=1, the LF is skipped and start becomes 3. For "a\n",
        // start ends equal to n, so no empty line is added.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

QByteArray toWindows1252(const QString& text, char replacement) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A character outside the basic plane is one character, written once.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += replacement;
            ++i;
            continue;
        }
        // A negative result means the code page has no byte for the character.
        const int byte = rtf::codepage::toWindows1252(c);
        out += byte < 0 ? replacement : char(byte);
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes) {
    QString out;
    rtf::codepage::Decoder(1252).append(out, bytes.constData(), bytes.size());
    return out;
}

}  // namespace text
