// The ribbon layer: buttons per layout, hidden commands, the simplified row's overflow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChildEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/ribbon/ribbon.h"
#include "platform/skin/skin.h"

namespace {

// Counts the pages a ribbon makes: each is a new child of its page stack.
class PagesMade : public QObject {
public:
    // Incremented once for each widget child added to the watched page stack.
    int count = 0;

protected:
    // Counts only widget children being added. Returning false lets every event carry on to the
    // page stack.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count;
        return false;
    }
};

// The window owns the ribbon as its child. The fixture keeps the commands so the tests can look up
// their buttons, with one of them hidden from the start.
struct Ribbon {
    QWidget window;
    TdxRibbon* ribbon = new TdxRibbon(&window);
    PagesMade pagesMade;
    TdxBarLargeButton* open = nullptr;
    TdxBarLargeButton* hidden = nullptr;
    TdxBarSubItem* menu = nullptr;
    QList<TdxBarItem*> commands;

    Ribbon() {
        // The filter goes on the stack named "ribbonPages" before any tab is added, so the first
        // building is counted too.
        ribbon->findChild<QWidget*>(QStringLiteral("ribbonPages"))->installEventFilter(&pagesMade);
        TdxRibbonTab* tab = ribbon->addTab(QStringLiteral("Home"));
        TdxRibbonGroup* files = tab->addGroup(QStringLiteral("Files"));
        open = files->addLargeButton(QStringLiteral("openButton"), QStringLiteral("Open the file"),
                                     QStringLiteral(":/icons/create.svg"));
        open->setHint(QStringLiteral("Opens a file"));
        hidden = files->addLargeButton(QStringLiteral("hiddenButton"), QStringLiteral("Hidden"),
                                       QStringLiteral(":/icons/search.svg"));
        // A command hidden here must have no visible button in any layout.
        hidden->setVisible(false);
        files->addSeparator();
        menu = files->addSubItem(QStringLiteral("menuButton"), QStringLiteral("More"),
                                 QStringLiteral(":/icons/database.svg"));
        menu->addItem(QStringLiteral("firstItem"), QStringLiteral("First"));
        TdxRibbonGroup* tools = tab->addGroup(QStringLiteral("Tools"));
        // The separator and the submenu's item are not commands on this list.
        commands = {open, hidden, menu};
        // The long captions make these four buttons wide enough to crowd the simplified row at
        // narrow widths.
        for (const char* name : {"toolA", "toolB", "toolC", "toolD"})
            commands << tools->addLargeButton(QLatin1String(name),
                                              QStringLiteral("Tool with a long caption"),
                                              QStringLiteral(":/icons/settings.svg"));
        // This second tab holds an empty group. The page counts in the building test step by two.
        ribbon->addTab(QStringLiteral("Second"))->addGroup(QStringLiteral("Other"));
        window.resize(1000, 300);
        ribbon->setGeometry(0, 0, 1000, ribbon->height());
        window.show();
        // Lets the ribbon finish any building it deferred before the tests look at its buttons.
        QApplication::processEvents();
    }

    QList<QToolButton*> buttonsNamed(const QString& name) const {
        return ribbon->findChildren<QToolButton*>(name);
    }
};

// Each layout switch rebuilds the buttons. The test checks that each command still has exactly one
// button, the right glyph size and visibility, its hint as tooltip, the submenu's popup, and a
// click reaching the command's action.
TEST(Ribbon, EachLayoutShowsOneButtonPerCommand) {
    Ribbon r;
    QSignalSpy changed(r.ribbon, &TdxRibbon::layoutChanged);
    int opened = 0;
    QObject::connect(r.open, &QAction::triggered, r.ribbon, [&] { ++opened; });

    const std::pair<TdxRibbon::Layout, int> layouts[] = {{TdxRibbon::Layout::Classic, 32},
                                                         {TdxRibbon::Layout::Simplified, 16},
                                                         {TdxRibbon::Layout::Default, 32}};
    for (const auto& [layout, glyph] : layouts) {
        SCOPED_TRACE(static_cast<int>(layout));
        r.ribbon->setRibbonLayout(layout);
        QApplication::processEvents();
        // Only the simplified layout changes the ribbon's height.
        EXPECT_EQ(r.ribbon->height(), layout == TdxRibbon::Layout::Simplified
                                          ? TdxRibbon::kSimplifiedHeight
                                          : TdxRibbon::kFullHeight);
        for (TdxBarItem* item : r.commands) {
            const QList<QToolButton*> buttons = r.buttonsNamed(item->objectName());
            ASSERT_EQ(buttons.size(), 1) << item->objectName().toStdString();
            EXPECT_EQ(buttons.front(), r.ribbon->buttonFor(item));
            EXPECT_EQ(buttons.front()->iconSize(), QSize(glyph, glyph));
            EXPECT_EQ(buttons.front()->isVisible(), item != r.hidden);
        }
        QToolButton* open = r.ribbon->buttonFor(r.open);
        EXPECT_EQ(open->toolTip(), "Opens a file");
        EXPECT_EQ(r.ribbon->buttonFor(r.menu)->menu(), r.menu->popupMenu());
        const int before = opened;
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_EQ(opened, before + 1);
    }
    // The ribbon starts in Default, so Classic, Simplified and Default are three changes. Setting
    // Default again changes nothing and emits no further signal.
    EXPECT_EQ(changed.count(), 3);
    r.ribbon->setRibbonLayout(TdxRibbon::Layout::Default);
    EXPECT_EQ(changed.count(), 3);

    // A command shown later gets its button shown, in whichever layout.
    r.hidden->setVisible(true);
    EXPECT_TRUE(r.ribbon->buttonFor(r.hidden)->isVisible());
}

