#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/files/termination.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"
#include "tests/support/termination.h"
#include "tests/support/thrown.h"

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class AtomicFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("SpellIni.ini"); }
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(AtomicFileTest, WritesReplacesAndLeavesNoTemporaryFile) {
    files::writeAtomically(file(), "first");
    files::writeAtomically(file(), "second, longer");
    EXPECT_EQ(readAll(file()), "second, longer");
    EXPECT_EQ(names(), QStringList{"SpellIni.ini"});
    files::writeAtomically(file(), QByteArray());
    EXPECT_EQ(QFileInfo(file()).size(), 0);
}

TEST_F(AtomicFileTest, KeepsTheModeOfTheFileItReplacesAndOwnerOnlyHidesASecret) {
    files::writeAtomically(file(), "a");
    ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0640), 0);
    files::writeAtomically(file(), "b");
    EXPECT_EQ(modeOf(file()), 0640u);
    files::writeAtomically(file(), "key", files::Access::OwnerOnly);
    EXPECT_EQ(modeOf(file()), 0600u);
}

TEST_F(AtomicFileTest, AFolderThatRefusesWritesKeepsTheOldFileAndSaysWhy) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    files::writeAtomically(file(), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    try {
        files::writeAtomically(file(), "new");
        ADD_FAILURE() << "no error";
    } catch (const errors::Error& e) {
        EXPECT_TRUE(e.message().startsWith("Unable to write to ")) << e.message().toStdString();
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(readAll(file()), "old");
}

TEST_F(AtomicFileTest, AWriteThatFailsPartWayKeepsTheOldFileWhole) {
    // A file-size limit makes the kernel refuse the write part-way (EFBIG), as a full disk
    // does with ENOSPC, and works for root too.
    files::writeAtomically(file(), "old contents");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        files::writeAtomically(file(), QByteArray(100000, 'x'));
    } catch (const errors::Error& e) {
        threw = true;
        EXPECT_TRUE(e.message().startsWith("Unable to write to ")) << e.message().toStdString();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_TRUE(threw);
    EXPECT_EQ(readAll(file()), "old contents");
    EXPECT_EQ(names(), QStringList{"SpellIni.ini"});
}

// The user's own copies beside a file ("SpellIni.ini.backup", a dated "Backup.zip.241204")
// stay; only what an interrupted write of the program left behind goes, whichever file of the
// folder it was for, libzip's temporary file beside it included.
TEST_F(AtomicFileTest, RemovesOnlyTheProgramsOwnLeftOvers) {
    const QStringList users{"SpellIni.ini.backup",
                            "SpellIni.ini.before",
                            "SpellIni.ini.AbC123",
                            "Backup.zip.241204",
                            "Backup.zip.backup.zzzzzz",
                            "pixolet-tmp-AbC123",
                            "SpellIni.ini.pixolet-tmp-AbC123"};
    const QStringList leftOvers{".SpellIni.ini.pixolet-tmp-AbC123", ".Other.ini.pixolet-tmp-zz99zz",
                                ".Backup.zip.pixolet-tmp-AbC123.Xy12Zz"};
    // A write killed a moment ago left its temporary file unheld: it goes at once. A library's
    // file beside one is not held by the write: a young one may belong to a write under way.
    const QString killedJustNow = ".Other.ini.pixolet-tmp-Now123";
    const QString libraryJustNow = ".Backup.zip.pixolet-tmp-AbC123.Now123";
    for (const QString& name : users + QStringList{killedJustNow, libraryJustNow})
        writeFile(dir.filePath(name), "x");
    for (const QString& name : leftOvers) writeOldFile(dir.filePath(name), "x");
    // A write under way (of another run of the program) holds its temporary file: it stays.
    files::AtomicFile underWay(dir.filePath("Other.ini"));
    files::removeLeftOvers(dir.path());
    files::writeAtomically(file(), "x");
    QStringList expected = users + QStringList{libraryJustNow, "SpellIni.ini",
                                               QFileInfo(underWay.temporaryPath()).fileName()};
    expected.sort();
    QStringList got = names();
    got.sort();
    EXPECT_EQ(got, expected);
}

// Files of the program folder: a link there is the user's own and is written through.
TEST_F(AtomicFileTest, FollowingLinksWritesThroughThemAndRefusesWhatIsNoRegularFile) {
    files::writeAtomically(file(), "old");
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(file(), link));
    files::writeAtomically(link, "through the link", files::Access::Normal, files::Links::Follow);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(file()), "through the link");

    // Root could otherwise rename a file over a device.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString null = dir.filePath("null");
    ASSERT_TRUE(QFile::link("/dev/null", null));
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        QString path;
        const char* reason;
    } refused[] = {{fifo, "it is not a regular file"},
                   {null, "it is not a regular file"},
                   {folder, "Is a directory"}};
    for (const auto& r : refused) {
        try {
            files::writeAtomically(r.path, "x", files::Access::Normal, files::Links::Follow);
            ADD_FAILURE() << "no error for " << r.path.toStdString();
        } catch (const errors::Error& e) {
            EXPECT_EQ(e.message(), "Unable to write to " + r.path + ": " + r.reason);
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(null).symLinkTarget(), "/dev/null");
    QStringList left = names();
    left.sort();
    EXPECT_EQ(left, (QStringList{"SpellIni.ini", "link", "null"}));
}

