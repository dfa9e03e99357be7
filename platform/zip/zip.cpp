/*
 * Writes and reads zip archives through libzip and throws errors::Error with messages that name
 * the files involved. A Writer opens libzip on the temporary path of a files::AtomicFile and adds
 * entries with deflate compression. On commit, libzip writes the archive and the atomic file is
 * committed after it; a Writer destroyed before commit discards libzip's work. A Reader opens a
 * regular file read-only, describes entries by name, size and Unix mode, and extracts one entry at
 * a time into its own AtomicFile, checking free space and the stated size. relativePath gives an
 * empty string for absolute names, any ".." part or a leading drive.
 */
#include "platform/zip/zip.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstdio>
#include <vector>

#include "platform/errors/errors.h"

namespace zipfile {
namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString messageOf(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// zip_open reports failure only as an integer code. A zip_error_t is built from that code to get
// libzip's text, then released.
QString messageOfCode(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString message = messageOf(&error);
    zip_error_fini(&error);
    return message;
}

// The bytes an archive without entries consists of: its end record alone.
const QByteArray kEmptyArchive("PK\x05\x06" + QByteArray(18, '\0'));

qint64 freeBytes(const QString& folder) {
    struct statvfs fs {};
    // If statvfs fails, the result is -1 and the caller skips its space check. Otherwise the
    // result is the blocks available to unprivileged users times the fragment size: 1000 blocks of
    // 4096 give 4096000 bytes.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return -1;
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

}  // namespace

// libzip writes the archive into a file of its own beside our temporary file (its name, a
// dot and six characters), which files::AtomicFile counts among its leftovers.
Writer::Writer(const QString& path, files::Access access, files::Links links)
    : m_path(path), m_file(path, access, links) {
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even if the temporary file already holds data. A
    // constructor that throws runs no ~Writer; only the members already built are destroyed.
    m_zip = zip_open(QFile::encodeName(m_file.temporaryPath()).constData(), ZIP_TRUNCATE, &code);
    if (!m_zip)
        throw errors::Error(
            QStringLiteral("Unable to write to %1: %2").arg(native(path), messageOfCode(code)));
}

Writer::~Writer() {
    // m_zip is non-null only until commit. zip_discard drops everything added without writing any
    // of it.
    if (m_zip) zip_discard(m_zip);
}

namespace {

[[noreturn]] void failToAdd(const QString& source, const QString& archive, zip_error_t* error) {
    throw errors::Error(QStringLiteral("Unable to add %1 to %2: %3")
                            .arg(native(source), native(archive), messageOf(error)));
}

}  // namespace

void Writer::addFile(const QString& source, const QString& name) {
    // Asked now, so that the message can name the file; libzip reads it at the end.
    QFile probe(source);
    // The opened file is closed again at once; it only tests readability.
    if (!probe.open(QIODevice::ReadOnly))
        throw errors::Error(
            QStringLiteral("Unable to read %1: %2").arg(native(source), probe.errorString()));
    probe.close();
    zip_error_t error;
    zip_error_init(&error);
    const auto finish = qScopeGuard([&] { zip_error_fini(&error); });
    zip_source_t* data =
        zip_source_file_create(QFile::encodeName(source).constData(), 0, -1, &error);
    if (!data) failToAdd(source, m_path, &error);
    add(data, source, name);
}

void Writer::addOpenFile(const QFile& file, qint64 size, const QString& source,
                         const QString& name) {
    // The empty buffer source stands for the file's data, so libzip never reads the descriptor.
    if (size == 0) {
        // libzip reads a file source of length 0 to the file's end.
        zip_error_t error;
        zip_error_init(&error);
        const auto finish = qScopeGuard([&] { zip_error_fini(&error); });
        zip_source_t* empty = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!empty) failToAdd(source, m_path, &error);
        add(empty, source, name);
        return;
    }
    // A descriptor of libzip's own, which it closes with the stream. It shares its position
    // with the file's, which libzip takes as the start.
    const int fd = ::dup(file.handle());
    // The duplicate shares its file offset with the QFile's descriptor, so rewinding it moves
    // both. Any failure in dup, lseek or fdopen gives a null stream.
    FILE* stream = fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream) {
        // errno is read before close can change it.
        const QString why = qt_error_string(errno);
        if (fd >= 0) ::close(fd);
        throw errors::Error(QStringLiteral("Unable to read %1: %2").arg(native(source), why));
    }
    zip_error_t error;
    zip_error_init(&error);
    const auto finish = qScopeGuard([&] { zip_error_fini(&error); });
    // On success, the source takes the stream; on failure the stream is still open and is closed
    // here before the throw.
    zip_source_t* data = zip_source_filep_create(stream, 0, size, &error);
    if (!data) {
        ::fclose(stream);
        failToAdd(source, m_path, &error);
    }
    add(data, source, name);
}

void Writer::add(zip_source_t* data, const QString& source, const QString& name) {
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        failToAdd(source, m_path, zip_get_error(m_zip));
    }
    // Each entry is deflated at level 6. m_entries counts only the entries that get past both
    // steps.
    if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0)
        failToAdd(source, m_path, zip_get_error(m_zip));
    ++m_entries;
}

