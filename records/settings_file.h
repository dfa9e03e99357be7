#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/ini/ini.h"

// The settings file of the program folder. Each window that keeps settings there declares
// them once, in a table of Setting rows over a value type of its own (settings::MainWindow,
// tagging::Settings): the table reads them (load), and writes them in its order with one write
// of the file (save).
namespace settingsfile {

inline constexpr const char* kFileName = "SpellIni.ini";

// The settings file of the program folder. It may hold the AI service's key, whichever way
// the key came into it, so every write leaves it readable and writable by its owner only. A
// file that is there but cannot be read (larger than ini::kMaxFileSize, a folder, a pipe)
// reads as one without keys and refuses every write (ini::IniFile::whyNotRead): the windows
// take their defaults and leave it as it is.
ini::IniFile openFile(const QString& programFolder);

// One key of the settings file: its section and its name.
struct Key {
    const char* section;
    const char* name;
};

// Reading by key, with the INI object's rules: a text's default only when the key is absent;
// an integer's default also when its text is not an integer.
bool exists(const ini::IniFile& file, const Key& key);
QString readText(const ini::IniFile& file, const Key& key, const QString& def);
int readInteger(const ini::IniFile& file, const Key& key, int def);
qint64 readInt64(const ini::IniFile& file, const Key& key, qint64 def);
// The stored integer, or none when the key is absent or its text is not an integer.
std::optional<int> storedInteger(const ini::IniFile& file, const Key& key);
// A finite number with '.' as the decimal separator; "nan" and "inf" parse as numbers but
// give the default, as any other text that is no number.
double readFiniteNumber(const ini::IniFile& file, const Key& key, double def);

// A window's outer bounds, unscaled: the keys Width, Height, Left and Top of its section.
// Read only when Width is stored; a width or height that is not an integer is left to the
// window, which keeps its own.
struct WindowBounds {
    std::optional<int> width;
    std::optional<int> height;
    int left = 10;
    int top = 10;
};

// One setting of a window: its key, the start step after which the window's close may write
// it (the first step, for a window whose start has no steps), how the stored text becomes
// the value's member and which text the close writes for it (none: the key is not written).
// The value type's member initializers are the defaults: a key that is absent, or whose text
// is unusable, keeps them.
template <class Values, class Step>
struct Setting {
    Key key;
    Step step;
    std::function<void(const ini::IniFile&, const Key&, Values&)> read;
    std::function<std::optional<QString>(const Values&)> text;
};

// A window's settings in the order its close writes them.
template <class Values, class Step>
class Table {
public:
    using Row = Setting<Values, Step>;
    // Rows, or groups of rows (the four keys of a window's bounds), in the close's order.
    Table(std::initializer_list<std::vector<Row>> groups) {
        for (const std::vector<Row>& group : groups)
            m_rows.insert(m_rows.end(), group.begin(), group.end());
    }
    const std::vector<Row>& rows() const { return m_rows; }

    // Every key, in the table's order: the value's defaults where the file has nothing usable.
    Values load(const ini::IniFile& file) const {
        Values values;
        for (const Row& row : m_rows) row.read(file, row.key, values);
        return values;
    }

    // What the close writes: the text of every row that has one, in the table's order. After a
    // start that stopped before firstUnapplied, a row of that step or a later one is written
    // only when its text differs from the one the window held when the start stopped (the
    // user changed it during the run): the start never applied it, and the file keeps what
    // the user stored.
    QList<ini::IniFile::Entry> entries(const Values& now, std::optional<Step> firstUnapplied = {},
                                       const Values* atStop = nullptr) const {
        QList<ini::IniFile::Entry> written;
        for (const Row& row : m_rows) {
            const std::optional<QString> text = row.text(now);
            if (!text) continue;
            if (firstUnapplied && atStop && !(row.step < *firstUnapplied) &&
                row.text(*atStop) == text)
                continue;
            written.append({QLatin1String(row.key.section), QLatin1String(row.key.name), *text});
        }
        return written;
    }

