/*
 * Joins the two decks to the two sound outputs, driven by window messages. OnMessage looks each
 * message up in a table; most handlers check the deck number and pass the request to the main
 * output and then to the headphones. While a deck plays, refill messages fetch blocks from it and
 * write them forwards and reversed to both outputs, with the main output's positions setting the
 * pace. The same refills move the platters and wake the graphs. Init has to run before the message
 * handlers are of use, as it makes the main engine and the deck links.
 */
#include "mixers/main_mixer.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "engine/audio_file.h"
#include "engine/cd_audio.h"
#include "engine/direct_sound.h"
#include "engine/notification_waiters.h"
#include "mixers/equalizer.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "resources/dialog_template.h"
#include "resources/strings.h"
#include "ui/dialog_builder.h"
#include "ui/graph_setup.h"
#include "ui/layout_view.h"

#include <QWidget>

#include <chrono>
#include <thread>

namespace {

constexpr int kBufferBytes = CDaxDirectSound::kBufferBytes;

// Anything but 1 becomes deck 0, so the result is a usable index but no proof of a valid deck;
// callers test IsDeck or DeckOf as well.
int DeckIndex(platform::WPARAM wParam) { return wParam == 1 ? 1 : 0; }
bool IsDeck(platform::WPARAM wParam) { return wParam == 0 || wParam == 1; }

} // namespace

// The light ids need a table because they do not run in sequence: deck B's beat lights start at
// 1137 and skip 1138, which is deck A's first level light. They are set before BuildControls is
// given the controls.
CDaxMainMixerControls::CDaxMainMixerControls()
{
    static const int kRmsIds[2][9] = {{1138, 1150, 1151, 1152, 1153, 1154, 1155, 1156, 1157},
                                      {1158, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166}};
    static const int kBeatIds[2][12] = {{1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136},
                                        {1137, 1139, 1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149}};
    for (int d = 0; d < 2; ++d) {
        for (int i = 0; i < 9; ++i)
            rmsLights[d][i].SetId(kRmsIds[d][i]);
        for (int i = 0; i < 12; ++i)
            beatLights[d][i].SetId(kBeatIds[d][i]);
    }
    ui::BuildControls(resources::DialogTemplateOf(resources::kMainMixerDialog), All());
}

CDaxMainMixer::CDaxMainMixer()
{
    // Counts seconds from construction on the steady clock, so a change of the system time cannot
    // make it jump or run backwards.
    const auto start = std::chrono::steady_clock::now();
    m_clock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    cpuUsage.SetFillVisible(true);
    // A deck level has no call of its own on the output; it takes effect through the cross fader,
    // which is sent with both levels.
    for (CNiSlide& s : deckLevel) {
        s.ValueChanged.Connect([this](int pointer, double) {
            if (pointer == 1)
                ApplyCrossFader();
        });
    }
    // Both decks get the same volume, so volume A can later stand for the slide when a device is
    // opened.
    volume.ValueChanged.Connect([this](int pointer, double v) {
        if (pointer != 1 || !m_mainEngine)
            return;
        m_mainEngine->SetVolumeA(static_cast<float>(v));
        m_mainEngine->SetVolumeB(static_cast<float>(v));
    });
    balance.ValueChanged.Connect([this](int pointer, double b) {
        if (pointer != 1 || !m_mainEngine)
            return;
        m_mainEngine->SetBalanceA(static_cast<float>(b));
        m_mainEngine->SetBalanceB(static_cast<float>(b));
    });
    crossFader.ValueChanged.Connect([this](int pointer, double) {
        if (pointer == 1)
            OnCrossFaderChanged();
    });
    ConnectWindowControls();
    ConnectMeterControls();
    showConfigure.ValueChanged.Connect([this](bool on) { m_configure.Show(on); });
    // Each handled heartbeat flips the light: it takes one off the count of
    // heartbeats waiting, blinking green while the interface keeps up and
    // red, with the count, while it falls behind.
    overloadLight.ValueChanged.Connect([this](bool) { OnOverloadLightChanged(); });
}

std::vector<platform::Control*> CDaxMainMixerControls::All()
{
    std::vector<platform::Control*> all = {
        &deckLevel[0],     &balance,         &deckLevel[1],       &volume,          &crossFader,
        &showDeckA,        &showDeckB,       &metersButton[0],    &metersButton[1], &rmsText[0],
        &rmsText[1],       &referenceCurves[0], &referenceCurves[1], &referenceCurves[2], &curvePlot,
        &autoPanSpeed,     &showPhones,      &splitButton,        &graphType[0],    &graphType[1],
        &show3DGraph,      &showConfigure};
    for (int d = 0; d < 2; ++d)
        for (CNiButton& b : rmsLights[d])
            all.push_back(&b);
    for (int d = 0; d < 2; ++d)
        for (CNiButton& b : beatLights[d])
            all.push_back(&b);
    for (platform::Control* c : std::initializer_list<platform::Control*>{
             &homeButton, &endButton, &graphs[0], &graphs[1], &resolutionButton, &cpuLight, &cpuUsage,
             &beatLight[0], &beatLight[1], &autoPan, &frameRateText[0], &frameRateText[1], &curveSelector,
             &overloadLight})
        all.push_back(c);
    return all;
}

CDaxMainMixer::~CDaxMainMixer()
{
    // The global handle is cleared only while it still names this window, so a mixer set up later
    // keeps its own.
    Set3DGraph(nullptr);
    if (g_hMainMixer == Handle())
        g_hMainMixer = nullptr;
}

