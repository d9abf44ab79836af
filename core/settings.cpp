/*
 * Turns setting ids and window numbers into value names, and reads or writes those names through
 * the platform registry functions. A typed getter fetches the setting's row from the table, builds
 * its name with SettingName, then reads; when nothing usable is there it writes the row's default,
 * if it has one, and reads again. Bools, integers and floats all travel as one 32-bit number, and
 * text as a string. Window flags and rectangles get their names from a small table here instead.
 * The source of the screen size is the one piece of shared changeable state, guarded by a mutex.
 */
#include "core/settings.h"

#include "platform/registry/registry.h"

#include <bit>
#include <cmath>
#include <mutex>

namespace {

// The parts of a window's names: one for its show flag, one for its
// rectangle (the two differ in case), and whether the deck letter follows.
struct WindowNameParts {
    int dialogId;
    const char* showPart;
    const char* rectPart;
    bool takesDeck;
    bool shownByDefault;
};

// These pieces go straight into stored names, so changing one leaves values already stored under
// the old name unread. An empty showPart is valid: window 141 keeps its flag under "showHiRes" or
// "showLoRes".
constexpr WindowNameParts kWindowNames[] = {
    {129, "threeDGraph", "threeDGraph", false, false},
    {130, "Configure", "configure", false, false},
    {131, "Deck", "deck", true, true},
    {132, "DeckInfo", "deckInfo", true, false},
    {137, "Equalizer", "equalizer", true, false},
    {141, "", "mainMixer", false, true},
    {143, "phonesMixer", "phonesMixer", false, true},
    {144, "playList", "playList", true, false},
};

// Gives null for a number outside the table; the name builders then leave out the window part, and
// the window counts as hidden by default.
const WindowNameParts* FindWindow(int dialogId)
{
    for (const WindowNameParts& parts : kWindowNames)
        if (parts.dialogId == dialogId)
            return &parts;
    return nullptr;
}

const char* const kRectFields[] = {"bottom", "left", "right", "top", "hasMoved", "ordinal"};
// Each enumerator is an index into kRectFields, so both must keep the same order. The four sides
// come first because GetWindowRect loops from kBottom to kTop.
enum RectField { kBottom, kLeft, kRight, kTop, kHasMoved, kOrdinal };

const char* ScreenClass(bool lowRes)
{
    return lowRes ? "LoRes" : "HiRes";
}

// Guards g_screenSource, which is empty until a source is set.
std::mutex g_screenMutex;
std::function<FullScreenSize()> g_screenSource;

} // namespace

bool CDaxSettings::ValueExists(const std::string& name)
{
    return platform::RegistryValueExists(name);
}

std::optional<std::int32_t> CDaxSettings::ReadDword(const std::string& name)
{
    const auto value = platform::RegistryReadNumber(name);
    if (!value)
        return std::nullopt;
    // Undoes the unsigned cast made by the writers, so negative values survive: -1 is written as
    // 4294967295 and comes back as -1.
    return static_cast<std::int32_t>(*value);
}

std::optional<std::string> CDaxSettings::ReadString(const std::string& name)
{
    return platform::RegistryReadString(name);
}

void CDaxSettings::WriteDword(const std::string& name, std::uint32_t value)
{
    platform::RegistryWriteNumber(name, value);
}

void CDaxSettings::WriteString(const std::string& name, const std::string& value)
{
    platform::RegistryWriteString(name, value);
}

std::string CDaxSettings::MixerLevelName(int mixer, int deck)
{
    // Mixer 0 is "main" and any other number is "phones". Mixer 0 with deck 0 gives
    // "mainDeckALevel", the same name SettingName builds from the MainDeckLevel row.
    return std::string(mixer == 0 ? "main" : "phones") + "Deck" + DeckLetter(deck) + "Level";
}

std::string CDaxSettings::WindowShowName(int dialogId, int deck, bool lowRes)
{
    std::string name = "show";
    if (const WindowNameParts* parts = FindWindow(dialogId)) {
        name += parts->showPart;
        if (parts->takesDeck)
            name += DeckLetter(deck);
    }
    return name + ScreenClass(lowRes);
}

std::string CDaxSettings::WindowRectName(int dialogId, int deck, int field, bool lowRes)
{
    // The parts are joined as window, deck letter, field, screen class: window 131, deck 1, field
    // 1 on a low-resolution screen gives "deckBleftLoRes". A field outside the array adds nothing.
    std::string name;
    if (const WindowNameParts* parts = FindWindow(dialogId)) {
        name += parts->rectPart;
        if (parts->takesDeck)
            name += DeckLetter(deck);
    }
    if (field >= 0 && field < static_cast<int>(std::size(kRectFields)))
        name += kRectFields[field];
    return name + ScreenClass(lowRes);
}

