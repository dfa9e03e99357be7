#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/zip/zip.h"
#include "records/backup_archive.h"
#include "tests/support/archives.h"
#include "tests/support/fifo.h"
#include "tests/support/qt_print.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/termination.h"

namespace {

// The message of the errors::Error that restoring archive into folder ends with; "" for none.
QString restoreError(const QString& archive, const QString& folder) {
    try {
        backup::extractBackupArchive(archive, folder);
    } catch (const errors::Error& e) {
        return e.message();
    }
    return {};
}

QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : bytes) c = static_cast<char>(generator.bounded(256));
    return bytes;
}

void execute(sqlite3* db, const char* statements) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
}

// The first column of every row of statement on the database file, or the engine's error.
QStringList query(const QString& file, const char* statement) {
    sqlite3* db = nullptr;
    QStringList rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr) == SQLITE_OK) {
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (rc != SQLITE_DONE) rows << "error: " + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        rows << "error: " + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// A database of 300 records of one title, in pages of 4096 bytes.
void makeRecords(const QString& file, const char* title) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    execute(db,
            "PRAGMA page_size = 4096; CREATE TABLE tblTags (ID INTEGER PRIMARY KEY, Title TEXT, "
            "AllKeys BLOB)");
    const QByteArray insert =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 300) INSERT INTO tblTags (Title, AllKeys) SELECT '" +
        QByteArray(title) + "', zeroblob(200) FROM n";
    execute(db, insert.constData());
    sqlite3_close(db);
}

const QStringList kJournalEndings = {"-journal", "-wal", "-shm"};

// The files beside a database that hold unfinished work on it, by name.
QStringList journalsOf(const QString& database) {
    QStringList found;
    for (const QString& ending : kJournalEndings)
        if (QFileInfo::exists(database + ending)) found << QFileInfo(database + ending).fileName();
    return found;
}

// What a writer of database killed in the middle leaves: the file part-way through a
// transaction beside a hot rollback journal, or committed records only in the write-ahead log.
void leaveAsAKilledWriterWould(const QString& database, bool writeAheadLog) {
    for (const QString& name : QStringList{""} + kJournalEndings) QFile::remove(database + name);
    makeRecords(database, "old");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    if (writeAheadLog)
        execute(db,
                "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; UPDATE tblTags SET "
                "Title = 'in the log'");
    else  // a small page cache: the changed pages go into the file before the commit
        execute(db,
                "PRAGMA cache_size = 10; BEGIN; UPDATE tblTags SET Title = 'changed', AllKeys = "
                "randomblob(900)");
    QMap<QString, QByteArray> left;
    for (const QString& name : QStringList{""} + kJournalEndings)
        if (QFileInfo::exists(database + name)) left[database + name] = readAll(database + name);
    if (!writeAheadLog) execute(db, "ROLLBACK");
    sqlite3_close(db);
    for (auto it = left.begin(); it != left.end(); ++it) writeFile(it.key(), it.value());
}

// Makes a folder's (or a link's own) time of change a day ago.
void age(const QString& path) {
    const struct timespec times[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// Points the system's temporary folder at folder while it lives.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const QString& folder) : m_saved(qgetenv("TMPDIR")) {
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderAt() { qputenv("TMPDIR", m_saved); }

private:
    QByteArray m_saved;
};

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // The program folder, with a trailing separator as the program has it.
    QString program() const { return root.path() + "/Pixolet/"; }
    QString archive() const { return root.path() + "/Backups/Backup.zip"; }
    void make(const QStringList& files) {
        for (const QString& f : files) writeFile(program() + f, "content of " + f.toUtf8());
        QDir().mkpath(root.path() + "/Backups");
    }
    QTemporaryDir root;
};

const QStringList kAllFixed = {"SpellIni.ini", "en_US.dic",     "en_US.aff",
                               "User.dic",     "GettyDict.txt", "GettyBlackList.txt"};

