// The Create card's batch summary composer: "Add", the formatting buttons, search and
// replace.
#include <QColor>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/skin/skin.h"
#include "platform/text/text.h"
#include "platform/widgets/edits.h"
#include "records/card_frame.h"
#include "records/main_state.h"
#include "records/occurrences.h"
#include "records/summary_writer.h"
#include "records/text_marks.h"
#include "records/windows/createcard.h"

namespace {

// Puts the caret at position with no selection.
void placeCaret(QTextEdit* edit, int position) {
    // The text cursor is a copy, so moving it only takes effect when it is set back; setPosition
    // without KeepAnchor also drops any selection.
    QTextCursor caret = edit->textCursor();
    caret.setPosition(position);
    edit->setTextCursor(caret);
}

// Groups a pass of changes into one undo step and one relayout.
class EditPass {
public:
    // Starting the edit block in the constructor and ending it in the destructor ties the pass to
    // a scope, so the block is closed even if a change throws; copying is deleted so the block
    // ends exactly once.
    explicit EditPass(QTextDocument* document) : m_cursor(document) { m_cursor.beginEditBlock(); }
    ~EditPass() { m_cursor.endEditBlock(); }
    EditPass(const EditPass&) = delete;
    EditPass& operator=(const EditPass&) = delete;

private:
    QTextCursor m_cursor;
};

// Whether every character of the selection (with none: the caret's style) satisfies test.
template <typename Test>
bool selectionHas(const QTextEdit* edit, Test test) {
    // With no selection, the caret's format alone decides, so a toggle then applies to what will
    // be typed next.
    const QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection()) return test(cursor.charFormat());
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    bool examined = false;
    // Blocks are walked from the one holding start until a block begins at or past end, and
    // fragments lying wholly outside start to end are skipped; for a selection from 5 to 9, a
    // fragment at 0 of length 5 ends at 5 and is skipped.
    for (QTextBlock block = edit->document()->findBlock(start);
         block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            if (!test(fragment.charFormat())) return false;
            examined = true;
        }
    }
    // If no fragment overlapped the range, the caret's format decides, as with no selection.
    return examined || test(cursor.charFormat());
}

// Any weight above Medium counts as bold, so DemiBold and heavier are bold while Normal and Medium
// are not.
bool isBold(const QTextCharFormat& format) {
    return format.fontWeight() > QFont::Medium;
}

// Bold and italic as given; underline and strike-out removed.
void setCharStyle(QTextCharFormat& format, bool bold, bool italic) {
    // Underline and strike-out are set to false explicitly rather than left unset, so that a merge
    // removes them instead of keeping the text's own.
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
}

}  // namespace

// All three fields must be non-empty; text of only spaces still passes this check.
void TCreateCard::AddBtnClick() {
    if (cxTextEdit1->text().isEmpty() || cxMemo1->toPlainText().isEmpty() ||
        cxRichEdit1->toPlainText().isEmpty()) {
        dialogs::get().message(QStringLiteral("Please enter all fields!"));
        return;
    }
    summary::appendEntry(cxRichEdit2->document(),
                         {cxTextEdit1->text(), cxMemo1->toPlainText(), cxRichEdit1->toPlainText()});

    // characterCount includes the final paragraph separator, so one less is the last caret
    // position: a summary holding "ab" has a count of 3 and the caret goes to 2.
    placeCaret(cxRichEdit2, cxRichEdit2->document()->characterCount() - 1);
    cxRichEdit2->ensureCursorVisible();
    // Scrolling to the maximum after ensureCursorVisible makes the very bottom of the summary
    // show, not just the caret's line.
    cxRichEdit2->verticalScrollBar()->setValue(cxRichEdit2->verticalScrollBar()->maximum());

    // Unlike Clear input fields, Add also empties the add-and-check field; focus goes back to the
    // title for the next entry.
    cxCheckEdit->clear();
    cxRichEdit1->clear();
    cxMemo1->clear();
    cxTextEdit1->clear();
    cxTextEdit1->setFocus();
}

