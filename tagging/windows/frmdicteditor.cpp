/*
 * A fixed-size dialog that edits two word lists side by side: dictionary corrections (word and
 * correction) and blacklisted words. Each list lives in a WordListModel shown through a
 * SortedWords proxy, so every row of a grid is mapped through the proxy before the model is
 * touched. Showing the window loads both lists from their files, Save writes both back and hides
 * it, and the two update buttons merge a chosen file into a list's file and reload that list.
 * Button clicks and Enter in the edits run through errors' guards, and the m_dictUnread and
 * m_blackUnread flags remember a failed load so that Save refuses to overwrite a file it could not
 * read.
 */
#include "tagging/windows/frmdicteditor.h"

#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/dialogs/dialogs.h"
#include "platform/errors/guard.h"
#include "platform/text/text.h"
#include "platform/widgets/anchors.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "platform/widgets/window_place.h"
#include "records/main_window_port.h"
#include "tagging/windows/window_centre.h"
#include "tagging/windows/word_list_model.h"

// The window's global pointer; this file only declares it, starting null.
TfrmDictEditor* frmDictEditor = nullptr;

namespace {

// Client size in pixels: every geometry below is laid out against it, and the status bar sits at
// its bottom edge, at y = 746 - 22 = 724.
const QSize kClientSize(579, 746);

}  // namespace

TfrmDictEditor::TfrmDictEditor(MainWindowPort& main, QWidget* parent)
    : QDialog(parent), m_main(main) {
    setObjectName(QStringLiteral("frmDictEditor"));
    setWindowTitle(QStringLiteral("Getty dictionary editor"));
    // A title bar without system menu and close button: the window is left through
    // "Close" or "Save".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    setFixedSize(kClientSize);
    buildLayout();
}

