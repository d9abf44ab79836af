// The deck window's plain view of its controls, from its dialog template.

#include "decks/deck.h"

#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <QWidget>

QWidget* CDaxDeck::CreateView(QWidget* parent)
{
    return ui::BuildView(resources::DialogTemplateOf(resources::kDeckDialog), m_controls->All(), deckIndex, {},
                         parent)
        .release();
}
