/*
 * Drives the create-card batch summary through the form's own controls and checks the rich edit
 * that results. The fixture opens the create card and keeps its summary editor and document, then
 * fills the entry fields and triggers Add, search, replace and the formatting buttons by name, as
 * a user would. The tests read the results back from the document. They use a per-character map of
 * background marks and the format at single positions. They also check the recorded find state on
 * CreateCard, the count label, caret, focus and any shown dialogs. In the expected paragraph
 * lists, each run is written as its style letters, a colon and its text, and runs within a
 * paragraph are joined by '|'.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "app/form1.h"
#include "platform/widgets/edits.h"
#include "records/main_state.h"
#include "records/summary_writer.h"
#include "tests/support/paragraphs.h"
#include "tests/support/program_fixture.h"

namespace {

// The background of every character: 'Y' yellow, '.' white, '_' none; '/' a line break.
QString marks(const QTextDocument* document) {
    // Builds one mark per character, block by block and fragment by fragment, so a string like
    // "YYY.YYY/YYY...." shows which spans a search painted yellow and which it repainted white.
    QString out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The separator goes before every block but the first, so a trailing empty block still
        // shows as a final '/', as in "…_//_/".
        if (block != document->begin()) out += '/';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QChar mark = '_';
            // Only a set background counts; any colour other than yellow or white becomes '?', so
            // an unexpected paint shows up as a mismatch rather than passing as '.' or 'Y'.
            if (format.hasProperty(QTextFormat::BackgroundBrush))
                mark = format.background().color() == QColor(255, 255, 0)     ? 'Y'
                       : format.background().color() == QColor(255, 255, 255) ? '.'
                                                                              : '?';
            // A fragment is a run of equal format, so its whole length takes a single mark.
            out += QString(it.fragment().length(), mark);
        }
    }
    return out;
}

// The format of the character at position.
QTextCharFormat formatAt(QTextDocument* document, int position) {
    // Selecting the one character moves the cursor to position + 1, and Qt reports the format of
    // the character before the cursor, which is the one at position. A bare cursor at position
    // would report the previous character instead.
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

class BatchSummaryTest : public ProgramFixture {
protected:
    // The base setup must run first, because startOnCreateCard and the summary pointer depend on
    // the program it builds.
    void SetUp() override {
        ProgramFixture::SetUp();
        startOnCreateCard();
        // The test reads and edits this summary editor directly; the entry fields are reached
        // through control<> by object name.
        summary = Form1->CreateCard->cxRichEdit2;
        doc = summary->document();
    }

    // Sets title, description and keywords without pressing anything, so a test can inspect the
    // editor state before Add.
    void fillEditor(const QString& title, const QString& description, const QString& keywords) {
        control<TcxTextEdit>("cxTextEdit1")->setText(title);
        control<TcxMemo>("cxMemo1")->setPlainText(description);
        control<TcxRichEdit>("cxRichEdit1")->setPlainText(keywords);
    }
    // A mouse click on AddBtn goes through the button's clicked signal, just as a user's click
    // would.
    void add(const QString& title, const QString& description, const QString& keywords) {
        fillEditor(title, description, keywords);
        QTest::mouseClick(control<QPushButton>("AddBtn"), Qt::LeftButton);
    }
    // Return in the search box triggers the search; the tests then check that the box does not
    // take the key as text.
    void search(const QString& text) {
        control<TcxTextEdit>("SearchEdit2")->setText(text);
        QTest::keyClick(control<TcxTextEdit>("SearchEdit2"), Qt::Key_Return);
    }
    void replace(const QString& text) {
        control<TcxTextEdit>("ReplaceEdit1")->setText(text);
        QTest::keyClick(control<TcxTextEdit>("ReplaceEdit1"), Qt::Key_Return);
    }
    // from becomes the anchor and to the caret, so select(7, 7) leaves a bare caret and select(2,
    // 5) leaves the caret at 5.
    void select(int from, int to) {
        QTextCursor cursor = summary->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        summary->setTextCursor(cursor);
    }

    TcxRichEdit* summary = nullptr;
    QTextDocument* doc = nullptr;
};

TEST_F(BatchSummaryTest, AddOnAnEmptyDocumentWritesFiveParagraphsAndClearsTheEditor) {
    control<TcxTextEdit>("cxCheckEdit")->setText("sea");
    // "ß" has no single capital, so upper-casing turns it into "SS" and lengthens the title by one
    // character.
    fillEditor("Sunset über Lake ß", "Golden light\nover water", "sun, lake");
    ASSERT_EQ(QStringList({Form1->CreateCard->Label7->text(), Form1->CreateCard->Label12->text(),
                           Form1->CreateCard->Label9->text()}),
              QStringList({"62", "176", "2"}));

    // The three labels read 62, 176 and 2 before this click and 80, 200 and 0 after it, so the
    // counters change only when Add writes.
    QTest::mouseClick(control<QPushButton>("AddBtn"), Qt::LeftButton);

    EXPECT_TRUE(dialogs.shown.empty());
    // Every letter is upper-cased as Qt's Unicode rules say, not only a to z.
    EXPECT_EQ(paragraphs(doc), QStringList({"B:SUNSET ÜBER LAKE SS", "R:", "R:Golden light",
                                            "R:over water", "R:", "R:sun, lake", "R:"}));
    EXPECT_EQ(QStringList({Form1->CreateCard->Label7->text(), Form1->CreateCard->Label12->text(),
                           Form1->CreateCard->Label9->text()}),
              QStringList({"80", "200", "0"}));
    EXPECT_TRUE(control<TcxTextEdit>("cxCheckEdit")->text().isEmpty());
    EXPECT_TRUE(control<TcxRichEdit>("cxRichEdit1")->toPlainText().isEmpty());
    EXPECT_TRUE(control<TcxMemo>("cxMemo1")->toPlainText().isEmpty());
    EXPECT_TRUE(control<TcxTextEdit>("cxTextEdit1")->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("cxTextEdit1"));
    // characterCount includes the final paragraph separator, so subtracting one puts the caret at
    // the very end of the text.
    EXPECT_EQ(summary->textCursor().position(), doc->characterCount() - 1);
}

TEST_F(BatchSummaryTest, SecondAddIsSeparatedAndStartsBoldAgain) {
    add("one", "first", "a, b");
    add("two", "second", "c");
    // The first entry on an empty document gets no separator; the second is preceded by an empty
    // line and "-----", and its title is bold again.
    EXPECT_EQ(paragraphs(doc),
              QStringList({"B:ONE", "R:", "R:first", "R:", "R:a, b", "R:", "R:-----", "B:TWO",
                           "R:", "R:second", "R:", "R:c", "R:"}));

    // With more than the view holds, the document is scrolled to its end.
    summary->verticalScrollBar()->setValue(0);
    for (int i = 0; i < 8; ++i) add("more", "text", "k");
    EXPECT_GT(summary->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(summary->verticalScrollBar()->value(), summary->verticalScrollBar()->maximum());
}

TEST_F(BatchSummaryTest, AddAfterMarkedTextCarriesNoMark) {
    // "cat" ends without a line break and is marked yellow, so the entry must start on a fresh
    // line and carry no background.
    summary->setPlainText("cat");
    search("cat");
    add("t", "d", "k");
    // The empty line only ends the last line, which had no break.
    EXPECT_EQ(marks(doc), "YYY/_____/_//_//_/");
}

TEST_F(BatchSummaryTest, AddOnADocumentHoldingOnlyALineBreakKeepsItsFontAndColour) {
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontPointSize(14);
    // The inserted block takes the red 14-point format, so the document is two empty blocks and
    // the caret format at its end is red.
    QTextCursor(doc).insertBlock(QTextBlockFormat(), red);
    add("t", "d", "k");
    EXPECT_EQ(paragraphs(doc).mid(1),
              QStringList({"R:", "R:-----", "B:T", "R:", "R:d", "R:", "R:k", "R:"}));
    // Offsets traced: the two empty blocks use 0 and 1, "-----" runs 2 to 6 with its break at 7,
    // "T" sits at 8, the empty line at 10, "d" at 11, the empty line at 13 and "k" at 14.
    for (int position : {2, 8, 11, 14}) {  // "-----", the title, description, keywords
        EXPECT_EQ(formatAt(doc, position).foreground().color(), QColor(255, 0, 0)) << position;
        EXPECT_EQ(formatAt(doc, position).fontPointSize(), 14) << position;
    }
}

TEST_F(BatchSummaryTest, AddWithAnEmptyFieldOnlyAsks) {
    struct Case {
        QString title, description, keywords;
        bool written;
    };
    const Case cases[] = {
        {"", "d", "k", false}, {"t", "", "k", false}, {"t", "d", "", false}, {" ", " ", " ", true}};
    for (const Case& c : cases) {
        // The summary and the recorded dialogs are reset for each case, so a write or message
        // cannot carry over to the next one.
        summary->clear();
        dialogs.clear();
        add(c.title, c.description, c.keywords);
        EXPECT_EQ(!doc->isEmpty(), c.written) << c.title.toStdString();
        EXPECT_EQ(dialogs.texts("message"),
                  c.written ? QStringList() : QStringList({"Please enter all fields!"}));
        if (!c.written) {
            // A refused Add keeps what was typed, unlike a successful one, which clears the
            // fields.
            EXPECT_EQ(control<TcxTextEdit>("cxTextEdit1")->text(), c.title);
        }
    }
}

TEST_F(BatchSummaryTest, WriterLinesAndRunsFollowTheEndOfTheDocument) {
    // An entry with a category line that ends without a paragraph break, then the next
    // entry: its separator line follows the category line directly.
    summary::Writer writer(doc);
    // A separator on an empty document writes nothing, which is why the expected list starts with
    // "B:CAT".
    summary::appendSeparator(writer);
    summary::appendEntryBody(writer, {"cat", "d", "k"});
    writer.appendEmptyLine();
    writer.setStyle(summary::Style::Bold);
    // Bold then regular text on the same line form one paragraph of two runs, "Adobe Category:
    // |R:Travel", with no break after it.
    writer.writeAtEnd("Adobe Category: ");
    writer.setStyle(summary::Style::Regular);
    writer.writeAtEnd("Travel");
    // The next entry's "-----" follows the category line directly, since that line already holds
    // text and only needed ending.
    summary::appendEntry(doc, {"dog", "d2", "k2"});
    EXPECT_EQ(paragraphs(doc),
              QStringList({"B:CAT", "R:", "R:d", "R:", "R:k", "R:", "B:Adobe Category: |R:Travel",
                           "R:-----", "B:DOG", "R:", "R:d2", "R:", "R:k2", "R:"}));
}

TEST_F(BatchSummaryTest, SearchMarksCountsAndRecordsEveryOccurrence) {
    summary->setPlainText("Cat cat\ncatalog");
    QVector<bool> held;
    // Every content change during the search records summary->updating(), so the checks below show
    // that each edit happened with the flag raised.
    QObject::connect(doc, &QTextDocument::contentsChange, [&] { held << summary->updating(); });
    search("cat");
    EXPECT_FALSE(held.isEmpty());
    EXPECT_FALSE(held.contains(false));
    EXPECT_EQ(control<TcxTextEdit>("SearchEdit2")->text(), "cat");  // Enter is not typed
    // Matching ignores case: "Cat" at 0, "cat" at 4 and the start of "catalog" at 8, after the
    // line break at 7.
    EXPECT_EQ(Form1->CreateCard->FoundPositions, QVector<int>({0, 4, 8}));
    EXPECT_EQ(Form1->CreateCard->FoundCount, 3);
    EXPECT_EQ(control<QLabel>("Label20")->text(), "3");
    EXPECT_TRUE(Form1->HighlightsShown);
    // Text outside the matches is repainted white ('.'), not left without a background.
    EXPECT_EQ(marks(doc), "YYY.YYY/YYY....");
    EXPECT_EQ(summary->textCursor().position(), 0);
    EXPECT_FALSE(summary->textCursor().hasSelection());
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("SearchEdit2"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(summary->updating());

    // A search across the line break, which counts as one blank.
    search("T C");
    // "t c" matches at 2 ("t c" in "Cat cat") and at 6, where 't', the line break and 'c' at 8
    // make up the three characters.
    EXPECT_EQ(Form1->CreateCard->FoundPositions, QVector<int>({2, 6}));
    // The earlier "cat" marks are gone, so each search repaints from scratch.
    EXPECT_EQ(marks(doc), "..YYY.Y/Y......");
}

TEST_F(BatchSummaryTest, SearchFoldsOnlyAToZAndNeverOverlaps) {
    summary->setPlainText("aaaa Äpfel äpfel");
    search("AA");
    // "aaaa" yields 0 and 2, not 1 and 3: the scan resumes after each match.
    EXPECT_EQ(Form1->CreateCard->FoundPositions, QVector<int>({0, 2}));
    search("äpfel");
    // Only a to z are folded, so "äpfel" misses "Äpfel" at 5 and matches only at 11.
    EXPECT_EQ(Form1->CreateCard->FoundPositions, QVector<int>({11}));
}

TEST_F(BatchSummaryTest, SearchWithoutOccurrenceSaysSoAndRemovesEarlierMarks) {
    summary->setPlainText("Cat cat\ncatalog");
    search("cat");
    // A selection made before the failing search shows that the caret is still reset to 0 without
    // a selection afterwards.
    select(5, 9);
    search("dog");
    EXPECT_EQ(dialogs.texts("message"), QStringList({"The searched word was not found!"}));
    EXPECT_EQ(Form1->CreateCard->FoundCount, 0);
    EXPECT_TRUE(Form1->CreateCard->FoundPositions.isEmpty());
    EXPECT_EQ(control<QLabel>("Label20")->text(), "0");
    EXPECT_EQ(marks(doc), "......./.......");
    EXPECT_EQ(summary->textCursor().position(), 0);
    EXPECT_FALSE(summary->textCursor().hasSelection());
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("SearchEdit2"));
}

TEST_F(BatchSummaryTest, BlankSearchDoesNothingAndEmptySearchRemovesTheMarks) {
    summary->setPlainText("Cat cat\ncatalog");
    search("cat");
    // A search of blanks only shows no dialog and leaves the marks and count as they were.
    search("  ");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(marks(doc), "YYY.YYY/YYY....");
    EXPECT_EQ(control<QLabel>("Label20")->text(), "3");

    select(2, 5);
    // An empty search repaints everything white and zeroes the label, but keeps the recorded
    // positions, count and HighlightsShown, and leaves the caret at the selection's end, 5.
    search("");
    EXPECT_EQ(marks(doc), "......./.......");
    EXPECT_EQ(control<QLabel>("Label20")->text(), "0");
    EXPECT_EQ(summary->textCursor().position(), 5);
    EXPECT_FALSE(summary->textCursor().hasSelection());
    EXPECT_EQ(Form1->CreateCard->FoundPositions, QVector<int>({0, 4, 8}));
    EXPECT_EQ(Form1->CreateCard->FoundCount, 3);
    EXPECT_TRUE(Form1->HighlightsShown);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(summary->updating());
}

TEST_F(BatchSummaryTest, ReplaceChangesEveryRecordedOccurrenceOnce) {
    for (const auto& [replacement, expected] :
         {std::pair<QString, QString>{"dog", "dog dog\ndogalog"}, {"", " \nalog"}}) {
        summary->setPlainText("Cat cat\ncatalog");
        search("cat");
        QVector<bool> held;
        const auto watch = QObject::connect(doc, &QTextDocument::contentsChange,
                                            [&] { held << summary->updating(); });
        replace(replacement);
        QObject::disconnect(watch);
        EXPECT_FALSE(held.isEmpty());
        EXPECT_FALSE(held.contains(false));
        EXPECT_EQ(summary->toPlainText(), expected);
        EXPECT_EQ(marks(doc).count('Y'), 0);
        // After a replace both boxes are cleared and the recorded positions emptied.
        EXPECT_TRUE(control<TcxTextEdit>("SearchEdit2")->text().isEmpty());
        EXPECT_TRUE(control<TcxTextEdit>("ReplaceEdit1")->text().isEmpty());
        EXPECT_EQ(control<QLabel>("Label20")->text(), "0");
        EXPECT_TRUE(Form1->CreateCard->FoundPositions.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("SearchEdit2"));
        EXPECT_FALSE(summary->updating());

        // Typing "cat" back without searching records no positions, so the replace changes nothing
        // and the text stays as expected.
        control<TcxTextEdit>("SearchEdit2")->setText("cat");
        replace("bird");
        EXPECT_EQ(summary->toPlainText(), expected);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BatchSummaryTest, ReplacedTextTakesTheStyleAndColourAtTheCaret) {
    summary->setPlainText("Cat cat\ncatalog");
    QTextCharFormat boldRed;
    boldRed.setFontWeight(QFont::Bold);
    boldRed.setForeground(QColor(255, 0, 0));
    select(0, 3);
    summary->mergeCurrentCharFormat(boldRed);
    // The search leaves the caret at 0, inside the bold red "Cat", so every replacement takes that
    // format even where the original was regular.
    search("cat");  // the caret stands at the bold red first occurrence
    replace("dog");
    EXPECT_EQ(paragraphs(doc), QStringList({"B:dog|R: |B:dog", "B:dog|R:alog"}));
    for (int position : {0, 4, 8})
        EXPECT_EQ(formatAt(doc, position).foreground().color(), QColor(255, 0, 0));
}

TEST_F(BatchSummaryTest, ReplaceLeavesPositionsThatNoLongerHoldTheSearchedText) {
    struct Case {
        const char* what;
        std::function<void()> change;
        QString expected;
    };
    const Case cases[] = {
        {"text removed before them",
         [&] {
             QTextCursor cursor(doc);
             cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 4);
             cursor.removeSelectedText();
         },
         "dog dog"},
        {"a character typed in front", [&] { QTextCursor(doc).insertText("x"); }, "xcat cat cat"},
        {"text typed after them", [&] { summary->append("cat"); }, "dog dog dog\ncat"},
        {"the search box changed", [&] { control<TcxTextEdit>("SearchEdit2")->setText("ca"); },
         "cat cat cat"},
        {"the search box changed in case only",
         [&] { control<TcxTextEdit>("SearchEdit2")->setText("CAT"); }, "dog dog dog"},
    };
    for (const Case& c : cases) {
        summary->setPlainText("cat cat cat");
        search("cat");
        c.change();
        replace("dog");
        EXPECT_EQ(summary->toPlainText(), c.expected) << c.what;
        // Whatever the outcome, the recorded positions are emptied by the replace.
        EXPECT_TRUE(Form1->CreateCard->FoundPositions.isEmpty()) << c.what;
    }
}

TEST_F(BatchSummaryTest, BoldAndItalicToggleOnTheSelectionWhereverTheFocusIs) {
    summary->setPlainText("one two");
    QTextCharFormat boldItalic;
    boldItalic.setFontWeight(QFont::Bold);
    boldItalic.setFontItalic(true);
    select(0, 3);
    summary->mergeCurrentCharFormat(boldItalic);
    // Focus is moved away from the summary so the buttons are shown to work on its selection
    // anyway.
    control<TcxTextEdit>("SearchEdit2")->setFocus();

    QTest::mouseClick(control<QToolButton>("BoldBtn"), Qt::LeftButton);
    // Bold on a bold-italic selection removes the bold and keeps the italic.
    EXPECT_EQ(paragraphs(doc), QStringList({"I:one|R: two"}));
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("SearchEdit2"));

    select(0, 7);  // partly italic: italic is added to all of it
    QTest::mouseClick(control<QToolButton>("ItalicBtn"), Qt::LeftButton);
    EXPECT_EQ(paragraphs(doc), QStringList({"I:one two"}));
    QTest::mouseClick(control<QToolButton>("ItalicBtn"), Qt::LeftButton);
    // A second click on an all-italic selection removes the italic.
    EXPECT_EQ(paragraphs(doc), QStringList({"R:one two"}));

    // Without a selection the caret's style changes: what is typed next.
    summary->setFocus();
    select(7, 7);
    // With no selection only the caret format changes, so just the "!" typed next is bold.
    QTest::mouseClick(control<QToolButton>("BoldBtn"), Qt::LeftButton);
    QTest::keyClicks(summary, "!");
    EXPECT_EQ(paragraphs(doc), QStringList({"R:one two|B:!"}));
}

TEST_F(BatchSummaryTest, ApplyStyleUsesTheAnnotationStyleAndClearStyleThePlainOne) {
    struct Case {
        QString name;
        QString style;
    };
    const Case cases[] = {{"bold and italic", "BI"}, {"BoldItalic", "BI"}, {"BOLD", "B"},
                          {"Italic", "I"},           {"Regular", "R"},     {"Underlined", "R"}};
    // Traced: 0xFF8000 has 0x00 in its low byte and 0xFF in its high byte, so the expected colour
    // below is QColor(0, 128, 255).
    Form1->state().setAnnotationFontColor(0xFF8000);  // blue 255, green 128, red 0
    Form1->state().setAnnotationFontSize(14);
    for (const Case& c : cases) {
        summary->setPlainText("ab");
        QTextCharFormat start;
        start.setFontFamilies({"DejaVu Serif"});
        start.setFontWeight(QFont::Bold);
        start.setFontItalic(true);
        start.setFontUnderline(true);
        select(0, 1);
        summary->mergeCurrentCharFormat(start);
        Form1->state().setAnnotationFontStyle(c.name);
        QTest::mouseClick(control<QToolButton>("StyleBtn"), Qt::LeftButton);
        const QTextCharFormat styled = formatAt(doc, 0);
        // The style name is matched without regard to case or spacing, "BoldItalic" and "bold and
        // italic" alike; a name that fits no known style, as with "Underlined", gives regular.
        EXPECT_EQ(styleOf(styled), c.style) << c.name.toStdString();
        EXPECT_EQ(styled.foreground().color(), QColor(0, 128, 255));
        EXPECT_EQ(styled.fontPointSize(), 14);
        // The family set by hand survives both buttons; only style, colour and size are replaced.
        EXPECT_EQ(styled.fontFamilies().toStringList(), QStringList({"DejaVu Serif"}));
        EXPECT_EQ(styleOf(formatAt(doc, 1)), "R");  // outside the selection

        QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
        const QTextCharFormat plain = formatAt(doc, 0);
        EXPECT_EQ(styleOf(plain), "R");
        EXPECT_EQ(plain.foreground().color(), QColor(0, 0, 0));
        // Clearing sets black and 10 points whatever the annotation settings say.
        EXPECT_EQ(plain.fontPointSize(), 10);
        EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList({"DejaVu Serif"}));
    }
}

TEST_F(BatchSummaryTest, FormattingButtonsShowTheirGlyphs) {
    for (QToolButton* button :
         {control<QToolButton>("BoldBtn"), control<QToolButton>("ItalicBtn"),
          control<QToolButton>("StyleBtn"), control<QToolButton>("SpeedButton1")})
        EXPECT_FALSE(button->icon().pixmap(16).isNull()) << button->objectName().toStdString();
}

TEST_F(BatchSummaryTest, ClearingKeepsWhatEachCommandDoesNotOwn) {
    const auto fillAll = [&] {
        fillEditor("t", "d", "k");
        control<TcxTextEdit>("cxCheckEdit")->setText("c");
        control<TcxTextEdit>("cxTextEdit2")->setText("batch");
        control<TcxTextEdit>("cxTextEdit3")->setText("tags");
        Form1->CreateCard->GroupCombo->addItem("Nature");
        Form1->CreateCard->GroupCombo->setCurrentIndex(0);
        control<TcxTextEdit>("SearchEdit2")->setText("s");
        control<TcxTextEdit>("ReplaceEdit1")->setText("r");
        control<QLabel>("Label20")->setText("3");
        summary->setPlainText("summary");
    };
    const auto state = [&] {
        return QStringList({control<TcxTextEdit>("cxTextEdit1")->text(),
                            control<TcxMemo>("cxMemo1")->toPlainText(),
                            control<TcxRichEdit>("cxRichEdit1")->toPlainText(),
                            control<TcxTextEdit>("cxCheckEdit")->text(),
                            control<TcxTextEdit>("cxTextEdit2")->text(),
                            control<TcxTextEdit>("cxTextEdit3")->text(),
                            QString::number(Form1->CreateCard->GroupCombo->currentIndex()),
                            Form1->CreateCard->GroupCombo->currentText(),
                            control<TcxTextEdit>("SearchEdit2")->text(),
                            control<TcxTextEdit>("ReplaceEdit1")->text(),
                            control<QLabel>("Label20")->text(), summary->toPlainText()});
    };

    fillAll();
    // The button clears only the title, description and keywords fields and moves focus to the
    // title field.
    QTest::mouseClick(control<QPushButton>("ClearInputBtn"), Qt::LeftButton);
    EXPECT_EQ(state(), QStringList({"", "", "", "c", "batch", "tags", "0", "Nature", "s", "r", "3",
                                    "summary"}));
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("cxTextEdit1"));

    fillAll();
    // Called directly, ClearInputFields also empties the batch and tag fields, the group combo
    // (index -1), and the search and replace boxes, but keeps cxCheckEdit, the count label and the
    // summary.
    Form1->CreateCard->ClearInputFields();
    EXPECT_EQ(state(), QStringList({"", "", "", "c", "", "", "-1", "", "", "", "3", "summary"}));
}

TEST_F(BatchSummaryTest, EntriesAndStylesSurviveTheRtfRoundTrip) {
    add("one", "first\nline", "a, b");
    add("two", "second", "c");
    Form1->state().setAnnotationFontColor(0xFF8000);  // blue 255, green 128, red 0
    Form1->state().setAnnotationFontSize(14);
    Form1->state().setAnnotationFontStyle("Bold and Italic");
    // The separator between the two entries is the first "-----" in the document.
    const int separator = doc->find("-----").selectionStart();
    select(separator, separator + 5);
    QTest::mouseClick(control<QToolButton>("StyleBtn"), Qt::LeftButton);
    select(0, 3);  // the bold title "ONE"
    QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
    const QStringList before = paragraphs(doc);
    // Index 6 is the empty line after the first entry's keywords, so these three are that line,
    // the styled separator and the second title.
    ASSERT_EQ(before.mid(6, 3), QStringList({"R:", "BI:-----", "B:TWO"}));

    TcxRichEdit copy;
    // The copy gets the same font, so sizes it takes from its default font compare equal after
    // loading.
    copy.setFont(summary->font());
    copy.loadRtf(summary->saveRtf());
    EXPECT_EQ(paragraphs(copy.document()), before);
    // The plain text is the same in the copy, so the separator offset from the original still
    // points at it there.
    EXPECT_EQ(formatAt(copy.document(), separator).foreground().color(), QColor(0, 128, 255));
    EXPECT_EQ(formatAt(copy.document(), separator).fontPointSize(), 14);
    EXPECT_EQ(formatAt(copy.document(), 0).foreground().color(), QColor(0, 0, 0));
}

}  // namespace
