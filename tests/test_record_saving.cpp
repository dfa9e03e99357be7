/*
 * Drives the whole program through its main window to check how the Create card stores, updates
 * and cancels records. Tests build a database file, start the program, type into the Create card's
 * editors and press its buttons. They then read the result three ways: from the file itself with
 * SQL, from the program's dataset DM->FDQuery1 and window state, and from the dialogs the fixture
 * records. A HeldLock keeps the database locked for one block so that a save fails, which shows
 * that nothing typed is lost. The recorded dialogs build up across steps, so tests clear them
 * before each step whose dialogs they count.
 */
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "app/form1.h"
#include "platform/rtf/rtf.h"
#include "platform/sql/sql.h"
#include "platform/widgets/dbrichedit.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "tests/support/program_fixture.h"

namespace {

// The one message that every refused insert must show, whichever field is blank.
const char* const kRefused =
    "Batch Summary, Batch Title and Batch Searching Tags and Category must be entered!";

class RecordSavingTest : public ProgramFixture {
protected:
    // Every RecordSavingTest calls this before touching a control. The window must be active for
    // QTest key clicks to reach it. An ASSERT inside this void helper ends only start, so a failed
    // wait is reported while the calling test runs on.
    void start(const std::vector<TestRecord>& records = {}) {
        db = makeDatabase("DB/KeywordsDB.db", records);
        startProgram();
        Form1->CardPanel1->setCurrentWidget(Form1->CreateCard);
        Form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }

    // One entry through the keyword editor and "Add".
    void composeEntry(const QString& title, const QString& description, const QString& keywords) {
        // On Add the Create card builds its summary from these three editors; the insert test
        // expects the title in capitals, then the description, then the keywords, each after a
        // blank line.
        control<TcxTextEdit>("cxTextEdit1")->setText(title);
        control<TcxMemo>("cxMemo1")->setPlainText(description);
        control<TcxRichEdit>("cxRichEdit1")->setPlainText(keywords);
        QTest::mouseClick(control<QPushButton>("AddBtn"), Qt::LeftButton);
    }

    // cxTextEdit2 holds the batch title and cxTextEdit3 the batch tags, as the Title and Keys
    // columns checked below confirm.
    void fillBatch(const QString& title, const QString& tags, const QString& group) {
        control<TcxTextEdit>("cxTextEdit2")->setText(title);
        control<TcxTextEdit>("cxTextEdit3")->setText(tags);
        Form1->CreateCard->GroupCombo->setEditText(group);
    }

    // Button3 inserts, or updates while a record is being edited; its caption switches between the
    // two.
    void save() { QTest::mouseClick(control<QPushButton>("Button3"), Qt::LeftButton); }

