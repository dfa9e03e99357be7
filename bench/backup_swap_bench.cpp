// How many backups finish while another process swaps the database with a named pipe again
// and again (renameat2 with RENAME_EXCHANGE), so that a file checked as a regular one may be a
// pipe by the time it is opened again by its name. Each backup runs in a child process; one
// that has not ended after a few seconds counts as hung and is killed. Run by hand:
//   cmake -S . -B build -G Ninja -DPIXOLET_BENCH=ON
//   cmake --build build --target backup_swap_bench
//   build/bench/backup_swap_bench [backups] [seconds before a backup counts as hung]
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/errors/errors.h"
#include "platform/sql/sql.h"
#include "records/backup_archive.h"

namespace {

// The swapping child: exchanges the two names until it is stopped.
[[noreturn]] void swapForever(const QByteArray& a, const QByteArray& b) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
}

enum class Outcome { Written, Refused, Hung };

Outcome oneBackup(const QString& folder, const QString& archive, int seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            backup::BackupSnapshot(folder).write(archive);
            ::_exit(0);
        } catch (const errors::Error& e) {
            std::fprintf(stderr, "  %s\n", e.message().toLocal8Bit().constData());
            ::_exit(1);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Written
                                                                 : Outcome::Refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return Outcome::Hung;
}

}  // namespace

int main(int argc, char** argv) {
    const int backups = argc > 1 ? std::atoi(argv[1]) : 20;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir root;
    const QString folder = root.path() + "/Pixolet/";
    QDir().mkpath(folder + "DB");
    QFile settings(folder + "SpellIni.ini");
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[MainForm]\n") < 0) return 2;
    settings.close();
    {
        sql::Connection connection;
        connection.setDatabase(folder + "DB/KeywordsDB.db");
        sql::Query create(&connection);
        create.setSQL("CREATE TABLE tblTags (ID INTEGER PRIMARY KEY, Title TEXT)");
        create.execSQL();
    }
    const QByteArray database = QFile::encodeName(folder + "DB/KeywordsDB.db");
    const QByteArray pipe = QFile::encodeName(folder + "DB/pipe");
    if (::mkfifo(pipe.constData(), 0600) != 0) return 2;
    const pid_t swapper = ::fork();
    if (swapper == 0) swapForever(database, pipe);

    int written = 0, refused = 0, hung = 0;
    for (int i = 0; i < backups; ++i) {
        switch (oneBackup(folder, root.path() + "/Backup.zip", seconds)) {
            case Outcome::Written:
                ++written;
                break;
            case Outcome::Refused:
                ++refused;
                break;
            case Outcome::Hung:
                ++hung;
                break;
        }
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    std::printf("backups %d: finished %d (written %d, refused %d), hung %d\n", backups,
                written + refused, written, refused, hung);
    return 0;
}
