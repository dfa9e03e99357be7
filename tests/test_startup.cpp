/*
 * Drives the program's start and close through ProgramFixture and checks how the settings file
 * SpellIni.ini and the keywords database shape the main window, and what the close writes back.
 * Each test builds its files with makeDatabase and writeSettings, calls startProgram, inspects
 * Form1, DM and the recorded dialogs, and usually ends with closeProgram and readSettings. The
 * helpers settingKeys, settingValue and storedBounds parse the written text line by line, so tests
 * compare keys, their order and their values directly. A table of SettingsCase values runs one
 * start-and-close path per stored file, with a check after the start and an optional one after the
 * close.
 */
#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/form1.h"
#include "app/program.h"
#include "platform/appfolder/appfolder.h"
#include "platform/ini/ini.h"
#include "platform/ribbon/ribbon.h"
#include "platform/spell/spell.h"
#include "platform/sql/sql.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "records/main_state.h"
#include "tagging/windows/frmtaggerpro.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_fixture.h"
#include "tests/support/small_tmpfs.h"

namespace {

using StartupTest = ProgramFixture;

// Four fields per record. As the tests below read them, the first is what the group list collects,
// the second the title the grid sorts by, and the third the text cxDBLabel2 shows. Three rows make
// the status panel's record count read "3".
std::vector<TestRecord> threeRecords() {
    return {{"Nature", "Sunset", "sun, sea", "one"},
            {"animals", "Cat", "cat", "two"},
            {"Zoo", "Bear", "bear", "three"}};
}

// "Section/Key" of every setting line, in file order.
QStringList settingKeys(const QString& ini) {
    QStringList keys;
    QString section;
    // The split accepts CRLF, LF and CR alike and drops empty lines, so files written either way
    // parse the same.
    for (const QString& line : ini.split(QRegularExpression("\r\n|\n|\r"), Qt::SkipEmptyParts)) {
        // The section name is cut by removing the first and last characters without checking for
        // ']', so "[TextMax" gives "TextMa". Any other line gives the text before its first '=',
        // or the whole line when it has none. Example: "[Ribbon]" then "Layout=2" yields
        // "Ribbon/Layout".
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else
            keys << section + '/' + line.section('=', 0, 0);
    }
    return keys;
}

// Returns everything after the first '=' of the first matching line, so "K=a=b" gives "a=b" and
// "GeminiKey=" gives an empty string. Keys are built the same way as in settingKeys.
QString settingValue(const QString& ini, const QString& key) {
    QString section;
    for (const QString& line : ini.split(QRegularExpression("\r\n|\n|\r"), Qt::SkipEmptyParts)) {
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else if (section + '/' + line.section('=', 0, 0) == key)
            return line.section('=', 1);
    }
    // This marker tells a key with no line at all from a key with an empty value, which the
    // GeminiKey cases depend on.
    return QStringLiteral("<absent>");
}

// The main window's bounds as the file keeps them.
QRect storedBounds(const QString& ini) {
    // A missing or non-integer value becomes 0 through toInt, so a file without MainForm keys
    // yields QRect(0, 0, 0, 0). The arguments are left, top, width, height.
    return QRect(
        settingValue(ini, "MainForm/Left").toInt(), settingValue(ini, "MainForm/Top").toInt(),
        settingValue(ini, "MainForm/Width").toInt(), settingValue(ini, "MainForm/Height").toInt());
}

// Reads the seven spell-check boxes, CheckBox7 first, in the order the close writes the SpellCheck
// keys: SpellAsYouType, then SpellTitle through SpellBatchKeys. The case-sensitivity case and the
// early-stop test both rely on this pairing.
QList<bool> spellSwitches() {
    QList<bool> on;
    for (const char* name : {"CheckBox7", "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                             "CheckBox5", "CheckBox6"})
        on << ProgramFixture::control<TcxCheckBox>(name)->isChecked();
    return on;
}

// With only the database present, the start must show no dialog and take the built-in values:
// limits of 80, 200 and 50, all spell switches on, font 10 Regular colour 0, counter 0 and key
// "No". The close then writes a fresh file.
TEST_F(StartupTest, FirstStartWithoutSettingsFileUsesDefaultsAndCloseWritesEveryKey) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    startProgram();
    // The streamed join prints every dialog's text on failure, so an unexpected box is named in
    // the report.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(Form1->state().TitleMax(), 80);
    EXPECT_EQ(Form1->state().DescriptionMax(), 200);
    EXPECT_EQ(Form1->state().KeywordsMax(), 50);
    // The labels show the limits as text and the edit controls carry them as maxLength; both must
    // agree with the state.
    EXPECT_EQ(Form1->CreateCard->Label7->text(), "80");
    EXPECT_EQ(Form1->CreateCard->Label12->text(), "200");
    EXPECT_EQ(control<TcxTextEdit>("cxTextEdit1")->maxLength(), 80);
    EXPECT_EQ(control<TcxMemo>("cxMemo1")->maxLength(), 200);
    EXPECT_EQ(spellSwitches(), QList<bool>(7, true));
    EXPECT_TRUE(Form1->dxSpellChecker1->checkAsYouType());
    EXPECT_EQ(Form1->state().AnnotationFontSize(), 10);
    EXPECT_EQ(Form1->state().AnnotationFontStyle(), "Regular");
    EXPECT_EQ(Form1->state().AnnotationFontColor(), 0);
    EXPECT_EQ(Form1->state().AICounter(), 0);
    EXPECT_EQ(Form1->state().APIKey(), "No");
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->SearchCard);
    // Panel 4 holds the database file name without its folder; panel 6 holds the number of records
    // the query holds.
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "KeywordsDB.db");
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
    EXPECT_EQ(DM->FDQuery1->sql(), "SELECT * FROM tblTags");
    EXPECT_EQ(control<QTableView>("cxGrid1")->model()->rowCount(), 3);

