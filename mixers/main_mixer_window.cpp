// The main mixer's own controls: cross fader and its curves, auto-pan, the
// show buttons of the other windows, Home, End and the resolution button,
// its timers and its reaction to minimising and resizing.

#include "mixers/main_mixer.h"

#include "mixers/graph_3d.h"

#include "core/app_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "mixers/headphones_mixer.h"
#include "ui/graph_setup.h"
#include "ui/layout_view.h"

#include <QWidget>

#include <algorithm>

namespace {

// Ties the main mixer's controls to their actions and gives them their starting state.
// ConnectWindowControls hangs handlers on the controls, InitWindowControls draws the curves and
// starts the periodic timers, and OnWindowTimer and OnSize take up what arrives later. The cross
// fader's curve lives in the engine, so a change of the selector rebuilds it there and then plots
// and applies it. The view is created on first need by EnsureView. The deck views and the 3D graph
// may be absent, and the functions that place or show them check for that.
void Step(CNiSlide& slide, double delta)
{
    // The limits come from the slide's own axis, so a step that would go past an end stops there.
    const CNiAxis& axis = slide.GetAxis();
    slide.SetValue(std::clamp(slide.Value() + delta, axis.GetMinimum(), axis.GetMaximum()));
}

// Draws whichever curve the engine holds at the moment, so BuildCrossfaderCurve has to run first.
// Engine vectors count from 0, the graph's plots from 1.
void PlotCurves(CNiGraph& graph, CDaxMixerEngine& engine)
{
    graph.Plot(1).PlotY(engine.GetCurveVector(0));
    graph.Plot(2).PlotY(engine.GetCurveVector(1));
}

} // namespace

// The handlers capture this, so the mixer must outlive any event of its controls. A right click
// mostly means "back to the default": it centres the balance and the cross fader and puts a window
// back in its place.
void CDaxMainMixer::ConnectWindowControls()
{
    balance.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight)
            balance.SetValue(0.0);
    });
    crossFader.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight) {
            crossFader.SetValue(0.0);
            ApplyCrossFader();
        }
    });
    // Only the first pointer counts; changes of any other are ignored here and for the auto-pan
    // speed.
    curveSelector.ValueChanged.Connect([this](int pointer, double c) {
        if (pointer == 1)
            OnCurveSelectorChanged(static_cast<float>(c));
    });
    autoPan.ValueChanged.Connect([this](bool on) { OnAutoPan(on); });
    autoPanSpeed.ValueChanged.Connect([this](int pointer, double v) {
        if (pointer == 1)
            m_autoPan.SetRate(static_cast<float>(v));
    });
    showDeckA.ValueChanged.Connect([this](bool on) { SetDeckViewShown(0, on); });
    showDeckB.ValueChanged.Connect([this](bool on) { SetDeckViewShown(1, on); });
    // Checks the deck window and not the show button, so a right click also brings up a hidden
    // deck.
    showDeckA.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight && m_deckWindows[0])
            PlaceWindow(131, 0);
    });
    showDeckB.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight && m_deckWindows[1])
            PlaceWindow(131, 1);
    });
    showPhones.ValueChanged.Connect([this](bool on) { OnShowPhones(on); });
    showPhones.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight && showPhones.Value())
            PlacePhones();
    });
    show3DGraph.ValueChanged.Connect([this](bool on) { OnShow3DGraph(on); });
    show3DGraph.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight && show3DGraph.Value())
            PlaceGraph();
    });
    endButton.MouseDown.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseLeft)
            ToggleFullScreen();
    });
    homeButton.MouseDown.Connect([this](int button, int, int, int) { OnResetPositionsMouseDown(button); });
    resolutionButton.MouseDown.Connect([this](int, int, int, int) { ToggleResolution(); });
    for (int d = 0; d < 2; ++d) {
        // The caption holds the current type: "Bars" becomes "Scope", and anything else becomes
        // "Bars".
        graphType[d].MouseDown.Connect([this, d](int button, int, int, int) {
            if (button == platform::kMouseLeft)
                SetGraphType(d, graphType[d].Caption() == "Bars" ? "Scope" : "Bars");
        });
    }
    splitButton.MouseDown.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseLeft)
            SetNumGraphs(splitButton.Caption() == "1" ? 2 : 1);
    });
}

