// The Group Administration window on real database files: the lists, the enabling of the
// buttons, moving and deleting a group's records, and the group list it hands back.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/form1.h"
#include "platform/ribbon/ribbon.h"
#include "platform/sql/sql.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "records/windows/groupfrm.h"
#include "tests/support/program_fixture.h"
#include "tests/support/window_checks.h"

namespace {

// The carriage return between the two sentences must match exactly, because the question text is
// compared as a whole string.
const QString kDeleteQuestion = QStringLiteral(
    "All records in selected group will be deleted!\rAre you sure you want to proceed?");

// Each test calls start first, because every helper below reads the window and the database file
// that start set up.
class GroupAdmin : public ProgramFixture {
protected:
    // In the default records, Nature holds IDs 1, 3 and 4, so moves and deletes touch rows that
    // are not next to each other. Tests that loop over cases remove the file and call start again
    // after endProgram.
    void start(const std::vector<TestRecord>& records = {{"Nature", "Sunset", "sun", "rtf 1"},
                                                         {"Animals", "Cat", "cat", "rtf 2"},
                                                         {"Nature", "Lake", "lake", "rtf 3"},
                                                         {"Nature", "Hill", "hill", "rtf 4"},
                                                         {"City", "Road", "road", "rtf 5"}}) {
        database = makeDatabase("DB/KeywordsDB.db", records);
        startProgram();
        GroupFrm->show();
        // Because this ASSERT sits in a helper, a failure returns only from start, and the calling
        // test goes on with the failure already recorded.
        ASSERT_TRUE(GroupFrm->isVisible());
    }

    // Kept static because GroupFrm is reached without any fixture state.
    static TcxComboBox* from() { return GroupFrm->FromGroupCombo; }
    static TcxComboBox* to() { return GroupFrm->ToGroupCombo; }

    // Each row as "ID|Group|Title|Keys|AllKeys|Datum", by ID.
    QStringList rows() const {
        // The columns are joined in SQL so that a whole row compares as one string. A NULL column
        // would make the whole concatenation NULL, so this is used only on rows whose columns are
        // all filled.
        return queryFile(database,
                         "SELECT ID || '|' || \"Group\" || '|' || Title || '|' || Keys || '|' || "
                         "AllKeys || '|' || Datum FROM tblTags ORDER BY ID");
    }
    // Reads straight from the file rather than the window's lists, so a test can tell what was
    // stored apart from what is shown.
    QStringList groupsOnDisk() const {
        return queryFile(database, "SELECT DISTINCT \"Group\" FROM tblTags ORDER BY 1");
    }

    // Changes the file behind the program's back, to alter data or add triggers while the window
    // is open.
    void execute(const char* statement) const { executeFile(database, statement); }

    // Chooses the From and To texts as typed.
    static void choose(const QString& fromText, const QString& toText) {
        // The tests check the buttons right after this call, so the window must re-evaluate them
        // on a programmatic text change and not only on typing.
        from()->setEditText(fromText);
        to()->setEditText(toText);
    }

    static bool buttons(bool deleting, bool moving) {
        // Both states must match, so buttons(false, false) fails if either button is enabled.
        return GroupFrm->deleteBtn->isEnabled() == deleting &&
               GroupFrm->MoveBtn->isEnabled() == moving;
    }

