#pragma once
// The program's string table entries that more than one window uses.

namespace resources {

// String 101: the system menu's about entry, and the command it sends.
constexpr const char* kAboutMenuText = "&AboutTenvo ...";
constexpr unsigned kAboutMenuCommand = 0x10;

} // namespace resources