void CDaxMainMixer::Init(CDaxDeck* deckA, CDaxDeck* deckB, CDaxHeadphonesMixer* phones)
{
    g_hMainMixer = Handle();
    m_mainEngine = std::make_unique<CDaxMixerEngine>(0, Handle());
    m_mainEngineOutput = CDaxEngineOutput(m_mainEngine.get());
    m_phones = phones;
    CDaxDeck* decks[2] = {deckA, deckB};
    // The links are owned here and m_decks holds bare pointers to them. A deck that was not given
    // leaves a null entry, which is why the users of m_decks test it.
    for (int d = 0; d < 2; ++d) {
        m_deckWindows[d] = decks[d];
        m_deckLinks[d] = decks[d] ? std::make_unique<CDaxDeckLink>(decks[d]) : nullptr;
        m_decks[d] = m_deckLinks[d].get();
    }
    m_refillCounter = 0;
    for (int i = 0; i < kMaxDrives; ++i) {
        m_driveTaken[i] = 0;
        m_driveOwner[i] = 0;
    }
    // A chosen drive of -1 means none, the same number the empty entry of the drive list carries.
    m_driveChosen[0] = m_driveChosen[1] = -1;
    // The CD drives (and disc images) the reader found at start-up.
    std::vector<std::string> driveNames;
    if (g_cdAudio)
        for (int i = 0; i < g_cdAudio->GetDriveCount(); ++i)
            driveNames.push_back(g_cdAudio->GetDriveName(i));
    SetCdDriveNames(std::move(driveNames));
    m_configure.SetUpToolTips(Handle());
    // The check for an empty menu keeps a second Init from adding the entry twice.
    if (m_systemMenu.Items().empty() && *resources::kAboutMenuText) {
        m_systemMenu.AppendSeparator();
        m_systemMenu.AppendItem(resources::kAboutMenuCommand, resources::kAboutMenuText);
    }
    // A chosen device that failed or vanished shows in the configuration
    // window until it is chosen again.
    m_configure.SetOutputProbe([this](int which) {
        // Which 0 is the main output, anything else the headphones. A missing engine, a missing
        // device and a device that is not open all count as lost.
        const CDaxMixerEngine* engine = which == 0 ? m_mainEngine.get() : m_phones ? m_phones->Engine() : nullptr;
        const bool playing = engine && engine->Device() && engine->Device()->IsOpen();
        return playing ? CDaxConfigure::OutputState::Playing : CDaxConfigure::OutputState::Lost;
    });
    InitWindowControls();
    m_initialised = 1;
}

// The taken and owner tables have kMaxDrives entries and are indexed by the position of a name, so
// surplus names are cut off.
void CDaxMainMixer::SetCdDriveNames(std::vector<std::string> names)
{
    if (names.size() > static_cast<std::size_t>(kMaxDrives))
        names.resize(kMaxDrives);
    m_driveNames = std::move(names);
}

CDaxHubOutput* CDaxMainMixer::PhonesOutput() const { return m_phones ? m_phones->Output() : nullptr; }

// Calls f for the main output first and then, if there is a headphones mixer, for its output. As f
// can run twice it must not use up what it captures. Results of the calls inside are not
// collected.
template <class F>
void CDaxMainMixer::BothOutputs(F&& f)
{
    f(*m_main);
    if (CDaxHubOutput* phones = PhonesOutput())
        f(*phones);
}

// Null both for a number that is no deck and for a deck that was not given to Init, so a handler
// needs only one test.
CDaxHubDeck* CDaxMainMixer::DeckOf(platform::WPARAM wParam) const
{
    return IsDeck(wParam) ? m_decks[wParam] : nullptr;
}

// The engine is needed only behind the built-in output; an output put in its place is called
// without one.
void CDaxMainMixer::ApplyCrossFader()
{
    if (m_main == &m_mainEngineOutput && !m_mainEngine)
        return;
    const float levels[2] = {static_cast<float>(deckLevel[0].Value()),
                             static_cast<float>(deckLevel[1].Value())};
    m_main->SetCrossfader(static_cast<float>(crossFader.Value()), levels);
}

// Runs as the last step when a deck stops, so that neither the meters, the deck's own graphs nor
// the 3D surface go on showing its last sound.
void CDaxMainMixer::ResetDeckMeters(int deck)
{
    if (deck != 0 && deck != 1)
        return;
    graphs[deck].ClearData();
    m_rmsBars[deck].TurnAllOff();
    m_beatBars[deck].TurnAllOff();
    rmsText[0].SetStateTexts("0.0");
    rmsText[1].SetStateTexts("0.0");
    if (m_decks[deck])
        m_decks[deck]->ResetGraphs();
    if (m_graph3D)
        m_graph3D->ClearChannel(deck);
}

// Takes one block from the deck and writes it to four buffers: forward and reversed, on each
// output. The slot comes from the main output alone, so both outputs get the same block. The
// scratch blocks are shared by both decks, so one feed has to finish before the next begins.
void CDaxMainMixer::FeedNextBlock(int deck)
{
    CDaxHubDeck* hubDeck = m_decks[deck];
    if (!hubDeck)
        return;
    const int slot = m_main->GetForwardWriteBlock(deck);
    // An underrun or an unloaded deck leaves both outputs playing what they have.
    if (hubDeck->GetNextBlock(slot, m_block) != 0)
        return;
    // Read once, so that all four writes of this block agree on the direction.
    const int reversed = hubDeck->IsReversed();
    BothOutputs([&](CDaxHubOutput& out) { out.WriteForwardBlock(deck, m_block, reversed); });
    m_reverser.Reverse(m_block, m_reversedBlock);
    BothOutputs([&](CDaxHubOutput& out) { out.WriteReverseBlock(deck, m_reversedBlock, reversed); });
}

// Thins out the drawing while both decks play. With one deck the limit is 0 and each refill moves
// the platter and wakes the graphs. With two the counter runs 0, 1, 2, 3: the call that finds 0
// moves both platters, and the fourth raises it to 4, which is over 3, so it resets the counter
// and wakes the graphs. A counter left at 2 when one deck stops is over 0 on the next call and
// resets at once.
void CDaxMainMixer::PaceGraphs(int deck)
{
    int limit = 0;
    if (g_deckPlaying[0] && g_deckPlaying[1]) {
        limit = 3;
        if (m_refillCounter == 0) {
            for (CDaxHubDeck* d : m_decks)
                if (d)
                    d->UpdateTurntablePointer();
        }
    } else if (m_decks[deck]) {
        m_decks[deck]->UpdateTurntablePointer();
    }
    if (++m_refillCounter > limit) {
        m_refillCounter = 0;
        g_updateGraphsAndMetersEvent->Set();
    }
}