    // closeProgram tells whether the close went through; ASSERT stops before reading a file that
    // may not exist.
    ASSERT_TRUE(closeProgram());
    const QString ini = readSettings();
    // The exact list fixes both the key set and its order. TextMax and GeminiKey are not among the
    // keys, so a first close never creates them.
    EXPECT_EQ(
        settingKeys(ini),
        QStringList({"MainForm/Width", "MainForm/Height", "MainForm/Left", "MainForm/Top",
                     "ActiveRecord/ID", "Ribbon/Layout", "SpellCheck/SpellAsYouType",
                     "SpellCheck/SpellTitle", "SpellCheck/SpellDesc", "SpellCheck/SpellKeys",
                     "SpellCheck/SpellSummary", "SpellCheck/SpellBatchTitle",
                     "SpellCheck/SpellBatchKeys", "Annotation/FontSize", "Annotation/FontStyle",
                     "Annotation/FontColor", "AISettings/Counter", "Database/FileName"}));
    EXPECT_EQ(settingValue(ini, "SpellCheck/SpellTitle"), "True");
    // The stored name is relative and uses a backslash, the form the RelativeFileName case reads
    // back.
    EXPECT_EQ(settingValue(ini, "Database/FileName"), "DB\\KeywordsDB.db");
    EXPECT_EQ(settingValue(ini, "Ribbon/Layout"), "0");
    // The first row of the listing was current.
    EXPECT_EQ(settingValue(ini, "ActiveRecord/ID"), "1");
}

// One settings file, what the start makes of it, and what the close writes back.
struct SettingsCase {
    // Becomes the test-name suffix, so it must stay a valid identifier without spaces.
    const char* name;
    // Settings file text; "$FOLDER" is replaced by the fixture folder before the file is written.
    const char* ini;
    std::function<void(ProgramFixture&)> expectAfterStart;
    // May be nullptr; the test then never closes the program.
    std::function<void(const QString& written)> expectAfterClose;
};

// Each SettingsCase in kSettingsCases runs AppliesTheStoredSettings once, with a fresh fixture.
class StartupSettingsTest : public ProgramFixture,
                            public ::testing::WithParamInterface<SettingsCase> {};

// Stored bounds: the window takes them, fitted to the 1920 x 1080 test screen with the minimum
// of 1067 x 725, and the close stores what it took.
SettingsCase boundsCase(const char* name, const char* ini, QRect outer) {
    // Both checks compare the same rectangle, so the close must store the fitted bounds, not the
    // file's values. Examples: 1100 x 780 at (5000, -3000) is pulled back to (820, 0), because
    // 1920 - 1100 = 820 and the top may not lie above 0. A window partly on screen at (1800, 600)
    // stays where it is. A size of 4000 x 3000 shrinks to 1920 x 1080.
    return {name, ini, [outer](ProgramFixture&) { EXPECT_EQ(Form1->outerGeometry(), outer); },
            [outer](const QString& written) { EXPECT_EQ(storedBounds(written), outer); }};
}

TEST_P(StartupSettingsTest, AppliesTheStoredSettings) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    // Two databases exist in every case, with three records and one record, so panel 6 reading "3"
    // or "1" tells which file was opened.
    makeDatabase("Archive/old.db", {{"Old", "Only one", "k", "x"}});
    writeSettings(QString::fromUtf8(GetParam().ini).replace("$FOLDER", folder()));
    startProgram();
    GetParam().expectAfterStart(*this);
    if (GetParam().expectAfterClose) {
        ASSERT_TRUE(closeProgram());
        GetParam().expectAfterClose(readSettings());
    }
}

