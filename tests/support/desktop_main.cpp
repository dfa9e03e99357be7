// Entry of the test programs that run on a real X desktop of their own (desktop.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "platform/errors/application.h"
#include "tests/support/desktop.h"
#include "tests/support/program_fixture.h"

namespace desktop {
namespace {

// Set once in main before any test runs; tests read it through available() and why(). g_why holds
// the reason when the desktop did not come up.
bool g_available = false;
QString g_why;

// A program of the desktop, ended with the test program (also when that one crashes).
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Ending the program in the destructor makes Xvfb and openbox stop when main returns, even
    // without an explicit stop().
    ~Child() { stop(); }

    // Starts the program with its arguments; its standard output goes to outFd when given.
    bool start(const QString& program, const std::vector<std::string>& arguments, int outFd,
               const std::string& display) {
        // findExecutable searches PATH; an empty result means the program is not installed, and
        // nothing is forked.
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) return false;
        const std::string file = QFile::encodeName(path).toStdString();
        m_pid = ::fork();
        if (m_pid < 0) return false;
        // In the child, PR_SET_PDEATHSIG has the kernel send SIGTERM when the parent dies, so a
        // crashed test program leaves no server behind. Standard error always goes to /dev/null;
        // standard output goes to outFd, or there too when outFd is -1.
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(outFd >= 0 ? outFd : quiet, 1);
            ::dup2(quiet, 2);
            // An empty display leaves DISPLAY as inherited; Xvfb itself is started that way.
            if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
            // argv[0] is the resolved path and argv must end with nullptr. If execv fails, the
            // child leaves with 127 through _exit, running none of the parent's destructors.
            std::vector<char*> argv{const_cast<char*>(file.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(file.c_str(), argv.data());
            ::_exit(127);
        }
        // true only says fork worked; whether exec worked shows later through running() and
        // status().
        return true;
    }

    // Whether the program still runs; once it has ended, its exit status stays in status().
    bool running() {
        if (m_pid <= 0) return false;
        // WNOHANG gives 0 while the child runs; otherwise the child has been reaped, and clearing
        // m_pid keeps it from being waited for twice.
        if (::waitpid(m_pid, &m_status, WNOHANG) == 0) return true;
        m_pid = -1;
        return false;
    }
    int status() const { return m_status; }

    // SIGTERM, then a blocking wait that reaps the child. Calling it again, or after running() saw
    // the end, does nothing, since m_pid is -1.
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    // -1 when no child runs.
    pid_t m_pid = -1;
    // Raw wait status from waitpid (read it with WEXITSTATUS and the like); 0 until running() has
    // seen the end.
    int m_status = 0;
};

// The display number that Xvfb writes, once it accepts connections.
std::string readDisplay(int fd) {
    std::string number;
    // Xvfb's -displayfd writes the number and a line feed, so "99\n" gives ":99". Bytes are read
    // one at a time; the deadline is checked between reads, and end of file (Xvfb gone) stops at
    // once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char c = 0;
    while (std::chrono::steady_clock::now() < until) {
        const ssize_t n = ::read(fd, &c, 1);
        // An empty line gives an empty string, which main takes as no display.
        if (n == 1 && c == '\n') return number.empty() ? std::string() : ':' + number;
        if (n == 1) number += c;
        if (n == 0) break;
    }
    return {};
}

// Whether a window manager runs on the display (it names its check window on the root).
bool managed(const std::string& display) {
    // xcb_connect returns a connection object even on failure, so it is checked with
    // xcb_connection_has_error and disconnected either way.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        // The root window of the first screen, where a window manager sets the property.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom) {
            // Asks for one WINDOW value of the property; found only when exactly one is there.
            // xcb's replies are malloc'd, hence std::free, which also takes a null reply.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            found = reply && reply->value_len == 1;
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return found;
}

}  // namespace

bool available() {
    return g_available;
}
const QString& why() {
    return g_why;
}

}  // namespace desktop

int main(int argc, char** argv) {
    using namespace desktop;
    ::testing::InitGoogleTest(&argc, argv);
    useTestRuntimeFolder();

    Child server;
    Child manager;
    std::string display;
    int pipeFds[2] = {-1, -1};
    // With either program missing, g_available stays false and the tests run offscreen.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("openbox").isEmpty()) {
        g_why = QStringLiteral("Xvfb and openbox are needed");
    } else if (::pipe(pipeFds) != 0 ||
               !server.start("Xvfb",
                             {"-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                              "1920x1080x24", "-nolisten", "tcp"},
                             -1, {})) {
        g_why = QStringLiteral("Xvfb did not start");
    } else {
        ::close(pipeFds[1]);
        // The parent closes its write end first, so read() sees end of file if Xvfb exits without
        // writing instead of blocking on a pipe it holds open itself.
        display = readDisplay(pipeFds[0]);
        ::close(pipeFds[0]);
        // The window manager may give up when it starts while the new server still settles;
        // it is started again then.
        for (int attempt = 0; attempt < 5 && !g_available && !display.empty(); ++attempt) {
            if (!manager.start("openbox", {"--sm-disable"}, -1, display)) break;
            // Each attempt polls every 20 ms for up to 20 s and ends early when openbox exits; at
            // most five attempts.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!managed(display) && manager.running() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Checked once more after the wait, so a display taken at the last moment counts.
            g_available = managed(display);
            if (!g_available) {
                // status() is 0 when openbox still ran at the deadline and was stopped here.
                g_why = QStringLiteral("openbox did not take the display %1 (exit status %2)")
                            .arg(QString::fromStdString(display))
                            .arg(manager.status());
                manager.stop();
            }
        }
        // Replaces the openbox message only when no display was read at all.
        if (display.empty()) g_why = QStringLiteral("Xvfb gave no display");
    }
    if (g_available) {
        // Set before TApplication is built, since Qt picks its platform and display at
        // construction.
        qputenv("DISPLAY", QByteArray::fromStdString(display));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    int result = 0;
    {
        // The application lives in this scope, so it and its X connection are gone before the
        // window manager and server are stopped.
        TApplication app(argc, argv);
        program::applyLookAndFeelDefaults();
        app.setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    // Stopped in the reverse order of starting; the destructors would also end them.
    manager.stop();
    server.stop();
    return result;
}
