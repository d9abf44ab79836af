#pragma once
// Platform facts that pass every start-up check, so a test's start goes on
// to the windows whatever the machine it runs on.

#include "platform/system/platform_facts.h"

inline platform::PlatformFacts GoodPlatformFacts()
{
    platform::PlatformFacts facts;
    facts.soundLayerMajor = 2;
    facts.soundLayerMinor = 26;
    facts.soundLayerSufficient = true;
    facts.kernelRelease = "6.1.0-18-amd64";
    facts.oldPlatform = false;
    return facts;
}
