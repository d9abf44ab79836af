#include "decks/cd_source.h"

#include "decks/deck.h"

void CDaxCdSource::Eject()
{
    if (m_deck.PlatterTurning())
        m_deck.DoStartStop();
    // drive handling comes with the CD drive support
}

void CDaxCdSource::OnPlatterStopped() { m_deck.GetControls().driveChooser.SetEnabled(true); }

void CDaxCdSource::OnShutdown() { m_deck.GetControls().driveChooser.SetCurSel(0); }
