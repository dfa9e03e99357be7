#include "platform/files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/errors/errors.h"

namespace files {
namespace {

constexpr int kSuffixLength = 6;  // mkstemp's XXXXXX
// The part of a temporary file's name that marks it as the program's own.
constexpr char kMarker[] = ".pixolet-tmp-";

[[noreturn]] void failWith(const QString& path, const QString& reason) {
    throw errors::Error(
        QStringLiteral("Unable to write to %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a write of path replaces: with Links::Follow the file a symbolic link leads to,
// else path itself.
QString targetOf(const QString& path, Links links) {
    const QFileInfo info(path);
    if (links == Links::Follow && info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) return resolved;
    }
    return info.absoluteFilePath();
}

// Once a run for each folder: the leftovers of interrupted writes. Listing the folder at
// every write would make writing many files into one folder (a restore) slow in the square of
// their number.
void removeLeftOversOnce(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> cleaned;
    {
        const QMutexLocker lock(&mutex);
        if (cleaned.contains(folder)) return;
        cleaned.insert(folder);
    }
    removeLeftOvers(folder);
}

// Removes the temporary file name in the folder open as folderFd when no write holds it: a
// write holds its temporary file locked from its making to its rename, and the lock goes with
// the process that held it. Only the user's own regular files go.
void removeWhenNotHeld(int folderFd, const QByteArray& name) {
    const int fd =
        ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(folderFd, name.constData(), 0);
    ::close(fd);
}

// The part of a file's name that its temporary file's name takes: all of it, or as much of its
// beginning as keeps the temporary name within the folder's limit on a name, with room for the
// temporary file that a library writing by name makes beside it.
QByteArray namePart(const QByteArray& name, const QByteArray& folder) {
    // Within the smallest limit of the file systems in use (143 bytes) with room to spare: the
    // folder need not be asked.
    constexpr qsizetype kAlwaysFits = 100;
    if (name.size() <= kAlwaysFits) return name;
    long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    // ".", the part, the marker, the suffix; the library's "." and suffix.
    const qsizetype room = std::max<qsizetype>(
        1, limit - 1 - qsizetype(sizeof kMarker - 1) - kSuffixLength - 1 - kSuffixLength);
    if (name.size() <= room) return name;
    // Cut between characters: the later bytes of a character in UTF-8 are 10xxxxxx.
    qsizetype cut = room;
    while (cut > 1 && (static_cast<uchar>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.left(cut);
}

// The permissions the new file gets: those of the file it replaces (not those of a file that
// a replaced link leads to), else what the umask leaves of 0666; a secret is for its owner
// only.
mode_t modeFor(const QByteArray& target, Access access) {
    if (access == Access::OwnerOnly) return 0600;
    struct stat old {};
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Closes a descriptor; the error of close counts as the write's error.
int closeChecked(int fd) {
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

AtomicFile::AtomicFile(const QString& path, Access access, Links links)
    : m_path(path), m_target(targetOf(path, links)), m_access(access) {
    // A link to follow was resolved above (one that leads nowhere is replaced); with
    // Links::Replace the link itself is replaced.
    const QByteArray existing = QFile::encodeName(m_target);
    struct stat st {};
    const int found = links == Links::Follow ? ::stat(existing.constData(), &st)
                                             : ::lstat(existing.constData(), &st);
    if (found == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) fail(EISDIR);
        failWith(m_path, QStringLiteral("it is not a regular file"));
    }
    const QFileInfo target(m_target);
    removeLeftOversOnce(target.absolutePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    QByteArray name =
        folder + "/." + namePart(QFile::encodeName(target.fileName()), folder) + kMarker + "XXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) fail(errno);
    // Held until the rename: a later run sees that the file is no leftover.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_temporary = QFile::decodeName(name);
    m_atTermination.emplace(target.absolutePath(), QFileInfo(m_temporary).fileName());
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temporary.isEmpty()) ::unlink(QFile::encodeName(m_temporary));
}

void AtomicFile::fail(int error) const {
    failWith(m_path, systemMessage(error));
}

void AtomicFile::write(const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        data += n;
        size -= n;
    }
}

void AtomicFile::commit() {
    if (::fsync(m_fd) != 0) fail(errno);
    // The file by its name once more: a library may have replaced it with one of its own. It is
    // held until it has its place, as the first one was.
    const QByteArray temporary = QFile::encodeName(m_temporary);
    const QByteArray target = QFile::encodeName(m_target);
    int written = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC);
    if (written < 0) fail(errno);
    const auto closing = errors::finally([&written] {
        if (written >= 0) ::close(written);
    });
    ::flock(written, LOCK_EX | LOCK_NB);
    const int fd = m_fd;
    m_fd = -1;
    if (const int error = closeChecked(fd)) fail(error);
    if (::fchmod(written, modeFor(target, m_access)) != 0 || ::fsync(written) != 0) fail(errno);
    removeCompanions();
    if (::rename(temporary.constData(), target.constData()) != 0) fail(errno);
    if (const int error = closeChecked(std::exchange(written, -1))) fail(error);
    m_committed = true;
    m_atTermination.reset();

    // The rename itself reaches the disk with the folder; the file is already in place.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void AtomicFile::removeCompanions() const {
    const auto failFor = [&](const QString& companion, int error) {
        failWith(m_path, QStringLiteral("%1 cannot be removed: %2")
                             .arg(QDir::toNativeSeparators(companion), systemMessage(error)));
    };
    // Those that are there, found first: a folder in a companion's place fails the commit
    // before any of them goes, so that the old file keeps them all. (A name too long for a
    // companion is one that cannot exist.)
    QStringList present;
    for (const QString& ending : m_companions) {
        struct stat st {};
        if (::lstat(QFile::encodeName(m_target + ending).constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) failFor(m_target + ending, EISDIR);
        present << m_target + ending;
    }
    for (const QString& companion : present)
        if (::unlink(QFile::encodeName(companion).constData()) != 0 && errno != ENOENT)
            failFor(companion, errno);
}

void writeAtomically(const QString& path, const QByteArray& data, Access access, Links links) {
    AtomicFile file(path, access, links);
    file.write(data);
    file.commit();
}

namespace {

enum class Temporary { No, Own, Library };

// Whether name is one of AtomicFile's temporary files, or the one a library makes beside it.
Temporary temporaryKind(const QString& name) {
    const auto isSuffix = [&](qsizetype from) {
        for (qsizetype i = from; i < from + kSuffixLength; ++i)
            if (!(name[i].isLetterOrNumber() && name[i].unicode() < 128)) return false;
        return true;
    };
    const qsizetype marker = name.lastIndexOf(QLatin1String(kMarker));
    // ".", at least one character of the file's name, the marker and the suffix.
    if (!name.startsWith(QLatin1Char('.')) || marker < 2) return Temporary::No;
    const qsizetype suffix = marker + qsizetype(sizeof kMarker) - 1;
    if (name.size() == suffix + kSuffixLength)
        return isSuffix(suffix) ? Temporary::Own : Temporary::No;
    const bool library = name.size() == suffix + 2 * kSuffixLength + 1 && isSuffix(suffix) &&
                         name[suffix + kSuffixLength] == QLatin1Char('.') &&
                         isSuffix(suffix + kSuffixLength + 1);
    return library ? Temporary::Library : Temporary::No;
}

}  // namespace

void removeLeftOvers(const QString& folder) {
    const int folderFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kLeftOverAgeSeconds);
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral(".*") + QLatin1String(kMarker) + '*'},
                                   QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const Temporary kind = temporaryKind(name);
        // A library's file beside ours is not held by the write: it goes once it is old.
        if (kind == Temporary::Own)
            removeWhenNotHeld(folderFd, QFile::encodeName(name));
        else if (kind == Temporary::Library && file.lastModified().toUTC() < before)
            ::unlinkat(folderFd, QFile::encodeName(name).constData(), 0);
    }
    ::close(folderFd);
}

bool isTemporaryName(const QString& name) {
    return temporaryKind(name) != Temporary::No;
}

namespace {

// Why the folder whose lstat() this is is no folder of the user's own; empty when it is one.
QString notOwnFolder(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
    if (st.st_uid != ::geteuid()) return QStringLiteral("it belongs to another user");
    return {};
}

}  // namespace

void ensurePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    const auto refuse = [&](const QString& why) {
        throw errors::Error(QStringLiteral("Unable to use the folder %1: %2")
                                .arg(QDir::toNativeSeparators(folder), why));
    };
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) refuse(systemMessage(errno));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) refuse(systemMessage(errno));
    if (const QString why = notOwnFolder(st); !why.isEmpty()) refuse(why);
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        refuse(systemMessage(errno));
}