TEST_F(BackupTest, EntriesInTheOrderOfTheTableAndOnlyThoseThatExist) {
    struct Case {
        const char* name;
        QStringList files;
        QStringList entries;
    } cases[] = {
        {"no DB folder",
         kAllFixed + QStringList{"b.db", "A.db", "notes.txt", "x.db-journal", "Other/c.db"},
         kAllFixed + QStringList{"A.db", "b.db"}},
        {"fixed files partly missing, databases below DB",
         {"en_US.aff", "SpellIni.ini", "DB/KeywordsDB.db", "DB/a.db", "DB/readme.txt",
          "DB/Archive/2019.db", "DB/Archive/Deep/x.DB", "DB/Zeta/z.db", "TempReopenDB.db"},
         {"SpellIni.ini", "en_US.aff", "TempReopenDB.db", "DB/a.db", "DB/KeywordsDB.db",
          "DB/Archive/2019.db", "DB/Archive/Deep/x.DB", "DB/Zeta/z.db"}},
        {"nothing to back up", {"readme.txt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(program()).removeRecursively();
        make(c.files);
        backup::BackupSnapshot(program()).write(archive());
        EXPECT_EQ(entryNames(archive()), c.entries);
        // Every entry holds its file, deflated.
        zipfile::Reader reader(archive());
        for (qint64 i = 0; i < reader.count(); ++i) {
            const zipfile::Entry entry = reader.entry(i);
            EXPECT_EQ(entry.size, QFileInfo(program() + entry.name).size())
                << entry.name.toStdString();
        }
        EXPECT_EQ(QDir(root.path() + "/Backups").entryList(QDir::Files), QStringList{"Backup.zip"});
    }
}

// The archive as other tools read it: names, deflate (method 8) and the UTF-8 flag (bit 11)
// on a name that is not ASCII.
TEST_F(BackupTest, OtherToolsReadTheEntriesAndTheirFlags) {
    make({"SpellIni.ini", "User.dic", "DB/KeywordsDB.db", "DB/Fotos München.db"});
    backup::BackupSnapshot(program()).write(archive());
    const QString expected =
        "SpellIni.ini 8 0\nUser.dic 8 0\nDB/Fotos München.db 8 1\n"
        "DB/KeywordsDB.db 8 0\n";
    if (const QString python = QStandardPaths::findExecutable("python3"); !python.isEmpty()) {
        QProcess p;
        p.start(python, {"-c",
                         "import sys, zipfile\n"
                         "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                         "    sys.stdout.buffer.write(('%s %d %d\\n' % (i.filename, "
                         "i.compress_type, (i.flag_bits >> 11) & 1)).encode('utf-8'))\n",
                         archive()});
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), expected)
            << p.readAllStandardError().toStdString();
    } else if (const QString unzip = QStandardPaths::findExecutable("unzip"); !unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {"-Z1", archive()});
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
                  "SpellIni.ini\nUser.dic\nDB/Fotos München.db\nDB/KeywordsDB.db\n");
    } else {
        GTEST_SKIP() << "neither python3 nor unzip is installed";
    }
}

TEST_F(BackupTest, AnExistingArchiveIsReplacedAndKeptWhenTheBackupFails) {
    make({"SpellIni.ini", "DB/KeywordsDB.db"});
    writeFile(archive(), "the archive that stood here");
    ASSERT_EQ(::chmod(QFile::encodeName(archive()).constData(), 0644), 0);
    backup::BackupSnapshot(program()).write(archive());
    EXPECT_EQ(entryNames(archive()), (QStringList{"SpellIni.ini", "DB/KeywordsDB.db"}));
    // It holds the settings file with the API key: readable by its owner only.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(archive()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QByteArray good = readAll(archive());

    // A database the disk cannot take: the write fails part-way (a file-size limit refuses it
    // as a full disk would, also for root).
    writeFile(program() + "DB/Big.db", randomBytes(1 << 20));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        backup::BackupSnapshot(program()).write(archive());
    } catch (const errors::Error& e) {
        message = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.startsWith("Unable to write to " + archive())) << message.toStdString();
    EXPECT_EQ(readAll(archive()), good);
    EXPECT_EQ(QDir(root.path() + "/Backups").entryList(QDir::Files), QStringList{"Backup.zip"});

    // A folder that does not exist.
    EXPECT_THROW(backup::BackupSnapshot(program()).write(root.path() + "/none/Backup.zip"),
                 errors::Error);
}

// A database whose pages do not hold together ends the backup before anything is written:
// the archive that stood there stays, and no copy is left in the temporary folder.
TEST_F(BackupTest, ADamagedDatabaseEndsTheBackupAndTheOldArchiveStays) {
    make({"SpellIni.ini"});
    const QString database = program() + "DB/Old.db";
    QDir().mkpath(program() + "DB");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 4096; CREATE TABLE tblTags (ID INTEGER PRIMARY KEY, "
                           "AllKeys BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                           "1 FROM n WHERE i < 300) INSERT INTO tblTags (AllKeys) SELECT "
                           "zeroblob(200) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The header of the table's root page (page 2) overwritten.
    QByteArray bytes = readAll(database);
    ASSERT_GT(bytes.size(), 2 * 4096);
    for (int i = 4096; i < 4096 + 12; ++i) bytes[i] = '\x7f';
    writeFile(database, bytes);
    writeFile(archive(), "the archive that stood here");

    const QString temporary = root.path() + "/tmp";
    QDir().mkpath(temporary);
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toUtf8());
    QString message;
    try {
        backup::BackupSnapshot(program()).write(archive());
    } catch (const errors::Error& e) {
        message = e.message();
    }
    qputenv("TMPDIR", tmpdir);
    // The engine's first finding in brackets.
    EXPECT_TRUE(
        message.startsWith(database + " could not be copied: the database is damaged (Page 2"))
        << message.toStdString();
    EXPECT_EQ(readAll(archive()), "the archive that stood here");
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

