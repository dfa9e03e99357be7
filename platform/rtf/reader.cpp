#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtf/codepage.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/units.h"

namespace rtf {

namespace {

// Where the text of a group goes.
enum class Dest : unsigned char { Body, FontTable, ColorTable, Skip };

// Character formatting of a group. Font -1 is the document's default font (\deff);
// size 0 is the edit's own size; colour -1 is none given.
struct CharProps {
    int font = -1;
    int halfPoints = 0;
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const CharProps&) const = default;
};

struct State {
    CharProps chars;
    Qt::Alignment align = Qt::AlignLeft;
    Dest dest = Dest::Body;
    int uc = 1;  // bytes of fallback after each \u
};

struct Font {
    QString name;
    int codepage = 0;  // 0: the document's code page
};

// clang-format off
enum class Word {
    Unknown,
    // header and tables
    Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, FontTbl, ColorTbl, FCharset, Cpg, Red, Green, Blue,
    SkipDest,
    // body
    Par, Sect, Row, Cell, Page, Line, Tab, Plain, Pard, Bold, Italic, Underline, UlNone, Strike,
    Font, FontSize, Fg, Bg, Ql, Qc, Qr, Qj, U, Uc, Bin,
    Char,  // a word that stands for one character
};
// clang-format on

struct Entry {
    std::string_view name;
    Word word;
    char16_t character = 0;  // of Word::Char
};

// The control word name, whose first eight letters key packs (wordKey).
Entry lookup(std::string_view name, std::uint64_t key);

// A word's first eight letters packed into a number, the first in the lowest byte.
std::uint64_t wordKey(std::string_view name) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < name.size() && i < 8; ++i)
        k |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return k;
}