// Anywhere else a link in a file's place may be someone else's: it is replaced by the file,
// and what it leads to is neither written nor given away by the new file's permissions.
TEST_F(AtomicFileTest, ALinkIsReplacedAndWhatItLeadsToStaysUntouched) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim.txt");
    writeFile(victim, "the victim's own");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    const QString link = dir.filePath("AdobeCSV.csv");
    ASSERT_TRUE(QFile::link(victim, link));
    const QString dangling = dir.filePath("GettyCSV.csv");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("missing"), dangling));
    const QString device = dir.filePath("ShutterCSV.csv");
    ASSERT_TRUE(QFile::link("/dev/null", device));
    for (const QString& path : {link, dangling, device}) {
        SCOPED_TRACE(path.toStdString());
        files::writeAtomically(path, "new", files::Access::OwnerOnly);
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(modeOf(path), 0600u);
    }
    EXPECT_EQ(readAll(victim), "the victim's own");
    EXPECT_EQ(modeOf(victim), 0644u);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"victim.txt"});
}

// A folder in a place others can write to: made for its owner only, refused when someone else
// put a link, a file or a folder of theirs there first.
TEST_F(AtomicFileTest, APrivateFolderIsTheUsersAloneOrRefused) {
    const QString made = dir.filePath("made");
    files::ensurePrivateFolder(made);
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(modeOf(made), 0700u);
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0777), 0);
    files::ensurePrivateFolder(made);  // an own folder open to others is closed again
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_TRUE(files::isOwnFolder(made));

    QTemporaryDir elsewhere;
    const QString link = dir.filePath("link"), file = dir.filePath("file"),
                  theirs = dir.filePath("theirs");
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    writeFile(file, "x");
    struct Case {
        QString path;
        const char* why;
    };
    std::vector<Case> cases{{link, "it is a symbolic link"}, {file, "it is not a folder"}};
    if (::geteuid() == 0) {  // only root can give a folder away
        ASSERT_TRUE(QDir().mkdir(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        cases.push_back({theirs, "it belongs to another user"});
    }
    for (const Case& c : cases) {
        try {
            files::ensurePrivateFolder(c.path);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const errors::Error& e) {
            EXPECT_EQ(e.message(), "Unable to use the folder " + c.path + ": " + c.why);
        }
        EXPECT_FALSE(files::isOwnFolder(c.path)) << c.path.toStdString();
    }
    EXPECT_FALSE(files::isOwnFolder(dir.filePath("missing")));
    EXPECT_EQ(modeOf(elsewhere.path()), 0700u);
}

TEST_F(AtomicFileTest, StreamedWritesReachTheFileOnlyAtCommit) {
    files::writeAtomically(file(), "old");
    {
        files::AtomicFile abandoned(file());
        abandoned.write("half of it");
    }
    EXPECT_EQ(readAll(file()), "old");
    EXPECT_EQ(names(), QStringList{"SpellIni.ini"});

    files::AtomicFile streamed(file());
    streamed.write("new ");
    streamed.write(QByteArray(100000, 'n'));
    EXPECT_EQ(readAll(file()), "old");
    streamed.commit();
    EXPECT_EQ(readAll(file()).size(), 100004);

    // A library that writes by name and renames a file of its own over the temporary one.
    files::AtomicFile byName(file());
    const QString other = dir.filePath("library-output");
    {
        QFile out(other);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("written by a library");
    }
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                       QFile::encodeName(byName.temporaryPath()).constData()),
              0);
    byName.commit();
    EXPECT_EQ(readAll(file()), "written by a library");
    EXPECT_EQ(names(), QStringList{"SpellIni.ini"});
}

