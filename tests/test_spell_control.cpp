// Spell checking as one types in the running program: the seven switches of the Create card,
// the rule for each control of both windows, the marks and the user dictionary.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <functional>

#include "app/form1.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/spell/engine.h"
#include "platform/spell/spell.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "tagging/windows/frmtaggerpro.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_fixture.h"

namespace {

// Every edit control the tests examine: the main window's by name, the tagger's with the
// prefix "tagger.".
const QStringList kAllControls = {"cxTextEdit1",           "cxMemo1",
                                  "cxRichEdit1",           "cxRichEdit2",
                                  "cxTextEdit2",           "cxTextEdit3",
                                  "cxCheckEdit",           "SearchEdit1",
                                  "cxTextEdit4",           "cxTextEdit5",
                                  "cxTextEdit7",           "tagger.edtTitle",
                                  "tagger.memDescription", "tagger.memKeywords",
                                  "tagger.cxCheckEdit"};

// Names with the seven-character prefix "tagger." are looked up among the tagger window's children
// after the prefix is cut off; every other name is looked up in the main window. Either lookup
// gives null when no child has that name.
QWidget* byName(const QString& name) {
    if (name.startsWith(QLatin1String("tagger.")))
        return frmTaggerPro->findChild<QWidget*>(name.mid(7));
    return Form1->findChild<QWidget*>(name);
}

// Each edit kind is tried in turn, and a control of any other kind keeps its text.
void setText(QWidget* control, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
    if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setPlainText(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setPlainText(text);
}

// A control of any other kind reads as the empty string, so marked() finds no words in it.
QString textOf(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
    return {};
}

// A pixel counts as red when its red channel is above 150 and its green and blue are both below
// 110. The scan stops at the first such pixel, and an empty image gives false. The tests use this
// to see whether a mark was actually painted.
bool hasRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110) return true;
        }
    return false;
}

// Runs the whole program and sets or reads the texts of its edit controls, then judges the
// checker's work by the marks it reports for each control.
class SpellControlTest : public ProgramFixture {
protected:
    // The program on its Create card with the tagger window shown beside it and the
    // dictionaries open.
    void start() {
        startOnCreateCard();
        showTagger();
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->dxSpellChecker1->isReady(); }, 10000));
    }
    // The close must succeed before the program ends and starts again, so anything written during
    // the first run, such as User.dic, is what the second run reads.
    void restart() {
        ASSERT_TRUE(closeProgram());
        endProgram();
        startProgram();
        Form1->showCreateCard();
        showTagger();
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->dxSpellChecker1->isReady(); }, 10000));
    }
    // Calls the button's click handler directly, then waits for the tagger window with qWaitFor's
    // default timeout.
    static void showTagger() {
        Form1->dxBarLargeButtonAIClick();
        ASSERT_TRUE(QTest::qWaitFor([] { return frmTaggerPro->isVisible(); }));
    }
    static TSpellChecker* checker() { return Form1->dxSpellChecker1; }

    // Gives a control the focus in its active window, which starts checking there when the
    // rule allows it, and waits until its text is checked.
    static void focus(QWidget* control) {
        // The card holding the control is shown first, because a control on a hidden card cannot
        // take the focus. The window is activated because focus set in an inactive window does not
        // make the control the focus widget. The final wait makes the marks readable at once by
        // the caller.
        if (Form1->CreateCard->isAncestorOf(control)) Form1->showCreateCard();
        if (Form1->SearchCard->isAncestorOf(control)) Form1->showSearchCard();
        QWidget* window = control->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }));
        ASSERT_TRUE(QTest::qWaitFor([] { return checker()->isComplete(); }));
    }
    // Each mark's start and length are cut from the control's current text. For "a wrold", a mark
    // at start 2 with length 5 gives "wrold".
    static QStringList marked(QWidget* control) {
        const QString text = textOf(control);
        QStringList words;
        for (const auto& mark : checker()->marks(control))
            words.append(text.mid(mark.start, mark.length));
        return words;
    }
    // The controls in which a misspelt word is marked once each has had the focus.
    static QStringList examined(const QStringList& names) {
        // All texts are set before any control gets the focus, so each control is judged only on
        // what its own focus brings. A control counts only when its marks are exactly one "wrold",
        // so "a" must stay unmarked. The result keeps the order of names.
        for (const QString& name : names) setText(byName(name), QStringLiteral("a wrold"));
        QStringList found;
        for (const QString& name : names) {
            QWidget* control = byName(name);
            focus(control);
            if (marked(control) == QStringList{"wrold"}) found.append(name);
        }
        return found;
    }
    // Activates the box's window, then clicks 8 pixels from the box's left edge, halfway down.
    static void click(TcxCheckBox* box) {
        box->window()->activateWindow();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // Runs show with the real dialogs and, while the dialog it opens is up, types a misspelt
    // word into each of the dialog's text fields and gives it the focus; returns the names of
    // the fields tried and of those that were examined.
    std::pair<QStringList, QStringList> typeIntoRealDialog(const std::function<void()>& show) {
        QStringList tried;
        QStringList examined;
        // Null removes the fixture's scripted dialogs so the real ones open. The finally guard
        // puts the scripted ones back when this function returns.
        dialogs::install(nullptr);
        const auto scripted = errors::finally([this] { dialogs::install(&dialogs); });
        // The timer fires inside the event loop of the modal dialog that show() opens, so the
        // dialog is then the active modal widget. Capturing tried and examined by reference holds
        // because show() returns only after the guard rejects the dialog.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            const auto closing = errors::finally([dialog] { dialog->reject(); });
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                // Hidden and read-only fields are skipped, and so is the line edit inside a spin
                // box, which has the spin box as its parent.
                if (!edit->isVisible() || edit->isReadOnly() ||
                    qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                    continue;
                edit->setText(QStringLiteral("wrold.jpg"));
                focus(edit);
                tried.append(edit->objectName());
                // A field counts as examined if checking runs in it or if it has any mark.
                if (checker()->isChecking(edit) || !checker()->marks(edit).isEmpty())
                    examined.append(edit->objectName());
            }
        });
        show();
        return {tried, examined};
    }
    // Opens the control's context menu from the keyboard at a text position and picks one of
    // its entries.
    static void pickFromContextMenu(TcxTextEdit* edit, int position, const QString& entry) {
        focus(edit);
        edit->setCursorPosition(position);
        bool picked = false;
        // The timer is queued before the event is sent, so it fires inside the menu's own loop.
        // Every entry with the exact text is triggered, and the menu is then closed so that
        // sendEvent returns.
        QTimer::singleShot(0, edit, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions())
                if (action->text() == entry) {
                    action->trigger();
                    picked = true;
                }
            menu->close();
        });
        const QPoint at = edit->rect().center();
        // A keyboard context-menu event carries the point in widget and global coordinates; the
        // centre of the control is used.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &event);
        EXPECT_TRUE(picked) << entry.toStdString();
    }
};

