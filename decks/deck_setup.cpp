// The deck window's layout and tool tips, from the deck layout table, kept
// by the window's CDaxLayout.

#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/default_placement.h"
#include "decks/deck_layout.h"
#include "platform/window/screen_metrics.h"
#include "ui/layout_view.h"

#include <QWidget>

LayoutRect CDaxDeck::DefaultDeckWindowRect() const
{
    const int w = platform::GetSystemMetrics(platform::SM_CXFULLSCREEN);
    const int h = platform::GetSystemMetrics(platform::SM_CYFULLSCREEN);
    const WindowRect r = DefaultWindowRect(131, deckIndex, g_smallScreen.load() != 0, w, h, h);
    return LayoutRect{r.left, r.top, r.right, r.bottom};
}

platform::Control* CDaxDeck::LayoutControl(int component)
{
    if (component == m_layoutIndices.platter && m_platter.Knob())
        return m_platter.Knob();
    return m_layout.ComponentAt(component).control;
}

void CDaxDeck::SetUpLayout()
{
    m_layoutIndices = AddDeckLayoutComponents(m_layout, deckIndex, [this](int id) { return m_controls->ById(id); });
    m_layout.SetComponentControl(m_layoutIndices.platter, LayoutControl(m_layoutIndices.platter));
    // Controls the dialog template starts hidden stay hidden until shown.
    for (int i = 0; i < m_layout.Count(); ++i)
        if (const platform::Control* control = m_layout.ComponentAt(i).control; control && !control->IsVisible())
            m_layout.SetComponentVisible(i, false);
    // Both platter views are the one platter component.
    for (CNiKnob* knob : {&m_controls->knob2D, &m_controls->knob3D})
        m_layout.ToolTips().AddTool(*knob, m_layout.GetComponentName(m_layoutIndices.platter));
    Relayout();
}

void CDaxDeck::SaveButtonPictures()
{
    Controls& c = *m_controls;
    const auto save = [](const CNiButton& button, CNiPicture (&to)[2]) {
        to[0] = button.StateImageA();
        to[1] = button.StateImageB();
    };
    save(c.graphType, m_graphTypePictures);
    save(c.modeButton, m_modePictures);
    save(c.phaseVocoder, m_phaseVocoderPictures);
    save(c.graphChannels, m_channelsPictures);
    // The transport's spare pictures: the needle's, the sum scope's, the beat
    // finding's and the direction button's two images each, in that order
    // (the needle shows the first while up and the third while down).
    CNiPicture* spare = m_transport.sparePictures;
    for (const CNiButton* button : {&c.needle, &c.sumScope, &c.beatFindMode, &c.direction}) {
        *spare++ = button->StateImageA();
        *spare++ = button->StateImageB();
    }
}

void CDaxDeck::ShowLayoutControl(platform::Control& control, bool on)
{
    for (int i = 0; i < m_layout.Count(); ++i)
        if (m_layout.ComponentAt(i).control == &control)
            m_layout.SetComponentVisible(i, on);
    control.SetVisible(on);
}

LayoutRect CDaxDeck::GetWindowRect() const
{
    const QWidget* view = View();
    return view ? ui::GetViewWindowRect(view, m_layout) : DefaultDeckWindowRect();
}

void CDaxDeck::SetWindowRect(const LayoutRect& r)
{
    ui::SetViewWindowRect(View(), m_layout, r);
    Relayout();
}

void CDaxDeck::Relayout()
{
    m_layout.RepositionAll(GetWindowRect());
    // The knob that is not the platter takes no room.
    CNiKnob& other = m_platter.Knob() == &m_controls->knob2D ? m_controls->knob3D : m_controls->knob2D;
    other.MoveWindow(0, 0, 0, 0);
}

void CDaxDeck::RelayoutPlatter()
{
    m_layout.SetComponentControl(m_layoutIndices.platter, LayoutControl(m_layoutIndices.platter));
    m_layout.SetComponentVisible(m_layoutIndices.platter, true);
    Relayout();
}
