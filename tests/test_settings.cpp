// The main window's settings as a value: what load makes of stored texts, and what save
// writes back.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/settings.h"
#include "platform/ini/ini.h"
#include "tagging/tagger_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"

namespace {

std::vector<bool> spellSwitches(const settings::MainWindow& s) {
    return {s.spellAsYouType, s.spellTitle,      s.spellDesc,     s.spellKeys,
            s.spellSummary,   s.spellBatchTitle, s.spellBatchKeys};
}

// A value of every key other than its default (but the API key, which stays unset).
settings::MainWindow changedValues() {
    settings::MainWindow s;
    s.bounds = settingsfile::WindowBounds{1300, 900, 30, 20};
    s.activeRecord = 5'000'000'001;
    s.ribbonLayout = 2;
    s.spellTitle = false;
    s.fontSize = 44;
    s.fontStyle = QStringLiteral("Bold");
    s.fontColor = 255;
    s.aiCounter = 7;
    s.databaseFileName = settings::storedDatabaseFileName(QStringLiteral("/data/Stock/work.db"));
    return s;
}

class SettingsTest : public ::testing::Test {
protected:
    settings::MainWindow load(const QByteArray& text) {
        writeFile(path(), text);
        return settings::MainWindow::load(ini::IniFile(path()));
    }
    QString written() { return QString::fromUtf8(readAll(path())); }
    QString path() const { return dir.filePath(QStringLiteral("SpellIni.ini")); }