// At the integer limits the size is capped to the screen and raised to the minimum before the
// place is fitted. Width 2147483647 and Height -2147483648 give 1920 x 725, Left becomes 0, and
// Top becomes 1080 - 725 = 355. A missing Width discards the stored place and the window comes up
// at (0, 0). A present but non-integer Width keeps Left and Top and takes the minimum size.
const SettingsCase kSettingsCases[] = {
    {"AbsoluteFileName", "[Database]\nFileName=$FOLDERArchive/old.db\n",
     [](ProgramFixture&) {
         // The absolute path opens old.db, yet the close writes DB\old.db: the default folder with
         // the opened file's name, not the path that was read.
         EXPECT_EQ(Form1->StatusBar1->panelText(4), "old.db");
         EXPECT_EQ(Form1->StatusBar1->panelText(6), "1");
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "Database/FileName"), "DB\\old.db"); }},
    {"RelativeFileName", "[Database]\nFileName=Archive\\old.db\n",
     [](ProgramFixture&) { EXPECT_EQ(Form1->StatusBar1->panelText(4), "old.db"); }, nullptr},
    // Without a colon a value is relative to the program folder, also after a backslash.
    {"LeadingBackslashIsRelative", "[Database]\nFileName=\\Archive\\old.db\n",
     [](ProgramFixture& f) {
         // A leading backslash does not make the path absolute: no error dialog appears, and
         // Archive\old.db under the program folder opens.
         EXPECT_TRUE(f.dialogs.shown.empty()) << f.dialogs.allTexts().join('|').toStdString();
         EXPECT_EQ(Form1->StatusBar1->panelText(4), "old.db");
         EXPECT_EQ(Form1->StatusBar1->panelText(6), "1");
     },
     nullptr},
    {"EmptyFileName", "[Database]\nFileName=\n",
     [](ProgramFixture&) { EXPECT_EQ(Form1->StatusBar1->panelText(4), "KeywordsDB.db"); }, nullptr},
    {"LayoutOutOfRangeHigh", "[Ribbon]\nLayout=3\n",
     [](ProgramFixture&) {
         // Values 3 and -1 both fall back to Default, while 2 selects Simplified and 0 is what a
         // first close writes.
         EXPECT_EQ(Form1->dxRibbon1->ribbonLayout(), TdxRibbon::Layout::Default);
     },
     nullptr},
    {"LayoutOutOfRangeLow", "[Ribbon]\nLayout=-1\n",
     [](ProgramFixture&) {
         EXPECT_EQ(Form1->dxRibbon1->ribbonLayout(), TdxRibbon::Layout::Default);
     },
     nullptr},
    {"LayoutSimplified", "[Ribbon]\nLayout=2\n",
     [](ProgramFixture&) {
         // A valid layout survives the round trip unchanged.
         EXPECT_EQ(Form1->dxRibbon1->ribbonLayout(), TdxRibbon::Layout::Simplified);
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "Ribbon/Layout"), "2"); }},
    {"SwitchTextIsCaseSensitive",
     "[SpellCheck]\nSpellTitle=true\nSpellAsYouType=False\nSpellKeys=1\n",
     [](ProgramFixture&) {
         // Only the exact text "True" turns a switch on: "true", "1" and "False" all give false,
         // and the four absent keys keep their default of true. The close then writes "False" for
         // SpellTitle.
         EXPECT_EQ(spellSwitches(), QList<bool>({false, false, true, false, true, true, true}));
         EXPECT_FALSE(Form1->dxSpellChecker1->checkAsYouType());
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "SpellCheck/SpellTitle"), "False"); }},
    {"FontSizeKeepsLowEightBits", "[Annotation]\nFontSize=300\nFontStyle=Bold\nFontColor=255\n",
     [](ProgramFixture&) {
         // Only the low eight bits of the size are kept: 300 is 256 + 44, so the size becomes 44
         // and the close writes 44.
         EXPECT_EQ(Form1->state().AnnotationFontSize(), 44);
         EXPECT_EQ(Form1->state().AnnotationFontStyle(), "Bold");
         EXPECT_EQ(Form1->state().AnnotationFontColor(), 255);
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "Annotation/FontSize"), "44"); }},
    {"ActiveRecordFound", "[ActiveRecord]\nID=3\n",
     [](ProgramFixture&) { EXPECT_EQ(DM->FDQuery1->fieldByName("ID").toInt(), 3); },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "ActiveRecord/ID"), "3"); }},
    {"ActiveRecordNone", "[ActiveRecord]\nID=-1\n",
     [](ProgramFixture&) { EXPECT_EQ(DM->FDQuery1->recNo(), 0); }, nullptr},
    {"ActiveRecordUnknown", "[ActiveRecord]\nID=99\n",
     [](ProgramFixture& f) {
         // An ID matching no record leaves no current row (recNo 0) without any dialog, the same
         // as ID=-1.
         EXPECT_EQ(DM->FDQuery1->recNo(), 0);
         EXPECT_TRUE(f.dialogs.shown.empty());
     },
     nullptr},
    {"GeminiKeyEmpty", "[AISettings]\nGeminiKey=\nCounter=7\n",
     [](ProgramFixture&) {
         // An empty key is read as empty, not replaced by "No", and the close writes the key back
         // empty.
         EXPECT_EQ(Form1->state().APIKey(), "");
         EXPECT_EQ(Form1->state().AICounter(), 7);
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "AISettings/GeminiKey"), ""); }},
    {"GeminiKeyAbsent", "[AISettings]\nCounter=x\n",
     [](ProgramFixture&) {
         // Without a GeminiKey line the key takes "No" and the close writes no GeminiKey line. The
         // non-integer Counter "x" reads as 0.
         EXPECT_EQ(Form1->state().APIKey(), "No");
         EXPECT_EQ(Form1->state().AICounter(), 0);
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "AISettings/GeminiKey"), "<absent>"); }},
    // The designed place and client size, raised to the designed minimum outer size with the
    // frame the platform draws.
    boundsCase("BoundsNeedWidth", "[MainForm]\nHeight=900\nLeft=300\nTop=200\n",
               QRect(0, 0, 1067, 764)),
    boundsCase("BoundsApplied", "[MainForm]\nWidth=1300\nHeight=900\nLeft=30\nTop=20\n",
               QRect(30, 20, 1300, 900)),
    boundsCase("BoundsBelowTheMinimum", "[MainForm]\nWidth=300\nHeight=200\nLeft=40\nTop=50\n",
               QRect(40, 50, 1067, 725)),
    boundsCase("BoundsWithoutAnIntegerSize", "[MainForm]\nWidth=wide\nHeight=\nLeft=40\nTop=50\n",
               QRect(40, 50, 1067, 725)),
    boundsCase("BoundsPartlyOffTheScreenStay",
               "[MainForm]\nWidth=1100\nHeight=780\nLeft=1800\nTop=600\n",
               QRect(1800, 600, 1100, 780)),
    boundsCase("BoundsWithTheTitleBarAboveTheScreen",
               "[MainForm]\nWidth=1106\nHeight=855\nLeft=37\nTop=-10\n", QRect(37, 0, 1106, 855)),
    boundsCase("BoundsOffEveryScreen", "[MainForm]\nWidth=1100\nHeight=780\nLeft=5000\nTop=-3000\n",
               QRect(820, 0, 1100, 780)),
    boundsCase("BoundsLargerThanTheScreen", "[MainForm]\nWidth=4000\nHeight=3000\nLeft=20\nTop=0\n",
               QRect(20, 0, 1920, 1080)),
    boundsCase(
        "BoundsAtTheIntegerLimits",
        "[MainForm]\nWidth=2147483647\nHeight=-2147483648\nLeft=-2147483648\nTop=2147483647\n",
        QRect(0, 355, 1920, 725)),
    boundsCase(
        "BoundsAtTheOtherIntegerLimits",
        "[MainForm]\nWidth=-2147483648\nHeight=2147483647\nLeft=2147483647\nTop=-2147483648\n",
        QRect(853, 0, 1067, 1080)),
    {"TextMaxStoredStaysUnwritten", "[TextMax]\nTitle=120\n",
     [](ProgramFixture&) {
         // TitleMax is read from TextMax, but the close never writes TextMax, so the change to 60
         // made here never reaches the file and 120 stays.
         EXPECT_EQ(Form1->state().TitleMax(), 120);
         Form1->state().setTitleMax(60);
     },
     [](const QString& ini) { EXPECT_EQ(settingValue(ini, "TextMax/Title"), "120"); }},
    {"TextMaxNotAnInteger", "[TextMax]\nDescription=lots\n",
     [](ProgramFixture& f) {
         // The conversion error ends the start after the database has loaded (panel 6 reads "3")
         // but before the title limit is set, so the limit keeps 80.
         EXPECT_EQ(f.dialogs.texts("error"), QStringList({"'lots' is not a valid integer value"}));
         // The start stopped there: no group list, no focus step; the window stays usable.
         EXPECT_EQ(Form1->CreateCard->GroupCombo->count(), 0);
         EXPECT_EQ(Form1->state().TitleMax(), 80);
         EXPECT_EQ(Form1->StatusBar1->panelText(6), "3");
     },
     nullptr},
    {"GarbageLinesAreKept", "\x01\x02 junk ]]\n=no key\n[TextMax\nTitle=90\n[]\n",
     [](ProgramFixture& f) {
         // "[TextMax" lacks its closing bracket, so the Title=90 below it is not applied and no
         // dialog appears.
         EXPECT_EQ(Form1->state().TitleMax(), 80);
         EXPECT_TRUE(f.dialogs.shown.empty());
     },
     [](const QString& ini) {
         // Byte for byte, line breaks included.
         EXPECT_TRUE(ini.startsWith("\x01\x02 junk ]]\n=no key\n[TextMax\nTitle=90\n[]\n"));
         // The close's own keys come after the kept lines.
         EXPECT_EQ(settingValue(ini, "Database/FileName"), "DB\\KeywordsDB.db");
     }},
    {"ForeignSectionsOnly", "[OtherProgram]\nKey=Value\n",
     [](ProgramFixture&) {
         EXPECT_EQ(Form1->state().TitleMax(), 80);
         EXPECT_EQ(Form1->state().APIKey(), "No");
     },
     [](const QString& ini) {
         // Sections the program does not know stay at the top of the file, with their values.
         EXPECT_TRUE(ini.startsWith("[OtherProgram]\nKey=Value\n"));
         EXPECT_EQ(settingValue(ini, "OtherProgram/Key"), "Value");
     }},
};