Entry lookup(std::string_view name, std::uint64_t key) {
    // Sorted by name.
    static constexpr std::array kWords = std::to_array<Entry>({
        {"annotation", Word::SkipDest},
        {"ansi", Word::Ansi},
        {"ansicpg", Word::AnsiCpg},
        {"atnauthor", Word::SkipDest},
        {"author", Word::SkipDest},
        {"b", Word::Bold},
        {"bin", Word::Bin},
        {"blue", Word::Blue},
        {"bullet", Word::Char, 0x2022},
        {"cb", Word::Bg},
        {"cell", Word::Cell},
        {"cf", Word::Fg},
        {"chcbpat", Word::Bg},
        {"colorschememapping", Word::SkipDest},
        {"colortbl", Word::ColorTbl},
        {"column", Word::Page},
        {"cpg", Word::Cpg},
        {"datastore", Word::SkipDest},
        {"deff", Word::Deff},
        {"do", Word::SkipDest},
        {"emdash", Word::Char, 0x2014},
        {"emspace", Word::Char, 0x2003},
        {"endash", Word::Char, 0x2013},
        {"enspace", Word::Char, 0x2002},
        {"f", Word::Font},
        {"fcharset", Word::FCharset},
        {"filetbl", Word::SkipDest},
        {"fldinst", Word::SkipDest},
        {"fonttbl", Word::FontTbl},
        {"footer", Word::SkipDest},
        {"footerf", Word::SkipDest},
        {"footerl", Word::SkipDest},
        {"footerr", Word::SkipDest},
        {"footnote", Word::SkipDest},
        {"fs", Word::FontSize},
        {"generator", Word::SkipDest},
        {"green", Word::Green},
        {"header", Word::SkipDest},
        {"headerf", Word::SkipDest},
        {"headerl", Word::SkipDest},
        {"headerr", Word::SkipDest},
        {"highlight", Word::Bg},
        {"i", Word::Italic},
        {"info", Word::SkipDest},
        {"latentstyles", Word::SkipDest},
        {"ldblquote", Word::Char, 0x201C},
        {"line", Word::Line},
        {"listoverridetable", Word::SkipDest},
        {"listtable", Word::SkipDest},
        {"lquote", Word::Char, 0x2018},
        {"mac", Word::Mac},
        {"nonshppict", Word::SkipDest},
        {"object", Word::SkipDest},
        {"page", Word::Page},
        {"par", Word::Par},
        {"pard", Word::Pard},
        {"pc", Word::Pc},
        {"pca", Word::Pca},
        {"pict", Word::SkipDest},
        {"plain", Word::Plain},
        {"qc", Word::Qc},
        {"qj", Word::Qj},
        {"ql", Word::Ql},
        {"qmspace", Word::Char, 0x2005},
        {"qr", Word::Qr},
        {"rdblquote", Word::Char, 0x201D},
        {"red", Word::Red},
        {"revtbl", Word::SkipDest},
        {"row", Word::Row},
        {"rquote", Word::Char, 0x2019},
        {"rsidtbl", Word::SkipDest},
        {"rtf", Word::Rtf},
        {"sect", Word::Sect},
        {"shp", Word::SkipDest},
        {"shppict", Word::SkipDest},
        {"strike", Word::Strike},
        {"striked", Word::Strike},
        {"stylesheet", Word::SkipDest},
        {"tab", Word::Tab},
        {"tc", Word::SkipDest},
        {"themedata", Word::SkipDest},
        {"u", Word::U},
        {"uc", Word::Uc},
        {"ul", Word::Underline},
        {"uld", Word::Underline},
        {"uldash", Word::Underline},
        {"uldashd", Word::Underline},
        {"uldashdd", Word::Underline},
        {"uldb", Word::Underline},
        {"ulhwave", Word::Underline},
        {"ulldash", Word::Underline},
        {"ulnone", Word::UlNone},
        {"ulth", Word::Underline},
        {"ulthd", Word::Underline},
        {"ulthdash", Word::Underline},
        {"ulthdashd", Word::Underline},
        {"ulthdashdd", Word::Underline},
        {"ulthldash", Word::Underline},
        {"ululdbwave", Word::Underline},
        {"ulw", Word::Underline},
        {"ulwave", Word::Underline},
        {"userprops", Word::SkipDest},
        {"xe", Word::SkipDest},
        {"xmlnstbl", Word::SkipDest},
    });
    static_assert(std::is_sorted(kWords.begin(), kWords.end(),
                                 [](const Entry& a, const Entry& b) { return a.name < b.name; }));
    // The words by their names' first eight letters packed into a number: a word costs a
    // multiplication and, mostly, one comparison of numbers.
    constexpr std::size_t kSlots = 512;
    static_assert(kWords.size() < 255 && kWords.size() * 3 < kSlots);
    const auto slotOf = [](std::uint64_t k) {
        return std::size_t((k * 0x9E3779B97F4A7C15ull) >> 55);  // 9 bits: 512 slots
    };
    struct Slot {
        std::uint64_t key = 0;
        std::uint8_t index = 0xFF;
    };
    static const std::array<Slot, kSlots> kTable = [&] {
        std::array<Slot, kSlots> table{};
        for (std::size_t i = 0; i < kWords.size(); ++i) {
            const std::uint64_t k = wordKey(kWords[i].name);
            std::size_t slot = slotOf(k);
            while (table[slot].index != 0xFF) slot = (slot + 1) % kSlots;
            table[slot] = {k, static_cast<std::uint8_t>(i)};
        }
        return table;
    }();
    for (std::size_t slot = slotOf(key); kTable[slot].index != 0xFF; slot = (slot + 1) % kSlots) {
        if (kTable[slot].key != key) continue;
        const Entry& entry = kWords[kTable[slot].index];
        if (name.size() <= 8 ? entry.name.size() == name.size() : entry.name == name) return entry;
    }
    return Entry{name, Word::Unknown};
}

constexpr int kMaxDepth = 1000;  // deeper groups share the state of the last one kept
constexpr int kMaxHalfPoints = 3276;

bool isLetter(char c) {
    return unsigned((c | 0x20) - 'a') < 26;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Drops the characters that would break the document's own structure (controls,
// paragraph and object marks) and replaces surrogate halves without their partner.
void sanitize(QString& text) {
    const qsizetype n = text.size();
    QChar* c = text.data();
    qsizetype out = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if ((u < 0x20 && u != '\t') || u == QChar::ParagraphSeparator ||
            u == QChar::ObjectReplacementCharacter || u == 0xFDD0 || u == 0xFDD1)
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(c[i + 1].unicode())) {
            c[out++] = c[i++];
            c[out++] = c[i];
            continue;
        }
        c[out++] = QChar::isSurrogate(u) ? QChar(QChar::ReplacementCharacter) : c[i];
    }
    text.truncate(out);
}

