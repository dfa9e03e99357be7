// The tagger window's controls: the editor column with the categories and its buttons on the
// left, the preview and the prompt settings in the middle, the batch grid on the right, the
// status bar below.
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/errors/guard.h"
#include "platform/widgets/anchors.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/image.h"
#include "platform/widgets/outer_bounds.h"
#include "platform/widgets/statusbar.h"
#include "records/main_state.h"
#include "records/windows/keyword_editor.h"
#include "tagging/categories.h"
#include "tagging/windows/frmtaggerpro.h"

namespace {

// The client area above the status bar, as designed.
constexpr int kStatusBarHeight = 20;
// Design height 855 minus the 20-pixel status bar gives 835, so Anchors measures every anchored
// control against a 1049 by 835 client.
constexpr QSize kClientDesign(1049, 855 - kStatusBarHeight);

// The label is parented to the given widget, which owns it; most callers drop the pointer and keep
// it only when they change the label later, as with the arrow.
QLabel* caption(QWidget* parent, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A counter beside a field's caption: a number, right-aligned.
QLabel* counter(QWidget* parent, const char* name, const char* text, int top) {
    // Every counter has left edge 271 and width 50, so its right edge is 321, the same as the
    // fields' right edge (8 + 313).
    auto* label = named(new QLabel(QLatin1String(text), parent), name);
    label->setGeometry(271, top, 50, 17);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A flat copy button beside a field's caption; it leaves the focus where it is.
QToolButton* copyButton(QWidget* parent, const char* name, int left, int top) {
    // The icon comes from the Qt resource system; auto-raise draws the button flat until the mouse
    // is over it.
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(QIcon(QStringLiteral(":/icons/copy.svg")));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    // With no focus, a click copies without pulling the caret out of the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Copy"));
    button->setGeometry(left, top, 23, 22);
    return button;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* b = named(new QPushButton(QLatin1String(text), parent), name);
    b->setGeometry(geometry);
    return b;
}

// A pick-only list of category names.
TcxDropDownList* categoryBox(QWidget* parent, const char* name, const QStringList& items, int top) {
    // Every box sits at left 10 and is 293 wide, which fits inside the 313-wide Categories group
    // box.
    auto* box = named(new TcxDropDownList(parent), name);
    box->addItems(items);
    // The popup shows sixteen names before it scrolls.
    box->setMaxVisibleItems(16);
    box->setGeometry(10, top, 293, 24);
    return box;
}

// The font comes in by value, so the widget's own font changes only when the caller sets the
// result.
QFont withPointSize(QFont font, int points) {
    font.setPointSize(points);
    return font;
}

// A floating-point spin edit whose Page Up and Page Down move by a large step of their own.
class LargeStepSpinBox : public QDoubleSpinBox {
public:
    // The step is stored without a sign; keyPressEvent chooses its sign per key.
    LargeStepSpinBox(double largeStep, QWidget* parent)
        : QDoubleSpinBox(parent), m_largeStep(largeStep) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Page keys are caught before QDoubleSpinBox sees them, so the base class's own page
        // handling never runs for them.
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            const double step = event->key() == Qt::Key_PageUp ? m_largeStep : -m_largeStep;
            // setValue clamps into the range. Example: Temperature at 0.75 with step 0.5 goes to
            // 0.85 on Page Up and to 0.70 on Page Down, because the whole range spans only 0.15.
            setValue(value() + step);
            // Selecting the text lets the next typed digits replace the whole value.
            selectAll();
            // Accepting the event keeps it from travelling on to the parent widget.
            event->accept();
            return;
        }
        QDoubleSpinBox::keyPressEvent(event);
    }

private:
    double m_largeStep;
};

// The range is set before the value, so the value is clamped into the new range and not into the
// spin box's default one.
QSpinBox* integerSpin(QWidget* parent, const char* name, int minimum, int maximum, int value,
                      QRect geometry) {
    auto* spin = named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    // The value changes when the user has finished typing it, not at every digit.
    spin->setKeyboardTracking(false);
    spin->setGeometry(geometry);
    return spin;
}

}  // namespace

