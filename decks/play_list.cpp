#include "decks/play_list.h"

#include "core/messages.h"

CDaxPlayList::CDaxPlayList() = default;

void CDaxPlayList::SetUpWindow(platform::HWND deckWindow, std::int32_t deck)
{
    m_deckWindow = deckWindow;
    m_deck = deck;
    m_selection = -1;
    m_loadedIndex = -1;
    m_playing = false;
}

std::string CDaxPlayList::GetCurrentPath() const { return m_trackList.GetPath(m_loadedIndex); }

std::string CDaxPlayList::GetCurrentFileName() const
{
    return m_loadedIndex < 0 ? std::string() : m_trackList.GetFileName(m_loadedIndex);
}

float CDaxPlayList::GetCurrentLength() const
{
    return m_loadedIndex < 0 || m_loadedIndex >= Rows() ? -1.0f : m_trackList.GetLength(m_loadedIndex);
}

std::int32_t CDaxPlayList::GetCurrentData() const
{
    if (m_loadedIndex == -1)
        return 0;
    if (m_loadedIndex >= Rows())
        return -1;
    return static_cast<std::int32_t>(m_trackList.GetData(m_loadedIndex));
}

std::string CDaxPlayList::GetNextPath() const
{
    return m_loadedIndex + 1 >= Rows() ? std::string() : m_trackList.GetPath(m_loadedIndex + 1);
}

bool CDaxPlayList::IsNextConsecutiveTrack() const
{
    if (m_loadedIndex + 1 == Rows())
        return false;
    const auto data = [this](int i) {
        return i < 0 || i >= Rows() ? 0u : m_trackList.GetData(i);
    };
    return data(m_loadedIndex) + 1 == data(m_loadedIndex + 1);
}

void CDaxPlayList::FindLoadedIndex()
{
    for (int i = Rows() - 1; i >= 0; --i) {
        if (m_trackList.IsLoaded(i)) {
            m_loadedIndex = i;
            return;
        }
    }
}

int CDaxPlayList::GetRowIcon(int i) const
{
    return i < 0 || i >= static_cast<int>(m_icons.size()) ? kPlain : m_icons[static_cast<std::size_t>(i)];
}

void CDaxPlayList::SetRowIcon(int i, int icon)
{
    if (i < 0 || i >= Rows())
        return;
    if (m_icons.size() < static_cast<std::size_t>(Rows()))
        m_icons.resize(static_cast<std::size_t>(Rows()), kPlain);
    m_icons[static_cast<std::size_t>(i)] = icon;
}

bool CDaxPlayList::MarkLoaded(int i)
{
    if (i < 0 || i >= Rows())
        return true;
    if (i == m_selection)
        SetRowIcon(i, m_playing ? kSelectedLoadedPlaying : kSelectedLoaded);
    else
        SetRowIcon(i, m_playing ? kLoadedPlaying : kLoadedStopped);
    m_loadedIndex = i;
    m_trackList.SetLoaded(i);
    if (!m_trackList.IsUnusable(i))
        return false;
    UnmarkLoaded(i);
    return true;
}

void CDaxPlayList::UnmarkLoaded(int i)
{
    if (i == -1)
        return;
    SetRowIcon(i, i == m_selection ? kSelected : kPlain);
    m_trackList.ClearLoaded(i);
}

bool CDaxPlayList::LoadFirst()
{
    UnmarkLoaded(m_loadedIndex);
    return MarkLoaded(0);
}

bool CDaxPlayList::LoadNext()
{
    if (m_loadedIndex + 1 >= Rows())
        return false;
    UnmarkLoaded(m_loadedIndex);
    for (;;) {
        ++m_loadedIndex;
        if (!MarkLoaded(m_loadedIndex))
            break;
        UnmarkLoaded(m_loadedIndex);
        if (m_loadedIndex >= Rows() - 1)
            break;
    }
    return true;
}

bool CDaxPlayList::LoadPrevious()
{
    if (m_loadedIndex < 1)
        return false;
    UnmarkLoaded(m_loadedIndex);
    for (;;) {
        --m_loadedIndex;
        if (!MarkLoaded(m_loadedIndex))
            return true;
        UnmarkLoaded(m_loadedIndex);
        if (m_loadedIndex < 1)
            return false;
    }
}

void CDaxPlayList::LoadItemAt(int i)
{
    if (m_loadedIndex != -1)
        UnmarkLoaded(m_loadedIndex);
    for (int k = i; k < Rows(); ++k) {
        if (!MarkLoaded(k))
            return;
        UnmarkLoaded(k);
    }
}

void CDaxPlayList::SetPlaying(bool on)
{
    m_playing = on;
    MarkLoaded(m_loadedIndex);
}

void CDaxPlayList::SetCurrentLength(float seconds)
{
    if (m_loadedIndex >= 0 && m_loadedIndex < Rows())
        m_trackList.SetLength(m_loadedIndex, seconds);
}

void CDaxPlayList::OnListDoubleClick(int row)
{
    if (row < 0 || row >= Rows())
        return;
    m_selection = row;
    if (row == m_loadedIndex)
        return;
    LoadItemAt(row);
    PostMessageUntilDone(m_deckWindow, WM_APP_LOAD_SELECTED, 0, 0);
}

void CDaxPlayList::AddItem(const std::string& path, float length, const std::string& title,
                           std::uint32_t data)
{
    m_trackList.Append(path, length, title, data);
    m_icons.resize(static_cast<std::size_t>(Rows()), kPlain);
}

void CDaxPlayList::Clear()
{
    m_trackList.RemoveAll();
    m_icons.clear();
}

long long CDaxPlayList::GetTotalLength() const { return GetLengthBefore(Rows()); }

long long CDaxPlayList::GetLengthBefore(int n) const
{
    long long sum = 0;
    for (int i = 0; i < n && i < Rows(); ++i) {
        const float length = m_trackList.GetLength(i);
        sum += length < 0.0f ? -1 : static_cast<long long>(length);
    }
    return sum;
}
