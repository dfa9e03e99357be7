#include "platform/shell/shell.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <utility>

#include "platform/errors/guard.h"

extern char** environ;

namespace shell {
namespace {

// Watches one opener that runs on its own, and reports its end on the thread that started it.
// It lives with the application object: an opener still running when the program ends is left
// to run, not stopped.
class OpenerWatch final : public QObject {
public:
    OpenerWatch(pid_t pid, Shell::Ended ended)
        : QObject(QCoreApplication::instance()), m_pid(pid), m_ended(std::move(ended)) {
        // The C library of Debian 12 declares pidfd_open without C linkage.
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (m_pidfd >= 0) {
            auto* notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, &OpenerWatch::reap);
        } else {
            // A kernel without process descriptors: the opener's end is looked for now and
            // then.
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, &OpenerWatch::reap);
            poll->start(100);
        }
    }
    ~OpenerWatch() override {
        if (m_pidfd >= 0) ::close(m_pidfd);
    }

    // A start that failed: its code is reported after the caller has gone on, as an end is.
    static void reportLater(int code, Shell::Ended ended) {
        if (!ended) return;
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [code, ended = std::move(ended)] { report(ended, code); });
    }

private:
    static void report(const Shell::Ended& ended, int code) {
        if (ended) errors::guard([&] { ended(code); });
    }

    void reap() {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0) return;  // still running
        int code = 0;
        if (done < 0)
            code = errno == ECHILD ? 0 : errno;  // reaped elsewhere: its end is not known
        else if (WIFEXITED(status))
            code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            code = 128 + WTERMSIG(status);  // as a shell reports a killed command
        const Shell::Ended ended = std::move(m_ended);
        deleteLater();
        report(ended, code);
    }

    pid_t m_pid;
    int m_pidfd = -1;
    Shell::Ended m_ended;
};

Shell* installed = nullptr;

}  // namespace

DesktopShell::DesktopShell(QString opener) : m_opener(std::move(opener)) {}

void DesktopShell::open(const QString& pathOrUrl, Ended ended) {
    const QUrl url = toUrl(pathOrUrl);
    // An absolute path never reads as one of the opener's options.
    const QByteArray target =
        url.isLocalFile() ? QFile::encodeName(QFileInfo(url.toLocalFile()).absoluteFilePath())
                          : url.toEncoded();
    const QByteArray program = QFile::encodeName(m_opener);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(target.constData()),
                    nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, program.constData(), nullptr, nullptr, argv, environ);
    if (failed != 0) {
        OpenerWatch::reportLater(failed, std::move(ended));
        return;
    }
    // The watch reaps the opener also when nobody waits for its end.
    new OpenerWatch(pid, std::move(ended));
}

QUrl toUrl(const QString& pathOrUrl) {
    // A scheme is a letter followed by letters, digits, "+", "-" or "."; one letter before
    // the colon is a drive ("C:/Photos"), not a scheme.
    const qsizetype colon = pathOrUrl.indexOf(QLatin1Char(':'));
    bool scheme = colon >= 2 && pathOrUrl[0].isLetter() && pathOrUrl[0].unicode() < 128;
    for (qsizetype i = 1; scheme && i < colon; ++i) {
        const QChar c = pathOrUrl[i];
        scheme = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('+') ||
                                       c == QLatin1Char('-') || c == QLatin1Char('.'));
    }
    return scheme ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
}

Shell& get() {
    static DesktopShell desktop;
    return installed ? *installed : desktop;
}

void install(Shell* s) {
    installed = s;
}

}  // namespace shell
