#pragma once

#include <optional>

#include "records/settings_file.h"

namespace tagging {

// The AI tagger's keys in the settings file: its window bounds in section "frmAITagger" and
// its prompt settings in "AISettings", which it shares with the main window (whose "Counter"
// and "GeminiKey" it never touches). Read at every showing, written at every closing. Each is
// declared once: its member here (type and default) and its row in table() below.
struct Settings {
    // The window's outer bounds as stored, whatever numbers they are: read only when
    // "frmAITagger" holds "Width"; a width or height that is missing or no integer is left to
    // the window. Saving writes them when set (the window always sets them).
    std::optional<settingsfile::WindowBounds> bounds;

    int agencyIndex = 0;  // 0 "Standard", 1 "Getty Images", -1 a typed text that names neither
    bool agenticChecked = true;  // "Deep Vision"
    double temperature = 0.77;   // "Creativity"
    bool peopleCheck = true;
    bool categoryCheck = true;
    int keysFrom = 39;
    int keysTo = 42;
    int imageColumnWidth = 64;  // the batch grid's image column, in pixels

    // The tagger's start has no steps: every key is written at every closing.
    enum class Step { Shown };
    using Table = settingsfile::Table<Settings, Step>;
    // Every key, in the order the window applies and writes them; switches as "1" and "0",
    // the temperature with '.' whatever the locale.
    static const Table& table();

    // A missing key, or one whose text does not parse, keeps the default above.
    static Settings load(const ini::IniFile& file) { return table().load(file); }
    // Writes all twelve keys with one write of the file: all of them or none (errors::Error
    // names them).
    void save(ini::IniFile& file) const { table().save(file, *this); }
};

inline const Settings::Table& Settings::table() {
    using namespace settingsfile;
    using S = Settings;
    constexpr Step shown = Step::Shown;
    static const Table rows = {
        windowBounds("frmAITagger", shown, &S::bounds),
        integer({"AISettings", "AgencyIndex"}, shown, &S::agencyIndex),
        oneZero({"AISettings", "AgenticChecked"}, shown, &S::agenticChecked),
        number({"AISettings", "Temperature"}, shown, &S::temperature),
        oneZero({"AISettings", "PeopleCheck"}, shown, &S::peopleCheck),
        oneZero({"AISettings", "CategoryCheck"}, shown, &S::categoryCheck),
        integer({"AISettings", "KeysFrom"}, shown, &S::keysFrom),
        integer({"AISettings", "KeysTo"}, shown, &S::keysTo),
        integer({"AISettings", "ImageColumnWidth"}, shown, &S::imageColumnWidth),
    };
    return rows;
}

}  // namespace tagging
