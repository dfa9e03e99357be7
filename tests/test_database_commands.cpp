/*
 * Drives the main window's database commands New, Open, Save As and Database Maintenance against
 * SQLite files made by the program fixture. Each test then reads back the connection's file, the
 * open query's SQL, status bar panels 4 (file name) and 6 (record count), and the group combo.
 * Answers for the file dialogs are queued on the fixture's dialogs object before a command runs,
 * and every message or error the window showed is read back from dialogs.shown. Commands expected
 * to fail are queued onto the event loop, so the window's default handler turns the error into an
 * error dialog instead of letting it reach the test. A second fixture starts the program without
 * any database to check the first-start prompt.
 */
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "app/form1.h"
#include "platform/ribbon/ribbon.h"
#include "platform/sql/sql.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "records/main_state.h"
#include "tests/support/program_fixture.h"

namespace {

// Each test starts the program on a main database of three records, two of them in the Animals
// group.
class DatabaseCommandsTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        main = makeDatabase("DB/KeywordsDB.db", {{"Nature", "Sunset", "sun", "a"},
                                                 {"Animals", "Cat", "cat", "b"},
                                                 {"Animals", "Dog", "dog", "c"}});
        // The database is made before the start, so the program opens it instead of prompting as
        // in FirstStartTest.
        startProgram();
    }

    // Leaves a title search for 'o' open (Dog and ...), standing on Dog.
    void openSearch() {
        // Of Sunset, Cat and Dog, only Dog contains an o, so the search holds one record; tests
        // compare against this SQL text to see whether a command kept the search.
        DM->FDQuery1->setSQL("SELECT * FROM tblTags WHERE Title LIKE :titleword");
        DM->FDQuery1->setParamString("titleword", "%o%");
        DM->FDQuery1->open();
        // ID 3 is Dog, the third record made in SetUp.
        ASSERT_TRUE(DM->FDQuery1->locate("ID", 3));
    }

    // With the SetUp data this lists Animals and Nature once each, in that order.
    QStringList groups() const {
        QStringList items;
        for (int i = 0; i < Form1->CreateCard->GroupCombo->count(); ++i)
            items << Form1->CreateCard->GroupCombo->itemText(i);
        return items;
    }

    // Full path of the database opened at start, compared with the connection and read directly.
    QString main;
};

TEST_F(DatabaseCommandsTest, NewCreatesTheDatabaseWithItsTable) {
    const QString created = path("DB/Stock/Sub/new.db");
    QDir().mkpath(path("DB/Stock/Sub"));
    // The answer is a file that does not exist yet, in a subfolder made beforehand.
    dialogs.saveAnswers.push_back(created);
    Form1->NewButton->trigger();
    EXPECT_EQ(dialogs.texts("message"), QStringList({"Database successfully opened."}));
    // The first dialog shown is the save dialog; its request records the title, filter and
    // starting folder.
    const auto& request = dialogs.shown.front().request;
    EXPECT_EQ(request.title, "Create new database");
    EXPECT_EQ(request.filter, "Database|*.db");
    EXPECT_EQ(request.initialDir, folder() + "DB");
    EXPECT_EQ(DM->FDConnection1->database(), created);
    EXPECT_TRUE(DM->FDConnection1->parameters().contains("Synchronous=Full"));
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM TblTags");
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "new.db");
    // Panel 6 counts records, 0 in a fresh file, and the group combo is empty as well.
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "0");
    EXPECT_TRUE(groups().isEmpty());
    // Reads the file directly to show the table exists on disk.
    EXPECT_EQ(queryFile(created,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'TblTags'"),
              QStringList({"TblTags"}));
}

TEST_F(DatabaseCommandsTest, NewOnAnExistingDatabaseKeepsItsRecords) {
    // Choosing the existing main database as the new file opens it as it is: three records and
    // both groups stay.
    dialogs.saveAnswers.push_back(main);
    Form1->NewButton->trigger();
    EXPECT_EQ(dialogs.texts("message"), QStringList({"Database successfully opened."}));
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
    EXPECT_EQ(groups(), QStringList({"Animals", "Nature"}));
}