// Moves p over plain text, up to the next '{', '}', '\\', CR or LF or the end. Returns true
// when every byte passed is printable ASCII or a tab: text that reads as itself.
bool scanPlain(const char*& p, const char* end) {
    bool clean = true;
#ifdef __SSE2__
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
        // Signed, the bytes from 0x80 up are below 0x20 too.
        const __m128i unclean = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                 _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
        const unsigned specials = static_cast<unsigned>(_mm_movemask_epi8(special));
        const unsigned dirty = static_cast<unsigned>(_mm_movemask_epi8(unclean));
        if (specials) {
            const int stop = __builtin_ctz(specials);
            if (dirty & ((1u << stop) - 1)) clean = false;
            p += stop;
            return clean;
        }
        if (dirty) clean = false;
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b == '{' || b == '}' || b == '\\' || b == '\r' || b == '\n') break;
        if ((b < 0x20 && b != '\t') || b >= 0x80) clean = false;
    }
    return clean;
}

bool isClean(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x20 && b < 0x80) || b == '\t';
}

// What has been read of the font and colour tables.
struct Tables {
    int codepage = 1252;  // the document's
    int defaultFont = 0;
    std::map<int, Font> fonts;
    std::vector<std::optional<QRgb>> colors;
};

// Reads an RTF document and hands its text to Out, run by run, with the paragraphs: Out is
// the document that read() builds, or the plain text that searchText() gives. Both get the
// same characters, so that what a search finds is what the rich edit shows.
//
// Out has newBlock() (a paragraph begins after the first), endBlock(alignment, formatting
// at the end, whether it holds text), text(text, formatting) for a sanitized run and, when
// Out::kTextOnly, ascii(bytes, size) for printable ASCII that reads as itself.
template <class Out>
class Parser {
public:
    Parser(const char* begin, const char* end, Tables& tables, Out& out)
        : m_p(begin), m_end(end), m_tables(tables), m_out(out) {
        m_stack.reserve(16);
        m_stack.emplace_back();
    }

    void run() {
        while (m_p < m_end && !m_done) {
            switch (*m_p) {
                case '{':
                    ++m_p;
                    openGroup();
                    break;
                case '}':
                    ++m_p;
                    closeGroup();
                    break;
                case '\\':
                    ++m_p;
                    control();
                    break;
                case '\r':
                case '\n':
                    ++m_p;
                    break;
                default: {
                    const char* start = m_p;
                    const bool clean = scanPlain(m_p, m_end);
                    bytes(start, m_p - start, false, clean);
                    break;
                }
            }
        }
        finish();
    }

private:
    State& top() { return m_stack.back(); }

    // ---- groups

    void openGroup() {
        m_skip = 0;
        if (m_stack.size() >= kMaxDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_stack.back());
    }

