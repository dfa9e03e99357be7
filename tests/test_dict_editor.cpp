// The Getty dictionary editor: loading and saving both lists, the two Add commands with
// their duplicate rules, keys, deleting, merge imports with backups, help, and what the
// Getty prompt then reads from the files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

#include "app/form1.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "tagging/prompts.h"
#include "tagging/windows/frmdicteditor.h"
#include "tagging/word_lists.h"
#include "tests/support/fifo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_fixture.h"

namespace {

// Each test starts with a fresh keywords database and the program running. The recorded dialogs
// are cleared after start-up, so a test sees only the dialogs its own steps raise.
class DictEditor : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        makeDatabase("DB/KeywordsDB.db");
        startProgram();
        dialogs.clear();
    }

    // Writes the bytes exactly as given, so a test can set CRLF or LF endings, blank lines or
    // single-byte text for the editor to load.
    void writeList(const char* name, const QByteArray& bytes) {
        writeFile(path(QLatin1String(name)), bytes);
    }
    QByteArray readList(const char* name) const { return readOrNone(path(QLatin1String(name))); }
    // Opening the editor from an active main window and then asking for its activation again makes
    // key clicks and focus checks reach the editor rather than a window the system still thinks is
    // focused.
    void showEditor() {
        // The main window is active first, as when the user opens the editor from the
        // tagger (the window system's focus may still rest on the hidden editor).
        Form1->activateWindow();
        // Waits with QTest's default timeout; the assertion ends the helper, and with it the
        // test's use of the editor, if the main window never becomes active.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == Form1; }));
        frmDictEditor->show();
        // The activation that showing asks for arrives first.
        QApplication::processEvents();
        // Asked again after the queued activation from show() has been handled, so that activation
        // cannot land later and take the focus away.
        frmDictEditor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmDictEditor));
    }
    // The rows as the grid shows them, top to bottom, cells joined by "|".
    static QStringList shown(QTableView* view) {
        // Reads the model's display text cell by cell. Rows come in model order, which is the
        // sorted order the grid shows, so tests can compare whole lists; for example, two rows
        // read as "ant|insect" and "kid|child".
        QStringList rows;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < view->model()->columnCount(); ++c)
                cells << view->model()->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    // The focused row, cells joined by "|".
    static QString current(QTableView* view) {
        const QModelIndex index = view->currentIndex();
        if (!index.isValid()) return QStringLiteral("<none>");
        QStringList cells;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            cells << view->model()->index(index.row(), c).data().toString();
        return cells.join(u'|');
    }
    // Panels 2 and 4 hold the numbers that follow the "Dictionary items:" and "Blacklist items:"
    // labels. Four pairs and two banned words read as "4/2".
    QString counts() const {
        return frmDictEditor->dxStatusBar1->panelText(2) + u'/' +
               frmDictEditor->dxStatusBar1->panelText(4);
    }
    // Typing goes through the edit's own key handling, not setText, so the editor's lower-casing
    // applies; for example, "KID" typed shows as "kid".
    void type(const char* name, const QString& text) {
        auto* edit = control<TcxTextEdit>(name);
        edit->setFocus();
        edit->clear();
        keyClicks(edit, text);
    }
    // Types text as keys; characters beyond ASCII come as key events that carry them.
    static void keyClicks(QWidget* widget, const QString& text) {
        for (QChar c : text) {
            // ASCII goes through QTest::keyClick. Any other character is sent as a press and
            // release with Key_unknown that carry the character as their text, which is how "ß"
            // and "é" reach the edit.
            if (c.unicode() < 128) {
                QTest::keyClick(widget, char(c.unicode()));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }
    // Finds the button by its object name and clicks it with the left mouse button, as a user
    // would, so the button's clicked handler runs.
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    static QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    }
    // The spot where the recorded information boxes are expected: the editor's frame centre moved
    // 150 left and 75 up. A frame at (0, 0) of 600 x 800 gives (150, 325).
    QPoint centreOfEditor() const {
        const QRect f = frmDictEditor->frameGeometry();
        return {f.left() + f.width() / 2 - 150, f.top() + f.height() / 2 - 75};
    }
};

