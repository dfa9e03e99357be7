#include "platform/files/temporary_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/files/termination.h"

namespace files {
namespace {

constexpr int kSuffixLength = 6;  // mkdtemp's XXXXXX

bool isFolderName(const QString& name, const QString& prefix) {
    if (name.size() != prefix.size() + kSuffixLength || !name.startsWith(prefix)) return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!(name[i].isLetterOrNumber() && name[i].unicode() < 128)) return false;
    return true;
}

// The folders of prefix in base that runs of the program were killed over: the user's own,
// older than an hour, and held by no run (a run holds its folder locked while it uses it).
void removeLeftOverFolders(const QString& base, const QString& prefix) {
    const qint64 before = QDateTime::currentSecsSinceEpoch() - kLeftOverAgeSeconds;
    const QStringList names =
        QDir(base).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isFolderName(name, prefix)) continue;
        const QString path = base + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime < before && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

}  // namespace

TemporaryFolder::TemporaryFolder(const QString& prefix) {
    const QString base = QDir::tempPath();
    removeLeftOverFolders(base, prefix);
    QByteArray name = QFile::encodeName(base + QLatin1Char('/') + prefix) + "XXXXXX";
    if (!::mkdtemp(name.data()))
        throw errors::Error(QStringLiteral("Unable to make a temporary folder in %1: %2")
                                .arg(QDir::toNativeSeparators(base), qt_error_string(errno)));
    m_path = QFile::decodeName(name);
    m_lock = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lock >= 0) ::flock(m_lock, LOCK_EX | LOCK_NB);
    m_atTermination = std::make_unique<RemovedAtTermination>(m_path, QString());
}

TemporaryFolder::~TemporaryFolder() {
    // Removed before the registration ends, so that a signal meanwhile finds what is left.
    QDir(m_path).removeRecursively();
    m_atTermination.reset();
    if (m_lock >= 0) ::close(m_lock);
}

}  // namespace files
