/*
 * Checks the tagger's plain rules and its settings file. The keyword range moves its lower bound
 * as the upper one changes. Two Shutterstock category boxes are compared for a clash. The Gemini
 * key is handed over or withheld. Settings are loaded from and saved to an ini file in a temporary
 * folder. Each settings test first writes the file's text with the fixture and only then opens an
 * IniFile on that path.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ini/ini.h"
#include "tagging/tagger_rules.h"
#include "tagging/tagger_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"

namespace {

// Across every row the maximum is to minus two, and the lower bound is the smaller of from and
// that maximum. For example, 39 -> 30 gives a maximum of 28, so from drops from 39 to 28, while 28
// -> 45 keeps 28 under a maximum of 43.
TEST(TaggerRules, KeywordRangeKeepsTheLowerBoundTwoBelowTheUpper) {
    const struct {
        int from, to, expectedFrom, expectedMaximum;
    } cases[] = {
        {39, 42, 39, 40},  // as designed
        {39, 30, 28, 28},  // lowered past the lower bound: it follows
        {28, 45, 28, 43},  // raised again: the lower bound stays
        {40, 42, 40, 40},  // exactly two below
        {41, 42, 40, 40},  // one below is not enough
        {8, 10, 8, 8},
    };
    for (const auto& c : cases) {
        const tagging::KeywordRange r = tagging::keywordRange(c.from, c.to);
        EXPECT_EQ(r.from, c.expectedFrom) << c.from << " -> " << c.to;
        EXPECT_EQ(r.fromMaximum, c.expectedMaximum) << c.from << " -> " << c.to;
    }
}

// Names are compared with letter case and blanks at both ends ignored, so "nightlife " clashes
// with "Nightlife". An inner blank still counts, so "Night life" does not clash with "Nightlife".
// A clash empties the box that just changed, except during a batch.
TEST(TaggerRules, ShutterstockBoxesNeverShowTheSameCategoryOutsideABatch) {
    const struct {
        const char *changed, *other;
        bool batch;
        bool emptied;
    } cases[] = {
        {"Nature", "Nature", false, true},  // the same item: the box just changed loses it
        {"Nature", "Arts", false, false},
        {"", "", false, false},  // two empty boxes are no clash
        {"Nature", "", false, false},
        {"Nightlife", "Nightlife", false, true},   // a name no item holds, compared as shown
        {"Nightlife", "nightlife ", false, true},  // letter case and blanks at the ends aside
        {"Night life", "Nightlife", false, false},
        {"Nature", "Nature", true, false},  // a batch run suspends the rule
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagging::shutterstockClash(c.changed, c.other, c.batch), c.emptied)
            << c.changed << " / " << c.other << (c.batch ? " in a batch" : "");
}

// Only the exact text "No" withholds the key. Other casings, a leading blank and the empty text
// are all handed over unchanged.
TEST(TaggerRules, OnlyTheExactNoMeansThereIsNoKey) {
    EXPECT_EQ(tagging::geminiKeyToHandOver("No"), std::nullopt);
    for (const char* key : {"no", "NO", "", " No", "AIza-key"})
        EXPECT_EQ(tagging::geminiKeyToHandOver(key), std::optional<QString>(key)) << key;
}

class TaggerSettingsFile : public ::testing::Test {
protected:
    // Every call writes to the same path, so a second write in one test replaces the first file's
    // text.
    QString write(const QByteArray& text) {
        const QString path = dir.filePath("SpellIni.ini");
        writeFile(path, text);
        return path;
    }
    QTemporaryDir dir;
};

// The IniFile is opened on a path that was never written, so every value comes from its default.
TEST_F(TaggerSettingsFile, MissingFileGivesTheDefaultsWithoutBounds) {
    const ini::IniFile file(dir.filePath("SpellIni.ini"));
    const tagging::Settings s = tagging::Settings::load(file);
    EXPECT_FALSE(s.bounds.has_value());
    EXPECT_EQ(s.agencyIndex, 0);
    EXPECT_TRUE(s.agenticChecked);
    EXPECT_DOUBLE_EQ(s.temperature, 0.77);
    EXPECT_TRUE(s.peopleCheck);
    EXPECT_TRUE(s.categoryCheck);
    EXPECT_EQ(s.keysFrom, 39);
    EXPECT_EQ(s.keysTo, 42);
    EXPECT_EQ(s.imageColumnWidth, 64);
}

// Height, Left and Top without Width give no bounds at all. With a Width, a Height that is not a
// number stays unset, and the missing Left and Top come back as 10.
TEST_F(TaggerSettingsFile, BoundsAreReadOnlyWithAStoredWidth) {
    {
        const ini::IniFile file(write("[frmAITagger]\r\nHeight=900\r\nLeft=5\r\nTop=6\r\n"));
        EXPECT_FALSE(tagging::Settings::load(file).bounds.has_value());
    }
    const ini::IniFile file(write("[frmAITagger]\r\nWidth=1200\r\nHeight=x\r\n"));
    const tagging::Settings s = tagging::Settings::load(file);
    ASSERT_TRUE(s.bounds.has_value());
    EXPECT_EQ(s.bounds->width, 1200);
    EXPECT_EQ(s.bounds->height, std::nullopt);  // the window keeps its own
    EXPECT_EQ(s.bounds->left, 10);
    EXPECT_EQ(s.bounds->top, 10);
}

// Each unreadable value falls back to its own default on its own. AgenticChecked=2 counts as on
// because it is an integer other than 0. PeopleCheck=True is not an integer, so it keeps its
// default of on.
TEST_F(TaggerSettingsFile, UnreadableValuesGiveTheirDefaultsAndSwitchesAreIntegers) {
    const ini::IniFile file(
        write("[AISettings]\r\nAgencyIndex=one\r\nAgenticChecked=2\r\nTemperature=nan\r\n"
              "PeopleCheck=True\r\nCategoryCheck=0\r\nKeysFrom=\r\nKeysTo=45\r\n"
              "ImageColumnWidth=$50\r\n"));
    const tagging::Settings s = tagging::Settings::load(file);
    EXPECT_EQ(s.agencyIndex, 0);
    EXPECT_TRUE(s.agenticChecked);  // any integer but 0
    EXPECT_DOUBLE_EQ(s.temperature, 0.77);
    EXPECT_TRUE(s.peopleCheck);  // not an integer: the default
    EXPECT_FALSE(s.categoryCheck);
    EXPECT_EQ(s.keysFrom, 39);
    EXPECT_EQ(s.keysTo, 45);
    EXPECT_EQ(s.imageColumnWidth, 80);
}

// The eight [AISettings] keys and the four window keys make twelve. They are written after the
// keys already in the section, and Counter and GeminiKey are kept in place. PeopleCheck and
// CategoryCheck were left at their defaults, so they are written as 1.
TEST_F(TaggerSettingsFile, SaveWritesTwelveKeysInOrderBesideTheMainWindowsKeys) {
    const QString path = write("[AISettings]\r\nCounter=7\r\nGeminiKey=abc\r\n");
    tagging::Settings s;
    s.bounds = settingsfile::WindowBounds{1100, 870, -4, 20};
    s.agencyIndex = -1;
    s.agenticChecked = false;
    s.temperature = 0.8;
    s.keysFrom = 28;
    s.keysTo = 30;
    s.imageColumnWidth = 96;
    {
        ini::IniFile file(path);
        s.save(file);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "[AISettings]\r\nCounter=7\r\nGeminiKey=abc\r\nAgencyIndex=-1\r\n"
              "AgenticChecked=0\r\nTemperature=0.8\r\nPeopleCheck=1\r\nCategoryCheck=1\r\n"
              "KeysFrom=28\r\nKeysTo=30\r\nImageColumnWidth=96\r\n"
              "[frmAITagger]\r\nWidth=1100\r\nHeight=870\r\nLeft=-4\r\nTop=20\r\n");

    // Loading the saved file returns every value that was stored, including the negative Left.
    const tagging::Settings back = tagging::Settings::load(ini::IniFile(path));
    ASSERT_TRUE(back.bounds.has_value());
    EXPECT_EQ(back.bounds->width, 1100);
    EXPECT_EQ(back.bounds->height, 870);
    EXPECT_EQ(back.bounds->left, -4);
    EXPECT_EQ(back.bounds->top, 20);
    EXPECT_EQ(back.agencyIndex, -1);
    EXPECT_FALSE(back.agenticChecked);
    EXPECT_DOUBLE_EQ(back.temperature, 0.8);
    EXPECT_EQ(back.keysFrom, 28);
    EXPECT_EQ(back.keysTo, 30);
    EXPECT_EQ(back.imageColumnWidth, 96);
}

}  // namespace