TEST_F(AtomicFileTest, ReadsOnlyRegularFiles) {
    files::writeAtomically(file(), "content");
    const QString link = dir.filePath("link"), fifo = dir.filePath("fifo"),
                  zero = dir.filePath("zero");
    ASSERT_TRUE(QFile::link(file(), link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    constexpr qint64 kAny = qint64(1) << 20;
    EXPECT_EQ(files::readRegularFile(file(), kAny).bytes, QByteArray("content"));
    EXPECT_EQ(files::readRegularFile(link, kAny).bytes, QByteArray("content"));
    EXPECT_EQ(files::readRegularFile(link, kAny).failure, files::ReadFailure::None);
    using files::ReadFailure;
    const struct {
        QString path;
        ReadFailure failure;
        const char* why;
    } refused[] = {{fifo, ReadFailure::Unreadable, "Not a regular file"},
                   {zero, ReadFailure::Unreadable, "Not a regular file"},
                   {dir.path(), ReadFailure::Unreadable, "Is a directory"},
                   {dir.filePath("missing"), ReadFailure::Missing, "No such file or directory"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        const files::ReadResult read = files::readRegularFile(c.path, kAny);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(read.why, c.why);
        EXPECT_TRUE(read.bytes.isEmpty());
        EXPECT_EQ(thrownMessage([&] { files::readWholeFile(c.path, kAny); }),
                  "Cannot open file \"" + c.path + "\". " + c.why);
    }
}

// A reader takes no file larger than its limit: a larger one is refused before any of it is
// read, however large it is (a sparse file of 64 GB), and so is one that passes the limit
// while it is read, as a file under /proc whose size the system does not tell. The memory
// the refusals take stays far below the files' sizes.
TEST_F(AtomicFileTest, ReadersTakeNoFileLargerThanTheirLimit) {
    constexpr qint64 kLimit = qint64(1) << 20;
    writeFile(file(), "start");
    growTo(file(), kLimit);
    EXPECT_EQ(files::readRegularFile(file(), kLimit).bytes.size(), kLimit);
    EXPECT_EQ(files::readWholeFile(file(), kLimit).left(6), QByteArray("start", 6));

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const struct {
        qint64 size;
        const char* why;
    } cases[] = {{kLimit + 1, "File too large (1,048,577 bytes; the limit is 1,048,576 bytes)"},
                 // Under a tenth of a megabyte over the limit, sizes are given in bytes.
                 {kLimit + kLimit / 10 - 1,
                  "File too large (1,153,432 bytes; the limit is 1,048,576 bytes)"},
                 {kLimit + kLimit / 10, "File too large (1.1 MB; the limit is 1 MB)"},
                 {10 * kLimit - 1, "File too large (10.0 MB; the limit is 1 MB)"},
                 {10 * kLimit + 1, "File too large (10.1 MB; the limit is 1 MB)"},
                 {100 * kLimit + 1, "File too large (101 MB; the limit is 1 MB)"},
                 {qint64(1) << 36, "File too large (65536 MB; the limit is 1 MB)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        growTo(file(), c.size);
        const files::ReadResult read = files::readRegularFile(file(), kLimit);
        EXPECT_EQ(read.failure, files::ReadFailure::TooLarge);
        EXPECT_EQ(read.why, c.why);
        EXPECT_TRUE(read.bytes.isEmpty());
        EXPECT_EQ(thrownMessage([&] { files::readWholeFile(file(), kLimit); }),
                  "Cannot read file \"" + file() + "\". " + c.why);
        QFile opened;
        QString why;
        EXPECT_EQ(files::openForReading(opened, file(), kLimit, &why),
                  files::ReadFailure::TooLarge);
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(opened.isOpen());
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes

    const QString status = QStringLiteral("/proc/self/status");
    ASSERT_EQ(QFileInfo(status).size(), 0);
    EXPECT_FALSE(files::readWholeFile(status, kLimit).isEmpty());
    const files::ReadResult passed = files::readRegularFile(status, 64);
    EXPECT_EQ(passed.failure, files::ReadFailure::TooLarge);
    EXPECT_TRUE(passed.why.startsWith("File too large")) << passed.why.toStdString();

    // Nor is a file written that its reader would refuse.
    EXPECT_NO_THROW(files::checkSizeToWrite(file(), kLimit, kLimit));
    EXPECT_EQ(thrownMessage([&] { files::checkSizeToWrite(file(), kLimit + 1, kLimit); }),
              "Unable to write to " + file() +
                  ": File too large (1,048,577 bytes; the limit is 1,048,576 bytes)");
}

// Names up to the file system's limit of 255 bytes are written. The temporary file's name
// takes as much of the beginning of a long name as fits, whole characters only, with room left
// for the file libzip writes beside it; it is still known as the program's own, and a leftover
// of it is still removed.
TEST_F(AtomicFileTest, NamesUpToTheLongestAreWrittenAndTheirTemporaryNamesKeepWithinTheLimit) {
    const QString ue = QString::fromUtf8("\xC3\xBC");  // two bytes in UTF-8
    const QString names[] = {QString(236, 'a'), QString(240, 'b'), QString(255, 'c'),
                             // The cut falls on the first byte of a character, then on its second.
                             ue.repeated(127), "d" + ue.repeated(127)};
    for (const QString& name : names) {
        const QByteArray bytes = QFile::encodeName(name);
        SCOPED_TRACE(bytes.size());
        const QString path = dir.filePath(name);
        files::writeAtomically(path, bytes);
        EXPECT_EQ(readAll(path), bytes);

        files::AtomicFile file(path);
        const QString temporary = QFileInfo(file.temporaryPath()).fileName();
        EXPECT_LE(QFile::encodeName(temporary).size() + 7, 255);
        EXPECT_FALSE(temporary.contains(QChar::ReplacementCharacter));
        EXPECT_TRUE(temporary.startsWith("." + name.left(100)));
        EXPECT_TRUE(files::isTemporaryName(temporary)) << temporary.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file.temporaryPath()));

        QTemporaryDir other;
        for (const QString& leftOver : {temporary, temporary + ".Xy12Zz"})
            writeOldFile(other.filePath(leftOver), "left by a killed run");
        files::writeAtomically(other.filePath("next.txt"), "x");
        EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"next.txt"});
    }
}

// A database's journals beside it stand for unfinished work on the old file: they go when the
// file is replaced, and only then. When one cannot go, none goes and the old file stays.
TEST_F(AtomicFileTest, CompanionsGoWithTheFileTheyBelongToOnlyWhenItIsReplaced) {
    const QString db = dir.filePath("Other.db");
    const QStringList endings{"-journal", "-wal", "-shm"};
    writeFile(db, "old");
    for (const char* name : {"Other.db-journal", "Other.db-wal", "Other.db-journal.backup"})
        writeFile(dir.filePath(name), name);
    {
        files::AtomicFile abandoned(db);
        abandoned.setCompanions(endings);
        abandoned.write("half");
    }
    EXPECT_EQ(names().size(), 4);
    files::AtomicFile replaced(db);
    replaced.setCompanions(endings);
    replaced.write("new");
    replaced.commit();
    EXPECT_EQ(readAll(db), "new");
    QStringList left = names();
    left.sort();
    EXPECT_EQ(left, (QStringList{"Other.db", "Other.db-journal.backup"}));

    writeFile(dir.filePath("Other.db-journal"), "journal");
    writeFile(dir.filePath("Other.db-wal/inside"), "a folder in the way");
    files::AtomicFile refused(db);
    refused.setCompanions(endings);
    refused.write("newer");
    try {
        refused.commit();
        ADD_FAILURE() << "no error";
    } catch (const errors::Error& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + db + ": " + db +
                                   "-wal cannot be removed: Is a directory");
    }
    EXPECT_EQ(readAll(db), "new");
    EXPECT_EQ(readAll(db + "-journal"), "journal");
}