void TfrmDictEditor::buildLayout() {
    cxLabel1 = named(new QLabel(QStringLiteral("List of Getty dictionary corrections:"), this),
                     "cxLabel1");
    cxLabel1->setGeometry(10, 10, 353, 17);
    // Two columns, read through colOld and colGetty; edits and reads go to this source model,
    // while the grid shows the sorted proxy over it.
    m_dict = new WordListModel({QStringLiteral("Word"), QStringLiteral("Correction")}, this);
    m_dictSorted = new SortedWords(m_dict, this);
    cxGrid1 = named(new QWidget(this), "cxGrid1");
    cxGrid1->setGeometry(10, 30, 353, 522);
    // makeGrid fills the placeholder widget with a table view over the sorted proxy, edge to edge.
    tvDict = makeGrid(cxGrid1, "tvDict", m_dictSorted);
    tvDict->horizontalHeader()->resizeSection(colOld, 162);
    tvDict->horizontalHeader()->resizeSection(colGetty, 173);

    cxLabel2 = named(new QLabel(QStringLiteral("List of blacklisted words:"), this), "cxLabel2");
    cxLabel2->setGeometry(378, 10, 185, 17);
    m_black = new WordListModel({QStringLiteral("Blacklisted words")}, this);
    m_blackSorted = new SortedWords(m_black, this);
    cxGrid2 = named(new QWidget(this), "cxGrid2");
    cxGrid2->setGeometry(378, 30, 185, 522);
    tvBlackList = makeGrid(cxGrid2, "tvBlackList", m_blackSorted);
    tvBlackList->horizontalHeader()->resizeSection(colBlacklistWord, 168);

    cxLabel4 = named(new QLabel(QStringLiteral("Word"), this), "cxLabel4");
    cxLabel4->setGeometry(10, 562, 170, 17);
    edtWord = named(new TcxTextEdit(this), "edtWord");
    edtWord->setGeometry(10, 581, 170, 24);
    cxLabel5 = named(new QLabel(QStringLiteral("Correction"), this), "cxLabel5");
    cxLabel5->setGeometry(188, 562, 175, 17);
    edtWordCorrect = named(new TcxTextEdit(this), "edtWordCorrect");
    edtWordCorrect->setGeometry(188, 581, 175, 24);
    btnAdd = named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
    btnAdd->setGeometry(10, 613, 85, 27);
    btnUpdateSuggest =
        named(new QPushButton(QStringLiteral("Update dictionary"), this), "btnUpdateSuggest");
    btnUpdateSuggest->setGeometry(103, 613, 130, 27);

    cxLabel6 = named(new QLabel(QStringLiteral("New blacklisted word"), this), "cxLabel6");
    cxLabel6->setGeometry(378, 562, 185, 17);
    edtBlacklisted = named(new TcxTextEdit(this), "edtBlacklisted");
    edtBlacklisted->setGeometry(378, 581, 185, 24);
    btnAddBlacklisted = named(new QPushButton(QStringLiteral("Add"), this), "btnAddBlacklisted");
    btnAddBlacklisted->setGeometry(378, 613, 60, 27);
    btnUpdateBlacklist =
        named(new QPushButton(QStringLiteral("Update blacklist"), this), "btnUpdateBlacklist");
    btnUpdateBlacklist->setGeometry(444, 613, 119, 27);

    btnHelp = named(new QPushButton(QStringLiteral("Help"), this), "btnHelp");
    btnHelp->setGeometry(10, 678, 85, 30);
    btnClose = named(new QPushButton(QStringLiteral("Close"), this), "btnClose");
    btnClose->setGeometry(378, 678, 90, 30);
    btnSave = named(new QPushButton(QStringLiteral("Save"), this), "btnSave");
    btnSave->setGeometry(473, 678, 90, 30);

    dxStatusBar1 = named(new TStatusBar(this), "dxStatusBar1");
    dxStatusBar1->setSizeGripEnabled(false);
    // Panels 2 and 4 hold the counts that UpdateListCounts writes; panels 1 and 3 are captions.
    dxStatusBar1->addPanel(200, Qt::AlignLeft, QStringLiteral("Delete record (Ctrl+Del)"));
    dxStatusBar1->addPanel(100, Qt::AlignHCenter, QStringLiteral("Dictionary items:"));
    dxStatusBar1->addPanel(80, Qt::AlignLeft, QStringLiteral("0"));
    dxStatusBar1->addPanel(90, Qt::AlignHCenter, QStringLiteral("Blacklist items:"));
    dxStatusBar1->addPanel(80, Qt::AlignLeft, QStringLiteral("0"));
    // Where the system's font is wider than the designed one, a caption panel grows to
    // show its whole text.
    for (int i : {1, 3}) {
        QLabel* panel = dxStatusBar1->panel(i);
        // The wider of the designed width and the text's needed width is kept, so a narrow font
        // never shrinks a panel below its design.
        panel->setFixedWidth(std::max(panel->width(), panel->sizeHint().width()));
    }
    dxStatusBar1->setGeometry(0, kClientSize.height() - 22, kClientSize.width(), 22);

    const std::pair<QPushButton*, void (TfrmDictEditor::*)()> buttons[] = {
        {btnAdd, &TfrmDictEditor::btnAddClick},
        {btnUpdateSuggest, &TfrmDictEditor::btnUpdateSuggestClick},
        {btnAddBlacklisted, &TfrmDictEditor::btnAddBlacklistedClick},
        {btnUpdateBlacklist, &TfrmDictEditor::btnUpdateBlacklistClick},
        {btnHelp, &TfrmDictEditor::btnHelpClick},
        {btnClose, &TfrmDictEditor::btnCloseClick},
        {btnSave, &TfrmDictEditor::btnSaveClick},
    };
    for (const auto& [button, handler] : buttons) {
        // No default button: Enter presses only the button that has the focus.
        button->setAutoDefault(false);
        // errors::guarded wraps each handler, so an exception it throws, such as the refusal in
        // btnSaveClick, goes to errors' handling instead of escaping the Qt slot.
        connect(button, &QPushButton::clicked, this, errors::guarded(this, handler));
    }
    // Enter moves from the word to the correction, from the correction to Add, and in the
    // blacklist edit adds the word at once.
    wireEdit(edtWord, &TfrmDictEditor::edtWordKeyPress);
    wireEdit(edtWordCorrect, &TfrmDictEditor::edtWordCorrectKeyPress);
    wireEdit(edtBlacklisted, &TfrmDictEditor::edtBlacklistedKeyPress);
}