bool isOpenByAProcess(const QString& path) {
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0) return false;
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    bool found = false;
    while (const dirent* process = found ? nullptr : ::readdir(processes)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
        const QByteArray descriptors = QByteArray("/proc/") + process->d_name + "/fd/";
        DIR* open = ::opendir(descriptors.constData());
        // Another user's process, or one that has ended.
        if (!open) continue;
        while (const dirent* descriptor = ::readdir(open)) {
            struct stat st {};
            if (descriptor->d_name[0] != '.' &&
                ::stat((descriptors + descriptor->d_name).constData(), &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                found = true;
                break;
            }
        }
        ::closedir(open);
    }
    ::closedir(processes);
    return found;
}

bool isOwnFolder(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && notOwnFolder(st).isEmpty();
}

namespace {

// No limit on the size.
constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();

// A size in megabytes (of 1024 x 1024 bytes) as the messages give it: whole ones from 100 MB,
// else with one decimal; never rounded down, so a file over a limit never reads as the limit.
QString megabytes(qint64 bytes) {
    constexpr qint64 kMB = qint64(1) << 20;
    if (bytes % kMB == 0) return QStringLiteral("%1 MB").arg(bytes / kMB);
    if (bytes >= 100 * kMB) return QStringLiteral("%1 MB").arg(bytes / kMB + 1);
    const qint64 tenths = (bytes * 10 + kMB - 1) / kMB;
    return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
}

// A count of bytes with a comma between thousands: "1,048,577 bytes".
QString bytesText(qint64 bytes) {
    QString digits = QString::number(bytes);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits + QStringLiteral(" bytes");
}

}  // namespace

