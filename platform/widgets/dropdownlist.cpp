#include "platform/widgets/dropdownlist.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

TcxDropDownList::TcxDropDownList(QWidget* parent) : QComboBox(parent) {
    // The text of an editable box shows what the program sets, item or not, and follows every
    // choice of an item or of none; read-only, without completion and without inserting on
    // Enter, it takes nothing from the user.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
}

void TcxDropDownList::showChoice(int item, const QString& text) {
    setCurrentIndex(item);
    if (currentIndex() < 0 && !text.isEmpty()) setEditText(text);
}

void TcxDropDownList::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (plain && typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()) {
        searchTyped(typed.at(0));
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TcxDropDownList::searchTyped(QChar typed) {
    // As in any list of the desktop: letters typed in quick succession (within the desktop's
    // keyboard input interval) are one search for the item they begin ("Par" finds
    // "Parks/Outdoor"); a pause starts a new search. A new search, and one letter typed again
    // and again, go on to the next item after the chosen one, round to the first.
    const bool goingOn =
        m_lastKey.isValid() && m_lastKey.elapsed() <= QApplication::keyboardInputInterval();
    m_lastKey.start();
    m_search = goingOn ? m_search + typed : QString(typed);
    const bool oneLetterAgain =
        m_search.count(m_search.front(), Qt::CaseInsensitive) == m_search.size();
    const QString wanted = oneLetterAgain ? QString(typed) : m_search;
    const int current = currentIndex();
    // A longer search keeps the item it found so far while that item still fits.
    const int first = (oneLetterAgain || current < 0) ? current + 1 : current;
    for (int step = 0; step < count(); ++step) {
        const int item = (first + step) % count();
        if (itemText(item).startsWith(wanted, Qt::CaseInsensitive)) {
            if (item != currentIndex()) setCurrentIndex(item);
            return;
        }
    }
}

void TcxDropDownList::focusOutEvent(QFocusEvent* event) {
    // Coming back to the box starts a new search.
    m_lastKey.invalidate();
    QComboBox::focusOutEvent(event);
}

bool TcxDropDownList::eventFilter(QObject* watched, QEvent* event) {
    // A click on the text opens the list, as on the arrow.
    if (watched == lineEdit() && (event->type() == QEvent::MouseButtonPress ||
                                  event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled())
            showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
