/*
 * Keeps a grid's rows as lists of strings under a fixed set of headers, and every cell can be
 * edited in place. A view edits one cell through setData. setRows, appendRow and removeRowAt
 * change whole rows, and each wraps its change in the model's begin and end notices so that
 * attached views and a SortedWords proxy stay in step. SortedWords sorts by the first column with
 * a collator that ignores case, and it sorts again when the source data changes.
 */
#include "tagging/windows/word_list_model.h"

WordListModel::WordListModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers) {}

int WordListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children, so a tree view sees no nested rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // value() gives an empty string for a column past the end of a short row, so such a cell shows
    // blank instead of failing.
    return m_rows.at(index.row()).value(index.column());
}

bool WordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // A row shorter than the headers is padded with empty strings before the write, so the column
    // index is in range; a row of one entry under two headers becomes two entries.
    QStringList& row = m_rows[index.row()];
    while (row.size() < m_headers.size()) row << QString();
    row[index.column()] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags WordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_headers.value(section);
    return {};
}

void WordListModel::setRows(const QList<QStringList>& rows) {
    // A reset tells views to drop everything and read the rows again in one go.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int WordListModel::appendRow(const QStringList& row) {
    const int at = int(m_rows.size());
    // The notice must come before the row is appended; the new row's number is the old row count.
    beginInsertRows({}, at, at);
    m_rows << row;
    endInsertRows();
    return at;
}

void WordListModel::removeRowAt(int row) {
    // A row number out of range is ignored without a notice.
    if (row < 0 || row >= m_rows.size()) return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

QStringList WordListModel::column(int column) const {
    QStringList out;
    out.reserve(m_rows.size());
    // A row too short for the column gives an empty string, so the result has one entry per row.
    for (const QStringList& row : m_rows) out << row.value(column);
    return out;
}

SortedWords::SortedWords(WordListModel* source, QObject* parent) : QSortFilterProxyModel(parent) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    setSourceModel(source);
    // Dynamic sorting makes the proxy sort again after setData or inserted rows, so an edited word
    // moves to its sorted place.
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
}

bool SortedWords::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Texts that compare equal are neither less, so their relative order is left to the proxy.
    return m_collator.compare(left.data(Qt::EditRole).toString(),
                              right.data(Qt::EditRole).toString()) < 0;
}
