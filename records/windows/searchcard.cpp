// The Search card's controls: search boxes, the record view and the record grid.
#include "records/windows/searchcard.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "platform/errors/guard.h"
#include "platform/skin/skin.h"
#include "platform/sql/datasource.h"
#include "platform/widgets/anchors.h"
#include "platform/widgets/dbrichedit.h"
#include "platform/widgets/edits.h"
#include "records/card_frame.h"
#include "records/main_state.h"

namespace {

// The small caption above a search box.
void captionAbove(Anchors* anchors, QWidget* card, const QString& text, const QRect& box,
                  int edges) {
    // The caption sits 17 px above the box and is 16 px tall, with the box's width and anchor
    // edges, so it follows the box as the card resizes; e.g. a box at top 23 gets its caption at y
    // 6 to 22.
    auto* label = new QLabel(text, card);
    QFont font(QStringLiteral("Segoe UI"));
    // A pixel size rather than a point size, so the caption stays 11 px high whatever the screen's
    // scaling.
    font.setPixelSize(11);
    label->setFont(font);
    anchors->place(label, QRect(box.left(), box.top() - 17, box.width(), 16), edges);
}

// A search box with its caption.
TcxTextEdit* searchBox(Anchors* anchors, QWidget* card, const char* name, const QString& caption,
                       const QRect& box, int edges) {
    // The box is placed first and its caption after, both with the same rectangle, so the two keep
    // their relative position.
    auto* edit = named(new TcxTextEdit(card), name);
    anchors->place(edit, box, edges);
    captionAbove(anchors, card, caption, box, edges);
    return edit;
}

}  // namespace

// All rectangles placed in the build methods are given within this 1051×551 size; e.g. the grid at
// x 492 with width 554 ends at x 1046, 5 px from the right edge.
TSearchCard::TSearchCard(CardFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    setObjectName(QStringLiteral("SearchCard"));
    m_anchors = new Anchors(this, QSize(1051, 551));
    // The labels, the grid and the record view must exist before bindDataSource, which binds all
    // of them to the query.
    buildSearchBoxes();
    buildRecordView();
    buildGrid();
}

void TSearchCard::buildSearchBoxes() {
    cxDBLabel1 = named(new QLabel(this), "cxDBLabel1");
    QFont bold(QStringLiteral("Segoe UI"));
    bold.setBold(true);
    cxDBLabel1->setFont(bold);
    // Title and tags labels overlap by 14 px vertically (14–44 and 30–60) and sit to the right of
    // the search-word box.
    m_anchors->place(cxDBLabel1, QRect(168, 14, 300, 30));
    cxDBLabel2 = named(new QLabel(this), "cxDBLabel2");
    m_anchors->place(cxDBLabel2, QRect(168, 30, 300, 30));

    // The three searches and Select All stay above the grid, which is anchored at the right; the
    // search-word box stays with the record view at the left.
    constexpr int kTopRight = Anchors::Top | Anchors::Right;
    SearchEdit1 = searchBox(m_anchors, this, "SearchEdit1", QStringLiteral("Search word"),
                            QRect(6, 23, 137, 27), Anchors::TopLeft);
    // The search-word box reacts to typed characters (KeyPress), the three searches to key codes
    // with modifiers (KeyDown); every handler on this card goes through errors::guarded or
    // errors::guard.
    SearchEdit1->hooks.onKeyPress = errors::guarded(this, &TSearchCard::SearchEdit1KeyPress);
    cxTextEdit4 = searchBox(m_anchors, this, "cxTextEdit4", QStringLiteral("Search Title"),
                            QRect(495, 23, 145, 27), kTopRight);
    cxTextEdit4->hooks.onKeyDown = errors::guarded(this, &TSearchCard::cxTextEdit4KeyDown);
    cxTextEdit5 = searchBox(m_anchors, this, "cxTextEdit5", QStringLiteral("Search Keys"),
                            QRect(654, 23, 145, 27), kTopRight);
    cxTextEdit5->hooks.onKeyDown = errors::guarded(this, &TSearchCard::cxTextEdit5KeyDown);
    cxTextEdit7 = searchBox(m_anchors, this, "cxTextEdit7", QStringLiteral("Search any word"),
                            QRect(813, 23, 145, 27), kTopRight);
    cxTextEdit7->hooks.onKeyDown = errors::guarded(this, &TSearchCard::cxTextEdit7KeyDown);
    SelectAllBtn = named(new QPushButton(QStringLiteral("Select All"), this), "SelectAllBtn");
    m_anchors->place(SelectAllBtn, QRect(971, 23, 75, 27), kTopRight);
    connect(SelectAllBtn, &QPushButton::clicked, this,
            errors::guarded(this, &TSearchCard::SelectAllBtnClick));
}

