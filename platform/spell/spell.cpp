/*
 * Connects the focused edit controls of the application to the spell engine. Each focus change
 * while checking as one types is on passes through the start handler. The control then gets a
 * marks object and an event filter, recorded in m_checked: LineMarks for a line edit,
 * DocumentMarks for the document of a memo or rich edit. The filter catches context-menu events,
 * finds the marked word under the pointer or caret, and puts suggestions, "Ignore All" and "Add to
 * Dictionary" in front of the control's standard menu. A chosen suggestion is written back by
 * replaceWord only if the word still stands where it was, and detaching deletes the marks and
 * removes the filters again.
 */
#include "platform/spell/spell.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include "platform/appfolder/appfolder.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors/guard.h"
#include "platform/spell/documentmarks.h"
#include "platform/spell/engine.h"
#include "platform/spell/linemarks.h"
#include "platform/widgets/edits.h"

namespace {

constexpr int kMostSuggestions = 8;

// The edit control a focused widget is, or nullptr when the checker does not serve it: it
// serves the program's windows, never the platform's dialogs.
QWidget* servedControl(QWidget* widget) {
    if (dialogs::isPlatformDialog(widget)) return nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Any echo mode but Normal hides the typed text, as in password fields, and a line edit
        // whose parent is a spin box is the box's own entry field, so neither is checked.
        if (line->echoMode() != QLineEdit::Normal) return nullptr;
        if (qobject_cast<QAbstractSpinBox*>(line->parentWidget())) return nullptr;
        return line;
    }
    if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) return widget;
    return nullptr;
}

QTextDocument* documentOf(QWidget* control) {
    if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->document();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->document();
    return nullptr;
}

QWidget* viewportOf(QWidget* control) {
    // Memos and rich edits are scroll areas whose viewport receives the events; a line edit has no
    // viewport and gets nullptr.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
    return nullptr;
}

bool isReadOnly(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->isReadOnly();
    // A control of no known kind counts as read-only, so it gets no suggestions.
    return true;
}

// The control's own context menu; the point (in the control's content) is where a link
// would be looked for.
QMenu* standardMenu(QWidget* control, int position) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->createStandardContextMenu();
    // The edits' standard menus take a point, not a text position, so the position is turned into
    // the centre of its cursor rectangle; QTextEdit wants content coordinates, so the viewport
    // point is shifted by the scroll bars' values.
    QTextCursor cursor(documentOf(control));
    cursor.setPosition(position);
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        const QPoint offset(rich->horizontalScrollBar()->value(),
                            rich->verticalScrollBar()->value());
        return rich->createStandardContextMenu(rich->cursorRect(cursor).center() + offset);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plain->createStandardContextMenu(plain->cursorRect(cursor).center());
    return nullptr;
}

QString actionText(QString text) {
    // Doubles each '&' so that a suggestion is shown as written instead of making the next letter
    // a shortcut: "R&D" becomes "R&&D".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

TSpellChecker::TSpellChecker(QObject* parent) : TSpellChecker(appfolder::programFolder(), parent) {}

TSpellChecker::TSpellChecker(const QString& folder, QObject* parent)
    : QObject(parent), m_engine(new spell::Engine(this)) {
    connect(m_engine, &spell::Engine::opened, this, &TSpellChecker::ready);
    connect(m_engine, &spell::Engine::statusMessage, this, &TSpellChecker::statusMessage);
    connect(m_engine, &spell::Engine::fileRefused, this, &TSpellChecker::fileRefused);
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { errors::guard([&] { focusChanged(now); }); });
    // A control that has the focus already starts once the owner has set the start handler.
    QTimer::singleShot(
        0, this, [this] { errors::guard([this] { focusChanged(QApplication::focusWidget()); }); });
    // Until opened arrives and ready is emitted, the engine treats every word as correct, so
    // controls started before then show no marks yet.
    m_engine->open(folder);
}

