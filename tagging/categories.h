#pragma once

#include <QString>
#include <QStringList>

// The agencies' category names as the tagger's category boxes list them. A box may show a
// name it does not list (a reply's or a row's), but its list never grows: the prompts offer,
// and Adobe's upload file numbers, only these.
namespace tagging {

// Adobe Stock: 21 names, numbered 1 to 21 in this order in Adobe's upload file.
const QStringList& adobeCategories();

// Shutterstock: 26 names, the same for the primary and the secondary box.
const QStringList& shutterstockCategories();

// Whether two names name the same category: the same text, letter case and blanks at the ends
// aside, whether a list holds it or not ("Nightlife" and "nightlife "). An empty name names none.
// Shutterstock's primary and secondary category are never the same one.
bool sameCategory(const QString& a, const QString& b);

}  // namespace tagging