TEST_F(BackupTest, RestorePutsEveryFileBackAtItsPlace) {
    make({"SpellIni.ini", "User.dic", "Beside.db", "DB/KeywordsDB.db", "DB/Archive/2019.db"});
    writeFile(program() + "DB/KeywordsDB.db", randomBytes(300000));
    backup::BackupSnapshot(program()).write(archive());
    const QByteArray database = readAll(program() + "DB/KeywordsDB.db");

    // Into a folder that has only an older settings file: the subfolders are made.
    const QString other = root.path() + "/Other/";
    writeFile(other + "SpellIni.ini", "older");
    const backup::RestoreResult result = backup::extractBackupArchive(archive(), other);
    EXPECT_EQ(result.extracted, 5);
    EXPECT_EQ(result.refused, 0);
    EXPECT_EQ(filesBelow(other), filesBelow(program()));
    EXPECT_EQ(readAll(other + "SpellIni.ini"), "content of SpellIni.ini");
    EXPECT_EQ(readAll(other + "DB/Archive/2019.db"), "content of DB/Archive/2019.db");
    EXPECT_EQ(readAll(other + "DB/KeywordsDB.db"), database);
}

// The user's own copies beside the archive and beside the restored files are no leftovers of
// the program's and stay.
TEST_F(BackupTest, CopiesOfTheUsersBesideTheArchiveAndTheRestoredFilesStay) {
    make({"SpellIni.ini", "DB/KeywordsDB.db"});
    const QStringList beside{"Backups/Backup.zip.backup", "Backups/Backup.zip.241204",
                             "Pixolet/DB/KeywordsDB.db.backup", "Pixolet/DB/KeywordsDB.db.before",
                             "Pixolet/SpellIni.ini.backup"};
    for (const QString& name : beside) writeFile(root.path() + '/' + name, "the user's copy");
    backup::BackupSnapshot(program()).write(archive());
    backup::extractBackupArchive(archive(), program());
    for (const QString& name : beside)
        EXPECT_EQ(readAll(root.path() + '/' + name), "the user's copy") << name.toStdString();
    EXPECT_EQ(filesBelow(root.path()).size(), beside.size() + 3);
}

// Archives written on Windows, and those of some other tools, hold "\" between the parts of a
// name.
TEST_F(BackupTest, RestoreTakesBackslashesAsSeparators) {
    make({});
    writeRawArchive(archive(), {{"SpellIni.ini", "[TextMax]"},
                                {"DB\\Archive\\2019.db", "old records"},
                                {"DB/Mixed\\KeywordsDB.db", "records"},
                                {"DB\\Empty\\", ""}});
    const backup::RestoreResult result = backup::extractBackupArchive(archive(), program());
    EXPECT_EQ(result.extracted, 3);
    EXPECT_EQ(filesBelow(program()),
              (QStringList{"DB/Archive/2019.db", "DB/Mixed/KeywordsDB.db", "SpellIni.ini"}));
    EXPECT_EQ(readAll(program() + "DB/Archive/2019.db"), "old records");
    EXPECT_TRUE(QFileInfo(program() + "DB/Empty").isDir());
}

// Nothing of a hostile archive lands outside the program folder; the rest is extracted and
// the refused entries are counted. The open placeholder is never replaced.
TEST_F(BackupTest, RestoreRefusesEntriesThatLeaveTheProgramFolder) {
    make({"TempReopenDB.db"});
    const QString outside = root.path() + "/outside";
    QDir().mkpath(outside);
    writeRawArchive(archive(), {{"../evil.db", "x"},
                                {"DB/../../evil.db", "x"},
                                {"..\\evil.db", "x"},
                                {QFile::encodeName(outside) + "/absolute.db", "x"},
                                {"\\\\server\\share\\unc.db", "x"},
                                {"C:\\evil.db", "x"},
                                {"c:evil.db", "x"},
                                {"link.db", outside.toUtf8(), S_IFLNK | 0777},
                                {"fifo.db", "", S_IFIFO | 0644},
                                {"TempReopenDB.db", "an old placeholder"},
                                {"./SpellIni.ini", "settings"},
                                {"DB/ok..db", "dots are fine"},
                                {"link.db/inside.db", "a folder now"}});
    const backup::RestoreResult result = backup::extractBackupArchive(archive(), program());
    EXPECT_EQ(result.refused, 10);
    EXPECT_EQ(result.extracted, 2);
    EXPECT_EQ(filesBelow(root.path()),
              (QStringList{"Backups/Backup.zip", "Pixolet/DB/ok..db", "Pixolet/SpellIni.ini",
                           "Pixolet/TempReopenDB.db"}));
    EXPECT_FALSE(QFileInfo::exists(program() + "link.db"));
    EXPECT_EQ(readAll(program() + "TempReopenDB.db"), "content of TempReopenDB.db");
    EXPECT_EQ(backup::extractionCompletedMessage(result),
              "Extraction completed successfully!\r10 entries of the archive were not extracted: "
              "a restore puts back only the settings, the dictionaries, the Getty word lists and "
              "the databases of the program folder.\rPlease choose database you want to open...");
}