QTableView* TfrmDictEditor::makeGrid(QWidget* grid, const char* viewName, SortedWords* sorted) {
    auto* layout = new QVBoxLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = named(new QTableView(grid), viewName);
    layout->addWidget(view);
    view->setModel(sorted);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a row start editing the current cell in place.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->hide();
    // Rows are as tall as a line of the font plus 6 pixels; a 15-pixel font gives 21.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionsClickable(false);
    // The header shows an ascending arrow on the first column while the view's own sorting stays
    // off; the order seen comes from the SortedWords proxy.
    view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setSortingEnabled(false);
    // The dialog watches the view's key presses so that Ctrl+Del reaches eventFilter.
    view->installEventFilter(this);
    return view;
}

void TfrmDictEditor::wireEdit(TcxTextEdit* edit, void (TfrmDictEditor::*onEnter)(QChar&)) {
    // Enter goes to the window's handler and no further: no default button, no beep.
    edit->hooks.onKeyDown = [this, onEnter](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
        QChar typed(u'\r');
        // The guard keeps an error from a handler inside the key hook instead of letting it unwind
        // through the edit.
        errors::guard([&] { (this->*onEnter)(typed); });
        key = 0;
    };
    // Every typed letter in lower case.
    edit->hooks.onKeyPress = [](QChar& key) { key = key.toLower(); };
}

void TfrmDictEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for reloads the lists; a spontaneous show from the window
    // system, such as restoring a minimised window, keeps unsaved edits in the grids.
    if (!event->spontaneous()) errors::guard([this] { FormShow(); });
}

void TfrmDictEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focused button is pressed; Enter elsewhere (say, ending a cell's edit)
            // presses nothing.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
            event->accept();
            return;
        case Qt::Key_Escape:
            // Not a way out: the window is left through "Close" or "Save".
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

bool TfrmDictEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == tvDict || watched == tvBlackList)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Ctrl+Del deletes the focused row at once.
            auto* view = static_cast<QTableView*>(watched);
            const QModelIndex current = view->currentIndex();
            if (current.isValid()) {
                SortedWords* sorted = view == tvDict ? m_dictSorted : m_blackSorted;
                WordListModel* model = view == tvDict ? m_dict : m_black;
                // The proxy's row is mapped to the source model's row, because the sorted order
                // shown can differ from the model's order.
                model->removeRowAt(sorted->mapToSource(current).row());
            }
            // The key is swallowed even with no current row, so the view never acts on Ctrl+Del
            // itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The fixed size is set again before centring, and each list loads under its own guard. A
// dictionary that fails to read still lets the blacklist load, and the counts show 0 for a list
// that failed.
void TfrmDictEditor::FormShow() {
    setFixedSize(kClientSize);
    if (QWidget* main = parentWidget()) centreOn(this, main);
    errors::guard([this] { LoadDictionaryGrid(); });
    errors::guard([this] { LoadBlacklistGrid(); });
    UpdateListCounts();
}

QList<tagging::Correction> TfrmDictEditor::dictionaryRows() const {
    QList<tagging::Correction> rows;
    for (const QStringList& row : m_dict->rows())
        rows << tagging::Correction{row.value(colOld), row.value(colGetty)};
    return rows;
}

QStringList TfrmDictEditor::blacklistRows() const {
    return m_black->column(colBlacklistWord);
}