// The name lambda turns each case's name into the test name, e.g.
// Settings/StartupSettingsTest.AppliesTheStoredSettings/BoundsApplied.
INSTANTIATE_TEST_SUITE_P(Settings, StartupSettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Duplicates collapse ("animals" twice gives one entry). Entries sort by code value, so uppercase
// "Zoo" comes before lowercase "animals", and "Zoo " keeps its trailing space as a separate entry.
TEST_F(StartupTest, GroupListComesInByteOrderWithoutChoosingOne) {
    makeDatabase("DB/KeywordsDB.db", {{"animals", "a", "k", "x"},
                                      {"Zoo", "b", "k", "x"},
                                      {"Zoo ", "c", "k", "x"},
                                      {"zoo", "d", "k", "x"},
                                      {"animals", "e", "k", "x"}});
    startProgram();
    QStringList items;
    for (int i = 0; i < Form1->CreateCard->GroupCombo->count(); ++i)
        items << Form1->CreateCard->GroupCombo->itemText(i);
    EXPECT_EQ(items, QStringList({"Zoo", "Zoo ", "animals", "zoo"}));
    // Index -1 means the fill selects no group.
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentIndex(), -1);
}

TEST_F(StartupTest, RefillingTheGroupListKeepsTheTypedGroup) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    startProgram();
    Form1->CreateCard->GroupCombo->setEditText("New group");
    // Refilling from the database must keep text typed into the combo's edit even when it matches
    // no group; the three groups come back.
    Form1->PopuniGroupCombo(Form1->CreateCard->GroupCombo);
    EXPECT_EQ(Form1->CreateCard->GroupCombo->currentText(), "New group");
    EXPECT_EQ(Form1->CreateCard->GroupCombo->count(), 3);
}