// A restore that replaces a database takes the journals of the file it replaces with it: a
// hot rollback journal (a writer killed in the middle of a transaction) or a write-ahead log
// would otherwise be played into the restored file the next time it is opened. Where the
// database is not replaced (its entry is damaged), the old file keeps them, and SQLite still
// finishes the old file's work with them.
TEST_F(BackupTest, ARestoredDatabaseTakesTheJournalsOfTheOldFileWithIt) {
    make({});
    const QString database = program() + "DB/Other.db";
    const QString archived = root.path() + "/archived.db";
    makeRecords(archived, "archived");
    writeRawArchive(archive(), {{"DB/Other.db", readAll(archived)}});
    const QString damaged = root.path() + "/Backups/damaged.zip";
    QByteArray bytes = readAll(archive());
    const qsizetype data = bytes.indexOf("DB/Other.db") + 40;
    for (qsizetype i = data; i < data + 200; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    writeFile(damaged, bytes);

    for (const bool writeAheadLog : {false, true}) {
        SCOPED_TRACE(writeAheadLog ? "a write-ahead log" : "a hot rollback journal");
        leaveAsAKilledWriterWould(database, writeAheadLog);
        const QStringList journals = journalsOf(database);
        ASSERT_FALSE(journals.isEmpty());

        EXPECT_TRUE(restoreError(damaged, program()).startsWith("Unable to extract"));
        EXPECT_EQ(journalsOf(database), journals);

        const backup::RestoreResult result = backup::extractBackupArchive(archive(), program());
        EXPECT_EQ(result.extracted, 1);
        EXPECT_EQ(filesBelow(program() + "DB"), QStringList{"Other.db"});
        EXPECT_EQ(readAll(database), readAll(archived));
        EXPECT_EQ(query(database, "PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_EQ(query(database, "SELECT DISTINCT Title FROM tblTags"), QStringList{"archived"});
    }
    // The old file with its journal, as the damaged archive left it, still reads whole.
    leaveAsAKilledWriterWould(database, false);
    restoreError(damaged, program());
    EXPECT_EQ(query(database, "SELECT DISTINCT Title FROM tblTags"), QStringList{"old"});
}

// A database that another program has open, idle, reading or writing, is not replaced: that
// program's later writes would go into the replaced file and be lost. The restore then
// replaces nothing, so that the files of one backup come back together, and names it.
TEST_F(BackupTest, ARestoreReplacesNothingWhileAnotherProgramHasADatabaseOpen) {
    make({"SpellIni.ini"});
    makeRecords(program() + "DB/KeywordsDB.db", "archived");
    makeRecords(program() + "DB/Other.db", "archived");
    backup::BackupSnapshot(program()).write(archive());
    writeFile(program() + "SpellIni.ini", "changed since");
    const QString other = program() + "DB/Other.db";
    const struct {
        const char* what;
        const char* statements;
    } holds[] = {{"an idle connection", "SELECT 1"},
                 {"a read under way", "BEGIN; SELECT count(*) FROM tblTags"},
                 {"a write under way", "BEGIN IMMEDIATE"}};
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.what);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
        execute(db, hold.statements);
        EXPECT_EQ(restoreError(archive(), program()),
                  "Nothing was restored: DB/Other.db is in use by another program. Close it "
                  "there and restore again.");
        EXPECT_EQ(readAll(program() + "SpellIni.ini"), "changed since");
        sqlite3_close(db);
    }
    EXPECT_EQ(restoreError(archive(), program()), "");
    EXPECT_EQ(readAll(program() + "SpellIni.ini"), "content of SpellIni.ini");
}

// A backup reads regular files only, each one asked of its open descriptor and opened without
// waiting: a link to a device or to a pipe, a pipe, a link that leads nowhere and a database
// whose journal is a pipe are left out and named, and the backup ends. Below "DB" no folder is
// walked twice (a link back up, also to the program folder), and a link to a folder or a file
// outside the program folder is not followed, while one into the program folder is.
TEST_F(BackupTest, ABackupReadsRegularFilesOnlyAndStaysInTheProgramFolder) {
    make({"SpellIni.ini", "main.db", "Kept/k.db", "DB/Sub/x.db"});
    makeRecords(program() + "DB/KeywordsDB.db", "records");
    makeRecords(program() + "DB/journalled.db", "records");
    const QString outside = root.path() + "/outside";
    writeFile(outside + "/escaped.db", "not the program's");
    const QStringList fifos{outside + "/fifo", program() + "DB/fifo.db",
                            program() + "DB/journalled.db-journal"};
    for (const QString& fifo : fifos) ASSERT_TRUE(makeFifo(fifo));
    const struct {
        const char* link;
        QString to;
    } links[] = {{"User.dic", "/dev/zero"},
                 {"DB/rand.db", "/dev/urandom"},
                 {"DB/pipe.db", outside + "/fifo"},
                 {"DB/gone.db", outside + "/missing.db"},
                 {"DB/root", "/"},
                 {"DB/Outside", outside},
                 {"DB/Sub/loop", ".."},
                 {"DB/Sub/up", "../.."},
                 {"DB/Kept", "../Kept"},
                 {"DB/inside.db", "../Kept/k.db"},
                 {"DB/procfile.db", "/proc/self/environ"},
                 {"DB/escaped.db", outside + "/escaped.db"}};
    for (const auto& l : links)
        ASSERT_EQ(::symlink(QFile::encodeName(l.to).constData(),
                            QFile::encodeName(program() + l.link).constData()),
                  0)
            << l.link;

    // Should a device be read without end, a file-size limit ends the write.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = 64 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    QString error;
    std::vector<backup::LeftOut> leftOut;
    const bool finished = finishesWithoutWaitingOn(fifos, [&] {
        try {
            const backup::BackupSnapshot snapshot(program());
            leftOut = snapshot.leftOut();
            snapshot.write(archive());
        } catch (const errors::Error& e) {
            error = e.message();
        }
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_TRUE(finished);
    EXPECT_EQ(error, "");
    EXPECT_EQ(entryNames(archive()),
              (QStringList{"SpellIni.ini", "main.db", "DB/inside.db", "DB/KeywordsDB.db",
                           "DB/Kept/k.db", "DB/Sub/x.db"}));
    const QString outsideLink = "A link to a folder outside the program folder";
    const QString outsideFile = "A link to a file outside the program folder";
    const QString notRegular = "Not a regular file";
    std::vector<std::pair<QString, QString>> named;
    for (const backup::LeftOut& l : leftOut) named.emplace_back(l.name, l.why);
    EXPECT_EQ(named, (std::vector<std::pair<QString, QString>>{
                         {"DB/escaped.db", outsideFile},
                         {"DB/fifo.db", notRegular},
                         {"DB/gone.db", "No such file or directory"},
                         {"DB/journalled.db",
                          "journalled.db-journal beside it is not a regular "
                          "file"},
                         {"DB/Outside", outsideLink},
                         {"DB/pipe.db", notRegular},
                         {"DB/procfile.db", outsideFile},
                         {"DB/rand.db", notRegular},
                         {"DB/root", outsideLink},
                         {"User.dic", notRegular}}));
    EXPECT_EQ(backup::backupCompletedMessage(leftOut).section('\r', 0, 3),
              "Backup completed!\rLeft out of the archive:\rDB/escaped.db: " + outsideFile +
                  "\rDB/fifo.db: Not a regular file");
}

// Names from older systems that are not UTF-8 cannot be archived under a name of their own;
// the backup names them as left out instead of passing over them.
TEST_F(BackupTest, NamesThatAreNotUtf8AreNamedAsLeftOut) {
    make({"SpellIni.ini", "DB/KeywordsDB.db", "DB/Sub/x.db"});
    const QByteArray db = QFile::encodeName(program() + "DB/");
    // Qt's removal of the temporary folder passes over these names as well.
    struct RemoveByBytes {
        QList<QByteArray> files, folders;
        ~RemoveByBytes() {
            for (const QByteArray& f : files) ::unlink(f.constData());
            for (const QByteArray& f : folders) ::rmdir(f.constData());
        }
    } made{{db + "caf\xe9.db", QFile::encodeName(program()) + "m\xfcll.db",
            QFile::encodeName(program()) + "notes\xe9.txt"},
           {db + "Sub/\xc0rchiv"}};
    for (const QByteArray& name : made.files) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(made.folders[0].constData(), 0700), 0);

    const backup::BackupSnapshot snapshot(program());
    snapshot.write(archive());

    EXPECT_EQ(entryNames(archive()),
              (QStringList{"SpellIni.ini", "DB/KeywordsDB.db", "DB/Sub/x.db"}));
    const QString why = "A name that is not UTF-8";
    std::vector<std::pair<QString, QString>> named;
    for (const backup::LeftOut& l : snapshot.leftOut()) named.emplace_back(l.name, l.why);
    EXPECT_EQ(named, (std::vector<std::pair<QString, QString>>{
                         {QString::fromUtf8("DB/caf\u00e9.db"), why},
                         {QString::fromUtf8("DB/Sub/\u00c0rchiv"), why},
                         {QString::fromUtf8("m\u00fcll.db"), why}}));
    EXPECT_EQ(
        backup::backupCompletedMessage(snapshot.leftOut()).section('\r', 0, 2),
        QString::fromUtf8("Backup completed!\rLeft out of the archive:\rDB/caf\u00e9.db: ") + why);
}

// An open file goes into the archive with the size it had when it was checked, also when it
// grew since, and an empty one as an empty entry: a file of the system's that says it is empty
// (as under /proc) is not read to its end.
TEST_F(BackupTest, AnOpenFileIsArchivedWithTheSizeItWasCheckedAt) {
    make({"grown.txt"});
    QFile file(program() + "grown.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    {
        zipfile::Writer writer(archive());
        writer.addOpenFile(file, 0, file.fileName(), "empty");
        writer.addOpenFile(file, 7, file.fileName(), "seven");
        writer.commit();
    }
    EXPECT_EQ(entryData(archive(), "empty"), "");
    EXPECT_EQ(entryData(archive(), "seven"), "content");
}

TEST(BackupMessage, NamesWhatTheBackupLeftOut) {
    EXPECT_EQ(backup::backupCompletedMessage({}), "Backup completed!");
    std::vector<backup::LeftOut> many;
    for (int i = 0; i < 12; ++i) many.push_back({QStringLiteral("DB/%1.db").arg(i), "why"});
    const QStringList lines = backup::backupCompletedMessage(many).split('\r');
    EXPECT_EQ(lines.size(), 2 + 10 + 1);
    EXPECT_EQ(lines.value(2), "DB/0.db: why");
    EXPECT_EQ(lines.value(11), "DB/9.db: why");
    EXPECT_EQ(lines.last(), "and 2 more");
}

// The copies that killed backups left in the temporary folder: the next backup removes the
// user's own that are older than an hour. A folder that another run holds, a younger one, a
// link, another user's folder and whatever else begins with the name stay.
TEST_F(BackupTest, TheNextBackupRemovesTheCopiesThatKilledBackupsLeft) {
    make({"SpellIni.ini"});
    makeRecords(program() + "DB/KeywordsDB.db", "records");
    const QString temporary = root.path() + "/tmp";
    const TemporaryFolderAt tmpdir(temporary);
    const auto copies = [&](const QString& name) {
        const QString folder = temporary + '/' + name;
        writeFile(folder + "/1", "a copy");
        writeFile(folder + "/2-KeywordsDB.db", "a copy of an older run");
        return folder;
    };
    const QString elsewhere = root.path() + "/elsewhere";
    writeFile(elsewhere + "/own.db", "the user's");
    const QStringList stay{"Pixolet-backup-New123",  "Pixolet-backup-Held12",
                           "Pixolet-backup-Link12",  "Pixolet-backup-notes",
                           "Pixolet-backup-Old1234", "Pixolet-backup-File12"};
    age(copies("Pixolet-backup-Old123"));
    age(copies("Pixolet-backup-aB9xY2"));
    copies("Pixolet-backup-New123");
    age(copies("Pixolet-backup-Held12"));
    age(copies("Pixolet-backup-notes"));
    age(copies("Pixolet-backup-Old1234"));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(temporary + "/Pixolet-backup-Link12").constData()),
              0);
    age(temporary + "/Pixolet-backup-Link12");
    writeOldFile(temporary + "/Pixolet-backup-File12", "a file");
    QStringList expected = stay;
    if (::geteuid() == 0) {  // only root can give a folder away
        const QString theirs = copies("Pixolet-backup-Their1");
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        age(theirs);
        expected << "Pixolet-backup-Their1";
    }
    // Another run's backup under way holds its folder.
    const int held = ::open(QFile::encodeName(temporary + "/Pixolet-backup-Held12").constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    backup::BackupSnapshot(program()).write(archive());
    ::close(held);
    EXPECT_EQ(entryNames(archive()), (QStringList{"SpellIni.ini", "DB/KeywordsDB.db"}));
    QStringList left = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                 QDir::Hidden | QDir::System);
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readAll(elsewhere + "/own.db"), "the user's");
    EXPECT_EQ(readAll(temporary + "/Pixolet-backup-Held12/1"), "a copy");
}

