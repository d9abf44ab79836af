#pragma once
// The platter model: one revolution is one output buffer of 120 blocks
// (564480 bytes), so an angle is a place in the deck's output buffer.

#include "platform/controls/ni_controls.h"
#include "platform/window/window.h"

#include <cstdint>

class CDaxTurntable {
public:
    static constexpr double kRevolutionBytes = 564480.0;

    CDaxTurntable();

    void Reset();
    // The 3D knob becomes the platter; mode "Drag".
    void Attach(platform::HWND target, std::int32_t deck, CNiKnob* knob2D, CNiKnob* knob3D);
    void SetMode(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    void SelectKnob(int index);
    CNiKnob* Knob() const { return m_knob; }

    void BeginTouch();
    void Track();
    void Release();
    // true when a "Drop"-mode loop started.
    bool EndScratch(double knobValue, bool loop);
    void Advance(double speed);
    void SetPhaseFromBytes(std::int32_t bytes);
    // Backward buffer positions, bytes.
    void SetPositions(std::int32_t play, std::int32_t write);
    // Forward buffer positions, bytes; ignored while touched.
    void UpdateFromPlayPosition(std::int32_t play, std::int32_t write);
    std::int32_t GetPlayedBytes() const;
    std::int32_t GetBlock() const;
    std::int32_t GetBlocksLeft() const;
    double GetPhase() const { return m_phase; }
    double GetRemainingPhase() const { return 1.0 - m_reversePhase; }
    double GetLastMove() const { return m_lastMovement; }
    double GetStartPhase() const { return m_loopStart; }
    bool IsFeedEnabled() const { return m_feedEnabled != 0; }
    void SetFeedEnabled(bool on);
    void ResetPhase();
    void ClearReleased() { m_loop = 0; }
    bool IsScratchPending() const { return m_mode == 0 && m_touched != 0; }

    bool IsTouched() const { return m_touched != 0; }
    // A touch always ends at a mouse-up or a needle lift, whatever the deck does.
    void ClearTouch() { m_touched = 0; m_tracking = 0; }
    // 1 while a "Drop"-mode loop runs.
    bool IsLoopHeld() const { return m_loop != 0; }
    bool IsReverse() const { return m_reverse != 0; }
    std::uint8_t& ReverseFlag() { return m_reverse; }
    void SetReverse(bool on) { m_reverse = on ? 1 : 0; }
    std::int32_t GetDistance() const { return m_distance; }

private:
    std::uint8_t m_touched = 0;
    std::uint8_t m_loop = 0;
    std::uint8_t m_reverse = 0;
    std::uint8_t m_tracking = 0;
    std::uint8_t m_knobIndex = 0;
    double m_period = 3.2;
    CNiKnob* m_knob = nullptr;
    std::uint8_t m_heldStill = 0;
    // A movement was tracked since the last look that found the knob unmoved.
    std::uint8_t m_movedSinceStillLook = 0;
    std::uint8_t m_feedEnabled = 1;
    double m_scratchSum = 0.0;
    std::int32_t m_deck = 0;
    double m_phaseAtTouch = 0.0;
    double m_lastMovement = 0.0;
    double m_phaseAtRelease = 0.0;
    double m_loopStart = 0.0;
    double m_lastKnobValue = 0.0;
    double m_previousPhase = 0.0;
    double m_phase = 0.0;
    double m_reversePhase = 0.0;
    platform::HWND m_target = nullptr;
    std::int32_t m_mode = 0;
    std::int32_t m_distance = 0;
    CNiKnob* m_knob2D = nullptr;
    CNiKnob* m_knob3D = nullptr;
};
