#pragma once
// CTenvoDlg: the root dialog. It lives for the whole run, out of sight: its
// start-up (OnInitDialog) is the one place where the shared events, flags,
// windows and pacing threads come into being, in a fixed order. It becomes
// visible only while the program closes.

#include "platform/thread/owned_thread.h"
#include "platform/thread/thread.h"
#include "platform/window/window.h"

#include <cstdint>
#include <memory>
#include <string>

class CDaxDeck;
class CDaxDeckInfo;
class CDaxEqualizer;
class CDaxHeadphonesMixer;
class CDaxMainMixer;
class CDaxPlayList;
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

    // The dialog's cancel (a close request to it, or the program's signals).
    void OnCancel();
    // The dialog became the active window: the keyboard is bound to it.
    void OnActivate();
    platform::LRESULT OnQueryCancelAutoPlay(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;

    void CreateSharedEvents();
    // The sound layer is recent enough (the DirectX generation check).
    static bool CheckDirectXVersion();

    // What tests look at.
    QWidget* Widget() const;
    std::string StatusText() const;
    bool Destroyed() const { return m_destroyed; }
    bool Closed() const { return m_closed; }
    std::int32_t DiagnosticDeckValue(int deck) const { return m_diagnosticDeckValue[deck]; }
    platform::Thread* OverloadMonitorThread() const { return m_overloadMonitorThread.Current(); }
    platform::Thread* KeyboardPollThread() const { return m_keyboardPollThread.Current(); }
    CDaxMainMixer* MainMixer() const { return m_mainMixer.get(); }
    CDaxHeadphonesMixer* HeadphonesMixer() const { return m_phones.get(); }
    CDaxDeck* Deck(int deck) const { return m_decks[deck].get(); }
    CDaxDeckInfo* DeckInfo(int deck) const { return m_deckInfo[deck].get(); }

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
    void CreateDeck(int deck);
    void InitMainMixer();
    void ChooseScreenClass();
    void GiveDeckColours();
    void StartPacingThreads();
    void ShowWindows();
    void MarkStartupComplete();

    // Closing, until the full shutdown sequence takes over: stop and join every
    // thread start-up started, then end the dialog's loop with status 0.
    void Close();
    void ShowStage(const std::string& text);
    void StopThreads();
    void JoinThreads();
    void ShutDownDecks();
    void DestroyWindows();
    void DestroyDialog();

    std::unique_ptr<RootDialogWidget> m_widget;
    // The windows of start-up; the root dialog reaches every other window
    // through the main mixer.
    std::unique_ptr<CDaxMainMixer> m_mainMixer;
    std::unique_ptr<CDaxHeadphonesMixer> m_phones;
    std::unique_ptr<CDaxDeck> m_decks[2];
    std::unique_ptr<CDaxDeckInfo> m_deckInfo[2];
    std::unique_ptr<CDaxEqualizer> m_equalizers[2];
    std::unique_ptr<CDaxPlayList> m_playLists[2];
    std::unique_ptr<QWidget> m_deckViews[2];
    std::unique_ptr<QWidget> m_playListViews[2];
    std::int32_t m_diagnosticDeckValue[2] = {0, 0};
    platform::OwnedThread m_overloadMonitorThread;
    // Kept so that closing can join it.
    platform::OwnedThread m_keyboardPollThread;
    QEventLoop* m_loop = nullptr;
    bool m_starting = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_destroyed = false;
    // A close reached from a handler inside a thread owner's wait (a deck's
    // reader stop) leaves the windows to be destroyed once that wait is over.
    bool m_windowsPending = false;
};