TEST_F(DatabaseCommandsTest, NewCancelledReopensTheFullListingOnTheSameDatabase) {
    openSearch();
    // An empty answer is a cancelled dialog.
    dialogs.saveAnswers.push_back(QString());
    Form1->NewButton->trigger();
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    EXPECT_EQ(DM->FDConnection1->database(), main);
    // The search SQL is replaced by the full listing even though the database is unchanged, so the
    // count goes from 1 back to 3.
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM TblTags");
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "KeywordsDB.db");
}

TEST_F(DatabaseCommandsTest, NewOnAFileThatIsNoDatabaseReportsAndChangesNothing) {
    const QString junk = path("DB/junk.db");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 2048 bytes of one letter, which SQLite will not accept as a database.
    f.write(QByteArray(2048, 'j'));
    f.close();
    dialogs.saveAnswers.push_back(junk);
    // Through the event loop, as a click would run it: the default handler shows the error.
    QMetaObject::invokeMethod(
        Form1, [] { Form1->NewButton->trigger(); }, Qt::QueuedConnection);
    // Runs the queued trigger, so the error reaches the window's handler and becomes an error
    // dialog.
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("not a database"));
    // The size is unchanged, so New neither overwrote nor extended the file.
    EXPECT_EQ(QFileInfo(junk).size(), 2048);
    // Another database can be opened afterwards.
    dialogs.openAnswers.push_back({main});
    Form1->dxBarButton2->trigger();
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
    EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
}

TEST_F(DatabaseCommandsTest, OpenSwitchesDatabaseAndRemovesThePlaceholder) {
    // One record, so panel 6, the group combo and the Bear label below all come from this file.
    const QString other = makeDatabase("DB/other.db", {{"Zoo", "Bear", "bear", "x"}});
    // The TempReopenDB.db placeholder in the program folder is expected to be gone once another
    // database is opened.
    makeDatabase("TempReopenDB.db");
    dialogs.openAnswers.push_back({other});
    Form1->dxBarButton2->trigger();
    EXPECT_EQ(dialogs.shown.front().request.title, "Open database");
    EXPECT_EQ(DM->FDConnection1->database(), other);
    // Open's listing is spelled tblTags while New's is TblTags; both exact texts are checked.
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM tblTags");
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "other.db");
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "1");
    EXPECT_EQ(groups(), QStringList({"Zoo"}));
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "Bear");
    EXPECT_FALSE(QFileInfo::exists(path("TempReopenDB.db")));
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
}

TEST_F(DatabaseCommandsTest, OpenCancelledChangesNothingButThePlaceholder) {
    // An empty list is a cancelled open dialog.
    dialogs.openAnswers.push_back({});
    Form1->dxBarButton2->trigger();
    EXPECT_EQ(DM->FDConnection1->database(), main);
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");

    // A placeholder made after the first cancel is removed by a cancelled Open too.
    makeDatabase("TempReopenDB.db");
    dialogs.openAnswers.push_back({});
    Form1->dxBarButton2->trigger();
    EXPECT_FALSE(QFileInfo::exists(path("TempReopenDB.db")));

    // The placeholder stays while it is the open database.
    const QString placeholder = makeDatabase("TempReopenDB.db");
    // Opening the placeholder itself makes it the current database, and the cancel after that
    // leaves the file in place.
    dialogs.openAnswers.push_back({placeholder});
    Form1->dxBarButton2->trigger();
    dialogs.openAnswers.push_back({});
    Form1->dxBarButton2->trigger();
    EXPECT_TRUE(QFileInfo::exists(placeholder));
}