struct SwitchCase {
    const char* what;
    // Only the lines below the header are given; the test adds the "[SpellCheck]" line itself.
    const char* settings;  // the section "SpellCheck"; nullptr: no settings file
    // The controls expected not to be examined in this case.
    QStringList refused;
};

// Lets the test output name a parameter by its case name alone.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.what;
}

class SpellSwitchesTest : public SpellControlTest,
                          public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SpellSwitchesTest, EachControlIsExaminedAsTheSwitchesReadAtStartAllow) {
    const SwitchCase& c = GetParam();
    if (c.settings) writeSettings(QStringLiteral("[SpellCheck]\n") + QLatin1String(c.settings));
    start();
    // Expected is kAllControls without the refused names, in the same order that examined()
    // returns.
    QStringList expected;
    for (const QString& name : kAllControls)
        if (!c.refused.contains(name)) expected.append(name);
    EXPECT_EQ(examined(kAllControls), expected);
}

// Switches left out of a file stay on, since only the listed controls are refused. "AllSixOff"
// keeps the master on, yet seven controls are refused, while the tagger's description and keywords
// fields stay examined. In "OnlyTheExactTrueTicks", the values "true", "1" and "TRUE" all turn
// their switch off.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellSwitchesTest,
    ::testing::Values(
        SwitchCase{"FirstStart", nullptr, {}},
        SwitchCase{"MasterOff", "SpellAsYouType=False\n", kAllControls},
        SwitchCase{"TitleOff", "SpellTitle=False\n", {"cxTextEdit1", "tagger.edtTitle"}},
        SwitchCase{"AllSixOff",
                   "SpellAsYouType=True\nSpellTitle=False\nSpellDesc=False\nSpellKeys=False\n"
                   "SpellSummary=False\nSpellBatchTitle=False\nSpellBatchKeys=False\n",
                   {"cxTextEdit1", "cxMemo1", "cxRichEdit1", "cxRichEdit2", "cxTextEdit2",
                    "cxTextEdit3", "tagger.edtTitle"}},
        SwitchCase{"OnlyTheExactTrueTicks",
                   "SpellSummary=true\nSpellBatchKeys=1\nSpellDesc=TRUE\n",
                   {"cxRichEdit2", "cxTextEdit3", "cxMemo1"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SpellControlTest, SwitchesTurnedOffRemoveTheirMarksAtOnceAndOnAgainApplyAtTheNextFocus) {
    start();
    TCreateCard* card = Form1->CreateCard;
    // None of the seven boxes is reached with the Tab key.
    for (TcxCheckBox* box : {card->CheckBox1, card->CheckBox2, card->CheckBox3, card->CheckBox4,
                             card->CheckBox5, card->CheckBox6, card->CheckBox7})
        EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus) << box->objectName().toStdString();
    const QStringList fields = {"cxTextEdit1", "cxRichEdit1", "tagger.edtTitle",
                                "tagger.memKeywords"};
    // All four fields must be marked before any switch changes, or the checks below would prove
    // nothing.
    ASSERT_EQ(examined(fields), fields);

    // "Title" off: both title fields lose their marks, the others keep theirs.
    click(card->CheckBox1);
    ASSERT_FALSE(card->CheckBox1->isChecked());
    EXPECT_TRUE(marked(card->cxTextEdit1).isEmpty());
    EXPECT_TRUE(marked(frmTaggerPro->edtTitle).isEmpty());
    EXPECT_EQ(marked(card->cxRichEdit1), QStringList{"wrold"});
    EXPECT_EQ(marked(frmTaggerPro->memKeywords), QStringList{"wrold"});

    // On again: the title is examined once it next gets the focus.
    click(card->CheckBox1);
    ASSERT_TRUE(card->CheckBox1->isChecked());
    // Turning the switch back on does not by itself start checking in the field.
    EXPECT_FALSE(checker()->isChecking(card->cxTextEdit1));
    focus(card->cxTextEdit1);
    EXPECT_EQ(marked(card->cxTextEdit1), QStringList{"wrold"});

    // "Spell as you type" off removes every mark of both windows; on, the fields start again
    // as they get the focus.
    click(card->CheckBox7);
    ASSERT_FALSE(card->CheckBox7->isChecked());
    EXPECT_FALSE(checker()->checkAsYouType());
    for (const QString& name : fields)
        EXPECT_TRUE(marked(byName(name)).isEmpty()) << name.toStdString();
    // While the master switch is off, giving the focus brings no marks back.
    EXPECT_TRUE(examined({"cxRichEdit1", "tagger.memKeywords"}).isEmpty());
    click(card->CheckBox7);
    EXPECT_TRUE(checker()->checkAsYouType());
    EXPECT_EQ(examined(fields), fields);
}

// The file dialogs and the colour dialog are the platform's, not the program's: nothing in them
// is examined, while the program's own fields still are.
TEST_F(SpellControlTest, NothingInThePlatformsDialogsIsExaminedTheProgramsOwnFieldsStillAre) {
    start();
    const struct {
        const char* name;
        std::function<void()> show;
        // Null means the dialog may hold fields of any names, as long as it holds at least one.
        const char* field;  // a field the dialog must hold, if any
    } shown[] = {
        {"Choose images", [] { frmTaggerPro->btnLoadImages->click(); }, "fileNameEdit"},
        {"a save dialog",
         [] {
             dialogs::FileRequest request;
             request.title = QStringLiteral("Export to RTF");
             request.filter = QStringLiteral("RTF File|*.rtf");
             dialogs::get().saveFile(request);
         },
         "fileNameEdit"},
        {"the colour dialog", [] { dialogs::get().chooseColor(255); }, nullptr},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.name);
        const auto [tried, checkedIn] = typeIntoRealDialog(c.show);
        // Each dialog must offer at least one field that could be typed into.
        EXPECT_FALSE(tried.isEmpty());
        if (c.field) {
            EXPECT_TRUE(tried.contains(QLatin1String(c.field))) << tried.join(' ').toStdString();
        }
        EXPECT_TRUE(checkedIn.isEmpty()) << checkedIn.join(' ').toStdString();
    }
    const QStringList own = {"cxTextEdit4", "cxCheckEdit", "cxTextEdit1", "tagger.memKeywords"};
    // Checking in the program's own fields still works after the real dialogs have been shown.
    EXPECT_EQ(examined(own), own);
}