    // Enter in a search box of the Search card.
    void searchIn(const char* box, const QString& text) {
        auto* edit = control<TcxTextEdit>(box);
        edit->setText(text);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Reads the database file by its path, apart from what the program's dataset shows.
    QStringList column(const QString& statement) const { return queryFile(db, statement); }

    QString db;
};

// Blank means blank after trimming: blanks, a tab and line breaks all count. After each refusal
// every field stays as typed, so the user can correct it.
TEST_F(RecordSavingTest, InsertIsRefusedUntilEveryFieldHoldsText) {
    start();
    struct Case {
        const char* name;
        const char* summary;
        const char* title;
        const char* tags;
        const char* group;
    } cases[] = {{"blank title", "entry", "  ", "tags", "G"},
                 {"blank tags", "entry", "title", "\t", "G"},
                 {"blank group", "entry", "title", "tags", " "},
                 {"empty summary", "", "title", "tags", "G"},
                 {"summary of line breaks", "\n\n", "title", "tags", "G"}};
    for (const Case& c : cases) {
        // Cleared for each case, so each case expects exactly one message of its own.
        dialogs.clear();
        Form1->CreateCard->cxRichEdit2->setPlainText(c.summary);
        fillBatch(c.title, c.tags, c.group);
        save();
        EXPECT_EQ(dialogs.texts("message"), QStringList({kRefused})) << c.name;
        EXPECT_EQ(control<TcxTextEdit>("cxTextEdit2")->text(), c.title) << c.name;
        EXPECT_EQ(Form1->CreateCard->cxRichEdit2->toPlainText(), c.summary) << c.name;
    }
    // No refused case may have written a row.
    EXPECT_EQ(column("SELECT count(*) FROM tblTags"), QStringList({"0"}));
}

TEST_F(RecordSavingTest, InsertStoresTheBatchAndShowsTheNewRecord) {
    // One record is already stored, so the new one takes ID 2.
    start({{"Animals", "Cat", "cat", "x"}});
    composeEntry("Sunset über Lake", "Evening light", "sun, lake");
    // A search in the summary leaves marks that must not be stored.
    auto* search = control<TcxTextEdit>("SearchEdit2");
    search->setText("lake");
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    // The marks must exist before saving, or the yellow check below would pass without testing
    // anything.
    ASSERT_GT(Form1->CreateCard->FoundCount, 0);
    // Blanks around the title and tags are stored as typed, as the next check shows.
    fillBatch("  Lakes 2026 ", " lake, sunset ", "New group");
    save();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();

    EXPECT_EQ(column("SELECT \"Group\" || '|' || Title || '|' || Keys FROM tblTags WHERE ID = 2"),
              QStringList({"New group|  Lakes 2026 | lake, sunset "}));
    // The insert date is today's, in ISO form.
    EXPECT_EQ(column("SELECT Datum FROM tblTags WHERE ID = 2"),
              QStringList({QDate::currentDate().toString(Qt::ISODate)}));
    // The stored summary reads back as the entry, without yellow.
    QTextDocument stored;
    // The insert leaves the dataset on the new record, whose summary is stored as RTF.
    rtf::read(DM->FDQuery1->fieldByName("AllKeys").toByteArray(), &stored);
    EXPECT_TRUE(stored.toPlainText().startsWith("SUNSET ÜBER LAKE\n\nEvening light\n\nsun, lake"))
        << stored.toPlainText().toStdString();
    // Every fragment of every block is checked, since a mark may sit anywhere in the text.
    for (QTextBlock b = stored.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_NE(it.fragment().charFormat().background().color(), QColor(Qt::yellow));

    // After an insert the dataset is reopened with this statement on the new row and the Search
    // card is shown. The Create card's editors, group box and RtfStream are emptied, while the new
    // group joins the combo's list.
    EXPECT_EQ(DM->FDQuery1->sql(), "SELECT ID, * FROM tblTags");
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toInt(), 2);
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->SearchCard);
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "BROWSE");
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "2");
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "  Lakes 2026 ");
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText().isEmpty());
    EXPECT_TRUE(control<TcxTextEdit>("cxTextEdit2")->text().isEmpty());
    EXPECT_TRUE(Form1->CreateCard->GroupCombo->currentText().isEmpty());
    EXPECT_EQ(Form1->CreateCard->GroupCombo->findText("New group"), 1);  // Animals, New group
    EXPECT_TRUE(Form1->CreateCard->RtfStream.isEmpty());
    EXPECT_EQ(control<QLabel>("Label20")->text(), "0");
}

// Groups are told apart by their exact text: a typed group that differs from a listed one
// only in letter case is saved as typed, also after Enter in the box.
TEST_F(RecordSavingTest, ATypedGroupKeepsItsLetterCase) {
    start({{"Travel", "Old trip", "old", QByteArray()}});
    composeEntry("Boats", "Boats in the harbour", "boats, harbour");
    fillBatch("Harbour", "harbour boats", QString());
    // Typing and then Enter in the editable combo must not replace "travel" with the listed
    // "Travel"; each row keeps its own spelling.
    Form1->CreateCard->GroupCombo->setFocus();
    QTest::keyClicks(Form1->CreateCard->GroupCombo, "travel");
    QTest::keyClick(Form1->CreateCard->GroupCombo, Qt::Key_Return);
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "travel");
    save();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(column("SELECT \"Group\" FROM tblTags ORDER BY ID"),
              QStringList({"Travel", "travel"}));
}

TEST_F(RecordSavingTest, LargeSummariesQuotesAndNonAsciiComeBackUnchanged) {
    start();
    QString summary;
    // Lines are added until the text reaches three million characters. Each line holds quotes, a
    // backslash, braces and non-ASCII characters, which must survive both the RTF form and the
    // write to the database.
    for (int i = 0; summary.size() < 3'000'000; ++i)
        summary +=
            QStringLiteral("Entry %1 \"quoted\" 'single' {braces} \\ über € Ωμέγα 雪\n").arg(i);
    Form1->CreateCard->cxRichEdit2->setPlainText(summary);
    // An apostrophe, quotes, a semicolon and a percent sign, all of which must reach the database
    // as plain values.
    const QString title = QStringLiteral("It's a \"title\"; 50% über €");
    fillBatch(title, QStringLiteral("tags's \"x\""), QStringLiteral("Grüße"));
    save();
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(DM->FDQuery1->fieldByName("Title").toString(), title);
    EXPECT_EQ(DM->FDQuery1->fieldByName("Group").toString(), QStringLiteral("Grüße"));
    // Loads the stored record back into the Create card's editors for comparison.
    Form1->SearchCard->EditRecordClick();
    // Compared as a whole: a failure names only the sizes, not three megabytes of text.
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText() == summary);
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit2")->text(), title);
}

