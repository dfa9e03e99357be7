// Start-up and close of the main window.
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTableView>

#include "app/form1.h"
#include "app/settings.h"
#include "platform/appfolder/appfolder.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/ini/ini.h"
#include "platform/ribbon/ribbon.h"
#include "platform/spell/spell.h"
#include "platform/sql/sql.h"
#include "platform/text/text.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/outer_bounds.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "records/main_state.h"
#include "records/record_store.h"
#include "records/windows/createcard.h"
#include "records/windows/searchcard.h"
#include "records/windows/window_bounds.h"

namespace {

// The spell-check switches and the settings that keep them: "Spell as you type" first.
constexpr std::array<std::pair<bool settings::MainWindow::*, TcxCheckBox * TCreateCard::*>, 7>
    kSpellSwitches = {{{&settings::MainWindow::spellAsYouType, &TCreateCard::CheckBox7},
                       {&settings::MainWindow::spellTitle, &TCreateCard::CheckBox1},
                       {&settings::MainWindow::spellDesc, &TCreateCard::CheckBox2},
                       {&settings::MainWindow::spellKeys, &TCreateCard::CheckBox3},
                       {&settings::MainWindow::spellSummary, &TCreateCard::CheckBox4},
                       {&settings::MainWindow::spellBatchTitle, &TCreateCard::CheckBox5},
                       {&settings::MainWindow::spellBatchKeys, &TCreateCard::CheckBox6}}};

}  // namespace

void TForm1::FormCreate() {
    m_state.setAPIKey(QString());
    setWindowTitle(QStringLiteral("Pixolet"));
    dxBarLargeButtonAI->setVisible(true);
}

void TForm1::FormShow() {
    // A start that stops early leaves the keys it did not apply to the file as they stand: the
    // close writes only what the user changed since (values the window holds when it stops).
    using settings::Step;
    m_startStep = Step::ApiKey;
    m_atStop.reset();
    const auto stopped = errors::onError([this] { m_atStop = currentSettings(); });

    showSearchCard();
    m_state.setAICounter(0);
    HighlightsShown = false;
    AppPath = appfolder::programFolder();
    const ini::IniFile file = settingsfile::openFile(AppPath);
    // A settings file that cannot be read reads as one without keys: the start takes the
    // defaults, and the close leaves the file as it is.
    m_settingsNotRead = !file.whyNotRead().isEmpty();
    if (m_settingsNotRead)
        dialogs::get().message(QStringLiteral("The settings file \"%1\" was not read: %2.\rThe "
                                              "program starts with its default settings and "
                                              "leaves the file as it is.")
                                   .arg(QDir::toNativeSeparators(file.path()), file.whyNotRead()),
                               dialogs::Place::ScreenCentre);
    const settings::MainWindow stored = settings::MainWindow::load(file);

    m_state.setAPIKey(stored.apiKey);
    m_startStep = Step::Database;
    openStartDatabase(settings::databasePath(stored.databaseFileName, AppPath));

    m_startStep = Step::Bounds;
    if (stored.bounds) applyBounds(*stored.bounds);

    // Text limits: a stored value that is no integer stops the start here.
    m_startStep = Step::Limits;
    {
        // The start shows the limits its own way: the keyword counter keeps its count.
        const QSignalBlocker quiet(m_state);
        m_state.setTitleMax(text::strToInt(stored.titleMax));
        m_state.setDescriptionMax(text::strToInt(stored.descriptionMax));
        m_state.setKeywordsMax(text::strToInt(stored.keywordsMax));
    }
    CreateCard->showTextLimits();

    m_startStep = Step::Ribbon;
    if (stored.ribbonLayout && *stored.ribbonLayout >= 0 && *stored.ribbonLayout <= 2)
        dxRibbon1->setRibbonLayout(static_cast<TdxRibbon::Layout>(*stored.ribbonLayout));

    m_startStep = Step::Spell;
    for (const auto& [value, box] : kSpellSwitches) (CreateCard->*box)->setChecked(stored.*value);
    dxSpellChecker1->setCheckAsYouType(stored.spellAsYouType);

    m_startStep = Step::Annotation;
    m_state.setAnnotationStyle(stored.fontSize, stored.fontStyle, stored.fontColor);
    m_startStep = Step::Counter;
    m_state.setAICounter(stored.aiCounter);

    // Without a database (the New offered at a first start was cancelled) there is no
    // group list and no record to return to; the Database commands stay at hand.
    m_startStep = Step::ActiveRecord;
    RecordStore& store = DM->records();
    if (!DM->FDConnection1->database().isEmpty()) {
        store.openGroups();
        PopuniGroupCombo(CreateCard->GroupCombo);
    }
    CreateCard->GroupCombo->setCurrentIndex(-1);

    if (stored.activeRecord) RecordID = *stored.activeRecord;
    if (RecordID != -1 && store.query()->active()) store.locate(RecordID);
    m_startStep = Step::Done;

    SearchCard->cxGrid1->setFocus();
}

