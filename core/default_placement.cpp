/*
 * Works out a window's default rectangle from one of two constant tables, chosen by screen class.
 * The lookup takes the first row that fits the dialog and deck, and each of the row's four terms
 * is then turned into a pixel coordinate. No state is kept, so equal arguments give equal results.
 */
#include "core/default_placement.h"


namespace {

// A coordinate: 0, a fixed number of pixels, the full width or height, or
// a fraction of them. Fractions are single-precision constants; the product
// is formed in extended precision and truncated, so 0.44 of 1000 is 439.
struct Term {
    // Selects how the term is evaluated; fraction counts only for OfWidth and OfHeight, pixels
    // only for Pixels.
    enum Base : std::uint8_t { Pixels, OfWidth, OfHeight, ScreenHeightNow } base;
    float fraction;
    std::int32_t pixels;
};

constexpr Term Px(std::int32_t pixels) { return {Term::Pixels, 0.0f, pixels}; }
constexpr Term W(float fraction) { return {Term::OfWidth, fraction, 0}; }
constexpr Term H(float fraction) { return {Term::OfHeight, fraction, 0}; }
constexpr Term kZero = Px(0);
constexpr Term kFullW = W(1.0f);
constexpr Term kFullH = H(1.0f);
constexpr Term kScreenH = {Term::ScreenHeightNow, 0.0f, 0};

constexpr int kAnyDeck = -1;

struct Placement {
    int dialogId;
    int deck;
    Term left, top, right, bottom;
};

// 129 3D graph, 130 configuration, 131 deck, 132 deck information,
// 137 equalizer, 141 main mixer, 143 headphones mixer, 144 play list.
constexpr Placement kHiRes[] = {
    {129, kAnyDeck, W(0.36f), H(0.4f), W(0.64f), H(0.74f)},
    {130, kAnyDeck, kZero, kZero, Px(500), Px(280)},
    {131, 0, kZero, kZero, W(0.36f), H(0.44f)},
    {131, 1, W(0.64f), kZero, kFullW, H(0.44f)},
    {132, 0, kZero, H(0.44f), W(0.36f), H(0.44f)},
    {132, 1, W(0.64f), H(0.44f), kFullW, H(0.44f)},
    {137, 0, kZero, H(0.44f), W(0.36f), H(0.76f)},
    {137, 1, W(0.64f), H(0.44f), kFullW, H(0.76f)},
    {141, kAnyDeck, W(0.36f), kZero, W(0.64f), H(0.4f)},
    {143, kAnyDeck, W(0.36f), H(0.4f), W(0.64f), H(0.66f)},
    {144, 0, kZero, H(0.44f), W(0.36f), H(0.68f)},
    {144, 1, W(0.64f), H(0.44f), kFullW, H(0.68f)},
};

// Windows that share an edge use the same term for it, so they meet without a gap at any size. The
// deck information rows (132) have equal top and bottom terms and so give a height of 0.
constexpr Placement kLoRes[] = {
    {129, kAnyDeck, W(0.5f), H(0.55f), kFullW, kScreenH},
    {130, kAnyDeck, kZero, kZero, Px(500), Px(280)},
    {131, 0, kZero, kZero, W(0.5f), H(0.55f)},
    {131, 1, W(0.5f), kZero, kFullW, H(0.55f)},
    {132, 0, kZero, H(0.55f), W(0.5f), H(0.55f)},
    {132, 1, W(0.5f), H(0.55f), kFullW, H(0.55f)},
    {137, 0, kZero, H(0.55f), W(0.5f), kFullH},
    {137, 1, W(0.5f), H(0.55f), kFullW, kFullH},
    {141, kAnyDeck, kZero, H(0.55f), W(0.5f), kFullH},
    {143, kAnyDeck, W(0.5f), H(0.55f), kFullW, kFullH},
    {144, 0, kZero, H(0.55f), W(0.5f), kFullH},
    {144, 1, W(0.5f), H(0.55f), kFullW, kFullH},
};

std::int32_t Evaluate(const Term& term, int width, int height, int fullScreenHeight)
{
    const auto fraction = [&](int size) {
        // At a width of 1000, 0.36f lies just above 0.36 and gives 360, while 0.64f lies just
        // below 0.64 and gives 639. A product rounded to float would become 640 and move the edge
        // by a pixel.
        return static_cast<std::int32_t>(static_cast<long double>(size) * static_cast<long double>(term.fraction));
    };
    switch (term.base) {
    case Term::Pixels: return term.pixels;
    case Term::OfWidth: return fraction(width);
    case Term::OfHeight: return fraction(height);
    case Term::ScreenHeightNow: return fullScreenHeight;
    }
    return 0;
}

} // namespace

WindowRect DefaultWindowRect(int dialogId, int deck, bool lowRes, int width, int height, int fullScreenHeight)
{
    const auto find = [&](const auto& table) -> const Placement* {
        // A kAnyDeck row fits whatever deck is passed; the other dialogs have rows for 0 and 1
        // only, so deck 2 finds the mixer (141) but no deck window (131).
        for (const Placement& row : table)
            if (row.dialogId == dialogId && (row.deck == kAnyDeck || row.deck == deck))
                return &row;
        return nullptr;
    };
    const Placement* row = lowRes ? find(kLoRes) : find(kHiRes);
    if (row == nullptr)
        return {};
    // Right and bottom are coordinates like left and top, not a width and height.
    return {Evaluate(row->left, width, height, fullScreenHeight), Evaluate(row->top, width, height, fullScreenHeight),
            Evaluate(row->right, width, height, fullScreenHeight),
            Evaluate(row->bottom, width, height, fullScreenHeight)};
}