    QString database;
};

TEST_F(GroupAdmin, WindowAndItsControls) {
    start();
    expectFixedTopDialog(GroupFrm, "Group Administration", QSize(371, 232));
    expectCaptions({
        {"cxLabel1", "Move all records from one group to another existing or new group."},
        {"cxLabel2", "From group"},
        {"cxLabel3", "To group"},
        {"cxLabel4", "->"},
        {"deleteBtn", "Delete all records"},
        {"MoveBtn", "Move all records"},
        {"CloseBtn", "Close"},
        {"btnHelp", "Help"},
    });
    // Centred on the main window.
    const QPoint mainCentre = Form1->frameGeometry().center();
    // Frame centres can differ by rounding, so a Manhattan distance of up to two pixels is
    // accepted.
    const QPoint ownCentre = GroupFrm->frameGeometry().center();
    EXPECT_LE((mainCentre - ownCentre).manhattanLength(), 2);

    // An empty help page is created first. The click must then hand exactly that path to the shell
    // recorder.
    QDir(folder()).mkpath("Help/Working_with_groups");
    QFile page(path("Help/Working_with_groups/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    GroupFrm->btnHelp->click();
    EXPECT_EQ(shell.opened, QStringList{path("Help/Working_with_groups/index.html")});
}

TEST_F(GroupAdmin, EachShowingStartsAfreshFromTheOpenDatabase) {
    start();
    // Items are sorted and have no duplicates: Nature appears in three records but only once in
    // the list.
    EXPECT_EQ(itemsOf(to()), QStringList({"Animals", "City", "Nature"}));
    EXPECT_EQ(itemsOf(from()), itemsOf(to()));
    EXPECT_TRUE(from()->currentText().isEmpty());
    EXPECT_TRUE(to()->currentText().isEmpty());
    EXPECT_TRUE(buttons(false, false));

    // A listed From group is enough to enable both buttons, even though "Elsewhere" is not in the
    // list.
    choose("Nature", "Elsewhere");
    EXPECT_TRUE(buttons(true, true));
    GroupFrm->CloseBtn->click();
    EXPECT_FALSE(GroupFrm->isVisible());
    // The row is inserted while the window is hidden, so Zoo can only appear if showing the window
    // re-reads the table.
    execute("INSERT INTO tblTags (\"Group\", Title, Keys) VALUES ('Zoo', 'Bear', 'bear')");
    GroupFrm->show();
    EXPECT_EQ(itemsOf(from()), QStringList({"Animals", "City", "Nature", "Zoo"}));
    // Texts chosen before closing do not survive reopening, and the buttons go back to disabled.
    EXPECT_TRUE(from()->currentText().isEmpty());
    EXPECT_TRUE(to()->currentText().isEmpty());
    EXPECT_TRUE(buttons(false, false));
}

TEST_F(GroupAdmin, AnEmptyTableListsNothingAndEnablesNothing) {
    // An empty record list leaves tblTags with no rows, so both boxes start with nothing to offer.
    start({});
    EXPECT_EQ(from()->count(), 0);
    EXPECT_EQ(to()->count(), 0);
    EXPECT_TRUE(buttons(false, false));
    // Typing a name when no items exist cannot match a listed group, so nothing is enabled.
    QTest::keyClicks(from(), "Nature");
    EXPECT_TRUE(buttons(false, false));
}

TEST_F(GroupAdmin, BothActionsNeedAFromGroupOfTheListByItsExactText) {
    start();
    // Matching is exact. A different letter case, leading or trailing blanks, a prefix, an unknown
    // name or an empty text all disable both buttons.
    const struct {
        const char* fromText;
        bool listed;
    } cases[] = {
        {"Nature", true},   {"Animals", true}, {"nature", false}, {"Nature ", false},
        {" Nature", false}, {"Natur", false},  {"Travel", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromText);
        from()->setEditText(c.fromText);
        EXPECT_TRUE(buttons(c.listed, c.listed));
        // The To text governs nothing but Delete's following the From box again.
        GroupFrm->MoveBtn->setEnabled(true);
        to()->setEditText("Anything");
        EXPECT_TRUE(buttons(c.listed, true));
        GroupFrm->MoveBtn->setEnabled(c.listed);
    }
    // Typed key by key: a group of another letter case is not completed into the listed one,
    // and Enter in a box presses no button (no question is asked).
    from()->clearEditText();
    from()->setFocus();
    QTest::keyClicks(from(), "city");
    // Return must leave "city" unchanged instead of completing it to "City".
    QTest::keyClick(from(), Qt::Key_Return);
    EXPECT_EQ(from()->currentText(), "city");
    EXPECT_TRUE(buttons(false, false));
    // Even with a listed group, Return presses no button. If Delete had been pressed, its question
    // would appear among the dialogs.
    from()->setEditText("City");
    QTest::keyClick(from(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.allTexts().isEmpty());
    // Picked from the list.
    from()->clearEditText();
    // Choosing the item by index must enable the buttons just as typing does.
    from()->setCurrentIndex(from()->findText("Animals"));
    EXPECT_TRUE(buttons(true, true));
}

TEST_F(GroupAdmin, AWrongDestinationChangesNothing) {
    start();
    const QStringList before = rows();
    // The From group itself, an empty text, blanks and a tab are all refused as destinations.
    for (const char* toText : {"Nature", "", "   ", "\t"}) {
        SCOPED_TRACE(toText);
        dialogs.clear();
        choose("Nature", toText);
        // ASSERT ends the test here, since clicking a disabled button would do nothing and the
        // message check would mean nothing.
        ASSERT_TRUE(GroupFrm->MoveBtn->isEnabled());
        GroupFrm->MoveBtn->click();
        EXPECT_EQ(dialogs.texts("message"), QStringList{"Wrong destination group!"});
        // After a refusal the buttons and the From text are unchanged, so the user can correct the
        // To box.
        EXPECT_TRUE(buttons(true, true));
        EXPECT_EQ(from()->currentText(), "Nature");
    }
    // Comparing every column of every row shows that no record was written.
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(dialogs.texts("error").isEmpty());
    // The window's messages stand where the platform puts them.
    EXPECT_TRUE(dialogs.centredOnScreen().isEmpty());
}

TEST_F(GroupAdmin, MoveGivesEveryRecordOfTheGroupTheDestinationAsTyped) {
    const struct {
        const char* name;
        QString toText;
        QStringList groups;
    } cases[] = {
        {"a new name", "Landscape", {"Animals", "City", "Landscape"}},
        {"surrounding blanks", " Travel ", {" Travel ", "Animals", "City"}},
        {"another letter case", "NATURE", {"Animals", "City", "NATURE"}},
        {"an existing group", "City", {"Animals", "City"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh file. endProgram at the end of the loop lets start run again.
        QFile::remove(path("DB/KeywordsDB.db"));
        start();
        // The Create card's text is set to the From group, to show that a move does not rewrite
        // it.
        Form1->CreateCard->GroupCombo->setEditText("Nature");
        choose("Nature", c.toText);
        GroupFrm->MoveBtn->click();
        EXPECT_EQ(dialogs.texts("message"), QStringList{"Groups successfully changed"});
        EXPECT_TRUE(dialogs.texts("error").isEmpty());
        // Only the group changed, and only of the From group's rows.
        const QString g = c.toText;
        EXPECT_EQ(rows(), QStringList({"1|" + g + "|Sunset|sun|rtf 1|2026-01-01",
                                       "2|Animals|Cat|cat|rtf 2|2026-01-01",
                                       "3|" + g + "|Lake|lake|rtf 3|2026-01-01",
                                       "4|" + g + "|Hill|hill|rtf 4|2026-01-01",
                                       "5|City|Road|road|rtf 5|2026-01-01"}));
        // The lists, the window's and the main window's, show the groups now; neither box of
        // the window names a current group. The main window's box keeps the group typed there.
        EXPECT_EQ(itemsOf(to()), c.groups);
        EXPECT_EQ(itemsOf(from()), c.groups);
        EXPECT_EQ(itemsOf(Form1->CreateCard->GroupCombo), c.groups);
        for (QComboBox* combo : {static_cast<QComboBox*>(from()), static_cast<QComboBox*>(to())}) {
            // An index of -1 means no item is selected after the lists are rebuilt.
            EXPECT_EQ(combo->currentIndex(), -1);
            EXPECT_TRUE(combo->currentText().isEmpty());
        }
        EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), QString("Nature"));
        EXPECT_TRUE(buttons(false, false));
        // The listing is expected reopened with this exact SQL text, active, at recNo 0 and with
        // controls enabled. Status panel 6 shows 5, matching the five rows.
        EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM tbltags");
        EXPECT_TRUE(DM->FDQuery1->active());
        EXPECT_EQ(DM->FDQuery1->recNo(), 0);
        EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
        EXPECT_EQ(Form1->StatusBar1->panelText(6), "5");
        endProgram();
        dialogs.clear();
    }
}

TEST_F(GroupAdmin, MovingAGroupWithoutRecordsStillSucceeds) {
    start();
    // Listed when the window was shown, gone since.
    execute("DELETE FROM tblTags WHERE \"Group\" = 'City'");
    choose("City", "Town");
    // Moving a group with no rows still reports success. No row is written, so Town appears
    // neither on disk nor in the list.
    GroupFrm->MoveBtn->click();
    EXPECT_EQ(dialogs.texts("message"), QStringList{"Groups successfully changed"});
    EXPECT_EQ(groupsOnDisk(), QStringList({"Animals", "Nature"}));
    EXPECT_EQ(itemsOf(to()), QStringList({"Animals", "Nature"}));
}

TEST_F(GroupAdmin, APostThatFailsPartWayKeepsTheRowsBeforeItAndReopensTheListing) {
    start();
    // The third row of the selection (ID 4) cannot be changed.
    execute(
        "CREATE TRIGGER refuse BEFORE UPDATE OF \"Group\" ON tblTags WHEN OLD.ID = 4 "
        "BEGIN SELECT RAISE(ABORT, 'record 4 is kept'); END");
    Form1->CreateCard->GroupCombo->setEditText("Typed");
    choose("Nature", "Landscape");
    GroupFrm->MoveBtn->click();
    // The database's own message is shown as an error, and no success message follows it.
    EXPECT_EQ(dialogs.texts("error"), QStringList{"record 4 is kept"});
    EXPECT_TRUE(dialogs.texts("message").isEmpty());
    // IDs 1 and 3 keep Landscape while ID 4 keeps Nature: each row is written on its own, and the
    // earlier writes stay.
    EXPECT_EQ(queryFile(database, "SELECT \"Group\" FROM tblTags ORDER BY ID"),
              QStringList({"Landscape", "Animals", "Landscape", "Nature", "City"}));
    // The failure path still reopens the full listing and enables the controls again.
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM tbltags");
    EXPECT_TRUE(DM->FDQuery1->active());
    EXPECT_EQ(DM->FDQuery1->recordCount(), 5);
    EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "5");
    // The buttons are disabled even though the texts remain, so a new From edit is needed before
    // anything can be pressed again.
    EXPECT_TRUE(buttons(false, false));
    // The lists and texts stay as they were: nothing after the failed row ran.
    EXPECT_EQ(itemsOf(to()), QStringList({"Animals", "City", "Nature"}));
    EXPECT_EQ(from()->currentText(), "Nature");
    EXPECT_EQ(to()->currentText(), "Landscape");
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "Typed");
    // The window goes on working: the rest moves once the trigger is gone.
    execute("DROP TRIGGER refuse");
    // Clearing first makes the following set a real change of text, so the buttons are evaluated
    // again.
    from()->clearEditText();
    from()->setEditText("Nature");
    GroupFrm->MoveBtn->click();
    // Only ID 4 was still in Nature, and after this move no Nature group remains.
    EXPECT_EQ(groupsOnDisk(), QStringList({"Animals", "City", "Landscape"}));
}

TEST_F(GroupAdmin, DeleteAsksAtTheWindowsCentreAndRemovesTheGroupsRecordsOnYes) {
    start();
    Form1->CreateCard->GroupCombo->setEditText("Typed");
    const QStringList mainList = itemsOf(Form1->CreateCard->GroupCombo);
    choose("Nature", "Elsewhere");

    // Answers are queued in order. No keeps all five rows.
    dialogs.answers.push_back(dialogs::Answer::No);
    GroupFrm->deleteBtn->click();
    ASSERT_EQ(dialogs.texts("confirm"), QStringList{kDeleteQuestion});
    const QRect outer = GroupFrm->frameGeometry();
    // The question is placed at the integer centre of the window's frame. For example, a left edge
    // of 100 and a width of 371 give x = 100 + 185 = 285.
    EXPECT_EQ(dialogs.lastPlacedAt,
              QPoint(outer.left() + outer.width() / 2, outer.top() + outer.height() / 2));
    EXPECT_EQ(rows().size(), 5);

    // The listing is first set to a filtered query, to show that the delete replaces it with the
    // full table query.
    DM->FDQuery1->setSQL("SELECT * FROM tblTags WHERE Title = 'Cat'");
    DM->FDQuery1->open();
    dialogs.answers.push_back(dialogs::Answer::Yes);
    GroupFrm->deleteBtn->click();
    // Yes removes IDs 1, 3 and 4, leaving Cat and Road in ID order.
    EXPECT_EQ(queryFile(database, "SELECT Title FROM tblTags ORDER BY ID"),
              QStringList({"Cat", "Road"}));
    // After a delete the SQL text ends in tblTags, while after a move it ends in tbltags. The
    // comparisons are exact, so each path is held to its own spelling.
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM tblTags");
    EXPECT_EQ(DM->FDQuery1->recordCount(), 2);
    EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "2");
    // The window's lists lose the group; texts and buttons stay as they were; no message.
    EXPECT_EQ(itemsOf(to()), QStringList({"Animals", "City"}));
    EXPECT_EQ(itemsOf(from()), QStringList({"Animals", "City"}));
    EXPECT_EQ(from()->currentText(), "Nature");
    EXPECT_EQ(to()->currentText(), "Elsewhere");
    EXPECT_TRUE(buttons(true, true));
    EXPECT_EQ(dialogs.texts("message"), QStringList());
    // The main window's list follows once the window closes; its text is left alone.
    EXPECT_EQ(itemsOf(Form1->CreateCard->GroupCombo), mainList);
    GroupFrm->CloseBtn->click();
    EXPECT_EQ(itemsOf(Form1->CreateCard->GroupCombo), QStringList({"Animals", "City"}));
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "Typed");
    EXPECT_TRUE(dialogs.texts("error").isEmpty());
}

