/*
 * Compile-time identity strings of the application, and the registration function for the command
 * that reports its version.
 */
#pragma once

#include <string_view>

namespace loomi::app {

inline constexpr std::string_view product_name = "Nimbo Zorbi Coding";
inline constexpr std::string_view app_version = "0.4.4";
inline constexpr std::string_view app_identifier = "com.quorvex.loomi";

class CommandTable;
void register_version_commands(CommandTable& table);

}  // namespace loomi::app