    QTemporaryDir dir;
};

TEST_F(SettingsTest, EmptyFileGivesTheDefaults) {
    const settings::MainWindow s = load("");
    EXPECT_EQ(s.apiKey, "No");
    EXPECT_EQ(s.databaseFileName, "");
    EXPECT_FALSE(s.bounds.has_value());
    EXPECT_EQ(s.titleMax, "80");
    EXPECT_EQ(s.descriptionMax, "200");
    EXPECT_EQ(s.keywordsMax, "50");
    EXPECT_FALSE(s.ribbonLayout.has_value());
    EXPECT_EQ(spellSwitches(s), (std::vector<bool>(7, true)));
    EXPECT_EQ(s.fontSize, 10);
    EXPECT_EQ(s.fontStyle, "Regular");
    EXPECT_EQ(s.fontColor, 0);
    EXPECT_EQ(s.aiCounter, 0);
    EXPECT_FALSE(s.activeRecord.has_value());
}

TEST_F(SettingsTest, StoredTextsAndTheirFallbacks) {
    const settings::MainWindow s = load(
        "[MainForm]\nWidth=wide\nHeight=900\n[Ribbon]\nLayout=x\n"
        "[SpellCheck]\nSpellDesc=False\nSpellSummary=TRUE\n[TextMax]\nKeywords=lots\n"
        "[ActiveRecord]\nID=5000000000\n[AISettings]\nGeminiKey=\n");
    ASSERT_TRUE(s.bounds.has_value());
    EXPECT_EQ(s.bounds->width, std::nullopt);
    EXPECT_EQ(s.bounds->height, 900);
    EXPECT_EQ(s.bounds->left, 10);
    EXPECT_EQ(s.bounds->top, 10);
    EXPECT_EQ(s.ribbonLayout, std::nullopt);
    EXPECT_EQ(spellSwitches(s), (std::vector<bool>{true, true, false, true, false, true, true}));
    // Converted only when the window takes them.
    EXPECT_EQ(s.keywordsMax, "lots");
    EXPECT_EQ(s.activeRecord, 5'000'000'000);
    EXPECT_EQ(s.apiKey, "");

    EXPECT_EQ(load("[ActiveRecord]\nID=none\n").activeRecord, 0);
    EXPECT_EQ(load("[ActiveRecord]\nID= $10 \n").activeRecord, 16);
}

TEST_F(SettingsTest, SaveWritesInTheCloseOrderAndKeepsWhatItDoesNotWrite) {
    load("[TextMax]\nTitle=120\n[AISettings]\nGeminiKey=kept\nAgencyIndex=2\n");
    const settings::MainWindow s = changedValues();
    ini::IniFile file(path());
    s.save(file);
    EXPECT_EQ(written(),
              // Lines it does not write keep their own line breaks.
              "[TextMax]\nTitle=120\n[AISettings]\nGeminiKey=kept\nAgencyIndex=2\n"
              "Counter=7\r\n"
              "[MainForm]\r\nWidth=1300\r\nHeight=900\r\nLeft=30\r\nTop=20\r\n"
              "[ActiveRecord]\r\nID=5000000001\r\n[Ribbon]\r\nLayout=2\r\n"
              "[SpellCheck]\r\nSpellAsYouType=True\r\nSpellTitle=False\r\nSpellDesc=True\r\n"
              "SpellKeys=True\r\nSpellSummary=True\r\nSpellBatchTitle=True\r\n"
              "SpellBatchKeys=True\r\n"
              "[Annotation]\r\nFontSize=44\r\nFontStyle=Bold\r\nFontColor=255\r\n"
              "[Database]\r\nFileName=DB\\work.db\r\n");
}

// Every row of both windows' tables: a key of its own (the two windows never write the same
// key), and what the close writes reads back as the same value.
TEST_F(SettingsTest, EveryKeyIsDeclaredOnceAndReadsBackWhatTheCloseWrote) {
    QStringList keys;
    const auto declare = [&](const auto& rows) {
        for (const auto& row : rows) {
            const QString key = QString("%1/%2").arg(row.key.section, row.key.name).toLower();
            EXPECT_FALSE(keys.contains(key)) << key.toStdString();
            keys << key;
        }
    };
    declare(settings::MainWindow::table().rows());
    declare(tagging::Settings::table().rows());

    const auto roundTrip = [&](const auto& table, const auto& values) {
        QFile::remove(path());
        ini::IniFile written(path());
        table.save(written, values);
        const auto back = table.load(ini::IniFile(path()));
        for (const auto& row : table.rows())
            EXPECT_EQ(row.text(back), row.text(values)) << row.key.section << '/' << row.key.name;
    };
    settings::MainWindow changed = changedValues();
    changed.apiKey = QStringLiteral("key = with \u00e9");
    roundTrip(settings::MainWindow::table(), changed);
    roundTrip(settings::MainWindow::table(), settings::MainWindow{});
    roundTrip(tagging::Settings::table(), tagging::Settings{});
}

// After a start that stopped at a step, the close writes no key that the start had not
// applied yet, unless the user changed it since: the file keeps the user's value. Walks
// every row of the table at every step.
TEST_F(SettingsTest, AfterAStopTheCloseWritesOnlyTheKeysTheStartApplied) {
    using settings::Step;
    settings::MainWindow now;
    now.bounds = settingsfile::WindowBounds{1300, 900, 30, 20};
    now.activeRecord = 3;
    now.ribbonLayout = 1;
    now.apiKey = QStringLiteral("key");
    const auto& rows = settings::MainWindow::table().rows();
    QByteArray stored;  // the user's text in every key
    QByteArray section;
    for (const auto& row : rows) {
        if (section != row.key.section) stored += "[" + (section = row.key.section) + "]\r\n";
        stored += QByteArray(row.key.name) + "=user\r\n";
    }

    for (int step = int(Step::ApiKey); step <= int(Step::Done); ++step) {
        SCOPED_TRACE(step);
        settings::MainWindow changed = now;
        changed.fontStyle = QStringLiteral("Italic");  // the user chose it during the run
        writeFile(path(), stored);
        ini::IniFile file(path());
        changed.save(file, Step(step), &now);
        const ini::IniFile back(path());
        for (const auto& row : rows) {
            const QString value = back.readString(row.key.section, row.key.name, {});
            const std::optional<QString> written = row.text(changed);
            const bool applied = int(row.step) < step || row.text(now) != written;
            EXPECT_EQ(value, written && applied ? *written : QStringLiteral("user"))
                << row.key.section << '/' << row.key.name;
        }
    }
}

TEST(SettingsPaths, DatabasePathFromTheStoredFileName) {
    const QString folder = QStringLiteral("/opt/pixolet/");
    EXPECT_EQ(settings::databasePath({}, folder), "/opt/pixolet/DB/KeywordsDB.db");
    EXPECT_EQ(settings::databasePath(QStringLiteral("Archive\\old.db"), folder),
              "/opt/pixolet/Archive/old.db");
    EXPECT_EQ(settings::databasePath(QStringLiteral("/data/work.db"), folder), "/data/work.db");
}

}  // namespace