    void closeGroup() {
        m_skip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.size() <= 1) return;
        const Dest dest = top().dest;
        m_stack.pop_back();
        if (dest == Dest::FontTable && (!m_fontName.isEmpty() || !m_fontText.isEmpty()))
            commitFont();
        if (dest == Dest::ColorTable && top().dest != Dest::ColorTable && m_colorGiven)
            commitColor();
        if (m_stack.size() == 1) m_done = true;  // the document's own group has ended
    }

    void setDest(Dest dest) {
        if (top().dest != Dest::Skip) top().dest = dest;
    }

    // ---- tokens

    void control() {
        if (m_p >= m_end) return;
        const char c = *m_p;
        if (!isLetter(c)) {
            ++m_p;
            symbol(c);
            return;
        }
        const char* start = m_p;
        std::uint64_t key = 0;  // wordKey(name), made as the letters are read
        for (unsigned shift = 0; m_p < m_end && isLetter(*m_p); ++m_p, shift += 8)
            if (shift < 64) key |= std::uint64_t(static_cast<unsigned char>(*m_p)) << shift;
        const std::string_view name(start, std::size_t(m_p - start));
        bool hasValue = false;
        bool negative = false;
        long long value = 0;
        if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && isDigit(*m_p)) {
            hasValue = true;
            if (value < 100000000000LL) value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        if (m_p < m_end && *m_p == ' ') ++m_p;
        if (negative) value = -value;
        value = std::clamp(value, -2147483648LL, 2147483647LL);
        keyword(name.size() <= 32 ? lookup(name, key) : Entry{name, Word::Unknown}, hasValue,
                int(value));
    }

    void symbol(char c) {
        switch (c) {
            case '\'': {
                int byte = 0;
                int digits = 0;
                while (digits < 2 && m_p < m_end && hexValue(*m_p) >= 0) {
                    byte = byte * 16 + hexValue(*m_p++);
                    ++digits;
                }
                if (digits > 0) {
                    const char b = char(byte);
                    bytes(&b, 1, true, isClean(b));
                }
                return;
            }
            case '\\':
            case '{':
            case '}':
                bytes(&c, 1, true, true);
                return;
            case '\r':
            case '\n':
                if (top().dest == Dest::Body) paragraph();
                return;
            case '~':
                character(0x00A0);
                return;
            case '_':
                character(0x2011);
                return;
            case '*':
                setDest(Dest::Skip);
                return;
            default:
                skipped();  // \- and the other symbols have no text
                return;
        }
    }

    // Counts a character of the fallback text after \u (literal and escaped bytes and
    // the control words that stand for a character); returns whether it is dropped.
    // Other control words are no text and do not count.
    bool skipped() {
        if (m_skip <= 0 || top().dest != Dest::Body) return false;
        --m_skip;
        return true;
    }

    void keyword(const Entry& entry, bool hasValue, int value) {
        const Word word = entry.word;
        State& s = top();
        const bool on = !hasValue || value != 0;
        if (word == Word::Bin) {
            const qsizetype n = hasValue ? std::max<qsizetype>(0, value) : 0;
            m_p += std::min<qsizetype>(n, m_end - m_p);
            return;
        }
        switch (word) {
            case Word::Unknown:
                return;
            case Word::Rtf:
                return;
            case Word::Ansi:
                setCodepage(1252);
                return;
            case Word::Mac:
                setCodepage(10000);
                return;
            case Word::Pc:
                setCodepage(437);
                return;
            case Word::Pca:
                setCodepage(850);
                return;
            case Word::AnsiCpg:
                if (value > 0) setCodepage(value);
                return;
            case Word::Deff:
                m_tables.defaultFont = value;
                m_asciiKnown = false;
                return;
            case Word::FontTbl:
                setDest(Dest::FontTable);
                return;
            case Word::ColorTbl:
                setDest(Dest::ColorTable);
                return;
            case Word::SkipDest:
                setDest(Dest::Skip);
                return;
            case Word::FCharset:
                if (s.dest == Dest::FontTable) m_fontCharset = value;
                return;
            case Word::Cpg:
                if (s.dest == Dest::FontTable) m_fontCpg = value;
                return;
            case Word::Red:
                colorPart(16, value);
                return;
            case Word::Green:
                colorPart(8, value);
                return;
            case Word::Blue:
                colorPart(0, value);
                return;
            default:
                break;
        }
        if (s.dest == Dest::FontTable && word == Word::Font) {
            if (!m_fontName.isEmpty() || !m_fontText.isEmpty()) commitFont();
            m_fontNumber = value;
            return;
        }
        if (s.dest == Dest::FontTable && word == Word::U) {
            decodeFontName();
            if (hasValue && value >= -32768 && value <= 65535) m_fontText += QChar(char16_t(value));
            m_skip = s.uc;
            return;
        }
        if (s.dest != Dest::Body) return;
        switch (word) {
            case Word::Par:
            case Word::Sect:
            case Word::Row:
                paragraph();
                return;
            case Word::Page:
                if (m_blockHasText || !m_text.isEmpty() || !m_bytes.isEmpty()) paragraph();
                return;
            case Word::Line:
                character(QChar::LineSeparator);
                return;
            case Word::Tab:
            case Word::Cell:
                character('\t');
                return;
            case Word::Plain:
                s.chars = CharProps();
                return;
            case Word::Pard:
                s.align = Qt::AlignLeft;
                return;
            case Word::Bold:
                s.chars.bold = on;
                return;
            case Word::Italic:
                s.chars.italic = on;
                return;
            case Word::Underline:
                s.chars.underline = on;
                return;
            case Word::UlNone:
                s.chars.underline = false;
                return;
            case Word::Strike:
                s.chars.strike = on;
                return;
            case Word::Font:
                s.chars.font = hasValue ? value : -1;
                return;
            case Word::FontSize:
                s.chars.halfPoints = value > 0 ? std::min(value, kMaxHalfPoints) : 0;
                return;
            case Word::Fg:
                s.chars.fg = hasValue ? value : -1;
                return;
            case Word::Bg:
                s.chars.bg = hasValue ? value : -1;
                return;
            case Word::Ql:
                s.align = Qt::AlignLeft;
                return;
            case Word::Qc:
                s.align = Qt::AlignHCenter;
                return;
            case Word::Qr:
                s.align = Qt::AlignRight;
                return;
            case Word::Qj:
                s.align = Qt::AlignJustify;
                return;
            case Word::Uc:
                s.uc = std::max(0, value);
                return;
            case Word::U:
                m_skip = 0;  // a character of its own, never the fallback of the one before
                if (hasValue && value >= -32768 && value <= 65535) character(char16_t(value));
                m_skip = s.uc;
                return;
            case Word::Char:
                character(entry.character);
                return;
            default:
                return;
        }
    }

    void setCodepage(int codepage) {
        m_tables.codepage = codepage;
        m_asciiKnown = false;
    }

    // Bytes of text in the document's or the font's code page; escaped ones count as
    // one fallback character each, literal ones one per byte. Clean bytes are printable
    // ASCII or tabs.
    void bytes(const char* data, qsizetype size, bool escaped, bool clean) {
        switch (top().dest) {
            case Dest::Skip:
                return;
            case Dest::ColorTable:
                for (qsizetype i = 0; i < size; ++i)
                    if (data[i] == ';') commitColor();
                return;
            case Dest::FontTable:
                for (qsizetype i = 0; i < size; ++i) {
                    if (m_skip > 0)
                        --m_skip;
                    else if (data[i] == ';' && !escaped)
                        commitFont();
                    else if (static_cast<unsigned char>(data[i]) >= 0x20)
                        m_fontName += data[i];
                }
                return;
            case Dest::Body:
                break;
        }
        if (m_skip > 0) {
            const qsizetype dropped = escaped ? 1 : std::min<qsizetype>(m_skip, size);
            m_skip -= int(dropped);
            data += dropped;
            size -= dropped;
            if (size <= 0) return;
        }
        beginText();
        if constexpr (Out::kTextOnly) {
            // Printable ASCII after no undecoded byte reads as itself in every code page
            // but those of two bytes per character; the bytes of a code page of one byte per
            // character read alike whether they are decoded at once or later.
            if (clean && asciiReadsAsItself() && (m_bytes.isEmpty() || m_singleByte)) {
                decodeBytes();
                if (!m_text.isEmpty()) flushText();
                ensureBlock();
                m_out.ascii(data, size);
                m_blockHasText = true;
                return;
            }
        }
        for (qsizetype i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (b >= 0x20 || b == '\t') m_bytes += char(b);
        }
    }

    void character(char16_t c) {
        if (top().dest != Dest::Body || skipped()) return;
        beginText();
        decodeBytes();
        m_text += QChar(c);
    }

    // ---- runs and paragraphs

    // Text is about to be added: a change of character formatting ends the run.
    void beginText() {
        if (!(top().chars == m_run)) {
            flushText();
            m_run = top().chars;
        }
        m_lastAlign = top().align;
    }

    void decodeBytes() {
        if (m_bytes.isEmpty()) return;
        decoderFor(m_run.font).append(m_text, m_bytes.constData(), m_bytes.size());
        m_bytes.clear();
    }

    void flushText() {
        decodeBytes();
        if (m_text.isEmpty()) return;
        sanitize(m_text);
        if (m_text.isEmpty()) return;
        ensureBlock();
        m_out.text(m_text, m_run);
        m_blockHasText = true;
        m_text.clear();
    }

    void ensureBlock() {
        if (!m_needBlock) return;
        m_out.newBlock();
        m_needBlock = false;
        m_blockHasText = false;
    }

    void paragraph() {
        flushText();
        ensureBlock();
        m_out.endBlock(top().align, top().chars, m_blockHasText);
        m_needBlock = true;
    }

    void finish() {
        flushText();
        if (!m_needBlock) m_out.endBlock(m_lastAlign, m_run, m_blockHasText);
    }

    // ---- code pages

    int codepageOf(int fontNumber) const {
        int cp = 0;
        const auto font = m_tables.fonts.find(fontNumber >= 0 ? fontNumber : m_tables.defaultFont);
        if (font != m_tables.fonts.end()) cp = font->second.codepage;
        return codepage::known(cp > 0 ? cp : m_tables.codepage);
    }

    codepage::Decoder& decoderFor(int fontNumber) { return decoder(codepageOf(fontNumber)); }

    codepage::Decoder& decoder(int cp) {
        cp = codepage::known(cp);
        for (codepage::Decoder& d : m_decoders)
            if (d.codepage() == cp) return d;
        return m_decoders.emplace_back(cp);
    }

    // Whether ASCII bytes of the run read as themselves: they do except in the code pages
    // whose characters may take two bytes, where an ASCII byte can end a character. Sets
    // m_singleByte too.
    bool asciiReadsAsItself() {
        if (!m_asciiKnown || m_asciiFont != m_run.font) {
            const int cp = codepageOf(m_run.font);
            m_asciiSelf = cp != 932 && cp != 936 && cp != 949 && cp != 950 && cp != 1361;
            m_singleByte = m_asciiSelf && cp != 65001;
            m_asciiFont = m_run.font;
            m_asciiKnown = true;
        }
        return m_asciiSelf;
    }

    // ---- font and colour tables

    int fontCodepage() const {
        return m_fontCpg > 0 ? m_fontCpg : codepage::forCharset(m_fontCharset);
    }

    void decodeFontName() {
        const int cp = fontCodepage();
        decoder(cp > 0 ? cp : m_tables.codepage)
            .append(m_fontText, m_fontName.constData(), m_fontName.size());
        m_fontName.clear();
    }

    void commitFont() {
        decodeFontName();
        Font font;
        font.codepage = fontCodepage();
        font.name = m_fontText;
        sanitize(font.name);
        font.name = font.name.trimmed();
        if (m_fontNumber >= 0) m_tables.fonts.insert_or_assign(m_fontNumber, font);
        m_fontText.clear();
        m_fontNumber = -1;
        m_fontCharset = -1;
        m_fontCpg = 0;
        m_asciiKnown = false;
    }

    void colorPart(int shift, int value) {
        if (top().dest != Dest::ColorTable) return;
        const QRgb v = QRgb(std::clamp(value, 0, 255));
        m_color = (m_color & ~(QRgb(0xFF) << shift)) | (v << shift);
        m_colorGiven = true;
    }

    void commitColor() {
        if (m_tables.colors.size() < 100000) {
            if (m_colorGiven)
                m_tables.colors.emplace_back(m_color);
            else
                m_tables.colors.emplace_back(std::nullopt);
        }
        m_color = 0;
        m_colorGiven = false;
    }

    const char* m_p;
    const char* const m_end;
    Tables& m_tables;
    Out& m_out;
    std::vector<State> m_stack;
    int m_overflow = 0;
    bool m_done = false;
    int m_skip = 0;

    std::vector<codepage::Decoder> m_decoders;
    QByteArray m_fontName;  // bytes of the entry's name not yet decoded
    QString m_fontText;
    int m_fontNumber = -1;
    int m_fontCharset = -1;  // none given
    int m_fontCpg = 0;
    QRgb m_color = 0;
    bool m_colorGiven = false;

    bool m_asciiKnown = false;  // m_asciiSelf holds for m_asciiFont and the tables as they are
    bool m_asciiSelf = true;
    bool m_singleByte = true;
    int m_asciiFont = -1;

    CharProps m_run;
    QByteArray m_bytes;
    QString m_text;
    bool m_needBlock = false;
    bool m_blockHasText = false;
    Qt::Alignment m_lastAlign = Qt::AlignLeft;
};

