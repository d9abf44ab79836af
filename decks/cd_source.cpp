/*
 * Runs a deck from an audio CD: picks the drive, lists the disc's tracks, and opens, seeks and
 * chains them in the shared reader g_cdAudio. A drive change starts in the chooser, goes through
 * OnCdDriveChanged to the main mixer as WM_APP_SELECT_CD_DRIVE, and comes back as SelectCdDrive,
 * which opens the drive, fills the play list and arms the timer that starts the first track.
 * g_deckCdDrive holds the deck's drive, g_deckSourceType whether the deck is on CD (0) or file
 * (1). A mode switch has to write the latter before it touches the chooser, because the change
 * handling branches on it.
 */
#include "decks/cd_source.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_ids.h"
#include "decks/play_list.h"
#include "engine/cd_audio.h"

namespace {

constexpr const char* kCdCaption = "CD";
constexpr const char* kFileCaption = "File";

} // namespace

// ---------------------------------------------------------------- the source

int CDaxCdSource::HeldDrive() const
{
    // Loaded once, so the range check and the returned value concern the same drive even if the
    // entry changes in between. With two drives, 0 and 1 pass and 2 gives -1, as does a missing
    // reader.
    const int drive = g_deckCdDrive[m_deck.deckIndex].load();
    if (!g_cdAudio || drive < 0 || drive >= g_cdAudio->GetDriveCount())
        return -1;
    return drive;
}

bool CDaxCdSource::CanRead() const { return HeldDrive() >= 0; }

// Reports failure through the deck's title and -1; both output arguments stay false and empty
// either way. The checks go from drive to disc to track, so the title names the first thing that
// is missing.
std::int32_t CDaxCdSource::OpenCurrent(bool& needleWasDown, std::string& failedTitle)
{
    needleWasDown = false;
    failedTitle.clear();
    const int drive = HeldDrive();
    if (drive < 0) {
        m_deck.SetTitle(kNoDriveText);
        return -1;
    }
    // The reader may go on reading meanwhile: the reposition that follows
    // stops it and starts it again on the new track.
    const std::int32_t track = m_deck.m_playList->GetCurrentData();
    if (g_cdAudio->GetTrackCount(drive) == 0) {
        m_deck.SetTitle(kNoDiscText);
        return -1;
    }
    if (!g_cdAudio->IsAudioTrack(drive, track)) {
        m_deck.SetTitle(kDataTrackText);
        return -1;
    }
    g_cdAudio->SetTrack(drive, track);
    return 0;
}

void CDaxCdSource::Seek(double fraction)
{
    // While chained the reader has run on into the next track: the seek
    // belongs to the current one.
    if (m_deck.m_chained)
        m_deck.ClearChainedTrack();
    const int drive = HeldDrive();
    if (drive >= 0)
        g_cdAudio->SeekFraction(drive, static_cast<float>(fraction));
}

void CDaxCdSource::SwitchToNext()
{
    CDaxPlayList& list = *m_deck.m_playList;
    const int drive = HeldDrive();
    // The bounds test comes first, so GetData is not asked for an entry past the end: with 12
    // entries and index 11 loaded, 12 < 12 fails and the next track counts as not audio.
    const int loaded = list.GetLoadedIndex();
    const bool nextIsAudio =
        loaded + 1 < list.GetCount() &&
        g_cdAudio->IsAudioTrack(drive, static_cast<int>(list.GetTrackList().GetData(loaded + 1)));
    if (list.IsNextConsecutiveTrack() && nextIsAudio) {
        // The reader has read on into that track: only the bookkeeping moves.
        g_cdAudio->TrackFromPosition(drive);
        // LoadNext moves the loaded entry first, so that the text refreshed below belongs to the
        // new track.
        list.LoadNext();
        m_deck.m_position = 0.0;
        m_deck.RefreshTrackText();
        return;
    }
    // The end of the list, or an entry the reader did not run on into. A
    // reader left running would play what follows on the disc (a data track,
    // the lead-out): the track ends here when nothing else can be loaded.
    if (list.LoadNext() && m_deck.LoadCurrentTrack() == 0)
        return;
    m_deck.OnEndOfTrack();
}

double CDaxCdSource::PositionSeconds() const
{
    const int drive = HeldDrive();
    return drive < 0 ? 0.0 : g_cdAudio->GetPositionSeconds(drive);
}

