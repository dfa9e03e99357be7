// The desktop's opener as the program runs it: what it is handed, that the program does not
// wait for it, and the code its end is reported with.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <optional>

#include "platform/shell/shell.h"
#include "tests/support/file_bytes.h"

namespace {

class DesktopOpener : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // An opener that writes what it was handed into "handed", waits until a file "go"
    // exists, then ends with the status given.
    QString opener(int status) {
        const QString script = dir.filePath(QStringLiteral("opener%1").arg(status));
        writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1/handed'\n"
                                         "while [ ! -e '%1/go' ]; do sleep 0.01; done\nexit %2\n")
                              .arg(dir.path())
                              .arg(status)
                              .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
};

TEST_F(DesktopOpener, ItsEndIsReportedWithoutBeingWaitedFor) {
    const QString page = dir.filePath("Help/Intro/index.html");
    const struct {
        const char* what;
        QString pathOrUrl;
        int status;
        QString handed;
    } cases[] = {
        {"a page that opens", page, 0, page},
        {"no browser", page, 3, page},
        {"an address", "https://example.org/a b", 4, "https://example.org/a%20b"},
        // A relative path is handed over whole, so that it never reads as an option.
        {"a relative path", "-x.html", 0, QDir::current().filePath("-x.html")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.filePath("go"));
        QFile::remove(dir.filePath("handed"));
        shell::DesktopShell desktop(opener(c.status));
        std::optional<int> ended;
        desktop.open(c.pathOrUrl, [&ended](int code) { ended = code; });
        // The opener still runs: it waits for "go".
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath("handed")); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(ended.has_value());
        writeFile(dir.filePath("go"), "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 10000));
        EXPECT_EQ(*ended, c.status);
        EXPECT_EQ(readOrNone(dir.filePath("handed")), c.handed.toUtf8());
    }
}

TEST_F(DesktopOpener, AnOpenerThatCannotStartGivesTheSystemsCode) {
    const QString notExecutable = dir.filePath("plain");
    writeFile(notExecutable, "#!/bin/sh\n");
    const struct {
        const char* what;
        QString opener;
        int code;
    } cases[] = {
        {"missing", dir.filePath("no-such-opener"), ENOENT},
        {"not a program", notExecutable, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shell::DesktopShell desktop(c.opener);
        std::optional<int> ended;
        desktop.open(dir.filePath("index.html"), [&ended](int code) { ended = code; });
        EXPECT_FALSE(ended.has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 10000));
        EXPECT_EQ(*ended, c.code);
    }
}

}  // namespace