// The rich edit's document, run by run.
class DocumentOut {
public:
    static constexpr bool kTextOnly = false;

    DocumentOut(QTextDocument* document, const Tables& tables)
        : m_cursor(document),
          m_tables(tables),
          m_defaultFamily(document->defaultFont().family()),
          m_defaultHalfPoints(halfPointsOf(pointsOf(document->defaultFont()))) {}

    QTextCursor& cursor() { return m_cursor; }

    void newBlock() { m_cursor.insertBlock(m_plainBlock, m_plainChars); }

    // Blocks begin with plain formats, so only what differs is set.
    void endBlock(Qt::Alignment align, const CharProps& chars, bool hasText) {
        if (align != Qt::AlignLeft || !m_firstBlockDone) {
            QTextBlockFormat format;
            format.setAlignment(align);
            m_cursor.setBlockFormat(format);
        }
        m_firstBlockDone = true;
        if (!hasText && !(chars == CharProps())) m_cursor.setBlockCharFormat(charFormat(chars));
    }

    void text(const QString& text, const CharProps& run) {
        m_cursor.insertText(text, charFormat(run));
    }

private:
    const QTextCharFormat& charFormat(const CharProps& props) {
        if (m_formatBuilt && props == m_formatProps) return m_format;
        m_formatBuilt = true;
        m_formatProps = props;
        QTextCharFormat& format = m_format = QTextCharFormat();
        if (props.bold) format.setFontWeight(QFont::Bold);
        if (props.italic) format.setFontItalic(true);
        if (props.underline) format.setFontUnderline(true);
        if (props.strike) format.setFontStrikeOut(true);
        // The document's own font is left to the document, so that text in it keeps the
        // edit's exact size (RTF has half-points, the edits may count pixels).
        const auto font = m_tables.fonts.find(props.font >= 0 ? props.font : m_tables.defaultFont);
        if (font != m_tables.fonts.end() && !font->second.name.isEmpty() &&
            font->second.name != m_defaultFamily)
            format.setFontFamilies({font->second.name});
        if (props.halfPoints > 0 && props.halfPoints != m_defaultHalfPoints)
            format.setFontPointSize(props.halfPoints / 2.0);
        if (const auto color = colorAt(props.fg, true)) format.setForeground(*color);
        if (const auto color = colorAt(props.bg, false)) format.setBackground(*color);
        return format;
    }

