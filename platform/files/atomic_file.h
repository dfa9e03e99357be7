#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/files/termination.h"

namespace files {

enum class Access {
    Normal,     // the permissions a new file gets from the user's umask
    OwnerOnly,  // readable and writable by its owner only (files that hold a secret)
};

// What a write does with a symbolic link in place of its file.
enum class Links {
    // The link itself is replaced by the new file; what it leads to stays untouched. For the
    // files the program names itself in folders that others may have put files into: the
    // temporary folder, a folder of pictures received from elsewhere.
    Replace,
    // The link is written through: the file it leads to is replaced and the link stays. For
    // the files of the program folder, where a link is the user's own arrangement (the
    // settings or the databases kept on another disk), and for a path the user chose in a
    // file dialog, which is the user's own too.
    Follow,
};

// A file replaced whole, all or nothing: the bytes go into a temporary file beside it
// (".<name>.pixolet-tmp-XXXXXX", a name no file of the user's has), every write, the flush
// to disk and the close are checked, and only commit() renames the temporary file over the
// old one. On any failure, and when the object goes without a commit, the temporary file is
// removed and the old file stays whole; errors are errors::Error with the path and the
// system's message ("Unable to write to ..."). A termination signal meanwhile removes it too
// (see removeOwnFilesAtTermination). The temporary file is held (locked) until its rename, so
// that another run sees it is no leftover. The first write into a folder in a run removes the
// leftovers there (removeLeftOvers).
//
// The temporary name keeps within the file system's limit on a name (255 bytes) also for the
// longest names, with room for a library's own temporary file beside it: the part taken from
// the file's name is shortened as needed, the marker and the suffix stay.
//
// A path that is (or, with Links::Follow, leads to) a folder, a device, a pipe or anything
// else but a regular file is refused; with Links::Replace a link, wherever it leads, is
// replaced.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path, Access access = Access::Normal,
                        Links links = Links::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The temporary file, for a library that writes a file by its name; it may also replace
    // the file whole by a rename of its own.
    const QString& temporaryPath() const { return m_temporary; }

    void write(const char* data, qsizetype size);
    void write(const QByteArray& data) { write(data.constData(), data.size()); }

    // Files beside the target that belong to it: the target's name with one of these
    // endings (a database's "-journal", "-wal" and "-shm"). They stand for unfinished work on
    // the old file that its engine would apply to whatever file has the name next, so they go
    // with the old file: commit() removes them once the new file is whole on disk, just
    // before it takes the target's place. One that cannot be removed fails the commit, and
    // the old file stays.
    void setCompanions(const QStringList& endings) { m_companions = endings; }

    // Flushes the temporary file to disk, gives it the permissions of the file it replaces
    // (or of a new file), and renames it over the target.
    void commit();

private:
    [[noreturn]] void fail(int error) const;
    void removeCompanions() const;

    QString m_path;       // as the caller named it, for messages
    QString m_target;     // the file that is replaced
    QString m_temporary;  // beside the target
    Access m_access;
    QStringList m_companions;
    std::optional<RemovedAtTermination> m_atTermination;
    int m_fd = -1;
    bool m_committed = false;
};

// Replaces the file at path with data through an AtomicFile.
void writeAtomically(const QString& path, const QByteArray& data, Access access = Access::Normal,
                     Links links = Links::Replace);

// Whether a file name is one of the temporary files that AtomicFile makes (".", a file name
// or the beginning of a long one, ".pixolet-tmp-" and six letters or digits), or one that a
// library writing by name makes beside it (a dot and six more letters or digits).
bool isTemporaryName(const QString& name);

// How old a leftover of the program's that no lock marks as in use (a folder of copies, a
// library's file beside a temporary file) must be before a later run removes it: a younger one
// may belong to a task that another run of the program has under way.
inline constexpr qint64 kLeftOverAgeSeconds = 3600;

// Removes from folder the temporary files that writes killed before their end left (a run of
// the program ended by kill -9 or a power cut): AtomicFile's own that no write holds, and a
// library's beside them once they are kLeftOverAgeSeconds old. Nothing else, by the exact
// pattern of the names (isTemporaryName); only the user's own regular files.
void removeLeftOvers(const QString& folder);

// Makes sure folder is a folder of the user's own: created readable by its owner only when it
// is missing, closed to others when it is open to them. Throws errors::Error ("Unable to use
// the folder ...: it is a symbolic link", "... it is not a folder", "... it belongs to
// another user", or the system's message) when it cannot be made one, for a folder in a place
// that others can write to, where someone else may have put a folder or a link first.
void ensurePrivateFolder(const QString& folder);

// Whether folder exists and is the user's own folder (not a link, not another user's).
bool isOwnFolder(const QString& folder);

// Whether a process (this one included) has the file at path open now, as far as the system
// shows the open files of processes (/proc/PID/fd: those of the user's own processes); false
// when the file is not there.
bool isOpenByAProcess(const QString& path);

// The names in folder, as the system holds them, that are not valid UTF-8 (from older systems,
// archives and disks), sorted by their bytes. Qt's own listings pass over such names without a
// word.
QList<QByteArray> namesNotUtf8(const QString& folder);

// Every reader of a file takes at most a limit of its own, in bytes, fitting what the file
// holds: a larger file is refused before any of it is read, so a file of gigabytes (grown by
// accident, or brought in by a restore) never takes the program's memory.

// Why a file was not opened or read.
enum class ReadFailure {
    None,
    Missing,     // no file there, or a link that leads nowhere
    TooLarge,    // larger than the reader's limit
    Unreadable,  // a folder, a device, a pipe, or a file the system refuses to read
};

// Opens path for reading into file when it is a regular file or a symbolic link to one, of at
// most maxSize bytes. A device or a pipe is never waited on or read without end: the file is
// opened without blocking, and its kind and size are asked of the open descriptor, so nothing
// can be swapped in between. Returns what kept the file shut, with why (when given) the
// system's message, "Is a directory", "Not a regular file" or the text of tooLarge().
ReadFailure openForReading(QFile& file, const QString& path, qint64 maxSize,
                           QString* why = nullptr);

// The same with no limit on the size, for a reader that takes the file piece by piece; false
// when the file is not opened.
bool openRegularFile(QFile& file, const QString& path, QString* why = nullptr);

// Why a file of size bytes is refused by a reader whose limit is maxSize: "File too large
// (3072 MB; the limit is 16 MB)", or in bytes for a size less than a tenth of a megabyte over
// the limit: "File too large (1,048,577 bytes; the limit is 1,048,576 bytes)".
QString tooLarge(qint64 size, qint64 maxSize);

// A file's content, or why it was not read.
struct ReadResult {
    QByteArray bytes;
    ReadFailure failure = ReadFailure::None;
    QString why;  // as openForReading says, or the system's message when a read failed
};

// The whole content of path when it is a regular file (see openForReading) of at most maxSize
// bytes. The limit holds while the file is read too: a file that grows meanwhile, or one whose
// size the system does not tell (as under /proc), is refused once it passes it.
ReadResult readRegularFile(const QString& path, qint64 maxSize);

// The same, for a file that must be there: throws errors::Error ("Cannot open file ..." or
// "Cannot read file ...", with the path and the reason) when it is not read.
QByteArray readWholeFile(const QString& path, qint64 maxSize);

// Throws errors::Error ("Unable to write to <path>: File too large (...)") when size bytes are
// more than maxSize: the program writes no file that its reader would refuse.
void checkSizeToWrite(const QString& path, qint64 size, qint64 maxSize);

}  // namespace files
