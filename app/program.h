#pragma once

namespace program {

// The look-and-feel defaults, applied before any window exists.
void applyLookAndFeelDefaults();

// Creates every window of the program in its order; each lives for the whole run.
void createForms();
// Destroys them again, in reverse order.
void destroyForms();

// Closing the main window ends the message loop; the other windows stay as they are, and
// their close handlers do not run.
void endProgramWhenMainWindowCloses();

// The program block: application, windows, message loop.
int run(int argc, char** argv);

}  // namespace program
