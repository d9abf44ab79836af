#pragma once
// A deck's buffer-state window: the lights of the reverse (50) and forward
// (170) ring slots, their counts, the read and write slots of the deck's two
// output buffers and their distance; and the derived facts the deck and the
// main mixer read (output buffer low, forward ring below three quarters or
// below half). Its meters are refreshed by a once-a-second ticker thread
// while its meters button is on.

#include "decks/tool_window.h"
#include "decks/window_frame.h"
#include "platform/controls/ni_controls.h"
#include "platform/thread/owned_thread.h"
#include "platform/thread/thread.h"
#include "platform/window/window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// Its keys go to the root dialog's keyboard handling, like every deck
// window's; it does not take the keyboard when activated.
class CDaxDeckInfo : public CDaxToolWindow, public platform::MessageTarget {
public:
    static constexpr int kForwardSlots = 170;
    static constexpr int kReverseSlots = 50;

    CDaxDeckInfo();
    ~CDaxDeckInfo() override;
    CDaxDeckInfo(const CDaxDeckInfo&) = delete;
    CDaxDeckInfo& operator=(const CDaxDeckInfo&) = delete;

    void SetUpWindow(platform::HWND deckWindow, std::int32_t deck);
    const std::string& Caption() const { return m_caption; }

    void SetBackwardPositions(std::int32_t read, std::int32_t write);
    void SetForwardPositions(std::int32_t read, std::int32_t write);
    std::int32_t GetDistance() const { return m_distance; }
    // The read slots alone, while the platter is touched.
    void SetForwardReadSlot(std::int32_t slot) { m_forwardRead = slot; }
    void SetBackwardReadSlot(std::int32_t slot) { m_backwardRead = slot; }
    std::int32_t GetForwardReadSlot() const { return m_forwardRead; }
    std::int32_t GetBackwardReadSlot() const { return m_backwardRead; }

    // flags: the deck's 170 forward-ring or 50 reverse-ring slot flags.
    void SetForwardRingLeds(const platform::Interlocked* flags);
    void SetReverseRingLeds(const platform::Interlocked* flags);

    bool IsOutputBufferLow() const { return m_outputLow; }
    bool IsDiscBufferLow() const { return m_discBufferLow; }
    bool IsDiscBufferHalfEmpty() const { return m_discBufferHalfEmpty; }
    bool IsDistanceInRange() const { return m_distanceShort; }
    double GetForwardFraction() const { return 1.0 - m_backwardWrite / 120.0; }
    double GetBackwardFraction() const { return m_forwardWrite / 120.0; }

    // The backward (0, button 1021) and forward (1, button 1022) disc-read lights.
    void SetReadLed(int which, bool value);
    bool IsReadLedOn(int which) const;

    int GetForwardFilled() const { return m_forwardFilled; }
    int GetReverseFilled() const { return m_reverseFilled; }
    // Element 0 is always 0, element i + 1 is slot i's flag.
    const std::array<std::int16_t, kForwardSlots + 1>& ForwardLights() const { return m_forwardLights; }
    const std::array<std::int16_t, kReverseSlots + 1>& ReverseLights() const { return m_reverseLights; }

    // Display updates; nothing while the meters button is off.
    void UpdatePositionMeters();
    void UpdateLevelMeters();
    void UpdateReverseRingDisplay();
    void UpdateForwardRingDisplay();

    void OnMetersButtonValueChanged(bool on);
    // Ends a running ticker and waits for it (shutdown).
    void StopTicker();
    bool IsTickerRunning() const;

    // The title bar on or off.
    void ShowFrame(bool on);
    bool IsFrameShown() const { return m_frameShown; }
    // The close box: tells the deck, then hides the window.
    void OnCancel();

    // Showing or placing the window makes its view when none was made.
    void ShowToolWindow(bool on) override;
    WindowRect GetToolWindowRect() const override { return m_frame.Rect(); }
    void PlaceToolWindow(const WindowRect& r) override;

    struct Controls {
        Controls();
        platform::LedStrip reverseLeds{1100, kReverseSlots};
        platform::LedStrip forwardLeds{1101, kForwardSlots};
        CNiSlide reverseFilled{1103}, forwardFilled{1104};
        CNiSlide backwardRead{1062}, backwardWrite{1064};
        CNiSlide forwardRead{1068}, forwardWrite{1067};
        CNiSlide distance{1065};
        CNiButton meters{1066};
        CNiButton backwardReadLed{1021}, forwardReadLed{1022};
        CNiSlide spare[5] = {CNiSlide{1058}, CNiSlide{1059}, CNiSlide{1063}, CNiSlide{1060},
                             CNiSlide{1061}};
        CNiSlide unused{1102};
        // Every control, for the dialog builder.
        std::vector<platform::Control*> All();
    };
    Controls& GetControls() { return *m_controls; }
    // A view owned by the caller; its keys are forwarded.
    QWidget* CreateView(QWidget* parent = nullptr);
    // The view followed now (made here or by CreateView), nullptr when none.
    QWidget* View() const { return m_frame.Widget(); }

private:
    void SetPositions(std::int32_t read, std::int32_t write);
    void EnsureView();

    std::int32_t m_backwardRead = 0;
    std::int32_t m_reverseFilled = 0;
    std::int32_t m_forwardFilled = 0;
    std::int32_t m_forwardRead = 0;
    std::int32_t m_distance = 0;
    bool m_discBufferLow = false;
    bool m_discBufferHalfEmpty = false;
    bool m_distanceShort = true;
    bool m_outputLow = false;
    bool m_setUp = false;
    platform::HWND m_deckWindow = nullptr;
    std::int32_t m_deck = 0;
    std::int32_t m_backwardWrite = 0;
    std::int32_t m_forwardWrite = 0;
    bool m_readLeds[2] = {false, false};
    bool m_frameShown = true;
    std::string m_caption;
    std::array<std::int16_t, kReverseSlots + 1> m_reverseLights{};
    std::array<std::int16_t, kForwardSlots + 1> m_forwardLights{};
    std::unique_ptr<Controls> m_controls;
    CDaxWindowFrame m_frame;
    // The view made for showing, when no other was made; before the ticker
    // below, after the controls it shows.
    std::unique_ptr<QWidget> m_ownView;

    // The deck's "Update Deck Info" event and the ticker; declared last, so
    // that the ticker ends before anything it uses goes.
    platform::Event& TickEvent();
    platform::Event m_tickEvent;
    platform::OwnedThread m_ticker;
};
