#pragma once
// CTenvoDlg: the root dialog. It lives for the whole run, out of sight: its
// start-up (OnInitDialog) is the one place where the shared events, flags,
// windows and pacing threads come into being, in a fixed order. It becomes
// visible only while the program closes.

#include "frame/window_key_targets.h"
#include "platform/controls/ni_controls.h"
#include "platform/thread/owned_thread.h"
#include "platform/thread/thread.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDax3DGraph;
class CDaxDeck;
class CDaxDeckInfo;
class CDaxEqualizer;
class CDaxHeadphonesMixer;
class CDaxMainMixer;
class CDaxPlayList;
class CDaxTipOfTheDay;
class QEventLoop;
class QWidget;
class RootDialogWidget;

// The system's "QueryCancelAutoPlay" message, registered at static
// initialisation. Nothing on this platform sends it; the root dialog answers
// it all the same.
extern const platform::UINT g_queryCancelAutoPlayMsg;

// Registered message ids by name: the same name gets the same id, from 0xC000.
platform::UINT RegisterWindowMessage(const std::string& name);

class CTenvoDlg : public platform::MessageTarget {
public:
    CTenvoDlg();
    ~CTenvoDlg() override;

    // Start-up. False when the platform check failed: the dialog is then
    // destroyed and nothing else was created.
    bool OnInitDialog();
    // Start-up, then the dialog's loop until the program is closed. Returns
    // the exit status: 1 when start-up failed, else 0.
    int DoModal();