TEST_F(RecordSavingTest, FailingInsertKeepsEverythingOnTheCreateCard) {
    start();
    composeEntry("Sunset", "Evening", "sun");
    fillBatch("Title", "tags", "Group");
    // Another program holds the database locked.
    {
        // The lock lasts only for this block, so this save fails and a later one can succeed.
        const HeldLock lock(db);
        save();
    }
    // Exactly one error, naming the lock. The Create card keeps everything it held, so the user
    // can save again.
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("locked"));
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->CreateCard);
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText().startsWith("SUNSET"));
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit2")->text(), "Title");
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "Group");
    EXPECT_TRUE(Form1->CreateCard->RtfStream.isEmpty());
    // Saving again works once the lock is gone.
    dialogs.clear();
    // The same unsaved fields are stored without retyping, and one row now exists.
    save();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(column("SELECT count(*) FROM tblTags"), QStringList({"1"}));
}

TEST_F(RecordSavingTest, EditThenUpdateStoresTheFieldsAsTheyStandAndKeepsTheDate) {
    start({{"Nature", "Sunset", "sun", rtf::write(QTextDocument("SUNSET\n\nA description"))},
           {"Animals", "Cat", "cat", "x"}});
    // Edit Record works on the dataset's current row, so the row is moved to ID 1 first.
    ASSERT_TRUE(DM->FDQuery1->locate("ID", 1));
    // Unsaved text in the summary is replaced by the record's own summary, with no dialog.
    Form1->CreateCard->cxRichEdit2->setPlainText("unsaved entry");
    Form1->SearchCard->EditRecordClick();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "EDIT");
    EXPECT_EQ(control<QPushButton>("Button3")->text(), "Update");
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->CreateCard);
    EXPECT_EQ(Form1->CreateCard->cxRichEdit2->toPlainText(), "SUNSET\n\nA description");
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit2")->text(), "Sunset");
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "Nature");

    // Unlike an insert, an update with an emptied title is accepted and stores the empty title;
    // the row keeps its stored date.
    control<TcxTextEdit>("cxTextEdit2")->clear();
    control<TcxTextEdit>("cxTextEdit3")->setText("sun, evening");
    save();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(column("SELECT Title || '|' || Keys || '|' || Datum FROM tblTags WHERE ID = 1"),
              QStringList({"|sun, evening|2026-01-01"}));
    // After an update the dataset is requeried with this statement and stays on the edited row.
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM tblTags");
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toInt(), 1);
    EXPECT_EQ(Form1->RecordID, 1);
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "BROWSE");
    EXPECT_EQ(control<QPushButton>("Button3")->text(), "Add to Database");
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->SearchCard);
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText().isEmpty());
}