// Needs m_mainEngine to exist, since it is used without a check.
void CDaxMainMixer::InitWindowControls()
{
    // The reference curves, drawn once; the engine keeps the last (c = 1)
    // until the stored selector value arrives.
    const float shapes[3] = {-1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        m_mainEngine->BuildCrossfaderCurve(shapes[i]);
        // The curves run from 0 to 98, the same range to which MoveCrossFaderCursor maps the
        // fader.
        referenceCurves[i].XAxis().SetMinMax(0.0, 98.0);
        PlotCurves(referenceCurves[i], *m_mainEngine);
    }
    curvePlot.XAxis().SetMinMax(0.0, 98.0);
    curvePlot.YAxis().SetMinMax(0.0, 1.01);
    // The curve as the engine holds it until the stored selector value comes.
    PlotCrossFaderCurve();
    // Small plots: the curves alone, without scales.
    for (CNiGraph* g : {&referenceCurves[0], &referenceCurves[1], &referenceCurves[2], &curvePlot}) {
        for (CNiAxis* axis : {&g->XAxis(), &g->YAxis()}) {
            axis->SetLabelsVisible(false);
            axis->SetTicksVisible(false);
        }
    }
    for (int i = 0; i < 3; ++i) {
        referenceCurves[i].Plot(1).SetColor(DeckColor2(0));
        referenceCurves[i].Plot(2).SetColor(DeckColor2(1));
    }
    curvePlot.Plot(1).SetColor(DeckColor2(0));
    curvePlot.Plot(2).SetColor(DeckColor2(1));
    curvePlot.Cursor(1).SetStyle(CNiCursor::Style::X);
    curvePlot.Cursor(1).SetMovable(false);
    deckLevel[0].Pointer(1).SetColor(DeckColor2(0));
    deckLevel[1].Pointer(1).SetColor(DeckColor2(1));

    // Gives OnAutoPan a centred balance to return to if it is switched off before it was ever on.
    m_autoPan.SetSavedValue(0.0f);
    autoPanSpeed.SetValue(0.5);
    // Set directly as well, so the rate is right even if the slide raises no change.
    m_autoPan.SetRate(0.5f);
    // The fader starts at deck A; nothing plays yet, so it does not count as
    // moving.
    crossFader.SetValue(-1.0);
    MoveCrossFaderCursor();
    CDaxSettings settings;
    deckLevel[0].SetValue(settings.GetMainDeckLevel(0));
    deckLevel[1].SetValue(settings.GetMainDeckLevel(1));
    ApplyCrossFader();
    // Timer 2 refreshes the CPU display and timer 5 applies the cross fader again, each once a
    // second.
    SetTimer(2, 1000);
    SetTimer(5, 1000);
    // The "AudioCD\shell\play\command" key is not read: nothing uses it.
}

void CDaxMainMixer::MoveCrossFaderCursor()
{
    // Maps the fader's range of -1 to 1 onto the plot's points: -1 gives 0, the centre 49, and 1
    // gives 98.
    curvePlot.Cursor(1).SetX(static_cast<int>((crossFader.Value() + 1.0) * 49.0));
}

void CDaxMainMixer::OnCrossFaderChanged()
{
    // While the fader is dragged the refill path feeds one block at most.
    KillTimer(1);
    // Each movement starts the 200 ms anew, so the timer runs out only once the fader has rested
    // that long.
    SetTimer(1, 200);
    m_crossFaderMoving = 1;
    MoveCrossFaderCursor();
    ApplyCrossFader();
}

// Passes a new curve to both mixers. The main engine has to rebuild it before it is plotted, or
// the plot would show the old one.
void CDaxMainMixer::OnCurveSelectorChanged(float c)
{
    if (m_phones)
        m_phones->SetCurveParameter(c);
    if (m_mainEngine) {
        m_mainEngine->BuildCrossfaderCurve(c);
        PlotCrossFaderCurve();
    }
    // The fader has not moved but the curve under it has, so its position is applied again.
    ApplyCrossFader();
    CDaxSettings().SetMainMixerXFaderCurveParameter(c);
}

void CDaxMainMixer::PlotCrossFaderCurve()
{
    if (m_mainEngine)
        PlotCurves(curvePlot, *m_mainEngine);
}

// Makes sure OnCurveSelectorChanged runs either way: through ValueChanged if the slide moves, by a
// direct call if it does not.
void CDaxMainMixer::SetCurveSelector(double value)
{
    const double before = curveSelector.Value();
    curveSelector.SetValue(value);
    // A slide set to the value it holds raises nothing, and the engines were
    // left on the last reference curve: run the handler for that case too.
    if (curveSelector.Value() == before)
        OnCurveSelectorChanged(static_cast<float>(curveSelector.Value()));
}

void CDaxMainMixer::OnAutoPan(bool on)
{
    if (on) {
        // The balance is kept before the first tick moves it, so that switching off can bring it
        // back.
        m_autoPan.SetSavedValue(static_cast<float>(balance.Value()));
        // Must match the timer interval below, since each tick asks for one next value.
        m_autoPan.SetPeriodMs(100.0f);
        SetTimer(3, 100);
        return;
    }
    KillTimer(3);
    // Comes after the timer is stopped, or a later tick would overwrite the restored balance.
    balance.SetValue(m_autoPan.GetSavedValue());
}