TEST_F(GroupAdmin, AFailingDeleteStillReopensTheListingAndResumesTheControls) {
    start();
    execute(
        "CREATE TRIGGER refuse BEFORE DELETE ON tblTags "
        "BEGIN SELECT RAISE(ABORT, 'nothing may be deleted'); END");
    // An empty To text does not block Delete, which does not depend on the To box.
    choose("Nature", "");
    dialogs.answers.push_back(dialogs::Answer::Yes);
    GroupFrm->deleteBtn->click();
    EXPECT_EQ(dialogs.texts("error"), QStringList{"nothing may be deleted"});
    // The trigger aborts the delete, so all five rows remain. The listing is reopened all the
    // same.
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(DM->FDQuery1->sql(), "Select * FROM tblTags");
    EXPECT_TRUE(DM->FDQuery1->active());
    EXPECT_FALSE(DM->FDQuery1->controlsDisabled());
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "5");
}

TEST_F(GroupAdmin, EveryCloseHandsAFreshListToTheMainWindow) {
    start();
    // The window is hidden first, so the Zoo row inserted next is read when it is shown again.
    GroupFrm->hide();
    execute("INSERT INTO tblTags (\"Group\", Title, Keys) VALUES ('Zoo', 'Bear', 'bear')");
    // A stale item list makes sure the check after closing sees a list rebuilt from the database,
    // not one that already matched.
    Form1->CreateCard->GroupCombo->replaceItems({"Stale"});
    Form1->CreateCard->GroupCombo->setEditText("Typed");
    GroupFrm->show();
    GroupFrm->CloseBtn->click();
    EXPECT_EQ(itemsOf(Form1->CreateCard->GroupCombo),
              QStringList({"Animals", "City", "Nature", "Zoo"}));
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "Typed");
    // Escape closes it the same way.
    Form1->CreateCard->GroupCombo->replaceItems({"Stale"});
    GroupFrm->show();
    QTest::keyClick(GroupFrm, Qt::Key_Escape);
    EXPECT_FALSE(GroupFrm->isVisible());
    EXPECT_EQ(itemsOf(Form1->CreateCard->GroupCombo),
              QStringList({"Animals", "City", "Nature", "Zoo"}));
}