// A failed update keeps the edit on the Create card, so that Update can run again once the
// database can be written, or Cancel end the edit.
TEST_F(RecordSavingTest, FailingUpdateKeepsTheEditAndTheStoredRecord) {
    start({{"Nature", "Sunset", "sun", "x"}, {"Animals", "Cat", "cat", "y"}});
    // Record 2 is edited with every field changed, to show that none of it reaches the file while
    // the database is locked.
    ASSERT_TRUE(DM->FDQuery1->locate("ID", 2));
    Form1->SearchCard->EditRecordClick();
    control<TcxTextEdit>("cxTextEdit2")->setText("Changed");
    control<TcxTextEdit>("cxTextEdit3")->setText("cat, dog");
    Form1->CreateCard->GroupCombo->setEditText("Pets");
    Form1->CreateCard->cxRichEdit2->append("more");
    const QString summary = Form1->CreateCard->cxRichEdit2->toPlainText();
    {
        const HeldLock lock(db);
        save();
    }
    ASSERT_EQ(dialogs.texts("error").size(), 1u);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("locked"));
    // Both stored titles are unchanged after the failed update.
    EXPECT_EQ(column("SELECT Title FROM tblTags ORDER BY ID"), QStringList({"Sunset", "Cat"}));
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "EDIT");
    EXPECT_EQ(control<QPushButton>("Button3")->text(), "Update");
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->CreateCard);
    EXPECT_EQ(Form1->CreateCard->cxRichEdit2->toPlainText(), summary);
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit2")->text(), "Changed");
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit3")->text(), "cat, dog");
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "Pets");
    EXPECT_TRUE(Form1->CreateCard->RtfStream.isEmpty());

    // Update again once the lock is gone: the edited record, and only it, changes.
    dialogs.clear();
    save();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(column("SELECT \"Group\" || '|' || Title || '|' || Keys FROM tblTags ORDER BY ID"),
              QStringList({"Nature|Sunset|sun", "Pets|Changed|cat, dog"}));
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toLongLong(), 2);
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "BROWSE");
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->SearchCard);
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText().isEmpty());

    // Cancel still ends an edit whose update failed.
    Form1->SearchCard->EditRecordClick();
    control<TcxTextEdit>("cxTextEdit2")->setText("Lost");
    {
        const HeldLock lock(db);
        save();
    }
    // The third save fails under the lock. Cancel then leaves edit mode and clears the editors, so
    // "Lost" never reaches the file.
    QTest::mouseClick(control<QPushButton>("CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "BROWSE");
    EXPECT_EQ(control<QPushButton>("Button3")->text(), "Add to Database");
    EXPECT_TRUE(control<TcxTextEdit>("cxTextEdit2")->text().isEmpty());
    EXPECT_EQ(column("SELECT Title FROM tblTags ORDER BY ID"), QStringList({"Sunset", "Changed"}));
}

// IDs beyond 32 bits, which another program may have written: Edit Record + Update and
// Delete Record touch exactly the row the user sees, and the last record comes back at the
// next start.
TEST_F(RecordSavingTest, RecordIdsBeyondThirtyTwoBits) {
    start({{"Nature", "Sunset", "sun", "x"}, {"Animals", "Cat", "cat", "y"}});
    // The program is ended so that the IDs are changed while it is not running.
    endProgram();
    {
        sql::Connection c;
        c.setDatabase(db);
        sql::Query q(&c);
        // Adds 4294967296 to every ID, so 1 becomes 4294967297 and 2 becomes 4294967298, both
        // beyond 32 bits.
        q.setSQL("UPDATE tblTags SET ID = ID + 4294967296");
        q.execSQL();
    }
    ASSERT_EQ(column("SELECT ID FROM tblTags ORDER BY ID"),
              QStringList({"4294967297", "4294967298"}));
    start();
    ASSERT_TRUE(DM->FDQuery1->locate("ID", 4294967298LL));
    Form1->SearchCard->EditRecordClick();
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit2")->text(), "Cat");
    control<TcxTextEdit>("cxTextEdit2")->setText("Kitten");
    save();
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(column("SELECT ID || '|' || Title FROM tblTags ORDER BY ID"),
              QStringList({"4294967297|Sunset", "4294967298|Kitten"}));
    // RecordID holds the full 64-bit ID after the update.
    EXPECT_EQ(Form1->RecordID, 4294967298LL);
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toLongLong(), 4294967298LL);

    // Closing writes the current record's ID to the settings file, and the next start reads it to
    // return to that record.
    ASSERT_TRUE(closeProgram());
    EXPECT_TRUE(readSettings().contains("[ActiveRecord]\r\nID=4294967298\r\n"));
    endProgram();
    startProgram();
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toLongLong(), 4294967298LL);
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "Kitten");

    ASSERT_TRUE(DM->FDQuery1->locate("ID", 4294967297LL));
    // A queued Yes answers the delete confirmation.
    dialogs.answers.push_back(dialogs::Answer::Yes);
    Form1->SearchCard->DeleteRecordClick();
    EXPECT_EQ(dialogs.texts("confirm").size(), 1);
    EXPECT_EQ(column("SELECT ID || '|' || Title FROM tblTags"), QStringList({"4294967298|Kitten"}));
    // After the delete, RecordID still holds the deleted row's ID.
    EXPECT_EQ(Form1->RecordID, 4294967297LL);
}

