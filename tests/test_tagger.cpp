/*
 * Checks the AI tagger window through its test fixture. Each test may write a settings file, shows
 * the window with showTagger, drives its widgets, then closes it with closeTagger, which hides the
 * window and writes its settings. The settingLines helper turns the written file into
 * "Section/Key=value" strings, so a test can compare a whole file or look for one key. The window
 * object w stays the same across showings, so what a close keeps or empties before the next show
 * is itself under test.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <clocale>

#include "app/form1.h"
#include "platform/cloudai/cloudai.h"
#include "platform/files/atomic_file.h"
#include "platform/widgets/dropdownlist.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/image.h"
#include "platform/widgets/statusbar.h"
#include "records/main_state.h"
#include "tagging/batch_grid_model.h"
#include "tagging/categories.h"
#include "tagging/tagger_rules.h"
#include "tagging/upload_image.h"
#include "tagging/windows/frmdicteditor.h"
#include "tagging/windows/frmtaggerpro.h"
#include "tests/support/tagger_fixture.h"
#include "tests/support/window_checks.h"

namespace {

// The text the window shows when it opens without a usable API key; the '\r' splits it into two
// lines. Tests compare dialog texts against it exactly, so the window's wording and this constant
// must change together.
const QString kNoKey = QStringLiteral(
    "You cannot use AI tagging without an API key\rPlease go to the Setting form and enter your "
    "API key");

// "Section/Key=value" of every setting line, in file order.
QStringList settingLines(const QString& ini) {
    QStringList lines;
    QString section;
    // The split is on CRLF because the settings file is written with those line ends;
    // SkipEmptyParts drops the empty piece after the final "\r\n".
    for (const QString& line : ini.split("\r\n", Qt::SkipEmptyParts)) {
        // A header such as "[AISettings]" becomes the section by cutting its first and last
        // character, so a later "Temperature=0.77" gives "AISettings/Temperature=0.77"; lines
        // before any header get an empty section and come out as "/Key=value".
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else
            lines << section + '/' + line;
    }
    return lines;
}

// With no settings file the window opens at its minimum size of 1049 by 855 at the origin, with a
// minimize button but no maximize button, and is not modal.
TEST_F(TaggerTest, FirstShowingWithoutSettingsFileUsesTheDefaultsAndClosingWritesTwelveKeys) {
    TfrmTaggerPro* w = showTagger();
    EXPECT_EQ(w->windowTitle(), "AI Tagger");
    EXPECT_EQ(w->size(), QSize(1049, 855));
    EXPECT_EQ(w->minimumSize(), QSize(1049, 855));
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w->isModal());

    EXPECT_EQ(w->AgencyCombo->currentIndex(), 0);
    EXPECT_EQ(w->AgencyCombo->currentText(), "Standard");
    EXPECT_TRUE(w->AgenticCombo->isChecked());
    EXPECT_TRUE(w->PeopleCheck->isChecked());
    EXPECT_TRUE(w->CategoryCheck->isChecked());
    EXPECT_TRUE(w->CategoryCheck->isEnabled());
    EXPECT_FALSE(w->btnOpenGettyEditor->isEnabled());
    EXPECT_DOUBLE_EQ(w->Temperature->value(), 0.77);
    EXPECT_EQ(w->KeysFrom->value(), 39);
    EXPECT_EQ(w->KeysTo->value(), 42);
    EXPECT_EQ(w->cxTableView1->columnWidth(BatchGridModel::colImage), 64);
    EXPECT_EQ(w->dsampleCombo->currentText(), "1024");

    // Label7 and Label12 show the characters left for title and description, so they start equal
    // to the two maxLength values; Label9 counts keywords.
    EXPECT_EQ(w->Label7->text(), "80");
    EXPECT_EQ(w->Label12->text(), "200");
    EXPECT_EQ(w->Label9->text(), "0");
    EXPECT_EQ(w->edtTitle->maxLength(), 80);
    EXPECT_EQ(w->memDescription->maxLength(), 200);
    EXPECT_EQ(w->lblAICount->text(), "0");
    EXPECT_EQ(w->dxStatusBar1->panelText(0), "Ready ...");
    EXPECT_EQ(w->focusWidget(), w->edtTitle);
    // The main state has no API key at the first showing, so the key message appears once and is
    // placed at the centre of the screen.
    EXPECT_EQ(dialogs.texts("message"), QStringList{kNoKey});  // the main window has no key
    EXPECT_EQ(dialogs.centredOnScreen(), QStringList{kNoKey});

    // The outer size, frame included, is what the file keeps.
    const QRect outer = w->frameGeometry();
    EXPECT_EQ(outer.topLeft(), QPoint(0, 0));
    closeTagger();
    EXPECT_EQ(frmTaggerPro, w);  // hidden, not destroyed
    // The list fixes both the order and the count of the twelve keys; width and height are taken
    // from the measured frame because the frame's size depends on the platform.
    EXPECT_EQ(
        settingLines(readSettings()),
        QStringList({"frmAITagger/Width=" + QString::number(outer.width()),
                     "frmAITagger/Height=" + QString::number(outer.height()), "frmAITagger/Left=0",
                     "frmAITagger/Top=0", "AISettings/AgencyIndex=0", "AISettings/AgenticChecked=1",
                     "AISettings/Temperature=0.77", "AISettings/PeopleCheck=1",
                     "AISettings/CategoryCheck=1", "AISettings/KeysFrom=39", "AISettings/KeysTo=42",
                     "AISettings/ImageColumnWidth=64"}));
}

TEST_F(TaggerTest, StoredValuesComeBackUnderADecimalCommaLocale) {
    // The user's locale writes 0,8; the window's creation set '.' for the whole run.
    const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    // If this locale is not installed, setlocale leaves the old one and the test runs without the
    // decimal comma.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where the system has it
    // The program is restarted so that the window is created under the German defaults; the check
    // below shows the creation left '.' as the default decimal point.
    endProgram();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    startProgram();
    EXPECT_EQ(QLocale().decimalPoint(), ".");

    // Counter and GeminiKey are keys the tagger does not set; writing them here shows that the
    // tagger's save keeps other keys of the shared section.
    writeSettings(
        "[frmAITagger]\r\nWidth=1200\r\nHeight=900\r\nLeft=30\r\nTop=40\r\n"
        "[AISettings]\r\nCounter=12\r\nGeminiKey=key\r\nAgenticChecked=0\r\nTemperature=0.8\r\n"
        "PeopleCheck=0\r\nImageColumnWidth=90\r\n");
    // A key in the main state means that the key message is not part of this showing.
    Form1->state().setAPIKey("key");
    TfrmTaggerPro* w = showTagger();
    EXPECT_DOUBLE_EQ(w->Temperature->value(), 0.8);
    // The spin box shows two decimals, so a stored 0.8 reads as "0.80".
    EXPECT_EQ(w->Temperature->text(), "0.80");
    // The four stored numbers describe the outer rectangle, frame included, so it comes back
    // exactly as 30, 40, 1200 by 900.
    EXPECT_EQ(w->frameGeometry(), QRect(30, 40, 1200, 900));
    EXPECT_FALSE(w->AgenticCombo->isChecked());
    EXPECT_FALSE(w->PeopleCheck->isChecked());
    EXPECT_EQ(w->cxTableView1->columnWidth(BatchGridModel::colImage), 90);
    closeTagger();

    const QStringList lines = settingLines(readSettings());
    EXPECT_TRUE(lines.contains("AISettings/Temperature=0.8")) << lines.join(' ').toStdString();
    // The main window's keys in the shared section stay as they were.
    EXPECT_TRUE(lines.contains("AISettings/Counter=12"));
    EXPECT_TRUE(lines.contains("AISettings/GeminiKey=key"));
    EXPECT_TRUE(lines.contains("frmAITagger/Width=1200"));
    EXPECT_TRUE(lines.contains("AISettings/AgenticChecked=0"));

    // A stored size below the minimum gives the minimum.
    writeSettings("[frmAITagger]\r\nWidth=300\r\nHeight=200\r\n");
    showTagger();
    // With no Left or Top stored, the window comes up at 10, 10 in this showing.
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(10, 10));
    EXPECT_EQ(w->size(), QSize(1049, 855));
    closeTagger();

    // Puts back the C numeric locale saved at the start, so later tests parse numbers as before.
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
}

TEST_F(TaggerTest, BoundsAtTheIntegerLimitsAreTakenOntoTheScreen) {
    // Stored numbers at both ends of the integer range: the window comes up whole on its
    // screen, at least its minimum size, and closing stores where it really was.
    const char* const cases[] = {
        "Width=2147483647\r\nHeight=2147483647\r\nLeft=2147483647\r\nTop=2147483647",
        "Width=-2147483648\r\nHeight=-2147483648\r\nLeft=-2147483648\r\nTop=-2147483648",
        "Width=2147483647\r\nHeight=-2147483648\r\nLeft=-2147483648\r\nTop=2147483647",
        "Width=-2147483648\r\nHeight=2147483647\r\nLeft=2147483647\r\nTop=-2147483648",
    };
    // The cases mix both extremes, so position plus size overflows an int, for example Left
    // 2147483647 with Width 2147483647. In every case the frame must still fit inside the screen's
    // available area.
    for (const char* bounds : cases) {
        SCOPED_TRACE(bounds);
        writeSettings(QStringLiteral("[frmAITagger]\r\n") + bounds + "\r\n");
        TfrmTaggerPro* w = showTagger();
        const QRect screen = w->screen()->availableGeometry();
        const QRect outer = w->frameGeometry();
        EXPECT_TRUE(screen.contains(outer))
            << ::testing::PrintToString(outer) << " on " << ::testing::PrintToString(screen);
        EXPECT_GE(w->width(), 1049);
        EXPECT_GE(w->height(), 855);
        closeTagger();
        const QStringList lines = settingLines(readSettings());
        // Closing writes the frame where it actually came up, not the extreme value that was read.
        EXPECT_TRUE(lines.contains("frmAITagger/Left=" + QString::number(outer.left())))
            << lines.join(' ').toStdString();
        EXPECT_TRUE(lines.contains("frmAITagger/Width=" + QString::number(outer.width())));
    }
}

TEST_F(TaggerTest, TheGettyModeTurnsCategoryDetectionOffAndATypedAgencyTurnsItOn) {
    // Index 1 of the agency list is "Getty Images", the mode in which category detection is
    // disabled.
    writeSettings("[AISettings]\r\nAgencyIndex=1\r\nCategoryCheck=1\r\n");
    TfrmTaggerPro* w = showTagger();
    EXPECT_EQ(w->AgencyCombo->currentText(), "Getty Images");
    EXPECT_TRUE(w->btnOpenGettyEditor->isEnabled());
    EXPECT_FALSE(w->CategoryCheck->isEnabled());
    EXPECT_TRUE(w->CategoryCheck->isChecked());  // the stored state, after the agency rule

    // The dictionary editor opens without blocking. It is hidden again so that the later steps
    // only deal with the tagger.
    QTest::mouseClick(w->btnOpenGettyEditor, Qt::LeftButton);
    EXPECT_TRUE(frmDictEditor->isVisible());
    EXPECT_FALSE(frmDictEditor->isModal());
    frmDictEditor->hide();

    // The box is cleared first, so the next step shows that typing an agency not in the list ticks
    // it again.
    w->CategoryCheck->setChecked(false);
    QLineEdit* edit = w->AgencyCombo->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "Other");
    EXPECT_EQ(w->AgencyCombo->currentText(), "Other");
    // Text that matches no item leaves index -1, and closing stores that as AgencyIndex=-1.
    EXPECT_EQ(w->AgencyCombo->currentIndex(), -1);
    EXPECT_TRUE(w->CategoryCheck->isChecked());
    EXPECT_TRUE(w->CategoryCheck->isEnabled());
    EXPECT_FALSE(w->btnOpenGettyEditor->isEnabled());
    closeTagger();
    EXPECT_TRUE(settingLines(readSettings()).contains("AISettings/AgencyIndex=-1"));

    // Typing an item's name selects it.
    showTagger();
    // The line edit taken before the close is still the combo's own, because the window was hidden
    // and not destroyed.
    edit->selectAll();
    QTest::keyClicks(edit, "Getty Images");
    EXPECT_EQ(w->AgencyCombo->currentIndex(), 1);
    EXPECT_EQ(edit->text(), "Getty Images");
    EXPECT_FALSE(w->CategoryCheck->isEnabled());
    // Leaving the Getty mode always turns detection back on.
    w->AgencyCombo->setCurrentIndex(0);
    EXPECT_TRUE(w->CategoryCheck->isChecked());
    EXPECT_TRUE(w->CategoryCheck->isEnabled());
    closeTagger();
}

TEST_F(TaggerTest, LoweringTheUpperKeywordBoundPullsTheLowerOneAlong) {
    TfrmTaggerPro* w = showTagger();
    EXPECT_EQ(w->KeysTo->maximum(), 50);  // the main window's keyword limit
    // In every state checked, KeysFrom's maximum is KeysTo minus 2: 42 gives 40, 30 gives 28 and
    // 45 gives 43. The minimums keep that same gap, 8 and 10.
    EXPECT_EQ(w->KeysFrom->maximum(), 40);
    EXPECT_EQ(w->KeysFrom->minimum(), 8);
    EXPECT_EQ(w->KeysTo->minimum(), 10);

    // Lowering the upper bound to 30 pulls the lower one from 39 down to its new maximum of 28,
    // and stepUp cannot pass that maximum.
    w->KeysTo->setValue(30);
    EXPECT_EQ(w->KeysFrom->value(), 28);
    EXPECT_EQ(w->KeysFrom->maximum(), 28);
    w->KeysFrom->stepUp();
    EXPECT_EQ(w->KeysFrom->value(), 28);
    // Raising the upper bound again only raises the cap to 43; the lower bound stays at 28.
    w->KeysTo->setValue(45);
    EXPECT_EQ(w->KeysFrom->value(), 28);
    EXPECT_EQ(w->KeysFrom->maximum(), 43);
    closeTagger();
}

TEST_F(TaggerTest, StoredBoundsOutsideTheirRangesAreTakenIntoThem) {
    const struct {
        const char* stored;
        int keywordsMax;
        int from, to;
        double temperature;
    } cases[] = {
        {"KeysFrom=45\r\nKeysTo=48\r\n", 50, 45, 48, 0.77},  // above the last showing's maximum
        {"KeysFrom=3\r\nKeysTo=200\r\n", 50, 8, 50, 0.77},
        {"KeysFrom=50\r\nKeysTo=50\r\n", 50, 48, 50, 0.77},
        {"KeysFrom=39\r\nKeysTo=42\r\n", 30, 28, 30, 0.77},  // a lower keyword limit
        {"Temperature=2\r\n", 50, 39, 42, 0.85},
        {"Temperature=0.1\r\n", 50, 39, 42, 0.70},
        {"Temperature=0,8\r\n", 50, 39, 42, 0.77},  // not a number
    };
    // Traced cases: 3 and 200 are clamped to 8 and 50. 50 and 50 keep 50 as the upper bound and
    // cap the lower at 48. A keyword limit of 30 takes 42 down to 30 and 39 down to 28. A
    // temperature of 2 stops at 0.85 and 0.1 at 0.70, while "0,8" does not parse and the default
    // 0.77 stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeSettings(QStringLiteral("[AISettings]\r\n") + QLatin1String(c.stored));
        // The limit is set before the showing because the upper bound's maximum is read from the
        // main state when the window opens.
        Form1->state().setKeywordsMax(c.keywordsMax);
        TfrmTaggerPro* w = showTagger();
        EXPECT_EQ(w->KeysFrom->value(), c.from);
        EXPECT_EQ(w->KeysTo->value(), c.to);
        EXPECT_EQ(w->KeysTo->maximum(), c.keywordsMax);
        EXPECT_EQ(w->KeysFrom->maximum(), c.to - 2);
        EXPECT_DOUBLE_EQ(w->Temperature->value(), c.temperature);
        closeTagger();
    }
}

TEST_F(TaggerTest, DefaultsInTheGettyModeTickDetectionButLeaveItDisabled) {
    // Agency, agentic mode and temperature are stored with non-default values, so the checks below
    // can show that the defaults button leaves them alone.
    writeSettings("[AISettings]\r\nAgencyIndex=1\r\nAgenticChecked=0\r\nTemperature=0.8\r\n");
    TfrmTaggerPro* w = showTagger();
    w->PeopleCheck->setChecked(false);
    w->KeysTo->setValue(30);
    w->dsampleCombo->setCurrentIndex(2);
    w->edtConcept->setPlainText("autumn");
    w->edtAddKeywords->setText("leaf");
    w->edtExcludeKeywords->setText("tree");

    // cxButton3 restores people and category detection, the keyword bounds 39 to 42 with the cap
    // of 40, the 1024 downsample and empty prompt texts. Detection stays disabled because the
    // agency is still Getty.
    QTest::mouseClick(w->cxButton3, Qt::LeftButton);
    EXPECT_TRUE(w->PeopleCheck->isChecked());
    EXPECT_TRUE(w->CategoryCheck->isChecked());
    EXPECT_FALSE(w->CategoryCheck->isEnabled());
    EXPECT_EQ(w->KeysFrom->value(), 39);
    EXPECT_EQ(w->KeysTo->value(), 42);
    EXPECT_EQ(w->KeysFrom->maximum(), 40);
    EXPECT_EQ(w->dsampleCombo->currentText(), "1024");
    EXPECT_TRUE(w->edtConcept->toPlainText().isEmpty());
    EXPECT_TRUE(w->edtAddKeywords->text().isEmpty());
    EXPECT_TRUE(w->edtExcludeKeywords->text().isEmpty());
    EXPECT_EQ(w->AgencyCombo->currentIndex(), 1);
    EXPECT_FALSE(w->AgenticCombo->isChecked());
    EXPECT_DOUBLE_EQ(w->Temperature->value(), 0.8);
    closeTagger();
}

TEST_F(TaggerTest, TheShutterstockBoxesNeverShowOneCategoryTwiceOutsideABatch) {
    TfrmTaggerPro* w = showTagger();
    TcxDropDownList* primary = w->ShutterCategory1;
    TcxDropDownList* secondary = w->ShutterCategory2;
    // The primary box holds 26 Shutterstock categories with "Signs/Symbols" at index 21, and the
    // Adobe box holds 21.
    ASSERT_EQ(primary->count(), 26);
    EXPECT_EQ(primary->findText("Signs/Symbols"), 21);
    EXPECT_EQ(w->AdobeCategory->count(), 21);
    const int nature = primary->findText("Nature");

    // When both boxes are set to the same item, the box changed second is emptied and the first
    // keeps its choice; the reverse order below shows the same rule from the other side.
    secondary->setCurrentIndex(nature);
    primary->setCurrentIndex(nature);
    EXPECT_EQ(primary->currentIndex(), -1);
    EXPECT_EQ(secondary->currentIndex(), nature);
    primary->setCurrentIndex(nature + 1);
    secondary->setCurrentIndex(nature + 1);
    EXPECT_EQ(secondary->currentIndex(), -1);
    EXPECT_EQ(primary->currentIndex(), nature + 1);

    // The rule compares the names shown, also those no item holds, in any letter case.
    secondary->showChoice(-1, "Nightlife");
    primary->showChoice(-1, "nightlife");
    EXPECT_EQ(primary->currentText(), "");
    EXPECT_EQ(secondary->currentText(), "Nightlife");
    primary->showChoice(-1, "Clubbing");
    EXPECT_EQ(primary->currentText(), "Clubbing");
    secondary->showChoice(-1, "Clubbing");
    EXPECT_EQ(secondary->currentText(), "");
    EXPECT_EQ(primary->currentText(), "Clubbing");
    primary->setCurrentIndex(-1);

    // While a row is loaded, as during a batch, both may show the same.
    TaggerProbe::session().loadRow([&] {
        secondary->setCurrentIndex(nature);
        primary->setCurrentIndex(nature);
    });
    // Inside loadRow the rule is not applied, so both boxes keep the same item after it returns.
    EXPECT_EQ(primary->currentIndex(), nature);
    EXPECT_EQ(secondary->currentIndex(), nature);
    closeTagger();
}

// Letters typed in quick succession find the item they begin, as in the lists of every
// desktop; a new visit to the box starts a new search.
TEST_F(TaggerTest, LettersTypedInACategoryBoxFindTheItemTheyBegin) {
    TfrmTaggerPro* w = showTagger();
    // The window must be active so that the key clicks reach the focused category box.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Each case's letters come within one keyboard input interval, however busy the machine.
    const int interval = QApplication::keyboardInputInterval();
    // The interval is raised to a minute so that no case's letters are split into two searches.
    // The scope guard puts the old interval back when the test ends, also after a failed ASSERT.
    QApplication::setKeyboardInputInterval(60000);
    const auto restore =
        qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
    const struct {
        TcxDropDownList* box;
        const char* before;  // the box's choice before the letters; empty: none
        const char* typed;
        const char* found;
    } cases[] = {
        {w->ShutterCategory1, "", "Par", "Parks/Outdoor"},
        {w->ShutterCategory1, "", "parks", "Parks/Outdoor"},
        {w->ShutterCategory1, "", "Peo", "People"},
        {w->ShutterCategory1, "Nature", "Sp", "Sport/Recreation"},
        // A new search goes on past the chosen item; one letter again goes on further.
        {w->ShutterCategory1, "Parks/Outdoor", "P", "People"},
        {w->ShutterCategory1, "", "sss", "Sport/Recreation"},
        // Letters that no item begins leave the item found so far.
        {w->ShutterCategory1, "Arts", "Pxz", "Parks/Outdoor"},
        {w->AdobeCategory, "", "Trav", "Travel"},
        {w->AdobeCategory, "Animals", "Bus", "Business"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box->objectName().toStdString()) + " " + c.typed);
        // For an empty "before", findText gives -1, so the box starts with no choice.
        c.box->setCurrentIndex(c.box->findText(QString::fromUtf8(c.before)));
        c.box->setFocus();
        QTest::keyClicks(c.box, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.box->currentText(), QString::fromUtf8(c.found));
        EXPECT_EQ(c.box->currentIndex(), c.box->findText(c.found));
        // Moving focus away ends the visit, so the next case starts a new search.
        w->edtTitle->setFocus();
    }
    // The search moves the choice but never changes the list; the items still equal the tagging
    // module's Shutterstock list.
    EXPECT_EQ(itemsOf(w->ShutterCategory1), tagging::shutterstockCategories());
    closeTagger();
}

TEST_F(TaggerTest, TheEditorFieldsFollowTheKeywordEditorRulesWithTheTaggersDifferences) {
    TfrmTaggerPro* w = showTagger();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // Typing stops at the limit; a reply's title is placed whole.
    w->edtTitle->setFocus();
    // Typing stops at maxLength, but setText keeps all 95 characters, so the counter reads 80
    // minus 95, which is -15, and turns red.
    QTest::keyClicks(w->edtTitle, QString(81, 'a'));
    EXPECT_EQ(w->edtTitle->text().size(), 80);
    w->edtTitle->setText(QString(95, 't'));
    EXPECT_EQ(w->edtTitle->text().size(), 95);
    EXPECT_EQ(w->Label7->text(), "-15");
    EXPECT_TRUE(isRed(w->Label7));

    // 180 characters leave 200 minus 180, which is 20, and the counter is red at this count as
    // well.
    w->memDescription->setPlainText(QString(180, 'd'));
    EXPECT_EQ(w->Label12->text(), "20");
    EXPECT_TRUE(isRed(w->Label12));
    // Both the comma and the semicolon separate keywords, so "sea, sky; sun" counts 3.
    w->memKeywords->setPlainText("sea, sky; sun");
    EXPECT_EQ(w->Label9->text(), "3");

    // The limits are read at each event: a limit changed in the Settings window applies.
    Form1->state().setTitleMax(100);
    // With the title limit raised to 100, 20 characters leave 80 and the counter is no longer red.
    w->edtTitle->setText(QString(20, 't'));
    EXPECT_EQ(w->Label7->text(), "80");
    EXPECT_FALSE(isRed(w->Label7));

    // The add-and-check field appends to the tagger's own keyword list.
    w->cxCheckEdit->setFocus();
    // Return appends the typed word without its final period, joined with ", ". The main window's
    // card editor stays empty, which shows that the field writes to the tagger's own keyword list.
    QTest::keyClicks(w->cxCheckEdit, "moon.");
    QTest::keyClick(w->cxCheckEdit, Qt::Key_Return);
    EXPECT_EQ(w->memKeywords->toPlainText(), "sea, sky; sun, moon");
    EXPECT_EQ(Form1->CreateCard->cxRichEdit1->toPlainText(), "");

    // Tab passes the keywords field by.
    w->memDescription->setFocus();
    // Tab from the description skips memKeywords and lands on the add-and-check field.
    QTest::keyClick(w->memDescription, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->cxCheckEdit);
    closeTagger();
}

TEST_F(TaggerTest, OnlyTheExactNoBringsTheKeyMessageAndKeepsTheComponentsKey) {
    const struct {
        const char* key;
        bool message;
        const char* componentKey;
    } cases[] = {{"AIza-1", false, "AIza-1"},
                 {"No", true, "AIza-1"},  // the key handed over before stays
                 {"no", false, "no"},
                 {"", false, ""}};
    // The cases run in order: "No" brings the message and keeps "AIza-1" from the case before.
    // "no" and the empty key bring no message and are handed to the client as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        dialogs.clear();
        Form1->state().setAPIKey(QLatin1String(c.key));
        TfrmTaggerPro* w = showTagger();
        EXPECT_EQ(dialogs.texts("message"), c.message ? QStringList{kNoKey} : QStringList{});
        EXPECT_TRUE(w->isVisible());  // the window opens either way
        // The probe's client holds what the window set when it opened: the key, the Gemini service
        // and model, and both timeouts of 180000.
        EXPECT_EQ(TaggerProbe::client().geminiKey(), QLatin1String(c.componentKey));
        EXPECT_EQ(TaggerProbe::client().service(), cloudai::Service::Gemini);
        EXPECT_EQ(TaggerProbe::client().geminiModel(), "gemini-3-flash-preview");
        EXPECT_EQ(TaggerProbe::client().connectTimeout(), 180000);
        EXPECT_EQ(TaggerProbe::client().readTimeout(), 180000);
        // The read timeout is shortened here so the next case shows that every showing sets it
        // again.
        TaggerProbe::client().setReadTimeout(1000);  // set again at the next showing
        closeTagger();
    }
}

TEST_F(TaggerTest, ClosingDeletesOnlyAPreparedUploadFile) {
    const QString upload = tagging::uploadImagePath();
    // The upload file lives in a folder named per effective user id inside the temporary folder.
    EXPECT_EQ(upload,
              QDir(temporaryFolder())
                  .filePath(QStringLiteral("pixolet-%1/AI_Input_Upload.jpg").arg(::geteuid())));
    const auto makeUpload = [&] {
        // The private folder is created first so the file can be written even when nothing
        // prepared it before.
        files::ensurePrivateFolder(tagging::temporaryFolder());
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    };

    // No image prepared in this run: a file of that name is not the window's.
    makeUpload();
    showTagger();
    closeTagger();
    EXPECT_TRUE(QFile::exists(upload));

    // A picture prepared in this run: its upload file goes with the window.
    TfrmTaggerPro* w = showTagger();
    const QString lake = path("lake.png");
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(lake));
    // Loading a picture for tagging writes the upload file. It is the file prepared in this run
    // that the close then deletes.
    w->LoadImageForTagging(lake);
    ASSERT_TRUE(QFile::exists(upload));
    closeTagger();
    EXPECT_FALSE(QFile::exists(upload));

    // Already gone: nothing to say.
    dialogs.clear();
    showTagger();
    closeTagger();
    EXPECT_TRUE(dialogs.texts("error").isEmpty());

    // The path stays the upload's: a picture put into the preview by the preview's own
    // commands is sent from there, not copied, and is not found.
    showTagger();
    w->cxImage1->setPicture(QImage(40, 30, QImage::Format_RGB32));
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    const QStringList errors = dialogs.texts("error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot open file \"" + upload)) << errors[0].toStdString();
    // After the failed send the temporary folder holds no files, so nothing was copied into the
    // upload path.
    EXPECT_EQ(QDir(tagging::temporaryFolder()).entryList(QDir::Files), QStringList());
    closeTagger();
}

TEST_F(TaggerTest, ReopeningKeepsTheGridAndThePromptTextsAndEmptiesTheRest) {
    TfrmTaggerPro* w = showTagger();
    QAbstractItemModel* rows = w->cxTableView1->model();
    // Two empty rows are added, and column 1 of row 1 gets a title, so the checks after reopening
    // can tell the rows apart.
    ASSERT_TRUE(rows->insertRows(0, 2));
    rows->setData(rows->index(1, 1), "second");  // a title
    w->edtConcept->setPlainText("misty morning");
    w->edtAddKeywords->setText("fog");
    w->edtExcludeKeywords->setText("rain");
    w->dsampleCombo->setCurrentIndex(2);
    w->edtTitle->setText("Title");
    w->memDescription->setPlainText("Description");
    w->memKeywords->setPlainText("a, b");
    w->cxCheckEdit->setText("b");
    w->AdobeCategory->setCurrentIndex(3);
    w->ShutterCategory1->setCurrentIndex(4);
    w->ShutterCategory2->setCurrentIndex(5);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path("lake.jpg")));
    w->LoadImageForTagging(path("lake.jpg"));
    w->cxImage1->setPicture(picture);
    EXPECT_EQ(w->lblFileName->text(), "lake.jpg");
    w->ProgressBar1->show();
    w->dxStatusBar1->setPanelText(0, "Processing 1 of 2...");
    closeTagger();

    showTagger();
    // Reopening keeps the same model object with its rows, and keeps the concept, added and
    // excluded keywords and the downsample choice.
    EXPECT_EQ(w->cxTableView1->model(), rows);
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->data(rows->index(1, 1)).toString(), "second");
    EXPECT_EQ(w->edtConcept->toPlainText(), "misty morning");
    EXPECT_EQ(w->edtAddKeywords->text(), "fog");
    EXPECT_EQ(w->edtExcludeKeywords->text(), "rain");
    EXPECT_EQ(w->dsampleCombo->currentIndex(), 2);
    // The three category boxes come back with no choice, along with the editor fields, preview,
    // file name, progress bar and status text.
    for (QComboBox* box : {w->AdobeCategory, w->ShutterCategory1, w->ShutterCategory2})
        EXPECT_EQ(box->currentIndex(), -1) << box->objectName().toStdString();
    EXPECT_TRUE(w->edtTitle->text().isEmpty());
    EXPECT_TRUE(w->memDescription->toPlainText().isEmpty());
    EXPECT_TRUE(w->memKeywords->toPlainText().isEmpty());
    EXPECT_TRUE(w->cxCheckEdit->text().isEmpty());
    EXPECT_TRUE(w->cxImage1->picture().isNull());
    EXPECT_TRUE(w->lblFileName->text().isEmpty());
    EXPECT_TRUE(w->ProgressBar1->isHidden());
    EXPECT_EQ(w->dxStatusBar1->panelText(0), "Ready ...");
    EXPECT_EQ(w->Label9->text(), "0");

    // "Clear input fields" empties the same fields and leaves the prompt texts.
    w->edtTitle->setText("again");
    w->cxImage1->setPicture(picture);
    // ClearInputBtn empties the same fields as reopening and leaves the prompt texts, here the
    // concept.
    QTest::mouseClick(w->ClearInputBtn, Qt::LeftButton);
    EXPECT_TRUE(w->edtTitle->text().isEmpty());
    EXPECT_TRUE(w->lblFileName->text().isEmpty());
    EXPECT_EQ(w->edtConcept->toPlainText(), "misty morning");
    closeTagger();
}

TEST_F(TaggerTest, TheStatusLineTakesTheRoomTheOtherPanelsLeaveAndShowsItsTextWhole) {
    TfrmTaggerPro* w = showTagger();
    ASSERT_EQ(w->size(), QSize(1049, 855));
    TStatusBar* bar = w->dxStatusBar1;
    QLabel* line = bar->panel(0);
    const QString longName =
        "2024-06-14_Lofoten_Reine_fishing_village_at_midnight_sun_panorama_DSC04567-Edit.jpg";
    // Each text, the two failure texts, a long file name and the stopping notice, must fit the
    // panel's contents rect and is also given as the panel's tooltip.
    for (const QString& text : {tagging::requestFailureText(0), tagging::requestFailureText(503),
                                "Analyzing: " + longName + "...",
                                QString("Stopping... Waiting for current request to finish.")}) {
        bar->setPanelText(0, text);
        // Processing events lets the layout settle before the widths are measured.
        QApplication::processEvents();
        EXPECT_LE(line->fontMetrics().horizontalAdvance(text), line->contentsRect().width())
            << text.toStdString();
        EXPECT_EQ(line->toolTip(), text);
    }
    EXPECT_EQ(bar->panel(1)->width(), 119);
    EXPECT_EQ(bar->panel(2)->width(), 50);

    // A wider window widens the status line alone.
    const int designWidth = line->width();
    w->resize(w->width() + 200, w->height());
    QApplication::processEvents();
    EXPECT_EQ(line->width(), designWidth + 200);
    EXPECT_EQ(bar->panel(1)->width(), 119);
    EXPECT_EQ(bar->panel(2)->width(), 50);
    closeTagger();
}

TEST_F(TaggerTest, CopyHelpAndExit) {
    TfrmTaggerPro* w = showTagger();
    w->edtTitle->setText("Red fox");
    w->memDescription->setPlainText("A fox\nin snow");
    w->memKeywords->setPlainText("fox, snow");
    const std::pair<QToolButton*, QString> copies[] = {{w->btnTitleCopy, "Red fox"},
                                                       {w->btnDescriptionCopy, "A fox\nin snow"},
                                                       {w->btnKeywordsCopy, "fox, snow"}};
    for (const auto& [button, text] : copies) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
    // With an empty title the copy button puts empty text on the clipboard, replacing the keywords
    // copied before.
    w->edtTitle->clear();
    QTest::mouseClick(w->btnTitleCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "");

    // The help page is created under the test path; the button opens it through the fixture's
    // shell, which records the path.
    QDir().mkpath(path("Help/AI_Tagging"));
    QFile page(path("Help/AI_Tagging/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QTest::mouseClick(w->btnHelp, Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList{path("Help/AI_Tagging/index.html")});

    // The exit button hides the window and writes the settings the same way closing does.
    QTest::mouseClick(w->ExitBtn, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(settingLines(readSettings()).contains("AISettings/KeysTo=42"));
}

TEST_F(TaggerTest, AWindowStillOpenAtProgramExitWritesNothing) {
    // Ending the program while the window is still shown writes no frmAITagger section; only a
    // close of the window saves it.
    showTagger();
    endProgram();
    EXPECT_FALSE(readSettings().contains("frmAITagger"));
}

}  // namespace