// The editor has a fixed size of 579 x 746, because its minimum and maximum sizes are equal. It
// has no close button and no system menu, and it opens centred on the main window. With no list
// files, both counts are 0.
TEST_F(DictEditor, TheWindowAndItsStatusBar) {
    showEditor();
    EXPECT_EQ(frmDictEditor->windowTitle(), "Getty dictionary editor");
    EXPECT_EQ(frmDictEditor->size(), QSize(579, 746));
    EXPECT_EQ(frmDictEditor->minimumSize(), frmDictEditor->maximumSize());
    EXPECT_FALSE(frmDictEditor->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(frmDictEditor->windowFlags() & Qt::WindowSystemMenuHint);
    // The Manhattan distance may be up to 2, which allows for halving odd widths or heights when
    // the centres are found.
    EXPECT_LE((frmDictEditor->frameGeometry().center() - Form1->frameGeometry().center())
                  .manhattanLength(),
              2);
    auto* bar = frmDictEditor->dxStatusBar1;
    ASSERT_EQ(bar->panelCount(), 5);
    EXPECT_EQ(bar->panelText(0), "Delete record (Ctrl+Del)");
    EXPECT_EQ(bar->panelText(1), "Dictionary items:");
    EXPECT_EQ(bar->panelText(3), "Blacklist items:");
    EXPECT_EQ(counts(), "0/0");
    auto* dict = control<QTableView>("tvDict");
    EXPECT_EQ(dict->model()->headerData(0, Qt::Horizontal).toString(), "Word");
    EXPECT_EQ(dict->model()->headerData(1, Qt::Horizontal).toString(), "Correction");
    EXPECT_EQ(control<QTableView>("tvBlackList")->model()->headerData(0, Qt::Horizontal),
              "Blacklisted words");
}

// Loading rules shown by the data: a line without an arrow is dropped, spaces around the arrow are
// trimmed, and a line with an empty word stays as "|x". Banned words are trimmed and blank lines
// dropped. Both grids are sorted.
TEST_F(DictEditor, ListsLoadSortedAndSaveByTheFileRules) {
    writeList("GettyDict.txt", "zebra->x\r\ncat -> feline\r\nno arrow\r\n->x\r\nApple->y\n");
    writeList("GettyBlackList.txt", " dog \r\n\r\nCute\r\n");
    showEditor();
    EXPECT_EQ(shown(frmDictEditor->tvDict),
              (QStringList{"|x", "Apple|y", "cat|feline", "zebra|x"}));
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), (QStringList{"Cute", "dog"}));
    EXPECT_EQ(counts(), "4/2");

    // Saving writes each pair as "word->correction" with CRLF. The empty-word row "|x" is left out
    // of the file. A confirmation appears centred on the editor, and the editor is hidden.
    click("btnSave");
    EXPECT_EQ(readList("GettyDict.txt"), "Apple->y\r\ncat->feline\r\nzebra->x\r\n");
    EXPECT_EQ(readList("GettyBlackList.txt"), "Cute\r\ndog\r\n");
    EXPECT_EQ(dialogs.texts("information"), QStringList{"Lists successfully saved"});
    EXPECT_EQ(dialogs.lastInformationAt, centreOfEditor());
    EXPECT_FALSE(frmDictEditor->isVisible());

    // Empty lists are empty files.
    QFile::remove(path("GettyDict.txt"));
    QFile::remove(path("GettyBlackList.txt"));
    showEditor();
    click("btnSave");
    EXPECT_EQ(readList("GettyDict.txt"), "");
    EXPECT_EQ(readList("GettyBlackList.txt"), "");
}