    // Writes the entries with one write of the file: all of them or none. Throws
    // errors::Error, naming the settings that were not saved, when the file cannot be written.
    void save(ini::IniFile& file, const Values& now, std::optional<Step> firstUnapplied = {},
              const Values* atStop = nullptr) const {
        file.write(entries(now, firstUnapplied, atStop));
    }

private:
    std::vector<Row> m_rows;
};

// The kinds of settings, each a row (or the four rows of the bounds) over a member of the
// value type.

// A text, read as stored.
template <class Values, class Step>
std::vector<Setting<Values, Step>> plainText(Key key, Step step, QString Values::*member) {
    return {{key, step,
             [member](const ini::IniFile& f, const Key& k, Values& v) {
                 v.*member = readText(f, k, v.*member);
             },
             [member](const Values& v) { return std::optional<QString>(v.*member); }}};
}

// A text that the close does not write while it holds the value that stands for none.
template <class Values, class Step>
std::vector<Setting<Values, Step>> textUnless(Key key, Step step, QString Values::*member,
                                              const char* none) {
    auto row = plainText(key, step, member);
    row[0].text = [member, none](const Values& v) {
        return v.*member == QLatin1String(none) ? std::nullopt : std::optional<QString>(v.*member);
    };
    return row;
}

// A text that is read and never written.
template <class Values, class Step>
std::vector<Setting<Values, Step>> readOnlyText(Key key, Step step, QString Values::*member) {
    auto row = plainText(key, step, member);
    row[0].text = [](const Values&) { return std::optional<QString>(); };
    return row;
}

// A switch stored as "True" or "False": on only for the exact text "True".
template <class Values, class Step>
std::vector<Setting<Values, Step>> trueFalse(Key key, Step step, bool Values::*member) {
    return {{key, step,
             [member](const ini::IniFile& f, const Key& k, Values& v) {
                 const QString def = v.*member ? QStringLiteral("True") : QStringLiteral("False");
                 v.*member = readText(f, k, def) == QLatin1String("True");
             },
             [member](const Values& v) {
                 return std::optional<QString>(v.*member ? QStringLiteral("True")
                                                         : QStringLiteral("False"));
             }}};
}

// A switch stored as "1" or "0": on for any integer but 0.
template <class Values, class Step>
std::vector<Setting<Values, Step>> oneZero(Key key, Step step, bool Values::*member) {
    return {{key, step,
             [member](const ini::IniFile& f, const Key& k, Values& v) {
                 v.*member = readInteger(f, k, v.*member ? 1 : 0) != 0;
             },
             [member](const Values& v) {
                 return std::optional<QString>(v.*member ? QStringLiteral("1")
                                                         : QStringLiteral("0"));
             }}};
}

// An integer; an 8-bit member keeps only the low 8 bits of the stored number.
template <class Values, class Step, class Int>
std::vector<Setting<Values, Step>> integer(Key key, Step step, Int Values::*member) {
    return {
        {key, step,
         [member](const ini::IniFile& f, const Key& k, Values& v) {
             v.*member = static_cast<Int>(readInteger(f, k, v.*member));
         },
         [member](const Values& v) { return std::optional<QString>(QString::number(v.*member)); }}};
}

// An integer kept as stored; none when the key is absent or its text is no integer, and then
// the close writes nothing.
template <class Values, class Step>
std::vector<Setting<Values, Step>> storedIntegerOrNone(Key key, Step step,
                                                       std::optional<int> Values::*member) {
    return {{key, step,
             [member](const ini::IniFile& f, const Key& k, Values& v) {
                 v.*member = storedInteger(f, k);
             },
             [member](const Values& v) {
                 return v.*member ? std::optional<QString>(QString::number(*(v.*member)))
                                  : std::nullopt;
             }}};
}

// A 64-bit integer read only when the key is present (a text that is no integer reads as
// 0); the close writes it when set.
template <class Values, class Step>
std::vector<Setting<Values, Step>> integerWhenPresent(Key key, Step step,
                                                      std::optional<qint64> Values::*member) {
    return {{key, step,
             [member](const ini::IniFile& f, const Key& k, Values& v) {
                 if (exists(f, k)) v.*member = readInt64(f, k, 0);
             },
             [member](const Values& v) {
                 return v.*member ? std::optional<QString>(QString::number(*(v.*member)))
                                  : std::nullopt;
             }}};
}

// A number with '.' as the decimal separator, whatever the locale.
template <class Values, class Step>
std::vector<Setting<Values, Step>> number(Key key, Step step, double Values::*member) {
    return {{key, step,
             [member](const ini::IniFile& f, const Key& k, Values& v) {
                 v.*member = readFiniteNumber(f, k, v.*member);
             },
             [member](const Values& v) {
                 return std::optional<QString>(QString::number(v.*member, 'g', 15));
             }}};
}

// A window's outer bounds: Width, Height, Left and Top of section, all four read only when
// Width is stored; the close writes the width and height that are set, then left and top.
template <class Values, class Step>
std::vector<Setting<Values, Step>> windowBounds(const char* section, Step step,
                                                std::optional<WindowBounds> Values::*member) {
    using Part = std::optional<int> WindowBounds::*;
    const auto size = [&](const char* name, Part part) -> Setting<Values, Step> {
        return {{section, name},
                step,
                [member, part](const ini::IniFile& f, const Key& k, Values& v) {
                    if (v.*member) (*(v.*member)).*part = storedInteger(f, k);
                },
                [member, part](const Values& v) {
                    const auto value = v.*member ? (*(v.*member)).*part : std::nullopt;
                    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
                }};
    };
    const auto edge = [&](const char* name, int WindowBounds::*part) -> Setting<Values, Step> {
        return {{section, name},
                step,
                [member, part](const ini::IniFile& f, const Key& k, Values& v) {
                    if (v.*member) (*(v.*member)).*part = readInteger(f, k, (*(v.*member)).*part);
                },
                [member, part](const Values& v) {
                    return v.*member ? std::optional<QString>(QString::number((*(v.*member)).*part))
                                     : std::nullopt;
                }};
    };
    std::vector<Setting<Values, Step>> rows = {
        size("Width", &WindowBounds::width), size("Height", &WindowBounds::height),
        edge("Left", &WindowBounds::left), edge("Top", &WindowBounds::top)};
    // Width decides whether the four are read at all.
    const auto readWidth = rows[0].read;
    rows[0].read = [member, readWidth](const ini::IniFile& f, const Key& k, Values& v) {
        v.*member = exists(f, k) ? std::optional<WindowBounds>(WindowBounds{}) : std::nullopt;
        readWidth(f, k, v);
    };
    return rows;
}

}  // namespace settingsfile
