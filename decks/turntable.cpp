/*
 * Turns the hand's movement of a platter knob into play, speed and loop messages for the deck
 * window, and keeps the platter's phase as a fraction of one turn. Attach comes first; a touch
 * then runs BeginTouch, Track for the movements and EndScratch. Between touches the phase follows
 * the play position. The feed flag goes off on a backward movement or a release, and on again once
 * the output distance falls below the deck's latency.
 */
#include "decks/turntable.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/block.h"

#include <cmath>

CDaxTurntable::CDaxTurntable() { Reset(); }

void CDaxTurntable::Reset()
{
    m_touched = m_loop = m_reverse = m_tracking = m_knobIndex = 0;
    m_period = 3.2;
    m_knob = nullptr;
    m_heldStill = 0;
    m_movedSinceStillLook = 0;
    m_feedEnabled = 1;
    m_scratchSum = 0.0;
    m_deck = 0;
    m_phaseAtTouch = m_lastMovement = m_phaseAtRelease = m_loopStart = 0.0;
    m_lastKnobValue = m_previousPhase = m_phase = m_reversePhase = 0.0;
    m_target = nullptr;
    m_mode = 0;
    m_distance = 0;
    m_knob2D = m_knob3D = nullptr;
}

void CDaxTurntable::Attach(platform::HWND target, std::int32_t deck, CNiKnob* knob2D, CNiKnob* knob3D)
{
    m_target = target;
    m_deck = deck;
    m_knob2D = knob2D;
    m_knob3D = knob3D;
    // The knob and its index have to agree, and both are set before SetMode, which styles the
    // pointer of the active knob.
    m_knob = knob3D;
    m_knobIndex = 1;
    SetMode(0);
}

void CDaxTurntable::SetMode(std::int32_t mode)
{
    m_mode = mode;
    if (m_knob)
        m_knob->Pointer(1).SetStyle(mode == 0 ? 5 : 0);
}

void CDaxTurntable::SelectKnob(int index)
{
    m_knobIndex = index == 0 ? 0 : 1;
    m_knob = m_knobIndex == 0 ? m_knob2D : m_knob3D;
    SetMode(m_mode);
}

void CDaxTurntable::BeginTouch()
{
    m_phaseAtTouch = m_phase;
    m_touched = 1;
    m_heldStill = 0;
    m_movedSinceStillLook = 0;
    if (m_mode == 0) {
        m_scratchSum = 0.0;
    } else if (m_mode == 1) {
        // Mode 1 stops the deck at the touch itself; in mode 0 it plays on until Track finds the
        // knob held still.
        platform::SendMessage(m_target, WM_APP_DECK_PLAY, static_cast<platform::WPARAM>(m_deck), 0);
        m_loop = 0;
    }
}

void CDaxTurntable::Track()
{
    if (!m_touched || !m_knob)
        return;
    const double k = m_knob->Value();
    // While m_tracking is 0, the knob's present value becomes the reference, so m is 0 and not a
    // jump from an old value.
    if (!m_tracking) {
        m_lastKnobValue = k;
        m_tracking = 1;
    }
    double m = k - m_lastKnobValue;
    // The knob wraps at 1.0, so a step of more than half a turn is read as the short way round:
    // 0.98 to 0.03 gives -0.95, then 0.05 forward.
    if (m > 0.5)
        m -= 1.0;
    else if (m < -0.5)
        m += 1.0;
    const platform::UINT playMessage = m_reverse ? WM_APP_DECK_REVERSE_PLAY : WM_APP_DECK_PLAY;
    const auto deck = static_cast<platform::WPARAM>(m_deck);
    if (m == 0.0) {
        m_lastKnobValue = k;
        // Every knob value change tracks its movement at once, so the deck's
        // periodic look usually finds the knob where the last change left it,
        // also while the hand keeps dragging: only a look after a whole
        // period without a movement means the platter is held still.
        // Stopping at every look cut a steady drag every 300 ms, and the
        // reverse stream restarted at the touch point each time.
        if (m_movedSinceStillLook) {
            m_movedSinceStillLook = 0;
            return;
        }
        if (!m_heldStill) {
            m_heldStill = 1;
            platform::SendMessage(m_target, playMessage, deck, 0);
        }
        return;
    }
    // The first movement after a hold starts a new sum and lets the deck play again, in the
    // direction m_reverse selects.
    if (m_heldStill) {
        m_scratchSum = 0.0;
        m_heldStill = 0;
        platform::SendMessage(m_target, playMessage, deck, 1);
    }
    m_movedSinceStillLook = 1;
    m_scratchSum += m;
    m_lastKnobValue = k;
    if (m < 0.0)
        SetFeedEnabled(false);
    m_lastMovement = m;
}