// Answers one notification from the forward buffer: correct the headphones, report the positions,
// then top up the deck to its latency.
void CDaxMainMixer::Refill(int deck)
{
    CDaxHubDeck* hubDeck = m_decks[deck];
    // A message can still arrive after the deck was stopped; it must not feed a buffer that no
    // longer plays.
    if (!hubDeck || !m_main->IsForwardPlaying(deck))
        return;
    const int p = m_main->GetForwardPlayPosition(deck);
    const double t = Now();
    NoteRefillTime(deck, t, std::chrono::duration<double>(platform::CurrentMessageWait()).count());
    // An enabled volume slide is the sign that a headphones device has been selected. The position
    // just read from the main output is the target to steer for.
    if (m_phones && m_phones->IsVolumeEnabled())
        m_phones->CorrectDeckDrift(deck, p, t, hubDeck->GetPlaybackRate());
    hubDeck->SetPlayPositions(0, m_main->GetReverseWriteCursor(deck));
    hubDeck->OnBlockPlayed(p, m_main->GetForwardWriteCursor(deck));
    // The count is asked for after the deck has been told the new positions. With a latency of 4
    // blocks, 5 ahead feeds nothing, 4 feeds one block and 3 feeds two.
    const int ahead = hubDeck->GetBufferedBlockCount();
    const int latency = g_actualEqLatencyBlocks[deck];
    if (ahead <= latency && hubDeck->IsPlayingChainedTrack())
        hubDeck->DecrementChainEndCount();
    if (hubDeck->IsFeedEnabled() && ahead <= latency) {
        FeedNextBlock(deck);
        // The second block makes up a shortfall. It is left out while the cross fader moves, which
        // keeps each refill short; timer 1 lifts that again.
        if (ahead < latency && !m_crossFaderMoving)
            FeedNextBlock(deck);
    }
    PaceGraphs(deck);
}

// Reverse play does no drift correction and does not look at the latency: an enabled feed gets one
// block per notification, and a second one if the deck reports its output buffer low.
void CDaxMainMixer::ReverseRefill(int deck)
{
    CDaxHubDeck* hubDeck = m_decks[deck];
    if (!hubDeck)
        return;
    hubDeck->SetPlayPositions(m_main->GetReversePlayPosition(deck), m_main->GetReverseWriteCursor(deck));
    if (hubDeck->IsFeedEnabled()) {
        FeedNextBlock(deck);
        if (hubDeck->IsOutputBufferLow())
            FeedNextBlock(deck);
    }
    PaceGraphs(deck);
}

void CDaxMainMixer::ApplyDeckEffect(int deck)
{
    if (CDaxHubDeck* hubDeck = m_decks[deck]) {
        const std::string name = hubDeck->GetEffectName();
        BothOutputs([&](CDaxHubOutput& out) { out.SetEffect(deck, name); });
    }
}

// The deck is asked once for each of its two parameters, and both outputs get that same value.
void CDaxMainMixer::ApplyEffectParameters(int deck)
{
    if (CDaxHubDeck* hubDeck = m_decks[deck]) {
        for (int n = 1; n <= 2; ++n) {
            const float value = hubDeck->GetEffectParameter(n);
            BothOutputs([&](CDaxHubOutput& out) { out.SetEffectParameter(deck, n, value); });
        }
    }
}

// The waiter is told to stop before the fade begins, so the request is already in when the reverse
// buffer runs out.
void CDaxMainMixer::StopReverseRefill(int deck)
{
    RequestNotificationWaiterStop(WaiterKind::ReverseRefill, deck);
    BothOutputs([&](CDaxHubOutput& out) { out.FadeOutReverse(deck); });
}

// Makes the loop buffer that SeekLoop later starts and LoopEnded closes; m_loopOpen tells SeekLoop
// whether there is one.
void CDaxMainMixer::OpenLoop(int deck, int size)
{
    // Rounds down to whole 4-byte steps, the size of a 16-bit stereo frame: 10003 becomes 10000.
    // Sizes of 1 to 3 become 0 and make no loop.
    size -= size % 4;
    // A touch released where it began makes no loop: the forward buffer
    // plays on as after a plain release.
    if (size <= 0) {
        m_loopOpen[deck] = false;
        return;
    }
    // The waiter is started before the buffer that notifies it. Only the main output's buffer
    // notifies, so the end of the loop is reported once.
    StartNotificationWaiter(WaiterKind::EndOfDeck, deck, Handle());
    const int rate = g_deckSourceType[deck] == 0 ? 44100 : g_deckDecoder[deck].GetSampleRate();
    m_main->CreateLoopBuffer(deck, rate, size, true);
    if (CDaxHubOutput* phones = PhonesOutput())
        phones->CreateLoopBuffer(deck, rate, size, false);
    m_loopOpen[deck] = true;
}

// Starts the open loop on both outputs at the byte that matches the platter's phase. Without an
// open loop no end message will follow, so the direction control is given back here instead of in
// LoopEnded.
void CDaxMainMixer::SeekLoop(int deck)
{
    CDaxHubDeck* hubDeck = m_decks[deck];
    if (!hubDeck)
        return;
    if (!m_loopOpen[deck]) {
        hubDeck->EnableDirection();
        return;
    }
    // Turns the phase into a byte offset on a whole 4-byte step, so that playback cannot start in
    // the middle of a frame.
    int offset = static_cast<int>(hubDeck->GetStartPhase() * kBufferBytes);
    offset -= offset % 4;
    // A phase of 1.0 is the start of the buffer again.
    offset %= kBufferBytes;
    // The remainder keeps the sign of a negative phase: -0.25 gives minus a quarter of the buffer,
    // and adding the full length gives three quarters.
    if (offset < 0)
        offset += kBufferBytes;
    BothOutputs([&](CDaxHubOutput& out) { out.StartLoopAt(deck, offset); });
    // Timer 7 belongs to deck A and 8 to deck B. Each 20 ms tick lets OnTimer move the platter
    // along with the loop.
    SetTimer(deck == 0 ? 7 : 8, 20);
}

