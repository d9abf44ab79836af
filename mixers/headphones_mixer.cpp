/*
 * Runs the headphones output beside the main one. Volume goes straight into an engine of its own,
 * while pan, cross fade and drift go through m_output, which points at the wrapper of that engine
 * unless a test has swapped it. The constructor only connects handlers, so those can fire before
 * SetUpWindow has made the engine and check for it first. SetUpWindow makes the engine, the graph
 * pair and the layout in that order and then loads the stored deck levels. The view is made on
 * first use, and its size events come back to OnSize, which places the controls again.
 */
#include "mixers/headphones_mixer.h"

#include "core/app_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"
#include "ui/graph_setup.h"
#include "ui/layout_view.h"

#include <QWidget>

#include <algorithm>

CDaxHeadphonesMixerControls::CDaxHeadphonesMixerControls()
{
    // The controls are members, so they exist with their ids before this body runs and All() can
    // hand out their addresses.
    ui::BuildControls(resources::DialogTemplateOf(resources::kHeadphonesMixerDialog), All());
}

std::vector<platform::Control*> CDaxHeadphonesMixerControls::All()
{
    return {&deckLevel[0], &volume,       &deckLevel[1], &crossFader,   &balance[0], &balance[1],
            &graphs[0],    &graphs[1],    &separateEars, &graphType[0], &graphType[1], &splitButton};
}

CDaxHeadphonesMixer::CDaxHeadphonesMixer()
{
    // One slide drives the volume of both decks, so the two stay equal and reading back volume A
    // is enough elsewhere. The engine is missing before SetUpWindow and after DestroyEngine.
    volume.ValueChanged.Connect([this](int pointer, double v) {
        if (pointer != 1 || !m_engine)
            return;
        m_engine->SetVolumeA(static_cast<float>(v));
        m_engine->SetVolumeB(static_cast<float>(v));
    });
    for (int d = 0; d < 2; ++d) {
        // The level is not sent to the output by itself: ApplyCrossFader reads both level slides
        // again and sends them with the fader position. The new level is then stored per deck.
        deckLevel[d].ValueChanged.Connect([this, d](int pointer, double v) {
            if (pointer != 1)
                return;
            ApplyCrossFader();
            CDaxSettings().SetPhonesDeckLevel(d, static_cast<float>(v));
        });
        // The engine check matters only for the built-in output. A test's output gets the pan even
        // with no engine behind it.
        balance[d].ValueChanged.Connect([this, d](int pointer, double v) {
            if (pointer == 1 && (m_engine || m_output != &m_engineOutput))
                m_output->SetPan(d, static_cast<float>(v));
        });
        // Both graphs share the one m_graphsOn state, so a right click on either switches the
        // pair.
        graphs[d].MouseUp.Connect([this](int button, int, int, int) {
            if (button == platform::kMouseRight)
                SetGraphEnabled(m_graphsOn == 0);
        });
        graphs[d].DblClick.Connect([this, d] {
            platform::PostMessage(m_mainMixer, WM_APP_GRAPH_DBLCLICK, kDialogId,
                                  static_cast<platform::LPARAM>(graphs[d].Id()));
        });
        // The caption serves as the current state: Bars asks for Scope, and any other caption asks
        // for Bars.
        graphType[d].MouseDown.Connect([this, d](int button, int, int, int) {
            if (button == platform::kMouseLeft)
                SetGraphType(d, graphType[d].Caption() == "Bars" ? "Scope" : "Bars");
        });
    }
    crossFader.ValueChanged.Connect([this](int pointer, double) {
        if (pointer == 1)
            ApplyCrossFader();
    });
    // A right click recentres the fader. The change raises ValueChanged, which passes the new
    // position to the output.
    crossFader.MouseUp.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseRight)
            crossFader.SetValue(0.0);
    });
    // The balance slides do the work through their own handlers: deck A goes to the low end of its
    // axis (left) and deck B to the high end (right). Switching off centres both and does not
    // bring back the balances set before.
    separateEars.ValueChanged.Connect([this](bool on) {
        if (on) {
            balance[0].SetValue(balance[0].GetAxis().GetMinimum());
            balance[1].SetValue(balance[1].GetAxis().GetMaximum());
        } else {
            balance[0].SetValue(0.0);
            balance[1].SetValue(0.0);
        }
    });
    splitButton.MouseDown.Connect([this](int button, int, int, int) {
        if (button == platform::kMouseLeft)
            SetNumGraphs(splitButton.Caption() == "1" ? 2 : 1);
    });
}