TEST_F(StartupTest, RecordCountFollowsWhatTheQueryHolds) {
    // Without records the table is created empty, so the count reads "0".
    makeDatabase("DB/KeywordsDB.db");
    startProgram();
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "0");
    ASSERT_TRUE(closeProgram());
    // An empty listing leaves no current record.
    EXPECT_EQ(settingValue(readSettings(), "ActiveRecord/ID"), "-1");
}

TEST_F(StartupTest, EmptySearchResultAtCloseStoresNoRecord) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    startProgram();
    // A search that matches no title empties the query; the count follows at once, and the close
    // stores -1.
    DM->FDQuery1->setSQL("SELECT * FROM tblTags WHERE Title LIKE :titleword");
    DM->FDQuery1->setParamString("titleword", "%nothing%");
    DM->FDQuery1->open();
    EXPECT_EQ(Form1->StatusBar1->panelText(6), "0");
    ASSERT_TRUE(closeProgram());
    EXPECT_EQ(settingValue(readSettings(), "ActiveRecord/ID"), "-1");
}

TEST_F(StartupTest, GridFollowsTheCurrentRecordBothWays) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    writeSettings("[ActiveRecord]\nID=2\n");
    startProgram();
    // Sorted by title: Bear, Cat, Sunset; the record of the last run is current.
    QAbstractItemModel* model = control<QTableView>("cxGrid1")->model();
    // Column 1 holds the title. With ID=2, Cat is second in title order, so it is current at row
    // 1, and the labels follow the query.
    EXPECT_EQ(model->index(0, 1).data().toString(), "Bear");
    EXPECT_EQ(control<QTableView>("cxGrid1")->currentIndex().row(), 1);
    EXPECT_EQ(control<QLabel>("cxDBLabel1")->text(), "Cat");
    // Choosing row 0 in the grid moves the query itself to Bear, so the link runs from grid to
    // query as well.
    control<QTableView>("cxGrid1")->setCurrentIndex(model->index(0, 0));
    EXPECT_EQ(DM->FDQuery1->fieldByName("Title").toString(), "Bear");
    EXPECT_EQ(control<QLabel>("cxDBLabel2")->text(), "bear");
}

TEST_F(StartupTest, CloseQueryAsksOnlyForAnUnsavedSummary) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    startProgram();
    // Text made only of spaces, tabs and line breaks counts as empty, so no confirm box appears.
    Form1->CreateCard->cxRichEdit2->setPlainText(" \n\t\n ");
    EXPECT_TRUE(closeProgram());
    EXPECT_TRUE(dialogs.texts("confirm").isEmpty());
    endProgram();

    // No-break spaces are text: only codes up to 32 are trimmed.
    startProgram();
    Form1->CreateCard->cxRichEdit2->setPlainText(QString::fromUtf8("\n\u00a0\u00a0\n"));
    // The queued Yes answers the confirm box the no-break spaces cause, so this close goes ahead.
    dialogs.answers.push_back(dialogs::Answer::Yes);
    EXPECT_TRUE(closeProgram());
    EXPECT_EQ(dialogs.texts("confirm").size(), 1);
    endProgram();

    // Clearing here makes the next check see only this run's confirm box.
    dialogs.clear();
    startProgram();
    Form1->CreateCard->cxRichEdit2->setPlainText("SUNSET\n\nA description");
    dialogs.answers.push_back(dialogs::Answer::No);
    // Answering No cancels the close and switches to CreateCard, where the unsaved summary is in
    // view.
    EXPECT_FALSE(closeProgram());
    EXPECT_EQ(
        dialogs.texts("confirm"),
        QStringList({"Data in BatchSummary field will be lost if you close application before "
                     "you save.\r\nDo you want to exit without saving?"}));
    EXPECT_EQ(Form1->CardPanel1->currentWidget(), Form1->CreateCard);
    dialogs.answers.push_back(dialogs::Answer::Yes);
    EXPECT_TRUE(closeProgram());
}

