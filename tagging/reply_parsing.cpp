/*
 * Turns a model's answer text into tag fields. The span from the first "{" to the last "}" is cut
 * out and parsed into an ordered JSON object, and only the first of any repeated top-level name is
 * kept. Each field is then looked up by a name comparison that ignores underscores and the case of
 * a to z. Values come back as text through jsonValueText, so a number or true keeps its JSON
 * spelling, while arrays and objects read as empty. SelectComboItemByText stands apart: it maps a
 * category name onto a box's items by a lower-cased substring match in the user's locale.
 */
#include "tagging/reply_parsing.h"

#include <QLocale>
#include <set>
#include <string>

#include "platform/text/text.h"

namespace tagging {
namespace {

// Upper-cases the letters a to z only, so that names compare alike in every locale.
QString asciiUpper(QString s) {
    // Only a to z change, so accented or other non-ASCII letters stay as they are;
    // "adobe_Category" becomes "ADOBE_CATEGORY".
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// Both the wanted names and each member's name pass through here, so "adobe_category" and
// "Adobe_Category" both give "ADOBECATEGORY".
QString comparable(const QString& name) {
    QString s = name;
    s.remove(QLatin1Char('_'));
    return asciiUpper(s);
}

// The explicit byte length keeps an embedded NUL in a UTF-8 name from cutting the text short.
QString memberName(const std::string& key) {
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

}  // namespace

QString ExtractJsonObjectText(const QString& text) {
    const qsizetype first = text.indexOf(QLatin1Char('{'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
    // Example: "x}{a}" has its first "{" at 2 and its last "}" at 4, giving "{a}"; "}{" has its
    // last "}" at 0, before the "{" at 1, so the empty text returns, and parseJsonObject then
    // rejects it.
    if (first < 0 || last <= first) return {};
    return text.mid(first, last - first + 1);
}

std::optional<Json> parseJsonObject(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The outermost object's members are depth 1; a name seen there before is dropped
    // with its value, so that the first one counts.
    std::set<std::string> seen;
    // Returning false at a key drops that member together with its value; keys of nested objects
    // arrive at other depths and always pass.
    const Json::parser_callback_t firstNameCounts = [&seen](int depth, Json::parse_event_t event,
                                                            Json& parsed) {
        if (event != Json::parse_event_t::key || depth != 1) return true;
        return seen.insert(parsed.get<std::string>()).second;
    };
    // The final false turns off exceptions, so malformed or empty text yields a discarded value
    // instead of throwing.
    Json doc = Json::parse(utf8.constBegin(), utf8.constEnd(), firstNameCounts, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

QString jsonValueText(const Json& value) {
    if (value.is_string()) return memberName(value.get_ref<const std::string&>());
    // A dumped scalar keeps its JSON spelling: 3 gives "3", true gives "true", null gives "null".
    if (value.is_array() || value.is_object() || value.is_discarded()) return {};
    return QString::fromStdString(value.dump());
}

QString FindJsonField(const Json& obj, const QString& key, const QString& alias) {
    if (!obj.is_object()) return {};
    const QString k = comparable(key);
    const QString a = comparable(alias);
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        QString n = comparable(memberName(it.key()));
        // Only the member's name loses its blanks, so "Adobe Category" matches the key
        // "adobe_category"; a blank inside key or alias would stay and never match.
        n.remove(QLatin1Char(' '));
        if (n == k || n == a) return jsonValueText(it.value());
    }
    // These loose passes run only when no name matched exactly, and they test the raw name
    // upper-cased with its underscores kept.
    if (k.contains(QLatin1String("ADOBE"))) {
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (asciiUpper(memberName(it.key())).contains(QLatin1String("ADOBE")))
                return jsonValueText(it.value());
    }
    if (k.contains(QLatin1String("SHUTTER"))) {
        const bool one = k.contains(QLatin1Char('1'));
        const bool two = k.contains(QLatin1Char('2'));
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QString u = asciiUpper(memberName(it.key()));
            if (!u.contains(QLatin1String("SHUTTER"))) continue;
            // Example: the key "shutterstock_category_1" holds a 1, so a member "Shutter Category
            // 1", which failed the first pass, is returned here.
            if ((one && u.contains(QLatin1Char('1'))) || (two && u.contains(QLatin1Char('2'))))
                return jsonValueText(it.value());
        }
    }
    return {};
}

QString joinedKeywords(const Json& obj) {
    if (!obj.is_object()) return {};
    const auto found = obj.find("keywords");
    // find compares exactly, so a member named "Keywords" gives the empty text.
    if (found == obj.end() || !found->is_array()) return {};
    QStringList words;
    // Elements keep their JSON form and nested arrays become empty texts, so ["a", 2, []] gives
    // "a, 2, ".
    for (const Json& element : *found) words << jsonValueText(element);
    return words.join(QLatin1String(", "));
}

TagFields readTagFields(const Json& obj) {
    TagFields f;
    f.title = FindJsonField(obj, QStringLiteral("title"), QStringLiteral("Title"));
    f.description =
        FindJsonField(obj, QStringLiteral("description"), QStringLiteral("Description"));
    f.adobeCategory =
        FindJsonField(obj, QStringLiteral("adobe_category"), QStringLiteral("Adobe_Category"));
    f.shutterCategory1 =
        FindJsonField(obj, QStringLiteral("shutterstock_category_1"), QStringLiteral("Shutter1"));
    f.shutterCategory2 =
        FindJsonField(obj, QStringLiteral("shutterstock_category_2"), QStringLiteral("Shutter2"));
    f.keywords = joinedKeywords(obj);
    return f;
}

std::optional<TagFields> parseTaggingAnswer(const QString& answerText) {
    // A found object always gives a TagFields, even when every field in it is empty.
    const std::optional<Json> obj = parseJsonObject(ExtractJsonObjectText(answerText));
    if (!obj) return std::nullopt;
    return readTagFields(*obj);
}

ComboChoice SelectComboItemByText(const QStringList& items, const QString& value) {
    const QLocale locale;
    const QString needle = locale.toLower(text::trim(value));
    // A name of blanks only is no name: it would match every item, or stand in the box as a
    // blank category that the upload files would carry.
    if (needle.isEmpty()) return {};
    // Example: items "Animals" and "Buildings" with the reply " Animal " give the needle "animal",
    // which selects index 0.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (locale.toLower(items[i]).contains(needle)) return {int(i), false};
    // A non-empty name that no item contains, such as "Cars" here, selects nothing and is marked
    // unlisted.
    return {-1, true};
}

}  // namespace tagging