void CDaxMainMixer::SetDeckLevelSlide(int deck, double delta)
{
    if (deck == 0 || deck == 1)
        Step(deckLevel[deck], delta);
}

void CDaxMainMixer::SetVolumeSlide(double delta) { Step(volume, delta); }
void CDaxMainMixer::SetCrossFaderSlide(double delta) { Step(crossFader, delta); }
void CDaxMainMixer::SetBalanceSlide(double delta) { Step(balance, delta); }

double CDaxMainMixer::GetDeckLevel(int deck) const
{
    return deck == 0 || deck == 1 ? deckLevel[deck].Value() : 0.0;
}

void CDaxMainMixer::KillAllTimers()
{
    // Covers ids 1 to 8. A timer with a higher id needs this limit raised, or it would go on
    // running.
    for (platform::UINT id = 1; id <= 8; ++id)
        KillTimer(id);
}

void CDaxMainMixer::ToggleResolution()
{
    // Saved first: the next call changes g_smallScreen and moves the windows.
    SaveWindowLayout();
    SetUpToolTipsAndLayout(resolutionButton.Caption() == "Hi" ? 1 : 0);
}

// Brings up both decks and the headphones mixer, in the large class the 3D graph too, and then
// puts them in their default places. Each button goes to false before true, so that its handler
// runs even for a window already shown.
void CDaxMainMixer::ToggleFullScreen()
{
    const bool large = g_smallScreen.load() == 0;
    showDeckA.SetValue(false);
    showDeckB.SetValue(false);
    showDeckA.SetValue(true);
    showDeckB.SetValue(true);
    for (int d = 0; d < 2; ++d) {
        SetDeckToolWindowsShown(d, false);
        if (large)
            SetDeckToolWindowsShown(d, true);
    }
    showPhones.SetValue(false);
    show3DGraph.SetValue(false);
    // The order sets the stacking: the headphones mixer gets number 0 and the graph, shown after
    // it, 1, so the graph is placed lower.
    showPhones.SetValue(true);
    if (large)
        show3DGraph.SetValue(true);
    OnResetPositionsMouseDown(platform::kMouseLeft);
}

void CDaxMainMixer::SetGraphType(int deck, const std::string& text)
{
    if (deck != 0 && deck != 1)
        return;
    m_graphPair.SetGraphType(deck, text);
    CDaxSettings().SetMainMixerGraphType(deck, text);
}

void CDaxMainMixer::SetNumGraphs(int n)
{
    // Both group numbers come from SetUpToolTipsAndLayout, so that has to run first.
    m_graphPair.SetNumGraphs(m_graphsGroup, n, m_typeGroup, GetWindowRect());
    CDaxSettings().SetMainMixerNumGraphs(n);
}

void CDaxMainMixer::OnWindowTimer(platform::UINT id)
{
    switch (id) {
    case 2: {
        const float percent = static_cast<float>(m_cpu.GetCpuUsage());
        g_cpuUsage = percent;
        cpuUsage.SetValue(percent);
        break;
    }
    case 3:
        balance.SetValue(m_autoPan.Next());
        break;
    case 4:
        // Stopped at once, since the minimising is to be handled a single time per request.
        KillTimer(4);
        // A restore before the delay ran out keeps the group as it is.
        if (ui::IsViewMinimized(m_view.get()))
            platform::SendMessage(g_hRootDlg, WM_APP_MINIMISE_ALL, 0, 0);
        break;
    case 5:
        ApplyCrossFader();
        break;
    case 6:
        On3DGraphTimer();
        break;
    default:
        break;
    }
}

void CDaxMainMixer::OnSize(int sizeType)
{
    // False during start-up and while the layout is being rebuilt, when a change of size does not
    // come from the user.
    const bool ready = g_startupComplete.load() != 0 && !m_layoutBusy;
    if (sizeType == ui::kSizeMinimized) {
        if (ready)
            for (int d = 0; d < 2; ++d)
                m_configure.ShowActualEqLatency(d, 0);
        // Minimising the whole group waits 750 ms; timer 4 then checks that the view is still
        // minimised. The return below leaves the components where they are.
        SetTimer(4, 750);
        return;
    }
    // Restoring this window brings the others back, but only if they were all minimised together.
    if (g_startupComplete.load() != 0 && sizeType == ui::kSizeRestored && g_allMinimised.load() != 0)
        platform::SendMessage(g_hRootDlg, WM_APP_RESTORE_ALL, 0, 0);
    m_layout.RepositionAll(GetWindowRect());
    if (ready)
        for (int d = 0; d < 2; ++d)
            m_configure.ShowActualEqLatency(d, 1);
}