// The grid is emptied and the flag raised before reading. When loadDictionary throws, the grid
// stays empty and m_dictUnread stays true for btnSaveClick to check; only a complete read fills
// the grid and clears the flag.
void TfrmDictEditor::LoadDictionaryGrid() {
    m_dict->setRows({});
    m_dictUnread = true;
    QList<QStringList> rows;
    for (const tagging::Correction& entry : tagging::loadDictionary(tagging::dictionaryFile()))
        rows << QStringList{entry.word, entry.correction};
    m_dict->setRows(rows);
    m_dictUnread = false;
}

// The same order as LoadDictionaryGrid, for the blacklist and m_blackUnread.
void TfrmDictEditor::LoadBlacklistGrid() {
    m_black->setRows({});
    m_blackUnread = true;
    QList<QStringList> rows;
    for (const QString& entry : tagging::loadBlacklist(tagging::blacklistFile()))
        rows << QStringList{entry};
    m_black->setRows(rows);
    m_blackUnread = false;
}

void TfrmDictEditor::SaveDictionaryGrid() {
    tagging::saveDictionary(tagging::dictionaryFile(), dictionaryRows());
}

void TfrmDictEditor::SaveBlacklistGrid() {
    tagging::saveBlacklist(tagging::blacklistFile(), blacklistRows());
}

void TfrmDictEditor::UpdateListCounts() {
    dxStatusBar1->setPanelText(2, QString::number(m_dict->rowCount()));
    dxStatusBar1->setPanelText(4, QString::number(m_black->rowCount()));
}

