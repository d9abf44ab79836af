#pragma once
// The program's persistent store of named values: 32-bit numbers and strings
// in one INI file, $XDG_CONFIG_HOME/Orvane/Tenvo.conf (by default under
// ~/.config), group "Settings".
//
//  - Every read looks at the file as it is now; every write reaches the file
//    before it returns (or, inside a RegistryBatch, when the batch ends), the
//    file being written whole and renamed into place.
//  - Numbers and strings are kept apart: a number never reads as a string or
//    the other way round. A value that is missing, damaged or of the other
//    kind reads as missing.
//  - Nothing here throws. A file that cannot be read reads as empty; a write
//    that cannot reach the file is kept in memory for the rest of the run, so
//    later reads still see it. Each kind of trouble is reported once, through
//    the reporter (standard error by default).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Configuration root the store lives under ("" = $XDG_CONFIG_HOME, else
// ~/.config). Changing it forgets values kept in memory and re-arms the
// one-time reports. Tests point it at a folder of their own.
void SetRegistryFolder(const std::string& configRoot);
// Full path of the store's file.
std::string RegistryFilePath();

// Receives the one-time reports. An empty function restores the default
// (standard error).
void SetRegistryReporter(std::function<void(const std::string& message)> reporter);

// True when a value of that name exists, whatever its kind.
bool RegistryValueExists(const std::string& name);
std::optional<std::uint32_t> RegistryReadNumber(const std::string& name);
std::optional<std::string> RegistryReadString(const std::string& name);
// Both return false when the value could not reach the file (it is then kept
// in memory for the run).
bool RegistryWriteNumber(const std::string& name, std::uint32_t value);
bool RegistryWriteString(const std::string& name, const std::string& value);

// While one lives (on any thread), writes are kept in memory, seen at once by
// every read, and reach the file together, in one whole-file write, when the
// last one ends. For passes that write many values at once (start-up).
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
};

// How many times the file was written since the process started.
long RegistryFileWrites();

} // namespace platform