double CDaxCdSource::LengthSeconds() const
{
    const int drive = HeldDrive();
    if (drive < 0 || !m_deck.m_playList)
        return 0.0;
    // GetCurrentData yields the track number that FillCdTrackList stored with the entry, not the
    // entry's row in the list.
    return g_cdAudio->GetTrackSeconds(drive, m_deck.m_playList->GetCurrentData());
}

void CDaxCdSource::Eject()
{
    if (m_deck.PlatterTurning())
        m_deck.DoStartStop();
    // Releases the drive, then takes it again: the disc is read anew.
    platform::ComboBox& chooser = m_deck.m_controls->driveChooser;
    // The row is saved before entry 0, the one without a drive, is selected; OnTimer puts it back.
    // The release has set g_deckCdDrive to -1 by then, so SelectCdDrive does not return early for
    // an unchanged drive and the table of contents is read again.
    m_deck.m_savedDriveItem = chooser.GetCurSel();
    chooser.SetCurSel(0);
    OnCdDriveChanged();
    m_deck.SetTimer(DeckTimer::kCdEject, kReselectDelayMs);
}

void CDaxCdSource::OnPlatterStopped() { m_deck.m_controls->driveChooser.SetEnabled(true); }

void CDaxCdSource::OnShutdown()
{
    // Without a drive request: the main mixer may be going too.
    m_deck.m_controls->driveChooser.SetCurSel(0);
}

// Both timers are one-shot and are killed before their work. The eject's timer leads through
// OnCdDriveChanged to SelectCdDrive, which arms the load timer in turn: after an eject the first
// track starts about 100 + 750 = 850 ms later.
void CDaxCdSource::OnTimer(unsigned id)
{
    if (id == DeckTimer::kCdEject) {
        m_deck.KillTimer(DeckTimer::kCdEject);
        m_deck.m_controls->driveChooser.SetCurSel(m_deck.m_savedDriveItem);
        OnCdDriveChanged();
    } else if (id == DeckTimer::kCdLoad) {
        m_deck.KillTimer(DeckTimer::kCdLoad);
        m_deck.LoadFirstTrackAndStart();
        m_deck.OnForwardToMain(1);
    }
}

// ---------------------------------------------------------------- mode

void CDaxCdSource::Connect()
{
    CDaxDeckControls& c = *m_deck.m_controls;
    c.modeButton.MouseDown.Connect([this](int b, int, int, int) { OnDeckModeMouseDown(b); });
    c.driveChooser.SelChange.Connect([this] { OnCdDriveChanged(); });
    c.cdErrorCorrection.ValueChanged.Connect([this](bool on) { OnCdErrorCorrectionValueChanged(on); });
}

void CDaxCdSource::SetDeckMode(std::int32_t mode)
{
    CDaxDeckControls& c = *m_deck.m_controls;
    // The mode button is disabled while the platter turns.
    if (!c.modeButton.IsEnabled() || (mode != 0 && mode != 1))
        return;
    const int d = m_deck.deckIndex;
    const auto deck = static_cast<platform::WPARAM>(d);
    if (mode == 0) {
        // Written before the chooser changes, so that OnCdDriveChanged takes its CD branch and the
        // deck's Source() already answers with the CD source.
        platform::InterlockedExchange(g_deckSourceType[d], 0);
        c.modeButton.SetStateImages(m_deck.m_modePictures[1]);
        c.modeButton.SetStateTexts(kCdCaption);
        // The main mixer releases the deck's drive and fills its chooser.
        platform::SendMessage(m_deck.m_mainMixer, WM_APP_SELECT_CD_DRIVE, deck, -1);
        c.driveChooser.SetCurSel(0);
        OnCdDriveChanged();
        c.driveChooser.SetEnabled(true);
        c.cdErrorCorrection.SetStateTextA(kErrorCorrectionOn);
        c.cdErrorCorrection.SetStateTextB(kErrorCorrectionOff);
        c.cdErrorCorrection.SetEnabled(true);
        m_deck.m_transport.DisableAll();
    } else {
        platform::InterlockedExchange(g_deckSourceType[d], 1);
        // In file mode the change handling releases the drive.
        c.driveChooser.SetCurSel(0);
        OnCdDriveChanged();
        c.modeButton.SetStateImages(m_deck.m_modePictures[0]);
        c.modeButton.SetStateTexts(kFileCaption);
        // Emptied after the release above, since OnCdDriveChanged reads the drive from the
        // selected entry.
        ClearCdDriveList();
        c.driveChooser.SetEnabled(false);
        c.cdErrorCorrection.SetStateTexts("");
        c.cdErrorCorrection.SetEnabled(false);
        m_deck.SetTitle(kNoFileText);
        m_deck.m_transport.DisableAll();
        m_deck.m_transport.EnableEject();
    }
    // The list is asked for its old mode before SetMode overwrites it. So a move from CD to file
    // clears it, while setting file mode a second time keeps the files.
    if (CDaxPlayList* list = m_deck.m_playList) {
        // The disc's tracks are no files: they neither stay in the file list
        // nor go into its default list.
        if (mode == 1 && list->GetMode() == 0)
            list->Clear();
        list->SetMode(mode);
    }
    // Stored last, so a call refused at the top leaves the setting as it was.
    CDaxSettings().SetDeckMode(d, mode);
}