TEST_F(StartupTest, FileThatIsNoDatabaseIsReportedAndTheWindowStaysUsable) {
    QDir().mkpath(path("DB"));
    QFile junk(path("DB/KeywordsDB.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' stand where the database belongs.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    startProgram();
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    // The single error box carries the database's own text; the window is still shown and can be
    // closed normally.
    EXPECT_TRUE(dialogs.texts("error")[0].contains("not a database"))
        << dialogs.texts("error")[0].toStdString();
    EXPECT_TRUE(Form1->isVisible());
    // The file is left as it was.
    EXPECT_EQ(QFileInfo(path("DB/KeywordsDB.db")).size(), 4096);
    EXPECT_TRUE(closeProgram());
}

TEST_F(StartupTest, DatabaseWithoutTheTableIsReported) {
    const QString file = makeDatabase("DB/KeywordsDB.db");
    // queryFile proves the new file opens as a database before its table is swapped.
    ASSERT_EQ(queryFile(file, "SELECT 1").size(), 1);
    // Replace the program's table by another one.
    {
        // The block ends the query and connection before the program opens the same file.
        sql::Connection c;
        c.setDatabase(file);
        sql::Query q(&c);
        q.setSQL("DROP TABLE tblTags");
        q.execSQL();
        q.setSQL("CREATE TABLE other (x)");
        q.execSQL();
    }
    startProgram();
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    // The error box carries the database engine's message word for word.
    EXPECT_EQ(dialogs.texts("error")[0], "no such table: tblTags");
    EXPECT_TRUE(closeProgram());
}

TEST_F(StartupTest, MissingDatabaseSaysSoAndOffersNew) {
    dialogs.saveAnswers.push_back(QString());  // the offer is declined
    startProgram();
    // value(0) yields an empty string rather than failing when no message was shown.
    EXPECT_EQ(dialogs.texts("message").value(0),
              "The database file does not exist! Create a new or open an existing database.");
    // The window stays usable; the close still writes the settings.
    EXPECT_TRUE(closeProgram());
    // "<absent>" would mean no window width was written, so its presence shows the settings were
    // saved without any database.
    EXPECT_NE(settingValue(readSettings(), "MainForm/Width"), "<absent>");
}

TEST_F(StartupTest, SettingsFileThatCannotBeWrittenIsReportedAtClose) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    startProgram();
    // The settings file's place is taken by a folder.
    ASSERT_TRUE(QDir().mkdir(path("SpellIni.ini")));
    EXPECT_TRUE(closeProgram());
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_TRUE(dialogs.texts("error")[0].startsWith("Unable to write to "));
}

TEST_F(StartupTest, StoredBoundsComeBackExactlyRunAfterRun) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    writeSettings("[MainForm]\nWidth=1100\nHeight=780\nLeft=40\nTop=50\n");
    // Three rounds with the same file: each close must store exactly the bounds the start applied,
    // so nothing drifts from run to run.
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        startProgram();
        EXPECT_EQ(Form1->outerGeometry(), QRect(40, 50, 1100, 780));
        // Both geometries must equal the stored rectangle.
        EXPECT_EQ(Form1->frameGeometry(), QRect(40, 50, 1100, 780));
        ASSERT_TRUE(closeProgram());
        EXPECT_EQ(storedBounds(readSettings()), QRect(40, 50, 1100, 780));
        endProgram();
    }
}

TEST_F(StartupTest, TheMinimumIsAnOuterSizeWithTheFrameThePlatformDraws) {
    makeDatabase("DB/KeywordsDB.db");
    // Without a settings file the minimum is 1067 x 764; with only a Width stored it is 1067 x
    // 725.
    for (const auto& [ini, minimum] : {std::pair<const char*, QSize>{"", QSize(1067, 764)},
                                       {"[MainForm]\nWidth=1100\n", QSize(1067, 725)}}) {
        SCOPED_TRACE(ini);
        writeSettings(ini);
        startProgram();
        // A resize far below the minimum must be clamped up to it.
        Form1->resize(100, 100);
        EXPECT_EQ(Form1->frameGeometry().size(), minimum);
        EXPECT_EQ(Form1->outerGeometry().size(), minimum);
        ASSERT_TRUE(closeProgram());
        endProgram();
    }
}

// A start that stops early (a database file that is no database, a text limit that is no
// integer) leaves every key it did not apply as the file holds it; what the user changes
// during the run is written as usual.
TEST_F(StartupTest, AStartThatStopsEarlyLeavesTheKeysItNeverApplied) {
    // Each case gives a label, whether to write a junk database, the stored TextMax Title text,
    // and the expected error text.
    const struct {
        const char* name;
        bool junkDatabase;
        const char* title;
        const char* error;
    } cases[] = {{"no database", true, "90", "file is not a database"},
                 {"limit no integer", false, "lots", "'lots' is not a valid integer value"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the previous round's database lets each case start from its own DB folder.
        QDir(path("DB")).removeRecursively();
        if (c.junkDatabase) {
            QDir().mkpath(path("DB"));
            QFile junk(path("DB/KeywordsDB.db"));
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(4096, 'x'));
        } else {
            makeDatabase("DB/KeywordsDB.db", threeRecords());
        }
        // CRLF line breaks and the extra GeminiKey and TextMax lines let the whole-file comparison
        // catch any rewrite beyond the one value.
        const QString stored =
            QStringLiteral(
                "[MainForm]\r\nWidth=1100\r\nHeight=780\r\nLeft=40\r\nTop=50\r\n"
                "[ActiveRecord]\r\nID=3\r\n[Ribbon]\r\nLayout=2\r\n[SpellCheck]\r\n"
                "SpellAsYouType=True\r\nSpellTitle=False\r\nSpellDesc=True\r\nSpellKeys=False\r\n"
                "SpellSummary=False\r\nSpellBatchTitle=False\r\nSpellBatchKeys=False\r\n"
                "[Annotation]\r\nFontSize=14\r\nFontStyle=Bold\r\nFontColor=255\r\n"
                "[AISettings]\r\nCounter=42\r\nGeminiKey=key\r\n[Database]\r\n"
                "FileName=DB\\KeywordsDB.db\r\n[TextMax]\r\nTitle=%1\r\n")
                .arg(QLatin1String(c.title));
        writeSettings(stored);
        startProgram();
        // Exactly one error box appears and names the failure; the window stays up.
        ASSERT_EQ(dialogs.texts("error").size(), 1);
        EXPECT_TRUE(dialogs.texts("error")[0].contains(c.error))
            << dialogs.texts("error")[0].toStdString();
        EXPECT_TRUE(Form1->isVisible());
        // The user turns one switch on (the start left them all off).
        control<TcxCheckBox>("CheckBox1")->setChecked(true);
        ASSERT_TRUE(closeProgram());
        EXPECT_EQ(dialogs.texts("error").size(), 1);
        // Every key keeps its stored text except SpellTitle, the key tied to CheckBox1, which the
        // close writes from the switch turned on here.
        EXPECT_EQ(readSettings(), QString(stored).replace("SpellTitle=False", "SpellTitle=True"));
        endProgram();
        // Clearing the records lets the next case count only its own error.
        dialogs.clear();
    }
}

