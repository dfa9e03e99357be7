#pragma once

#include <QString>
#include <optional>

// Rules of the AI tagger window that need no widgets.
namespace tagging {

// The keyword range: "from" and "to" keywords asked of the model. Whenever the upper bound
// changes, the lower bound comes down to two below it when it stood higher, and it cannot be
// raised past that (a gap of two, not one). Changes of the lower bound run no rule.
struct KeywordRange {
    int from;         // the lower bound after the rule
    int fromMaximum;  // the largest lower bound the user can set
};
KeywordRange keywordRange(int from, int to);

// The two Shutterstock boxes never show the same category: when the box that just changed
// shows the category the other box shows, it is emptied. The shown names are compared
// (sameCategory), an item or a name no item holds alike. A batch run (or a grid
// row being loaded) suspends the rule. Returns whether the changed box is emptied.
bool shutterstockClash(const QString& changed, const QString& other, bool batchProcessing);

// The key the session hands its cloud-AI client at showing: the main window's key as it
// stands, an empty one too, or none when it is exactly kNoAPIKey (the main window has no key).
std::optional<QString> geminiKeyToHandOver(const QString& apiKey);

// The status line after a failed exchange with the AI service, by its HTTP status (0: no
// reply came).
QString requestFailureText(int status);

}  // namespace tagging