CDaxHeadphonesMixer::~CDaxHeadphonesMixer() = default;

void CDaxHeadphonesMixer::SetUpWindow(platform::HWND mainMixer)
{
    m_mainMixer = mainMixer;
    for (CNiColor& c : m_deckColours)
        c = CNiColor(255, 255, 255);
    m_graphsOn = 1;
    m_stackingNumber = -1;
    // The wrapper keeps a bare pointer to the engine, so the engine is made first. Assigning over
    // m_engineOutput leaves m_output valid, since that points at the member itself.
    m_engine = std::make_unique<CDaxMixerEngine>(1, Handle());
    m_engineOutput = CDaxEngineOutput(m_engine.get());

    CNiGraph* graphPointers[2] = {&graphs[0], &graphs[1]};
    CNiSlide* gains[2] = {&deckLevel[0], &deckLevel[1]};
    CNiButton* buttons[3] = {&graphType[0], &splitButton, &graphType[1]};
    m_graphPair.Init(graphPointers, gains, buttons, &m_layout);

    m_layout.ResetComponents();
    m_layout.UseSmallCaption();
    // The texts are stored under Count(), the index the component is about to get, so they must be
    // set before AddComponent raises the count.
    const auto add = [this](platform::Control& control, float x, float y, float w, float h, const char* title,
                            const char* description, const char* name) {
        const int index = m_layout.Count();
        m_layout.SetComponentTitle(index, title);
        m_layout.SetComponentDescription(index, description);
        m_layout.SetComponentName(index, name);
        m_layout.ToolTips().AddTool(control, name);
        m_layout.AddComponent(&control, x, y, w, h);
    };
    // Sets the texts for the first member of a group. The group has to be added right after, or
    // the index would belong to another component.
    const auto firstTexts = [this](platform::Control& control, const char* title, const char* description,
                                   const char* name) {
        const int index = m_layout.Count();
        m_layout.SetComponentTitle(index, title);
        m_layout.SetComponentDescription(index, description);
        m_layout.SetComponentName(index, name);
        m_layout.ToolTips().AddTool(control, name);
    };
    // The cells are fractions that fill the window: the left 0.3 holds two button rows down to 0.3
    // and then three slides 0.1 wide, the right 0.7 holds the graphs down to 0.7, the cross fader
    // down to 0.85 and two balances of 0.35 each.
    add(balance[0], 0.3f, 0.85f, 0.35f, 0.15f, "Phones Deck A Balance:",
        "Adjusts the deck A left/right balance for the Headphones output.", "phones deck A balance");
    add(deckLevel[0], 0.0f, 0.3f, 0.1f, 0.7f, "Phones Deck A Level:",
        "Adjusts the deck A level for the Headphones output.", "phones deck A level");
    add(balance[1], 0.65f, 0.85f, 0.35f, 0.15f, "Phones Deck B Balance:",
        "Adjusts the deck B left/right balance for the Headphones output.", "phones deck B balance");
    add(deckLevel[1], 0.2f, 0.3f, 0.1f, 0.7f, "Phones Deck B Level:",
        "Adjusts the deck B level for the Headphones output.", "phones deck B level");
    firstTexts(graphType[0], "", "", "change deck A plot type (spectrum/scope)");
    platform::Control* types[3] = {&graphType[0], &splitButton, &graphType[1]};
    m_typeGroup = m_layout.AddComponentGroup(types, 3, 0.0f, 0.0f, 0.3f, 0.15f, false, false);
    firstTexts(graphs[0], "Headphones Plot:", "Plots sound information reflecting the headphones output.",
               "headphones plot");
    platform::Control* plots[2] = {&graphs[0], &graphs[1]};
    m_graphsGroup = m_layout.AddComponentGroup(plots, 2, 0.3f, 0.0f, 0.7f, 0.7f, false, false);
    add(separateEars, 0.0f, 0.15f, 0.3f, 0.15f, "Separate Ears Button:",
        "Separates Deck A/Deck B on Left Right Channels:", "deck A->left deck B->right");
    add(volume, 0.1f, 0.3f, 0.1f, 0.7f, "Headphones Volume:", "Adjust the headphones level.",
        "phones volume Ctrl + PgUp and PgDwn");
    add(crossFader, 0.3f, 0.7f, 0.7f, 0.15f, "Headphones Cross Fader:",
        "Adjust the relative levels of Deck A and Deck B on the headphones output.", "headphones X fader");
    m_layout.CalculateLayout(kDialogId);
    for (int d = 0; d < 2; ++d)
        m_graphPair.SetDeckEnabled(d, true);

    CDaxSettings settings;
    deckLevel[0].SetValue(settings.GetPhonesDeckLevel(0));
    deckLevel[1].SetValue(settings.GetPhonesDeckLevel(1));
    // Called even though the level handlers call it too, because a stored level equal to the
    // slide's value raises no change.
    ApplyCrossFader();
    m_layout.ToolTips().Activate(true);
}

