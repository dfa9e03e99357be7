// The rich edits' RTF: round trips, documents of other programs, the exact bytes, and
// damaged input.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

#include "app/form1.h"
#include "platform/rtf/rtf.h"
#include "platform/widgets/dbrichedit.h"
#include "records/text_marks.h"
#include "tests/support/program_fixture.h"

namespace {

// Documents are written in a small markup: "\n" ends a paragraph, "<props>" sets the
// character format of what follows ("<>" plain), "<=c>", "<=r>" and "<=j>" align the
// paragraph. Props list b, i, u, s, f=Font_Name, fs=half-points, fg=#rrggbb and
// bg=#rrggbb. describe() writes a document back in the same markup, with every
// property resolved against the document's default font and left out when it is the
// default, so that two documents that look the same describe the same.

void newDocument(QTextDocument& doc, const QString& family = "Segoe UI", double points = 0) {
    // Sets the default font the rich edits use unless a positive point size is given. With the
    // 13-pixel font, pointSizeF() reports no point size, which halfPoints() below has to allow
    // for.
    QFont font(family);
    if (points > 0)
        font.setPointSizeF(points);
    else
        font.setPixelSize(13);  // the rich edits' own font
    doc.setDefaultFont(font);
}

// Gets the size in half-points, the unit of RTF's \fs. It uses the format's own point size if it
// sets one, otherwise the default font's, counting a pixel as 0.75 points. The 13-pixel default
// gives 13 × 0.75 = 9.75 points, or 19.5 half-points, which lround takes to 20: the \fs20 of the
// expected bytes below.
int halfPoints(const QTextCharFormat& f, const QTextDocument& doc) {
    double points = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF()
                                                       : doc.defaultFont().pixelSize() * 0.75;
    if (f.hasProperty(QTextFormat::FontPointSize)) points = f.fontPointSize();
    return int(std::lround(points * 2));
}

// Builds the property string in the fixed order b, i, u, s, f, fs, fg, bg, so two formats that
// resolve alike always give the same string. Bold counts from DemiBold up, and blanks in a family
// become '_' so the string can still be split on blanks.
QString props(const QTextCharFormat& f, const QTextDocument& doc) {
    QStringList parts;
    if (f.fontWeight() >= QFont::DemiBold) parts << "b";
    if (f.fontItalic()) parts << "i";
    if (f.fontUnderline()) parts << "u";
    if (f.fontStrikeOut()) parts << "s";
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    // Only the first family counts, and only when it differs from the default font's family, so an
    // explicit "Segoe UI" describes the same as no family at all.
    if (!families.isEmpty() && families.first() != doc.defaultFont().family())
        parts << "f=" + QString(families.first()).replace(' ', '_');
    // A format with no properties resolves to the default size, so fs= is written only when the
    // size differs. With the 13-pixel default, fs=28 (14 points) is written and fs=20 is not.
    QTextCharFormat none;
    if (halfPoints(f, doc) != halfPoints(none, doc))
        parts << "fs=" + QString::number(halfPoints(f, doc));
    // NoBrush means no colour was set. Any other brush is written as its colour's #rrggbb name,
    // even when that colour equals the default text colour.
    if (f.foreground().style() != Qt::NoBrush) parts << "fg=" + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush) parts << "bg=" + f.background().color().name();
    return parts.join(' ');
}

// Reverses props(). fs= halves back to points (fs=28 gives 14.0), '_' becomes a blank again, and
// words it does not know are ignored. An empty string gives a format without properties, the "<>"
// of the markup.
QTextCharFormat format(const QString& props) {
    QTextCharFormat f;
    for (const QString& part : props.split(' ', Qt::SkipEmptyParts)) {
        if (part == "b") f.setFontWeight(QFont::Bold);
        if (part == "i") f.setFontItalic(true);
        if (part == "u") f.setFontUnderline(true);
        if (part == "s") f.setFontStrikeOut(true);
        if (part.startsWith("f=")) f.setFontFamilies({part.mid(2).replace('_', ' ')});
        if (part.startsWith("fs=")) f.setFontPointSize(part.mid(3).toInt() / 2.0);
        if (part.startsWith("fg=")) f.setForeground(QColor(part.mid(3)));
        if (part.startsWith("bg=")) f.setBackground(QColor(part.mid(3)));
    }
    return f;
}