std::int32_t CDaxSettings::DwordOrStoreDefault(const std::string& name, std::int32_t fallback)
{
    if (const auto value = ReadDword(name))
        return *value;
    // The value is read back after the write, so the caller gets what the store really holds; the
    // fallback is returned only if that second read finds nothing.
    WriteDword(name, static_cast<std::uint32_t>(fallback));
    return ReadDword(name).value_or(fallback);
}

bool CDaxSettings::GetWindowShown(int dialogId, int deck, bool lowRes)
{
    const WindowNameParts* parts = FindWindow(dialogId);
    const bool shown = parts != nullptr && parts->shownByDefault;
    return DwordOrStoreDefault(WindowShowName(dialogId, deck, lowRes), shown ? 1 : 0) != 0;
}

void CDaxSettings::SetWindowShown(int dialogId, int deck, bool lowRes, bool shown)
{
    WriteDword(WindowShowName(dialogId, deck, lowRes), shown ? 1 : 0);
}

WindowRect CDaxSettings::GetWindowRect(int dialogId, int deck, bool lowRes)
{
    // All four sides are looked at before any is used: a rectangle with a
    // side missing is reset whole, and the reset one is what the caller gets
    // (not a mixture of old sides and new ones).
    std::optional<std::int32_t> sides[4];
    bool complete = true;
    for (int field = kBottom; field <= kTop; ++field) {
        sides[field] = ReadDword(WindowRectName(dialogId, deck, field, lowRes));
        complete = complete && sides[field].has_value();
    }
    if (!complete) {
        const FullScreenSize screen = CurrentFullScreenSize();
        const WindowRect fallback = GetDefaultWindowRect(dialogId, deck, lowRes, screen.width, screen.height);
        SetWindowRect(dialogId, deck, lowRes, fallback.left, fallback.top, fallback.right, fallback.bottom);
        // Listed in RectField order, not in WindowRect order, because the loop below indexes it by
        // field. Each entry stands in for a side that still cannot be read after the write.
        const std::int32_t fallbackSides[4] = {fallback.bottom, fallback.left, fallback.right, fallback.top};
        for (int field = kBottom; field <= kTop; ++field)
            sides[field] = ReadDword(WindowRectName(dialogId, deck, field, lowRes)).value_or(fallbackSides[field]);
    }
    const WindowRect stored{*sides[kLeft], *sides[kTop], *sides[kRight], *sides[kBottom]};
    // A place kept for a screen that is no longer there (a second monitor
    // removed, a smaller screen) would put the window out of sight: it gets
    // its default place instead, and the stored one is kept.
    const FullScreenSize screen = CurrentFullScreenSize();
    // The rectangle must have a positive size and overlap the screen, if only by a pixel. On a
    // 1280 x 1024 screen, left -100 and right 200 passes, while left 1400 and right 1700 fails
    // because 1400 is not below 1280.
    const bool onScreen = stored.left < stored.right && stored.top < stored.bottom && stored.right > 0
        && stored.bottom > 0 && stored.left < screen.width && stored.top < screen.height;
    if (!onScreen)
        return GetDefaultWindowRect(dialogId, deck, lowRes, screen.width, screen.height);
    return stored;
}

void CDaxSettings::SetWindowRect(int dialogId, int deck, bool lowRes, std::int32_t left, std::int32_t top,
                                 std::int32_t right, std::int32_t bottom)
{
    WriteDword(WindowRectName(dialogId, deck, kBottom, lowRes), static_cast<std::uint32_t>(bottom));
    WriteDword(WindowRectName(dialogId, deck, kLeft, lowRes), static_cast<std::uint32_t>(left));
    WriteDword(WindowRectName(dialogId, deck, kRight, lowRes), static_cast<std::uint32_t>(right));
    WriteDword(WindowRectName(dialogId, deck, kTop, lowRes), static_cast<std::uint32_t>(top));
}

bool CDaxSettings::GetWindowHasMoved(int dialogId, int deck)
{
    // The screen class is fixed to false here and in the setter, so both classes share one flag,
    // stored under a "HiRes" name. The ordinal is kept the same way.
    return DwordOrStoreDefault(WindowRectName(dialogId, deck, kHasMoved, false), 0) != 0;
}

void CDaxSettings::SetWindowHasMoved(int dialogId, int deck, bool moved)
{
    WriteDword(WindowRectName(dialogId, deck, kHasMoved, false), moved ? 1 : 0);
}

std::int32_t CDaxSettings::GetWindowOrdinal(int dialogId, int deck)
{
    // Unlike the moved flag, a missing ordinal is not written back, so -1 here leaves the store
    // unchanged.
    return ReadDword(WindowRectName(dialogId, deck, kOrdinal, false)).value_or(-1);
}

