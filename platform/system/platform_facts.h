#pragma once
// Facts about the running platform for the start-up checks: is the sound and
// multimedia layer recent enough, and is this an old system the program is
// not meant for (it still runs there). Taken from the machine once; a test
// injects an old platform instead.

#include <optional>
#include <string>

namespace platform {

struct PlatformFacts {
    // Version of the sound and multimedia layer (SDL) the program runs with.
    int soundLayerMajor = 0;
    int soundLayerMinor = 0;
    int soundLayerPatch = 0;
    // The layer offers everything the program needs.
    bool soundLayerSufficient = false;
    // Kernel release, e.g. "6.1.0-18-amd64", and whether it is older than the
    // program is meant for.
    std::string kernelRelease;
    bool oldPlatform = false;
};

// Oldest sound layer and kernel the program is meant for.
inline constexpr int kMinimumSoundLayer[3] = {2, 0, 10};
inline constexpr int kMinimumKernel[2] = {3, 2};

// The injected facts when a test set some, else the machine's.
PlatformFacts GetPlatformFacts();
// Replaces the machine's facts until called again with std::nullopt.
void InjectPlatformFacts(std::optional<PlatformFacts> facts);

// Derives the two verdicts from the version numbers (exposed for tests).
bool SoundLayerSufficient(int major, int minor, int patch);
bool KernelIsOld(const std::string& release);

} // namespace platform