// Add compares the whole pair without regard to letter case, so the same word with another
// correction becomes a further row. A blank or whitespace-only field gives the warning instead of
// adding anything.
TEST_F(DictEditor, AddingACorrection) {
    struct Case {
        const char* name;
        QByteArray file;
        QString word, correction;
        QStringList messages, informations;
        QStringList rows;    // the grid afterwards
        QString wordLeft;    // edtWord afterwards
        QString focus;       // the focused control afterwards (empty: not checked)
        QString currentRow;  // the grid's focused row afterwards
    };
    // Tracing the first case: the file holds "KID->Child" and "kid"/"child" is typed. Add shows
    // the duplicate notice, leaves the grid as one row, keeps "kid" in edtWord, clears the
    // correction and focuses edtWordCorrect.
    const std::vector<Case> cases = {
        {"the same pair in other letter cases is a duplicate",
         "KID->Child\r\n",
         "kid",
         "child",
         {},
         {"Duplicate Entry: This suggestion already exists in the dictionary."},
         {"KID|Child"},
         "kid",
         "edtWordCorrect",
         ""},
        {"the same word with another correction is a further row",
         "kid->child\r\nant->insect\r\n",
         "kid",
         "youngster",
         {},
         {},
         {"ant|insect", "kid|child", "kid|youngster"},
         "",
         "edtWord",
         "kid|child"},
        {"no correction",
         "",
         "kid",
         "   ",
         {"Please enter both the original word and the correction."},
         {},
         {},
         "kid",
         "",
         "<none>"},
        {"no word",
         "",
         "",
         "child",
         {"Please enter both the original word and the correction."},
         {},
         {},
         "",
         "",
         "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeList("GettyDict.txt", c.file);
        showEditor();
        // Cleared after the editor is shown, so only the dialogs raised by this Add are compared.
        dialogs.clear();
        type("edtWord", c.word);
        type("edtWordCorrect", c.correction);
        click("btnAdd");
        EXPECT_EQ(dialogs.texts("message"), c.messages);
        EXPECT_EQ(dialogs.texts("information"), c.informations);
        if (!c.informations.isEmpty()) {
            EXPECT_EQ(dialogs.lastInformationAt, centreOfEditor());
        }
        EXPECT_EQ(shown(frmDictEditor->tvDict), c.rows);
        EXPECT_EQ(frmDictEditor->edtWord->text(), c.wordLeft);
        // The correction is emptied whenever no warning was shown, after a duplicate notice as
        // well as after a successful add.
        if (c.messages.isEmpty()) {
            EXPECT_EQ(frmDictEditor->edtWordCorrect->text(), "");
        }
        if (!c.focus.isEmpty()) {
            EXPECT_EQ(focused(), c.focus);
        }
        if (!c.currentRow.isEmpty()) {
            EXPECT_EQ(current(frmDictEditor->tvDict), c.currentRow);
        }
        // Add refreshes the dictionary count at once, unlike Ctrl+Del, which waits for the next
        // refresh.
        EXPECT_EQ(frmDictEditor->dxStatusBar1->panelText(2), QString::number(c.rows.size()));
        // Close drops the unsaved rows, so the next case starts from the file it writes.
        click("btnClose");
    }
}

// A banned word is refused when it matches, ignoring case, a banned row (including one just
// changed in the grid) or a dictionary word. A longer word that only contains it, such as "cats"
// for "cat", does not block it.
TEST_F(DictEditor, AddingABannedWord) {
    struct Case {
        const char* name;
        QByteArray dictionary, blacklist;
        QString editTo;  // the first banned row is changed in place to this first
        QString word;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a banned word edited in place", "", "dog\r\n", "CAT", "cat", true},
        {"a dictionary word", "Cat->feline\r\n", "", "", "cat", true},
        {"only a longer word", "cats->felines\r\n", "cats\r\n", "", "cat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeList("GettyDict.txt", c.dictionary);
        writeList("GettyBlackList.txt", c.blacklist);
        showEditor();
        QTableView* view = frmDictEditor->tvBlackList;
        // Edits the first banned row in its cell editor: F2 opens the editor, Ctrl+A selects the
        // old text and Return commits. The window must still be visible afterwards, so Return
        // ended the edit rather than pressing a default button.
        if (!c.editTo.isEmpty()) {
            view->setFocus();
            view->setCurrentIndex(view->model()->index(0, 0));
            QTest::keyClick(view, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            // A focus widget other than the view proves that F2 opened a cell editor.
            ASSERT_NE(editor, view);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            keyClicks(editor, c.editTo);
            QTest::keyClick(editor, Qt::Key_Return);
            // The committed text reaches the model asynchronously, so the test waits for the grid
            // rather than reading it at once.
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == QStringList{c.editTo}; }));
            EXPECT_TRUE(frmDictEditor->isVisible()) << "Enter in a cell pressed a button";
        }
        const QStringList before = shown(view);
        dialogs.clear();
        type("edtBlacklisted", c.word);
        QTest::keyClick(frmDictEditor->edtBlacklisted, Qt::Key_Return);  // Enter runs Add
        EXPECT_EQ(focused(), "edtBlacklisted");
        // When refused, the word stays in the edit and the grid is unchanged. Otherwise the edit
        // is emptied, "cat" is sorted in before "cats" and becomes the current row, and the counts
        // read one pair and two banned words.
        if (c.refused) {
            EXPECT_EQ(dialogs.texts("information"), QStringList{"Word already exists."});
            EXPECT_EQ(frmDictEditor->edtBlacklisted->text(), c.word);
            EXPECT_EQ(shown(view), before);
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(frmDictEditor->edtBlacklisted->text(), "");
            EXPECT_EQ(shown(view), (QStringList{"cat", "cats"}));
            EXPECT_EQ(current(view), "cat");
            EXPECT_EQ(counts(), "1/2");
        }
        click("btnClose");
    }

    // An empty edit adds nothing and says nothing.
    showEditor();
    dialogs.clear();
    type("edtBlacklisted", "   ");
    click("btnAddBlacklisted");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), QStringList{"cats"});
}