// A backup ended by SIGTERM takes its copies and its half-written archive with it: the program
// block has termination signals remove them. A copy of this process (fork) that holds both
// gets the signal.
TEST_F(BackupTest, ABackupEndedBySigtermTakesItsCopiesAndItsUnfinishedArchiveWithIt) {
    make({"SpellIni.ini"});
    makeRecords(program() + "DB/KeywordsDB.db", "records");
    const QString temporary = root.path() + "/tmp";
    const TemporaryFolderAt tmpdir(temporary);
    writeFile(archive(), "the archive that stood here");
    const ProgramsTerminationHandling handling;

    const backup::BackupSnapshot snapshot(program());
    zipfile::Writer writing(archive(), files::Access::OwnerOnly);
    ASSERT_EQ(filesBelow(temporary).size(), 1);
    ASSERT_EQ(QDir(root.path() + "/Backups").entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(signalThatEndedACopy(SIGTERM), SIGTERM);
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QDir(root.path() + "/Backups").entryList(QDir::Files | QDir::Hidden),
              QStringList{"Backup.zip"});
    EXPECT_EQ(readAll(archive()), "the archive that stood here");
}

// Names up to the file system's limit of 255 bytes: archives of 229 bytes and more (libzip
// writes a temporary file of its own beside ours) and a database of a long name, backed up and
// restored.
TEST_F(BackupTest, LongNamesOfArchivesAndDatabases) {
    // SQLite reads a database of such a name, but cannot make its journal beside it.
    const QString database = "DB/" + QString(251, 'd') + ".db";
    make({"SpellIni.ini"});
    makeRecords(program() + "DB/short.db", "records");
    ASSERT_TRUE(QFile::rename(program() + "DB/short.db", program() + database));
    for (const int length : {229, 240, 255}) {
        SCOPED_TRACE(length);
        const QString zip = root.path() + "/Backups/" + QString(length - 4, 'z') + ".zip";
        QString error;
        try {
            backup::BackupSnapshot(program()).write(zip);
        } catch (const errors::Error& e) {
            error = e.message();
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(entryNames(zip), (QStringList{"SpellIni.ini", database}));
        EXPECT_EQ(QDir(root.path() + "/Backups").entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(zip).fileName()});
        const QString other = root.path() + "/Other/";
        EXPECT_EQ(restoreError(zip, other), "");
        EXPECT_EQ(query(other + database, "SELECT count(*) FROM tblTags"), QStringList{"300"});
        QDir(other).removeRecursively();
        QFile::remove(zip);
    }
}