// Reads the markup one character at a time through a single cursor. The current format stays in
// force across paragraph ends until the next tag.
void build(QTextDocument& doc, const QString& markup) {
    QTextCursor cursor(&doc);
    QTextCharFormat current;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c == '<') {
            // The tag ends at the next '>' and i jumps to it, so the loop's ++i resumes right
            // after the tag. The markup in these tests always closes its tags.
            const qsizetype end = markup.indexOf('>', i);
            const QString tag = markup.mid(i + 1, end - i - 1);
            i = end;
            if (tag.startsWith('=')) {
                QTextBlockFormat block;
                // Any alignment tag other than =c and =r gives justify. The alignment goes to the
                // paragraph the cursor is in, replacing that paragraph's block format.
                block.setAlignment(tag == "=c"   ? Qt::AlignHCenter
                                   : tag == "=r" ? Qt::AlignRight
                                                 : Qt::AlignJustify);
                cursor.setBlockFormat(block);
                continue;
            }
            current = format(tag);
            // A paragraph of length 1 holds only its separator, so a format tag there also becomes
            // the paragraph's own character format. That is what an empty line keeps, and what
            // describe() reads for it.
            if (cursor.block().length() == 1) cursor.setBlockCharFormat(current);
        } else if (c == '\n') {
            // The new paragraph starts with the current format as its character format, so an
            // empty paragraph after bold text still describes as bold unless a tag changes it.
            cursor.insertBlock(QTextBlockFormat(), current);
        } else {
            // One insert per character. QTextDocument joins neighbouring text of equal format into
            // one fragment.
            cursor.insertText(QString(c), current);
        }
    }
}

// Gives each paragraph its alignment tag, then a tag wherever the resolved properties change, and
// joins the paragraphs with '\n'. Left alignment gives no tag.
QString describe(const QTextDocument& doc) {
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString out;
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter) out += "<=c>";
        if (a & Qt::AlignRight) out += "<=r>";
        if (a & Qt::AlignJustify) out += "<=j>";
        // current starts empty, so a first fragment with no properties gets no tag, and a return
        // to plain text after formatted text writes "<>".
        QString current;
        // An empty paragraph has no fragments, so its own character format is all that can show
        // its look, e.g. "<b i>" for the empty bold italic line of the round-trip cases.
        if (block.length() == 1) {
            const QString s = props(block.charFormat(), doc);
            if (!s.isEmpty()) out += "<" + s + ">";
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString s = props(it.fragment().charFormat(), doc);
            // Comparing the resolved strings rather than the formats makes fragments that differ
            // only in properties props() leaves out count as one run.
            if (s != current) out += "<" + s + ">";
            current = s;
            out += it.fragment().text();
        }
        blocks << out;
    }
    return blocks.join('\n');
}

// The default font must be the one the RTF was written for, because sizes and families equal to it
// are left out of the description. The fixtures' family and points rely on this.
QString readBack(const QByteArray& rtf, const QString& family = "Segoe UI", double points = 0) {
    QTextDocument doc;
    newDocument(doc, family, points);
    rtf::read(rtf, &doc);
    return describe(doc);
}

QByteArray written(const QString& markup) {
    QTextDocument doc;
    newDocument(doc);
    build(doc, markup);
    return rtf::write(doc);
}

// The break inside a paragraph. The writer gives it as \line, and the search text counts it as a
// blank.
const QString kLine = QString(QChar::LineSeparator);

// The search text of the bytes, as the any-word search matches it.
QString searchText(const QByteArray& bytes) {
    // The search text is collected as UTF-8 in a std::string and turned back into a QString to be
    // compared.
    std::string text;
    rtf::appendSearchText(bytes, text);
    return QString::fromStdString(text);
}