void CDaxHeadphonesMixer::ApplyCrossFader()
{
    const float levels[2] = {static_cast<float>(deckLevel[0].Value()),
                             static_cast<float>(deckLevel[1].Value())};
    if (m_output == &m_engineOutput && !m_engine)
        return;
    m_output->SetCrossfader(static_cast<float>(crossFader.Value()), levels);
}

// The fader has not moved and raises no event, so the position is applied again by hand to bring
// in the rebuilt curve.
void CDaxHeadphonesMixer::SetCurveParameter(float c)
{
    if (m_engine)
        m_engine->BuildCrossfaderCurve(c);
    ApplyCrossFader();
}

// An empty name leaves the current device alone; a null id is passed on as an empty string.
// Enabling the volume slide also switches on the drift correction, which the main mixer runs only
// while IsVolumeEnabled is true.
void CDaxHeadphonesMixer::SelectDevice(const std::string* deviceId, const std::string& deviceName)
{
    if (deviceName.empty() || !m_engine)
        return;
    m_engine->Init(deviceId ? *deviceId : std::string(), deviceName, false);
    volume.SetEnabled(true);
    volume.SetValue(m_engine->GetVolumeA());
    crossFader.SetValue(0.0);
    ApplyCrossFader();
}

// Closes the device but keeps the engine object, so SelectDevice can open another one later. The
// disabled slide also stops the main mixer's drift correction.
void CDaxHeadphonesMixer::ResetPhonesVolume()
{
    if (m_engine)
        m_engine->Close();
    volume.SetValue(0.0);
    volume.SetEnabled(false);
}

// The target is the main output's forward play position. Frequency and drift are read back after
// the correction, so the globals hold its result; the deck rate loses its fraction there.
void CDaxHeadphonesMixer::CorrectDeckDrift(int deck, int target, double, double deckRate)
{
    if (deck != 0 && deck != 1)
        return;
    if (m_output == &m_engineOutput && !m_engine)
        return;
    m_output->CorrectDrift(deck, target);
    g_phonesDriftFrequency[deck] = m_output->GetForwardFrequency(deck);
    g_phonesDriftRate[deck] = static_cast<std::int32_t>(deckRate);
    g_phonesDriftBytes[deck] = m_output->GetDrift(deck);
}

float CDaxHeadphonesMixer::GetDeckBalance(int deck) const
{
    return static_cast<float>(balance[deck != 0 ? 1 : 0].Value());
}

void CDaxHeadphonesMixer::ClearDeckGraph(int deck)
{
    if (deck == 0 || deck == 1)
        ClearGraphPlots(graphs[deck]);
}

// The first colour of each deck goes to the graphs, the second to the level slide's pointer and to
// DeckColor.
void CDaxHeadphonesMixer::SetDeckColors(CNiColor a1, CNiColor a2, CNiColor b1, CNiColor b2)
{
    m_deckColours[0] = a2;
    m_deckColours[1] = b2;
    deckLevel[0].Pointer(1).SetColor(a2);
    deckLevel[1].Pointer(1).SetColor(b2);
    m_graphPair.SetColors(a1, b1);
}

