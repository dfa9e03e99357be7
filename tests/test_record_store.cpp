// The record store on real database files: what each operation leaves open in the main
// query, and on which row.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include "platform/sql/sql.h"
#include "records/dm.h"
#include "records/record_store.h"
#include "tests/support/qt_print.h"

namespace {

// Each test gets a new database file in its own temporary directory. It has a table holding three
// records, and the full listing is open in the main query.
class RecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The file name must be set before connecting. The file sits in the temporary directory,
        // so it goes away with the fixture.
        dm.FDConnection1->setDatabase(dir.filePath(QStringLiteral("records.db")));
        dm.FDConnection1->connect();
        // The table has to exist before any insert or listing.
        store().createTable();
        // These get IDs 1, 2 and 3 in this order. The insert test relies on that when it expects
        // the next one to be 4.
        for (const char* title : {"Sunset", "Cat", "Dog"}) add(title);
        store().openListing();
    }

    RecordStore& store() { return dm.records(); }

    // Keys is the lower-cased title and the summary wraps the title in a minimal RTF group. All
    // records share one fixed date, which the update test reads back. Returns the ID that insert
    // reports.
    qint64 add(const QString& title, const QString& group = QStringLiteral("Nature")) {
        Record record;
        record.group = group;
        record.title = title;
        record.keys = title.toLower();
        record.date = QDate(2026, 1, 2);
        record.summaryRtf = "{\\rtf1 " + title.toUtf8() + "}";
        return store().insert(record);
    }

    // One column of every row of a statement run outside the main query.
    QStringList column(const QString& statement) {
        // A separate query on the same connection, so the main query's statement and row stay as
        // the test left them.
        sql::Query query(dm.FDConnection1);
        query.setSQL(statement);
        query.open();
        QStringList values;
        for (query.first(); !query.eof(); query.next())
            values << query.value(query.recNo(), 0).toString();
        return values;
    }

    QTemporaryDir dir;
    // Declared after the directory, so the module and its connection are destroyed before the
    // temporary directory is removed.
    TDM dm;
};

// Each case starts from the full listing, runs one operation, and compares the exact statement
// text left open. The texts differ in case and spelling between operations, so the comparison is
// literal. Trace: searching titles for "o" finds only Dog (3), the tags search for " cat, " finds
// Cat (2), and deleting 1 leaves 2 current.
TEST_F(RecordStoreTest, EachOperationLeavesItsStatementOpenOnItsRow) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> run;
        QString statement;
        qint64 currentId;
    };
    // The cases share one database, so their order matters. Update rewrites ID 2 after the tags
    // search has found Cat there, and the deletion of ID 1 runs last.
    const Case cases[] = {
        {"start", [](RecordStore& s) { s.openListingAtStart(); }, "SELECT * FROM tblTags", 1},
        {"listing", [](RecordStore& s) { s.openListing(); }, "Select * FROM tblTags", 1},
        {"after New", [](RecordStore& s) { s.createTable(), s.openListingAfterNew(); },
         "Select * FROM TblTags", 1},
        {"title search", [](RecordStore& s) { s.searchTitle("o"); },
         "Select * FROM tblTags WHERE \"Title\" LIKE :titleword", 3},
        {"tags search", [](RecordStore& s) { s.searchTags(" cat, "); },
         "SELECT * FROM tblTags WHERE Keys LIKE :word0", 2},
        {"any-word search", [](RecordStore& s) { s.searchAnyWord("Dog"); },
         "Select * FROM tblTags WHERE SummaryText(\"AllKeys\") LIKE :allkeysword", 3},
        {"update",
         [](RecordStore& s) {
             // The update case writes the fields of the row on show (ID 1) onto ID 2, and still
             // expects ID 1 to be current afterwards.
             Record r = s.currentFields();
             r.id = 2;
             s.update(r);
         },
         "Select * FROM tblTags", 1},
        {"delete", [](RecordStore& s) { s.remove(1); }, "Select * From tblTags", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().openListing();
        c.run(store());
        EXPECT_EQ(store().statement(), c.statement);
        EXPECT_TRUE(store().query()->active());
        EXPECT_EQ(store().currentIdIfAny(), c.currentId);
    }
}

TEST_F(RecordStoreTest, InsertStandsOnTheNewRecordAndUpdateKeepsItsDate) {
    // The spy records every count the module announces.
    QSignalSpy counts(&dm, &TDM::recordCountChanged);
    const qint64 id = add(QStringLiteral("Bear"), QStringLiteral("Zoo"));
    EXPECT_EQ(id, 4);
    EXPECT_EQ(store().statement(), "SELECT ID, * FROM tblTags");
    EXPECT_EQ(store().currentId(), 4);
    // The one-row result of the new ID is counted, then the listing.
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts[0][0].toInt(), 1);
    EXPECT_EQ(counts[1][0].toInt(), 4);

    Record changed = store().currentFields();
    EXPECT_EQ(changed.group, "Zoo");
    EXPECT_EQ(changed.title, "Bear");
    // Update is keyed by this ID.
    changed.id = id;
    changed.title = QStringLiteral("  Bears ");
    changed.summaryRtf = "{\\rtf1 new}";
    store().update(changed);
    // The blanks around the title are stored as given, AllKeys takes the new summary, and the date
    // column keeps the value it had at insert.
    EXPECT_EQ(column("SELECT Title || '|' || Datum || '|' || AllKeys FROM tblTags WHERE ID = 4"),
              QStringList{"  Bears |2026-01-02|{\\rtf1 new}"});
}