// Both edits lower-case what is typed. Enter in the word edit selects that word's first dictionary
// row and focuses the correction. Enter in the correction focuses Add, and a further Enter presses
// Add, which sends the focus back to the word edit.
TEST_F(DictEditor, EditsTypeLowerCaseAndEnterMovesOn) {
    writeList("GettyDict.txt", "ant->insect\r\nkid->child\r\nzoo->park\r\n");
    showEditor();
    type("edtWord", "KID");
    EXPECT_EQ(frmDictEditor->edtWord->text(), "kid");
    QTest::keyClick(frmDictEditor->edtWord, Qt::Key_Return);
    EXPECT_EQ(current(frmDictEditor->tvDict), "kid|child");
    EXPECT_EQ(focused(), "edtWordCorrect");

    type("edtWordCorrect", "Youngster");
    EXPECT_EQ(frmDictEditor->edtWordCorrect->text(), "youngster");
    QTest::keyClick(frmDictEditor->edtWordCorrect, Qt::Key_Return);
    EXPECT_EQ(focused(), "btnAdd");
    QTest::keyClick(frmDictEditor->btnAdd, Qt::Key_Return);  // a further Enter presses Add
    EXPECT_EQ(shown(frmDictEditor->tvDict),
              (QStringList{"ant|insect", "kid|child", "kid|youngster", "zoo|park"}));
    EXPECT_EQ(focused(), "edtWord");

    // A word that is not in the list, or none, only moves the focus.
    frmDictEditor->tvDict->setCurrentIndex(frmDictEditor->tvDict->model()->index(3, 0));
    // An unknown word, or an empty one, leaves the current row where it was and only moves the
    // focus on.
    for (const char* word : {"yak", ""}) {
        type("edtWord", word);
        QTest::keyClick(frmDictEditor->edtWord, Qt::Key_Return);
        EXPECT_EQ(current(frmDictEditor->tvDict), "zoo|park");
        EXPECT_EQ(focused(), "edtWordCorrect");
    }
    // Lower-casing covers characters beyond ASCII too, and "ß" stays as it is.
    type("edtBlacklisted", "Straße Café");
    EXPECT_EQ(frmDictEditor->edtBlacklisted->text(), "straße café");
    EXPECT_TRUE(frmDictEditor->isVisible());
    // Escape does not hide the editor.
    QTest::keyClick(frmDictEditor, Qt::Key_Escape);
    EXPECT_TRUE(frmDictEditor->isVisible()) << "left only through Close or Save";
}

