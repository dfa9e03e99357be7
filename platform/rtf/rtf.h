#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <string>

class QTextDocument;

// The rich edits' RTF. The writer produces 7-bit ASCII in which a plain ASCII word
// stands as typed (control words only where the formatting changes), so stored RTF
// can be matched with LIKE; the same document always gives the same bytes.
namespace rtf {

// The whole document as one RTF document: paragraphs with their alignment; bold,
// italic, underline, strike-out, font, size, text and background colour.
QByteArray write(const QTextDocument& document);

// Replaces the document's content with the RTF given; text that is not RTF is
// loaded as plain text (UTF-8, or Windows-1252 when it is not valid UTF-8). Never
// fails: whatever can be read of damaged RTF is loaded.
void read(const QByteArray& rtf, QTextDocument* document);

// Appends to out, in UTF-8, the text that read() gives the document (not RTF: its plain text),
// with every line break, between paragraphs and within one, as one blank: the text that a
// search of the stored summaries matches, as the rich edit shows it and its search marks
// count it. Never fails; much faster than read(), as no document is built.
void appendSearchText(QByteArrayView rtf, std::string& out);

}  // namespace rtf
