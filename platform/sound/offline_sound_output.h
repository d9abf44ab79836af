#pragma once
// An output that renders only when asked: a test advances it by a number of
// frames, so positions, notifications and fades are deterministic. Opened
// like any device by its id, "offline:" + its name.

#include "platform/sound/sound_types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class SoundMixer;

class OfflineSoundOutput {
public:
    // Registers an output of that name (replacing one of the same name).
    static std::shared_ptr<OfflineSoundOutput> Create(const std::string& name);
    static std::shared_ptr<OfflineSoundOutput> Find(const std::string& name);
    static std::vector<std::string> Names();
    ~OfflineSoundOutput();

    const std::string& Name() const { return m_name; }
    std::string Id() const { return "offline:" + m_name; }

    // Renders frames of the open device's mix in its primary format and
    // appends them (interleaved) to out when given; silence without device.
    void Advance(int frames, std::vector<float>* out = nullptr);
    bool Attached() const;
    WaveFormat Format() const;
    std::uint64_t FramesRendered() const;

    // Behaves from now on like an output that vanished.
    void Fail();

    // For the device: attach, detach, fault state.
    void Attach(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format);
    void Detach(const SoundMixer* mixer);
    bool Failed() const;

private:
    explicit OfflineSoundOutput(std::string name) : m_name(std::move(name)) {}

    const std::string m_name;
    mutable std::mutex m_mutex;
    std::shared_ptr<SoundMixer> m_mixer;
    WaveFormat m_format;
    bool m_failed = false;
    std::uint64_t m_rendered = 0;
    std::vector<float> m_chunk;
};

} // namespace platform