// The search text agrees with the document that the rich edit shows: its text, character
// by character, each line break a blank, as the search marks count it.
void expectSearchTextAgrees(const QByteArray& bytes) {
    QTextDocument doc;
    // The document gets no default font here. The search text carries no formatting, so only
    // characters and line breaks are compared. The failure message shows the first 300 bytes.
    rtf::read(bytes, &doc);
    EXPECT_EQ(searchText(bytes), marks::searchableText(doc)) << bytes.left(300).constData();
}

}  // namespace

// Each case is built, written, read back into a fresh document with the same default font, and
// described on both sides. The cases cover empty documents, empty paragraphs at both ends,
// characters RTF must escape, and characters outside Latin-1.
TEST(RtfRoundTrip, KeepsTextAndFormatting) {
    const QString documents[] = {
        "first line\nsecond line\nthird",
        "<b>SUNSET OVER THE SEA\n<>\nA calm evening, warm light.\n\nsunset, sea, calm, evening",
        "plain <i>italic<> plain",
        "<fs=28>big <fs=16 fg=#ff0000>small red<> default <fg=#0000ff>blue",
        "<bg=#ffff00>marked<> and <bg=#ffffff>whitened<> text",
        "über € Ωμέγα ÿ Š 😀 \u00a0nbsp",
        "braces {a} and }{ back\\slash \\par not a word",
        "\n\nafter two empty paragraphs\n\n",
        "\n",
        "",
        "tab\there" + kLine + "line two of the same paragraph" + kLine,
        "<=c>centred\n<=r>right\n<=j>justified\nleft",
        "<u>under<> <s>struck<> <b i u s fg=#00ff00 bg=#000080>all of them",
        "<f=Courier_New>mono<> <f=Times_New_Roman fs=24>serif 12<> <f=Ünïcode_Sans>named "
        "<f=Шрифт_Ω>cyrillic",
        "<b>bold empty line follows\n<b i>\n<>regular",
        "1234 digits <b>5678<> 90",
    };
    for (const QString& markup : documents) {
        QTextDocument source;
        newDocument(source);
        build(source, markup);
        const QByteArray bytes = rtf::write(source);
        EXPECT_EQ(readBack(bytes), describe(source)) << bytes.constData();
        // The same document gives the same bytes, also after a round trip.
        QTextDocument again;
        newDocument(again);
        rtf::read(bytes, &again);
        // Writing depends only on what the document holds: reading the bytes and writing again
        // gives them back byte for byte.
        EXPECT_EQ(rtf::write(again), bytes);
        for (const char byte : bytes)
            ASSERT_EQ(byte & 0x80, 0) << "not 7-bit: " << bytes.constData();
    }
}

TEST(RtfWriter, WritesTheExpectedBytes) {
    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Segoe UI;}"
        "{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20\\b SUNSET\\par\r\n"
        "\\b0\\par\r\n"
        "\\qc\\'fcber \\'80 \\u937?\\{x\\}\\\\\\tab 50%\\line\\f1\\fs24\\cf1\\highlight2\\i  red "
        "\\f0\\fs20\\cf0\\highlight0\\i0  end\\par\r\n"
        "}\r\n";
    // The "<>" before " end" resets every property the run set, which is why the bytes show
    // \f0\fs20\cf0\highlight0\i0 together.
    EXPECT_EQ(written("<b>SUNSET\n<>\n<=c>über € Ω{x}\\\t50%" + kLine +
                      "<i f=Arial fs=24 fg=#ff0000 bg=#ffff00> red <> end"),
              expected);
}