// A backup holds the six fixed files and the databases beside the program and below "DB":
// a restore writes nothing else, neither a program nor a journal beside a database.
TEST_F(BackupTest, RestorePutsBackOnlyTheKindsOfFilesABackupHolds) {
    make({"Pixolet", "DB/KeywordsDB.db"});
    writeRawArchive(archive(), {{"Pixolet", "#!/bin/sh\necho planted\n", S_IFREG | 0755},
                                {"run.sh", "#!/bin/sh\n", S_IFREG | 0755},
                                {"Help/", ""},
                                {"Help/index.html", "<p>planted</p>"},
                                {"KeywordsDB.db-journal", "journal"},
                                {"DB/KeywordsDB.db-journal", "journal"},
                                {"Other/c.db", "not a backup's place"},
                                {"spellini.ini", "not the settings file"},
                                {"en_US.dic.bak", "x"},
                                {"SpellIni.ini", "settings"},
                                {"en_US.dic", "words"},
                                {"en_US.aff", "affixes"},
                                {"User.dic", "own words"},
                                {"GettyDict.txt", "kid->child"},
                                {"GettyBlackList.txt", "cute"},
                                {"A.DB", "beside"},
                                {"DB\\KeywordsDB.db", "records"},
                                {"DB/Old/", ""},
                                {"DB/Archive/2019.db", "old records"}});
    const backup::RestoreResult result = backup::extractBackupArchive(archive(), program());
    EXPECT_EQ(result.refused, 9);
    EXPECT_EQ(result.extracted, 9);
    EXPECT_EQ(filesBelow(program()),
              (QStringList{"A.DB", "DB/Archive/2019.db", "DB/KeywordsDB.db", "GettyBlackList.txt",
                           "GettyDict.txt", "Pixolet", "SpellIni.ini", "User.dic", "en_US.aff",
                           "en_US.dic"}));
    EXPECT_EQ(readAll(program() + "Pixolet"), "content of Pixolet");
    EXPECT_EQ(readAll(program() + "DB/KeywordsDB.db"), "records");
    EXPECT_TRUE(QFileInfo(program() + "DB/Old").isDir());
    EXPECT_FALSE(QFileInfo::exists(program() + "Help"));
}

