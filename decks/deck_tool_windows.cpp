// The deck's tool windows: shown and hidden by the show buttons, stacked
// one under the other at the deck's side of a large screen in the order they
// were opened; and the deck window's own appearance.

#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/window/screen_metrics.h"

#include <cmath>

namespace {

// Stack heights as fractions of the full-screen height.
constexpr double kStackFraction[CDaxDeck::kToolWindowCount] = {0.0, 0.32, 0.24};
// Indexed by window number like kStackFraction, so both tables must keep the same order. Deck info
// comes first with height 0: it pushes nothing down.
constexpr int kDialogIds[CDaxDeck::kToolWindowCount] = {DeckDialogId::kDeckInfo, DeckDialogId::kEqualizer,
                                                       DeckDialogId::kPlayList};

int FullScreenHeight() { return platform::GetSystemMetrics(platform::SM_CYFULLSCREEN); }
int FullScreenWidth() { return platform::GetSystemMetrics(platform::SM_CXFULLSCREEN); }

} // namespace

CNiButton& CDaxDeck::ShowButton(int w)
{
    Controls& c = *m_controls;
    return w == kDeckInfoWindow ? c.showDeckInfo : w == kEqualizerWindow ? c.showEqualizer : c.showPlayList;
}

// A number out of range is ignored. A null window is accepted, and the code below tests for it
// before use.
void CDaxDeck::SetToolWindow(int w, CDaxToolWindow* window)
{
    if (w >= 0 && w < kToolWindowCount)
        m_toolWindows[w] = window;
}

void CDaxDeck::SetPlayListView(QWidget* view)
{
    m_playListWindow.Follow(view);
    SetToolWindow(kPlayListWindow, &m_playListWindow);
}

// The show button is switched even when no window is registered, so the shown state is saved in
// either case. Stacking applies to large screens only.
void CDaxDeck::OnShowToolWindow(int w, bool on)
{
    CDaxToolWindow* window = m_toolWindows[w];
    const bool large = g_smallScreen.load() == 0;
    const bool lowRes = !large;
    if (on) {
        if (window && large) {
            int shownOthers = 0;
            for (int v = 0; v < kToolWindowCount; ++v)
                shownOthers += v != w && ShowButton(v).Value() ? 1 : 0;
            // The newly opened window goes to the bottom: with two others shown it gets 2. This
            // must be set before PlaceToolWindowAtDefault, which compares stack numbers to find
            // the windows above.
            window->stackNumber = shownOthers;
            if (!window->hasMoved)
                PlaceToolWindowAtDefault(w);
        }
        if (window)
            window->ShowToolWindow(true);
        CDaxSettings().SetWindowShown(kDialogIds[w], deckIndex, lowRes, true);
        return;
    }
    if (window)
        window->ShowToolWindow(false);
    if (window && large) {
        // One window moved by hand, even a hidden one, is enough to keep the others where they
        // are.
        bool anyMoved = false;
        for (CDaxToolWindow* v : m_toolWindows)
            anyMoved = anyMoved || (v && v->hasMoved);
        if (!anyMoved) {
            // Negative, so it moves windows up: on a height of 1080 closing the equalizer gives
            // -345. The truncation matches the one in PlaceToolWindowAtDefault, so the gap closes
            // exactly.
            const int shift = static_cast<int>(std::trunc(FullScreenHeight() * -kStackFraction[w]));
            for (int v = 0; v < kToolWindowCount; ++v) {
                CDaxToolWindow* other = m_toolWindows[v];
                // Only shown windows further down the stack than the closed one move up.
                if (v == w || !other || !ShowButton(v).Value() || other->stackNumber <= window->stackNumber)
                    continue;
                WindowRect r = other->GetToolWindowRect();
                r.top += shift;
                r.bottom += shift;
                other->PlaceToolWindow(r);
                // Keeps the numbers without gaps: of 0, 1 and 2, closing 1 turns 2 into 1, and the
                // next window opened gets 2 again.
                --other->stackNumber;
            }
        }
    }
    CDaxSettings().SetWindowShown(kDialogIds[w], deckIndex, lowRes, false);
}

// A right click on a lit show button brings the window back to its default place, even after it
// was moved by hand.
void CDaxDeck::OnShowToolWindowMouseUp(int w, int button)
{
    if (button == platform::kMouseRight && ShowButton(w).Value())
        PlaceToolWindowAtDefault(w);
}

void CDaxDeck::PlaceToolWindowAtDefault(int w)
{
    CDaxToolWindow* window = m_toolWindows[w];
    if (!window)
        return;
    const bool large = g_smallScreen.load() == 0;
    int offset = 0;
    if (large) {
        for (int v = 0; v < kToolWindowCount; ++v) {
            CDaxToolWindow* other = m_toolWindows[v];
            if (v != w && other && ShowButton(v).Value() && !other->hasMoved &&
                other->stackNumber < window->stackNumber)
                offset += static_cast<int>(std::trunc(FullScreenHeight() * kStackFraction[v]));
        }
    }
    WindowRect r = CDaxSettings::GetDefaultWindowRect(kDialogIds[w], deckIndex, !large, FullScreenWidth(),
                                                      FullScreenHeight());
    r.top += offset;
    r.bottom += offset;
    window->PlaceToolWindow(r);
    // Cleared after the placing, so the window counts as unmoved and takes part in the stacking
    // again.
    window->hasMoved = 0;
}

// Only places the windows, using the stack numbers they already have; ones moved by hand go back
// to their default too.
void CDaxDeck::ShowChildWindows()
{
    for (int w : {kDeckInfoWindow, kEqualizerWindow, kPlayListWindow})
        if (ShowButton(w).Value())
            PlaceToolWindowAtDefault(w);
}

// The show button's value is the shown state itself: these setters and getters go through it and
// no separate flag is kept.
void CDaxDeck::SetDeckInfoShown(bool on) { m_controls->showDeckInfo.SetValue(on); }
void CDaxDeck::SetEqualizerShown(bool on) { m_controls->showEqualizer.SetValue(on); }
void CDaxDeck::SetPlayListShown(bool on) { m_controls->showPlayList.SetValue(on); }
bool CDaxDeck::IsDeckInfoShown() const { return m_controls->showDeckInfo.Value(); }
bool CDaxDeck::IsEqualizerShown() const { return m_controls->showEqualizer.Value(); }
bool CDaxDeck::IsPlayListShown() const { return m_controls->showPlayList.Value(); }

void CDaxDeck::SetModeButtonEnabled(bool on)
{
    CNiButton& mode = m_controls->modeButton;
    const std::int32_t type = g_deckSourceType[deckIndex].load();
    if (type == 0 || type == 1) {
        // The pictures come from SaveButtonPictures, which must have run before. Source type 0
        // uses the second image of each pair and type 1 the first; other types keep the picture
        // they have.
        const CNiPicture& own = type == 0 ? m_modePictures[1] : m_modePictures[0];
        const CNiPicture& greyed = type == 0 ? m_phaseVocoderPictures[1] : m_phaseVocoderPictures[0];
        mode.SetStateImageB(on ? own : greyed);
    }
    mode.SetEnabled(on);
}

void CDaxDeck::OnSize()
{
    // Only the first size message does anything: it forwards to the main window and starts the 200
    // ms timer.
    if (m_firstSizeSeen)
        return;
    OnForwardToMain(0);
    m_firstSizeSeen = 1;
    SetTimer(DeckTimer::kFirstSize, 200);
}
