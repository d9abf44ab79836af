#pragma once
// The deck's audio CD side: the deck mode (CD or file), the drive chooser,
// the drive the deck holds in the shared CD reader g_cdAudio, the play list
// of its disc's tracks, and loading, seeking and chaining those tracks.
//
// The reader runs on from one track into the next, so a chain to the next
// track on the disc needs no reload; only a jump or the end of the list does.

#include "decks/deck_source.h"

#include <cstdint>
#include <string>

class CDaxDeck;

class CDaxCdSource final : public CDaxDeckSource {
public:
    static constexpr const char* kNoDriveSelectedItem = "No CD Drive Selected";
    static constexpr const char* kNoDriveText = "No CD Drive Is Selected";
    static constexpr const char* kNoFileText = "No File Is Loaded";
    static constexpr const char* kNoDiscText = "There is no CD in the Drive.";
    static constexpr const char* kDataTrackText = "This is a data track.";
    static constexpr const char* kErrorCorrectionOn = "CD E.C. Is On";
    static constexpr const char* kErrorCorrectionOff = "CD E.C. Is Off";
    // After a drive change, the first track is loaded and started this late.
    static constexpr unsigned kFirstTrackDelayMs = 750;
    // The eject releases the drive and takes it again this late.
    static constexpr unsigned kReselectDelayMs = 100;

    explicit CDaxCdSource(CDaxDeck& deck) : m_deck(deck) {}

    // ---- as the deck's source ----
    // A drive held in the CD reader.
    bool CanRead() const override;
    // CD audio is always 44.1 kHz.
    std::int32_t SampleRate() const override { return 44100; }
    bool EjectWithoutTrack() const override { return false; }
    void Eject() override;
    std::int32_t OpenCurrent(bool& needleWasDown, std::string& failedTitle) override;
    void Seek(double fraction) override;
    bool OpenNext() override { return false; }
    void SwitchToNext() override;
    void RefreshLength() override {}
    double PositionSeconds() const override;
    double LengthSeconds() const override;
    void OnPlatterStopped() override;
    void OnShutdown() override;

    // ---- mode and drive ----
    // Connects the mode button, the drive chooser and the error-correction button.
    void Connect();
    // 0 CD, 1 file; anything else, or a disabled mode button, does nothing.
    void SetDeckMode(std::int32_t mode);
    void OnDeckModeMouseDown(int button);
    void PressModeButton();
    void OnCdDriveChanged();
    // Called by the main mixer with the drive it gave the deck (-1 releases).
    void SelectCdDrive(std::int32_t drive);
    // The disc's tracks into the play list: false when no disc is readable.
    bool FillCdTrackList();
    void ClearCdDriveList();
    void AddCdDrive(const std::string& name, std::int32_t data);
    // Item data of the chooser's selection; -1 with nothing selected.
    std::int32_t GetSelectedCdDrive() const;
    std::int32_t GetCdDriveCount() const;
    void SelectCurrentCdDriveItem();
    void OnCdErrorCorrectionValueChanged(bool on);
    std::string GetCdDriveName() const;
    // Timers 3 (the eject's re-selection) and 9 (the first track's load).
    void OnTimer(unsigned id);

private:
    // The deck's drive when it is one of the reader's, else -1.
    int HeldDrive() const;
    void SetPlayListTitle(const std::string& text);

    CDaxDeck& m_deck;
    // Set before a programmatic selection, so its change handling does nothing.
    bool m_driveNotificationSuppressed = false;
};