void TCreateCard::ClearInputBtnClick() {
    cxTextEdit1->clear();
    cxMemo1->clear();
    cxRichEdit1->clear();
    cxTextEdit1->setFocus();
}

// A toggle: if every selected character is already bold, the selection becomes normal, otherwise
// all of it becomes bold, so a mixed selection turns wholly bold.
void TCreateCard::BoldBtnClick() {
    QTextCharFormat change;
    change.setFontWeight(selectionHas(cxRichEdit2, isBold) ? QFont::Normal : QFont::Bold);
    cxRichEdit2->mergeCurrentCharFormat(change);
}

void TCreateCard::ItalicBtnClick() {
    QTextCharFormat change;
    change.setFontItalic(!selectionHas(
        cxRichEdit2, [](const QTextCharFormat& format) { return format.fontItalic(); }));
    cxRichEdit2->mergeCurrentCharFormat(change);
}

// The stored style name, passed through occurrences::foldAtoZ, is matched against "bold",
// "italic", "bolditalic" and "bold and italic"; any other name gives neither bold nor italic,
// while the colour is always applied.
void TCreateCard::StyleBtnClick() {
    const QString name = occurrences::foldAtoZ(m_frame.state().AnnotationFontStyle());
    const bool both =
        name == QLatin1String("bolditalic") || name == QLatin1String("bold and italic");
    QTextCharFormat change;
    change.setForeground(skin::fromColorValue(m_frame.state().AnnotationFontColor()));
    // A size of 0 is no font size; the text keeps its own then.
    if (m_frame.state().AnnotationFontSize() > 0)
        change.setFontPointSize(m_frame.state().AnnotationFontSize());
    setCharStyle(change, name == QLatin1String("bold") || both,
                 name == QLatin1String("italic") || both);
    cxRichEdit2->mergeCurrentCharFormat(change);
}

// Resets the selection or the caret's style to colour value 0, 10 points, and no bold, italic,
// underline or strike-out.
void TCreateCard::SpeedButton1Click() {
    QTextCharFormat change;
    change.setForeground(skin::fromColorValue(0));
    change.setFontPointSize(10);
    setCharStyle(change, false, false);
    cxRichEdit2->mergeCurrentCharFormat(change);
}

// Only Enter (character 13) acts, and Key is replaced by a null character; a box of only spaces
// reaches FindYellowRichEdit, which returns without removing the old marks.
void TCreateCard::SearchEdit2KeyPress(QChar& Key) {
    if (Key != QChar(13)) return;
    Key = QChar();
    if (!SearchEdit2->text().isEmpty())
        FindYellowRichEdit(cxRichEdit2);
    else
        RemoveYellowRichEdit(cxRichEdit2);
}

// The two guards are destroyed in reverse order, so the caret and the not-found message come
// first, then the counter, the end of the update and the focus back in the search box.
void TCreateCard::FindYellowRichEdit(TcxRichEdit* RichEdit) {
    const QString searched = SearchEdit2->text();
    if (text::trim(searched).isEmpty()) return;
    RichEdit->beginUpdate();
    const auto finish = errors::finally([&] {
        Label20->setText(QString::number(FoundCount));
        RichEdit->endUpdate();
        SearchEdit2->setFocus();
    });
    const auto showResult = errors::finally([&] {
        if (FoundCount > 0) {
            RichEdit->setFocus();
            placeCaret(RichEdit, FoundPositions.first());
            RichEdit->ensureCursorVisible();
        } else {
            placeCaret(RichEdit, 0);
            dialogs::get().message(QStringLiteral("The searched word was not found!"));
        }
    });

    // The state is reset before marking, so a failed mark leaves no old positions behind;
    // FoundText keeps the text as typed, which the replace step later compares with the search
    // box.
    FoundPositions.clear();
    FoundCount = 0;
    FoundText = searched;
    QTextDocument* document = RichEdit->document();
    const EditPass pass(document);
    FoundPositions = marks::markYellow(document, searched);
    FoundCount = static_cast<int>(FoundPositions.size());
    // HighlightsShown on the frame is set only when something was marked, never cleared here.
    if (FoundCount > 0) m_frame.HighlightsShown = true;
}

