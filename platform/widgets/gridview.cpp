/*
 * Implements the grid view's row-wise behaviour, its cell delegate and its row indicator. The view
 * installs a RowIndicator as its vertical header, and the indicator reads the view's current row
 * each time it paints a section. For that reason the view repaints the header's viewport whenever
 * the current index changes. Key presses pass the key hooks first; Delete and Insert then act on
 * the model, and every other key falls to QTableView. The delegate works apart from the view: it
 * drops the focus state of every cell, keeps listed columns on one line, and draws pixmap-only
 * cells inside the cell.
 */
#include "platform/widgets/gridview.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/widgets/image.h"

// With SelectRows and SingleSelection, at most one whole row is selected at a time. The
// RowIndicator takes the place of the numbered vertical header.
TcxGridTableView::TcxGridTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalHeader(new RowIndicator(this));
}

int TcxGridTableView::focusedSelectedRow() const {
    const QModelIndex current = currentIndex();
    // With no current cell or no selection model, the answer is -1. A focused row that is not
    // selected also gives -1, so Delete then removes nothing.
    if (!current.isValid() || !selectionModel()) return -1;
    return selectionModel()->isRowSelected(current.row(), current.parent()) ? current.row() : -1;
}

void TcxGridTableView::focusRow(int row) {
    // No model, a negative row, or a row at or past rowCount only clears the selection model,
    // which clears the selection and the current index.
    if (!model() || row < 0 || row >= model()->rowCount()) {
        if (selectionModel()) selectionModel()->clear();
        return;
    }
    // The column of the current cell is kept, so moving to another row does not jump back to
    // column 0. Under the single, row-wise selection, setCurrentIndex also selects the new row.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model()->index(row, column));
}

void TcxGridTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (!model) return;
    // The row that takes the focus of a removed row is selected as well, so that the next
    // Delete removes it too.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        // By rowsRemoved the view has already moved its current index off the removed rows.
        // ClearAndSelect with Rows makes that whole row the only selected one.
        const QModelIndex current = currentIndex();
        if (current.isValid() && selectionModel())
            selectionModel()->select(
                current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

void TcxGridTableView::keyPressEvent(QKeyEvent* event) {
    QString text = event->text();
    if (hooks.filterKey(event, text)) {
        event->accept();
        return;
    }
    // The keypad modifier is masked off, so the keypad's Delete and Insert count as plain keys.
    // Shift, Ctrl, Alt or Meta leaves the key to QTableView.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && model() && event->key() == Qt::Key_Delete) {
        const int row = focusedSelectedRow();
        if (row >= 0) model()->removeRow(row);
        event->accept();
        return;
    }
    if (plain && model() && event->key() == Qt::Key_Insert) {
        // The new row goes in before the current row, or at the end when there is none: with 5
        // rows and no current cell it goes in at 5. Only a successful insertRow moves the focus,
        // but the key is consumed either way.
        const int row = currentIndex().isValid() ? currentIndex().row() : model()->rowCount();
        if (model()->insertRow(row)) focusRow(row);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TcxGridTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // indexAt gives an invalid index over empty space, so the hook sees only real cells. handled
    // starts false, so the default double-click runs unless the hook sets it.
    const QModelIndex cell = indexAt(event->position().toPoint());
    bool handled = false;
    if (onCellDblClick && cell.isValid() && event->button() == Qt::LeftButton)
        onCellDblClick(cell, handled);
    if (handled) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TcxGridTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The triangle is drawn in paintSection from the current row, so the header must be repainted
    // to move it.
    verticalHeader()->viewport()->update();
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Without State_HasFocus, the style draws no focus rectangle on any cell.
    option->state &= ~QStyle::State_HasFocus;
    if (m_singleLine.contains(index.column())) {
        option->features &= ~QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideRight;
    }
}

bool GridCellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    // Editors other than QLineEdit, and events other than key presses, go to the base filter
    // unchanged.
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The item delegate itself would post the edit only after the grid has handled the
            // key.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            // Returning false leaves the key unhandled here, so it travels on as usual once the
            // edit has been posted.
            return false;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Only a pixmap decoration with no display text takes the picture path; an icon or any text
    // gets the standard painting.
    if (decoration.typeId() != QMetaType::QPixmap || !index.data(Qt::DisplayRole).isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background and selection as for any cell, then the picture fitted into the cell.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption fills in the model's icon, so the icon and the decoration feature are
    // removed again to let the style draw only the background and the selection.
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QPixmap picture = decoration.value<QPixmap>();
    if (picture.isNull()) return;
    // A margin of 2 pixels is left on each side. deviceIndependentSize divides by the pixmap's
    // device pixel ratio, so a 200x100 pixmap at ratio 2 counts as 100x50.
    const QRect target =
        fittedInto(picture.deviceIndependentSize().toSize(), option.rect.adjusted(2, 2, -2, -2));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, picture);
    painter->restore();
}

RowIndicator::RowIndicator(QTableView* view) : QHeaderView(Qt::Vertical, view), m_view(view) {
    setSectionsClickable(true);
    // Sections stay clickable, so a click selects the row. Turning off highlighting keeps the
    // selected row's section from being shaded.
    setHighlightSections(false);
}

void RowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The section's frame without its number.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    if (m_view->currentIndex().row() != logicalIndex) return;
    // half is at most 5 and at most a third of the width. At width 12, half is 4, giving a
    // right-pointing triangle 8 tall that spans from centre-2 to centre+3.
    const int half = std::min(5, rect.width() / 3);
    const QPointF centre = QRectF(rect).center();
    QPainterPath triangle;
    triangle.moveTo(centre.x() - half / 2.0, centre.y() - half);
    triangle.lineTo(centre.x() + half / 2.0 + 1, centre.y());
    triangle.lineTo(centre.x() - half / 2.0, centre.y() + half);
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, palette().color(QPalette::WindowText));
    painter->restore();
}
