#pragma once
// The deck's transport: start/stop, needle, direction, seek and track
// buttons, the progress slide and their keyboard presses. It works on the
// deck's state; the deck dispatches to it.

class CDaxDeck;

class CDaxDeckTransport {
public:
    explicit CDaxDeckTransport(CDaxDeck& deck) : m_deck(deck) {}
    CDaxDeckTransport(const CDaxDeckTransport&) = delete;
    CDaxDeckTransport& operator=(const CDaxDeckTransport&) = delete;

    void OnEjectMouseDown(int button);
    void OnStartStopMouseDown(int button);
    void OnNeedleButton(int button);
    void OnTurntableDirection(bool reverseOn);
    void OnSeekButtonValueChanged(bool on);
    void OnPreviousTrackMouseDown(int button);
    void OnNextTrackMouseDown(int button);
    void OnTrackProgressMouseDown(int button);
    void OnTrackProgressMouseUp(int button);
    void OnTrackProgressValueChanged(double value);
    void PressStartStopButton();
    void PressNeedleButton();
    void PressEjectButton();
    void PressNextTrackButton();
    void PressPreviousTrackButton();
    void PressFastForward();
    void PressRewind();
    void PressReverse();
    void ReleaseFastForward();
    void ReleaseRewind();
    void ReleaseReverse();
    void LiftNeedleIfDown();
    void StopIfRunning();
    void StopDeck();
    void SetPositionFraction(double fraction);
    void StepTrackProgress();

    // The transport actions without the busy check (used inside the deck).
    void DoStartStop();
    void DoNeedle();
    void Reposition();

private:
    CDaxDeck& m_deck;
};