// Ctrl+Del removes the focused row whatever column is current, here the correction cell, and asks
// nothing. The counts keep their old values until the next refresh, and the following Save writes
// both deletions, leaving an empty banned-word file.
TEST_F(DictEditor, CtrlDelDeletesTheFocusedRowAtOnce) {
    writeList("GettyDict.txt", "ant->insect\r\nkid->child\r\n");
    writeList("GettyBlackList.txt", "cute\r\n");
    showEditor();
    QTableView* view = frmDictEditor->tvDict;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 1));
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(shown(view), QStringList{"ant|insect"});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(counts(), "2/1") << "the counts wait for the next refresh";
    frmDictEditor->tvBlackList->setFocus();
    frmDictEditor->tvBlackList->setCurrentIndex(frmDictEditor->tvBlackList->model()->index(0, 0));
    QTest::keyClick(frmDictEditor->tvBlackList, Qt::Key_Delete, Qt::ControlModifier);
    click("btnSave");
    EXPECT_EQ(readList("GettyDict.txt"), "ant->insect\r\n");
    EXPECT_EQ(readList("GettyBlackList.txt"), "");
}

// Close raises no dialog and writes nothing. Reopening reloads from the files, so the dictionary
// file still does not exist.
TEST_F(DictEditor, CloseDiscardsUnsavedRows) {
    writeList("GettyBlackList.txt", "cute\r\n");
    showEditor();
    type("edtWord", "kid");
    type("edtWordCorrect", "child");
    click("btnAdd");
    type("edtBlacklisted", "logo");
    click("btnAddBlacklisted");
    EXPECT_EQ(counts(), "1/2");
    click("btnClose");
    EXPECT_FALSE(frmDictEditor->isVisible());
    EXPECT_TRUE(dialogs.shown.empty());
    showEditor();
    EXPECT_TRUE(shown(frmDictEditor->tvDict).isEmpty());
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), QStringList{"cute"});
    EXPECT_EQ(counts(), "0/1");
    EXPECT_EQ(readList("GettyDict.txt"), "<none>");
}

