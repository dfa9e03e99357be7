#include "records/backup_archive.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/files/temporary_folder.h"
#include "platform/sql/sql.h"
#include "platform/zip/zip.h"

namespace backup {
namespace {

// The fixed files of a backup, in the archive's order.
constexpr char kSettingsFile[] = "SpellIni.ini";
const char* const kFixedFiles[] = {kSettingsFile, "en_US.dic",     "en_US.aff",
                                   "User.dic",    "GettyDict.txt", "GettyBlackList.txt"};

// The files SQLite keeps beside a database for unfinished work on it, by the endings of their
// names.
const QStringList kDatabaseCompanions = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                         QStringLiteral("-shm")};

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool isDatabaseName(const QString& name) {
    return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

// The folder "DB" and the folders below it, where a backup's databases lie.
bool isDatabaseFolder(const QString& relative) {
    return relative == QLatin1String("DB") || relative.startsWith(QLatin1String("DB/"));
}

// What a backup holds (relative paths with "/"): a fixed file, a database directly in the
// program folder, or a database in "DB" or below it. Anything else in an archive (the
// executable, a script, a journal beside a database) is no file of a backup.
bool isBackupFile(const QString& relative) {
    for (const char* name : kFixedFiles)
        if (relative == QLatin1String(name)) return true;
    if (!isDatabaseName(relative)) return false;
    return !relative.contains(QLatin1Char('/')) || isDatabaseFolder(relative);
}

// The "*.db" names directly in folder, by name: regular files, links, and whatever else bears
// such a name, for the snapshot to leave out.
QStringList databasesIn(const QDir& folder) {
    QStringList names;
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase))
        if (isDatabaseName(name)) names << name;
    return names;
}

// Whether path (canonical) is root or lies below it.
bool isWithin(const QString& path, const QString& root) {
    if (path == root) return true;
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The folders a backup takes files from (canonical): the program folder, and the folder its
// "DB" leads to, which the user may keep on another disk.
QStringList foldersOfTheProgram(const QString& sourceFolder) {
    QStringList roots{QDir(sourceFolder).canonicalPath()};
    const QString db = QDir(sourceFolder).filePath(QStringLiteral("DB"));
    if (QFileInfo(db).isDir()) roots << QDir(db).canonicalPath();
    return roots;
}

bool isWithinAny(const QString& real, const QStringList& roots) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](const QString& root) { return isWithin(real, root); });
}

const QString kNameNotUtf8 = QStringLiteral("A name that is not UTF-8");

// The walk through "DB" and the folders below it.
struct DatabaseWalk {
    QStringList roots;   // foldersOfTheProgram
    QSet<QString> seen;  // canonical: the folders walked, the program folder from the start
    std::vector<BackupEntry>& entries;
    std::vector<LeftOut>* leftOut;

    // Every "*.db" in folder and below it, each folder's files before its subfolders.
    void addBelow(const QString& folder, const QString& entryPrefix) {
        const QDir dir(folder);
        const QString real = dir.canonicalPath();
        if (real.isEmpty() || seen.contains(real)) return;
        seen.insert(real);
        for (const QString& name : databasesIn(dir))
            entries.push_back({entryPrefix + name, dir.filePath(name)});
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                QDir::Name | QDir::IgnoreCase)) {
            const QFileInfo info(dir.filePath(sub));
            // The listing of folders also holds links to devices and pipes.
            if (!info.isDir()) continue;
            if (info.isSymLink() && !isWithinAny(info.canonicalFilePath(), roots)) {
                if (leftOut)
                    leftOut->push_back(
                        {entryPrefix + sub, QStringLiteral("A link to a folder outside the program "
                                                           "folder")});
                continue;
            }
            addBelow(info.filePath(), entryPrefix + sub + QLatin1Char('/'));
        }
        // Files and folders whose names are not UTF-8 are missing from the listings above.
        if (leftOut)
            for (const QByteArray& name : files::namesNotUtf8(real))
                leftOut->push_back({entryPrefix + QString::fromLatin1(name), kNameNotUtf8});
    }
};

// Why SQLite could not read the database at path without waiting: a file beside it for
// unfinished work (beside the file a link leads to, where SQLite looks) that is no regular
// file, such as a pipe. Empty when there is none.
QString companionNotRegular(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    for (const QString& ending : kDatabaseCompanions) {
        const QFileInfo companion(real + ending);
        if (companion.exists() && !companion.isFile())
            return QStringLiteral("%1 beside it is not a regular file").arg(companion.fileName());
    }
    return {};
}

