/*
 * Tests the sql wrapper's Connection and Query against SQLite databases in a temporary folder.
 * SqlTest gives each test a fresh database holding TblTags and fills it through bound parameters.
 * Its tests cover parameter parsing, fetching and moving through rows, posting an edit back,
 * errors, added functions, connection parameters, and opening or copying a file that a pipe has
 * replaced. SqlLike runs one reused query, "SELECT :text LIKE :pattern", and checks each result
 * against the plain engine's LIKE in a separate in-memory database, binding the text once as TEXT
 * and once as a BLOB.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/sql/sql.h"
#include "tests/support/fifo.h"
#include "tests/support/qt_print.h"

namespace {

class SqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture is built anew for every test, so each test starts on its own empty file; the
        // database must be set before run() opens a statement on the connection.
        connection.setDatabase(dir.path() + "/test.db");
        run("CREATE TABLE IF NOT EXISTS TblTags (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Group\" "
            "VARCHAR NOT NULL, Title VARCHAR NOT NULL, Keys VARCHAR NOT NULL, Datum DATE, AllKeys "
            "BLOB, Selected BOOLEAN DEFAULT FALSE)");
    }

    void run(const QString& statement) {
        sql::Query q(&connection);
        q.setSQL(statement);
        q.execSQL();
    }

    // Keys is always "keys" and Datum always the same fixed date, which
    // ParametersAreBoundNeverPasted reads back as ISO text; the blob defaults to empty.
    void insert(const QString& group, const QString& title, const QByteArray& blob = {}) {
        sql::Query q(&connection);
        q.setSQL(
            "INSERT INTO tblTags (\"Group\", Title, Keys, Datum, AllKeys) VALUES (:g, :t, :k, "
            ":d, :b)");
        q.setParamString("g", group);
        q.setParamString("t", title);
        q.setParamString("k", "keys");
        q.setParamDate("d", QDate(2026, 12, 10));
        q.setParamBlob("b", blob);
        q.execSQL();
    }

    QTemporaryDir dir;
    sql::Connection connection;
};

// Parameter names are collected in order of first use with their case kept, and the quoted
// ':notaparam' is no parameter. Setting "grp" reaches ":Grp", so names match without regard to
// case. After the text is replaced, "word" keeps its value under ":WORD", the new ":other" has no
// value, and "Grp", now gone, throws.
TEST_F(SqlTest, ReplacingTheTextRebuildsParametersAndKeepsSameNamedValues) {
    sql::Query q(&connection);
    q.setSQL(
        "SELECT * FROM tblTags WHERE Title LIKE :word AND Keys = ':notaparam' AND \"Group\" = "
        ":Grp");
    EXPECT_EQ(q.paramNames(), QStringList({"word", "Grp"}));
    q.setParamString("word", "%cat%");
    q.setParamString("grp", "Animals");
    q.setSQL("SELECT * FROM tblTags WHERE Title LIKE :WORD OR Keys LIKE :other");
    EXPECT_EQ(q.paramNames(), QStringList({"WORD", "other"}));
    EXPECT_EQ(q.paramValue("word").toString(), "%cat%");
    EXPECT_FALSE(q.paramValue("other").isValid());
    EXPECT_THROW(q.setParamString("Grp", "x"), sql::Error);
}

TEST_F(SqlTest, ParametersAreBoundNeverPasted) {
    // Quotes, a percent sign, a backslash and a non-ASCII letter would break a statement if pasted
    // into it; finding the row again by an equal bound value shows they are bound.
    insert("G", "It's 50% \"off\" \\ über");
    sql::Query q(&connection);
    q.setSQL("SELECT Title, Datum FROM tblTags WHERE Title = :t");
    q.setParamString("t", "It's 50% \"off\" \\ über");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // Field names are matched without regard to case ("title" finds Title).
    EXPECT_EQ(q.fieldByName("title").toString(), "It's 50% \"off\" \\ über");
    EXPECT_EQ(q.fieldByName("Datum").toString(), "2026-12-10");
}

TEST_F(SqlTest, LargeBlobsAreReadWhenAskedForAndSmallOnesAtOnce) {
    const QByteArray big(100000, 'r');
    insert("G", "big", big);
    insert("G", "small", "tiny");
    sql::Query q(&connection);
    q.setSQL("SELECT * FROM tblTags ORDER BY ID");
    q.open();
    // The first row's 100,000-byte blob and the second row's four bytes must both come back whole.
    EXPECT_EQ(q.fieldByName("AllKeys").toByteArray(), big);
    q.next();
    EXPECT_EQ(q.fieldByName("AllKeys").toByteArray(), "tiny");
    // Also through an expression column list without the key: read at once.
    q.setSQL("SELECT AllKeys FROM tblTags WHERE Title = 'big'");
    q.open();
    EXPECT_EQ(q.fieldByName("AllKeys").toByteArray(), big);
}

TEST_F(SqlTest, CursorLocateAndEvents) {
    for (const char* t : {"a", "b", "c"}) insert("G", t);
    sql::Query q(&connection);
    QSignalSpy opened(&q, &sql::Query::afterOpen);
    q.setSQL("Select * FROM tblTags");
    q.open();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(q.recordCount(), 3);
    QStringList seen;
    for (q.first(); !q.eof(); q.next()) seen << q.fieldByName("Title").toString();
    EXPECT_EQ(seen, QStringList({"a", "b", "c"}));
    // ID 2 is the second inserted row, so locate leaves the cursor at record number 1 (counted
    // from 0). The failed locate of ID 42 does not move it, as the recNo check shows.
    EXPECT_TRUE(q.locate("ID", 2));
    EXPECT_EQ(q.fieldByName("Title").toString(), "b");
    EXPECT_FALSE(q.locate("ID", 42));
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_THROW(q.fieldByName("Nope"), sql::Error);
}

TEST_F(SqlTest, PostUpdatesTheOneRowByItsId) {
    insert("Old", "a");
    insert("Old", "b");
    sql::Query q(&connection);
    QSignalSpy posted(&q, &sql::Query::afterPost);
    q.setSQL("SELECT * FROM tblTags WHERE \"Group\" = :g");
    q.setParamString("g", "Old");
    q.open();
    // Only the row with ID 2 is edited; the check query below shows that row 1 keeps "Old", so the
    // update reaches just the row with that ID.
    q.locate("ID", 2);
    q.edit();
    q.setFieldValue("Group", "New");
    q.post();
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(q.fieldByName("Group").toString(), "New");
    sql::Query check(&connection);
    check.setSQL("SELECT \"Group\" FROM tblTags ORDER BY ID");
    check.open();
    EXPECT_EQ(check.fieldByName("Group").toString(), "Old");
    check.next();
    EXPECT_EQ(check.fieldByName("Group").toString(), "New");
}

TEST_F(SqlTest, RefreshOfAClosedQueryFailsWithThePlatformMessage) {
    sql::Query q(&connection);
    // Brackets around the name, CRLF line breaks and a trailing semicolon are all in the text; it
    // still runs once the query has been opened.
    q.setSQL("SELECT DISTINCT [Group] AS TagGroup\r\nFROM tblTags\r\nORDER BY TagGroup;");
    try {
        q.refresh();
        FAIL();
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.message(), "Cannot perform this operation on a closed dataset");
    }
    insert("x", "t");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    insert("y", "t");
    // refresh runs the statement again, so the row inserted after open is counted: 1 becomes 2.
    q.refresh();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(SqlTest, EngineErrorsCarryTheEngineMessageAndLeaveTheQueryClosed) {
    sql::Query q(&connection);
    q.setSQL("SELECT * FROM missingTable");
    try {
        q.open();
        FAIL();
    } catch (const sql::Error& e) {
        // The message is the engine's own text, with nothing added.
        EXPECT_EQ(e.message(), "no such table: missingTable");
    }
    EXPECT_FALSE(q.active());
    // A text of two statements runs through execSQL without an error after the failed open.
    q.setSQL("ANALYZE; REINDEX;");
    EXPECT_NO_THROW(q.execSQL());
}

// A function added to the connection serves its statements at once and after every connect.
TEST_F(SqlTest, AddedFunctionsServeEveryConnect) {
    // The function gets its argument as bytes and writes its result into out; here it writes the
    // argument twice.
    connection.addFunction("Twice", [](QByteArrayView value, std::string& out) {
        out.append(value.data(), value.size());
        out.append(value.data(), value.size());
    });
    sql::Query q(&connection);
    // One call each with TEXT, a BLOB literal and NULL; N must come back invalid, so a NULL
    // argument gives a NULL result.
    q.setSQL("SELECT Twice('ab\u00fc') AS T, Twice(x'6869') AS B, Twice(NULL) AS N");
    // The second pass runs after a disconnect and a reconnect, so "Twice" must be registered again
    // on the new connection.
    for (int connect = 0; connect < 2; ++connect) {
        q.open();
        EXPECT_EQ(q.fieldByName("T").toString(), "ab\u00fcab\u00fc");
        EXPECT_EQ(q.fieldByName("B").toString(), "hihi");
        EXPECT_FALSE(q.fieldByName("N").isValid());
        connection.disconnect();
        connection.connect();
    }
}

TEST_F(SqlTest, ConnectionParametersAndDisconnectCloseTheQueries) {
    connection.addParameter("LockingMode=Normal");
    connection.addParameter("Synchronous=Full");
    // A parameter whose name matches an earlier one without regard to case replaces it, so two
    // entries remain, not three.
    connection.addParameter("synchronous=Full");
    EXPECT_EQ(connection.parameters(), QStringList({"LockingMode=Normal", "synchronous=Full"}));
    sql::Query q(&connection);
    q.setSQL("PRAGMA synchronous");
    q.open();
    // In SQLite, synchronous FULL reads back as 2, so the parameter took effect on connect.
    EXPECT_EQ(q.fieldByName("synchronous").toInt(), 2);
    // Pointing the connection at another file closes its open queries and disconnects it.
    connection.setDatabase(dir.path() + "/other.db");
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(connection.connected());

    sql::Connection none;
    sql::Query q2(&none);
    q2.setSQL("SELECT 1");
    // A connection with no database set cannot open a query; the error is thrown, not left for
    // later.
    EXPECT_THROW(q2.open(), sql::Error);
}

// The engine opens its files by their names. A pipe that stands in a database's place by
// then is never waited on, and a copy is made only of the very file that the caller opened
// and checked under that name.
TEST_F(SqlTest, TheEngineNeverWaitsOnAPipeAndCopiesOnlyTheFileThatWasChecked) {
    const QString database = dir.path() + "/test.db";
    const QString pipe = dir.path() + "/pipe.db";
    const QString other = dir.path() + "/other.db";
    ASSERT_TRUE(makeFifo(pipe));
    ASSERT_TRUE(QFile::copy(database, other));
    // The real database stays open under its name for all cases. copyDatabase gets a path to copy
    // from and this open file, and must copy only when the path still names that same file.
    QFile checked(database);
    ASSERT_TRUE(checked.open(QIODevice::ReadOnly));
    sql::Connection onPipe;
    onPipe.setDatabase(pipe);
    const struct {
        const char* what;
        std::function<void()> step;
        QString error;
    } cases[] = {
        {"connecting to a pipe", [&] { onPipe.connect(); },
         "Unable to open database file " + pipe + ": unable to open database file"},
        {"a pipe in the checked file's place",
         [&] { sql::copyDatabase(pipe, checked, dir.path() + "/copy1.db"); },
         "unable to open database file"},
        {"another database in the checked file's place",
         [&] { sql::copyDatabase(other, checked, dir.path() + "/copy2.db"); },
         "the file was replaced while it was being read"},
        {"the checked file",
         [&] { sql::copyDatabase(database, checked, dir.path() + "/copy3.db"); }, ""},
    };
    // Each case must return without blocking on the pipe; an empty expected error means the step
    // must not throw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_TRUE(finishesWithoutWaitingOn({pipe}, [&] {
            try {
                c.step();
            } catch (const sql::Error& e) {
                error = e.message();
            }
        }));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

namespace {

// The engine's own LIKE on two TEXT values, from a plain connection: 1, 0, or -1 for NULL.
int engineLike(const QByteArray& text, const QByteArray& pattern) {
    // A fresh in-memory database for every call, so nothing of the tested connection, its added
    // functions or parameters, takes part. SQLITE_TRANSIENT makes SQLite copy the bytes before the
    // QByteArrays go away.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT ?1 LIKE ?2", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, pattern.constData(), static_cast<int>(pattern.size()),
                      SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sqlite3_errmsg(db);
    // NULL is reported as -1 so it can be told apart from a 0 (no match); like() uses the same
    // convention.
    const int result =
        sqlite3_column_type(stmt, 0) == SQLITE_NULL ? -1 : sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// One query object is created with the fixture and reused for every comparison; SetUp sets its
// text once.
class SqlLike : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        connection.setDatabase(dir.filePath("like.db"));
        query.setSQL("SELECT :text LIKE :pattern AS Matched");
    }

    // The connection's LIKE with the text bound as TEXT or as a BLOB.
    int like(const QByteArray& text, const QByteArray& pattern, bool asBlob) {
        // The previous call left the query open; closing it first lets the new values be bound and
        // the statement run again by open().
        query.close();
        if (asBlob)
            query.setParamBlob("text", text);
        else
            query.setParamString("text", QString::fromUtf8(text));
        query.setParamString("pattern", QString::fromUtf8(pattern));
        query.open();
        const QVariant v = query.fieldByName("Matched");
        // A NULL result becomes -1, matching engineLike.
        return v.isValid() ? v.toInt() : -1;
    }

    QTemporaryDir dir;
    sql::Connection connection;
    sql::Query query{&connection};
};

}  // namespace

// The text with every letter folded as the connection's LIKE folds it.
QByteArray folded(const QByteArray& utf8) {
    // Both text and pattern are folded before they go to the plain engine, whose LIKE ignores case
    // only for A to Z. For example, "ZÜRICH" and "zürich" fold to the same bytes, so the engine's
    // answer on folded input is the answer expected from the connection on the raw input.
    return QString::fromUtf8(utf8).toCaseFolded().toUtf8();
}

// LIKE follows the engine's rules, except that every letter matches in either case, not only
// A to Z; a BLOB is read as text, as the engine does by default (the system's engine may be
// built to never match BLOBs).
TEST_F(SqlLike, MatchesTextAndBlobsByTheEngineRulesWithEveryLetterInEitherCase) {
    const QByteArray patterns[] = {
        "%beach%", "%BEACH%",     "b_ach",    "beach",    "%",   "",     "_",
        "__",      "a%c",         "%a_c%",    "%é%",      "%É%", "%ü_%", "50%",
        "%\\%",    "%'%",         "ab%%cd",   "%%",       "%_%", "%_",   "x%y%z",
        "%ea%ch%", "%b%e%a%c%h%", "%ZÜRICH%", "%z_rich%", "Z%h", "%k%",  "%σοφ%"};
    const QByteArray texts[] = {"beach", "Sunny BEACH day", "", "é", "É", "ü", "üx", "abc", "abxc",
                                "a\\c", "50% off", "it's", "abcd", "ab--cd", "xyz", "bbeach",
                                "{\\rtf1 be\\'e9ach}", "Über Zürich", "zürich", "ZÜRICH!", "\u212A",
                                "ΣΟΦΊΑ", QByteArray(40, 'x') + "ZÜRICH" + QByteArray(20, 'y'),
                                // Long enough for the search to take 16 bytes at a time, with
                                // near misses across the blocks and hits at both ends.
                                QByteArray(13, 'x') + "BeacH" + QByteArray(40, '.') + "beac h",
                                "beach" + QByteArray(60, 'b') + "sbeach", QByteArray(70, 'a') + "h",
                                QByteArray(31, ' ') + "50% " + QByteArray(31, '%')};
    for (const QByteArray& pattern : patterns)
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(("'" + text + "' LIKE '" + pattern + "'").toStdString());
            // Each pair is checked both as TEXT and as a BLOB against the same expected value.
            const int expected = engineLike(folded(text), folded(pattern));
            EXPECT_EQ(like(text, pattern, false), expected);
            EXPECT_EQ(like(text, pattern, true), expected);
        }
    // These three pairs are asserted outright, so a failure is plain without going through
    // engineLike.
    EXPECT_EQ(like("Sunset at the beach", "%beach%", true), 1);
    EXPECT_EQ(like("ZÜRICH", "%zürich%", true), 1);
    EXPECT_EQ(like("Zurich", "%zürich%", true), 0);
    // One hit at every place of a text longer than a few blocks of 16 bytes.
    for (int at = 0; at <= 40; ++at) {
        const QByteArray before(at, 'x'), after(40 - at, 'y');
        EXPECT_EQ(like(before + "sunSet" + after, "%sunset%", true), 1) << at;
        EXPECT_EQ(like(before + "sunSe" + after, "%sunset%", true), 0) << at;
    }
}

// No folding here: invalid bytes would be replaced by QString::fromUtf8, so the texts are bound
// only as BLOBs and compared byte for byte with the engine.
TEST_F(SqlLike, ReadsMalformedUtf8AndNulAsTheEngineDoes) {
    // Bytes that are no valid UTF-8, stored as BLOBs; and a NUL ends the text.
    const QByteArray texts[] = {QByteArray("\xC3"),
                                QByteArray("\x80"),
                                QByteArray("\xE9t\xE9"),
                                QByteArray("a\xC3\xA9\x80z"),
                                QByteArray("\xEF\xBF\xBE"),
                                QByteArray("be\0ach", 6),
                                QByteArray("\xF0\x9F\x98\x80!")};
    const QByteArray patterns[] = {
        "_", "__", "___", "%t%", "%z", "a_z", "a__z", "%\xEF\xBF\xBD%", "be%", "%ach", "_!", "%!"};
    for (const QByteArray& pattern : patterns)
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(("'" + text.toHex() + "' LIKE '" + pattern + "'").toStdString());
            EXPECT_EQ(like(text, pattern, true), engineLike(text, pattern));
        }
}

// Runs of "_" and "%", alone and mixed, against texts shorter, as long as and longer than the
// runs, in ASCII and in two-byte characters.
TEST_F(SqlLike, RunsOfWildcardsMatchAsTheEngineDoes) {
    const auto u = [](int n) { return QByteArray(n, '_'); };
    const QByteArray e = "\xC3\xA9";  // é
    std::vector<QByteArray> patterns = {"%_%_%", "_%_",   "%%__%%",       "_%%_%",        "%a__c%",
                                        "a%%%c", "%_a%_", "%" + e + "_%", "__" + e + "%", "%%%"};
    // Each run length goes into eight pattern shapes, giving runs shorter than, as long as and
    // longer than the 199- to 201-byte texts.
    for (const int n : {1, 2, 3, 199, 200, 201}) {
        patterns.push_back(u(n));
        patterns.push_back("%" + u(n) + "%");
        patterns.push_back(u(n) + "%");
        patterns.push_back("%" + u(n));
        patterns.push_back("%" + u(n) + "x%");
        patterns.push_back("x" + u(n) + "%");
        patterns.push_back("%" + u(n) + "%" + u(2) + "x");
        patterns.push_back("%%" + u(n) + "%_%" + u(n) + "%%");
    }
    QByteArray accents;
    for (int i = 0; i < 200; ++i) accents += e;
    // The accent texts count characters differently from bytes: 200 "é" are 400 bytes, so "_" runs
    // must count characters.
    const QByteArray texts[] = {"",
                                "x",
                                "abc",
                                "a12c",
                                "xax",
                                QByteArray(199, 'a'),
                                QByteArray(200, 'a'),
                                QByteArray(201, 'A') + "x",
                                "x" + QByteArray(400, 'b') + "xx",
                                accents,
                                accents + "x",
                                "x" + accents + e + "x",
                                "a" + e + e + "c"};
    for (const QByteArray& pattern : patterns)
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(("'" + text.left(20) + "'(" + QByteArray::number(text.size()) +
                          ") LIKE '" + pattern.left(20) + "'(" +
                          QByteArray::number(pattern.size()) + ")")
                             .toStdString());
            const int expected = engineLike(text, pattern);
            EXPECT_EQ(like(text, pattern, false), expected);
            EXPECT_EQ(like(text, pattern, true), expected);
        }
    // A long run is one step: a megabyte against 20,000 "_" and a character that ends it.
    const QByteArray big = QByteArray(1 << 20, 'a') + "x";
    // The "x" follows 1,048,576 "a", more than the 20,000 characters the run needs before it, so
    // the first pattern matches; no "y" exists, so the second does not.
    EXPECT_EQ(like(big, "%" + u(20000) + "x%", true), 1);
    EXPECT_EQ(like(big, "%" + u(20000) + "y%", true), 0);
    const QByteArray exact = QByteArray(40000, 'a') + "x";
    // The text has 40,001 characters. 40,000 "_" and one more need exactly that many, so it
    // matches; one more "_" needs 40,002, so it does not.
    EXPECT_EQ(like(exact, "%" + u(40000) + "_", true), 1);
    EXPECT_EQ(like(exact, "%" + u(40000) + "__", true), 0);
}

TEST_F(SqlLike, NullAndOverlongPatterns) {
    // NULL LIKE anything is NULL, which arrives as an invalid QVariant.
    query.setSQL("SELECT NULL LIKE :pattern AS Matched");
    query.setParamString("pattern", "%");
    query.open();
    EXPECT_FALSE(query.fieldByName("Matched").isValid());

    query.setSQL("SELECT :text LIKE :pattern AS Matched");
    // The pattern is 50,000 bytes (49,999 "%" and "x"), which still matches. The one below is
    // 50,001 bytes and must fail, naming the complexity, so 50,000 bytes is the longest accepted.
    EXPECT_EQ(like("x", QByteArray(49999, '%') + "x", false), 1);
    try {
        like("x", QByteArray(50001, 'x'), false);
        ADD_FAILURE() << "no error";
    } catch (const sql::Error& e) {
        EXPECT_TRUE(e.message().contains("pattern too complex")) << e.message().toStdString();
    }
}
