#pragma once

#include <QString>
#include <memory>
#include <vector>

class QFile;

namespace files {
class TemporaryFolder;
}

// The archive work of the Backup and Restore window: what a backup holds and in which order,
// writing it, and extracting an archive into the program folder. The window
// (records/windows/backupform.cpp) closes and reopens the database around a backup and puts
// the connection on the placeholder around a restore.
namespace backup {

// The open placeholder database of a restore; an entry of that name is never extracted.
inline const QString kPlaceholderName = QStringLiteral("TempReopenDB.db");

// One file of a backup: its entry name in the archive and the file it is read from.
struct BackupEntry {
    QString name;
    QString source;
};

// A file or folder of the program folder that a backup leaves out, and why.
struct LeftOut {
    QString name;  // as its entry would be named ("DB/rand.db", "DB/root")
    QString why;   // "Not a regular file", "A link to a folder outside the program folder", ...
};

// What a backup of sourceFolder (the program folder, ending with a separator) holds, in the
// archive's order: the settings file, the dictionaries and the Getty word lists that exist;
// then every "*.db" directly in the folder; then every "*.db" of its "DB" folder and of all
// folders below it ("DB/Archive/Old.db"), each folder's files before its subfolders, names
// in the order of the listing (by name, letter case aside). Whatever bears such a name is
// listed, also a pipe or a device; BackupSnapshot leaves out what is no regular file.
// "DB" is followed wherever it leads (the user may keep it on another disk); below it every
// folder is walked once, also when links lead to it again or back to the program folder, and a
// link to a folder outside the program folder and outside the folder "DB" leads to is not
// followed but added to leftOut (when given).
std::vector<BackupEntry> backupEntries(const QString& sourceFolder,
                                       std::vector<LeftOut>* leftOut = nullptr);

// The files of a backup of sourceFolder, taken now: backupEntries(sourceFolder). Every file is
// opened without waiting on a pipe and read only when its open descriptor shows a regular
// file; anything else (a device, a pipe, a link that leads nowhere), a file that a link leads
// to outside those folders, and a database beside which SQLite would have to read a journal
// that is no regular file are left out and named in leftOut(). A regular file that cannot be opened
// throws errors::Error naming it.
//
// Every SQLite database is copied with SQLite's online backup and checked, so that another
// program writing a database meanwhile cannot put a half-written file into the archive. The
// copies lie in a temporary folder of the program's own ("Pixolet-backup-XXXXXX" in the
// system's temporary folder, see files::TemporaryFolder), which goes with the object. A
// database that cannot be copied whole (another program's write lock, a damaged file)
// throws errors::Error naming it; nothing is left behind. Other files stay open and go into
// the archive from their descriptors, as many bytes as they held when they were opened.
class BackupSnapshot {
public:
    explicit BackupSnapshot(const QString& sourceFolder);
    ~BackupSnapshot();
    BackupSnapshot(const BackupSnapshot&) = delete;
    BackupSnapshot& operator=(const BackupSnapshot&) = delete;

    // What the backup leaves out, by name.
    const std::vector<LeftOut>& leftOut() const { return m_leftOut; }

    // Writes the archive zipFileName with the entries, every entry deflated, readable by its
    // owner only (it holds the settings file with the API key). An archive that stood under
    // the name is replaced once the new one is whole, and kept when writing fails
    // (errors::Error); a link there is written through, since the user chose the path.
    void write(const QString& zipFileName) const;

private:
    // One entry of the archive: its name as backupEntries gives it, with a database's copy as
    // its source; any other file as it was checked, and its size then.
    struct Item {
        BackupEntry entry;
        std::unique_ptr<QFile> open;
        qint64 size = 0;
    };

    std::unique_ptr<files::TemporaryFolder> m_copies;
    std::vector<Item> m_items;
    std::vector<LeftOut> m_leftOut;
};

// The box after a backup: "Backup completed!", and when the backup left something out, a line
// for each (the first ten, then how many more): its name and why.
QString backupCompletedMessage(const std::vector<LeftOut>& leftOut);

struct RestoreResult {
    int extracted = 0;  // files written
    int refused = 0;    // entries left out because a backup holds no such file
};

// Extracts the files of a backup from zipFileName into programFolder (ending with a
// separator) at their stored paths ("\" counts as "/"), in archive order, creating folders
// and replacing files; each file goes into a temporary file first and replaces the old one
// only once it is whole. A database replaced takes its "-journal", "-wal" and "-shm" with it
// (an archive never holds them), since SQLite would play them into the restored file: the
// file opened afterwards is exactly the archive's. They stay when the database is not
// replaced. Restored are exactly the kinds of files a backup holds: the six fixed files,
// "*.db" directly in the folder and "*.db" in "DB" and below it (and folder entries of "DB"
// and below). Every other entry is refused and counted: other files (the executable,
// scripts, "-journal" files), entries that would leave the folder (a ".." part, an absolute
// path, a drive letter), links and devices. The placeholder's entry is passed over. The
// settings file is restored readable by its owner only. A damaged archive, an entry larger
// than the free disk space or one that cannot be written stops the extraction there with
// errors::Error; the files extracted before it stay replaced. Leftovers of a restore that was
// killed are removed first (removeLeftOvers). A database of the archive that another program
// has open (or reads or writes) is not replaced: the restore then replaces nothing and throws
// errors::Error ("Nothing was restored: DB/Other.db is in use by another program. ...").
RestoreResult extractBackupArchive(const QString& zipFileName, const QString& programFolder);

// Removes the temporary files that writes killed before their end (a restore, the close's
// settings) left in the program folder and in "DB" and the folders below it: the program's
// own only, by the pattern of their names, and none that a write holds (files::removeLeftOvers).
void removeLeftOvers(const QString& programFolder);

// The box after a restore: "Extraction completed successfully!\rPlease choose database you
// want to open...", with a line on the refused entries when there were any.
QString extractionCompletedMessage(const RestoreResult& result);

}  // namespace backup