    // The dialog's cancel (a close request to it, or the program's signals)
    // and the main mixer's WM_APP_SHUTDOWN: both run the shutdown.
    void OnCancel();
    void OnShutdownRequest();
    // The six stages that end the program, with the dialog shown naming each
    // and lighting its light. Runs once: a request during its pumps is
    // ignored. Ends the dialog's loop with status 0.
    void Shutdown();
    // WM_APP_GRAPHS_THREAD: start the graphs-and-meters thread (on) or stop
    // it once both decks' meters are off.
    platform::LRESULT OnGraphsThreadRequest(platform::WPARAM on, platform::LPARAM lParam);
    // The key handlers; modifiers are read from the keyboard when they run.
    platform::LRESULT OnPolledKey(platform::WPARAM key, platform::LPARAM lParam);
    platform::LRESULT OnKeyDownForwarded(platform::WPARAM virtualKey, platform::LPARAM keyData);
    platform::LRESULT OnKeyUpForwarded(platform::WPARAM virtualKey, platform::LPARAM keyData);
    // The dialog became the active window: the keyboard is bound to it.
    void OnActivate();
    platform::LRESULT OnQueryCancelAutoPlay(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;

    // The system menu's commands: 0x10 opens the about box.
    void OnSysCommand(unsigned id);
    // Start-up's stored settings: every window's stored state and both
    // output devices (the system's default where none is stored or the
    // stored one is gone), before the windows are shown.
    void ApplyStoredSettings();
    // A deck's meters and the graphs thread they need, without storing.
    void SetDeckMetersEnabled(int deck, bool on);
    // The window group (WM_APP_MINIMISE_ALL, WM_APP_RESTORE_ALL,
    // WM_APP_GRAPH_DBLCLICK).
    platform::LRESULT OnMinimiseAll();
    platform::LRESULT OnRestoreAll();
    platform::LRESULT OnGraphDoubleClicked(int dialogId, int controlId);
    // Writes the help pages into a folder the user picks; 0 does nothing.
    void GenerateHelpPages(int value);

    void CreateSharedEvents();
    // The sound layer is recent enough (the DirectX generation check).
    static bool CheckDirectXVersion();

    // What tests look at.
    QWidget* Widget() const;
    std::string StatusText() const;
    bool Destroyed() const { return m_destroyed; }
    bool Closed() const { return m_closed; }
    bool StageLightOn(int stage) const { return m_stageLights[stage].Value(); }
    platform::Thread* GraphsThread() const { return m_graphsThread.Current(); }
    CDaxEqualizer* Equalizer(int deck) const { return m_equalizers[deck].get(); }
    CDaxPlayList* PlayList(int deck) const { return m_playLists[deck].get(); }
    QWidget* DeckView(int deck) const { return m_deckViews[deck].get(); }

    // Seams for tests: the stages' sleep (200 ms), what saves a deck's default
    // play list (until the play list saves its own), and the end of the
    // process when a thread will not end (flushes, then _exit(0)).
    static void SetStageSleep(std::chrono::milliseconds sleep);
    static void SetDefaultListSaver(std::function<void(int deck, CDaxPlayList&)> saver);
    static void SetForcedExit(std::function<void()> exit);
    std::int32_t DiagnosticDeckValue(int deck) const { return m_diagnosticDeckValue[deck]; }
    platform::Thread* OverloadMonitorThread() const { return m_overloadMonitorThread.Current(); }
    platform::Thread* KeyboardPollThread() const { return m_keyboardPollThread.Current(); }
    CDaxMainMixer* MainMixer() const { return m_mainMixer.get(); }
    CDaxHeadphonesMixer* HeadphonesMixer() const { return m_phones.get(); }
    CDaxDeck* Deck(int deck) const { return m_decks[deck].get(); }
    CDaxDeckInfo* DeckInfo(int deck) const { return m_deckInfo[deck].get(); }
    CDax3DGraph* Graph3D() const { return m_graph3D.get(); }
    CDaxTipOfTheDay* TipOfTheDay() const { return m_tipOfTheDay.get(); }

private:
    // Start-up steps, in order.
    void ParkOutOfSight();
    bool CheckPlatform();
    void SetRootGlobals();
    void CreateGraphsEventAndFlags();
    void OpenKeyboard();
    void CreateCdReader();
    void CreateMainMixer();
    void CreateHeadphonesMixer();
    void CreateGraph3D();
    void CreateDeck(int deck);
    void InitMainMixer();
    void ChooseScreenClass();
    void GiveDeckColours();
    void StartPacingThreads();
    void ShowWindows();
    void OpenOutputDevices();
    void ShowTipOfTheDay();
    void MarkStartupComplete();

    // Shutdown's parts.
    void ShowClosing();
    void BeginStage(int light, const std::string& text);
    void PumpBetweenStages();
    void SleepBetweenStages();
    void StopThreads();
    bool JoinThreads();
    void SaveDefaultList(int deck);
    void ShutDownDecks();
    bool DeckThreadsEnded() const;
    void KillMixerTimers();
    void DestroyDeckComponents();
    void DestroyDeckWindows();
    void DestroyMixers();
    void CloseSharedEvents();
    void DestroyWindows();
    void DestroyDialog();
    // A thread would not end: save what must be saved and end the process.
    [[noreturn]] void ForceExit();
    KeyModifiers CurrentModifiers() const;
    void RegisterKeyWindow(platform::HWND window, QWidget* view, bool bindsOnActivate,
                           bool textFieldsKeepKeys = false);

    std::unique_ptr<RootDialogWidget> m_widget;
    // The windows of start-up; the root dialog reaches every other window
    // through the main mixer.
    std::unique_ptr<CDaxMainMixer> m_mainMixer;
    std::unique_ptr<CDaxHeadphonesMixer> m_phones;
    std::unique_ptr<CDax3DGraph> m_graph3D;
    std::unique_ptr<CDaxTipOfTheDay> m_tipOfTheDay;
    std::unique_ptr<CDaxDeck> m_decks[2];
    std::unique_ptr<CDaxDeckInfo> m_deckInfo[2];
    std::unique_ptr<CDaxEqualizer> m_equalizers[2];
    std::unique_ptr<CDaxPlayList> m_playLists[2];
    std::unique_ptr<QWidget> m_deckViews[2];
    std::int32_t m_diagnosticDeckValue[2] = {0, 0};
    // The windows the group minimised, in their order, and whether each was
    // hidden because nothing minimised it (no window manager).
    struct MinimisedWindow {
        QWidget* view;
        bool hidden;
    };
    std::vector<MinimisedWindow> m_minimised;
    platform::OwnedThread m_overloadMonitorThread;
    // Kept so that closing can join it.
    platform::OwnedThread m_keyboardPollThread;
    platform::OwnedThread m_graphsThread;
    CTenvoWindowKeyTargets m_keyTargets;
    // Lights 1000-1004, one per shutdown stage.
    CNiButton m_stageLights[5] = {CNiButton(1000), CNiButton(1001), CNiButton(1002), CNiButton(1003),
                                  CNiButton(1004)};
    QEventLoop* m_loop = nullptr;
    bool m_starting = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_destroyed = false;
    bool m_shuttingDown = false;
    bool m_decksShutDown = false;
    // A close reached from a handler inside a thread owner's wait (a deck's
    // reader stop) leaves the windows to be destroyed once that wait is over.
    bool m_windowsPending = false;
};