LayoutRect CDaxMainMixer::GetWindowRect() const { return CurrentRect(kDialogId, 0); }

void CDaxMainMixer::SetWindowRect(const LayoutRect& r) { SetRect(kDialogId, 0, r, false); }

// Creates the view once; later calls return at once. The system menu needs the finished view, so
// it is attached last.
void CDaxMainMixer::EnsureView()
{
    if (m_view)
        return;
    const std::vector<platform::Control*> controls = All();
    m_view = ui::CreateLayoutView("Main Mixer", controls, m_layout,
                                  ui::LayoutViewEvents{[this] { OnCancel(); }, [this](int type) { OnSize(type); }});
    m_systemMenu.Attach(m_view.get());
}

// White stands in while a deck has no window. The deck number is not checked and must be 0 or 1.
CNiColor CDaxMainMixer::DeckColor1(int deck) const
{
    return m_deckWindows[deck] ? m_deckWindows[deck]->GetColor1() : CNiColor(255, 255, 255);
}

CNiColor CDaxMainMixer::DeckColor2(int deck) const
{
    return m_deckWindows[deck] ? m_deckWindows[deck]->GetColor2() : CNiColor(255, 255, 255);
}

// Searches the mixer's controls for an id; null if none has it.
platform::Control* CDaxMainMixer::ControlById(int id)
{
    for (platform::Control* c : All())
        if (c->Id() == id)
            return c;
    return nullptr;
}

// The deck windows as the root dialog gives them; their tool windows and the
// 3D graph come with their own windows, until then these are no-ops.

void CDaxMainMixer::SetDeckView(int deck, QWidget* view)
{
    if (deck == 0 || deck == 1)
        m_deckViews[deck] = view;
}

void CDaxMainMixer::SetDeckViewShown(int deck, bool on)
{
    if ((deck == 0 || deck == 1) && m_deckViews[deck])
        m_deckViews[deck]->setVisible(on);
}

LayoutRect CDaxMainMixer::DeckViewRect(int deck) const
{
    if ((deck != 0 && deck != 1) || !m_deckViews[deck])
        return {};
    // The deck counts its window rectangle with frame and caption, as the
    // mixers do.
    if (m_deckWindows[deck] && m_deckWindows[deck]->View() == m_deckViews[deck])
        return m_deckWindows[deck]->GetWindowRect();
    // Used when the view is not the deck window's own. Right and bottom are computed from the size
    // because QRect::right() and bottom() are one less than that.
    const QRect g = m_deckViews[deck]->geometry();
    return LayoutRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void CDaxMainMixer::SetDeckViewRect(int deck, const LayoutRect& r, bool show)
{
    // An empty rectangle, such as a place that was never stored, leaves the window where it is.
    if ((deck != 0 && deck != 1) || !m_deckViews[deck] || r.Width() <= 0 || r.Height() <= 0)
        return;
    if (m_deckWindows[deck] && m_deckWindows[deck]->View() == m_deckViews[deck])
        m_deckWindows[deck]->SetWindowRect(r);
    else
        m_deckViews[deck]->setGeometry(r.left, r.top, r.Width(), r.Height());
    if (show)
        m_deckViews[deck]->show();
}

void CDaxMainMixer::SetDeckToolWindowsShown(int, bool) {}
void CDaxMainMixer::ShowDeckToolWindows(int) {}
void CDaxMainMixer::SaveDeckToolWindows(int) {}
void CDaxMainMixer::ApplyDeckToolWindows(int) {}

void CDaxMainMixer::Place3DGraph(const LayoutRect& r, bool show)
{
    // Remembered even without a graph window, because Move3DGraphUp works from this rectangle and
    // not from the window.
    m_3dGraphRect = r;
    if (m_graph3D)
        m_graph3D->Place(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (show)
        Show3DGraphWindow(true);
}

void CDaxMainMixer::Show3DGraphWindow(bool on)
{
    m_3dGraphShown = on;
    if (m_graph3D)
        m_graph3D->Show(on);
}

void CDaxMainMixer::Move3DGraphUp(int offset)
{
    // Screen coordinates grow downwards, so subtracting moves the graph up. Both edges change,
    // which keeps its height.
    m_3dGraphRect.top -= offset;
    m_3dGraphRect.bottom -= offset;
    if (m_graph3D)
        m_graph3D->Place(m_3dGraphRect.left, m_3dGraphRect.top, m_3dGraphRect.right - m_3dGraphRect.left,
                         m_3dGraphRect.bottom - m_3dGraphRect.top);
}