// The group typed on the Create card is that of a batch not yet saved: what the window does to
// the groups changes the main window's list, never that text.
TEST_F(GroupAdmin, TheGroupTypedForTheNextBatchOutlivesMovesAndDeletes) {
    // A null toText marks a delete case. In "another group moved into it", the typed City survives
    // and gains Animals' rows.
    const struct {
        const char* name;
        QString typed;
        const char* fromText;
        const char* toText;  // none: the group is deleted
        QStringList groups;
    } cases[] = {
        {"the typed group moved",
         "Nature",
         "Nature",
         "Landscape",
         {"Animals", "City", "Landscape"}},
        {"another group moved into it", "City", "Animals", "City", {"City", "Nature"}},
        {"a group moved, a new one typed", "Travel", "City", "Town", {"Animals", "Nature", "Town"}},
        {"the typed group deleted", "Nature", "Nature", nullptr, {"Animals", "City"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("DB/KeywordsDB.db"));
        start();
        GroupFrm->hide();
        // The window is hidden and the Create card shown, so the typing below goes into the Create
        // card's group box.
        Form1->showCreateCard();
        Form1->CreateCard->GroupCombo->setFocus();
        QTest::keyClicks(Form1->CreateCard->GroupCombo, c.typed);
        ASSERT_EQ(Form1->CreateCard->GroupCombo->currentText(), c.typed);
        // The queued call runs once the modal window's event loop starts inside trigger. It drives
        // the window from within that loop and ends the loop with Close.
        QMetaObject::invokeMethod(
            GroupFrm,
            [&] {
                QTest::keyClicks(from(), c.fromText);
                if (c.toText) {
                    QTest::keyClicks(to(), c.toText);
                    QTest::mouseClick(GroupFrm->MoveBtn, Qt::LeftButton);
                } else {
                    dialogs.answers.push_back(dialogs::Answer::Yes);
                    QTest::mouseClick(GroupFrm->deleteBtn, Qt::LeftButton);
                }
                QTest::mouseClick(GroupFrm->CloseBtn, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        // Returns only after the queued Close click ends the modal run, so the checks below see
        // the finished result.
        Form1->dxBarLargeButton12->trigger();
        EXPECT_FALSE(GroupFrm->isVisible());
        EXPECT_EQ(groupsOnDisk(), c.groups);
        EXPECT_EQ(itemsOf(Form1->CreateCard->GroupCombo), c.groups);
        // The typed text remains even when its group was moved away or deleted.
        EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), c.typed);
        EXPECT_TRUE(dialogs.texts("error").isEmpty());
        endProgram();
        dialogs.clear();
    }
}

TEST_F(GroupAdmin, TheRibbonCommandShowsTheWindowModally) {
    start();
    // Hidden first, so the ribbon command opens the window from a closed state.
    GroupFrm->hide();
    EXPECT_TRUE(commandShowsModally(Form1->dxBarLargeButton12, GroupFrm, GroupFrm->CloseBtn));
}

}  // namespace
