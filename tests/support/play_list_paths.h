#pragma once
// The paths a play list holds, in its order.

#include "decks/play_list.h"

#include <string>
#include <vector>

inline std::vector<std::string> ListPaths(CDaxPlayList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetTrackList().GetPath(i));
    return out;
}