// A settings file too large to be one is not read: the program says so, naming the file, and
// starts on its defaults; neither the tagger's close nor the main window's writes to it.
TEST_F(StartupTest, ASettingsFileOverTheLimitIsLeftAsItIsAndTheStartTakesTheDefaults) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    writeSettings("[TextMax]\r\nTitle=120\r\n[AISettings]\r\nGeminiKey=key\r\nCounter=9\r\n");
    const QString file = path("SpellIni.ini");
    // growTo pads the file one byte past ini::kMaxFileSize, so the stored TextMax and AISettings
    // values must have no effect.
    growTo(file, ini::kMaxFileSize + 1);
    const QByteArray before = readAll(file);
    // Content and modification time are kept to prove later that nothing wrote to the file.
    const QDateTime modified = QFileInfo(file).lastModified();

    startProgram();
    // The size appears with thousands separators, and the two sentences are joined by a lone '\r'.
    EXPECT_EQ(
        dialogs.texts("message"),
        QStringList{
            "The settings file \"" + file +
            "\" was not read: File too large (1,048,577 bytes; the limit is 1,048,576 bytes).\rThe "
            "program starts with its default settings and leaves the file as it is."});
    // The same message must be the one shown centred on the screen.
    EXPECT_EQ(dialogs.centredOnScreen(), dialogs.texts("message"));
    EXPECT_EQ(Form1->state().TitleMax(), 80);
    EXPECT_EQ(Form1->state().AICounter(), 0);
    EXPECT_EQ(Form1->state().APIKey(), "No");
    EXPECT_EQ(spellSwitches(), QList<bool>(7, true));
    EXPECT_EQ(Form1->StatusBar1->panelText(4), "KeywordsDB.db");

    // Showing and closing the tagger runs its close handler, which must not write to the oversized
    // file either.
    frmTaggerPro->show();
    frmTaggerPro->close();
    ASSERT_TRUE(closeProgram());
    EXPECT_TRUE(dialogs.texts("error").isEmpty()) << dialogs.texts("error").join('|').toStdString();
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    EXPECT_EQ(readAll(file), before);
}

// A settings file near its limit: each window's close writes all its keys or none, and the
// box names the settings that were not saved, with sizes that tell the file from the limit.
TEST_F(StartupTest, AClosePastTheLimitWritesNoKeyAndNamesTheSettingsNotSaved) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    writeSettings("[TextMax]\r\nTitle=120\r\n");
    const QString file = path("SpellIni.ini");
    // 1,048,568 bytes is 8 under the 1,048,576 limit the message names, too few for either
    // window's keys, so each close's whole write is refused.
    growTo(file, 1'048'568);
    const QByteArray before = readAll(file);
    startProgram();
    // A file under the limit is read normally: the start shows nothing.
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();

    const QString unable = "Unable to write to " + file + ": File too large (";
    const QString limit = " bytes; the limit is 1,048,576 bytes).\rThese settings were not saved: ";
    frmTaggerPro->show();
    frmTaggerPro->close();
    // The tagger's close reports its keys in one box: the frmAITagger bounds and the AISettings
    // options it keeps.
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    // The reported size is the size the file would have reached, so it begins "1,048," and differs
    // from the limit.
    EXPECT_TRUE(dialogs.texts("error")[0].startsWith(unable + "1,048,"));
    EXPECT_TRUE(dialogs.texts("error")[0].endsWith(
        limit +
        "[frmAITagger] Width, Height, Left, Top; [AISettings] AgencyIndex, AgenticChecked, "
        "Temperature, PeopleCheck, CategoryCheck, KeysFrom, KeysTo, ImageColumnWidth."))
        << dialogs.texts("error")[0].toStdString();
    EXPECT_EQ(readAll(file), before);

    // The main window's close reports a second box listing every key of its set, in the order a
    // normal close writes them.
    ASSERT_TRUE(closeProgram());
    ASSERT_EQ(dialogs.texts("error").size(), 2);
    EXPECT_TRUE(dialogs.texts("error")[1].startsWith(unable + "1,048,"));
    EXPECT_TRUE(dialogs.texts("error")[1].endsWith(
        limit +
        "[MainForm] Width, Height, Left, Top; [ActiveRecord] ID; [Ribbon] Layout; [SpellCheck] "
        "SpellAsYouType, SpellTitle, SpellDesc, SpellKeys, SpellSummary, SpellBatchTitle, "
        "SpellBatchKeys; [Annotation] FontSize, FontStyle, FontColor; [AISettings] Counter; "
        "[Database] FileName."))
        << dialogs.texts("error")[1].toStdString();
    EXPECT_EQ(readAll(file), before);
}

