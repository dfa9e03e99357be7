/*
 * Moves a window's bounds between the settings file and its outer geometry, frame included,
 * through OuterBounds; restore fills a missing width or height with the window's current size.
 */
#include "records/windows/window_bounds.h"

#include <QWidget>

#include "platform/widgets/outer_bounds.h"

namespace windowbounds {

void restore(QWidget& window, OuterBounds& outer, const settingsfile::WindowBounds& stored) {
    outer.setOuterGeometry(StoredBounds{stored.left, stored.top,
                                        stored.width.value_or(window.width()),
                                        stored.height.value_or(window.height())});
}

settingsfile::WindowBounds current(const OuterBounds& outer) {
    const QRect bounds = outer.outerGeometry();
    return {bounds.width(), bounds.height(), bounds.left(), bounds.top()};
}

}  // namespace windowbounds