TEST(RtfWriter, PlainWordsStandUnsplit) {
    // The any-word search matches the stored bytes with LIKE.
    QString paragraph;
    // Formatting must sit in control words around the words, never inside them, and a long
    // paragraph must not be broken over lines. Otherwise a LIKE on the stored bytes would miss
    // words that the view shows.
    for (int i = 0; i < 300; ++i) paragraph += QString("word%1 ").arg(i);
    const QByteArray bytes =
        written("<b>SUNSET<> over the <i>quiet<> sea, <fg=#ff0000>red<> sky\n" + paragraph);
    for (const char* word : {"SUNSET", " over the ", "quiet", " sea, ", "red", " sky"})
        EXPECT_TRUE(bytes.contains(word)) << word;
    // The 300 words take 10 × 6 + 90 × 7 + 200 × 8 = 2,290 characters, and they must appear in the
    // bytes as one unbroken run.
    EXPECT_TRUE(bytes.contains(paragraph.toLatin1())) << "a long paragraph is not wrapped";
}

TEST(RtfWriter, SurvivesTheExportRewrite) {
    // The RTF export turns \cf into \cf1 and \highlight into \highlight0 in the file;
    // the result must still read with its text.
    QTextDocument source;
    newDocument(source);
    build(source, "<fg=#ff0000>red<> plain <bg=#ffff00>marked<>\nnext");
    QByteArray bytes = rtf::write(source);
    // Each \cf and \highlight gains a digit. \cf1 becomes \cf11 and \cf0 becomes \cf10, indices
    // past the table's two colours, while \highlight2 becomes \highlight02, still 2. Only the text
    // is checked.
    bytes.replace("\\cf", "\\cf1").replace("\\highlight", "\\highlight0");
    QTextDocument doc;
    rtf::read(bytes, &doc);
    EXPECT_EQ(doc.toPlainText(), "red plain marked\nnext");
}

TEST(RtfReader, LeavesTheDocumentsOwnFontToTheDocument) {
    // The edits' font is 13 pixels, which RTF can only round to 10 points: text in the
    // document's own font must keep it rather than become 10 points.
    QTextDocument doc;
    newDocument(doc);
    rtf::read(written("plain <fs=28>big<> <f=Arial>arial"), &doc);
    // The fragments are, in order, "plain ", "big", " " and "arial".
    QTextBlock::iterator it = doc.begin().begin();
    const QTextCharFormat plain = it.fragment().charFormat();
    // The plain text carries neither a size nor a family, so it shows in the document's own
    // 13-pixel font.
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontFamilies));
    EXPECT_EQ((++it).fragment().charFormat().fontPointSize(), 14);
    // The comma operator steps twice, past the blank fragment to "arial".
    EXPECT_EQ((++it, ++it).fragment().charFormat().fontFamilies().toStringList(),
              QStringList{"Arial"});
}

