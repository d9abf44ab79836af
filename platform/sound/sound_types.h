#pragma once
// Formats, flags and small records of the sound stand-in, with DirectSound's
// values so the engine reads as it would against DirectSound.

#include "platform/sound/result.h"

#include <cstdint>
#include <string>

namespace platform {

class Event;

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    std::uint16_t wFormatTag = WAVE_FORMAT_PCM;
    std::uint16_t nChannels = 2;
    std::uint32_t nSamplesPerSec = 44100;
    std::uint32_t nAvgBytesPerSec = 44100 * 4;
    std::uint16_t nBlockAlign = 4;
    std::uint16_t wBitsPerSample = 16;
};

// A PCM format with the derived fields filled in.
constexpr WaveFormat PcmFormat(int channels, int rate, int bits)
{
    WaveFormat f;
    f.nChannels = static_cast<std::uint16_t>(channels);
    f.nSamplesPerSec = static_cast<std::uint32_t>(rate);
    f.wBitsPerSample = static_cast<std::uint16_t>(bits);
    f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

// Buffer capability flags.
constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr std::uint32_t DSBCAPS_CTRL3D = 0x00000010;
constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr std::uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr std::uint32_t DSBCAPS_CTRLFX = 0x00000200;
constexpr std::uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr std::uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

struct SoundBufferDesc {
    std::uint32_t dwFlags = 0;
    std::uint32_t dwBufferBytes = 0;
    WaveFormat format;
};

// Status bits.
constexpr std::uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr std::uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr std::uint32_t DSBSTATUS_LOOPING = 0x00000004;

// Play flags.
constexpr std::uint32_t DSBPLAY_LOOPING = 0x00000001;

// Lock flags.
constexpr std::uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr std::uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;

// Limits.
constexpr std::int32_t DSBVOLUME_MIN = -10000;
constexpr std::int32_t DSBVOLUME_MAX = 0;
constexpr std::int32_t DSBPAN_LEFT = -10000;
constexpr std::int32_t DSBPAN_CENTER = 0;
constexpr std::int32_t DSBPAN_RIGHT = 10000;
constexpr std::uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr std::uint32_t DSBFREQUENCY_MIN = 100;
constexpr std::uint32_t DSBFREQUENCY_MAX = 200000;
constexpr std::uint32_t DSBSIZE_MIN = 4;
constexpr std::uint32_t DSBSIZE_MAX = 0x0FFFFFFF;
// A buffer that carries effects must hold at least this many milliseconds.
constexpr std::uint32_t DSBSIZE_FX_MIN = 150;

// Notification offset that fires when the buffer stops.
constexpr std::uint32_t DSBPN_OFFSETSTOP = 0xFFFFFFFF;

struct SoundNotifyPosition {
    std::uint32_t dwOffset = 0;
    Event* hEventNotify = nullptr;
};

// Per-effect answers of SetFX.
constexpr std::uint32_t DSFXR_PRESENT = 0;
constexpr std::uint32_t DSFXR_LOCHARDWARE = 1;
constexpr std::uint32_t DSFXR_LOCSOFTWARE = 2;
constexpr std::uint32_t DSFXR_UNALLOCATED = 3;
constexpr std::uint32_t DSFXR_FAILED = 4;
constexpr std::uint32_t DSFXR_UNKNOWN = 5;

// One entry of the device list. The id is what Open takes; the name is what
// the user sees and what the mixer lines are found by.
struct SoundDeviceInfo {
    std::string id;
    std::string name;
};

} // namespace platform