// Stacks the window with no margins or spacing: the client widget above, taking all extra height,
// and the status bar below at its fixed height. connectHandlers reads the controls made here, so
// it must run after this.
void TfrmTaggerPro::buildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* client = named(new QWidget(this), "frmTaggerProClient");
    column->addWidget(client, 1);
    // The three columns are placed by absolute geometry inside the client; only the batch area is
    // anchored.
    buildEditorColumn(client);
    buildMiddleColumn(client);
    buildBatchArea(client);
    buildStatusBar();
    column->addWidget(dxStatusBar1);

    // kClientSize is also the minimum, so the window can only grow from its design size.
    resize(kClientSize);
    setMinimumSize(kClientSize);
    move(0, 0);
    // Created after the resize; FormShow restores stored bounds through it, and currentSettings
    // reads the bounds back from it.
    m_outerBounds = new OuterBounds(this);
}

void TfrmTaggerPro::buildEditorColumn(QWidget* client) {
    // The edit font is sized in pixels, not points.
    QFont editFont(QStringLiteral("Segoe UI"));
    editFont.setPixelSize(13);

    caption(client, QStringLiteral("Title"), QRect(8, 8, 40, 17));
    btnTitleCopy = copyButton(client, "btnTitleCopy", 44, 5);
    caption(client, QStringLiteral("Characters left:"), QRect(171, 8, 100, 17));
    // The counters' starting texts are placeholders: FormShow rewrites Label7 and Label12 from the
    // state's title and description maxima and Label9 to 0.
    Label7 = counter(client, "Label7", "80", 8);
    edtTitle = named(new TcxTextEdit(client), "edtTitle");
    edtTitle->setGeometry(8, 28, 313, 25);

    caption(client, QStringLiteral("Description"), QRect(8, 62, 70, 17));
    btnDescriptionCopy = copyButton(client, "btnDescriptionCopy", 78, 59);
    caption(client, QStringLiteral("Characters left:"), QRect(171, 62, 100, 17));
    Label12 = counter(client, "Label12", "200", 62);
    memDescription = named(new TcxMemo(client), "memDescription");
    memDescription->setGeometry(8, 82, 313, 97);

    caption(client, QStringLiteral("Keywords"), QRect(8, 188, 60, 17));
    btnKeywordsCopy = copyButton(client, "btnKeywordsCopy", 66, 185);
    caption(client, QStringLiteral("Number:"), QRect(171, 188, 100, 17));
    Label9 = counter(client, "Label9", "0", 188);
    memKeywords = named(new TcxRichEdit(client), "memKeywords");
    memKeywords->setGeometry(8, 208, 313, 265);
    // Tab passes the keywords field by (inside it, Tab moves on as in every rich edit).
    memKeywords->setFocusPolicy(Qt::ClickFocus);

    caption(client, QStringLiteral("Add and check:"), QRect(8, 485, 100, 17));
    cxCheckEdit = named(new TcxTextEdit(client), "cxCheckEdit");
    cxCheckEdit->setGeometry(108, 481, 213, 25);

    // Only the four text fields get the edit font; captions and counters keep the default one.
    for (QWidget* field :
         std::initializer_list<QWidget*>{edtTitle, memDescription, memKeywords, cxCheckEdit})
        field->setFont(editFont);
    // The keyword editor is given all four fields and their three counters together with m_state,
    // so it can only be built once all seven exist.
    m_keywordEditor = new KeywordEditor(
        {edtTitle, memDescription, memKeywords, cxCheckEdit, Label7, Label12, Label9}, m_state,
        this);

    // The group box spans 516 to 668, 12 pixels above the first button row at 680.
    cxGroupBox1 = named(new QGroupBox(QStringLiteral("Categories"), client), "cxGroupBox1");
    cxGroupBox1->setGeometry(8, 516, 313, 152);
    caption(cxGroupBox1, QStringLiteral("Adobe:"), QRect(10, 22, 120, 17));
    AdobeCategory = categoryBox(cxGroupBox1, "AdobeCategory", tagging::adobeCategories(), 40);
    caption(cxGroupBox1, QStringLiteral("Shutterstock:"), QRect(10, 72, 120, 17));
    ShutterCategory1 =
        categoryBox(cxGroupBox1, "ShutterCategory1", tagging::shutterstockCategories(), 90);
    ShutterCategory2 =
        categoryBox(cxGroupBox1, "ShutterCategory2", tagging::shutterstockCategories(), 118);

    // Six buttons in a grid of three rows and two columns: lefts 8 and 168, tops 680, 714 and 748,
    // each 28 high with a 6-pixel gap.
    AddBtn = button(client, "AddBtn", "Add to Batch Summary", QRect(8, 680, 153, 28));
    ClearInputBtn = button(client, "ClearInputBtn", "Clear input fields", QRect(168, 680, 153, 28));
    btnUpdateGirdRow =
        button(client, "btnUpdateGirdRow", "Update Batch File", QRect(8, 714, 153, 28));
    btnOpenGettyEditor =
        button(client, "btnOpenGettyEditor", "Getty Corrections", QRect(168, 714, 153, 28));
    // Enabled by AgencyComboPropertiesChange or FormShow when the agency index is 1.
    btnOpenGettyEditor->setEnabled(false);
    btnHelp = button(client, "btnHelp", "Help", QRect(8, 748, 153, 28));
    ExitBtn = button(client, "ExitBtn", "Exit", QRect(168, 748, 153, 28));
    // Tab passes these two by.
    ClearInputBtn->setFocusPolicy(Qt::ClickFocus);
    ExitBtn->setFocusPolicy(Qt::ClickFocus);
}

