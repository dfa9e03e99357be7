#include "platform/files/termination.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>

namespace files {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Who may touch a registration: the state is changed only by compare-and-swap, so that a
// registration ending on one thread and a signal handler on another never both use it.
enum State : int { kFree, kFilling, kReady, kTaken };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free state");

// Paths rather than open folders: registering costs no call of the system's.
struct Slot {
    std::atomic<int> state{kFree};
    char folder[PATH_MAX] = {};      // the folder the files are in
    char prefix[NAME_MAX + 1] = {};  // the names to remove begin with it; empty: every name,
                                     // and then the folder too
};

constexpr int kSlots = 64;
Slot registry[kSlots];

// Plain loops rather than the C library's string functions: the signal handler calls them.
bool beginsWith(const char* name, const char* prefix) {
    for (; *prefix; ++prefix, ++name)
        if (*name != *prefix) return false;
    return true;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// In a signal handler: only the kernel's own calls (open, its listing of a folder, unlink).
void removeRegistered(const Slot& slot) {
    const int folder = ::open(slot.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    alignas(struct dirent64) char buffer[4096];
    // Removing names while the folder is listed may make the listing pass over one; the next
    // pass finds it.
    for (int pass = 0; pass < 4; ++pass) {
        bool removed = false;
        if (::lseek(folder, 0, SEEK_SET) != 0) break;
        for (;;) {
            const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (!isDotOrDotDot(entry->d_name) && beginsWith(entry->d_name, slot.prefix) &&
                    ::unlinkat(folder, entry->d_name, 0) == 0)
                    removed = true;
            }
        }
        if (!removed) break;
    }
    ::close(folder);
    if (slot.prefix[0] == '\0') ::rmdir(slot.folder);
}

void onTermination(int signal) {
    for (Slot& slot : registry) {
        int ready = kReady;
        if (slot.state.compare_exchange_strong(ready, kTaken)) removeRegistered(slot);
    }
    // The program ends as the signal ends a program that does not handle it.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
}

template <size_t N>
void copyName(char (&to)[N], const QByteArray& from) {
    std::memcpy(to, from.constData(), static_cast<size_t>(from.size()));
    to[from.size()] = '\0';
}

}  // namespace

void removeOwnFilesAtTermination() {
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = onTermination;
        ::sigemptyset(&handler.sa_mask);
        for (const int other : kSignals) ::sigaddset(&handler.sa_mask, other);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
}

RemovedAtTermination::RemovedAtTermination(const QString& folder, const QString& prefix) {
    const QByteArray path = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    const QByteArray prefixBytes = QFile::encodeName(prefix);
    if (path.size() >= PATH_MAX || prefixBytes.size() > NAME_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = registry[i];
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
        copyName(slot.folder, path);
        copyName(slot.prefix, prefixBytes);
        slot.state.store(kReady);
        m_slot = i;
        return;
    }
}

RemovedAtTermination::~RemovedAtTermination() {
    if (m_slot < 0) return;
    int ready = kReady;
    // Taken by a signal handler: the program is ending, and the handler reads the slot.
    if (registry[m_slot].state.compare_exchange_strong(ready, kFilling))
        registry[m_slot].state.store(kFree);
}

}  // namespace files
