#include "decks/track_item.h"

// Only the strings are made here; CDaxTrackList::Insert fills every field.
// The others still get defined values so that a stray read is harmless.
CDaxTrackItem::CDaxTrackItem()
    : loaded(false), measuring(false), unusable(false), length(-1.0f), data(0)
{
}
