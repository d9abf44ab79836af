#include "decks/deck.h"

CDaxDeck::CDaxDeck() = default;