TEST(RtfReader, ReadsOtherProgramsRtf) {
    struct Fixture {
        const char* name;
        QByteArray rtf;
        const char* family;
        double points;
        QString expected;
    };
    const Fixture fixtures[] = {
        {"rich edit control",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{"
         "\\f0\\fnil\\fcharset0 "
         "Calibri;}{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}}\r\n"
         "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green176\\blue80;}\r\n"
         "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
         "\\pard\\sa200\\sl276\\slmult1\\b\\f0\\fs22\\lang9 Bold title\\b0\\par\r\n"
         "Normal \\cf1 red\\cf0  and \\i italic\\i0\\par\r\n"
         "\\cf2\\f1\\fs28 green Arial\\cf0\\f0\\fs22\\par\r\n"
         "\\pard\\qc\\ul centred\\ulnone\\par\r\n}\r\n",
         "Calibri", 11,
         "<b>Bold title\nNormal <fg=#ff0000>red<> and <i>italic\n<f=Arial fs=28 fg=#00b050>green "
         "Arial\n<=c><u>centred"},
        {"word processor",
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\deflang1033"
         "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times "
         "New Roman;}{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}"
         "Calibri;}}\r\n"
         "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\r\n"
         "{\\stylesheet{\\ql \\li0\\ri0\\sa160 \\f37\\fs22\\lang1033 \\snext0 \\sqformat Normal;}"
         "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}\r\n"
         "{\\*\\rsidtbl \\rsid1651009}{\\mmathPr\\mmathFont34}\r\n"
         "{\\info{\\title Stock notes}{\\author Jane}{\\operator "
         "Jane}{\\creatim\\yr2024\\mo3\\dy1}}\r\n"
         "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\r\n"
         "\\paperw12240\\paperh15840\\margl1440\\margr1440\r\n"
         "\\pard\\plain \\ltrpar\\qc \\li0\\ri0\\sa160 \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
         "\\f37\\fs22\\insrsid1651009 {\\rtlch\\fcs1 \\ab\\af0 \\ltrch\\fcs0 \\b\\insrsid1651009 "
         "Centred title}{\\rtlch \\ltrch\\insrsid1651009 \\par }\r\n"
         "\\pard\\plain \\ltrpar\\ql \\f37\\fs22 {\\ltrch\\fcs0 Price \\u8364\\'80 5, caf\\'e9, "
         "\\uc2\\u937\\'3f\\'3f done\\uc1 }{\\highlight3 marked}{ text }\r\n"
         "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025}\\picscalex100\\pngblip "
         "89504e470d0a1a0a0000000d49484452}}{\\nonshppict{\\pict\\wmetafile8 0100090000}}\r\n"
         "{\\field{\\*\\fldinst {HYPERLINK \"http://example.com\"}}{\\fldrslt {\\cf2\\ul link}}}"
         "\\par\r\n}",
         "Calibri", 11,
         "<=c><b>Centred title\nPrice € 5, café, Ω done<bg=#ffff00>marked<> text <u "
         "fg=#0000ff>link"},
        {"office suite",
         "{\\rtf1\\ansi\\deff4\\adeflang1025\r\n"
         "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New "
         "Roman;}{\\f4\\fswiss\\fprq2\\fcharset0 "
         "Liberation Sans;}}\r\n"
         "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
         "{\\stylesheet{\\s0\\snext0\\dbch\\af5\\langfe2052\\loch\\f3\\fs24\\lang1033 Default "
         "Paragraph Style;}}\r\n"
         "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}"
         "{\\info{\\creatim\\yr2024\\mo3\\dy1\\hr10\\min5}}\\deftab709\r\n"
         "\\viewscale100{\\*\\pgdsctbl{\\pgdsc0\\pgdscuse451\\pgwsxn11906\\pgdscnxt0 Default Page "
         "Style;}}\r\n"
         "\\formshade{\\*\\pgdscno0}\\paperh16838\\paperw11906\\margl1134\\pgndec\r\n"
         "\\pard\\plain "
         "\\s0\\widctlpar\\ltrpar\\cf0\\dbch\\af5\\loch\\f4\\fs24\\lang1033{\\b\\rtlch "
         "\\ltrch\\loch Heading}\r\n"
         "\\par \\pard\\plain \\s0\\ltrpar\\cf0\\loch\\f4\\fs24{\\rtlch \\ltrch\\loch Before "
         "}{\\cf2\\i\\rtlch \\ltrch\\loch red italic}{\\rtlch \\ltrch\\loch  after \\uc2 "
         "\\u8364\\'80\\'80 and \\uc1 \\u246\\'f6 !}\r\n"
         "\\par }",
         "Liberation Sans", 12, "<b>Heading\nBefore <i fg=#ff0000>red italic<> after € and ö !"},
        {"text editor of another system",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\r\n"
         "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 "
         "Helvetica;\\f1\\fswiss\\fcharset0 Helvetica-Bold;}\r\n"
         "{\\colortbl;\\red255\\green255\\blue255;\\red251\\green2\\blue7;}\r\n"
         "{\\*\\expandedcolortbl;;\\cssrgb\\c100000\\c14913\\c0;}\r\n"
         "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\r\n"
         "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\r\n\r\n"
         "\\f0\\fs24 \\cf0 Line one\\\r\n"
         "\\f1\\b Bold\r\n"
         "\\f0\\b0  line two \\cf2 red\\cf0 \\\r\n"
         "\\uc0\\u8364  and \\'fcber}",
         "Helvetica", 12,
         "Line one\n<b f=Helvetica-Bold>Bold<> line two <fg=#fb0207>red\n€ and über"},
        {"typographic characters",
         "{\\rtf1\\ansi \\lquote a\\rquote  \\ldblquote b\\rdblquote  c\\emdash d\\endash "
         "e\\bullet\\tab f\\~g\\-h\\_i\\line j}",
         "Segoe UI", 0, "‘a’ “b” c—d–e•\tf\u00a0gh\u2011i\u2028j"},
        {"rich edit on a Cyrillic system",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Segoe UI;}"
         "{\\f1\\fnil\\fcharset0 Segoe UI;}{\\f2\\fnil Segoe UI;}}\r\n"
         "\\viewkind4\\uc1\\pard\\f0\\fs20\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f1 caf\\'e9 "
         "\\f2\\'e4\\'e0"
         "\\par\r\n}",
         "Segoe UI", 10, "Привет café да"},
    };
    // Also compares the search text with what was read, so the any-word search sees these
    // documents as the view shows them.
    for (const Fixture& f : fixtures) {
        EXPECT_EQ(readBack(f.rtf, f.family, f.points), f.expected) << f.name;
        expectSearchTextAgrees(f.rtf);
    }
}

