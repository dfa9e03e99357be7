/*
 * Pure functions behind the tagger window's rules; they take plain values, so they run without
 * widgets.
 */
#include "tagging/tagger_rules.h"

#include "records/main_state.h"
#include "tagging/categories.h"

namespace tagging {

KeywordRange keywordRange(int from, int to) {
    const int highest = to - 2;
    // Example: to 42 gives a highest value of 40, so from 41 drops to 40 while from 39 stays; to 1
    // gives -1 for both.
    return {from > highest ? highest : from, highest};
}

bool shutterstockClash(const QString& changed, const QString& other, bool batchProcessing) {
    return !batchProcessing && sameCategory(changed, other);
}

std::optional<QString> geminiKeyToHandOver(const QString& apiKey) {
    // The comparison is exact, so an empty key is still handed over.
    if (apiKey == QLatin1String(kNoAPIKey)) return std::nullopt;
    return apiKey;
}

QString requestFailureText(int status) {
    switch (status) {
        // Status 0 stands for no reply; any unlisted code, such as 500, gets the generic text with
        // its number.
        case 0:
            return QStringLiteral(
                "Error 0: Connection timeout or Google Free Tier service overloaded. Try again "
                "later.");
        case 429:
            return QStringLiteral("Error 429: Free Tier API Limit reached. Try again later.");
        case 503:
            return QStringLiteral(
                "Error 503: Google servers overloaded for Free Tier users. Try again later.");
        default:
            return QStringLiteral("AI Analysis failed (Error %1). Tag not counted.").arg(status);
    }
}

}  // namespace tagging