void TCreateCard::RemoveYellowRichEdit(TcxRichEdit* RichEdit) {
    // The caret is read before the repaint and put back afterwards, with any selection dropped.
    const int caret = RichEdit->textCursor().position();
    RichEdit->beginUpdate();
    const auto finish = errors::finally([&] {
        RichEdit->endUpdate();
        Label20->setText(QStringLiteral("0"));
        RichEdit->viewport()->update();
    });
    marks::paintWholeBackground(RichEdit->document(), marks::kUnmarkedColor);
    placeCaret(RichEdit, caret);
}

// The finish guard runs even on the early return below, so the search and replace boxes, the
// counter and FoundPositions are emptied whether or not anything was replaced; unmark, declared
// later, runs first.
void TCreateCard::ReplaceEdit1KeyPress(QChar& Key) {
    if (Key != QChar(13)) return;
    Key = QChar();
    TcxRichEdit* edit = cxRichEdit2;
    edit->beginUpdate();
    const auto finish = errors::finally([&] {
        edit->endUpdate();
        SearchEdit2->clear();
        ReplaceEdit1->clear();
        Label20->setText(QStringLiteral("0"));
        FoundPositions.clear();
        SearchEdit2->setFocus();
    });
    const auto unmark = errors::finally([&] { RemoveYellowRichEdit(edit); });

    // The caret's style and colour, read once, go to every inserted text.
    const QTextCharFormat caret = edit->textCursor().charFormat();
    const QString searched = SearchEdit2->text();
    const QString replacement = ReplaceEdit1->text();
    // Only what the last search marked is replaced: the "Search" box must still hold that
    // text, and the document must still hold it at the position.
    if (searched.isEmpty() || occurrences::foldAtoZ(searched) != occurrences::foldAtoZ(FoundText))
        return;
    QTextDocument* document = edit->document();
    // Taken once: the positions are replaced from the last to the first, so the text before
    // each of them is still the text taken here.
    const QString text = marks::searchableText(*document);
    const EditPass pass(document);
    // Going from the last position back means each replacement changes only text after the
    // positions still to be handled: with matches at 3 and 10 and "ab" replaced by "xyz", doing 3
    // first would shift the one at 10 to 11.
    for (qsizetype i = FoundPositions.size() - 1; i >= 0; --i) {
        const int position = FoundPositions[i];
        // Positions whose text no longer matches, because the summary was edited since the search,
        // are skipped.
        if (!occurrences::occursAt(text, position, searched)) continue;
        QTextCursor occurrence(document);
        occurrence.setPosition(position);
        occurrence.setPosition(position + static_cast<int>(searched.size()),
                               QTextCursor::KeepAnchor);
        // The occurrence's own format is the base, so whatever the caret's format doesn't set
        // here, such as the font size, stays as it was; the foreground is cleared when the caret
        // has none, so the default text colour applies.
        QTextCharFormat format = occurrence.charFormat();
        setCharStyle(format, isBold(caret), caret.fontItalic());
        format.setFontUnderline(caret.fontUnderline());
        format.setFontStrikeOut(caret.fontStrikeOut());
        if (caret.hasProperty(QTextFormat::ForegroundBrush))
            format.setForeground(caret.foreground());
        else
            format.clearForeground();
        occurrence.insertText(replacement, format);
    }
}

// The batch summary and the add-and-check field are left as they are; the group box loses both its
// selection and any typed text.
void TCreateCard::ClearInputFields() {
    cxTextEdit1->clear();
    cxMemo1->clear();
    cxRichEdit1->clear();
    cxTextEdit2->clear();
    cxTextEdit3->clear();
    GroupCombo->setCurrentIndex(-1);
    GroupCombo->clearEditText();
    SearchEdit2->clear();
    ReplaceEdit1->clear();
}