TEST_F(DatabaseCommandsTest, OpenOfADatabaseWithoutTheTableKeepsThePlaceholderAndTheWindowUsable) {
    // Opened and closed once through the program's connection class, with no table made in it.
    const QString empty = path("DB/empty.db");
    {
        sql::Connection c;
        c.setDatabase(empty);
        c.connect();
    }
    makeDatabase("TempReopenDB.db");
    dialogs.openAnswers.push_back({empty});
    QMetaObject::invokeMethod(
        Form1, [] { Form1->dxBarButton2->trigger(); }, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts("error"), QStringList({"no such table: tblTags"}));
    // The failed listing leaves the placeholder, re-enables the controls, and main can be opened
    // afterwards.
    EXPECT_TRUE(QFileInfo::exists(path("TempReopenDB.db")));
    EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
    dialogs.openAnswers.push_back({main});
    Form1->dxBarButton2->trigger();
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
}

TEST_F(DatabaseCommandsTest, SaveAsCopiesTheClosedFileAndStaysOnTheSearchResult) {
    openSearch();
    const QString copy = path("DB/copy.db");
    dialogs.saveAnswers.push_back(copy);
    Form1->dxBarButton3->trigger();
    EXPECT_EQ(dialogs.shown.front().request.title, "Save database");
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    // The copy holds all three records in ID order, not just the search result.
    EXPECT_EQ(queryFile(copy, "SELECT Title FROM tblTags ORDER BY ID"),
              QStringList({"Sunset", "Cat", "Dog"}));
    // The connection, the SQL, the single record and the Dog label are as before, so the search
    // survives.
    EXPECT_EQ(DM->FDConnection1->database(), main);
    EXPECT_EQ(DM->FDQuery1->sql(), "SELECT * FROM tblTags WHERE Title LIKE :titleword");
    EXPECT_EQ(DM->FDQuery1->recordCount(), 1);
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "Dog");
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "KeywordsDB.db");
    EXPECT_EQ(groups(), QStringList({"Animals", "Nature"}));
}

TEST_F(DatabaseCommandsTest, SaveAsNeverOverwrites) {
    const QString existing = path("DB/existing.db");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("precious");
    f.close();
    // Both a plain file and the open database itself are refused with the same message, and the
    // count stays 3.
    for (const QString& target : {existing, main}) {
        dialogs.clear();
        dialogs.saveAnswers.push_back(target);
        Form1->dxBarButton3->trigger();
        EXPECT_EQ(dialogs.texts("message"),
                  QStringList({"Error copying file: The specified file already exists"}));
        EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
    }
    QFile check(existing);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The plain file keeps its bytes and main keeps its three records.
    EXPECT_EQ(check.readAll(), "precious");
    EXPECT_EQ(queryFile(main, "SELECT count(*) FROM tblTags"), QStringList({"3"}));
}

TEST_F(DatabaseCommandsTest, MaintenanceKeepsTheSearchResultAndItsRecord) {
    openSearch();
    Form1->dxBarLargeButton10->trigger();
    EXPECT_EQ(dialogs.texts("message"),
              QStringList({"Database maintenance completed successfully."}));
    // RecordID follows the current record, ID 3, and the same record is current again afterwards.
    EXPECT_EQ(Form1->RecordID, 3);
    EXPECT_EQ(DM->FDQuery1->sql(), "SELECT * FROM tblTags WHERE Title LIKE :titleword");
    EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toInt(), 3);
    EXPECT_EQ(Form1->StatusBar1->panelText(0), "Ready ...");
    // ANALYZE ran.
    EXPECT_FALSE(
        queryFile(main, "SELECT name FROM sqlite_master WHERE name = 'sqlite_stat1'").isEmpty());
}

TEST_F(DatabaseCommandsTest, MaintenanceOnTheCreateCardLeavesTheFocusAlone) {
    Form1->CardPanel1->setCurrentWidget(Form1->CreateCard);
    Form1->activateWindow();
    control<TcxTextEdit>("cxTextEdit1")->setFocus();
    // Maintenance started from the Create card must leave the focus on its text field.
    Form1->dxBarLargeButton10->trigger();
    EXPECT_EQ(QApplication::focusWidget(), control<TcxTextEdit>("cxTextEdit1"));
}