void Writer::commit() {
    if (m_entries == 0) {
        // libzip removes an archive without entries instead of writing one.
        zip_discard(m_zip);
        m_zip = nullptr;
        // The atomic file receives the end record directly, since libzip would write nothing.
        m_file.write(kEmptyArchive);
    } else if (zip_close(m_zip) != 0) {
        // The message is read before zip_discard frees the archive that holds the error.
        const QString message = QString::fromLocal8Bit(zip_strerror(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        throw errors::Error(
            QStringLiteral("Unable to write to %1: %2").arg(native(m_path), message));
    }
    // Clearing m_zip keeps the destructor from discarding an archive that zip_close has already
    // freed.
    m_zip = nullptr;
    // The atomic file is committed only after the archive is complete in it.
    m_file.commit();
}

Reader::Reader(const QString& path) : m_path(path) {
    // A pipe or a device never opens: libzip would wait on it or read it without end.
    struct stat st {};
    // A failed stat, such as for a missing file, throws nothing here and leaves zip_open to report
    // it.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw errors::Error(
            QStringLiteral("Unable to read %1: it is not a regular file").arg(native(path)));
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        QString why = messageOfCode(code);
        // ZIP_ER_NOZIP replaces libzip's text; ZIP_ER_INCONS only adds to it.
        if (code == ZIP_ER_NOZIP)
            why = QStringLiteral("it is damaged or no zip archive");
        else if (code == ZIP_ER_INCONS)
            why += QStringLiteral("; the archive is damaged");
        throw errors::Error(QStringLiteral("Unable to read %1: %2").arg(native(path), why));
    }
}

Reader::~Reader() {
    if (m_zip) zip_discard(m_zip);
}

qint64 Reader::count() const {
    return zip_get_num_entries(m_zip, 0);
}

Entry Reader::entry(qint64 index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        throw errors::Error(QStringLiteral("Unable to read %1: %2")
                                .arg(native(m_path), QString::fromLocal8Bit(zip_strerror(m_zip))));
    Entry entry;
    entry.name = QString::fromUtf8(st.name);
    // The size is 0 when libzip cannot say what it is.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
    // A name ending in a slash or a backslash marks a folder. The Unix mode below may override
    // this.
    if (entry.name.endsWith('/') || entry.name.endsWith('\\')) entry.kind = EntryKind::Folder;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0, &system,
                                         &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the upper 16 bits: 0x41ED0000 gives 040755, a folder with
        // rwxr-xr-x.
        const mode_t mode = attributes >> 16;
        if (S_ISLNK(mode))
            entry.kind = EntryKind::Link;
        else if (S_ISDIR(mode))
            entry.kind = EntryKind::Folder;
        else if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
            entry.kind = EntryKind::Special;
    }
    return entry;
}

void Reader::extract(qint64 index, const QString& target, files::Access access, files::Links links,
                     const QStringList& companions) const {
    const Entry about = entry(index);
    const auto fail = [&](const QString& why) {
        throw errors::Error(QStringLiteral("Unable to extract \"%1\" from %2: %3")
                                .arg(about.name, native(m_path), why));
    };
    // A free-space result of -1 skips the check.
    const qint64 free = freeBytes(QFileInfo(target).absolutePath());
    if (free >= 0 && about.size > free)
        fail(QStringLiteral("it needs %1 bytes, but the disk has only %2 bytes free")
                 .arg(about.size)
                 .arg(free));

    files::AtomicFile out(target, access, links);
    out.setCompanions(companions);
    zip_file_t* data = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!data) fail(QString::fromLocal8Bit(zip_strerror(m_zip)));
    // The guard closes the entry on every exit, including the throws from fail inside the loop.
    const auto close = qScopeGuard([data] { zip_fclose(data); });
    std::vector<char> buffer(256 * 1024);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(data, buffer.data(), buffer.size());
        if (n < 0)
            fail(QString::fromLocal8Bit(zip_file_strerror(data)) +
                 QStringLiteral("; the archive is damaged"));
        if (n == 0) break;
        total += n;
        // The running total is checked against the stated size after each block, so excess data
        // throws before it is written.
        if (total > about.size)
            fail(QStringLiteral("its data is longer than the %1 bytes it states; the archive is "
                                "damaged")
                     .arg(about.size));
        out.write(buffer.data(), static_cast<qsizetype>(n));
    }
    // The file is committed only once the whole entry has been read without error.
    out.commit();
}

// "a\\b/./c" becomes "a/b/c"; "/x", "a/../b" and "C:x/y" give an empty string. A drive-like part
// counts only as the first kept part, so "x/C:y" stays as it is.
QString relativePath(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) return {};
    QStringList kept;
    // SkipEmptyParts folds "a//b" into "a/b". A name made only of slashes or dots yields an empty
    // string.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return {};
        if (part == QLatin1String(".")) continue;
        // "C:", "C:name": a drive, or a drive's current folder.
        if (kept.isEmpty() && part.size() >= 2 && part[1] == QLatin1Char(':') &&
            part[0].unicode() < 128 && part[0].isLetter())
            return {};
        kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

}  // namespace zipfile