// The settings file holds the API key: a restore leaves it to its owner, whatever the umask
// and whatever the file it replaces allowed.
TEST_F(BackupTest, TheRestoredSettingsFileIsReadableByItsOwnerOnly) {
    make({});
    writeRawArchive(archive(), {{"SpellIni.ini", "[AISettings]\r\nGeminiKey=AIza-secret\r\n"},
                                {"User.dic", "words"}});
    const mode_t savedMask = ::umask(0);
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "over a file readable by all" : "without a settings file");
        QFile::remove(program() + "SpellIni.ini");
        if (before) {
            writeFile(program() + "SpellIni.ini", "old");
            ::chmod(QFile::encodeName(program() + "SpellIni.ini").constData(), 0644);
        }
        backup::extractBackupArchive(archive(), program());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(program() + "SpellIni.ini").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(QFile::encodeName(program() + "User.dic").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
    ::umask(savedMask);
}

TEST(BackupMessage, SaysHowManyEntriesWereRefused) {
    EXPECT_EQ(backup::extractionCompletedMessage({3, 0}),
              "Extraction completed successfully!\rPlease choose database you want to open...");
    EXPECT_EQ(backup::extractionCompletedMessage({3, 1}),
              "Extraction completed successfully!\r1 entry of the archive was not extracted: a "
              "restore puts back only the settings, the dictionaries, the Getty word lists and "
              "the databases of the program folder.\rPlease choose database you want to open...");
}

