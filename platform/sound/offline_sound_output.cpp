/*
 * Renders a mixer in the calling thread, on request, and keeps a registry through which outputs
 * are found by name. A device attaches its mixer and format, and Advance() then pulls frames from
 * it. One mutex guards the registry and another the state of each output; no method here takes
 * both.
 */
#include "platform/sound/offline_sound_output.h"

#include "platform/sound/sound_mixer.h"
#include "platform/thread/realtime_guard.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

std::mutex g_registryMutex;
// Weak pointers, so being registered doesn't keep an output alive.
std::map<std::string, std::weak_ptr<OfflineSoundOutput>>& Registry()
{
    static std::map<std::string, std::weak_ptr<OfflineSoundOutput>> registry;
    return registry;
}

} // namespace

std::shared_ptr<OfflineSoundOutput> OfflineSoundOutput::Create(const std::string& name)
{
    // The private constructor rules out std::make_shared. A replaced output lives on with its
    // owners but can't be found any more.
    std::shared_ptr<OfflineSoundOutput> output(new OfflineSoundOutput(name));
    std::lock_guard<std::mutex> guard(g_registryMutex);
    Registry()[name] = output;
    return output;
}

std::shared_ptr<OfflineSoundOutput> OfflineSoundOutput::Find(const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    auto it = Registry().find(name);
    // Yields null when the last owner is gone but the destructor hasn't removed the entry yet.
    return it == Registry().end() ? nullptr : it->second.lock();
}

std::vector<std::string> OfflineSoundOutput::Names()
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    std::vector<std::string> names;
    for (const auto& [name, output] : Registry())
        if (!output.expired())
            names.push_back(name);
    return names;
}

OfflineSoundOutput::~OfflineSoundOutput()
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    auto it = Registry().find(m_name);
    // This output's own weak pointer has expired by now. A live entry belongs to a newer output of
    // the same name and must stay.
    if (it != Registry().end() && it->second.expired())
        Registry().erase(it);
}

void OfflineSoundOutput::Advance(int frames, std::vector<float>* out)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const int channels = m_format.nChannels;
    while (frames > 0) {
        const int n = std::min(frames, SoundMixer::kPeriodFrames);
        // Zeroed beforehand, so a missing mixer or a failed output gives silence of the full
        // length.
        m_chunk.assign(static_cast<std::size_t>(n) * channels, 0.0f);
        if (m_mixer != nullptr && !m_failed) {
            // The test's thread stands in for the audio callback's meanwhile.
            RealtimeScope realtime;
            m_mixer->Render(m_chunk.data(), n);
        }
        if (out != nullptr)
            out->insert(out->end(), m_chunk.begin(), m_chunk.end());
        // Silent frames count too, and attaching another mixer doesn't restart the count.
        m_rendered += static_cast<std::uint64_t>(n);
        frames -= n;
    }
}

bool OfflineSoundOutput::Attached() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_mixer != nullptr;
}

WaveFormat OfflineSoundOutput::Format() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_format;
}

std::uint64_t OfflineSoundOutput::FramesRendered() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_rendered;
}

void OfflineSoundOutput::Fail()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_failed = true;
}

bool OfflineSoundOutput::Failed() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_failed;
}

void OfflineSoundOutput::Attach(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_mixer = mixer;
    m_format = format;
    // A new attachment ends an earlier failure.
    m_failed = false;
}

void OfflineSoundOutput::Detach(const SoundMixer* mixer)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // A late detach by a former mixer leaves its successor attached. The lock also makes this wait
    // until a running Advance() has finished.
    if (m_mixer.get() == mixer)
        m_mixer = nullptr;
}

} // namespace platform
