#pragma once

#include "records/settings_file.h"

class OuterBounds;
class QWidget;

// The bounds of a window that keeps them in the settings file (the main window and the AI
// tagger): its outer bounds, frame included, as the file stores them.
namespace windowbounds {

// Gives the window the stored bounds. A width or height that is no integer takes the window's
// size as it stands; bounds that would not fit on a screen are taken onto one (fitOnScreens),
// the window's minimum size holding.
void restore(QWidget& window, OuterBounds& outer, const settingsfile::WindowBounds& stored);

// The window's outer bounds as the close stores them.
settingsfile::WindowBounds current(const OuterBounds& outer);

}  // namespace windowbounds