void TSearchCard::buildRecordView() {
    cxDBRichEdit1 = named(new TcxDBRichEdit(this), "cxDBRichEdit1");
    // Focus by click only, so Tab passes over the record view between the search boxes and the
    // grid.
    cxDBRichEdit1->setFocusPolicy(Qt::ClickFocus);
    cxDBRichEdit1->setFont(QFont(QStringLiteral("Segoe UI")));
    cxDBRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cxDBRichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A read-only view keeps no undo history of its marks.
    cxDBRichEdit1->setUndoRedoEnabled(false);
    // White paper with dark text, whatever palette the program wears.
    QPalette white = cxDBRichEdit1->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    cxDBRichEdit1->setPalette(white);
    // Anchored on all four edges, the view takes the card's extra width and height; at design size
    // it ends at x 486, 6 px left of the grid.
    m_anchors->place(cxDBRichEdit1, QRect(5, 55, 481, 495), Anchors::All);
    cxDBRichEdit1->hooks.onKeyDown = errors::guarded(this, &TSearchCard::cxDBRichEdit1KeyDown);
}

void TSearchCard::buildGrid() {
    cxGrid1 = named(new QTableView(this), "cxGrid1");
    // Whole rows, one at a time, and no cell editing: the grid only moves through the query's
    // records.
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go on to the next control, as from any list; the arrow keys move
    // between the records.
    cxGrid1->setTabKeyNavigation(false);
    cxGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxGrid1->verticalHeader()->hide();
    // Captions stand at the left of their columns, so that a column wider than the grid
    // still shows its caption.
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Every row is 22 px and cannot be resized by dragging the row header.
    cxGrid1->verticalHeader()->setDefaultSectionSize(22);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxGrid1->setWordWrap(false);
    // Starts in the main state's focused-row colour, stored as an integer value and turned into a
    // QColor by skin; the connection below repaints it whenever that colour changes, e.g. from the
    // Settings dialog's Apply.
    cxStyle1 = new TcxStyle(skin::fromColorValue(m_frame.state().focusedRowColor()), this);
    cxStyle1->setObjectName(QStringLiteral("cxStyle1"));
    cxStyle1->paintSelectionOf(cxGrid1);
    connect(&m_frame.state(), &MainState::focusedRowColorChanged, this,
            errors::guarded(this, &TSearchCard::showFocusedRowColor));
    m_anchors->place(cxGrid1, QRect(492, 56, 554, 494),
                     Anchors::Top | Anchors::Right | Anchors::Bottom);

    // The menu is a child of the grid, so it is destroyed with it.
    GridPopup = named(new QMenu(cxGrid1), "GridPopup");
    // Adds one menu item, names it and connects its trigger to the handler through
    // errors::guarded; returns the action so the caller keeps it in a member.
    const auto command = [this](const char* name, const QString& caption,
                                void (TSearchCard::*handler)()) {
        QAction* action = named(GridPopup->addAction(caption), name);
        connect(action, &QAction::triggered, this, errors::guarded(this, handler));
        return action;
    };
    EditRecord =
        command("EditRecord", QStringLiteral("Edit Record"), &TSearchCard::EditRecordClick);
    ExportRecord =
        command("ExportRecord", QStringLiteral("Export Record"), &TSearchCard::ExportRecordClick);
    // A separator keeps Delete Record apart from the two non-destructive commands.
    N1 = named(GridPopup->addSeparator(), "N1");
    DeleteRecord =
        command("DeleteRecord", QStringLiteral("Delete Record"), &TSearchCard::DeleteRecordClick);
    // GridPopupPopup runs each time just before the menu opens.
    connect(GridPopup, &QMenu::aboutToShow, this,
            errors::guarded(this, &TSearchCard::GridPopupPopup));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scroll area the requested position is in viewport coordinates, so it is mapped to
        // the screen through the viewport, not the grid itself.
        errors::guard([&] { GridPopup->popup(cxGrid1->viewport()->mapToGlobal(pos)); });
    });
}

// Takes the same integer colour value that MainState stores and repaints the selected row in it.
void TSearchCard::showFocusedRowColor(int color) {
    cxStyle1->setColor(skin::fromColorValue(color));
}

void TSearchCard::bindDataSource(sql::Query* query) {
    // A new data source is created on each call, owned by the card.
    DataSource1 = new sql::DataSource(query, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // Group, Title and Keys columns, 130 + 220 + 500 = 850 px in all, wider than the grid's 554
    // px, which is why captions are left-aligned and the horizontal scroll bar is off.
    DataSource1->setColumns({{QStringLiteral("cxGrid1DBTableGroupColumn"), QStringLiteral("Group"),
                              QStringLiteral("Group"), 130},
                             {QStringLiteral("cxGrid1DBTableTitleColumn"), QStringLiteral("Title"),
                              QStringLiteral("Title"), 220},
                             {QStringLiteral("cxGrid1DBTableKeysColumn"), QStringLiteral("Keys"),
                              QStringLiteral("Keys"), 500}},
                            QStringLiteral("Title"));
    DataSource1->bindTable(cxGrid1);
    // The two labels follow the current record's Title and Keys fields.
    DataSource1->bindLabel(cxDBLabel1, QStringLiteral("Title"));
    DataSource1->bindLabel(cxDBLabel2, QStringLiteral("Keys"));
    // AllKeys is not a grid column; each value delivered for it is shown in the record view, with
    // any error caught by errors::guard.
    DataSource1->bindField(QStringLiteral("AllKeys"), [this](const QVariant& value) {
        errors::guard([&] { cxDBRichEdit1->showValue(value); });
    });
}