// sourceRow is a row of the source model, as appendRow returns it; it is mapped to its place in
// the sorted view before being selected.
void TfrmDictEditor::focusRow(QTableView* view, SortedWords* sorted, int sourceRow) {
    const QModelIndex index = sorted->mapFromSource(sorted->sourceModel()->index(sourceRow, 0));
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

// Walks the proxy's rows in shown order and selects the first whose word matches by
// tagging::sameText; returns false, leaving the selection alone, when none does.
bool TfrmDictEditor::focusWord(const QString& word) {
    for (int row = 0; row < m_dictSorted->rowCount(); ++row) {
        const QModelIndex index = m_dictSorted->index(row, colOld);
        if (tagging::sameText(index.data().toString(), word)) {
            tvDict->setCurrentIndex(index);
            tvDict->scrollTo(index);
            return true;
        }
    }
    return false;
}

void TfrmDictEditor::btnAddClick() {
    const QString word = text::trim(edtWord->text());
    const QString correction = text::trim(edtWordCorrect->text());
    // Both fields are trimmed first, so text of spaces alone counts as empty and nothing is added.
    if (word.isEmpty() || correction.isEmpty()) {
        dialogs::get().message(
            QStringLiteral("Please enter both the original word and the correction."));
        return;
    }
    if (tagging::isDuplicateCorrection(dictionaryRows(), {word, correction})) {
        dialogs::get().informationAt(
            QStringLiteral("Duplicate Entry: This suggestion already exists in the dictionary."),
            tagging::informationPointAt(this));
        // On a duplicate only the correction is cleared, so the word stays for another try.
        edtWordCorrect->clear();
        edtWordCorrect->setFocus();
        return;
    }
    m_dict->appendRow({word, correction});
    // The new row is found again by its word; with several corrections of one word, this selects
    // the first match in shown order.
    focusWord(word);
    edtWord->clear();
    edtWordCorrect->clear();
    edtWord->setFocus();
    UpdateListCounts();
}

void TfrmDictEditor::btnAddBlacklistedClick() {
    const QString word = text::trim(edtBlacklisted->text());
    // Empty input is ignored without a message, unlike Add.
    if (word.isEmpty()) return;
    // A word is refused when either list already knows it, as tagging::isKnownWord decides from
    // both lists' rows.
    if (tagging::isKnownWord(dictionaryRows(), blacklistRows(), word)) {
        dialogs::get().informationAt(QStringLiteral("Word already exists."),
                                     tagging::informationPointAt(this));
        edtBlacklisted->setFocus();
        return;
    }
    // appendRow returns the new row's index in the source model, which focusRow maps into the
    // sorted view.
    focusRow(tvBlackList, m_blackSorted, m_black->appendRow({word}));
    edtBlacklisted->clear();
    edtBlacklisted->setFocus();
    UpdateListCounts();
}

void TfrmDictEditor::btnSaveClick() {
    // A list that could not be read shows empty: saving would put the rows shown in its place.
    for (const auto& [unread, file] : {std::pair{m_dictUnread, tagging::dictionaryFile()},
                                       std::pair{m_blackUnread, tagging::blacklistFile()}})
        if (unread)
            throw errors::Error(QStringLiteral("Nothing was saved: %1 could not be read when the "
                                               "window was shown, so a save would replace it "
                                               "with the rows shown.")
                                    .arg(QDir::toNativeSeparators(file)));
    // The dictionary is written before the blacklist; when the first save throws, the second is
    // not tried and the window stays open.
    SaveDictionaryGrid();
    SaveBlacklistGrid();
    dialogs::get().informationAt(QStringLiteral("Lists successfully saved"),
                                 tagging::informationPointAt(this));
    hide();
}

void TfrmDictEditor::btnCloseClick() {
    hide();
}

void TfrmDictEditor::btnHelpClick() {
    m_main.ShowHTMLHelp(QStringLiteral("Getty_Dictionary_Editor"));
}

void TfrmDictEditor::btnUpdateSuggestClick() {
    // A cancelled file dialog gives no value, and nothing is merged or reloaded.
    const std::optional<QString> chosen = dialogs::get().openFile({});
    if (!chosen) return;
    const int added =
        tagging::mergeImport(tagging::ListKind::Dictionary, tagging::dictionaryFile(), *chosen);
    // The grid is reloaded from the merged file, so unsaved edits in the dictionary grid are
    // replaced by the file's contents.
    LoadDictionaryGrid();
    UpdateListCounts();
    dialogs::get().message(
        QStringLiteral("Update Finished!\r\n") + QString::number(added) +
        QStringLiteral(" new entries added.\r\n\r\n") +
        QStringLiteral("A backup of your old list was saved as \"GettyDict.bak\"."));
}

void TfrmDictEditor::btnUpdateBlacklistClick() {
    const std::optional<QString> chosen = dialogs::get().openFile({});
    if (!chosen) return;
    const int added =
        tagging::mergeImport(tagging::ListKind::Blacklist, tagging::blacklistFile(), *chosen);
    // As with the dictionary, the blacklist grid is reloaded from the merged file, replacing
    // unsaved edits to it.
    LoadBlacklistGrid();
    UpdateListCounts();
    dialogs::get().message(QStringLiteral("Blacklist Update Finished!\r\n") +
                           QString::number(added) +
                           QStringLiteral(" new forbidden words added.\r\n\r\n") +
                           QStringLiteral("A backup was saved as \"GettyBlackList.bak\"."));
}

// Enter selects an existing entry for the typed word, when there is one, and moves on to the
// correction; Key is cleared so the character is consumed.
void TfrmDictEditor::edtWordKeyPress(QChar& Key) {
    if (Key != u'\r') return;
    const QString word = text::trim(edtWord->text());
    if (!word.isEmpty()) focusWord(word);
    Key = QChar();
    edtWordCorrect->setFocus();
}

// Enter only moves the focus to Add; a second Enter then presses it through keyPressEvent's
// focused-button rule.
void TfrmDictEditor::edtWordCorrectKeyPress(QChar& Key) {
    if (Key != u'\r') return;
    Key = QChar();
    btnAdd->setFocus();
}

// Enter adds the word at once; an empty or already known word is handled inside
// btnAddBlacklistedClick.
void TfrmDictEditor::edtBlacklistedKeyPress(QChar& Key) {
    if (Key != u'\r') return;
    Key = QChar();
    btnAddBlacklistedClick();
}
