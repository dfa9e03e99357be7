/*
 * Models a ribbon as tabs that own groups that own commands, and draws it as a tab bar above a
 * stack holding one page per tab. Adding a tab, group or command only marks the structure changed
 * and queues a rebuild, so many additions cost a single build; buttonFor and the polish event
 * build at once when a build is pending. Each build discards every page and makes new buttons in
 * the current layout: captioned groups of large buttons, or one row of small buttons with an
 * overflow menu. Buttons follow their command through QAction::changed, and colours are recomputed
 * from the application palette.
 */
#include "platform/ribbon/ribbon.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------
// Commands

TdxBarItem::TdxBarItem(const QString& name, const QString& caption, QObject* parent)
    : QAction(caption, parent) {
    setObjectName(name);
}

// Emits changed so that every button showing this command refreshes its tip; an unchanged hint
// emits nothing.
void TdxBarItem::setHint(const QString& hint) {
    if (hint == m_hint) return;
    m_hint = hint;
    emit changed();
}

// An empty path clears the icon; otherwise the icon is loaded from the path.
void TdxBarItem::setGlyph(const QString& resourcePath) {
    m_glyph = resourcePath;
    setIcon(resourcePath.isEmpty() ? QIcon() : QIcon(resourcePath));
}

TdxBarSubItem::TdxBarSubItem(const QString& name, const QString& caption, QObject* parent)
    : TdxBarItem(name, caption, parent), m_menu(new QMenu()) {
    m_menu->setObjectName(name + QStringLiteral("Menu"));
    m_menu->setTitle(caption);
}

TdxBarSubItem::~TdxBarSubItem() {
    delete m_menu;
}

// New items become children of the sub-item and actions of its menu. itemAdded lets the ribbon
// register their shortcuts even after the sub-item itself was placed.
TdxBarButton* TdxBarSubItem::addItem(const QString& name, const QString& caption) {
    auto* item = new TdxBarButton(name, caption, this);
    m_items << item;
    m_menu->addAction(item);
    emit itemAdded(item);
    return item;
}

// ---------------------------------------------------------------------------------------
// Structure

TdxRibbonGroup::TdxRibbonGroup(const QString& caption, TdxRibbonTab* tab)
    : QObject(tab), m_tab(tab), m_caption(caption) {}

// A null item is stored as a separator. Real items are registered with the ribbon for their
// shortcuts, and every add queues a rebuild.
void TdxRibbonGroup::add(TdxBarItem* item) {
    m_entries << item;
    if (item) m_tab->ribbon()->itemAdded(item);
    m_tab->ribbon()->structureChanged();
}

TdxBarLargeButton* TdxRibbonGroup::addLargeButton(const QString& name, const QString& caption,
                                                  const QString& glyph) {
    auto* item = new TdxBarLargeButton(name, caption, this);
    item->setGlyph(glyph);
    add(item);
    return item;
}

TdxBarSubItem* TdxRibbonGroup::addSubItem(const QString& name, const QString& caption,
                                          const QString& glyph) {
    auto* item = new TdxBarSubItem(name, caption, this);
    item->setGlyph(glyph);
    add(item);
    return item;
}

void TdxRibbonGroup::addSeparator() {
    add(nullptr);
}

TdxRibbonTab::TdxRibbonTab(const QString& caption, TdxRibbon* ribbon)
    : QObject(ribbon), m_ribbon(ribbon), m_caption(caption) {}

// Queues a rebuild, as every structural change does, so the new group shows once the event loop
// runs or buttonFor is called.
TdxRibbonGroup* TdxRibbonTab::addGroup(const QString& caption) {
    auto* group = new TdxRibbonGroup(caption, this);
    m_groups << group;
    m_ribbon->structureChanged();
    return group;
}

// ---------------------------------------------------------------------------------------
// Drawing: one button per command, groups, pages