void TfrmTaggerPro::buildMiddleColumn(QWidget* client) {
    cxImage1 = named(new TcxImage(client), "cxImage1");
    cxImage1->setGeometry(336, 8, 249, 180);
    // The silver background is set through the Window role of the preview's palette.
    QPalette silver = cxImage1->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    cxImage1->setPalette(silver);
    // The file name label sits directly under the preview at its width; showPreparedName writes
    // it.
    lblFileName = named(new QLabel(client), "lblFileName");
    lblFileName->setGeometry(336, 190, 249, 16);
    lblFileName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblFileName->setFont(withPointSize(lblFileName->font(), 8));

    cxGroupBox2 = named(new QGroupBox(QStringLiteral("Prompt settings"), client), "cxGroupBox2");
    cxGroupBox2->setGeometry(331, 212, 260, 446);
    QWidget* box = cxGroupBox2;

    caption(box, QStringLiteral("Stock agency"), QRect(10, 26, 105, 17));
    AgencyCombo = named(new TcxComboBox(box), "AgencyCombo");
    // AgencyComboPropertiesChange and FormShow treat index 1, "Getty Images", as the Getty mode.
    AgencyCombo->addItems({QStringLiteral("Standard"), QStringLiteral("Getty Images")});
    AgencyCombo->setCurrentIndex(0);
    // A typed text is taken as typed; the index follows it (see syncAgencyIndex).
    AgencyCombo->setCompleter(nullptr);
    AgencyCombo->setGeometry(120, 22, 130, 24);

    caption(box, QStringLiteral("Creativity"), QRect(10, 56, 105, 17));
    // Page Up and Page Down step 0.5 over a range only 0.15 wide, so either key jumps straight to
    // an end.
    Temperature = named(new LargeStepSpinBox(0.5, box), "Temperature");
    // The C locale shows and reads '.' as the decimal separator, matching the default that
    // FormCreate sets.
    Temperature->setLocale(QLocale::c());
    Temperature->setDecimals(2);
    // The range is set before the value, so 0.75 lands inside 0.70 to 0.85.
    Temperature->setRange(0.70, 0.85);
    Temperature->setSingleStep(0.01);
    Temperature->setValue(0.75);
    Temperature->setKeyboardTracking(false);
    Temperature->setGeometry(120, 52, 70, 24);

    AgenticCombo = named(new TcxCheckBox(QStringLiteral("Deep Vision"), box), "AgenticCombo");
    AgenticCombo->setGeometry(10, 82, 240, 20);
    PeopleCheck =
        named(new TcxCheckBox(QStringLiteral("Include number of people"), box), "PeopleCheck");
    PeopleCheck->setGeometry(10, 106, 240, 20);
    CategoryCheck =
        named(new TcxCheckBox(QStringLiteral("Detect categories"), box), "CategoryCheck");
    CategoryCheck->setGeometry(10, 130, 240, 20);
    // All three boxes start checked; applySettings overwrites them from the stored settings.
    for (TcxCheckBox* check : {AgenticCombo, PeopleCheck, CategoryCheck}) check->setChecked(true);

    caption(box, QStringLiteral("Keywords range"), QRect(10, 160, 105, 17));
    // KeysFrom starts at 39 (at most 50), KeysTo at 42 (at most 100), the same values
    // cxButton3Click restores.
    KeysFrom = integerSpin(box, "KeysFrom", kKeysFromMinimum, 50, 39, QRect(120, 156, 52, 24));
    auto* arrow = caption(box, QStringLiteral("->"), QRect(172, 160, 26, 17));
    arrow->setAlignment(Qt::AlignCenter);
    // Only KeysTo's changes are connected; its handler keeps KeysFrom below it.
    KeysTo = integerSpin(box, "KeysTo", kKeysToMinimum, 100, 42, QRect(198, 156, 52, 24));

    caption(box, QStringLiteral("Resize (px)"), QRect(10, 190, 105, 17));
    dsampleCombo = named(new QComboBox(box), "dsampleCombo");
    // The sizes are items in the box's list; index 0, "1024", is the one cxButton3Click selects.
    dsampleCombo->addItems(
        {QStringLiteral("1024"), QStringLiteral("1536"), QStringLiteral("3072")});
    dsampleCombo->setGeometry(120, 186, 80, 24);

    caption(box, QStringLiteral("Concept note"), QRect(10, 218, 240, 17));
    edtConcept = named(new TcxMemo(box), "edtConcept");
    edtConcept->setMaxLength(150);
    edtConcept->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtConcept->setGeometry(10, 236, 240, 64);
    caption(box, QStringLiteral("Include keywords"), QRect(10, 308, 240, 17));
    edtAddKeywords = named(new TcxTextEdit(box), "edtAddKeywords");
    edtAddKeywords->setGeometry(10, 326, 240, 24);
    caption(box, QStringLiteral("Exclude keywords"), QRect(10, 358, 240, 17));
    edtExcludeKeywords = named(new TcxTextEdit(box), "edtExcludeKeywords");
    edtExcludeKeywords->setGeometry(10, 376, 240, 24);

    cxButton3 = button(box, "cxButton3", "Defaults", QRect(10, 408, 90, 27));
    caption(box, QStringLiteral("AI Counter:"), QRect(140, 413, 70, 17));
    lblAICount = named(new QLabel(QStringLiteral("0"), box), "lblAICount");
    lblAICount->setGeometry(212, 413, 38, 17);

    // These two buttons sit on the client below the prompt settings, which end at 658.
    cxButton4 = button(client, "cxButton4", "Open Image", QRect(331, 670, 126, 32));
    cxButton5 = button(client, "cxButton5", "AI Tagging", QRect(465, 670, 126, 32));
}