void CDaxCdSource::OnDeckModeMouseDown(int button)
{
    if (button != platform::kMouseLeft)
        return;
    // The caption is the record of the current mode: it reads CD in mode 0, so a click then asks
    // for 1; with another caption it asks for 0.
    SetDeckMode(m_deck.m_controls->modeButton.Caption() == kCdCaption ? 1 : 0);
}

void CDaxCdSource::PressModeButton()
{
    // Plays a click without the mouse. The handler is called directly because Connect ties the
    // mode to MouseDown and not to the button's value.
    CNiButton& button = m_deck.m_controls->modeButton;
    if (!button.IsEnabled())
        return;
    button.SetValue(true);
    OnDeckModeMouseDown(platform::kMouseLeft);
    button.SetValue(false);
}

// ---------------------------------------------------------------- drive

void CDaxCdSource::OnCdDriveChanged()
{
    const auto deck = static_cast<platform::WPARAM>(m_deck.deckIndex);
    if (g_deckSourceType[m_deck.deckIndex].load() != 0) {
        platform::SendMessage(m_deck.m_mainMixer, WM_APP_SELECT_CD_DRIVE, deck, GetSelectedCdDrive());
        return;
    }
    // SelectCurrentCdDriveItem sets the flag just before it calls this; clearing it here lets the
    // next change be handled in full.
    if (m_driveNotificationSuppressed) {
        m_driveNotificationSuppressed = false;
        return;
    }
    const std::int32_t drive = GetSelectedCdDrive();
    if (drive == -1) {
        m_deck.SetTitle(kNoDriveText);
        SetPlayListTitle("");
    }
    platform::SendMessage(m_deck.m_mainMixer, WM_APP_SELECT_CD_DRIVE, deck, drive);
}

void CDaxCdSource::SelectCdDrive(std::int32_t drive)
{
    const int d = m_deck.deckIndex;
    // A drive the reader does not have is no drive.
    if (!g_cdAudio || drive < -1 || drive >= g_cdAudio->GetDriveCount())
        drive = -1;
    const std::int32_t held = g_deckCdDrive[d].load();
    if (drive == -1) {
        if (g_cdAudio)
            g_cdAudio->CloseDrive(held);
        platform::InterlockedExchange(g_deckCdDrive[d], -1);
        // A first-track start still pending would find no drive, so it is cancelled with the
        // release.
        m_deck.KillTimer(DeckTimer::kCdLoad);
        // ResetControls writes a title of its own, so the no-drive text has to follow it. In file
        // mode the reset title stays.
        m_deck.ResetControls();
        if (g_deckSourceType[d].load() == 0)
            m_deck.SetTitle(kNoDriveText);
        return;
    }
    // A request for the drive the deck already holds changes nothing: the track and the list are
    // kept.
    if (drive == held)
        return;
    g_cdAudio->CloseDrive(held);
    platform::InterlockedExchange(g_deckCdDrive[d], drive);
    g_cdAudio->OpenDrive(drive);
    m_deck.SetTitle(CDaxDeck::kNoTrackText);
    m_deck.m_transport.DisableAll();
    m_deck.m_transport.EnableEject();
    m_deck.m_transport.EnableStartStop();
    SetPlayListTitle(m_deck.m_controls->driveChooser.GetWindowText());
    // With no disc to play there is no first track to start later.
    if (!FillCdTrackList())
        return;
    // The 0 sent here is matched by the 1 that OnTimer sends after the first track's start.
    m_deck.OnForwardToMain(0);
    m_deck.SetTimer(DeckTimer::kCdLoad, kFirstTrackDelayMs);
}

