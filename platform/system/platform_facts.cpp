/*
 * Collects the SDL version and kernel release and compares them with the minimums.
 * GetPlatformFacts prefers injected facts and otherwise gathers the machine's on first need; one
 * mutex covers both paths.
 */
#include "platform/system/platform_facts.h"

#include <SDL.h>

#include <sys/utsname.h>

#include <cstdio>
#include <mutex>
#include <tuple>

namespace platform {

namespace {

std::mutex g_factsMutex;
std::optional<PlatformFacts> g_injectedFacts;

PlatformFacts MachineFacts()
{
    PlatformFacts facts;
    SDL_version linked;
    // This asks the library loaded at run time, which may differ from the headers compiled
    // against.
    SDL_GetVersion(&linked);
    facts.soundLayerMajor = linked.major;
    facts.soundLayerMinor = linked.minor;
    facts.soundLayerPatch = linked.patch;
    facts.soundLayerSufficient = SoundLayerSufficient(linked.major, linked.minor, linked.patch);
    utsname names {};
    if (uname(&names) == 0)
        facts.kernelRelease = names.release;
    facts.oldPlatform = KernelIsOld(facts.kernelRelease);
    return facts;
}

} // namespace

bool SoundLayerSufficient(int major, int minor, int patch)
{
    // Tuples compare from left to right, so 2.0.9 fails against 2.0.10 and 2.1.0 passes.
    return std::tie(major, minor, patch)
        >= std::tie(kMinimumSoundLayer[0], kMinimumSoundLayer[1], kMinimumSoundLayer[2]);
}

bool KernelIsOld(const std::string& release)
{
    int major = 0;
    int minor = 0;
    // An unreadable release says nothing against the platform.
    if (std::sscanf(release.c_str(), "%d.%d", &major, &minor) != 2)
        return false;
    // Release 2.6.32 is old, while 3.2 itself is not.
    return std::tie(major, minor) < std::tie(kMinimumKernel[0], kMinimumKernel[1]);
}

PlatformFacts GetPlatformFacts()
{
    std::lock_guard lock(g_factsMutex);
    if (g_injectedFacts)
        return *g_injectedFacts;
    static const PlatformFacts machine = MachineFacts();
    // Returned by copy, so a later injection cannot change what a caller holds.
    return machine;
}

void InjectPlatformFacts(std::optional<PlatformFacts> facts)
{
    std::lock_guard lock(g_factsMutex);
    g_injectedFacts = std::move(facts);
}

} // namespace platform
