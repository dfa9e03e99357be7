/*
 * Builds the standard and the Getty prompt texts from line templates kept as resources. Each
 * optional block is first expanded from its own template, or left empty when its setting is off,
 * and the outer template then receives the finished blocks along with the plain values. Helpers
 * here also format item lists as comma text and read the Getty word files.
 */
#include "tagging/prompts.h"

#include <QFile>
#include <QHash>
#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "tagging/word_lists.h"

// The templates in resources/prompts hold one prompt line per text line. "{name}" within a
// line is replaced by a value; a line that holds nothing but "{name}" of a block stands for
// the block's own lines, or for no line at all when the block is off. Values are put in
// as they are, never scanned for further placeholders.
namespace tagging {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

using Values = QHash<QString, QString>;

QStringList templateLines(const QString& name) {
    QFile file(QStringLiteral(":/prompts/%1.txt").arg(name));
    // A template missing from the resources throws rather than producing a shorter prompt; name is
    // a path under ":/prompts/", such as "standard/prompt".
    if (!file.open(QIODevice::ReadOnly))
        throw errors::Error(QStringLiteral("The prompt text \"%1\" is missing.").arg(name));
    return text::splitLines(QString::fromUtf8(file.readAll()));
}

bool isNameChar(QChar c) {
    // Only ASCII letters count, so "{title_max}" or "{max2}" is never a placeholder and stays as
    // written.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The placeholder name when the line is "{name}" alone, else empty.
QString blockName(const QString& line) {
    // The size check turns away "{}"; the braces must be the line's first and last characters, so
    // an indented "{conceptBlock}" is not a block line.
    if (line.size() < 3 || line.front() != u'{' || line.back() != u'}') return {};
    const QString name = line.mid(1, line.size() - 2);
    return std::all_of(name.begin(), name.end(), isNameChar) ? name : QString();
}

QString substitute(const QString& line, const Values& values) {
    QString out;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (line[i] == u'{') {
            qsizetype j = i + 1;
            while (j < n && isNameChar(line[j])) ++j;
            // j > i + 1 rejects "{}", the '}' test rejects an unclosed "{abc", and a name without
            // a value, such as "{foo}", is copied character by character. Example: "max
            // {titleMax}" with titleMax "70" gives "max 70".
            if (j < n && j > i + 1 && line[j] == u'}') {
                auto value = values.constFind(line.mid(i + 1, j - i - 1));
                if (value != values.constEnd()) {
                    out += *value;
                    i = j;
                    continue;
                }
            }
        }
        out += line[i];
    }
    return out;
}

// A template with its values and blocks filled in; every line ends with CR LF.
QString expand(const QString& name, const Values& values, const Values& blocks = {}) {
    QString out;
    for (const QString& line : templateLines(name)) {
        // A line that is not a block line, or whose name is not a key in blocks, goes to
        // substitute, so a lone "{titleMax}" is filled in as a value.
        auto block = blocks.constFind(blockName(line));
        if (block != blocks.constEnd()) {
            // Every block built here already ends each of its lines with CR LF, so no line break
            // is added; an empty block removes the line altogether.
            out += *block;
            continue;
        }
        out += substitute(line, values) + kLineBreak;
    }
    return out;
}

// Lines joined, each followed by CR LF.
QString asLines(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) out += line + kLineBreak;
    return out;
}

// The Adobe list: the items as lines, trimmed as one text, the inner line breaks made ", ".
QString adobeList(const QStringList& items) {
    // Example: {"Animals", "Food"} becomes "Animals\r\nFood\r\n", is trimmed to "Animals\r\nFood",
    // then becomes "Animals, Food", with no ", " at the end.
    return text::trim(asLines(items)).replace(kLineBreak, QStringLiteral(", "));
}

QString countText(int from, int to) {
    // A zero upper bound, or one equal to the lower, asks for an exact count: (30, 0) gives
    // "EXACTLY 30", (30, 50) gives "between 30 and 50".
    if (to == 0 || to == from) return QStringLiteral("EXACTLY %1").arg(from);
    return QStringLiteral("between %1 and %2").arg(from).arg(to);
}

}  // namespace

QString commaText(const QStringList& items) {
    // A list of one empty item is written as "" so that it still shows as an item; an empty item
    // among others adds nothing after its comma, so {"a", ""} gives "a,".
    if (items.size() == 1 && items.front().isEmpty()) return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        if (i > 0) out += u',';
        const bool quoted = std::any_of(item.begin(), item.end(), [](QChar c) {
            // Blanks, control characters, quotes and commas force quoting: {"red car", "blue"}
            // gives "red car",blue.
            return c.unicode() <= 32 || c == u'"' || c == u',';
        });
        if (!quoted) {
            out += item;
            continue;
        }
        out += u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    }
    return out;
}