// What an ordinary end by a signal (SIGTERM, SIGINT, SIGHUP) takes with it: the files of a task
// under way, registered. Each signal is sent to a copy of this process (fork) that waits; it
// ends by the signal as before, and what was registered is gone, nothing else.
TEST(Termination, ASignalRemovesTheRegisteredFilesAndEndsTheProgramAsBefore) {
    const ProgramsTerminationHandling handling;
    for (const int sent : ProgramsTerminationHandling::kEndings) {
        SCOPED_TRACE(sent);
        QTemporaryDir root;
        const QString archives = root.filePath("Backups"), copies = root.filePath("copies"),
                      ended = root.filePath("ended");
        const QString temporary = ".Backup.zip.pixolet-tmp-AbC123";
        for (const QString& name : {temporary, temporary + ".Xy12Zz", QString("Backup.zip"),
                                    QString(".Backup.zip.pixolet-tmp-Other1")})
            writeFile(archives + '/' + name, "x");
        writeFile(copies + "/1", "a copy");
        writeFile(copies + "/2", "another");
        writeFile(ended + "/kept", "a task that ended");
        files::RemovedAtTermination archive(archives, temporary);
        files::RemovedAtTermination folder(copies, QString());
        { files::RemovedAtTermination over(ended, QString()); }

        EXPECT_EQ(signalThatEndedACopy(sent), sent);
        QStringList left = QDir(archives).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        EXPECT_EQ(left, (QStringList{".Backup.zip.pixolet-tmp-Other1", "Backup.zip"}));
        EXPECT_FALSE(QFileInfo::exists(copies));
        EXPECT_EQ(readAll(ended + "/kept"), "a task that ended");
    }

    // A signal the user has the program ignore (nohup) stays ignored.
    struct sigaction saved {};
    ::sigaction(SIGHUP, nullptr, &saved);
    ::signal(SIGHUP, SIG_IGN);
    files::removeOwnFilesAtTermination();
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &saved, nullptr);
}

TEST(AtomicFileNames, TemporaryPattern) {
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {{".a.txt.pixolet-tmp-Ab12Zz", true},
                 {".a.txt.pixolet-tmp-Ab12Zz.x1Y2z3", true},  // libzip's beside ours
                 {".a.txt.pixolet-tmp-Ab12Z", false},
                 {".a.txt.pixolet-tmp-Ab12Zzz", false},
                 {".a.txt.pixolet-tmp-Ab-2Zz", false},
                 {".a.txt.pixolet-tmp-Ab12Zz.x1Y2z", false},
                 {"a.txt.pixolet-tmp-Ab12Zz", false},
                 {"..pixolet-tmp-Ab12Zz", false},
                 {"a.txt.Ab12Zz", false},
                 {".a.txt.Ab12Zz", false}};
    for (const Case& c : cases) EXPECT_EQ(files::isTemporaryName(c.name), c.temporary) << c.name;
}

}  // namespace