namespace {

enum class Size { Large, Small };

const char* const kRole = "ribbonRole";

// Splits a long caption into two lines at the blank that balances them best, as large
// ribbon buttons show their captions.
QString twoLines(const QString& caption, const QFontMetrics& metrics, int maxWidth) {
    // Tries every blank and keeps the split whose wider half is narrowest. Only a strictly smaller
    // width replaces the best so far, so the first blank wins ties. "Open Recent File" compares
    // the widths of "Recent File" and "Open Recent" as the wider halves of its two splits. A
    // caption that fits, or one without blanks, stays on one line.
    if (metrics.horizontalAdvance(caption) <= maxWidth) return caption;
    int best = -1, bestWidth = 0;
    for (int i = caption.indexOf(' '); i >= 0; i = caption.indexOf(' ', i + 1)) {
        const int width = std::max(metrics.horizontalAdvance(caption.left(i)),
                                   metrics.horizontalAdvance(caption.mid(i + 1)));
        if (best < 0 || width < bestWidth) best = i, bestWidth = width;
    }
    if (best < 0) return caption;
    return caption.left(best) + '\n' + caption.mid(best + 1);
}

// The button that shows one command. It follows the command's caption, glyph, hint and
// visibility; a click runs the command, a sub-item opens its menu.
class RibbonButton : public QToolButton {
public:
    RibbonButton(TdxBarItem* item, Size size, QWidget* parent)
        : QToolButton(parent), m_item(item), m_size(size) {
        // Takes the command's object name so that TdxRibbon::buttonFor can find the button; the
        // role property selects the style sheet rules for large and small buttons.
        setObjectName(item->objectName());
        setProperty(kRole, size == Size::Large ? "large" : "small");
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        if (size == Size::Large) {
            setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            setIconSize(QSize(32, 32));
            setMinimumWidth(52);
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        } else {
            setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            setIconSize(QSize(16, 16));
        }
        // A sub-item opens its menu at once on a press, while any other command runs through
        // trigger.
        if (auto* sub = qobject_cast<TdxBarSubItem*>(item)) {
            setMenu(sub->popupMenu());
            setPopupMode(QToolButton::InstantPopup);
        } else {
            connect(this, &QToolButton::clicked, item, [item] { item->trigger(); });
        }
        // Any change of the command, its hint included, refreshes the text, icon, tip and
        // visibility.
        connect(item, &QAction::changed, this, [this] { sync(); });
        sync();
    }

    TdxBarItem* item() const { return m_item; }
    // In the simplified row the row decides which buttons fit.
    bool managed = false;
    // Runs at the end of each sync, so the row can lay itself out again when a caption changes
    // width.
    std::function<void()> onChanged;

    void sync() {
        QString text = m_item->text();
        const bool menu = qobject_cast<TdxBarSubItem*>(m_item) != nullptr;
        if (m_size == Size::Large) {
            // Captions wider than 66 pixels are split by twoLines.
            text = twoLines(text, fontMetrics(), 66);
            // One-line captions keep their first line level with the two-line ones; a
            // menu shows its arrow on the second line.
            if (!text.contains('\n'))
                text += menu ? QStringLiteral("\n\u25BE") : QStringLiteral("\n ");
        } else if (menu) {
            text = m_compact ? QStringLiteral("\u25BE") : text + QStringLiteral(" \u25BE");
        }
        // The caption is shown literally ("&" is no mnemonic here).
        text.replace('&', QStringLiteral("&&"));
        setText(text);
        setIcon(m_item->icon());
        updateToolTip();
        if (!managed) setVisible(m_item->isVisible());
        updateGeometry();
        if (onChanged) onChanged();
    }

    // A small button short of room shows its glyph only; its caption then becomes its
    // tip.
    void setCompact(bool compact) {
        // Large buttons never go compact, and setting the same state again does nothing.
        // placeEntries can therefore set every button on each pass without restyling the unchanged
        // ones.
        if (compact == m_compact || m_size == Size::Large) return;
        m_compact = compact;
        // A menu keeps its arrow.
        const bool menu = qobject_cast<TdxBarSubItem*>(m_item) != nullptr;
        setToolButtonStyle(compact && !menu ? Qt::ToolButtonIconOnly
                                            : Qt::ToolButtonTextBesideIcon);
        // A compact menu button shows only its arrow; otherwise it shows the caption with the
        // arrow after it.
        if (menu)
            setText(compact ? QStringLiteral("\u25BE")
                            : m_item->text() + QStringLiteral(" \u25BE"));
        updateToolTip();
        updateGeometry();
    }