    std::optional<QColor> colorAt(int index, bool zeroIsEntry) const {
        if (index < 0 || (index == 0 && !zeroIsEntry) || index >= int(m_tables.colors.size()))
            return std::nullopt;
        if (!m_tables.colors[index]) return std::nullopt;
        return QColor::fromRgb(*m_tables.colors[index]);
    }

    QTextCursor m_cursor;
    const Tables& m_tables;
    const QString m_defaultFamily;
    const int m_defaultHalfPoints;
    const QTextBlockFormat m_plainBlock;
    const QTextCharFormat m_plainChars;
    bool m_firstBlockDone = false;
    bool m_formatBuilt = false;
    CharProps m_formatProps;
    QTextCharFormat m_format;
};

// Appends a character of the document's text to a search text: a line break within a
// paragraph as a blank, as searchText() says.
void appendSearchChar(std::string& out, char32_t c) {
    if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = ' ';
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Appends text, whose surrogates come in pairs, to a search text.
void appendChars(std::string& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendSearchChar(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else {
            appendSearchChar(out,
                             QChar::isSurrogate(u) ? char32_t(QChar::ReplacementCharacter) : u);
        }
    }
}

// The document's text alone, for searchText().
class TextOut {
public:
    static constexpr bool kTextOnly = true;

    explicit TextOut(std::string& out) : m_out(out) {}

    void newBlock() { m_out += ' '; }
    void endBlock(Qt::Alignment, const CharProps&, bool) {}
    void text(const QString& text, const CharProps&) { appendChars(m_out, text); }
    void ascii(const char* data, qsizetype size) { m_out.append(data, std::size_t(size)); }

private:
    std::string& m_out;
};

// Where an RTF document begins, or -1 when the bytes hold none.
qsizetype rtfStart(QByteArrayView bytes) {
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf") ? i : -1;
}

QString plainText(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    text.clear();
    codepage::Decoder(1252).append(text, bytes.constData(), bytes.size());
    return text;
}

}  // namespace

void read(const QByteArray& rtf, QTextDocument* document) {
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    const qsizetype start = rtfStart(rtf);
    if (start < 0) {
        document->setPlainText(plainText(rtf));
    } else {
        Tables tables;
        DocumentOut out(document, tables);
        // Clearing inside the edit block lets a shown edit lay the new content out lazily,
        // as it does for setPlainText, instead of all at once when the block ends.
        out.cursor().beginEditBlock();
        document->clear();
        Parser<DocumentOut>(rtf.constData() + start, rtf.constData() + rtf.size(), tables, out)
            .run();
        out.cursor().endEditBlock();
    }
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
}

void appendSearchText(QByteArrayView rtf, std::string& out) {
    const qsizetype start = rtfStart(rtf);
    if (start >= 0) {
        Tables tables;
        TextOut text(out);
        Parser<TextOut>(rtf.constData() + start, rtf.constData() + rtf.size(), tables, text).run();
        return;
    }
    // A plain text becomes paragraphs as setPlainText makes them: CR LF, CR and LF each end one.
    QString text = plainText(rtf);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n') c = u' ';
    appendChars(out, text);
}

}  // namespace rtf