QString bannedList(const QString& blacklistCommaText, const QString& dictionaryText,
                   const QString& excludeText) {
    QString list = blacklistCommaText;
    auto append = [&](const QString& item) {
        // The separator goes in only once something is already in the list, so an empty blacklist
        // does not start the list with ", ".
        if (!list.isEmpty()) list += QStringLiteral(", ");
        list += item;
    };
    for (const QString& line : text::splitLines(dictionaryText)) {
        const auto entry = parseCorrection(line);
        // Dictionary lines that parseCorrection rejects, or that yield an empty word, add nothing;
        // every other line adds its word in double quotes.
        if (entry && !entry->word.isEmpty()) append(u'"' + entry->word + u'"');
    }
    if (!excludeText.isEmpty()) append(excludeText);
    return list;
}

QString BuildStandardPrompt(const PromptSettings& s) {
    // A note of nothing but blanks trims to empty and turns the concept block off; the include and
    // exclude texts are not trimmed, so only an empty text turns their blocks off.
    const QString conceptNote = text::trim(s.conceptNote);
    Values blocks = {
        {QStringLiteral("deepVisionBlock"),
         s.deepVision ? expand(QStringLiteral("standard/deep_vision"), {}) : QString()},
        {QStringLiteral("conceptBlock"), conceptNote.isEmpty()
                                             ? QString()
                                             : expand(QStringLiteral("standard/concept"),
                                                      {{QStringLiteral("concept"), conceptNote}})},
        {QStringLiteral("includeBlock"),
         s.includeText.isEmpty() ? QString()
                                 : expand(QStringLiteral("standard/include"),
                                          {{QStringLiteral("includeText"), s.includeText}})},
        {QStringLiteral("excludeBlock"),
         s.excludeText.isEmpty() ? QString()
                                 : expand(QStringLiteral("standard/exclude"),
                                          {{QStringLiteral("excludeText"), s.excludeText}})},
        {QStringLiteral("categoryBlock"),
         s.detectCategories
             ? expand(QStringLiteral("standard/categories"),
                      {{QStringLiteral("adobeList"), adobeList(s.adobeCategories)},
                       {QStringLiteral("primaryList"), commaText(s.shutterPrimary)},
                       {QStringLiteral("secondaryList"), commaText(s.shutterSecondary)}})
             : QString()},
        {QStringLiteral("peopleBlock"),
         s.includePeople ? expand(QStringLiteral("standard/people"), {}) : QString()},
    };
    return expand(QStringLiteral("standard/prompt"),
                  {{QStringLiteral("titleMax"), QString::number(s.titleMax)},
                   {QStringLiteral("descriptionMax"), QString::number(s.descriptionMax)},
                   {QStringLiteral("countText"), countText(s.keysFrom, s.keysTo)}},
                  blocks);
}

QString BuildGettyPrompt(const PromptSettings& s) {
    const QString rangeText =
        QStringLiteral("between %1 and %2 keywords. Priority: Accuracy over quantity.")
            .arg(s.keysFrom)
            .arg(s.keysTo);
    Values blocks = {
        {QStringLiteral("dictionaryLines"), asLines(text::splitLines(s.gettyDictionary))},
        {QStringLiteral("deepVisionBlock"),
         s.deepVision ? expand(QStringLiteral("getty/deep_vision"), {}) : QString()},
        {QStringLiteral("peopleRules"), expand(s.includePeople ? QStringLiteral("getty/people")
                                                               : QStringLiteral("getty/no_people"),
                                               {})},
    };
    return expand(QStringLiteral("getty/prompt"),
                  {{QStringLiteral("bannedList"),
                    bannedList(s.gettyBlacklist, s.gettyDictionary, s.excludeText)},
                   {QStringLiteral("titleMax"), QString::number(s.titleMax)},
                   {QStringLiteral("descriptionMax"), QString::number(s.descriptionMax)},
                   {QStringLiteral("concept"), text::trim(s.conceptNote)},
                   {QStringLiteral("includeText"), s.includeText},
                   {QStringLiteral("rangeText"), rangeText}},
                  blocks);
}

QString ReadGettyDictionaryText() {
    const auto lines = readListLines(dictionaryFile());
    // When readListLines gives no lines, the text is empty; the dictionary comes back as lines and
    // the blacklist below as comma text.
    return lines ? asLines(*lines) : QString();
}

QString ReadGettyBlacklistCommaText() {
    const auto lines = readListLines(blacklistFile());
    return lines ? commaText(*lines) : QString();
}

}  // namespace tagging