// A step past an end stops at the end: on an axis from 0 to 10, a step of 3 from 9 gives 10.
void CDaxHeadphonesMixer::StepSlide(CNiSlide& slide, double delta)
{
    const CNiAxis& axis = slide.GetAxis();
    slide.SetValue(std::clamp(slide.Value() + delta, axis.GetMinimum(), axis.GetMaximum()));
}

void CDaxHeadphonesMixer::SetDeckLevelSlide(int deck, double delta)
{
    if (deck == 0 || deck == 1)
        StepSlide(deckLevel[deck], delta);
}

void CDaxHeadphonesMixer::SetVolumeSlide(double delta) { StepSlide(volume, delta); }
void CDaxHeadphonesMixer::SetCrossFaderSlide(double delta) { StepSlide(crossFader, delta); }

void CDaxHeadphonesMixer::SetDeckBalanceSlide(int deck, double delta)
{
    if (deck == 0 || deck == 1)
        StepSlide(balance[deck], delta);
}

void CDaxHeadphonesMixer::SyncVolumeFromEngine()
{
    if (m_engine)
        volume.SetValue(m_engine->GetVolumeA());
}

// The wrapper loses its pointer before the engine goes, because m_output may still lead to that
// wrapper.
void CDaxHeadphonesMixer::DestroyEngine()
{
    m_engineOutput = CDaxEngineOutput(nullptr);
    m_engine.reset();
}

void CDaxHeadphonesMixer::SetGraphEnabled(bool on)
{
    m_graphsOn = on ? 1 : 0;
    m_graphPair.SetEnabled(on);
    CDaxSettings().SetPhonesMixerGraphEnabledState(on);
}

void CDaxHeadphonesMixer::SetGraphType(int deck, const std::string& text)
{
    if (deck != 0 && deck != 1)
        return;
    m_graphPair.SetGraphType(deck, text);
    CDaxSettings().SetPhonesMixerGraphType(deck, text);
}

// The two group numbers come from SetUpWindow, so that has to run first.
void CDaxHeadphonesMixer::SetNumGraphs(int n)
{
    m_graphPair.SetNumGraphs(m_graphsGroup, n, m_typeGroup, GetWindowRect());
    CDaxSettings().SetPhonesMixerNumGraphs(n);
}

void CDaxHeadphonesMixer::ShowFrame(bool on)
{
    m_layout.SetHasCaption(on);
    if (m_view)
        ui::SetViewFrame(m_view.get(), on);
    OnSize(ui::kSizeRestored);
}

// Before the view exists the layout's own rectangle stands in for the window's.
LayoutRect CDaxHeadphonesMixer::GetWindowRect() const
{
    return m_view ? ui::GetViewWindowRect(m_view.get(), m_layout) : m_layout.WindowRect();
}

void CDaxHeadphonesMixer::SetWindowRect(const LayoutRect& r)
{
    ui::SetViewWindowRect(View(), m_layout, r);
    OnSize(ui::kSizeRestored);
}

void CDaxHeadphonesMixer::Raise() { ui::RaiseLayoutView(m_view.get()); }

QWidget* CDaxHeadphonesMixer::View()
{
    if (!m_view) {
        const std::vector<platform::Control*> controls = All();
        m_view = ui::CreateLayoutView(
            "Headphones Mixer", controls, m_layout,
            ui::LayoutViewEvents{[this] { OnCancel(); }, [this](int sizeType) { OnSize(sizeType); }});
    }
    return m_view.get();
}

// Hiding a window that was never made does nothing, rather than making a view just to hide it.
void CDaxHeadphonesMixer::Show(bool on)
{
    if (!on && !m_view)
        return;
    ui::ShowLayoutView(View(), on);
}

// Sent rather than posted, so the main mixer has released its button before the window is hidden
// here.
void CDaxHeadphonesMixer::OnCancel()
{
    platform::SendMessage(m_mainMixer, WM_APP_WINDOW_CLOSED, kDialogId, 0);
    Show(false);
}

// A minimized window has no useful client area, so the controls keep their last places until it is
// restored.
void CDaxHeadphonesMixer::OnSize(int sizeType)
{
    if (sizeType == ui::kSizeMinimized || !m_view)
        return;
    m_layout.RepositionAll(ui::GetViewWindowRect(m_view.get(), m_layout));
}