TEST(RtfReader, LoadsWhatItCanOfDamagedInput) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"truncated", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 truncated \\b bo", "truncated bo"},
        {"truncated escape", "{\\rtf1 end\\'4", "end"},
        {"truncated unicode", "{\\rtf1 end\\u", "end"},
        {"lone backslash", "{\\rtf1 end\\", "end"},
        {"too many closing braces", "{\\rtf1 a}}}} b", "a"},
        {"unclosed groups", "{\\rtf1 {{{ x }}", " x "},
        {"huge binary", "{\\rtf1 x\\bin4294967295 yyy}", "x"},
        {"binary that looks like braces", "{\\rtf1 x\\bin3 }}{ y}", "x y"},
        {"negative binary", "{\\rtf1 x\\bin-5 y}", "xy"},
        {"huge size and colours",
         "{\\rtf1{\\colortbl;\\red999\\green-5\\blue1;}\\fs99999999999999 a\\cf1 b\\cf99999 "
         "c\\highlight-1 d\\cf-7 e}",
         "abcde"},
        {"unicode without fallback", "{\\rtf1 \\u937\\u956?x}", "Ωμx"},
        {"symbols in a skipped group", "{\\rtf1{\\*\\unknown a\\~b\\_c\\'41}x}", "x"},
        {"unknown code page", "{\\rtf1\\ansi\\ansicpg987654 caf\\'e9}", "café"},
        {"huge fallback count", "{\\rtf1 \\uc99999999\\u65 ABC}D}", "A"},
        {"zero bytes", QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        {"overlong control word", "{\\rtf1 \\" + QByteArray(100000, 'x') + " z}", "z"},
        {"long number", "{\\rtf1 \\fs" + QByteArray(100000, '9') + " z}", "z"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704? x}", "😀 x"},
        {"lone surrogate", "{\\rtf1 \\u-10179? x}", "\uFFFD x"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        rtf::read(c.rtf, &doc);
        EXPECT_EQ(doc.toPlainText(), c.text) << c.name;
        expectSearchTextAgrees(c.rtf);
    }
}

TEST(RtfReader, SurvivesDeepNesting) {
    // Two hundred thousand nested groups around one word. Reading must finish and keep both words
    // in their order.
    const int depth = 200000;
    const QByteArray rtf =
        "{\\rtf1 " + QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + " end}";
    QTextDocument doc;
    rtf::read(rtf, &doc);
    EXPECT_EQ(doc.toPlainText(), "deep end");
}