// A merge copies the existing list to a .bak file, but only when the list existed, and appends the
// new lines after the old ones. An import line already present after trimming, ignoring case, is
// skipped. The first form of a new word is kept trimmed, and dictionary lines need an arrow to
// count.
TEST_F(DictEditor, MergeImportsAddNewLinesAfterABackup) {
    struct Case {
        const char* name;
        const char* button;
        const char* list;
        QByteArray before, import;
        QString message;
        QByteArray after;
        QStringList rows;
    };
    const QString blackDone =
        "Blacklist Update Finished!\r\n%1 new forbidden words added.\r\n\r\n"
        "A backup was saved as \"GettyBlackList.bak\".";
    const QString dictDone =
        "Update Finished!\r\n%1 new entries added.\r\n\r\n"
        "A backup of your old list was saved as \"GettyDict.bak\".";
    const std::vector<Case> cases = {
        {"banned words already there",
         "btnUpdateBlacklist",
         "GettyBlackList",
         "CUTE\r\n",
         " Cute \r\ncute\r\n\r\n",
         blackDone.arg(0),
         "CUTE\r\n",
         {"CUTE"}},
        {"banned words into an empty list",
         "btnUpdateBlacklist",
         "GettyBlackList",
         "",
         " Cute \r\ncute\r\n\r\n",
         blackDone.arg(1),
         "Cute\r\n",
         {"Cute"}},
        {"old lines first, the view sorted",
         "btnUpdateBlacklist",
         "GettyBlackList",
         "zebra\r\n",
         "apple\r\nmango\r\n",
         blackDone.arg(2),
         "zebra\r\napple\r\nmango\r\n",
         {"apple", "mango", "zebra"}},
        {"a dictionary line without an arrow is not counted",
         "btnUpdateSuggest",
         "GettyDict",
         "zoo->park\r\n",
         "kid child\r\ncat -> feline\r\n",
         dictDone.arg(1),
         "zoo->park\r\ncat -> feline\r\n",
         {"cat|feline", "zoo|park"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString list = QLatin1String(c.list);
        // Both files are removed first, so a backup left by an earlier case cannot pass for this
        // case's backup.
        QFile::remove(path(list + ".txt"));
        QFile::remove(path(list + ".bak"));
        if (!c.before.isEmpty()) writeList(qPrintable(list + ".txt"), c.before);
        writeList("import.txt", c.import);
        showEditor();
        dialogs.clear();
        // Queues the answer to the next open-file request, so the merge's file dialog returns
        // import.txt.
        dialogs.openAnswers.push_back({path("import.txt")});
        click(c.button);
        EXPECT_EQ(dialogs.texts("message"), QStringList{c.message});
        EXPECT_EQ(readList(qPrintable(list + ".txt")), c.after);
        EXPECT_EQ(readList(qPrintable(list + ".bak")),
                  c.before.isEmpty() ? QByteArray("<none>") : c.before);
        // Each list has its own grid and its own count panel: panel 2 for the dictionary, panel 4
        // for the banned words.
        QTableView* view = list == "GettyDict" ? frmDictEditor->tvDict : frmDictEditor->tvBlackList;
        EXPECT_EQ(shown(view), c.rows);
        EXPECT_EQ(list == "GettyDict" ? frmDictEditor->dxStatusBar1->panelText(2)
                                      : frmDictEditor->dxStatusBar1->panelText(4),
                  QString::number(c.rows.size()));
        click("btnClose");
    }
}

// A cancelled file choice changes nothing and writes no backup. A completed blacklist merge
// reloads only the blacklist from its file, dropping the unsaved "unsaved" row, while the
// dictionary keeps its unsaved pair.
TEST_F(DictEditor, AMergeReloadsOnlyItsOwnListAndCancelDoesNothing) {
    writeList("GettyBlackList.txt", "cute\r\n");
    writeList("import.txt", "logo\r\n");
    showEditor();
    type("edtWord", "kid");
    type("edtWordCorrect", "child");
    click("btnAdd");
    type("edtBlacklisted", "unsaved");
    click("btnAddBlacklisted");

    // An empty answer stands for a cancelled file dialog.
    dialogs.openAnswers.push_back({});  // cancelled
    click("btnUpdateBlacklist");
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), (QStringList{"cute", "unsaved"}));
    EXPECT_EQ(readList("GettyBlackList.bak"), "<none>");

    dialogs.openAnswers.push_back({path("import.txt")});
    click("btnUpdateBlacklist");
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), (QStringList{"cute", "logo"}));
    EXPECT_EQ(shown(frmDictEditor->tvDict), QStringList{"kid|child"});
}

