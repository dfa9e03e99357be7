/*
 * Holds the two agencies' fixed category lists and the test for whether two category names are the
 * same. Each list is a function-local static, built once on its first call and handed out by
 * reference, so every caller sees the same object in the same order.
 */
#include "tagging/categories.h"

#include "platform/text/text.h"

namespace tagging {

const QStringList& adobeCategories() {
    // The order matters: adobeNumber in csv_files.cpp writes an Adobe category as its position
    // plus one, so when the box lists these names in this order, "Animals" becomes 1 and "Travel"
    // 21.
    static const QStringList names = {"Animals",
                                      "Buildings and Architecture",
                                      "Business",
                                      "Drinks",
                                      "The Environment",
                                      "States of Mind",
                                      "Food",
                                      "Graphic Resources",
                                      "Hobbies and Leisure",
                                      "Industry",
                                      "Landscape",
                                      "Lifestyle",
                                      "People",
                                      "Plants and Flowers",
                                      "Culture and Religion",
                                      "Science",
                                      "Social Issues",
                                      "Sports",
                                      "Technology",
                                      "Transport",
                                      "Travel"};
    return names;
}

const QStringList& shutterstockCategories() {
    // "Signs/Symbols" is the agency's own name for the category.
    static const QStringList names = {"Abstract",
                                      "Animals/Wildlife",
                                      "Arts",
                                      "Backgrounds/Textures",
                                      "Beauty/Fashion",
                                      "Buildings/Landmarks",
                                      "Business/Finance",
                                      "Celebrities",
                                      "Education",
                                      "Food and Drink",
                                      "Healthcare/Medical",
                                      "Holidays",
                                      "Industrial",
                                      "Interiors",
                                      "Miscellaneous",
                                      "Nature",
                                      "Objects",
                                      "Parks/Outdoor",
                                      "People",
                                      "Religion",
                                      "Science",
                                      "Signs/Symbols",
                                      "Sport/Recreation",
                                      "Technology",
                                      "Transportation",
                                      "Vintage"};
    return names;
}

// Only the first name's emptiness is checked: an a that trims to empty returns false before any
// comparison, so "" and " " are not the same category, while a non-empty a against a blank b fails
// the comparison. Example: "Nature" and " nature" trim to "Nature" and "nature", equal once case
// is ignored, so the result is true.
bool sameCategory(const QString& a, const QString& b) {
    const QString first = text::trim(a);
    return !first.isEmpty() && first.compare(text::trim(b), Qt::CaseInsensitive) == 0;
}

}  // namespace tagging
