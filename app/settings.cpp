/*
 * Maps the database file name stored in the settings to the path opened at start, and the open
 * database back to the name the close stores.
 */
#include "app/settings.h"

#include <QFileInfo>

#include "platform/appfolder/appfolder.h"
#include "platform/ini/ini.h"

namespace settings {

QString databasePath(const QString& storedFileName, const QString& programFolder) {
    if (storedFileName.isEmpty())
        return programFolder + appfolder::nativeRelative(QStringLiteral("DB\\KeywordsDB.db"));
    const QString path = appfolder::nativeRelative(storedFileName);
    return appfolder::isAbsoluteStored(storedFileName) ? path : programFolder + path;
}

QString storedDatabaseFileName(const QString& openDatabase) {
    // Only the file name is kept, so "/data/Other.db" is stored as "DB\Other.db" and next start
    // resolves it inside the program folder.
    return QStringLiteral("DB\\") + QFileInfo(openDatabase).fileName();
}

}  // namespace settings
