/*
 * Sets WebKit's CPU painting variable, leaving a value already present untouched.
 */
#include "platform/gtk/painting_mode.hpp"

#include <glib.h>

namespace loomi::platform::gtk {

void prefer_cpu_painting() { g_setenv(cpu_painting_variable, "1", /*overwrite=*/FALSE); }

}  // namespace loomi::platform::gtk
