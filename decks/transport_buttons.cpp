/*
 * Switches a deck's transport buttons on and off together with their picture and text colour. Init
 * has to run first; it keeps the button pointers without owning them. Until then, and for a null
 * button, SetEnabled does nothing and IsEnabled answers false.
 */
#include "decks/transport_buttons.h"

CDaxTransportButtons::CDaxTransportButtons() = default;

void CDaxTransportButtons::Init(CNiButton* eject, CNiButton* startStop, CNiButton* needle,
                                CNiButton* direction, CNiButton* rewind, CNiButton* fastForward,
                                CNiButton* previous, CNiButton* next)
{
    // The order has to match the enum, since the other methods index by it.
    CNiButton* const buttons[kCount] = {eject, startStop, needle, direction,
                                        rewind, fastForward, previous, next};
    for (int i = 0; i < kCount; ++i) {
        m_buttons[i] = buttons[i];
        if (buttons[i]) {
            // Saved here because SetEnabled replaces the button's state images.
            m_disabled[i] = buttons[i]->StateImageA();
            m_enabled[i] = buttons[i]->StateImageB();
        }
    }
}

void CDaxTransportButtons::SetEnabled(int index, bool on)
{
    if (index < 0 || index >= kCount || !m_buttons[index])
        return;
    CNiButton& b = *m_buttons[index];
    b.SetEnabled(on);
    b.SetStateImages(on ? m_enabled[index] : m_disabled[index]);
    b.SetTextColors(on ? CNiColor(0, 0, 0) : CNiColor(128, 128, 128));
}

bool CDaxTransportButtons::IsEnabled(int index) const
{
    return index >= 0 && index < kCount && m_buttons[index] && m_buttons[index]->IsEnabled();
}

void CDaxTransportButtons::EnablePlayControls()
{
    // Eject, start/stop and direction keep their state; they have calls of their own.
    for (int i : {kNeedle, kRewind, kFastForward, kNext, kPrevious})
        SetEnabled(i, true);
}

void CDaxTransportButtons::DisableAll()
{
    for (int i = 0; i < kCount; ++i)
        SetEnabled(i, false);
}