TEST_F(SpellControlTest, AMisspeltWordIsUnderlinedInASingleLineAndARichEditACorrectOneIsNot) {
    start();
    TCreateCard* card = Form1->CreateCard;
    focus(card->cxTextEdit1);
    QTest::keyClicks(card->cxTextEdit1, "Sunset over the lake");
    focus(card->cxRichEdit2);
    QTest::keyClicks(card->cxRichEdit2, "A cat watches the sunset");
    ASSERT_TRUE(QTest::qWaitFor([] { return checker()->isComplete(); }));
    EXPECT_TRUE(marked(card->cxTextEdit1).isEmpty());
    EXPECT_TRUE(marked(card->cxRichEdit2).isEmpty());
    // The line edit is grabbed whole, while the rich edit is grabbed by its viewport, where its
    // text is painted.
    EXPECT_FALSE(hasRed(card->cxTextEdit1->grab().toImage()));
    EXPECT_FALSE(hasRed(card->cxRichEdit2->viewport()->grab().toImage()));

    focus(card->cxTextEdit1);
    QTest::keyClicks(card->cxTextEdit1, " at dsuk");
    focus(card->cxRichEdit2);
    // Return begins a second block, so the misspelt word of the rich edit lies on line two.
    QTest::keyClick(card->cxRichEdit2, Qt::Key_Return);
    QTest::keyClicks(card->cxRichEdit2, "and a bota");
    ASSERT_TRUE(QTest::qWaitFor([] { return checker()->isComplete(); }));
    EXPECT_EQ(marked(card->cxTextEdit1), QStringList{"dsuk"});
    EXPECT_EQ(marked(card->cxRichEdit2), QStringList{"bota"});
    EXPECT_TRUE(hasRed(card->cxTextEdit1->grab().toImage()));
    EXPECT_TRUE(hasRed(card->cxRichEdit2->viewport()->grab().toImage()));
    const QTextBlock second = card->cxRichEdit2->document()->findBlockByNumber(1);
    // Exactly one format range in that block means only the misspelt word is formatted. "and a "
    // is 6 characters, so "bota" starts at 6 and runs for 4.
    ASSERT_EQ(second.layout()->formats().size(), 1);
    const QTextLayout::FormatRange range = second.layout()->formats()[0];
    EXPECT_EQ(range.start, 6);
    EXPECT_EQ(range.length, 4);
    EXPECT_EQ(range.format.underlineStyle(), QTextCharFormat::WaveUnderline);
}

