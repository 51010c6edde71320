#pragma once

// How the desktop recognises our windows: the program name and class that make up every
// window's WM_CLASS (and its Wayland app id), and the icon every window shows. Both match the
// installed desktop entry and icons, which are named after the application's identifier, so the
// windows group under the menu entry and the task bar shows the entry's icon.

#include <string>

namespace loomi::platform::gtk {

// Before GTK opens the display: the program name becomes `identifier`.
void name_the_program(const std::string& identifier);

// After GTK is initialised, which sets a class of its own: the window class becomes `identifier`
// too, and the default icon the icon theme's `identifier` icon when one is installed, else the
// page's favicon embedded in the executable (a run from the build tree has no installed icon).
void present_windows_as(const std::string& identifier);

}  // namespace loomi::platform::gtk
