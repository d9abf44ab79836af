/*
 * Keeps one shared set of volume values per device name and gives mixer lines access to it. Open()
 * turns an index into a name and takes hold of that name's gains; SetValues() and GetValues() then
 * work on the atomics directly, without the map's lock.
 */
#include "platform/sound/mixer_line.h"

#include "platform/sound/sound_device.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex g_linesMutex;

} // namespace

std::shared_ptr<SoundLineGains> SoundLineGainsFor(const std::string& name)
{
    // Entries are never erased, so a volume survives closing the line and is found again under the
    // same name.
    static std::map<std::string, std::shared_ptr<SoundLineGains>> lines;
    std::lock_guard<std::mutex> guard(g_linesMutex);
    auto& entry = lines[name];
    if (entry == nullptr)
        entry = std::make_shared<SoundLineGains>();
    return entry;
}

std::vector<std::string> SoundMixerNames()
{
    // Every sound device has its mixer; the default device is not a mixer of
    // its own.
    std::vector<std::string> names;
    for (const SoundDeviceInfo& info : SoundDevice::Enumerate())
        if (info.id != "default")
            names.push_back(info.name);
    return names;
}

bool SoundMixerLine::Open(int mixerIndex, std::uint32_t componentType)
{
    // Closing first means a failed Open() leaves the line closed, even if it was open before.
    Close();
    if (componentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS &&
        componentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT)
        return false;
    // The list is read anew, so an index is only good while the devices and their order stay the
    // same.
    const std::vector<std::string> names = SoundMixerNames();
    if (mixerIndex < 0 || mixerIndex >= static_cast<int>(names.size()))
        return false;
    m_gains = SoundLineGainsFor(names[static_cast<std::size_t>(mixerIndex)]);
    m_componentType = componentType;
    return true;
}

void SoundMixerLine::Close()
{
    m_gains.reset();
    m_componentType = 0;
}

bool SoundMixerLine::SetValues(std::uint32_t left, std::uint32_t right)
{
    if (m_gains == nullptr)
        return false;
    auto* values = m_componentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ? m_gains->speakers
                                                                           : m_gains->waveOut;
    // Values above the maximum are cut, 70000 to 65535. The channels are stored separately, so a
    // concurrent reader may briefly see the new left with the old right.
    values[0].store(std::min(left, kMaximum), std::memory_order_relaxed);
    values[1].store(std::min(right, kMaximum), std::memory_order_relaxed);
    return true;
}

bool SoundMixerLine::GetValues(std::uint32_t* left, std::uint32_t* right) const
{
    if (m_gains == nullptr || left == nullptr || right == nullptr)
        return false;
    const auto* values = m_componentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS
                             ? m_gains->speakers
                             : m_gains->waveOut;
    *left = values[0].load(std::memory_order_relaxed);
    *right = values[1].load(std::memory_order_relaxed);
    return true;
}

} // namespace platform