void TfrmTaggerPro::buildBatchArea(QWidget* client) {
    // Anchors is given the design client size; each place call below gives a rectangle in that
    // design space.
    auto* anchors = new Anchors(client, kClientDesign);

    cxGrid1 = named(new QWidget(client), "cxGrid1");
    // The grid is placed with Anchors::All, while the hint label and the buttons below use Right |
    // Bottom.
    anchors->place(cxGrid1, QRect(600, 8, 441, 757), Anchors::All);
    // The zero-margin layout makes the table view fill the grid's container.
    auto* gridLayout = new QVBoxLayout(cxGrid1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    cxTableView1 = named(new TcxGridTableView(cxGrid1), "cxTableView1");
    gridLayout->addWidget(cxTableView1);
    // The menu is parented to the window, not to the grid; showGridMenu handles the grid's
    // context-menu requests.
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    // Runs after cxTableView1 and PopupMenu1 exist.
    buildBatchGrid();

    cxLabel16 = named(
        new QLabel(
            QStringLiteral("Enter on row to review and edit  |  Double-click to tag it separately"),
            client),
        "cxLabel16");
    cxLabel16->setFont(withPointSize(cxLabel16->font(), 8));
    cxLabel16->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette grey = cxLabel16->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    cxLabel16->setPalette(grey);
    anchors->place(cxLabel16, QRect(600, 771, 441, 16), Anchors::Right | Anchors::Bottom);

    // Each entry pairs the address of a window field with its object name and caption, so one loop
    // creates all four buttons and stores them.
    const struct {
        QPushButton** control;
        const char* name;
        const char* text;
    } buttons[] = {{&btnClearList, "btnClearList", "Clear List"},
                   {&btnLoadImages, "btnLoadImages", "Open Images"},
                   {&btnBatchTagging, "btnBatchTagging", "Batch Tagging"},
                   {&btnCreateCSV, "btnCreateCSV", "Create CSV files"}};
    // The buttons start at 600 and step 112: 600, 712, 824 and 936. Each is 105 wide, so the last
    // ends at 1041, the grid's right edge (600 + 441).
    int left = 600;
    for (const auto& b : buttons) {
        *b.control = named(new QPushButton(QLatin1String(b.text), client), b.name);
        anchors->place(*b.control, QRect(left, 793, 105, 30), Anchors::Right | Anchors::Bottom);
        left += 112;
    }
}

void TfrmTaggerPro::buildStatusBar() {
    // The status bar is parented to the window, and buildLayout adds it to the column after this
    // returns.
    dxStatusBar1 = new TStatusBar(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    dxStatusBar1->setFixedHeight(kStatusBarHeight);
    // The status line takes every pixel the busy indicator and the empty last panel leave, so
    // that an error text or a long file name stands whole at the window's design size.
    dxStatusBar1->addStretchingPanel(464, Qt::AlignLeft, QStringLiteral("Ready..."));
    // Panel 1, 119 wide, holds the busy indicator; panel 2 stays empty.
    dxStatusBar1->addPanel(119, Qt::AlignLeft, QString());
    dxStatusBar1->addPanel(50, Qt::AlignLeft, QString());

    // The busy indicator: a marquee without text, shown while a request runs.
    ProgressBar1 = named(new QProgressBar(dxStatusBar1->panel(1)), "ProgressBar1");
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    // The layout makes the bar fill panel 1, less a 2-pixel margin.
    auto* holder = new QHBoxLayout(dxStatusBar1->panel(1));
    holder->setContentsMargins(2, 2, 2, 2);
    holder->addWidget(ProgressBar1);
    // Hidden at start; showBusy handles the session's busyChanged, and FormShow shows the bar
    // again when a request is still in flight.
    ProgressBar1->hide();
}

namespace {

// Connects a signal to a handler of the window; the handler runs under the default exception
// handler.
template <typename Sender, typename Signal>
void on(TfrmTaggerPro* window, Sender* sender, Signal signal, void (TfrmTaggerPro::*handler)()) {
    // The window is the connection's context, so Qt drops the connection when the window is
    // destroyed.
    QObject::connect(sender, signal, window, errors::guarded(window, handler));
}

}  // namespace

// Wires every control, menu action and session signal to its handler, each wrapped so an exception
// goes to the default handler. It dereferences the widgets and actions, so all of them must exist
// when it runs.
void TfrmTaggerPro::connectHandlers() {
    on(this, ExitBtn, &QPushButton::clicked, &TfrmTaggerPro::ExitBtnClick);
    on(this, btnHelp, &QPushButton::clicked, &TfrmTaggerPro::btnHelpClick);
    on(this, btnOpenGettyEditor, &QPushButton::clicked, &TfrmTaggerPro::btnOpenGettyEditorClick);
    on(this, btnLoadImages, &QPushButton::clicked, &TfrmTaggerPro::btnLoadImagesClick);
    on(this, btnBatchTagging, &QPushButton::clicked, &TfrmTaggerPro::btnBatchTaggingClick);
    on(this, btnUpdateGirdRow, &QPushButton::clicked, &TfrmTaggerPro::btnUpdateGirdRowClick);
    on(this, btnClearList, &QPushButton::clicked, &TfrmTaggerPro::btnClearListClick);
    on(this, Deleterowdata1, &QAction::triggered, &TfrmTaggerPro::Deleterowdata1Click);
    on(this, Cleartags1, &QAction::triggered, &TfrmTaggerPro::Cleartags1Click);
    on(this, Clearlist1, &QAction::triggered, &TfrmTaggerPro::Clearlist1Click);
    on(this, AddBtn, &QPushButton::clicked, &TfrmTaggerPro::AddBtnClick);
    on(this, Copyrowdatatobatchsummary1, &QAction::triggered,
       &TfrmTaggerPro::Copyrowdatatobatchsummary1Click);
    on(this, Populatebatchsummary1, &QAction::triggered,
       &TfrmTaggerPro::Populatebatchsummary1Click);
    on(this, btnCreateCSV, &QPushButton::clicked, &TfrmTaggerPro::btnCreateCSVClick);
    // The key code is handed to cxTableView1KeyDown by reference; the modifiers are not passed on.
    cxTableView1->hooks.onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        errors::guard([&] { cxTableView1KeyDown(key); });
    };
    cxTableView1->hooks.onKeyPress = errors::guarded(this, &TfrmTaggerPro::cxTableView1KeyPress);
    // Only the cell's row and the handled flag reach cxTableView1CellDblClick, and the flag goes
    // by reference.
    cxTableView1->onCellDblClick = [this](const QModelIndex& cell, bool& handled) {
        errors::guard([&] { cxTableView1CellDblClick(cell.row(), handled); });
    };
    connect(cxTableView1, &QWidget::customContextMenuRequested, this,
            errors::guarded(this, &TfrmTaggerPro::showGridMenu));
    on(this, ClearInputBtn, &QPushButton::clicked, &TfrmTaggerPro::ClearInputBtnClick);
    on(this, btnTitleCopy, &QToolButton::clicked, &TfrmTaggerPro::btnTitleCopyClick);
    on(this, btnDescriptionCopy, &QToolButton::clicked, &TfrmTaggerPro::btnDescriptionCopyClick);
    on(this, btnKeywordsCopy, &QToolButton::clicked, &TfrmTaggerPro::btnKeywordsCopyClick);
    // currentTextChanged also fires for typed text that matches no item, which is why
    // AgencyComboPropertiesChange starts with syncAgencyIndex.
    on(this, AgencyCombo, &QComboBox::currentTextChanged,
       &TfrmTaggerPro::AgencyComboPropertiesChange);
    // Keyboard tracking is off, so this runs only once a typed value is complete.
    on(this, KeysTo, &QSpinBox::valueChanged, &TfrmTaggerPro::KeysToPropertiesEditValueChanged);
    on(this, cxButton3, &QPushButton::clicked, &TfrmTaggerPro::cxButton3Click);
    // The rule weighs the names the boxes show, so it runs whenever a box shows another one,
    // an item or a name no item holds.
    on(this, ShutterCategory1, &QComboBox::currentTextChanged,
       &TfrmTaggerPro::ShutterCategory1PropertiesChange);
    on(this, ShutterCategory2, &QComboBox::currentTextChanged,
       &TfrmTaggerPro::ShutterCategory2PropertiesChange);
    on(this, cxImage1, &TcxImage::pictureAssigned, &TfrmTaggerPro::cxImage1PropertiesAssignPicture);
    on(this, cxButton4, &QPushButton::clicked, &TfrmTaggerPro::cxButton4Click);
    on(this, cxButton5, &QPushButton::clicked, &TfrmTaggerPro::cxButton5Click);
    // MainState's counter is copied into lblAICount whenever it changes.
    connect(&m_state, &MainState::AICounterChanged, this,
            errors::guarded(this, &TfrmTaggerPro::showAICounter));

    // What the session reports.
    TaggingSession* session = m_session;
    connect(session, &TaggingSession::busyChanged, this,
            errors::guarded(this, &TfrmTaggerPro::showBusy));
    connect(session, &TaggingSession::statusText, this,
            errors::guarded(this, &TfrmTaggerPro::showStatus));
    connect(session, &TaggingSession::nameShown, this,
            errors::guarded(this, &TfrmTaggerPro::showPreparedName));
    connect(session, &TaggingSession::previewShown, this,
            errors::guarded(this, &TfrmTaggerPro::showPreview));
    connect(session, &TaggingSession::fieldsProposed, this,
            errors::guarded(this, &TfrmTaggerPro::showProposedFields));
    // Handlers without parameters go through on(); the ones whose signals carry values are
    // connected directly with errors::guarded.
    on(this, session, &TaggingSession::noPictureToTag, &TfrmTaggerPro::showNoPictureMessage);
    connect(session, &TaggingSession::requestButtonsEnabled, this,
            errors::guarded(this, &TfrmTaggerPro::enableRequestButtons));
    connect(session, &TaggingSession::rowFocused, this,
            errors::guarded(this, &TfrmTaggerPro::focusGridRow));
    on(this, session, &TaggingSession::batchStarted, &TfrmTaggerPro::showBatchStarted);
    on(this, session, &TaggingSession::batchStopping, &TfrmTaggerPro::showBatchStopping);
    on(this, session, &TaggingSession::batchEnded, &TfrmTaggerPro::showBatchEnded);
}