TSpellChecker::~TSpellChecker() {
    // The marks objects were created with m_engine, which as a child of this object is destroyed
    // only after this body, so they are deleted here while the engine still exists.
    stopAll();
}

void TSpellChecker::setCheckAsYouType(bool on) {
    // An unchanged value returns early, so checkAsYouTypeChanged is emitted only on a real change,
    // and switching on twice does not start the focused control again.
    if (on == m_asYouType) return;
    m_asYouType = on;
    if (on)
        focusChanged(QApplication::focusWidget());
    else
        stopAll();
    emit checkAsYouTypeChanged(on);
}

void TSpellChecker::setOnCheckAsYouTypeStart(CheckAsYouTypeStart handler) {
    m_onStart = std::move(handler);
}

void TSpellChecker::stopCheckAsYouType(QWidget* control) {
    detach(control);
}

bool TSpellChecker::isChecking(QWidget* control) const {
    return m_checked.contains(control);
}

bool TSpellChecker::isReady() const {
    return m_engine->isOpen();
}

bool TSpellChecker::isComplete() const {
    // Line edits have no DocumentMarks and count as complete; with no control checked the answer
    // is true.
    for (const Checked& checked : m_checked)
        if (checked.document && !checked.document->isComplete()) return false;
    return true;
}

QList<spell::WordSpan> TSpellChecker::marks(QWidget* control) const {
    const auto it = m_checked.constFind(control);
    if (it == m_checked.cend()) return {};
    // Line marks are already positions in the whole text; document marks are kept per block and
    // shifted by the block's position, so a mark at 3 in a block that starts at 20 is reported at
    // 23.
    if (it->line) return it->line->marks();
    QList<spell::WordSpan> all;
    if (!it->document || !it->document->document()) return all;
    for (QTextBlock block = it->document->document()->begin(); block.isValid();
         block = block.next())
        for (const spell::WordSpan& mark : it->document->marks(block))
            all.append({block.position() + mark.start, mark.length});
    return all;
}

void TSpellChecker::focusChanged(QWidget* now) {
    // While checking as one types is off, focus changes are ignored; servedControl drops dialogs,
    // password fields and spin-box edits.
    if (!m_asYouType) return;
    if (QWidget* control = servedControl(now)) startIn(control);
}

void TSpellChecker::startIn(QWidget* control) {
    bool allow = true;
    // The handler starts with allow true; when guard reports a failure the control is left as it
    // was, neither attached nor detached. A refusal detaches a control checked since an earlier
    // start and removes its marks.
    if (m_onStart && !errors::guard([&] { m_onStart(control, allow); })) return;
    if (allow)
        attach(control);
    else
        detach(control);
}

void TSpellChecker::attach(QWidget* control) {
    const auto it = m_checked.constFind(control);
    // A line edit, or a control still showing the same document, is left untouched; otherwise the
    // old entry is removed first, so a control never holds two marks objects.
    if (it != m_checked.cend()) {
        // A rich edit may have been given another document since.
        if (it->line || (it->document && it->document->document() == documentOf(control))) return;
        detach(control);
    }
    Checked checked;
    if (auto* line = qobject_cast<QLineEdit*>(control))
        checked.line = new spell::LineMarks(line, m_engine);
    else if (QTextDocument* document = documentOf(control))
        checked.document = new spell::DocumentMarks(document, m_engine);
    else
        return;
    // Both the control and, for scroll areas, its viewport are filtered, since a memo's or rich
    // edit's context-menu event arrives at the viewport; eventFilter maps either back to the
    // control.
    control->installEventFilter(this);
    if (QWidget* viewport = viewportOf(control)) viewport->installEventFilter(this);
    // The marks go with the control (the layer) or its document; only the entry is left.
    checked.destroyed =
        connect(control, &QObject::destroyed, this, [this, control] { m_checked.remove(control); });
    m_checked.insert(control, checked);
}