// Does nothing while the loop is still held, so it keeps playing until a later end message finds
// it let go.
void CDaxMainMixer::LoopEnded(int deck)
{
    CDaxHubDeck* hubDeck = m_decks[deck];
    if (!hubDeck || hubDeck->IsLoopHeld())
        return;
    // The timer goes first, because its tick reads the play position of the loop buffer closed
    // below.
    KillTimer(deck == 0 ? 7 : 8);
    platform::InterlockedExchange(g_loopStopFlag[deck], 1);
    BothOutputs([&](CDaxHubOutput& out) { out.CloseLoopBuffer(deck); });
    m_loopOpen[deck] = false;
    hubDeck->EnableDirection();
}

// Rebuilds the deck's drive list and returns 0, or returns -1 for a bad deck number, a missing
// deck or a deck whose source type is not 0. Each entry carries its drive index as data, with -1
// for no drive. A drive held by the other deck is left out; the deck's own stays in, so that it
// can be shown as selected.
int CDaxMainMixer::FillCdDriveList(int deck)
{
    if (deck != 0 && deck != 1)
        return -1;
    CDaxHubDeck* hubDeck = m_decks[deck];
    if (!hubDeck || g_deckSourceType[deck] != 0)
        return -1;
    hubDeck->ClearDriveList();
    hubDeck->AddDriveItem("No CD Drive Selected", -1);
    for (int i = 0; i < static_cast<int>(m_driveNames.size()); ++i) {
        if (!m_driveTaken[i] || m_driveOwner[i] == deck)
            hubDeck->AddDriveItem(m_driveNames[i], i);
    }
    hubDeck->SelectDriveItem(m_driveChosen[deck]);
    return 0;
}

// Moves a deck to another drive and keeps each drive with one deck at most. If deck A holds drive
// 0 and picks 1, drive 1 is marked taken, drive 0 is freed, and deck B's list then offers 0 but
// not 1.
void CDaxMainMixer::SelectCdDrive(int deck, int drive)
{
    const int count = static_cast<int>(m_driveNames.size());
    // Any index outside the drive list releases the deck's drive.
    if (drive >= count || drive < -1)
        drive = -1;
    // A drive already held, by either deck, is refused: the lists show the truth.
    if (drive >= 0 && m_driveTaken[drive]) {
        FillCdDriveList(0);
        FillCdDriveList(1);
        return;
    }
    if (drive >= 0) {
        m_driveTaken[drive] = 1;
        m_driveOwner[drive] = deck;
    }
    // The upper bound protects against a drive number remembered from a longer list, since
    // SetCdDriveNames can replace the names.
    const int previous = m_driveChosen[deck];
    if (previous >= 0 && previous < count && previous != drive)
        m_driveTaken[previous] = 0;
    if (m_decks[deck])
        m_decks[deck]->SelectCdDrive(drive);
    m_driveChosen[deck] = drive;
    // Both lists are rebuilt, as a drive gained by one deck disappears from the other's list and a
    // released one comes back.
    FillCdDriveList(0);
    FillCdDriveList(1);
}