// Maintenance and Save As (which connects again) reopen the search that was open.
TEST_F(RecordStoreTest, SearchReopenedKeepsItsParameters) {
    // Each search finds only Dog. The any-word search matches "DOG" against the lower-case keys,
    // so it ignores case for this word.
    const std::function<void(RecordStore&)> searches[] = {
        [](RecordStore& s) { s.searchTitle(QStringLiteral("o")); },
        [](RecordStore& s) { s.searchAnyWord(QStringLiteral("DOG")); },
    };
    for (const auto& search : searches) {
        search(store());
        ASSERT_EQ(store().recordCount(), 1);
        // Saved before maintain closes the query. The statement only holds placeholders such as
        // :titleword, so reopen must supply the parameters itself.
        const QString statement = store().statement();
        store().maintain();
        EXPECT_FALSE(store().query()->active());
        dm.FDConnection1->disconnect();
        dm.FDConnection1->connect();
        store().reopen(statement);
        EXPECT_EQ(store().recordCount(), 1);
        EXPECT_EQ(store().currentFields().title, "Dog");
    }
}

TEST_F(RecordStoreTest, FullListingOpensAgainOnlyWhenAnotherStatementOrNoneIsOpen) {
    QSignalSpy opens(store().query(), &sql::Query::afterOpen);
    // SetUp left the listing open, so nothing opens.
    store().openListingIfOther();
    EXPECT_EQ(opens.size(), 0);
    store().searchTitle(QStringLiteral("Cat"));
    store().openListingIfOther();
    // One opening for the search, then one for the listing, because another statement was open.
    EXPECT_EQ(opens.size(), 2);
    store().query()->close();
    store().openListingIfOther();
    // A closed query counts as "none open", so the listing opens again.
    EXPECT_EQ(opens.size(), 3);
    EXPECT_EQ(store().statement(), "Select * FROM tblTags");
}

TEST_F(RecordStoreTest, IdsBeyondThirtyTwoBits) {
    const qint64 big = 5'000'000'000;
    {
        // The row goes in through its own query, bypassing the store, with an explicit ID above
        // the 32-bit range.
        sql::Query raw(dm.FDConnection1);
        raw.setSQL(
            QStringLiteral("INSERT INTO tblTags (ID, \"Group\", Title, Keys) VALUES "
                           "(5000000000, 'G', 'Far', 'far')"));
        raw.execSQL();
    }
    // The store's next insert receives the ID that follows it, 5,000,000,001.
    EXPECT_EQ(add(QStringLiteral("After")), big + 1);
    store().openListing();
    ASSERT_TRUE(store().locate(big));
    EXPECT_EQ(store().currentId(), big);
    Record far = store().currentFields();
    far.id = big;
    far.title = QStringLiteral("Farther");
    store().update(far);
    EXPECT_EQ(column("SELECT Title FROM tblTags WHERE ID = 5000000000"), QStringList{"Farther"});
    store().remove(big);
    EXPECT_FALSE(store().locate(big));
    EXPECT_TRUE(store().locate(big + 1));
}

// Byte order puts every capital first, so "Zoo" sorts before "animals".
TEST_F(RecordStoreTest, GroupsInByteOrderRunAgainOnEachCall) {
    add(QStringLiteral("x"), QStringLiteral("animals"));
    add(QStringLiteral("y"), QStringLiteral("Zoo"));
    store().openGroups();
    EXPECT_EQ(store().groups(), QStringList({"Nature", "Zoo", "animals"}));
    add(QStringLiteral("z"), QStringLiteral("Birds"));
    // Birds appears without another openGroups call, so groups() queries again each time.
    EXPECT_EQ(store().groups(), QStringList({"Birds", "Nature", "Zoo", "animals"}));
}

TEST_F(RecordStoreTest, FailedStatementLeavesTheQueryClosed) {
    dm.FDConnection1->disconnect();
    {
        sql::Query raw(dm.FDConnection1);
        // Renaming the table makes the store's next statement name a table that no longer exists.
        raw.setSQL(QStringLiteral("ALTER TABLE tblTags RENAME TO away"));
        raw.execSQL();
    }
    // The failure surfaces as sql::Error. What is checked next is the state the failure leaves
    // behind.
    EXPECT_THROW(store().searchTitle(QStringLiteral("a")), sql::Error);
    EXPECT_FALSE(store().query()->active());
    EXPECT_FALSE(store().hasCurrentRecord());
    EXPECT_EQ(store().currentIdIfAny(), std::nullopt);
}

}  // namespace