// The pages are built once for the commands added together, and once for each layout the
// user picks; a command added later is shown after one more building.
TEST(Ribbon, BuildsItsPagesOnceForWhatIsAddedTogether) {
    Ribbon r;
    // After construction, before any layout change.
    EXPECT_EQ(r.pagesMade.count, 2);
    r.ribbon->setRibbonLayout(TdxRibbon::Layout::Simplified);
    // Picking a layout builds once more.
    EXPECT_EQ(r.pagesMade.count, 4);
    TdxRibbonGroup* more = r.ribbon->tabs().front()->addGroup(QStringLiteral("More"));
    TdxBarItem* first = more->addLargeButton(QStringLiteral("late1"), QStringLiteral("Late"));
    TdxBarItem* second = more->addLargeButton(QStringLiteral("late2"), QStringLiteral("Later"));
    // Both late buttons were added without events in between, so together they cause a single
    // building.
    QApplication::processEvents();
    EXPECT_EQ(r.pagesMade.count, 6);
    EXPECT_NE(r.ribbon->buttonFor(first), nullptr);
    EXPECT_NE(r.ribbon->buttonFor(second), nullptr);
    // Looking up buttons does not trigger another building.
    EXPECT_EQ(r.pagesMade.count, 6);
}

TEST(Ribbon, SimplifiedRowKeepsEveryCommandWithinReach) {
    Ribbon r;
    r.ribbon->setRibbonLayout(TdxRibbon::Layout::Simplified);
    // The overflow button of the row on show (each tab has its own).
    auto* overflow = r.ribbon->buttonFor(r.open)->parentWidget()->findChild<QToolButton*>(
        QStringLiteral("ribbonOverflow"));
    ASSERT_NE(overflow, nullptr);

    // Wide: every visible command on its own button with its caption; no overflow.
    QApplication::processEvents();
    // At the full 1000 pixels everything fits, so the overflow stays hidden.
    EXPECT_FALSE(overflow->isVisible());
    for (TdxBarItem* item : r.commands) {
        if (item != r.hidden) {
            EXPECT_EQ(r.ribbon->buttonFor(item)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        }
    }

    // Narrow: some commands shrink to their glyphs, the rest wait behind the overflow
    // button; each visible command is reachable exactly once, the hidden one nowhere.
    for (int width : {520, 260, 120}) {
        SCOPED_TRACE(width);
        r.ribbon->setFixedWidth(width);
        QApplication::processEvents();
        // The menu's actions are only counted while the overflow button is shown.
        QList<QAction*> behind =
            overflow->isVisible() ? overflow->menu()->actions() : QList<QAction*>{};
        for (TdxBarItem* item : r.commands) {
            SCOPED_TRACE(item->objectName().toStdString());
            QToolButton* button = r.ribbon->buttonFor(item);
            auto* sub = qobject_cast<TdxBarSubItem*>(item);
            // A submenu sits behind the overflow as its popup menu's action. Any other command
            // appears as itself.
            const bool inMenu = behind.contains(sub ? sub->popupMenu()->menuAction() : item);
            if (item == r.hidden) {
                EXPECT_FALSE(button->isVisible() || inMenu);
                continue;
            }
            EXPECT_NE(button->isVisible(), inMenu);
            if (button->isVisible()) {
                EXPECT_LE(button->geometry().right(), button->parentWidget()->width());
                // A button shrunk to its glyph and without a hint shows its caption as the
                // tooltip.
                if (button->toolButtonStyle() == Qt::ToolButtonIconOnly && item->hint().isEmpty()) {
                    EXPECT_EQ(button->toolTip(), item->text());
                }
            }
        }
        if (width == 120) {
            // At 120 pixels the row cannot hold every command, so the overflow must show. At the
            // wider widths it may or may not.
            EXPECT_TRUE(overflow->isVisible());
        }
    }
}

TEST(Ribbon, TheUserPicksTheLayoutFromTheRibbon) {
    Ribbon r;
    // The user's layout menu is found by its object name.
    auto* menu = r.ribbon->findChild<QMenu*>(QStringLiteral("ribbonLayoutMenu"));
    ASSERT_NE(menu, nullptr);
    const auto checked = [menu] {
        QStringList names;
        for (QAction* choice : menu->actions())
            if (choice->isChecked()) names << choice->text();
        return names;
    };
    EXPECT_EQ(checked(), QStringList{"Default"});
    // The third choice is Simplified.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(r.ribbon->ribbonLayout(), TdxRibbon::Layout::Simplified);
    // A layout set by the program shows in the menu as well.
    r.ribbon->setRibbonLayout(TdxRibbon::Layout::Classic);
    EXPECT_EQ(checked(), QStringList{"Classic"});
}

TEST(Ribbon, FollowsTheProgramsPalette) {
    Ribbon r;
    auto* pages = r.ribbon->findChild<QWidget*>(QStringLiteral("ribbonPages"));
    const QString before = pages->styleSheet();
    // The palette is global. Setting it must restyle the pages, once the queued events are
    // handled.
    skin::applyPalette(QStringLiteral("Office Colorful"));
    QApplication::processEvents();
    EXPECT_NE(pages->styleSheet(), before);
    skin::applyPalette(QStringLiteral("Calmness"));
    QApplication::processEvents();
    // "Calmness" gives back the style sheet the pages had at construction, so the test ends with
    // the sheet it started with.
    EXPECT_EQ(pages->styleSheet(), before);
}

}  // namespace