bool CDaxCdSource::FillCdTrackList()
{
    // Reads the chooser and not g_deckCdDrive, so the drive's entry must already be selected when
    // this is called.
    const std::int32_t drive = GetSelectedCdDrive();
    if (!g_cdAudio || drive < 0 || drive >= g_cdAudio->GetDriveCount())
        return false;
    if (!g_cdAudio->ReadToc(drive)) {
        m_deck.SetTitle(kNoDiscText);
        return false;
    }
    g_cdAudio->OpenDrive(drive);
    const int n = g_cdAudio->GetTrackCount(drive);
    CDaxPlayList* list = m_deck.m_playList;
    if (!list)
        return n > 0;
    list->Clear();
    // Tracks count from 1 and rows from 0: on a three-track disc, rows 0 to 2 carry the data 1 to
    // 3. Data tracks are listed too; OpenCurrent turns them away when they are loaded.
    for (int i = 1; i <= n; ++i)
        list->AddItemAndShow("Track " + std::to_string(i), static_cast<float>(g_cdAudio->GetTrackSeconds(drive, i)),
                             "", static_cast<std::uint32_t>(i));
    list->SelectItem(0);
    list->RefreshIcons();
    m_deck.OnPlayListPosition();
    return n > 0;
}

void CDaxCdSource::SetPlayListTitle(const std::string& text)
{
    if (m_deck.m_playList)
        m_deck.m_playList->SetTitle(text);
}

void CDaxCdSource::ClearCdDriveList()
{
    platform::ComboBox& chooser = m_deck.m_controls->driveChooser;
    // Deleting entry 0 moves the rest up, so the index stays 0 and i merely counts the entries.
    for (int i = chooser.GetCount(); i > 0; --i)
        chooser.DeleteString(0);
}

void CDaxCdSource::AddCdDrive(const std::string& name, std::int32_t data)
{
    platform::ComboBox& chooser = m_deck.m_controls->driveChooser;
    chooser.AddString(name);
    // Relies on AddString putting the new entry last, at the count less one.
    chooser.SetItemData(chooser.GetCount() - 1, data);
}

std::int32_t CDaxCdSource::GetSelectedCdDrive() const
{
    const platform::ComboBox& chooser = m_deck.m_controls->driveChooser;
    const int selection = chooser.GetCurSel();
    if (selection < 0)
        return -1;
    return static_cast<std::int32_t>(chooser.GetItemData(selection));
}

std::int32_t CDaxCdSource::GetCdDriveCount() const { return m_deck.m_controls->driveChooser.GetCount(); }

void CDaxCdSource::SelectCurrentCdDriveItem()
{
    platform::ComboBox& chooser = m_deck.m_controls->driveChooser;
    const std::int32_t held = g_deckCdDrive[m_deck.deckIndex].load();
    // Entry 0 stands for no drive, so the search starts at 1 and k stays 0 when no entry carries
    // the held drive.
    int k = 0;
    for (int i = 1; i < chooser.GetCount(); ++i)
        if (chooser.GetItemData(i) == held)
            k = i;
    // Returns before the flag is set; otherwise it would stay set and swallow the user's next
    // drive change.
    if (k == chooser.GetCurSel())
        return;
    chooser.SetCurSel(k);
    // The chooser shows the deck's drive again without a new drive request.
    m_driveNotificationSuppressed = true;
    OnCdDriveChanged();
}

void CDaxCdSource::OnCdErrorCorrectionValueChanged(bool on)
{
    if (g_cdAudio)
        g_cdAudio->SetJitterCorrection(g_deckCdDrive[m_deck.deckIndex].load(), on ? 1 : 0);
}

std::string CDaxCdSource::GetCdDriveName() const
{
    if (g_deckSourceType[m_deck.deckIndex].load() != 0 || !g_cdAudio)
        return "unknown";
    return g_cdAudio->GetDriveRoot(g_deckCdDrive[m_deck.deckIndex].load());
}
