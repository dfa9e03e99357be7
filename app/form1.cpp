/*
 * Builds and runs the main window's frame. The constructor makes the edit-mode state first, then
 * the frame (ribbon, the card stack with Create and Search, the status bar, the spell checker, the
 * outer bounds), then the commands, and finally runs FormCreate. Status bar panels are addressed
 * by index everywhere: 0 is the status text, 2 the mode, 4 the database file name and 6 the record
 * count. The cards and other windows reach the window through overrides that mostly forward to the
 * Create card. The show event runs the start-up, and the close event runs the close query before
 * FormClose.
 */
#include "app/form1.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/errors/guard.h"
#include "platform/ribbon/ribbon.h"
#include "platform/spell/spell.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/outer_bounds.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "records/record.h"
#include "records/windows/createcard.h"
#include "records/windows/searchcard.h"

// Starts null and is not set in this file.
TForm1* Form1 = nullptr;

TForm1::TForm1(MainState& state, QWidget* parent) : QMainWindow(parent), m_state(state) {
    setObjectName(QStringLiteral("Form1"));
    // Made before buildFrame, which reads its mode for status panel 2.
    m_mode = new EditModeState(this);
    buildFrame();
    buildCommands();
    connect(m_mode, &EditModeState::changed, this, errors::guarded(this, &TForm1::showEditMode));
    connect(m_outerBounds, &OuterBounds::frameChanged, this,
            errors::guarded(this, &TForm1::frameKnownAfterStop));
    // Runs last, so the ribbon's AI button exists when FormCreate makes it visible.
    errors::guard([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::buildFrame() {
    setWindowTitle(QStringLiteral("Pixolet"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    dxRibbon1 = new TdxRibbon(central);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    column->addWidget(dxRibbon1);

    CardPanel1 = new QStackedWidget(central);
    CardPanel1->setObjectName(QStringLiteral("CardPanel1"));
    CreateCard = new TCreateCard(*this, CardPanel1);
    SearchCard = new TSearchCard(*this, CardPanel1);
    CardPanel1->addWidget(CreateCard);
    CardPanel1->addWidget(SearchCard);
    // The Create card shows first. FormShow switches to the Search card.
    CardPanel1->setCurrentWidget(CreateCard);
    column->addWidget(CardPanel1, 1);
    setCentralWidget(central);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(20);
    // Panels are numbered 0 to 6 in the order they are added, and the setPanelText calls elsewhere
    // depend on this order.
    StatusBar1->addPanel(250, Qt::AlignLeft, QStringLiteral("Ready ..."));
    StatusBar1->addPanel(50, Qt::AlignHCenter, QStringLiteral("Mode:"), 50);
    StatusBar1->addPanel(60, Qt::AlignHCenter, editModeText(m_mode->mode()));
    StatusBar1->addPanel(100, Qt::AlignRight, QStringLiteral("Database:"), 80);
    StatusBar1->addPanel(150, Qt::AlignLeft, QString(), 150);
    StatusBar1->addPanel(60, Qt::AlignHCenter, QStringLiteral("Records:"), 60);
    StatusBar1->addPanel(60, Qt::AlignLeft, QStringLiteral("No"), 60);
    setStatusBar(StatusBar1);

    dxSpellChecker1 = new TSpellChecker(this);
    dxSpellChecker1->setObjectName(QStringLiteral("dxSpellChecker1"));
    bindSpellChecker();

    // The ribbon, cards and status bar fill the client area. The designed place, left 0 and
    // top 0, is the frame's.
    m_outerBounds = new OuterBounds(this);
    // This sets the client size, while the minimum is set on the outer size, frame included.
    resize(kClientSize);
    m_outerBounds->setOuterMinimumSize(kMinimumSize);
    m_outerBounds->moveOuter(QPoint(0, 0));
}

void TForm1::bindDataSource() {
    SearchCard->bindDataSource(DM->FDQuery1);
    connect(DM, &TDM::recordCountChanged, this, errors::guarded(this, &TForm1::showRecordCount));
}

void TForm1::showEditMode(EditMode mode) {
    StatusBar1->setPanelText(2, editModeText(mode));
}

void TForm1::showRecordCount(int count) {
    StatusBar1->setPanelText(6, QString::number(count));
}

void TForm1::showCreateCard() {
    CardPanel1->setCurrentWidget(CreateCard);
}

void TForm1::showSearchCard() {
    CardPanel1->setCurrentWidget(SearchCard);
}

void TForm1::showStatus(const QString& text) {
    StatusBar1->setPanelText(0, text);
}

void TForm1::refillGroupList() {
    PopuniGroupCombo(CreateCard->GroupCombo);
}

void TForm1::editRecord(const Record& record) {
    CreateCard->loadRecord(record);
    showCreateCard();
}

QTextDocument* TForm1::batchSummary() {
    return CreateCard->cxRichEdit2->document();
}

void TForm1::showBatchSummary() {
    // The panel holds only two cards, so this shows the Create card unless it already shows.
    if (CardPanel1->currentWidget() == SearchCard) showCreateCard();
}

void TForm1::typeRegularAtEndOfBatchSummary() {
    const QTextCursor caret = CreateCard->cxRichEdit2->textCursor();
    // Only a caret at the very end with no selection is changed.
    if (caret.hasSelection() || !caret.atEnd()) return;
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    regular.setFontItalic(false);
    regular.setFontUnderline(false);
    regular.setFontStrikeOut(false);
    // With no selection, the merge changes only the format of text typed next: it is regular, and
    // the existing text keeps its formatting.
    CreateCard->cxRichEdit2->mergeCurrentCharFormat(regular);
}

void TForm1::replaceGroupList(const QStringList& groups) {
    CreateCard->GroupCombo->replaceItems(groups);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, not from show(), so they do not rerun
    // the start.
    if (!event->spontaneous()) errors::guard([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Stays true unless FormCloseQuery clears it. A guarded exception in the query therefore lets
    // the close go on.
    bool canClose = true;
    errors::guard([&] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    errors::guard([this] { FormClose(); });
    event->accept();
    // Emitted only after the close was accepted.
    emit closed();
}

QRect TForm1::outerGeometry() const {
    return m_outerBounds->outerGeometry();
}