    QSize sizeHint() const override {
        // Large buttons use the style's own size. Small ones compute a width that matches the
        // style sheet so placeEntries can measure the row. "Copy" beside its glyph takes 2 + 8 +
        // 16 = 26 pixels, plus 4, the caption's width and 2; the height is always 26.
        if (m_size == Size::Large) return QToolButton::sizeHint();
        // Border, padding and glyph as the ribbon's style sheet draws them, the caption
        // beside.
        int width = 2 + 2 * kSmallPadding + 16;
        if (toolButtonStyle() != Qt::ToolButtonIconOnly)
            width += 4 + fontMetrics().horizontalAdvance(text()) + 2;
        return QSize(width, 26);
    }

    // The simplified sheet's button padding uses this same value, so the measured width and the
    // drawn padding agree.
    static constexpr int kSmallPadding = 4;

private:
    void updateToolTip() {
        // A compact button without a hint shows its caption as its tip; in every other case the
        // tip is the hint, even an empty one.
        setToolTip(m_compact && m_item->hint().isEmpty() ? m_item->text() : m_item->hint());
    }

    TdxBarItem* m_item;
    Size m_size;
    bool m_compact = false;
};

QFrame* makeFrame(QWidget* parent, const char* role) {
    auto* frame = new QFrame(parent);
    // The role property is what the style sheet's ribbonRole selectors match.
    frame->setProperty(kRole, role);
    return frame;
}

QFrame* makeSeparator(QWidget* parent, const char* role) {
    QFrame* line = makeFrame(parent, role);
    line->setFixedWidth(1);
    return line;
}

// A full ribbon page: captioned groups of large buttons, left to right.
QWidget* buildFullPage(TdxRibbonTab* tab, bool classic, QWidget* parent) {
    // The classic page has spacing between framed groups and tighter margins; the default page has
    // no spacing and draws lines between groups.
    QFrame* page = makeFrame(parent, "page");
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(classic ? 4 : 6, classic ? 3 : 4, 4, classic ? 3 : 2);
    row->setSpacing(classic ? 4 : 0);
    bool first = true;
    for (TdxRibbonGroup* group : tab->groups()) {
        // Lines part the groups only in the default look; the classic look's framed groups stand
        // apart by spacing.
        if (!first && !classic) {
            QFrame* line = makeSeparator(page, "groupSeparator");
            row->addWidget(line);
        }
        first = false;
        QFrame* box = makeFrame(page, "group");
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(classic ? 1 : 6, 3, classic ? 1 : 6, classic ? 1 : 2);
        column->setSpacing(2);
        auto* buttons = new QHBoxLayout();
        if (classic) buttons->setContentsMargins(2, 0, 2, 0);
        buttons->setSpacing(2);
        for (TdxBarItem* item : group->entries()) {
            // A null entry becomes a one-pixel separator with 2 pixels of room on each side.
            if (!item) {
                QFrame* line = makeSeparator(box, "separator");
                buttons->addSpacing(2);
                buttons->addWidget(line);
                buttons->addSpacing(2);
                continue;
            }
            // AlignTop keeps buttons whose captions differ in height level at the top.
            buttons->addWidget(new RibbonButton(item, Size::Large, box), 0, Qt::AlignTop);
        }
        column->addLayout(buttons);
        // The stretch pushes the group caption down to the bottom of the group.
        column->addStretch(1);
        auto* caption = new QLabel(group->caption(), box);
        caption->setProperty(kRole, "groupCaption");
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        row->addWidget(box);
    }
    // The trailing stretch packs the groups against the left edge.
    row->addStretch(1);
    return page;
}

// The simplified page: one row of small buttons, groups parted by lines. What does
// not fit goes behind the overflow button at the row's end, so no command is ever out
// of reach.
class SimplifiedRow : public QFrame {
public:
    // Entries keep the order of groups and commands, with a group separator between groups. No
    // layout is used: placeEntries sets every position by hand.
    SimplifiedRow(TdxRibbonTab* tab, QWidget* parent) : QFrame(parent) {
        setProperty(kRole, "page");
        bool first = true;
        for (TdxRibbonGroup* group : tab->groups()) {
            if (!first) m_entries.push_back({makeSeparator(this, "groupSeparator"), nullptr});
            first = false;
            for (TdxBarItem* item : group->entries()) {
                if (!item) {
                    m_entries.push_back({makeSeparator(this, "separator"), nullptr});
                    continue;
                }
                auto* button = new RibbonButton(item, Size::Small, this);
                button->managed = true;
                // A command change can alter a button's width, so the row is placed again.
                button->onChanged = [this] { placeEntries(); };
                m_entries.push_back({button, button});
            }
        }
        m_overflow = new QToolButton(this);
        m_overflow->setObjectName(QStringLiteral("ribbonOverflow"));
        m_overflow->setProperty(kRole, "small");
        m_overflow->setText(QStringLiteral("\u00BB"));
        m_overflow->setToolTip(QStringLiteral("More commands"));
        m_overflow->setAutoRaise(true);
        m_overflow->setFocusPolicy(Qt::NoFocus);
        m_overflow->setPopupMode(QToolButton::InstantPopup);
        m_menu = new QMenu(m_overflow);
        m_overflow->setMenu(m_menu);
        // Hidden until placeEntries finds that the row does not fit.
        m_overflow->hide();
    }