TEST_F(DatabaseCommandsTest, MaintenanceOnAnEmptyResultDoesNothing) {
    DM->FDQuery1->setSQL("SELECT * FROM tblTags WHERE Title = 'none'");
    DM->FDQuery1->open();
    // Set to a value maintenance would change to Ready ..., so an unchanged panel shows it did not
    // run.
    Form1->StatusBar1->setPanelText(0, "Ready");
    Form1->dxBarLargeButton10->trigger();
    EXPECT_EQ(dialogs.texts("message"),
              QStringList({"Database is empty. Maintenance is not required."}));
    // -1 means no current record.
    EXPECT_EQ(Form1->RecordID, -1);
    EXPECT_EQ(Form1->StatusBar1->panelText(0), "Ready");
}

TEST_F(DatabaseCommandsTest, MaintenanceOnALockedDatabaseReportsAndRestoresTheListing) {
    {
        // The lock is held for this block; the queued command runs inside it, and leaving the
        // block releases it.
        const HeldLock lock(main);
        QMetaObject::invokeMethod(
            Form1, [] { Form1->dxBarLargeButton10->trigger(); }, Qt::QueuedConnection);
        QApplication::processEvents();
    }
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("locked"))
        << dialogs.texts("error")[0].toStdString();
    EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
    // Once the other program lets go, the next listing and the commands work again.
    DM->FDQuery1->setSQL("Select * FROM tblTags");
    DM->FDQuery1->open();
    dialogs.clear();
    Form1->dxBarLargeButton10->trigger();
    EXPECT_EQ(dialogs.texts("message"),
              QStringList({"Database maintenance completed successfully."}));
}

TEST_F(DatabaseCommandsTest, EveryDatabaseCommandIsRefusedInEditMode) {
    Form1->editMode().setMode(EditMode::Edit);
    Form1->NewButton->trigger();
    Form1->dxBarButton2->trigger();
    Form1->dxBarButton3->trigger();
    Form1->dxBarLargeButton10->trigger();
    const QString guard =
        "You are in EDIT mode.\rPlease update database or click Cancel button before leaving "
        "Create "
        "section!";
    // Each of the four commands shows the guard and nothing else: no file dialog and no result
    // message.
    EXPECT_EQ(dialogs.allTexts(), QStringList({guard, guard, guard, guard}));
    EXPECT_EQ(DM->FDConnection1->database(), main);
}

using FirstStartTest = ProgramFixture;

TEST_F(FirstStartTest, FirstStartCreatesAWorkingEmptyDatabase) {
    // Answer for the save dialog that the first-start prompt leads to.
    dialogs.saveAnswers.push_back(path("DB/KeywordsDB.db"));
    startProgram();
    EXPECT_EQ(
        dialogs.texts("message"),
        QStringList({"The database file does not exist! Create a new or open an existing database.",
                     "Database successfully opened."}));
    // Only the first-start message is centred on the screen.
    EXPECT_EQ(dialogs.centredOnScreen(),
              QStringList{
                  "The database file does not exist! Create a new or open an existing database."});
    // shown[1] is the save dialog after the prompt; it starts in the DB folder, which exists
    // afterwards.
    EXPECT_EQ(dialogs.shown[1].request.initialDir, folder() + "DB");
    EXPECT_TRUE(QFileInfo(path("DB")).isDir());
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "KeywordsDB.db");
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "0");
    // TitleMax is 80 both with a created database and after a cancelled one.
    EXPECT_EQ(Form1->state().TitleMax(), 80);
    EXPECT_TRUE(dialogs.texts("error").isEmpty());
}

TEST_F(FirstStartTest, FirstStartWithNewCancelledStaysUsable) {
    dialogs.saveAnswers.push_back(QString());
    startProgram();
    EXPECT_TRUE(dialogs.texts("error").isEmpty()) << dialogs.texts("error").join('|').toStdString();
    EXPECT_EQ(Form1->state().TitleMax(), 80);
    // Panel 6 reads No while no database is open.
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "No");
    // The user creates one afterwards.
    dialogs.saveAnswers.push_back(path("DB/Later.db"));
    Form1->NewButton->trigger();
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "Later.db");
}

}  // namespace