void CDaxTurntable::Release()
{
    if (!m_touched)
        return;
    SetFeedEnabled(false);
    const auto deck = static_cast<platform::WPARAM>(m_deck);
    // The block under the knob is sent before the play message, so that the deck has it when it
    // starts.
    platform::SendMessage(m_target, WM_APP_TURNTABLE_SPEED, deck, GetBlock());
    platform::SendMessage(m_target, WM_APP_DECK_PLAY, deck, 1);
}

bool CDaxTurntable::EndScratch(double knobValue, bool loop)
{
    bool looping = false;
    if (m_mode == 0) {
        m_tracking = 0;
        Release();
    } else if (m_mode == 1) {
        // The part of a turn from the knob's position forward to the phase: phase 0.1 and knob 0.9
        // give -0.8, so 0.2.
        double d = m_phase - knobValue;
        if (d < 0.0)
            d += 1.0;
        // Dividing and multiplying by 4 cuts the length to a multiple of 4 bytes, for example 1003
        // to 1000.
        const std::int32_t bytes = static_cast<std::int32_t>(kRevolutionBytes * d) / 4 * 4;
        // A loop of no length is no loop: the click drops the needle there,
        // as a plain release does (the main mixer does the same with it).
        if (!loop || bytes <= 0) {
            Release();
        } else {
            m_loop = 1;
            m_loopStart = knobValue;
            m_phaseAtRelease = m_phase;
            const auto deck = static_cast<platform::WPARAM>(m_deck);
            platform::SendMessage(m_target, WM_APP_OPEN_SECOND_BUFFER, deck, bytes);
            platform::SendMessage(m_target, WM_APP_SECOND_BUFFER_SEEK, deck, 0);
            looping = true;
        }
    }
    // Cleared last, because Release does nothing once m_touched is 0.
    m_touched = 0;
    return looping;
}

void CDaxTurntable::Advance(double speed)
{
    // At speed 1 and the initial period a call adds 0.05 / 3.2 = 0.015625, so 64 calls make one
    // turn.
    m_phase += 0.05 / m_period * speed;
    if (m_phase >= 1.0)
        m_phase -= 1.0;
}

void CDaxTurntable::SetPhaseFromBytes(std::int32_t bytes)
{
    // The bytes count from the loop's start. One subtraction is enough as long as the sum stays
    // below 2.
    m_phase = m_loopStart + bytes / kRevolutionBytes;
    if (m_phase >= 1.0)
        m_phase -= 1.0;
}

static std::int32_t OutputDistance(std::int32_t play, std::int32_t write)
{
    // Counts the blocks from play to write round the ring. The % operator keeps the sign, so
    // kOutputSlots is added before the second one: a difference of -3 gives kOutputSlots - 3.
    return ((write / kBlockBytes - play / kBlockBytes) % kOutputSlots + kOutputSlots) % kOutputSlots;
}

void CDaxTurntable::SetPositions(std::int32_t play, std::int32_t write)
{
    m_reversePhase = play / kRevolutionBytes;
    m_distance = OutputDistance(play, write);
    if (m_distance < g_actualEqLatencyBlocks[m_deck].load())
        SetFeedEnabled(true);
}

void CDaxTurntable::UpdateFromPlayPosition(std::int32_t play, std::int32_t write)
{
    // EndScratch measures a loop from m_phase, so play positions must not overwrite it during a
    // touch.
    if (m_touched)
        return;
    m_previousPhase = m_phase;
    m_phase = play / kRevolutionBytes;
    m_distance = OutputDistance(play, write);
    if (m_distance < g_actualEqLatencyBlocks[m_deck].load())
        SetFeedEnabled(true);
}

std::int32_t CDaxTurntable::GetPlayedBytes() const
{
    // Passing the start of the turn makes the difference negative: 0.95 to 0.05 gives -0.9, so 0.1
    // of a turn was played.
    double d = m_phase - m_previousPhase;
    if (d < 0.0)
        d += 1.0;
    return static_cast<std::int32_t>(d * kRevolutionBytes);
}

std::int32_t CDaxTurntable::GetBlock() const
{
    // The knob's full turn (1.0) is its start again: block 0, never 120.
    const std::int32_t block = static_cast<std::int32_t>((m_knob ? m_knob->Value() : 0.0) * 120.0);
    return block >= kOutputSlots || block < 0 ? 0 : block;
}

std::int32_t CDaxTurntable::GetBlocksLeft() const { return 120 - GetBlock(); }

void CDaxTurntable::SetFeedEnabled(bool on)
{
    m_feedEnabled = on ? 1 : 0;
    // The colour only mirrors the flag, which is set with or without a knob.
    if (m_knob)
        m_knob->Pointer(2).SetColor(on ? CNiColor(10, 100, 10) : CNiColor(100, 10, 10));
}

void CDaxTurntable::ResetPhase()
{
    m_touched = 0;
    m_loop = 0;
    m_loopStart = 0.0;
    m_phase = 0.0;
}