    QSize sizeHint() const override { return QSize(200, 30); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        placeEntries();
    }

private:
    struct Entry {
        QWidget* widget;
        RibbonButton* button;  // null for a separator
    };

    // A separator stands a little apart from its neighbours.
    static constexpr int kSeparatorInset = 3;
    // A separator counts its inset on both sides, 6 pixels beyond its own width; a button counts
    // only its size hint.
    static int entryWidth(const Entry* e) {
        return e->widget->sizeHint().width() + (e->button ? 0 : 2 * kSeparatorInset);
    }

    void placeEntries() {
        const int margin = 6, spacing = 2, height = this->height();
        const int available = width() - margin;
        // Which entries show: visible commands, and separators between shown commands.
        std::vector<Entry*> shown;
        // Commands whose action is hidden are left out and hidden. Separators always stay in the
        // list and are sorted out in the placing loop.
        for (Entry& e : m_entries) {
            if (e.button && !e.button->item()->isVisible()) {
                e.widget->hide();
                continue;
            }
            shown.push_back(&e);
        }
        // Short of room, the commands from the row's end show their glyphs only; what
        // still does not fit goes behind the overflow button.
        const auto totalWidth = [&] {
            int total = margin;
            for (Entry* e : shown) total += entryWidth(e) + spacing;
            return total;
        };
        // Each pass starts with every button uncompact, then compacts buttons from the row's end
        // one at a time until the row fits. totalWidth is measured again after each step, so the
        // first commands keep their captions longest.
        for (Entry* e : shown)
            if (e->button) e->button->setCompact(false);
        for (auto it = shown.rbegin(); it != shown.rend() && totalWidth() > available; ++it)
            if ((*it)->button) (*it)->button->setCompact(true);
        // Room for the overflow button is kept only when the row still does not fit with all
        // buttons compact.
        const bool overflow = totalWidth() > available;
        const int limit =
            overflow ? available - m_overflow->sizeHint().width() - spacing : available;

        // The menu is rebuilt on every pass from whatever does not fit this time.
        m_menu->clear();
        int x = margin;
        bool full = false, pendingSeparator = false, lastWasSeparator = true;
        for (Entry* e : shown) {
            const QSize hint = e->widget->sizeHint();
            // Once one entry fails to fit, every later entry goes to the menu too, so the row
            // never skips an entry to fit a narrower one after it.
            if (!full && x + entryWidth(e) > limit) full = true;
            if (full) {
                e->widget->hide();
                if (!e->button) {
                    // A separator past the limit becomes a menu separator only when the menu
                    // already holds something and a command follows. The menu therefore never
                    // starts or ends with a separator and never shows two in a row.
                    pendingSeparator = !m_menu->isEmpty();
                } else {
                    if (pendingSeparator) m_menu->addSeparator();
                    pendingSeparator = false;
                    // A sub-item goes into the menu as its own submenu, so its commands stay
                    // reachable.
                    if (auto* sub = qobject_cast<TdxBarSubItem*>(e->button->item()))
                        m_menu->addMenu(sub->popupMenu());
                    else
                        m_menu->addAction(e->button->item());
                }
                continue;
            }
            // lastWasSeparator starts true, so a separator at the row's start, or right after
            // another, is hidden.
            if (!e->button && lastWasSeparator) {
                e->widget->hide();
                continue;
            }
            // Separators stand 12 pixels shorter than the row, and both kinds are centred
            // vertically.
            const int h = e->button ? hint.height() : height - 12;
            const int inset = e->button ? 0 : kSeparatorInset;
            e->widget->setGeometry(x + inset, (height - h) / 2, hint.width(), h);
            e->widget->show();
            // x advances by the same entryWidth that the fitting test used, so what fits is placed
            // exactly where it was measured.
            x += entryWidth(e) + spacing;
            lastWasSeparator = !e->button;
        }
        if (overflow) {
            const QSize hint = m_overflow->sizeHint();
            // The overflow button sits against the right margin, inside the room that limit kept
            // free for it.
            m_overflow->setGeometry(width() - margin - hint.width(), (height - hint.height()) / 2,
                                    hint.width(), hint.height());
            m_overflow->show();
        } else {
            m_overflow->hide();
        }
    }