// Opens or closes the device of one output, 0 for main and 1 for headphones. The decks are stopped
// first in either case, so nothing is being fed while the device changes.
void CDaxMainMixer::OutputDevice(int which, bool withDevice)
{
    if (which == 0) {
        for (CDaxHubDeck* d : m_decks)
            if (d)
                d->StopIfRunning();
        if (!m_mainEngine)
            return;
        // The device is closed before the slides move, so the changes they raise reach an engine
        // that no longer plays. The wait holds up this thread for 100 ms.
        if (!withDevice) {
            m_mainEngine->Close();
            balance.SetValue(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            volume.SetValue(0.0);
            balance.SetEnabled(false);
            volume.SetEnabled(false);
        } else {
            balance.SetEnabled(true);
            volume.SetEnabled(true);
            // A null id is passed on as an empty string. The slide then takes its value from the
            // engine, so it shows the volume in force on the new device.
            const std::string* id = m_configure.GetMainDeviceGuid();
            m_mainEngine->Init(id ? *id : std::string(), m_configure.GetMainDeviceName(), false);
            volume.SetValue(m_mainEngine->GetVolumeA());
            // A slide already centred raises no change: the new device gets
            // the centre from here.
            m_mainEngine->SetBalanceA(0.0f);
            m_mainEngine->SetBalanceB(0.0f);
            balance.SetValue(0.0);
        }
    } else if (which == 1 && m_phones) {
        // The decks' blocks were written for the old device: stop both
        // platters as the main path does, so that the next start feeds the
        // new one.
        for (CDaxHubDeck* d : m_decks)
            if (d)
                d->StopIfRunning();
        if (!withDevice) {
            // Closed whether or not its window shows: a hidden headphones
            // window must not leave the device open and fed.
            m_phones->ResetPhonesVolume();
        } else {
            m_phones->SelectDevice(m_configure.GetPhonesDeviceGuid(), m_configure.GetPhonesDeviceName());
        }
    }
}

// Releases the button that belongs to the closed window. Both deck windows share id 131, so only
// there does the deck number count. Setting a button off raises its change event, through which
// the configuration window, for one, is hidden.
void CDaxMainMixer::WindowClosed(int dialogId, int deck)
{
    switch (dialogId) {
    case 129: show3DGraph.SetValue(false); break;
    case 130: showConfigure.SetValue(false); break;
    case 131: (deck == 0 ? showDeckA : showDeckB).SetValue(false); break;
    case 143: showPhones.SetValue(false); break;
    default: break;
    }
}

// The application messages the window handles, each with its handler; any
// other message is answered with 0.
const CDaxMainMixer::MessageHandlerRow CDaxMainMixer::kMessageHandlers[] = {
    {WM_APP_RECREATE_MAIN_OUTPUT, &CDaxMainMixer::OnAppReapplyMainDevice},
    {WM_APP_EQ_NUMBER_TYPE, &CDaxMainMixer::OnAppEqNumberType},
    {WM_APP_EQ_ENGINE, &CDaxMainMixer::OnAppEqType},
    {WM_APP_GRAPH_NUMBER_TYPE, &CDaxMainMixer::OnAppGraphNumberType},
    {WM_APP_DECK_BUFFER_SWAP, &CDaxMainMixer::OnApp6},
    {WM_APP_WINDOW_CLOSED, &CDaxMainMixer::OnAppWindowClosed},
    {WM_APP_OPEN_SECOND_BUFFER, &CDaxMainMixer::OnAppOpenDeckStream},
    {WM_APP_DECK_RECONFIGURED, &CDaxMainMixer::OnAppDeckReconfigured},
    {WM_APP_DECK_BALANCE, &CDaxMainMixer::OnAppDeckBalance},
    {WM_APP_SELECT_CD_DRIVE, &CDaxMainMixer::OnAppSelectCdDrive},
    {WM_APP_DECK_EFFECT, &CDaxMainMixer::OnAppDeckEffect},
    {WM_APP_EFFECT_PARAMETER, &CDaxMainMixer::OnAppDeckEffectParameter},
    {WM_APP_DECK_GRAPH_CURSOR, &CDaxMainMixer::OnAppDeckGraphRange},
    {WM_APP_RELEASE_DECK_OUTPUT, &CDaxMainMixer::OnApp17},
    {WM_APP_READER_PRIORITY, &CDaxMainMixer::OnAppThreadPriority},
    {WM_APP_LATENCY_DISPLAY, &CDaxMainMixer::OnAppShowEqLatency},
    {WM_APP_EQ_BAND_LEVEL, &CDaxMainMixer::OnAppEqBandGain},
    {WM_APP_EQ_BAND_COUNT, &CDaxMainMixer::OnAppEqBandCount},
    {WM_APP_EQ_ENABLE, &CDaxMainMixer::OnAppDirectSoundEq},
    {WM_APP_GRAPH_DBLCLICK, &CDaxMainMixer::OnAppControlDblClick},
    {WM_APP_OUTPUT_DEVICE, &CDaxMainMixer::OnAppOutputDevice},
    {WM_APP_DECK_PLAY, &CDaxMainMixer::OnAppDeckStop},
    {WM_APP_DECK_REVERSE_PLAY, &CDaxMainMixer::OnAppReverseStop},
    {WM_APP_NEEDLE_DROPPED, &CDaxMainMixer::OnAppDeckStarted},
    {WM_APP_REVERSE_STARTED, &CDaxMainMixer::OnAppReverseStarted},
    {WM_APP_REFILL, &CDaxMainMixer::OnAppRefill},
    {WM_APP_REVERSE_REFILL, &CDaxMainMixer::OnAppReverseRefill},
    {WM_APP_SECOND_BUFFER_NOTIFY, &CDaxMainMixer::OnAppDeckEnded},
    {WM_APP_PREFILL, &CDaxMainMixer::OnAppPrefill},
    {WM_APP_FILL_CD_DRIVE_LIST, &CDaxMainMixer::OnAppFillCdDriveList},
    {WM_APP_3D_SOUND_POSITION, &CDaxMainMixer::OnApp3DPosition},
    {WM_APP_SET_DECK_POSITION, &CDaxMainMixer::OnApp50},
    {WM_APP_CONTEXT_HELP_STYLE, &CDaxMainMixer::OnAppContextHelpStyle},
    {WM_APP_TURNTABLE_SPEED, &CDaxMainMixer::OnAppForwardPosition},
    {WM_APP_SET_DECK_FREQUENCY, &CDaxMainMixer::OnApp54},
    {WM_APP_DECK_RATE, &CDaxMainMixer::OnAppDeckRate},
    {WM_APP_TITLE_BARS, &CDaxMainMixer::OnAppTitleBars},
    {WM_APP_SECOND_BUFFER_SEEK, &CDaxMainMixer::OnAppScratchSeek},
    {WM_APP_NEEDLE_LIFTED, &CDaxMainMixer::OnAppDeckStopped},
    {WM_APP_REVERSE_STOPPED, &CDaxMainMixer::OnAppStopReverseRefill},
    {WM_APP_HEARTBEAT, &CDaxMainMixer::OnAppToggleOverloadLed},
    {WM_APP_UPDATE_GRAPHS_AND_METERS, &CDaxMainMixer::OnAppUpdateGraphsAndMeters},
    {WM_APP_DECK_INFO_TICK, &CDaxMainMixer::OnAppRefreshDeckInfo},
    {WM_APP_EQ_LATENCY_SHOWN, &CDaxMainMixer::OnAppDeckActivated},
    {platform::WM_SYSCOMMAND, &CDaxMainMixer::OnSysCommand},
};

// The first row with the message's number wins, so a second row for the same number would never
// run.
platform::LRESULT CDaxMainMixer::OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    for (const MessageHandlerRow& row : kMessageHandlers)
        if (row.msg == msg)
            return (this->*row.handler)(wParam, lParam);
    return 0;
}