// A pipe chosen for a merge, or in a list's place when the window opens, is reported as a
// file that cannot be opened, and the window goes on.
TEST_F(DictEditor, APipeNeverHangsTheWindow) {
    // FIFOs take the place of the banned-word list and of the chosen import file. The block must
    // run to its end while neither pipe has a writer.
    writeList("GettyDict.txt", "kid->child\r\n");
    const QString chosen = path("import.txt"), list = path("GettyBlackList.txt");
    ASSERT_TRUE(makeFifo(chosen));
    ASSERT_TRUE(makeFifo(list));
    EXPECT_TRUE(finishesWithoutWaitingOn({chosen, list}, [&] {
        showEditor();
        dialogs.openAnswers.push_back({chosen});
        click("btnUpdateSuggest");
    }));
    // The list's error comes first, raised when the editor opens, and the import's error comes
    // second, raised at the merge.
    EXPECT_EQ(dialogs.texts("error"),
              (QStringList{"Cannot open file \"" + list + "\". Not a regular file",
                           "Cannot open file \"" + chosen + "\". Not a regular file"}));
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    EXPECT_EQ(shown(frmDictEditor->tvDict), QStringList{"kid|child"});
    EXPECT_EQ(readList("GettyDict.txt"), "kid->child\r\n");
}

// A list too large to be read is named and shows empty while the other list loads; Save then
// writes nothing rather than replace the list with the rows shown. A chosen file over the
// limit is refused before it is read, and the list stays.
TEST_F(DictEditor, AListOverTheLimitIsNamedAndNoSaveReplacesIt) {
    // Sizes appear with thousands separators. The files are grown to one byte past
    // tagging::kMaxListSize, and the message shows that limit.
    const QString tooLarge = "File too large (16,777,217 bytes; the limit is 16,777,216 bytes)";
    writeList("GettyDict.txt", "kid->child\r\n");
    growTo(path("GettyDict.txt"), tagging::kMaxListSize + 1);
    // The oversized bytes are kept so the test can check that the refused save left the file
    // exactly as it was.
    const QByteArray dictionary = readList("GettyDict.txt");
    writeList("GettyBlackList.txt", "cute\r\n");
    showEditor();
    EXPECT_EQ(dialogs.texts("error"),
              QStringList{"Cannot read file \"" + path("GettyDict.txt") + "\". " + tooLarge});
    EXPECT_TRUE(shown(frmDictEditor->tvDict).isEmpty());
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), QStringList{"cute"});
    EXPECT_EQ(counts(), "0/1");

    type("edtBlacklisted", "cheap");
    click("btnAddBlacklisted");
    click("btnSave");
    // value(1) is the second error, after the load error. value() returns an empty string when
    // that error is missing, so the check fails rather than reading past the list.
    EXPECT_EQ(dialogs.texts("error").value(1),
              "Nothing was saved: " + path("GettyDict.txt") +
                  " could not be read when the window was shown, so a save would replace it "
                  "with the rows shown.");
    EXPECT_TRUE(dialogs.texts("information").isEmpty());
    // Save writes neither file, not even the banned-word list that loaded, and the editor stays
    // open.
    EXPECT_TRUE(frmDictEditor->isVisible());
    EXPECT_EQ(readList("GettyDict.txt"), dictionary);
    EXPECT_EQ(readList("GettyBlackList.txt"), "cute\r\n");

    writeList("import.txt", "new\r\n");
    growTo(path("import.txt"), tagging::kMaxListSize + 1);
    dialogs.openAnswers.push_back({path("import.txt")});
    // The oversized import is refused before anything is merged. No summary appears, the file
    // stays as it was, and the grid still shows the unsaved "cheap", because no reload happened.
    click("btnUpdateBlacklist");
    EXPECT_EQ(dialogs.texts("error").value(2),
              "Cannot read file \"" + path("import.txt") + "\". " + tooLarge);
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    EXPECT_EQ(readList("GettyBlackList.txt"), "cute\r\n");
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), (QStringList{"cheap", "cute"}));
}