    std::vector<Entry> m_entries;
    QToolButton* m_overflow;
    QMenu* m_menu;
};

// The "#rrggbb" form that the style sheet takes.
QString rgb(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The ribbon

TdxRibbon::TdxRibbon(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabRow = new QHBoxLayout();
    tabRow->setContentsMargins(6, 2, 6, 0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    tabRow->addWidget(m_tabBar);
    tabRow->addStretch(1);
    // The ribbon's own choice of layout, at the right end of the tab row.
    m_layoutButton = new QToolButton(this);
    m_layoutButton->setObjectName(QStringLiteral("ribbonLayoutButton"));
    m_layoutButton->setProperty(kRole, "layout");
    m_layoutButton->setText(QStringLiteral("\u2261"));
    m_layoutButton->setToolTip(QStringLiteral("Ribbon layout"));
    m_layoutButton->setAutoRaise(true);
    m_layoutButton->setFocusPolicy(Qt::NoFocus);
    m_layoutButton->setPopupMode(QToolButton::InstantPopup);
    auto* choices = new QMenu(m_layoutButton);
    choices->setObjectName(QStringLiteral("ribbonLayoutMenu"));
    auto* exclusive = new QActionGroup(choices);
    // Each choice stores its layout as int data, so the layoutChanged handler can check the one
    // that matches m_layout. The action group keeps a single choice checked.
    const std::pair<Layout, const char*> names[] = {{Layout::Default, "Default"},
                                                    {Layout::Classic, "Classic"},
                                                    {Layout::Simplified, "Simplified"}};
    for (const auto& [layout, name] : names) {
        QAction* choice = choices->addAction(QLatin1String(name));
        choice->setCheckable(true);
        choice->setChecked(layout == m_layout);
        choice->setData(static_cast<int>(layout));
        exclusive->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, layout] { setRibbonLayout(layout); });
    }
    // Keeps the checks right when the layout is set from code, not only from this menu.
    connect(this, &TdxRibbon::layoutChanged, choices, [this, choices] {
        for (QAction* choice : choices->actions())
            choice->setChecked(choice->data().toInt() == static_cast<int>(m_layout));
    });
    m_layoutButton->setMenu(choices);
    tabRow->addWidget(m_layoutButton, 0, Qt::AlignVCenter);
    column->addLayout(tabRow);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ribbonPages"));
    column->addWidget(m_pages, 1);
    // A tab index selects the page of the same index, because rebuild adds one page per tab in
    // m_tabs order.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    setFixedHeight(kFullHeight);
    applyStyle();
}

void TdxRibbon::setRibbonLayout(Layout layout) {
    if (layout == m_layout) return;
    m_layout = layout;
    // The simplified row needs less height than the full pages.
    setFixedHeight(layout == Layout::Simplified ? kSimplifiedHeight : kFullHeight);
    // Pages still to be built are built in the new layout.
    if (!m_structureChanged) rebuild();
    // The sheet depends on the layout: classic has its own sheet, and simplified changes the
    // paddings.
    applyStyle();
    emit layoutChanged();
}

TdxRibbonTab* TdxRibbon::addTab(const QString& caption) {
    auto* tab = new TdxRibbonTab(caption, this);
    m_tabs << tab;
    // Both the tab bar and m_tabs append, so their indexes stay equal.
    m_tabBar->addTab(caption);
    structureChanged();
    return tab;
}

int TdxRibbon::activeTab() const {
    return m_tabBar->currentIndex();
}

void TdxRibbon::setActiveTab(int index) {
    m_tabBar->setCurrentIndex(index);
}

QToolButton* TdxRibbon::buttonFor(const TdxBarItem* item) {
    // Pending changes are built first so that a command added moments ago already has its button.
    // The button is found by the object name that RibbonButton copies from the command.
    buildIfChanged();
    return m_pages->findChild<QToolButton*>(item->objectName());
}

void TdxRibbon::itemAdded(TdxBarItem* item) {
    // Key bindings belong to the window: the ribbon is always shown, whichever tab and
    // layout, so its actions' shortcuts work from every control of the window.
    addAction(item);
    if (auto* sub = qobject_cast<TdxBarSubItem*>(item)) {
        for (TdxBarButton* b : sub->items()) addAction(b);
        // Items added to the sub-item later get their shortcuts through this signal.
        connect(sub, &TdxBarSubItem::itemAdded, this, [this](TdxBarButton* b) { addAction(b); });
    }
}

void TdxRibbon::structureChanged() {
    // Coalesces changes: the first one queues a single build on the event loop, and later ones
    // before it runs find the flag already set.
    if (m_structureChanged) return;
    m_structureChanged = true;
    QMetaObject::invokeMethod(
        this, [this] { buildIfChanged(); }, Qt::QueuedConnection);
}

void TdxRibbon::buildIfChanged() {
    if (m_structureChanged) rebuild();
}

void TdxRibbon::rebuild() {
    m_structureChanged = false;
    // max with 0 turns -1, the index of an empty tab bar, into 0.
    const int current = std::max(0, m_tabBar->currentIndex());
    // The old buttons go at once, so a name finds only the buttons of the current layout.
    while (m_pages->count() > 0) {
        QWidget* page = m_pages->widget(0);
        m_pages->removeWidget(page);
        delete page;
    }
    for (TdxRibbonTab* tab : m_tabs) {
        if (m_layout == Layout::Simplified)
            m_pages->addWidget(new SimplifiedRow(tab, m_pages));
        else
            m_pages->addWidget(buildFullPage(tab, m_layout == Layout::Classic, m_pages));
    }
    // After the build, the tab bar and the stack return to the tab shown before, when that tab
    // still has a page.
    if (current < m_pages->count()) {
        m_tabBar->setCurrentIndex(current);
        m_pages->setCurrentIndex(current);
    }
}

bool TdxRibbon::event(QEvent* event) {
    // Polished before it is first shown: the pages are there when the window shows.
    if (event->type() == QEvent::Polish) buildIfChanged();
    // The program's palette (the skin) colours the ribbon. A new application palette is
    // announced to the top-level windows, so the ribbon listens at its window.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // The window changes when the ribbon is reparented. The filter moves from the old window
        // to the new one, and a ribbon that is its own window installs none.
        QWidget* top = window();
        if (top != m_watchedWindow) {
            if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = top;
            if (top != this) top->installEventFilter(this);
        }
    }
    return QWidget::event(event);
}