TEST_F(RecordSavingTest, CancelInBothModes) {
    // In add mode Cancel empties the summary and the batch fields and puts focus on cxTextEdit1,
    // the entry title editor.
    start({{"Nature", "Sunset", "sun", "x"}});
    Form1->CreateCard->cxRichEdit2->setPlainText("draft");
    control<TcxTextEdit>("cxTextEdit2")->setText("batch");
    QTest::mouseClick(control<QPushButton>("CancelBtn"), Qt::LeftButton);
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText().isEmpty());
    EXPECT_TRUE(control<TcxTextEdit>("cxTextEdit2")->text().isEmpty());
    EXPECT_EQ(control<QPushButton>("Button3")->text(), "Add to database");
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("cxTextEdit1"));

    // In edit mode Cancel returns to add mode on the Create card and stores nothing.
    Form1->SearchCard->EditRecordClick();
    QTest::mouseClick(control<QPushButton>("CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(control<QPushButton>("Button3")->text(), "Add to Database");
    EXPECT_EQ(Form1->StatusBar1->panelText(2), "BROWSE");
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->CreateCard);
    EXPECT_TRUE(Form1->CreateCard->cxRichEdit2->toPlainText().isEmpty());
    EXPECT_EQ(column("SELECT Title FROM tblTags"), QStringList({"Sunset"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// The main road: a fresh program folder, a database made through New, two entries
// stored as one record, found, edited, and found again after a restart.
TEST_F(ProgramFixture, MainRoadFromAFreshFolderToARecordFoundAfterARestart) {
    // The answer for the save dialog that New shows, so the database is made at DB/KeywordsDB.db.
    dialogs.saveAnswers.push_back(path("DB/KeywordsDB.db"));
    startProgram();
    // value(1) gives an empty string when fewer than two messages were shown, so the check fails
    // instead of crashing.
    ASSERT_EQ(dialogs.texts("message").value(1), "Database successfully opened.");
    dialogs.clear();

    // F1 switches to the Create card.
    QTest::keyClick(Form1, Qt::Key_F1);
    ASSERT_EQ(Form1->CardPanel1->currentWidget(), Form1->CreateCard);
    auto* add = control<QPushButton>("AddBtn");
    QTest::keyClicks(control<TcxTextEdit>("cxTextEdit1"), "Golden sunset");
    QTest::keyClicks(control<TcxMemo>("cxMemo1"), "Sun over the sea");
    QTest::keyClicks(control<TcxRichEdit>("cxRichEdit1"), "sunset, sea, gold");
    // Each Add puts one entry into the summary; Button3 later stores both entries together as a
    // single record.
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::keyClicks(control<TcxTextEdit>("cxTextEdit1"), "Harbour at dawn");
    QTest::keyClicks(control<TcxMemo>("cxMemo1"), "Boats in the morning");
    QTest::keyClicks(control<TcxRichEdit>("cxRichEdit1"), "harbour, boats, dawn");
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::keyClicks(control<TcxTextEdit>("cxTextEdit2"), "Coast trip");
    QTest::keyClicks(control<TcxTextEdit>("cxTextEdit3"), "coast sea");
    QTest::keyClicks(Form1->CreateCard->GroupCombo, "Travel");
    QTest::mouseClick(control<QPushButton>("Button3"), Qt::LeftButton);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->SearchCard);
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "1");

    // Types into a search box, presses Enter and returns how many records the dataset then holds.
    const auto search = [&](const char* box, const QString& text) {
        auto* edit = control<TcxTextEdit>(box);
        edit->setText(text);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        return DM->FDQuery1->recordCount();
    };
    EXPECT_EQ(search("cxTextEdit4", "coast"), 1);
    EXPECT_EQ(search("cxTextEdit4", "nothing"), 0);
    EXPECT_EQ(search("cxTextEdit5", "sea, coast"), 1);
    EXPECT_EQ(search("cxTextEdit7", "Boats"), 1);
    // The second entry's title appears in capitals in the shown summary.
    EXPECT_TRUE(control<TcxDBRichEdit>("cxDBRichEdit1")->toPlainText().contains("HARBOUR AT DAWN"));

    Form1->SearchCard->EditRecordClick();
    control<TcxTextEdit>("cxTextEdit2")->setText("Coast trip 2026");
    QTest::mouseClick(control<QPushButton>("Button3"), Qt::LeftButton);
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "Coast trip 2026");
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();

    ASSERT_TRUE(closeProgram());
    const QString ini = readSettings();
    // The database path is stored relative to the program folder, with a backslash.
    EXPECT_TRUE(ini.contains("[Database]\r\nFileName=DB\\KeywordsDB.db\r\n"));
    EXPECT_TRUE(ini.contains("[ActiveRecord]\r\nID=1\r\n"));
    endProgram();

    // After the restart, the last record, its title and the group list come back, and a summary
    // search still finds the first entry.
    startProgram();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toInt(), 1);
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "Coast trip 2026");
    EXPECT_EQ(Form1->CreateCard->GroupCombo->itemText(0), "Travel");
    EXPECT_EQ(search("cxTextEdit7", "sunset"), 1);
}

}  // namespace