QString tooLarge(qint64 size, qint64 maxSize) {
    // Less than a tenth of a megabyte over the limit would read as a tenth over it, or as the
    // limit itself: such a size is given in bytes, and the limit too, so that the two compare.
    constexpr qint64 kTenthOfMB = (qint64(1) << 20) / 10;
    const auto shown = size - maxSize < kTenthOfMB ? bytesText : megabytes;
    return QStringLiteral("File too large (%1; the limit is %2)").arg(shown(size), shown(maxSize));
}

ReadFailure openForReading(QFile& file, const QString& path, qint64 maxSize, QString* why) {
    const auto failed = [&](ReadFailure failure, const QString& reason) {
        if (why) *why = reason;
        return failure;
    };
    // Non-blocking, so that opening a pipe does not wait for a writer; for a regular file
    // the flag changes nothing.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return failed(error == ENOENT ? ReadFailure::Missing : ReadFailure::Unreadable,
                      systemMessage(error));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(ReadFailure::Unreadable, systemMessage(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(ReadFailure::Unreadable, S_ISDIR(st.st_mode)
                                                   ? systemMessage(EISDIR)
                                                   : QStringLiteral("Not a regular file"));
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        return failed(ReadFailure::TooLarge, tooLarge(st.st_size, maxSize));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(ReadFailure::Unreadable, file.errorString());
    }
    return ReadFailure::None;
}

bool openRegularFile(QFile& file, const QString& path, QString* why) {
    return openForReading(file, path, kAnySize, why) == ReadFailure::None;
}

namespace {

// The rest of an open file, at most maxSize bytes.
ReadResult readAtMost(QFile& file, qint64 maxSize) {
    // Room for the size the file has now, and one byte more to see whether it goes on.
    QByteArray bytes(qsizetype(std::min(file.size(), maxSize) + 1), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxSize) return {{}, ReadFailure::TooLarge, tooLarge(total, maxSize)};
            bytes.resize(qsizetype(std::min(2 * total, maxSize + 1)));
        }
        const qint64 n = file.read(bytes.data() + total, bytes.size() - total);
        if (n < 0) return {{}, ReadFailure::Unreadable, file.errorString()};
        if (n == 0) break;
        total += n;
    }
    bytes.resize(qsizetype(total));
    return {bytes, ReadFailure::None, {}};
}

}  // namespace

ReadResult readRegularFile(const QString& path, qint64 maxSize) {
    QFile file;
    QString why;
    const ReadFailure failure = openForReading(file, path, maxSize, &why);
    if (failure != ReadFailure::None) return {{}, failure, why};
    return readAtMost(file, maxSize);
}

QByteArray readWholeFile(const QString& path, qint64 maxSize) {
    QFile file;
    QString why;
    const ReadFailure failure = openForReading(file, path, maxSize, &why);
    // A file over the limit counts as opened: it is there, and it is its content that is
    // refused.
    if (failure != ReadFailure::None && failure != ReadFailure::TooLarge)
        throw errors::Error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), why));
    ReadResult read =
        failure == ReadFailure::None ? readAtMost(file, maxSize) : ReadResult{{}, failure, why};
    if (read.failure != ReadFailure::None)
        throw errors::Error(QStringLiteral("Cannot read file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(path), read.why));
    return std::move(read.bytes);
}

void checkSizeToWrite(const QString& path, qint64 size, qint64 maxSize) {
    if (size > maxSize) failWith(path, tooLarge(size, maxSize));
}

QList<QByteArray> namesNotUtf8(const QString& folder) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Bytes that are not UTF-8 come back as replacement characters.
        if (QString::fromUtf8(name).toUtf8() != name) names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace files