void TSpellChecker::detach(QWidget* control) {
    const auto it = m_checked.find(control);
    if (it == m_checked.end()) return;
    // The entry is copied before it is erased because its pointers are needed below. The destroyed
    // connection is cut so that a later destruction of the control does not reach into the map.
    const Checked checked = *it;
    m_checked.erase(it);
    disconnect(checked.destroyed);
    // data() is null when the marks already went with their owner, and deleting null does nothing.
    delete checked.line.data();
    delete checked.document.data();
    control->removeEventFilter(this);
    if (QWidget* viewport = viewportOf(control)) viewport->removeEventFilter(this);
}

void TSpellChecker::stopAll() {
    // The keys are copied first because detach erases from m_checked while the loop runs.
    const QList<QWidget*> controls = m_checked.keys();
    for (QWidget* control : controls) detach(control);
}

bool TSpellChecker::eventFilter(QObject* watched, QEvent* event) {
    // Every other event, and the events of objects that are not widgets, pass through untouched.
    if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The watched widget is either the control itself or its viewport, whose parent is the
    // control; anything not in m_checked keeps its normal menu.
    QWidget* control = m_checked.contains(widget) ? widget : widget->parentWidget();
    if (!control || !m_checked.contains(control)) return false;
    bool handled = false;
    errors::guard([&] {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A control with any policy other than DefaultContextMenu keeps its own handling; handled
        // stays false so the event goes on.
        if (control->contextMenuPolicy() != Qt::DefaultContextMenu) return;
        // A menu opened from the keyboard uses the caret's position. One opened by the mouse uses
        // the text position under the pointer in viewport coordinates, so an event on the control
        // itself is first mapped into its viewport.
        const bool keyboard = menuEvent->reason() == QContextMenuEvent::Keyboard;
        int position = 0;
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            position = keyboard ? line->cursorPosition() : line->cursorPositionAt(menuEvent->pos());
        } else {
            QWidget* viewport = viewportOf(control);
            const QPoint point = widget == viewport ? menuEvent->pos()
                                                    : viewport->mapFrom(control, menuEvent->pos());
            if (auto* rich = qobject_cast<QTextEdit*>(control))
                position =
                    (keyboard ? rich->textCursor() : rich->cursorForPosition(point)).position();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
                position =
                    (keyboard ? plain->textCursor() : plain->cursorForPosition(point)).position();
        }
        // With no marked word there, no menu is built and the event goes on to the control, which
        // shows its own menu.
        QPointer<QMenu> menu = createContextMenu(control, position);
        if (!menu) return;
        handled = true;
        // The menu is held in a QPointer in case it is destroyed while exec runs its event loop;
        // delete is then given null.
        menu->exec(menuEvent->globalPos());
        delete menu.data();
    });
    return handled;
}

