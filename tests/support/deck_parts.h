#pragma once
// A deck with its information window and play list, made and wired to the
// main mixer's handle as start-up wires them (no equalizer window).

#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"

#include <memory>

inline void MakeDeckParts(int d, platform::HWND mainMixer, std::unique_ptr<CDaxDeckInfo>& info,
                          std::unique_ptr<CDaxPlayList>& list, std::unique_ptr<CDaxDeck>& deck)
{
    info = std::make_unique<CDaxDeckInfo>();
    list = std::make_unique<CDaxPlayList>();
    deck = std::make_unique<CDaxDeck>();
    info->SetUpWindow(deck->Handle(), d);
    list->SetUpWindow(deck->Handle(), d);
    deck->InitDeck(d, mainMixer, info.get(), nullptr, list.get());
}
