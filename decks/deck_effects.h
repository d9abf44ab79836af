#pragma once
// The deck's effect chooser: the effects in list order, what choosing one
// does to the two parameter slides, and how their value labels read.

#include <string>

struct DeckEffect {
    const char* name;
    struct Slide {
        const char* caption;
        double minimum, maximum, defaultValue;
    } slides[2];
};

namespace deck_effects {

inline constexpr const char* kNoEffect = "No Effect";
inline constexpr int kCount = 8;

// "No Effect" first, then the seven effects in list order.
const DeckEffect* Table();
// nullptr for "No Effect" and for a name not in the list.
const DeckEffect* Find(const std::string& name);
// The value label of parameter n (1 or 2) of the named effect at slide value
// v; "" for "No Effect", a name not in the list or another n.
std::string Label(const std::string& name, int n, double v);

} // namespace deck_effects