TEST(RtfReader, WhatItLoadsIsWrittenAndReadAgainUnchanged) {
    // Findings of the fuzz target: writing what was read, then reading and writing
    // that again, must give the same bytes.
    const QByteArray cases[] = {
        "{\\rtf1{\\fonttbl{\\f1\\fcharset204 name \\u5?;}}\\f1 z}",  // control after a blank
        "{\\rtf1{\\fonttbl{\\f1 semi\\'3bcolon;}}\\f1 z}",           // escaped ';' in a name
    };
    // Writes what the reader made of odd input, then reads and writes that again. The two results
    // must agree as bytes and as descriptions.
    for (const QByteArray& input : cases) {
        QTextDocument doc;
        rtf::read(input, &doc);
        const QByteArray written = rtf::write(doc);
        QTextDocument again;
        rtf::read(written, &again);
        EXPECT_EQ(rtf::write(again), written) << input.constData();
        EXPECT_EQ(describe(again), describe(doc)) << input.constData();
    }
}

TEST(RtfReader, LoadsTextThatIsNotRtf) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"two\nlines", "two\nlines"},
        {"\xc3\xbc"
         "ber",
         "über"},  // UTF-8
        {"\xfc"
         "ber \x80",
         "über €"},  // Windows-1252
        {"{\\rt not quite", "{\\rt not quite"},
    };
    // Bytes that do not start as RTF load as plain text. Valid UTF-8 decodes as UTF-8, anything
    // else as Windows-1252, and a start that only resembles RTF stays literal.
    for (const auto& c : cases) {
        QTextDocument doc;
        rtf::read(c.bytes, &doc);
        EXPECT_EQ(doc.toPlainText(), c.text);
        expectSearchTextAgrees(c.bytes);
    }
}

// The text that the any-word search matches: the summary as shown, without the RTF's control
// words and with its escapes decoded.
TEST(RtfSearchText, IsTheTextTheRichEditShows) {
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        // As the program writes a summary: paragraphs, bold, an escaped letter.
        {written(QStringLiteral("<b>Z\u00fcrich<> \u00fcber alles\n\nsun, lake")),
         QStringLiteral("Z\u00fcrich \u00fcber alles  sun, lake")},
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Segoe UI;}}\r\n\\pard\\f0\\fs18 "
         "Sun{\\b set}\\par\r\nsun\r\nset\\line x\\tab y\\par\r\n}",
         "Sunset sunset x\ty"},
        // Two bytes to a character, and an ASCII byte that ends one.
        {"{\\rtf1\\ansi\\ansicpg932 a\\'82\\'a0b\\'83\\'5c c}", QStringLiteral("a\u3042b\u30bd c")},
        {"{\\rtf1\\ansi\\ansicpg65001 caf\\'c3\\'a9 ok}", QStringLiteral("caf\u00e9 ok")},
        {"plain\r\ntext\rand\nmore", "plain text and more"},
    };
    // The search text joins a paragraph's runs, so "Sun{\b set}" is one word. It ignores raw CR
    // and LF inside RTF and gives each \par and \line one blank and \tab a tab, so two paragraph
    // breaks in a row give two blanks. In text that is not RTF, CR LF, a lone CR and a lone LF
    // each give one blank.
    for (const auto& c : cases) {
        EXPECT_EQ(searchText(c.rtf), c.text) << c.rtf.constData();
        expectSearchTextAgrees(c.rtf);
    }
}

TEST_F(ProgramFixture, RecordViewShowsTheStoredSummaryWithItsFormatting) {
    QTextDocument summary;
    // The summary is written from a document with Qt's default font and stored as the record's
    // summary for the program's record view to show.
    build(summary, "<b>SUNSET\n<>\ncalm sea");
    makeDatabase("DB/KeywordsDB.db", {{"Nature", "Sunset", "sun", rtf::write(summary)}});
    startProgram();
    auto* view = control<TcxDBRichEdit>("cxDBRichEdit1");
    ASSERT_NE(view, nullptr);
    // The empty middle paragraph shows as an empty line.
    EXPECT_EQ(view->toPlainText(), "SUNSET\n\ncalm sea");
    EXPECT_EQ(view->document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // What the view holds goes into another rich edit with its formatting.
    TcxRichEdit other;
    // What the view saves, loaded into a fresh rich edit, must describe the same as the view, bold
    // title included.
    other.loadRtf(view->saveRtf());
    EXPECT_EQ(describe(*other.document()), describe(*view->document()));
}
