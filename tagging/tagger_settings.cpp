/*
 * Reads and writes the tagger's settings through the ini file, one key per call. The window bounds
 * go under "frmAITagger" and every other key under "AISettings". Each read falls back to the
 * member's initial value in Settings.
 */
#include "tagging/tagger_settings.h"

#include <cmath>

#include "platform/ini/ini.h"

namespace tagging {
namespace {

constexpr const char* kWindow = "frmAITagger";
const QString kPrompt = QStringLiteral("AISettings");

const QString kAgencyIndex = QStringLiteral("AgencyIndex");
const QString kAgenticChecked = QStringLiteral("AgenticChecked");
const QString kTemperature = QStringLiteral("Temperature");
const QString kPeopleCheck = QStringLiteral("PeopleCheck");
const QString kCategoryCheck = QStringLiteral("CategoryCheck");
const QString kKeysFrom = QStringLiteral("KeysFrom");
const QString kKeysTo = QStringLiteral("KeysTo");
const QString kImageColumnWidth = QStringLiteral("ImageColumnWidth");

// Any nonzero stored integer reads as on, so "2" counts like "1"; the default goes in as 1 or 0.
bool readSwitch(const ini::IniFile& file, const QString& key, bool def) {
    return file.readInteger(kPrompt, key, def ? 1 : 0) != 0;
}

}  // namespace

Settings Settings::load(const ini::IniFile& file) {
    Settings s;
    // The numbers stay as stored until the window fits them on a screen: a rectangle made of
    // them could overflow.
    s.bounds = settingsfile::loadBounds(file, kWindow);
    // Each read passes the member's current, initial value as its default, so a missing key keeps
    // what Settings declares.
    s.agencyIndex = file.readInteger(kPrompt, kAgencyIndex, s.agencyIndex);
    s.agenticChecked = readSwitch(file, kAgenticChecked, s.agenticChecked);
    const double temperature = file.readFloat(kPrompt, kTemperature, s.temperature);
    // "nan" and "inf" parse as numbers but are no temperature.
    if (std::isfinite(temperature)) s.temperature = temperature;
    s.peopleCheck = readSwitch(file, kPeopleCheck, s.peopleCheck);
    s.categoryCheck = readSwitch(file, kCategoryCheck, s.categoryCheck);
    // The two keyword bounds are read independently; nothing here keeps KeysFrom below KeysTo.
    s.keysFrom = file.readInteger(kPrompt, kKeysFrom, s.keysFrom);
    s.keysTo = file.readInteger(kPrompt, kKeysTo, s.keysTo);
    s.imageColumnWidth = file.readInteger(kPrompt, kImageColumnWidth, s.imageColumnWidth);
    return s;
}

void Settings::save(ini::IniFile& file) const {
    // Bounds are written only when present, so an unset value leaves the stored bounds untouched,
    // while every other key is written on each save.
    if (bounds) settingsfile::saveBounds(file, kWindow, *bounds);
    file.writeInteger(kPrompt, kAgencyIndex, agencyIndex);
    // Switches are written with writeBool but read back through readSwitch, which treats any
    // nonzero integer as true.
    file.writeBool(kPrompt, kAgenticChecked, agenticChecked);
    file.writeFloat(kPrompt, kTemperature, temperature);
    file.writeBool(kPrompt, kPeopleCheck, peopleCheck);
    file.writeBool(kPrompt, kCategoryCheck, categoryCheck);
    file.writeInteger(kPrompt, kKeysFrom, keysFrom);
    file.writeInteger(kPrompt, kKeysTo, keysTo);
    file.writeInteger(kPrompt, kImageColumnWidth, imageColumnWidth);
}

}  // namespace tagging