QMenu* TSpellChecker::createContextMenu(QWidget* control, int position) {
    const auto it = m_checked.constFind(control);
    if (it == m_checked.cend()) return nullptr;
    // The marked word at the position, and where it begins in the control's whole text.
    QString word;
    // A start of -1 means no marked word holds the position.
    int start = -1;
    const auto take = [&](const QString& text, const QList<spell::WordSpan>& marks, int at,
                          int offset) {
        for (const spell::WordSpan& mark : marks)
            if (mark.start <= at && at <= mark.end()) {
                word = text.mid(mark.start, mark.length);
                start = offset + mark.start;
                return;
            }
    };
    if (it->line) {
        take(it->line->edit()->text(), it->line->marks(), position, 0);
    } else if (it->document && it->document->document()) {
        // Document marks are kept per block, so the search uses positions within the block and
        // start is made absolute again. For a block at 100 and position 105 the search runs at 5,
        // and a mark at 3 gives start 103.
        const QTextBlock block = it->document->document()->findBlock(position);
        take(block.text(), it->document->marks(block), position - block.position(),
             block.position());
    }
    // Without a marked word the caller gets nullptr and keeps the control's own menu.
    if (start < 0) return nullptr;

    QMenu* menu = standardMenu(control, position);
    if (!menu) menu = new QMenu(control);
    // The spell entries go before the first standard action; on an empty menu value(0) is nullptr
    // and insertAction appends.
    QAction* before = menu->actions().value(0);
    // A suggestion chosen after the control is gone does nothing, because target is then null.
    QPointer<QWidget> target(control);
    // Read-only controls get no suggestions, only Ignore All and Add to Dictionary.
    if (!isReadOnly(control)) {
        const QStringList suggestions = m_engine->suggestions(word, kMostSuggestions);
        if (suggestions.isEmpty()) {
            auto* none = new QAction(tr("(No suggestions)"), menu);
            none->setEnabled(false);
            menu->insertAction(before, none);
        }
        for (const QString& suggestion : suggestions) {
            auto* action = new QAction(actionText(suggestion), menu);
            // start and word are captured by value so that replaceWord can check the text still
            // holds the word at start.
            connect(action, &QAction::triggered, this, [this, target, start, word, suggestion] {
                errors::guard([&] {
                    if (target) replaceWord(target, start, word, suggestion);
                });
            });
            menu->insertAction(before, action);
        }
        menu->insertSeparator(before);
    }
    auto* ignore = new QAction(QStringLiteral("Ignore All"), menu);
    connect(ignore, &QAction::triggered, this,
            [this, word] { errors::guard([&] { m_engine->ignoreAll(word); }); });
    menu->insertAction(before, ignore);
    auto* add = new QAction(QStringLiteral("Add to Dictionary"), menu);
    connect(add, &QAction::triggered, this,
            [this, word] { errors::guard([&] { m_engine->addToDictionary(word); }); });
    menu->insertAction(before, add);
    // The closing separator is added only when standard actions follow.
    if (before) menu->insertSeparator(before);
    return menu;
}

void TSpellChecker::replaceWord(QWidget* control, int start, const QString& word,
                                const QString& replacement) {
    // growth is how many characters the text gains: "recieve" to "receives" gives 1, and a shorter
    // suggestion gives a negative number.
    const int growth = static_cast<int>(replacement.size() - word.size());
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        const QString text = line->text();
        // The text may have changed since the menu was built; unless the word still stands at
        // start, nothing is replaced.
        if (QStringView(text).mid(start, word.size()) != word) return;
        // A suggestion that does not fit whole under the field's limit is not cut.
        int limit = line->maxLength();
        if (auto* edit = qobject_cast<TcxTextEdit*>(line); edit && edit->maxLength() > 0)
            limit = qMin(limit, edit->maxLength());
        // Only growth is checked. A text of 10 characters under a limit of 10 refuses a suggestion
        // one letter longer (11 > 10) with a beep, while equal or shorter ones pass.
        if (growth > 0 && text.size() + growth > limit) {
            QApplication::beep();
            return;
        }
        line->setSelection(start, static_cast<int>(word.size()));
        line->insert(replacement);
        return;
    }
    QTextDocument* document = documentOf(control);
    if (!document) return;
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
    // The same check for documents: the selected span must still read as the word.
    if (cursor.selectedText() != word) return;
    // For a TcxMemo with a limit, the memo is given the selection before fitting is asked; a
    // replacement that comes back shortened would be cut, so it is refused with a beep.
    if (auto* memo = qobject_cast<TcxMemo*>(control); memo && memo->maxLength() > 0) {
        memo->setTextCursor(cursor);
        if (memo->fitting(replacement) != replacement) {
            QApplication::beep();
            return;
        }
    }
    // The replacement takes the look of the word it replaces.
    QTextCursor first(document);
    // A cursor's charFormat is the format of the character before it, so a cursor at start + 1
    // reads the word's first character: for a word at 10, the format of character 10.
    first.setPosition(start + 1);
    cursor.insertText(replacement, first.charFormat());
    // After insertText the cursor stands just after the replacement, and the edit's caret is moved
    // there.
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setTextCursor(cursor);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setTextCursor(cursor);
}