void TForm1::openStartDatabase(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        dialogs::get().message(
            QStringLiteral(
                "The database file does not exist! Create a new or open an existing database."),
            dialogs::Place::ScreenCentre);
        NewButtonClick();
        return;
    }
    DM->FDConnection1->setDatabase(path);
    DM->FDConnection1->connect();
    StatusBar1->setPanelText(4, QFileInfo(path).fileName());
    DM->records().openListingAtStart();
}

void TForm1::applyBounds(const settingsfile::WindowBounds& bounds) {
    m_outerBounds->setOuterMinimumSize(kMinimumSizeWithStoredBounds);
    resize(kClientSize);
    windowbounds::restore(*this, *m_outerBounds, bounds);
}

void TForm1::FormCloseQuery(bool& CanClose) {
    if (text::trim(text::documentText(*CreateCard->cxRichEdit2->document())).isEmpty()) return;
    const auto answer = dialogs::get().confirm(
        QStringLiteral("Data in BatchSummary field will be lost if you close application before "
                       "you save.\r\nDo you want to exit without saving?"),
        dialogs::Icon::Question, dialogs::Place::ScreenCentre);
    if (answer == dialogs::Answer::No) {
        CanClose = false;
        showCreateCard();
    }
}

settings::MainWindow TForm1::currentSettings() const {
    settings::MainWindow current;
    current.bounds = windowbounds::current(*m_outerBounds);
    // The current row of whatever the main query holds, the full listing or the last search.
    current.activeRecord = DM->records().currentIdIfAny().value_or(-1);
    current.ribbonLayout = static_cast<int>(dxRibbon1->ribbonLayout());
    for (const auto& [value, box] : kSpellSwitches)
        current.*value = (CreateCard->*box)->isChecked();
    current.fontSize = m_state.AnnotationFontSize();
    current.fontStyle = m_state.AnnotationFontStyle();
    current.fontColor = m_state.AnnotationFontColor();
    current.aiCounter = m_state.AICounter();
    current.apiKey = m_state.APIKey();
    current.databaseFileName = settings::storedDatabaseFileName(DM->FDConnection1->database());
    return current;
}

void TForm1::frameKnownAfterStop() {
    if (m_atStop) m_atStop->bounds = currentSettings().bounds;
}

void TForm1::FormClose() {
    const settings::MainWindow current = currentSettings();
    RecordID = *current.activeRecord;
    // What the start could not read, as it said then, stays as it is, also when it was put
    // right meanwhile: the defaults the program ran on would overwrite it. A file that became
    // unreadable since refuses the writes and says so.
    if (!m_settingsNotRead) {
        ini::IniFile file = settingsfile::openFile(AppPath);
        current.save(file, m_startStep, m_atStop ? &*m_atStop : nullptr);
    }
    DM->FDQuery1->close();
}

void TForm1::PopuniGroupCombo(QComboBox* /*ComboBox*/) {
    // The list filled is always the main window's group list; its text stays. It is emptied
    // first, so that a list that cannot be read stays empty.
    CreateCard->GroupCombo->replaceItems({});
    CreateCard->GroupCombo->replaceItems(DM->records().groups());
}
