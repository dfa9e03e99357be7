#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "records/main_state.h"
#include "records/settings_file.h"

// The main window's settings in the settings file (records/settings_file.h).
namespace settings {

// The steps of the start-up that apply the settings, in their order: the API key is taken
// first, then the database is opened, then the bounds, the text limits, the ribbon layout, the
// switches, the annotation style, the AI counter and, last, the active record.
enum class Step {
    ApiKey,
    Database,
    Bounds,
    Limits,
    Ribbon,
    Spell,
    Annotation,
    Counter,
    ActiveRecord,
    Done  // the start is complete
};

// The main window's values as the settings file keeps them. Each is declared once: its
// member here (type and default) and its row in table() below (section, key, how it is
// stored, and the start step that applies it). Keys read only when present are optional here.
struct MainWindow {
    std::optional<settingsfile::WindowBounds> bounds;
    std::optional<qint64> activeRecord;
    std::optional<int> ribbonLayout;  // as stored; the window takes only 0, 1 and 2
    // "Spell as you type", then the switches CheckBox1 to CheckBox6.
    bool spellAsYouType = true;
    bool spellTitle = true;
    bool spellDesc = true;
    bool spellKeys = true;
    bool spellSummary = true;
    bool spellBatchTitle = true;
    bool spellBatchKeys = true;
    std::uint8_t fontSize = 10;  // only the low 8 bits of the stored integer count
    QString fontStyle = QStringLiteral("Regular");
    int fontColor = 0;  // the platform's colour value: red in the lowest 8 bits
    int aiCounter = 0;
    QString apiKey = QLatin1String(kNoAPIKey);  // none stored
    QString databaseFileName;                   // Database/FileName as stored; empty: the default
    // The text limits as stored: converted strictly when the window takes them
    // (text::strToInt), so that a value that is no integer stops the start there.
    QString titleMax = QStringLiteral("80");
    QString descriptionMax = QStringLiteral("200");
    QString keywordsMax = QStringLiteral("50");

    using Table = settingsfile::Table<MainWindow, Step>;
    // Every key, in the order the close writes them.
    static const Table& table();

    static MainWindow load(const ini::IniFile& file) { return table().load(file); }
    // Writes every key that has a value, in the table's order, with one write of the file: all
    // of them or none (errors::Error names them). After a start that stopped before
    // firstUnapplied, a key of that step or a later one is written only when its value
    // differs from the one the window held when the start stopped (atStop).
    void save(ini::IniFile& file, std::optional<Step> firstUnapplied = {},
              const MainWindow* atStop = nullptr) const {
        table().save(file, *this, firstUnapplied, atStop);
    }
};

inline const MainWindow::Table& MainWindow::table() {
    using namespace settingsfile;
    using M = MainWindow;
    static const Table rows = {
        windowBounds("MainForm", Step::Bounds, &M::bounds),
        integerWhenPresent({"ActiveRecord", "ID"}, Step::ActiveRecord, &M::activeRecord),
        storedIntegerOrNone({"Ribbon", "Layout"}, Step::Ribbon, &M::ribbonLayout),
        trueFalse({"SpellCheck", "SpellAsYouType"}, Step::Spell, &M::spellAsYouType),
        trueFalse({"SpellCheck", "SpellTitle"}, Step::Spell, &M::spellTitle),
        trueFalse({"SpellCheck", "SpellDesc"}, Step::Spell, &M::spellDesc),
        trueFalse({"SpellCheck", "SpellKeys"}, Step::Spell, &M::spellKeys),
        trueFalse({"SpellCheck", "SpellSummary"}, Step::Spell, &M::spellSummary),
        trueFalse({"SpellCheck", "SpellBatchTitle"}, Step::Spell, &M::spellBatchTitle),
        trueFalse({"SpellCheck", "SpellBatchKeys"}, Step::Spell, &M::spellBatchKeys),
        integer({"Annotation", "FontSize"}, Step::Annotation, &M::fontSize),
        plainText({"Annotation", "FontStyle"}, Step::Annotation, &M::fontStyle),
        integer({"Annotation", "FontColor"}, Step::Annotation, &M::fontColor),
        integer({"AISettings", "Counter"}, Step::Counter, &M::aiCounter),
        textUnless({"AISettings", "GeminiKey"}, Step::ApiKey, &M::apiKey, kNoAPIKey),
        plainText({"Database", "FileName"}, Step::Database, &M::databaseFileName),
        readOnlyText({"TextMax", "Title"}, Step::Limits, &M::titleMax),
        readOnlyText({"TextMax", "Description"}, Step::Limits, &M::descriptionMax),
        readOnlyText({"TextMax", "Keywords"}, Step::Limits, &M::keywordsMax),
    };
    return rows;
}

// The database to open at start: the program folder's "DB\KeywordsDB.db", or the stored
// file name (absolute when it holds ':' or starts with '/', otherwise relative to the
// program folder). Backslashes are path separators.
QString databasePath(const QString& storedFileName, const QString& programFolder);
// What the close stores for the database open now: "DB\" and its file name.
QString storedDatabaseFileName(const QString& openDatabase);

}  // namespace settings