bool TdxRibbon::eventFilter(QObject* watched, QEvent* event) {
    // Only the watched window's palette change recolours the ribbon; every event still goes on to
    // the base filter.
    if (watched == m_watchedWindow && event->type() == QEvent::ApplicationPaletteChange)
        applyStyle();
    return QWidget::eventFilter(watched, event);
}

void TdxRibbon::paintEvent(QPaintEvent*) {
    // A vertical gradient from m_backgroundTop to m_backgroundBottom and a one-pixel line along
    // the bottom edge, in the colours applyStyle chose.
    QPainter painter(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, m_backgroundTop);
    fill.setColorAt(1, m_backgroundBottom);
    painter.fillRect(rect(), fill);
    painter.setPen(m_backgroundLine);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void TdxRibbon::applyStyle() {
    // Colours come from the palette, so a new palette recolours the ribbon.
    const QPalette p = QApplication::palette();
    const QColor window = p.color(QPalette::Window);
    const QColor base = p.color(QPalette::Base);
    const QColor text = p.color(QPalette::WindowText);
    const QColor accent = p.color(QPalette::Highlight);
    const bool classic = m_layout == Layout::Classic;
    const bool compact = m_layout == Layout::Simplified;

    QString sheet;
    // Placeholders in braces are replaced by these values once the sheet is chosen; these three
    // are common to both looks.
    QList<std::pair<const char*, QString>> values = {
        {"{text}", rgb(text)},
        {"{hoverBorder}", rgb(mix(base, accent, 0.45))},
        {"{pressed}", rgb(mix(base, accent, 0.30))},
    };
    if (classic) {
        // Framed groups with caption bands on a shaded panel, boxed tabs above it.
        const QColor band = mix(window, text, 0.10);
        const QColor panelTop = mix(base, window, 0.35);
        m_backgroundTop = band;
        m_backgroundBottom = mix(band, text, 0.04);
        m_backgroundLine = m_backgroundBottom;
        values << std::pair{"{panelTop}", rgb(panelTop)}
               << std::pair{"{panelBottom}", rgb(mix(window, text, 0.05))}
               << std::pair{"{groupTop}", rgb(mix(panelTop, base, 0.6))}
               << std::pair{"{frame}", rgb(mix(window, text, 0.28))}
               << std::pair{"{tabHover}", rgb(mix(band, base, 0.4))}
               << std::pair{"{captionBand}", rgb(mix(window, text, 0.08))}
               << std::pair{"{hoverTop}", rgb(mix(base, accent, 0.12))};
        sheet = QStringLiteral(
            "QTabBar::tab { color: {text}; background: transparent; border: 1px solid transparent;"
            " border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px;"
            " padding: 3px 16px 4px 16px; margin: 3px 1px 0px 1px; }"
            "QTabBar::tab:selected { background: {panelTop}; border-color: {frame}; font-weight: "
            "bold; }"
            "QTabBar::tab:hover:!selected { background: {tabHover}; }"
            "QFrame[ribbonRole=\"page\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
            " stop:0 {panelTop}, stop:1 {panelBottom}); border: 1px solid {frame};"
            " border-radius: 3px; margin: 0px 3px 3px 3px; }"
            "QFrame[ribbonRole=\"group\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
            " stop:0 {groupTop}, stop:1 {panelBottom}); border: 1px solid {frame}; border-radius: "
            "4px; }"
            "QLabel[ribbonRole=\"groupCaption\"] { background: {captionBand}; color: {text};"
            " border: none; border-top: 1px solid {frame}; border-bottom-left-radius: 3px;"
            " border-bottom-right-radius: 3px; padding: 1px 4px 2px 4px; }"
            "QFrame[ribbonRole=\"separator\"] { background: {frame}; margin: 4px 0px; border: "
            "none; }"
            "QToolButton[ribbonRole] { color: {text}; background: transparent;"
            " border: 1px solid transparent; border-radius: 3px; padding: 2px 3px; }"
            "QToolButton[ribbonRole]:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
            " stop:0 {hoverTop}, stop:1 {pressed}); border-color: {hoverBorder}; }"
            "QToolButton[ribbonRole]:pressed { background: {pressed}; }");
    } else {
        // Flat: one light surface, an accent bar under the active tab, thin lines
        // between groups and their captions in grey below.
        const QColor surface = mix(window, base, 0.55);
        // The flat surface lies between window and base, and its lines are the window colour
        // shaded 18% toward the text colour.
        const QColor line = mix(window, text, 0.18);
        m_backgroundTop = m_backgroundBottom = surface;
        m_backgroundLine = line;
        values << std::pair{"{line}", rgb(line)}
               << std::pair{"{page}", rgb(mix(surface, base, 0.7))}
               << std::pair{"{activeTab}", rgb(mix(accent, text, 0.35))}
               << std::pair{"{accent}", rgb(accent)}
               << std::pair{"{hover}", rgb(mix(base, accent, 0.16))}
               << std::pair{"{caption}", rgb(mix(text, window, 0.45))}
               << std::pair{"{tabPadding}", compact ? QStringLiteral("2px 12px")
                                                    : QStringLiteral("4px 16px 3px 16px")}
               << std::pair{"{buttonPadding}",
                            compact ? QStringLiteral("2px %1px").arg(RibbonButton::kSmallPadding)
                                    : QStringLiteral("2px 4px")};
        sheet = QStringLiteral(
            "QTabBar::tab { color: {text}; background: transparent; border: none;"
            " border-bottom: 3px solid transparent; padding: {tabPadding}; margin: 0px 2px; }"
            "QTabBar::tab:selected { color: {activeTab}; border-bottom-color: {accent}; "
            "font-weight: bold; }"
            "QTabBar::tab:hover:!selected { background: {hover}; }"
            "QFrame[ribbonRole=\"page\"] { background: {page}; border: none;"
            " border-top: 1px solid {line}; }"
            "QFrame[ribbonRole=\"group\"] { background: transparent; border: none; }"
            "QLabel[ribbonRole=\"groupCaption\"] { color: {caption}; background: transparent; }"
            "QFrame[ribbonRole=\"groupSeparator\"] { background: {line}; margin: 6px 0px; border: "
            "none; }"
            "QFrame[ribbonRole=\"separator\"] { background: {line}; margin: 10px 0px; border: "
            "none; }"
            "QToolButton[ribbonRole] { color: {text}; background: transparent;"
            " border: 1px solid transparent; border-radius: 3px; padding: {buttonPadding}; }"
            "QToolButton[ribbonRole]:hover { background: {hover}; border-color: {hoverBorder}; }"
            "QToolButton[ribbonRole]:pressed { background: {pressed}; }");
    }
    // Hides Qt's own menu arrow on every tool button of the parts, since menu captions carry their
    // own arrow.
    sheet += QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }");
    // Plain text replacement: every placeholder used in either sheet has a value in the list for
    // that look.
    for (const auto& [token, value] : values) sheet.replace(QLatin1String(token), value);
    // The sheet goes to the parts; the ribbon itself keeps the program's palette (so it
    // hears when that changes) and paints its own background.
    if (sheet != m_pages->styleSheet()) {
        m_tabBar->setStyleSheet(sheet);
        m_pages->setStyleSheet(sheet);
        m_layoutButton->setStyleSheet(sheet);
    }
    // Repaints the background in the colours just chosen.
    update();
}
