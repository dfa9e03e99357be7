/*
 * Forwards each Key's Latin-1 section and name to the INI object's calls. Two readers add rules of
 * their own: storedInteger tells an absent or unparsable key apart from a stored one, and
 * readFiniteNumber turns non-finite results into the default.
 */
#include "records/settings_file.h"

#include <cmath>

#include "platform/errors/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/text/text.h"

namespace settingsfile {
namespace {

QString section(const Key& key) {
    return QLatin1String(key.section);
}
QString name(const Key& key) {
    return QLatin1String(key.name);
}

}  // namespace

ini::IniFile openFile(const QString& programFolder) {
    return ini::IniFile(programFolder + QLatin1String(kFileName), files::Access::OwnerOnly,
                        files::Links::Follow);
}

bool exists(const ini::IniFile& file, const Key& key) {
    return file.valueExists(section(key), name(key));
}

QString readText(const ini::IniFile& file, const Key& key, const QString& def) {
    return file.readString(section(key), name(key), def);
}

qint64 readInt64(const ini::IniFile& file, const Key& key, qint64 def) {
    return file.readInt64(section(key), name(key), def);
}

int readInteger(const ini::IniFile& file, const Key& key, int def) {
    return file.readInteger(section(key), name(key), def);
}

std::optional<int> storedInteger(const ini::IniFile& file, const Key& key) {
    if (!exists(file, key)) return std::nullopt;
    try {
        // Reads the raw text with an empty default and parses it itself; a ConvertError becomes
        // none, so "12x" gives none instead of a default.
        return text::strToInt(readText(file, key, {}));
    } catch (const errors::ConvertError&) {
        return std::nullopt;
    }
}

double readFiniteNumber(const ini::IniFile& file, const Key& key, double def) {
    const double number = file.readFloat(section(key), name(key), def);
    // A stored "inf" or "nan" parses, but isfinite rejects it, and the caller's default is
    // returned.
    return std::isfinite(number) ? number : def;
}

}  // namespace settingsfile