// The path of the file open in file, all links resolved; empty when the system does not say.
QString openedFilePath(const QFile& file) {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(file.handle())).symLinkTarget();
}

}  // namespace

std::vector<BackupEntry> backupEntries(const QString& sourceFolder, std::vector<LeftOut>* leftOut) {
    std::vector<BackupEntry> entries;
    const QDir folder(sourceFolder);
    for (const char* name : kFixedFiles) {
        const QString path = folder.filePath(QLatin1String(name));
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) entries.push_back({QLatin1String(name), path});
    }
    for (const QString& name : databasesIn(folder))
        entries.push_back({name, folder.filePath(name)});
    if (leftOut)
        for (const QByteArray& name : files::namesNotUtf8(sourceFolder))
            if (name.toLower().endsWith(".db"))
                leftOut->push_back({QString::fromLatin1(name), kNameNotUtf8});
    const QString db = folder.filePath(QStringLiteral("DB"));
    if (QFileInfo(db).isDir()) {
        // A link below "DB" back to the program folder leads to what was archived already.
        DatabaseWalk walk{
            foldersOfTheProgram(sourceFolder), {folder.canonicalPath()}, entries, leftOut};
        walk.addBelow(db, QStringLiteral("DB/"));
    }
    return entries;
}

BackupSnapshot::BackupSnapshot(const QString& sourceFolder)
    : m_copies(std::make_unique<files::TemporaryFolder>(QStringLiteral("Pixolet-backup-"))) {
    int copied = 0;
    const QStringList roots = foldersOfTheProgram(sourceFolder);
    for (const BackupEntry& entry : backupEntries(sourceFolder, &m_leftOut)) {
        // The file's kind is asked of the open descriptor, and what is archived read from it:
        // nothing can be swapped in between, and a pipe is never waited on.
        auto file = std::make_unique<QFile>();
        QString why;
        if (!files::openRegularFile(*file, entry.source, &why)) {
            if (QFileInfo(entry.source).isFile())
                throw errors::Error(
                    QStringLiteral("Unable to read %1: %2").arg(native(entry.source), why));
            m_leftOut.push_back({entry.name, why});
            continue;
        }
        // Where the file opened lies, as the system names it: a link may have led out of the
        // program folder, to another user's file or to one of the system's.
        if (!isWithinAny(openedFilePath(*file), roots)) {
            m_leftOut.push_back(
                {entry.name, QStringLiteral("A link to a file outside the program folder")});
            continue;
        }
        if (!sql::isDatabaseFile(*file)) {
            // Read into the archive from this descriptor, as much as it holds now.
            const qint64 size = file->size();
            m_items.push_back({entry, std::move(file), size});
            continue;
        }
        if (const QString companion = companionNotRegular(entry.source); !companion.isEmpty()) {
            m_leftOut.push_back({entry.name, companion});
            continue;
        }
        const QString copy = m_copies->filePath(QString::number(++copied));
        try {
            sql::copyDatabase(entry.source, *file, copy);
        } catch (const errors::Error& e) {
            throw errors::Error(QStringLiteral("%1 could not be copied: %2")
                                    .arg(native(entry.source), e.message()));
        }
        m_items.push_back({{entry.name, copy}, nullptr, 0});
    }
    std::stable_sort(m_leftOut.begin(), m_leftOut.end(), [](const LeftOut& a, const LeftOut& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

BackupSnapshot::~BackupSnapshot() = default;

void BackupSnapshot::write(const QString& zipFileName) const {
    // The settings file holds the user's API key; the path is the user's choice, so a link
    // there is the user's own.
    zipfile::Writer archive(zipFileName, files::Access::OwnerOnly, files::Links::Follow);
    for (const Item& item : m_items) {
        if (item.open)
            archive.addOpenFile(*item.open, item.size, item.entry.source, item.entry.name);
        else
            archive.addFile(item.entry.source, item.entry.name);
    }
    archive.commit();
}

QString backupCompletedMessage(const std::vector<LeftOut>& leftOut) {
    constexpr size_t kNamed = 10;
    QString message = QStringLiteral("Backup completed!");
    if (leftOut.empty()) return message;
    message += QStringLiteral("\rLeft out of the archive:");
    for (size_t i = 0; i < std::min(leftOut.size(), kNamed); ++i)
        message += QStringLiteral("\r%1: %2").arg(native(leftOut[i].name), leftOut[i].why);
    if (leftOut.size() > kNamed)
        message += QStringLiteral("\rand %1 more").arg(leftOut.size() - kNamed);
    return message;
}

void removeLeftOvers(const QString& programFolder) {
    files::removeLeftOvers(programFolder);
    const QString db = programFolder + QStringLiteral("DB");
    if (!QFileInfo(db).isDir()) return;
    files::removeLeftOvers(db);
    QDirIterator below(db, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext()) files::removeLeftOvers(below.next());
}

namespace {

// Whether a restore writes the entry about, whose path below the program folder is relative:
// the files and folders a backup holds.
bool isRestored(const zipfile::Entry& about, const QString& relative) {
    if (about.kind == zipfile::EntryKind::Folder) return isDatabaseFolder(relative);
    return about.kind == zipfile::EntryKind::File && isBackupFile(relative);
}

// The databases of the archive that a restore would replace while another program has them
// open: its later writes would go into the replaced file and be lost. Throws errors::Error
// naming them, before anything is replaced, so that the files of one backup come back
// together or not at all.
void refuseDatabasesInUse(const zipfile::Reader& archive, const QString& programFolder) {
    QStringList held;
    for (qint64 i = 0; i < archive.count(); ++i) {
        const zipfile::Entry about = archive.entry(i);
        const QString relative = zipfile::relativePath(about.name);
        if (about.kind != zipfile::EntryKind::File || !isRestored(about, relative) ||
            !isDatabaseName(relative) || relative == kPlaceholderName)
            continue;
        const QString target = programFolder + relative;
        // The restore's own connection is on the placeholder: any other is another
        // program's. One that is idle holds no lock, so the system is asked who has it open.
        if (QFileInfo::exists(target) && files::isOpenByAProcess(target)) held << native(relative);
    }
    if (held.isEmpty()) return;
    throw errors::Error(QStringLiteral("Nothing was restored: %1 %2 in use by another program. "
                                       "Close it there and restore again.")
                            .arg(held.join(QStringLiteral(", ")),
                                 held.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
}

}  // namespace

RestoreResult extractBackupArchive(const QString& zipFileName, const QString& programFolder) {
    const zipfile::Reader archive(zipFileName);
    removeLeftOvers(programFolder);
    refuseDatabasesInUse(archive, programFolder);
    RestoreResult result;
    const qint64 n = archive.count();
    for (qint64 i = 0; i < n; ++i) {
        const zipfile::Entry about = archive.entry(i);
        const QString relative = zipfile::relativePath(about.name);
        const bool folder = about.kind == zipfile::EntryKind::Folder;
        if (!isRestored(about, relative)) {
            ++result.refused;
            continue;
        }
        if (relative == kPlaceholderName) continue;
        const QString target = programFolder + relative;
        const QString parent = folder ? target : QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent))
            throw errors::Error(QStringLiteral("Unable to extract \"%1\" from %2: the folder %3 "
                                               "cannot be created")
                                    .arg(about.name, QDir::toNativeSeparators(zipFileName),
                                         QDir::toNativeSeparators(parent)));
        if (folder) continue;
        // Every other write of the settings file keeps it to its owner: it holds the API key.
        // A link in the program folder is the user's own and stays. A database's journals are
        // the unfinished work of the file replaced, which SQLite would otherwise play into the
        // restored one: they go with it.
        archive.extract(i, target,
                        relative == QLatin1String(kSettingsFile) ? files::Access::OwnerOnly
                                                                 : files::Access::Normal,
                        files::Links::Follow,
                        isDatabaseName(relative) ? kDatabaseCompanions : QStringList());
        ++result.extracted;
    }
    return result;
}

QString extractionCompletedMessage(const RestoreResult& result) {
    QString message = QStringLiteral("Extraction completed successfully!");
    const QString reason = QStringLiteral(
        ": a restore puts back only the settings, the dictionaries, the Getty word lists and "
        "the databases of the program folder.");
    if (result.refused == 1)
        message += QStringLiteral("\r1 entry of the archive was not extracted") + reason;
    else if (result.refused > 1)
        message +=
            QStringLiteral("\r%1 entries of the archive were not extracted").arg(result.refused) +
            reason;
    return message + QStringLiteral("\rPlease choose database you want to open...");
}

}  // namespace backup