// A directory with the banned-word file's name makes that write fail. A single error names the
// file, the editor and its rows stay, and the dictionary file is written all the same.
TEST_F(DictEditor, ASaveThatFailsKeepsTheWindowAndItsRows) {
    showEditor();
    // A folder where the banned-word file should be written.
    ASSERT_TRUE(QDir(folder()).mkdir("GettyBlackList.txt"));
    type("edtWord", "kid");
    type("edtWordCorrect", "child");
    click("btnAdd");
    click("btnSave");
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("GettyBlackList.txt"));
    EXPECT_TRUE(dialogs.texts("information").isEmpty());
    EXPECT_TRUE(frmDictEditor->isVisible());
    EXPECT_EQ(shown(frmDictEditor->tvDict), QStringList{"kid|child"});
    EXPECT_EQ(readList("GettyDict.txt"), "kid->child\r\n");
}

// Help opens the topic's index.html from the Help folder through the shell, which records the path
// it was given.
TEST_F(DictEditor, HelpOpensItsTopic) {
    ASSERT_TRUE(QDir(folder()).mkpath("Help/Getty_Dictionary_Editor"));
    writeList("Help/Getty_Dictionary_Editor/index.html", "<html></html>");
    showEditor();
    click("btnHelp");
    EXPECT_EQ(shell.opened, QStringList{path("Help/Getty_Dictionary_Editor/index.html")});
}

// What the editor saved, the Getty prompt reads unchanged; also a list made on Windows.
TEST_F(DictEditor, SavedListsReadIntoTheGettyPromptUnchanged) {
    // The literal is split after "\xDF" because a \x escape takes every hex digit that follows,
    // and "e" is one. These are the bytes of a list written in a single-byte encoding.
    writeList("GettyDict.txt",
              "stra\xDF"
              "e->street\r\nkid -> child\r\n");
    writeList("GettyBlackList.txt", "gro\xDF\r\n");
    auto prompt = [] {
        tagging::PromptSettings s;
        s.gettyDictionary = tagging::ReadGettyDictionaryText();
        s.gettyBlacklist = tagging::ReadGettyBlacklistCommaText();
        return tagging::BuildGettyPrompt(s);
    };
    // Read straight from the files, dictionary words join the banned strings, quoted and with the
    // spaces around the arrow trimmed ("kid").
    EXPECT_TRUE(prompt().contains(QStringLiteral("BANNED_STRINGS: [groß, \"straße\", \"kid\"]")));

    showEditor();
    EXPECT_EQ(shown(frmDictEditor->tvDict), (QStringList{"kid|child", "straße|street"}));
    type("edtBlacklisted", "Café au lait");
    click("btnAddBlacklisted");
    click("btnSave");
    // The saved files are UTF-8 and sorted, and the typed banned entry is stored lower-cased, as
    // the edit made it.
    EXPECT_EQ(readList("GettyDict.txt"),
              "kid->child\r\nstra\xC3\x9F"
              "e->street\r\n");
    EXPECT_EQ(readList("GettyBlackList.txt"), "caf\xC3\xA9 au lait\r\ngro\xC3\x9F\r\n");
    // ReadGettyDictionaryText returns the saved file as text, with its CRLF endings kept.
    EXPECT_EQ(tagging::ReadGettyDictionaryText(),
              QStringLiteral("kid->child\r\nstraße->street\r\n"));
    const QString saved = prompt();
    EXPECT_TRUE(saved.contains(QStringLiteral(
        "BANNED_STRINGS: [\"café au lait\",groß, \"kid\", \"straße\"]\r\n"
        "MANDATORY_TRANSFORMATIONS (Source->Target):\r\nkid->child\r\nstraße->street\r\n\r\n")));

    // And the editor reads back what it wrote.
    showEditor();
    EXPECT_EQ(shown(frmDictEditor->tvDict), (QStringList{"kid|child", "straße|street"}));
    EXPECT_EQ(shown(frmDictEditor->tvBlackList), (QStringList{"café au lait", "groß"}));
}

}  // namespace