TEST_F(SpellControlTest, AddToDictionaryWritesUserDicInTheProgramFolderForTheNextStart) {
    start();
    TcxTextEdit* title = Form1->CreateCard->cxTextEdit1;
    title->setText("Pixolet tags a wrold");
    focus(title);
    ASSERT_EQ(marked(title), QStringList({"Pixolet", "wrold"}));
    // Position 2 lies inside "Pixolet", which spans positions 0 to 7, so the entry acts on that
    // word.
    pickFromContextMenu(title, 2, "Add to Dictionary");
    EXPECT_EQ(marked(title), QStringList{"wrold"});
    QFile file(path("User.dic"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the one added word followed by a newline.
    EXPECT_EQ(file.readAll(), "Pixolet\n");
    file.close();

    restart();
    title = Form1->CreateCard->cxTextEdit1;
    setText(frmTaggerPro->memDescription, "Pixolet tags a wrold");
    title->setText("Pixolet tags a wrold");
    // After the restart, the tagger's description field and the title both accept the added word.
    focus(frmTaggerPro->memDescription);
    focus(title);
    EXPECT_EQ(marked(frmTaggerPro->memDescription), QStringList{"wrold"});
    EXPECT_EQ(marked(title), QStringList{"wrold"});
}

// A dictionary file over its limit is named in a box of its own when the dictionaries open,
// and the program goes on without marks.
TEST_F(SpellControlTest, ADictionaryFileOverItsLimitIsNamedInABox) {
    // The dictionary is grown one byte past the limit, which the message shows as 67,108,865 bytes
    // against 67,108,864.
    growTo(path("en_US.dic"), spell::kMaxDictionarySize + 1);
    start();
    EXPECT_FALSE(checker()->engine()->hasDictionary());
    // Exactly one message names the dictionary file.
    EXPECT_EQ(dialogs.texts("message").filter("en_US.dic"),
              QStringList{"The dictionary " + path("en_US.dic") +
                          " was not opened: File too large (67,108,865 bytes; the limit is "
                          "67,108,864 bytes). Spell "
                          "checking marks no word."});
    TcxTextEdit* title = Form1->CreateCard->cxTextEdit1;
    title->setText("a wrold");
    focus(title);
    EXPECT_TRUE(marked(title).isEmpty());
}

TEST_F(SpellControlTest, AUserDicThatCannotBeWrittenKeepsTheWordAndSaysSoInTheStatusLine) {
    QFile::remove(path("User.dic"));
    // A folder with the name User.dic makes writing the file fail.
    ASSERT_TRUE(QDir().mkdir(path("User.dic")));
    start();
    TcxTextEdit* title = Form1->CreateCard->cxTextEdit1;
    title->setText("Pixolet tags a wrold");
    focus(title);
    pickFromContextMenu(title, 2, "Add to Dictionary");
    // "Pixolet" is no longer marked although the file could not be written.
    EXPECT_EQ(marked(title), QStringList{"wrold"});
    EXPECT_TRUE(Form1->StatusBar1->panelText(0).contains("User.dic"))
        << Form1->StatusBar1->panelText(0).toStdString();
    // The failure appears only in the status line, and no dialog mentions it.
    EXPECT_TRUE(dialogs.allTexts().filter("User.dic").isEmpty());
}

}  // namespace
