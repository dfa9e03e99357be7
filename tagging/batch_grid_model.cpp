/*
 * Holds the rows of the batch tagging grid: each row has a thumbnail and an optional text per
 * column, the file name, title, description, keywords and three categories. The image column shows
 * only the thumbnail as decoration; other columns show their text, and flags let the user edit
 * only the three category columns. addImageRowsWhile fills the model from a ThumbnailPool,
 * appending one row per file while running the thread's events during each wait. writeTags and
 * clearTags change the tag texts, and texts and allTexts read the rows back as BatchRow values.
 */
#include "tagging/batch_grid_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "platform/image/decode_error.h"
#include "platform/text/text.h"
#include "tagging/thumbnail.h"
#include "tagging/thumbnail_pool.h"

BatchGridModel::BatchGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int BatchGridModel::appendRow() {
    // The new row goes at the end; e.g. with 3 rows the row index returned is 3.
    const int row = rowCount();
    insertRows(row, 1);
    return row;
}

void BatchGridModel::setImage(int row, const QPixmap& thumbnail, const QString& fileName) {
    // An index outside the rows is ignored.
    if (!hasRow(row)) return;
    m_rows[row].thumbnail = thumbnail;
    m_rows[row].at(colFileName) = fileName;
    rowChanged(row);
}

QPixmap BatchGridModel::thumbnail(int row) const {
    return hasRow(row) ? m_rows[row].thumbnail : QPixmap();
}

std::optional<QString> BatchGridModel::cell(int row, Column column) const {
    // Empty also for the image column and for a cell never set, which tells an unset cell from an
    // empty one.
    if (!hasRow(row) || column <= colImage || column >= ColumnCount) return std::nullopt;
    return m_rows[row].at(column);
}

BatchRow BatchGridModel::texts(int row) const {
    // Cells with no text become empty strings, in the order of BatchRow's fields.
    const auto text = [&](Column column) { return cell(row, column).value_or(QString()); };
    return {text(colFileName), text(colTitle),    text(colDescription), text(colKeywords),
            text(colAdobeCat), text(colShutter1), text(colShutter2)};
}

QList<BatchRow> BatchGridModel::allTexts() const {
    QList<BatchRow> rows;
    rows.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) rows << texts(row);
    return rows;
}

bool BatchGridModel::writeTags(int row, const BatchRow& tags, bool withCategories) {
    if (!hasRow(row)) return false;
    Row& r = m_rows[row];
    r.at(colTitle) = tags.title;
    r.at(colDescription) = tags.description;
    r.at(colKeywords) = tags.keywords;
    // With withCategories false, the three category columns keep what they held, e.g. values the
    // user typed.
    if (withCategories) {
        r.at(colAdobeCat) = tags.adobeCategory;
        r.at(colShutter1) = tags.shutterPrimary;
        r.at(colShutter2) = tags.shutterSecondary;
    }
    rowChanged(row);
    return true;
}

bool BatchGridModel::lacksKeywords(int row) const {
    const std::optional<QString> keywords = cell(row, colKeywords);
    // True for a keyword cell never set, empty, or holding only blanks.
    return !keywords || text::trim(*keywords).isEmpty();
}

int BatchGridModel::findFileName(const QString& fileNameOnly) const {
    // Compares only the name part of each stored path; the first match wins, and an empty name
    // returns -1 without a scan.
    if (fileNameOnly.isEmpty()) return -1;
    for (int row = 0; row < rowCount(); ++row) {
        const std::optional<QString>& path = m_rows[row].at(colFileName);
        if (path && QFileInfo(*path).fileName() == fileNameOnly) return row;
    }
    return -1;
}

void BatchGridModel::clearTags() {
    // Without rows, rowCount() - 1 would be -1 and the dataChanged range below would use invalid
    // indexes.
    if (m_rows.isEmpty()) return;
    for (Row& r : m_rows)
        for (Column column :
             {colTitle, colDescription, colKeywords, colAdobeCat, colShutter1, colShutter2})
            r.at(column) = QString();
    emit dataChanged(index(0, colTitle), index(rowCount() - 1, colShutter2));
}

void BatchGridModel::clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int BatchGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int BatchGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BatchGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !hasRow(index.row())) return {};
    const auto column = static_cast<Column>(index.column());
    const Row& r = m_rows[index.row()];
    if (column == colImage) {
        // A row without a thumbnail shows nothing in the image column.
        if (role == Qt::DecorationRole && !r.thumbnail.isNull()) return r.thumbnail;
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (const std::optional<QString>& text = r.at(column)) return *text;
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

bool BatchGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !hasRow(index.row()) || index.column() == colImage ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Any text column may be written here; which cells a view lets the user edit is decided by
    // flags.
    m_rows[index.row()].at(static_cast<Column>(index.column())) = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags BatchGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the three category columns become editable.
    if (userEditable(static_cast<Column>(index.column()))) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant BatchGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The row indicator shows no numbers.
    if (orientation == Qt::Vertical) return QString();
    if (section < 0 || section >= ColumnCount) return {};
    return caption(static_cast<Column>(section));
}