// The low four bits of a system command are used by Windows itself and have to be masked off
// before the comparison.
platform::LRESULT CDaxMainMixer::OnSysCommand(platform::WPARAM wParam, platform::LPARAM lParam)
{
    // The about entry is the root dialog's to run.
    if ((wParam & 0xFFF0) == resources::kAboutMenuCommand)
        platform::PostMessage(g_hRootDlg, platform::WM_SYSCOMMAND, wParam, lParam);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppReapplyMainDevice(platform::WPARAM, platform::LPARAM)
{
    m_configure.OnMainDeviceChanged();
    return 0;
}

// Only 1 and 0 are answered; any other value leaves the equalizer as it is.
platform::LRESULT CDaxMainMixer::OnAppEqNumberType(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    if (hubDeck) {
        if (lParam == 1)
            hubDeck->SetIntegerEqOn();
        else if (lParam == 0)
            hubDeck->SetIntegerEqOff();
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppEqType(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    if (hubDeck && hubDeck->Equalizer()) {
        if (lParam == 1)
            hubDeck->Equalizer()->SetOwnEqualizerMode();
        else if (lParam == 0)
            hubDeck->Equalizer()->SetDirectSoundMode();
    }
    return 0;
}

// The two parameters are switches of which exactly one may be on: 1 and 0 choose doubles, 0 and 1
// integers. Any other pair is ignored, so the global type and the decks cannot come to disagree.
platform::LRESULT CDaxMainMixer::OnAppGraphNumberType(platform::WPARAM wParam, platform::LPARAM lParam)
{
    if ((wParam == 1 && lParam == 0) || (wParam == 0 && lParam == 1)) {
        g_graphNumberType = wParam == 1 ? 0 : 1;
        for (CDaxHubDeck* deck : m_decks)
            if (deck)
                deck->SetGraphNumberType(static_cast<int>(wParam), static_cast<int>(lParam));
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnApp6(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam) && (lParam == 0 || lParam == 1))
        BothOutputs([&](CDaxHubOutput& out) { out.SetDirection(d, static_cast<int>(lParam)); });
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppWindowClosed(platform::WPARAM wParam, platform::LPARAM lParam)
{
    WindowClosed(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppOpenDeckStream(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck)
        OpenLoop(d, static_cast<int>(lParam));
    return 0;
}

// New buffers start without the deck's settings, so everything that belongs to them is set again
// here: effect, effect parameters, gains and pan. The message's lParam is the new sample rate.
platform::LRESULT CDaxMainMixer::OnAppDeckReconfigured(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck) {
        const int rate = static_cast<int>(lParam);
        m_main->CreateDeckBuffers(d, rate, true);
        if (CDaxHubOutput* phones = PhonesOutput())
            phones->CreateDeckBuffers(d, rate, false);
        // An earlier loop no longer counts, so a later SeekLoop will not try to start it.
        m_loopOpen[d] = false;
        // The effect is chosen first, since the parameters are meant for it.
        ApplyDeckEffect(d);
        ApplyEffectParameters(d);
        if (m_phones)
            m_phones->ApplyCrossFader();
        ApplyCrossFader();
        const float pan = hubDeck->GetBalance();
        // The headphones get the deck's pan here for a moment; the next step replaces it with
        // their own balance, so these two must stay in this order.
        BothOutputs([&](CDaxHubOutput& out) { out.SetPan(d, pan); });
        if (CDaxHubOutput* phones = PhonesOutput())
            phones->SetPan(d, m_phones->GetDeckBalance(d));
        hubDeck->UpdateTempo();
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppDeckBalance(platform::WPARAM wParam, platform::LPARAM)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck) {
        const float pan = hubDeck->GetBalance();
        BothOutputs([&](CDaxHubOutput& out) { out.SetPan(d, pan); });
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppSelectCdDrive(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        SelectCdDrive(d, static_cast<int>(lParam));
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppDeckEffect(platform::WPARAM wParam, platform::LPARAM)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck)
        ApplyDeckEffect(d);
    return 0;
}

// The deck is asked only for parameters 1 and 2, the ones it is known to have here.
platform::LRESULT CDaxMainMixer::OnAppDeckEffectParameter(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck) {
        const int n = static_cast<int>(lParam);
        const float value = (n == 1 || n == 2) ? hubDeck->GetEffectParameter(n) : 0.0f;
        BothOutputs([&](CDaxHubOutput& out) { out.SetEffectParameter(d, n, value); });
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppDeckGraphRange(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    if (!hubDeck || !m_graph3D)
        return 0;
    // The pointers cross over to the axis names: pointer 1 is the bottom of the range (value B)
    // and pointer 2 the top (value A).
    if (lParam == 1)
        m_graph3D->SetAxisValueB(DeckIndex(wParam), hubDeck->GetGraphRangePointer1());
    else if (lParam == 2)
        m_graph3D->SetAxisValueA(DeckIndex(wParam), hubDeck->GetGraphRangePointer2());
    return 0;
}

platform::LRESULT CDaxMainMixer::OnApp17(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        BothOutputs([&](CDaxHubOutput& out) { out.ReleaseDeck(d); });
    return 0;
}

// Acts on the graphs thread: 1 lowers its priority, anything else sets it back to normal. Without
// a running thread the message has no effect.
platform::LRESULT CDaxMainMixer::OnAppThreadPriority(platform::WPARAM, platform::LPARAM lParam)
{
    if (g_graphsThread && g_graphsThread->Running())
        g_graphsThread->SetPriority(lParam == 1 ? platform::ThreadPriority::Lowest
                                                : platform::ThreadPriority::Normal);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppShowEqLatency(platform::WPARAM, platform::LPARAM lParam)
{
    if (!m_configure.IsBusy()) {
        for (int deck = 0; deck < 2; ++deck)
            m_configure.ShowActualEqLatency(deck, lParam != 0 ? 1 : 0);
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppEqBandGain(platform::WPARAM wParam, platform::LPARAM lParam)
{
    // One parameter packs deck and band together and the other carries a float, so both are
    // unpacked first. The deck is checked after unpacking because it can be any number.
    const int deck = DeckOfDeckBand(wParam);
    const int band = BandOfDeckBand(wParam);
    const float level = LParamToFloat(lParam);
    if (deck == 0 || deck == 1)
        BothOutputs([&](CDaxHubOutput& out) { out.SetBandGain(deck, band, level); });
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppEqBandCount(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        BothOutputs([&](CDaxHubOutput& out) { out.SetBandCount(d, static_cast<int>(lParam)); });
    return 0;
}

// Switching the chain off also chooses the deck's effect again. The parameters follow in both
// cases, and last, so that they land on the chain as it now stands.
platform::LRESULT CDaxMainMixer::OnAppDirectSoundEq(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck) {
        if (lParam != 0) {
            BothOutputs([&](CDaxHubOutput& out) { out.SetEffectChain(d, 1); });
        } else {
            BothOutputs([&](CDaxHubOutput& out) { out.SetEffectChain(d, 0); });
            ApplyDeckEffect(d);
        }
        ApplyEffectParameters(d);
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppControlDblClick(platform::WPARAM wParam, platform::LPARAM lParam)
{
    platform::PostMessage(g_hRootDlg, WM_APP_GRAPH_DBLCLICK, wParam, lParam);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppOutputDevice(platform::WPARAM wParam, platform::LPARAM lParam)
{
    OutputDevice(static_cast<int>(wParam), lParam != 0);
    return 0;
}

// Despite the name this both stops and starts: 0 stops the deck on both outputs, any other value
// plays it forwards.
platform::LRESULT CDaxMainMixer::OnAppDeckStop(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam)) {
        if (lParam == 0)
            BothOutputs([&](CDaxHubOutput& out) { out.StopDeck(d); });
        else
            BothOutputs([&](CDaxHubOutput& out) { out.PlayForward(d); });
    }
    return 0;
}

// The same switch for the reverse buffers, except that 0 fades them out instead of cutting them
// off.
platform::LRESULT CDaxMainMixer::OnAppReverseStop(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam)) {
        if (lParam == 0)
            BothOutputs([&](CDaxHubOutput& out) { out.FadeOutReverse(d); });
        else
            BothOutputs([&](CDaxHubOutput& out) { out.PlayReverse(d); });
    }
    return 0;
}

// The refill waiter is started before the outputs play, so that it is there for the first
// notification. The playing flag set afterwards is what PaceGraphs counts decks by.
platform::LRESULT CDaxMainMixer::OnAppDeckStarted(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam)) {
        StartNotificationWaiter(WaiterKind::Refill, d, Handle());
        BothOutputs([&](CDaxHubOutput& out) { out.PlayForward(d); });
        platform::InterlockedExchange(g_deckPlaying[d], 1);
        // Both decks count as live only if both play and both meter buttons are on.
        const bool live = g_deckPlaying[0] && g_deckPlaying[1] && metersButton[0].Value() &&
                          metersButton[1].Value();
        g_bothDecksLive = live ? 1 : 0;
    }
    return 0;
}

// As for forward play, the waiter comes before the sound. The playing flag is left alone, as it
// stands for the needle being down and not for the direction.
platform::LRESULT CDaxMainMixer::OnAppReverseStarted(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam)) {
        StartNotificationWaiter(WaiterKind::ReverseRefill, d, Handle());
        BothOutputs([&](CDaxHubOutput& out) { out.PlayReverse(d); });
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppRefill(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        Refill(d);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppReverseRefill(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        ReverseRefill(d);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppDeckEnded(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        LoopEnded(d);
    return 0;
}

// Fills a stopped deck up to its latency before it can be started: with a latency of 4 blocks
// FeedNextBlock runs four times. The play controls are enabled only after that, so a start finds
// sound in the buffers.
platform::LRESULT CDaxMainMixer::OnAppPrefill(platform::WPARAM wParam, platform::LPARAM)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck) {
        BothOutputs([&](CDaxHubOutput& out) { out.StopDeck(d); });
        const int blocks = g_actualEqLatencyBlocks[d];
        for (int i = 0; i < blocks; ++i)
            FeedNextBlock(d);
        hubDeck->EnablePlayControls();
        if (g_deckSourceType[d] == 1)
            hubDeck->EnableEject();
    }
    return 0;
}

// The number goes in unchecked because FillCdDriveList refuses a bad deck itself; its 0 or -1 is
// the answer to the sender.
platform::LRESULT CDaxMainMixer::OnAppFillCdDriveList(platform::WPARAM wParam, platform::LPARAM)
{
    return FillCdDriveList(static_cast<int>(wParam));
}

// Both parameters carry floats. Only the main output has its listener moved; the headphones stay
// as they are.
platform::LRESULT CDaxMainMixer::OnApp3DPosition(platform::WPARAM wParam, platform::LPARAM lParam)
{
    m_main->Set3DListenerPosition(ParamToFloat(wParam), LParamToFloat(lParam));
    return 0;
}

platform::LRESULT CDaxMainMixer::OnApp50(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        BothOutputs([&](CDaxHubOutput& out) { out.SetReverseBlockPosition(d, static_cast<int>(lParam)); });
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppContextHelpStyle(platform::WPARAM, platform::LPARAM)
{
    // Nothing sends it; title-bar styles have no meaning here.
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppForwardPosition(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam)) {
        // A platter at a full turn (block 120) is back at block 0.
        int block = static_cast<int>(lParam % kOutputSlots);
        // The remainder of a negative number is negative in C++: with 120 slots, -5 stays -5 and
        // becomes 115 here, while 125 has already become 5.
        if (block < 0)
            block += kOutputSlots;
        BothOutputs([&](CDaxHubOutput& out) { out.SetForwardPosition(d, block); });
    }
    return 0;
}

// Sets the frequency of the reverse buffers only; the forward ones have their own message, handled
// by OnAppDeckRate.
platform::LRESULT CDaxMainMixer::OnApp54(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        BothOutputs([&](CDaxHubOutput& out) { out.SetReverseFrequency(d, static_cast<int>(lParam)); });
    return 0;
}

// Changes the forward frequency on both outputs. On the headphones the drift correction works on
// the same deck at each later refill.
platform::LRESULT CDaxMainMixer::OnAppDeckRate(platform::WPARAM wParam, platform::LPARAM lParam)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        BothOutputs([&](CDaxHubOutput& out) { out.SetForwardFrequency(d, static_cast<int>(lParam)); });
    return 0;
}

// Only 1 turns the title bars on; any other value turns them off. A deck may have no equalizer, so
// that is tested separately.
platform::LRESULT CDaxMainMixer::OnAppTitleBars(platform::WPARAM wParam, platform::LPARAM)
{
    for (CDaxHubDeck* deck : m_decks) {
        if (!deck)
            continue;
        deck->ShowFrames(wParam == 1);
        if (CDaxEqualizer* eq = deck->Equalizer())
            eq->ShowFrame(wParam == 1);
    }
    // The 3D graph's frame comes with its window.
    if (m_phones)
        m_phones->ShowFrame(wParam == 1);
    m_configure.ShowFrame(wParam == 1);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppScratchSeek(platform::WPARAM wParam, platform::LPARAM)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck)
        SeekLoop(d);
    return 0;
}

// The order matters: the flag is cleared so that PaceGraphs no longer counts this deck, the
// waiters are told to stop before the buffers they watch, and the displays are cleared last. A
// refill message still in the queue then finds the forward buffer stopped and is dropped by
// Refill.
platform::LRESULT CDaxMainMixer::OnAppDeckStopped(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam)) {
        platform::InterlockedExchange(g_deckPlaying[d], 0);
        RequestNotificationWaiterStop(WaiterKind::Refill, d);
        RequestNotificationWaiterStop(WaiterKind::EndOfDeck, d);
        StopReverseRefill(d);
        BothOutputs([&](CDaxHubOutput& out) { out.StopDeck(d); });
        if (m_phones)
            m_phones->ClearDeckGraph(d);
        ResetDeckMeters(d);
    }
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppStopReverseRefill(platform::WPARAM wParam, platform::LPARAM)
{
    const int d = DeckIndex(wParam);
    if (IsDeck(wParam))
        StopReverseRefill(d);
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppToggleOverloadLed(platform::WPARAM, platform::LPARAM)
{
    // The value has no meaning of its own. It has to alternate because setting the same value
    // again raises no change, and the change is what runs OnOverloadLightChanged.
    overloadLight.SetValue(!overloadLight.Value());
    return 0;
}

platform::LRESULT CDaxMainMixer::OnAppRefreshDeckInfo(platform::WPARAM wParam, platform::LPARAM)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    if (hubDeck)
        hubDeck->RefreshDeckInfo();
    return 0;
}

// While the loop is held, a request to stop showing the latency is passed over and the display
// stays on. Nothing is shown while the configuration window is busy.
platform::LRESULT CDaxMainMixer::OnAppDeckActivated(platform::WPARAM wParam, platform::LPARAM lParam)
{
    CDaxHubDeck* hubDeck = DeckOf(wParam);
    const int d = DeckIndex(wParam);
    if (hubDeck && !m_configure.IsBusy()) {
        if (lParam != 0)
            m_configure.ShowEqLatency(d, 1);
        else if (!hubDeck->IsLoopHeld())
            m_configure.ShowEqLatency(d, 0);
    }
    return 0;
}

void CDaxMainMixer::OnTimer(platform::UINT id)
{
    switch (id) {
    // A one-shot timer: it stops itself and marks the cross fader as at rest, which lets Refill
    // feed a second block again.
    case 1:
        KillTimer(1);
        m_crossFaderMoving = 0;
        break;
    case 7:
    case 8: {
        const int deck = id == 7 ? 0 : 1;
        if (CDaxHubDeck* hubDeck = m_decks[deck]) {
            // The platter is turned from the loop's play position here, because the forward
            // refills that otherwise move it do not follow the loop.
            hubDeck->SetTurntablePhaseFromBytes(m_main->GetLoopPlayPosition(deck));
            hubDeck->UpdateTurntablePointer();
        }
        break;
    }
    default:
        OnWindowTimer(id);
        break;
    }
}

// The view is made if need be, even when hiding. Focus asked for while the window was hidden is
// given now, once, after it has been shown.
void CDaxMainMixer::Show(bool on)
{
    EnsureView();
    ui::ShowLayoutView(m_view.get(), on);
    if (on && m_focusPending) {
        m_focusPending = false;
        ui::FocusLayoutView(m_view.get());
    }
}

void CDaxMainMixer::OnCancel() { RequestShutdown(); }

void CDaxMainMixer::OnOverloadLightChanged()
{
    // Returns the count after taking one off. With two heartbeats waiting the first gives 1 and
    // turns the light red with the text 1; the second gives 0 and turns it green.
    const std::int32_t count = platform::InterlockedDecrement(g_pendingHeartbeats);
    if (count < 1) {
        overloadLight.SetOffColor(CNiColor(10, 100, 10));
        overloadLight.SetOnColor(CNiColor(40, 255, 60));
    } else {
        overloadLight.SetOffColor(CNiColor(100, 10, 10));
        overloadLight.SetOnColor(CNiColor(255, 50, 40));
    }
    overloadLight.SetStateTexts(std::to_string(count));
}

// Closing this window ends the program, so the root dialog is asked to do it. Being sent, the
// message is handled before this returns.
void CDaxMainMixer::RequestShutdown() { platform::SendMessage(g_hRootDlg, WM_APP_SHUTDOWN, 0, 0); }

// A window that is not visible cannot take the focus, so the wish is remembered and Show carries
// it out.
void CDaxMainMixer::TakeKeyboardFocus()
{
    if (m_view && m_view->isVisible())
        ui::FocusLayoutView(m_view.get());
    else
        m_focusPending = true;
}
