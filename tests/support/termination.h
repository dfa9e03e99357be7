#pragma once

// The termination signals in tests: the program's handling of them installed for a while, and
// a copy of the test process that gets one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/termination.h"

// While it lives, SIGTERM, SIGINT and SIGHUP are handled as the program block has them
// handled (files::removeOwnFilesAtTermination); the test program's own handling comes back
// afterwards.
class ProgramsTerminationHandling {
public:
    ProgramsTerminationHandling() {
        for (int i = 0; i < 3; ++i) ::sigaction(kEndings[i], nullptr, &m_saved[i]);
        files::removeOwnFilesAtTermination();
    }
    ~ProgramsTerminationHandling() {
        for (int i = 0; i < 3; ++i) ::sigaction(kEndings[i], &m_saved[i], nullptr);
    }
    ProgramsTerminationHandling(const ProgramsTerminationHandling&) = delete;
    ProgramsTerminationHandling& operator=(const ProgramsTerminationHandling&) = delete;

    static constexpr int kEndings[3] = {SIGTERM, SIGINT, SIGHUP};

private:
    struct sigaction m_saved[3]{};
};

// Sends sent to a copy of this process (fork) that does nothing but wait, with everything it
// holds and has registered, and says which signal ended the copy (-1: none).
inline int signalThatEndedACopy(int sent) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        for (;;) ::pause();
    }
    int status = 0;
    if (::kill(child, sent) != 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}