TEST(ZipPaths, RelativePathOfAnEntryName) {
    struct Case {
        const char* name;
        const char* relative;
    } cases[] = {{"DB/KeywordsDB.db", "DB/KeywordsDB.db"},
                 {"DB\\Sub\\a.db", "DB/Sub/a.db"},
                 {"./a//b/./c", "a/b/c"},
                 {"a/", "a"},
                 {"..", ""},
                 {"a/../b", ""},
                 {"/etc/passwd", ""},
                 {"\\x", ""},
                 {"C:\\x", ""},
                 {"C:", ""},
                 {"./d:x", ""},
                 {"dir/C:x", "dir/C:x"},
                 {"", ""},
                 {"./", ""},
                 {"..a/b..", "..a/b.."}};
    for (const Case& c : cases)
        EXPECT_EQ(zipfile::relativePath(QString::fromUtf8(c.name)), QString::fromUtf8(c.relative))
            << c.name;
}

// Offsets of the uncompressed-size field in the first local header and the central header.
void setStatedSize(QByteArray& zip, quint32 size) {
    const qsizetype local = zip.indexOf("PK\x03\x04");
    const qsizetype central = zip.indexOf("PK\x01\x02");
    ASSERT_EQ(local, 0);
    ASSERT_GT(central, 0);
    for (const qsizetype at : {local + 22, central + 24})
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(size >> (8 * i));
}

TEST_F(BackupTest, ADamagedArchiveStopsAtTheEntryAndReplacesNothingWithPartOfIt) {
    make({"SpellIni.ini", "second.db", "User.dic"});
    writeFile(program() + "second.db", QByteArray(200000, 's') + randomBytes(100000));
    writeRawArchive(archive(), {{"SpellIni.ini", "new first"},
                                {"second.db", readAll(program() + "second.db")},
                                {"User.dic", "new third"}});
    const QString target = root.path() + "/Target/";
    for (const char* name : {"SpellIni.ini", "second.db", "User.dic"})
        writeFile(target + name, "old");

    // Flipped bytes inside the second entry's data.
    QByteArray bytes = readAll(archive());
    const qsizetype second = bytes.indexOf("second.db");
    for (qsizetype i = second + 5000; i < second + 5100; ++i) bytes[i] = ~bytes[i];
    writeFile(archive(), bytes);
    const QString message = restoreError(archive(), target);
    EXPECT_TRUE(message.startsWith("Unable to extract \"second.db\" from "))
        << message.toStdString();
    EXPECT_EQ(readAll(target + "SpellIni.ini"), "new first");
    EXPECT_EQ(readAll(target + "second.db"), "old");
    EXPECT_EQ(readAll(target + "User.dic"), "old");
    EXPECT_EQ(filesBelow(target), (QStringList{"SpellIni.ini", "User.dic", "second.db"}));

    // Cut in half: no directory to read, nothing extracted.
    writeFile(archive(), bytes.left(bytes.size() / 2));
    const QString cut = restoreError(archive(), target);
    EXPECT_TRUE(cut.startsWith("Unable to read " + archive())) << cut.toStdString();
    EXPECT_EQ(readAll(target + "User.dic"), "old");
}

// An entry whose data inflates beyond the size it states stops as soon as it does.
TEST_F(BackupTest, AnEntryThatExpandsBeyondItsStatedSizeIsRefused) {
    make({});
    writeRawArchive(archive(), {{"bomb.db", QByteArray(4 << 20, '\0')}});
    QByteArray bytes = readAll(archive());
    setStatedSize(bytes, 1000);
    writeFile(archive(), bytes);
    const QString message = restoreError(archive(), program());
    EXPECT_TRUE(message.contains("longer than the 1000 bytes it states")) << message.toStdString();
    EXPECT_EQ(filesBelow(program()), QStringList{});
}

// On a small disk an entry that states more than is free is refused before anything is
// written, and what came before it stays.
TEST_F(BackupTest, AnEntryLargerThanTheFreeDiskSpaceIsRefused) {
    SmallTmpfs disk;
    if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs: " << disk.why().toStdString();
    make({});
    writeRawArchive(archive(),
                    {{"SpellIni.ini", "settings"}, {"DB/bomb.db", QByteArray(8 << 20, '\0')}});
    const QString folder = disk.path() + "/";
    const QString message = restoreError(archive(), folder);
    EXPECT_TRUE(message.contains("it needs 8388608 bytes, but the disk has only"))
        << message.toStdString();
    EXPECT_EQ(filesBelow(folder), QStringList{"SpellIni.ini"});
}

}  // namespace