void CDaxSettings::SetWindowOrdinal(int dialogId, int deck, std::int32_t ordinal)
{
    WriteDword(WindowRectName(dialogId, deck, kOrdinal, false), static_cast<std::uint32_t>(ordinal));
}

WindowRect CDaxSettings::GetDefaultWindowRect(int dialogId, int deck, bool lowRes, int width, int height)
{
    return DefaultWindowRect(dialogId, deck, lowRes, width, height, CurrentFullScreenSize().height);
}

void CDaxSettings::SetFullScreenSizeSource(std::function<FullScreenSize()> source)
{
    std::lock_guard lock(g_screenMutex);
    g_screenSource = std::move(source);
}

FullScreenSize CDaxSettings::CurrentFullScreenSize()
{
    std::function<FullScreenSize()> source;
    {
        std::lock_guard lock(g_screenMutex);
        // Only the copy is made under the lock. The source runs after the lock is released, so it
        // may itself call back into these two functions without deadlock; a source that has just
        // been replaced can still be running.
        source = g_screenSource;
    }
    return source ? source() : FullScreenSize {};
}

void CDaxSettings::SetGraphNumberType(const std::string& type)
{
    if (type == "Ints" || type == "Floats")
        SetString(SettingId::GraphNumberType, 0, type);
}

bool CDaxSettings::GetScopeBandOnState(int deck, int band)
{
    if (band < 0 || band > 2)
        return false;
    // Adding the band to the first id works only while the three ScopeBandOnState ids stay
    // consecutive in SettingId; band 2 then gives ScopeBandOnState2.
    return GetBool(static_cast<SettingId>(static_cast<int>(SettingId::ScopeBandOnState0) + band), deck);
}

void CDaxSettings::SetScopeBandOnState(int deck, int band, bool on)
{
    if (band >= 0 && band <= 2)
        SetBool(static_cast<SettingId>(static_cast<int>(SettingId::ScopeBandOnState0) + band), deck, on);
}

bool CDaxSettings::GetBool(SettingId id, int deck)
{
    const SettingDefinition& setting = SettingDefinitionOf(id);
    return DwordOrStoreDefault(SettingName(setting, deck), setting.number) != 0;
}

void CDaxSettings::SetBool(SettingId id, int deck, bool value)
{
    WriteDword(SettingName(SettingDefinitionOf(id), deck), value ? 1 : 0);
}

std::int32_t CDaxSettings::GetDword(SettingId id, int deck)
{
    const SettingDefinition& setting = SettingDefinitionOf(id);
    return DwordOrStoreDefault(SettingName(setting, deck), setting.number);
}

void CDaxSettings::SetDword(SettingId id, int deck, std::int32_t value)
{
    WriteDword(SettingName(SettingDefinitionOf(id), deck), static_cast<std::uint32_t>(value));
}

std::optional<float> CDaxSettings::ReadFloat(const std::string& name)
{
    const auto bits = ReadDword(name);
    if (!bits)
        return std::nullopt;
    // Reinterprets the bits and does not convert the number: 1.0f is stored as 0x3F800000, which
    // is 1065353216 when seen as an integer.
    const float value = std::bit_cast<float>(*bits);
    // Infinities and NaNs would poison every level and curve they reach.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

float CDaxSettings::GetFloat(SettingId id, int deck)
{
    const SettingDefinition& setting = SettingDefinitionOf(id);
    const std::string name = SettingName(setting, deck);
    if (const auto value = ReadFloat(name))
        return *value;
    // Reached for a missing value and also for a stored infinity or NaN, which the default then
    // overwrites.
    SetFloat(id, deck, setting.real);
    return ReadFloat(name).value_or(setting.real);
}

void CDaxSettings::SetFloat(SettingId id, int deck, float value)
{
    WriteDword(SettingName(SettingDefinitionOf(id), deck), std::bit_cast<std::uint32_t>(value));
}

std::string CDaxSettings::GetString(SettingId id, int deck)
{
    const SettingDefinition& setting = SettingDefinitionOf(id);
    const std::string name = SettingName(setting, deck);
    if (auto value = ReadString(name))
        return *value;
    // Nothing is written for such a row, so the name stays absent until a setter stores text. A
    // stored empty string counts as present and was already returned above.
    if (!setting.hasDefault)
        return "";
    WriteString(name, setting.text);
    return ReadString(name).value_or(setting.text);
}

void CDaxSettings::SetString(SettingId id, int deck, const std::string& value)
{
    WriteString(SettingName(SettingDefinitionOf(id), deck), value);
}