bool BatchGridModel::insertRows(int row, int count, const QModelIndex& parent) {
    // row may equal rowCount() to append; e.g. with 3 rows insertRows(3, 1) adds row 3, while
    // insertRows(4, 1) is refused.
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1) return false;
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i) m_rows.insert(row, Row{});
    endInsertRows();
    return true;
}

bool BatchGridModel::removeRows(int row, int count, const QModelIndex& parent) {
    // e.g. with 5 rows removeRows(3, 2) removes rows 3 and 4, while removeRows(4, 2) is refused.
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount()) return false;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    return true;
}

// Columns not listed, colFileName among them, get an empty caption.
QString BatchGridModel::caption(Column column) {
    switch (column) {
        case colImage:
            return QStringLiteral("Image");
        case colTitle:
            return QStringLiteral("Title");
        case colDescription:
            return QStringLiteral("Description");
        case colKeywords:
            return QStringLiteral("Keywords");
        case colAdobeCat:
            return QStringLiteral("Adobe Category");
        case colShutter1:
            return QStringLiteral("Shutter Category 1");
        case colShutter2:
            return QStringLiteral("Shutter Category 2");
        default:
            return QString();
    }
}

// The three category columns fall to the default of 120 px.
int BatchGridModel::designWidth(Column column) {
    switch (column) {
        case colImage:
            return 64;
        case colTitle:
            return 200;
        case colDescription:
            return 250;
        case colKeywords:
            return 300;
        case colFileName:
            return 400;
        default:
            return 120;
    }
}

bool BatchGridModel::userEditable(Column column) {
    return column == colAdobeCat || column == colShutter1 || column == colShutter2;
}

void BatchGridModel::rowChanged(int row) {
    // The whole row, all columns, is reported changed.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

namespace tagging {

QPixmap BitmapToImageValue(const QImage& bitmap) {
    return QPixmap::fromImage(bitmap);
}

namespace {

// The error of a file that cannot be added, naming it: the adding may stop at any of hundreds.
image::DecodeError cannotAdd(const QString& file, const QString& why) {
    // The path is shown with the platform's separators, e.g. "C:/pics/a.jpg" as "C:\pics\a.jpg" on
    // Windows.
    return image::DecodeError(
        QStringLiteral("Cannot read picture \"%1\". %2").arg(QDir::toNativeSeparators(file), why));
}

// Runs the events of this thread until the pool has a result ready, or for at most a short
// while. Returns false when the program's event loops are being left: the adding then stops.
bool waitForThumbnail(ThumbnailPool& pool) {
    constexpr int kLookAgainMs = 10;
    constexpr int kLookAgain = 0x7b3c;  // no other exit of an event loop uses this code
    QEventLoop loop;
    QObject::connect(&pool, &ThumbnailPool::resultReady, &loop, [&loop] { loop.exit(kLookAgain); });
    // The 10 ms timer ends each wait even without a signal, so the caller checks keepGoing again
    // at least that often.
    QTimer::singleShot(kLookAgainMs, &loop, [&loop] { loop.exit(kLookAgain); });
    // Only the two lambdas exit with this code; any other return means the loop was ended from
    // outside.
    return loop.exec() == kLookAgain;
}

}  // namespace

bool addImageRowsWhile(BatchGridModel& rows, const QStringList& files, int thumbnailSize,
                       const std::function<void(int done, int count)>& progress,
                       const std::function<bool()>& keepGoing) {
    // A missing keepGoing means the adding never stops early.
    const auto going = [&keepGoing] { return !keepGoing || keepGoing(); };
    ThumbnailPool pool(files, thumbnailSize);
    const int count = pool.count();
    // The i-th result taken from the pool is paired with files[i]; a decode that failed throws at
    // that file, naming it.
    for (int i = 0; i < count && going(); ++i) {
        // The window's events run while a thumbnail is awaited, the first one's too: it may
        // wait for decodes that an adding stopped just before left to finish.
        std::optional<ThumbnailPool::Result> next = pool.takeNext();
        // The pool's signal that a thumbnail is ready ends the wait for events.
        while (!next && !pool.atEnd() && going()) {
            // Returns false at once when the program's event loops are being left.
            if (!waitForThumbnail(pool)) return false;
            next = pool.takeNext();
        }
        // Stopped meanwhile: the pool drops what its workers made.
        if (!next || !going()) return false;
        const int row = rows.appendRow();
        if (next->failed) throw cannotAdd(files[i], next->error);
        rows.setImage(row, BitmapToImageValue(next->thumbnail), files[i]);
        // Reports done and total after each row; e.g. after the third of 10 files, progress(3,
        // 10).
        if (progress) progress(i + 1, count);
    }
    // True only when every file was added.
    return true;
}

}  // namespace tagging