// A settings file put right while the program runs on its defaults keeps what it holds: the
// close does not write the defaults over it.
TEST_F(StartupTest, ASettingsFileMendedWhileTheProgramRunsOnItsDefaultsIsNotOverwritten) {
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    writeSettings("[TextMax]\r\nTitle=120\r\n");
    const QString file = path("SpellIni.ini");
    // The oversized file makes the start fall back to its defaults; the rewrite below stands for
    // repairing the file mid-run.
    growTo(file, ini::kMaxFileSize + 1);

    startProgram();
    EXPECT_EQ(Form1->state().TitleMax(), 80);
    writeSettings("[TextMax]\r\nTitle=120\r\n");
    const QByteArray mended = readAll(file);
    ASSERT_TRUE(closeProgram());
    EXPECT_TRUE(dialogs.texts("error").isEmpty()) << dialogs.texts("error").join('|').toStdString();
    // The close writes nothing, because the start never read the file, so the repaired bytes stay.
    EXPECT_EQ(readAll(file), mended);
}

// Closing the main window ends the program; the other windows' close handlers do not run, so
// a window that would refuse to close does not keep the program alive, and the tagger still
// open writes nothing.
TEST_F(StartupTest, ClosingTheMainWindowEndsTheProgramWithoutClosingOtherWindows) {
    // A widget whose close handler counts every request and refuses it; asked stays 0 when the
    // main window's close never reaches other windows.
    class Refusing : public QWidget {
    public:
        int asked = 0;

    protected:
        void closeEvent(QCloseEvent* event) override {
            ++asked;
            event->ignore();
        }
    } other;
    makeDatabase("DB/KeywordsDB.db", threeRecords());
    startProgram();
    // Installs the behaviour under test: closing the main window must end the message loop with
    // code 0.
    program::endProgramWhenMainWindowCloses();
    other.show();
    frmTaggerPro->show();
    // The close is queued so that it runs inside exec below.
    QTimer::singleShot(0, Form1, [] { Form1->close(); });
    // Should the message loop go on, the test ends it with another code.
    QTimer::singleShot(10000, &other, [] { QCoreApplication::exit(2); });
    // Code 0 means the main window's close ended the loop; 2 would mean the 10 s limit fired.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(other.asked, 0);
    EXPECT_TRUE(other.isVisible());
    // The tagger stays shown and its handler never ran, so no [frmAITagger] section appears, while
    // [MainForm] does.
    EXPECT_TRUE(frmTaggerPro->isVisible());
    EXPECT_FALSE(readSettings().contains("[frmAITagger]"));
    EXPECT_TRUE(readSettings().contains("[MainForm]"));
}

// The settings file may hold the API key: it is readable by its owner only, however it was
// readable before.
TEST_F(StartupTest, TheSettingsFileIsForItsOwnerOnly) {
    makeDatabase("DB/KeywordsDB.db");
    writeSettings("[AISettings]\r\nGeminiKey=secret\r\n");
    // Group and others can read the file before the start, mode 0644.
    ASSERT_TRUE(QFile::setPermissions(path("SpellIni.ini"), QFile::ReadOwner | QFile::WriteOwner |
                                                                QFile::ReadGroup |
                                                                QFile::ReadOther));
    startProgram();
    ASSERT_TRUE(closeProgram());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("SpellIni.ini")).constData(), &st), 0);
    // Masking with 07777 keeps the permission, set-id and sticky bits, so 0600 means read and
    // write for the owner only. The key itself still round-trips.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(settingValue(readSettings(), "AISettings/GeminiKey"), "secret");
}

// A full disk at close: the first write that fails is reported, once; the file keeps what it
// held, and no temporary file is left beside it.
TEST_F(StartupTest, AFullDiskAtCloseIsReportedOnceAndKeepsTheSettingsFileWhole) {
    SmallTmpfs disk;
    // The test needs a small tmpfs it can fill; when none can be mounted, it is skipped with the
    // reason.
    if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs: " << disk.why().toStdString();
    const QString db = makeDatabase("DB/KeywordsDB.db", threeRecords());
    // The program folder moves onto the small disk, so SpellIni.ini lives there, while the
    // database stays outside it, named by absolute path.
    appfolder::setProgramFolderForTests(disk.path());
    const QByteArray stored =
        "[TextMax]\r\nTitle=120\r\n[AISettings]\r\nGeminiKey=secret\r\n"
        "[Database]\r\nFileName=" +
        db.toUtf8() + "\r\n";
    {
        // The scope closes the file so its bytes are written before the start.
        QFile file(disk.path() + "/SpellIni.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    startProgram();
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.allTexts().join('|').toStdString();
    EXPECT_EQ(Form1->state().TitleMax(), 120);
    // Filling the disk after the start leaves reading unaffected and makes only the close's write
    // fail.
    disk.fill();
    EXPECT_TRUE(closeProgram());
    // One box, carrying the system's text for ENOSPC.
    ASSERT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_TRUE(dialogs.texts("error")[0].contains("No space left on device"))
        << dialogs.texts("error")[0].toStdString();
    QFile file(disk.path() + "/SpellIni.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
    // With QDir::Hidden the pattern also lists hidden files starting with the settings name, so no
    // temporary file may remain beside it.
    EXPECT_EQ(QDir(disk.path()).entryList({"SpellIni.ini*"}, QDir::Files | QDir::Hidden),
              QStringList{"SpellIni.ini"});
    endProgram();
}

}  // namespace
