/*
 * Turns the batch rows into the three agencies' upload files. buildCsvFiles renders each row as
 * one line in every file, and writeCsvFiles checks that there is something to write, finds the
 * folder through csvFolderOf, builds the bytes and writes them. File names keep only their part
 * after the last '/', and each file lists the rows in the order given.
 */
#include "tagging/csv_files.h"

#include <QDir>

#include "platform/files/atomic_file.h"
#include "platform/text/text.h"
#include "tagging/categories.h"

namespace tagging {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// The path up to and with its last separator, and the name after it.
qsizetype nameStart(const QString& path) {
    // lastIndexOf gives -1 when there is no '/', so a bare "a.jpg" starts at 0 and is all name,
    // while "/pics/a.jpg" gives 6.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

QString shutterCategories(const BatchRow& row) {
    // Shutterstock takes a category once: a secondary that names the primary's is left out.
    const QString& primary = row.shutterPrimary;
    // Example: primary "Nature" and secondary "nature " name the same category, so only "Nature"
    // is written; with an empty primary, sameCategory is false and a secondary "Arts" is written
    // alone.
    const QString secondary =
        sameCategory(primary, row.shutterSecondary) ? QString() : row.shutterSecondary;
    if (!primary.isEmpty() && !secondary.isEmpty()) return primary + u',' + secondary;
    return primary.isEmpty() ? secondary : primary;
}

}  // namespace

QString CsvQuote(const QString& value) {
    return u'"' + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString adobeNumber(const QString& category, const QStringList& adobeItems) {
    // The first matching item wins; "animals" against items that start with "Animals" gives "1".
    for (qsizetype i = 0; i < adobeItems.size(); ++i)
        if (QString::compare(adobeItems[i], category, Qt::CaseInsensitive) == 0)
            return QString::number(i + 1);
    return {};
}

CsvFiles buildCsvFiles(const QList<BatchRow>& rows, const QStringList& adobeItems,
                       const QDate& date) {
    QString adobe = QStringLiteral("Filename,Title,Keywords,Category,Releases") + kLineBreak;
    QString shutter = QStringLiteral(
                          "Filename,Description,Keywords,Categories,Illustration,Mature "
                          "Content,Editorial") +
                      kLineBreak;
    QString getty =
        QStringLiteral("file name,created date,description,country,brief code,title,keywords") +
        kLineBreak;
    const QString day = CsvQuote(date.toString(QStringLiteral("yyyy-MM-dd")));
    for (const BatchRow& row : rows) {
        const QString name = CsvQuote(row.fileName.mid(nameStart(row.fileName)));
        const QString description = CsvQuote(row.description);
        const QString keywords = CsvQuote(row.keywords);
        adobe += name + u',' + description + u',' + keywords + u',' +
                 adobeNumber(row.adobeCategory, adobeItems) + u',' + kLineBreak;
        shutter += name + u',' + description + u',' + keywords + u',' +
                   CsvQuote(shutterCategories(row)) + QStringLiteral(",No,No,No") + kLineBreak;
        // Getty's country and brief code are always empty quoted fields, and every row gets the
        // same date.
        getty += name + u',' + day + u',' + description + u',' + CsvQuote({}) + u',' +
                 CsvQuote({}) + u',' + CsvQuote(row.title) + u',' + keywords + kLineBreak;
    }
    const QByteArray bom("\xEF\xBB\xBF");
    return {bom + adobe.toUtf8(), bom + shutter.toUtf8(), text::toWindows1252(getty, '?')};
}

QString csvFolderOf(const QList<BatchRow>& rows) {
    for (const BatchRow& row : rows)
        if (!row.fileName.isEmpty())
            return row.fileName.left(nameStart(row.fileName)) + QStringLiteral("CSV");
    return {};
}

CsvWritten writeCsvFiles(const QList<BatchRow>& rows, const QStringList& adobeItems,
                         const QDate& date) {
    if (rows.isEmpty()) return CsvWritten::NoRows;
    const QString folder = csvFolderOf(rows);
    if (folder.isEmpty()) return CsvWritten::NoImages;
    // A folder that cannot be made shows as the first file that cannot be written.
    QDir().mkpath(folder);
    const CsvFiles files = buildCsvFiles(rows, adobeItems, date);
    const QString prefix = folder + u'/';
    // A throw from any write leaves the function at once, so the later files are not written and
    // Written is not returned.
    files::writeAtomically(prefix + QStringLiteral("AdobeCSV.csv"), files.adobe);
    files::writeAtomically(prefix + QStringLiteral("ShutterCSV.csv"), files.shutter);
    files::writeAtomically(prefix + QStringLiteral("GettyCSV.csv"), files.getty);
    return CsvWritten::Written;
}

}  // namespace tagging
