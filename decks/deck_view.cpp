// The deck window's hand-built view of its controls.

#include "decks/deck.h"

#include "platform/controls/button_view.h"
#include "platform/controls/combo_box_view.h"
#include "platform/controls/knob_view.h"
#include "platform/controls/slide_view.h"

#include <QGridLayout>
#include <QWidget>

QWidget* CDaxDeck::CreateView(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setWindowTitle(deckIndex == 0 ? "Deck A" : "Deck B");
    auto* grid = new QGridLayout(w);
    Controls& c = *m_controls;
    grid->addWidget(new platform::ButtonView(c.title, w), 0, 0, 1, 6);
    grid->addWidget(new platform::ButtonView(c.trackCounter, w), 0, 6);
    grid->addWidget(new platform::ButtonView(c.timeDisplay, w), 0, 7);
    int col = 0;
    for (CNiButton* b : {&c.eject, &c.startStop, &c.needle, &c.direction, &c.rewind, &c.fastForward,
                         &c.previous, &c.next})
        grid->addWidget(new platform::ButtonView(*b, w), 1, col++);
    grid->addWidget(new platform::SlideView(c.progress, w), 2, 0, 1, 8);
    grid->addWidget(new platform::KnobView(c.knob3D, w), 3, 0, 3, 4);
    grid->addWidget(new platform::SlideView(c.tempo, w), 3, 4, 3, 1);
    grid->addWidget(new platform::SlideView(c.spindle, w), 3, 5, 3, 1);
    grid->addWidget(new platform::ButtonView(c.tempoLabel, w), 3, 6);
    grid->addWidget(new platform::ButtonView(c.platterMode, w), 4, 6);
    grid->addWidget(new platform::ButtonView(c.readErrorLight, w), 3, 7);
    grid->addWidget(new platform::ButtonView(c.freshDataLight, w), 4, 7);
    grid->addWidget(new platform::ButtonView(c.discBufferLight, w), 5, 7);
    grid->addWidget(new platform::SlideView(c.balance, w), 6, 0, 1, 4);
    grid->addWidget(new platform::ComboBoxView(c.driveChooser, w), 6, 4, 1, 2);
    grid->addWidget(new platform::ButtonView(c.modeButton, w), 6, 6);
    return w;
}
