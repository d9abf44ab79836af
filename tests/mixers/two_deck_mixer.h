#pragma once
// The main mixer with the headphones mixer and two real decks (each with its
// information window and play list), wired as start-up wires them, its main
// output a recording one.

#include "core/deck_globals.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "tests/mixers/hub_fakes.h"
#include "tests/support/deck_parts.h"

#include <memory>
#include <string>
#include <vector>

struct TwoDeckMixer {
    // Both decks stopped with their meters on, then the windows made and
    // wired, tool tips and layout for the large screen.
    void BuildMixer()
    {
        for (int d = 0; d < 2; ++d) {
            g_deckPlaying[d] = 0;
            g_deckMetersOff[d] = 0;
            MakeDeckParts(d, mixer.Handle(), info[d], list[d], deck[d]);
        }
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(deck[0].get(), deck[1].get(), &phones);
        mixer.SetUpToolTipsAndLayout(0);
        mixer.SetMainOutputForTest(&output);
    }

    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    std::vector<std::string> log;
    RecordingOutput output{"main", &log};
    std::unique_ptr<CDaxDeckInfo> info[2];
    std::unique_ptr<CDaxPlayList> list[2];
    std::unique_ptr<CDaxDeck> deck[2];
};
