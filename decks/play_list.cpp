/*
 * Runs a deck's play list window: the entries live in m_trackList, and the list view shows them as
 * rows at the same indexes. Rows may lag behind the entries, because a timer fills them in
 * portions; code that needs both in step finishes the fill first. While a folder is being added
 * the rows are left alone and rebuilt at the end. A background thread measures missing lengths
 * through a mailbox polled by another timer. The deck window is told by messages when the list or
 * the loaded entry changes.
 */
#include "decks/play_list.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/list_file_format.h"
#include "decks/list_file_io.h"
#include "platform/window/dialogs.h"
#include "resources/play_list_dialog.h"
#include "resources/play_list_pictures.h"
#include "ui/layout_view.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <QWidget>

#include <sys/stat.h>

namespace {

constexpr int kMouseLeft = 1;
constexpr unsigned int kVirtualKeyReturn = 13;
// Stored as a signed 32-bit number this is -1, the item data that rows of added files carry.
constexpr std::uint32_t kNoData = 0xFFFFFFFFu;
constexpr const char* kListPatterns = "*.m3u; *.pls";

// Changes the letters A to Z alone, so the bytes of UTF-8 characters pass through untouched;
// accented letters still differ by case in a search.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

CNiPicture PictureOf(const resources::PictureGrid& grid)
{
    // Pixels start at 0, fully transparent, and keep that value where the grid's character is not
    // in the palette.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height), 0);
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const char key = grid.rows[y][x];
            for (const resources::PaletteEntry& colour : resources::kPlayListPalette)
                if (colour.key == key)
                    pixels[static_cast<std::size_t>(y * grid.width + x)] = colour.argb;
        }
    }
    return CNiPicture::FromArgb(grid.width, grid.height, std::move(pixels));
}

} // namespace

// Return in the search field is posted to the play list, whose OnMessage runs the same search as
// the search button.
void CDaxCEdit::OnKeyDown(unsigned int virtualKey)
{
    if (virtualKey == kVirtualKeyReturn && m_notify)
        platform::PostMessage(m_notify, WM_APP_SEARCH, 0, 0);
}

CDaxPlayList::Controls::Controls()
{
    // Captions and pictures saved with the dialog's controls.
    std::vector<platform::Control*> all = All();
    // Resource rows are matched by control id. The test of Kind comes before the cast because the
    // table also holds controls that are not buttons.
    for (const auto& c : resources::kPlayListComponents)
        for (platform::Control* control : all)
            if (control->Id() == c.id && control->Kind() == platform::ControlKind::Button)
                static_cast<CNiButton*>(control)->SetStateTexts(c.caption);
    for (const auto& p : resources::kPlayListButtonPictures)
        for (platform::Control* control : all)
            if (control->Id() == p.id && control->Kind() == platform::ControlKind::Button)
                static_cast<CNiButton*>(control)->SetStateImages(PictureOf(p.picture));
    // These two buttons change value on press and again on release, which is why their handlers
    // ignore a false value.
    for (CNiButton* b : {&moveUp, &moveDown})
        b->SetAction(CNiButton::Action::SwitchUntilReleased);
    progress.GetAxis().SetMinMax(0.0, 1.0);
}

// The order must be that of the rows in kPlayListComponents: SetUpLayout pairs control i with row
// i, and the component index constants count the same way.
std::vector<platform::Control*> CDaxPlayList::Controls::All()
{
    return {&textMode, &deleteButton, &moveUp,     &moveDown, &openList,     &addFile, &addFolder, &addList,
            &saveListAs, &saveList,   &list,       &searchButton, &search,   &progress, &selectNone};
}

CDaxPlayList::CDaxPlayList() : m_controls(std::make_unique<Controls>())
{
    std::vector<CNiPicture> icons;
    // The position of a picture here is the icon number that SetItemImage is given for a row, so
    // the resource order must fit the icon constants.
    for (const resources::PictureGrid& grid : resources::kPlayListRowIcons)
        icons.push_back(PictureOf(grid));
    m_controls->list.SetImageList(icons);
    SetUpLayout();
    ConnectControls();
}

// The thread may be waiting on m_ownRequestEvent, a member of this object, so it has to end before
// the members go. Timers are stopped first so that no new length is asked for.
CDaxPlayList::~CDaxPlayList()
{
    KillAllTimers();
    StopLengthThread();
}

void CDaxPlayList::ConnectControls()
{
    Controls& c = *m_controls;
    c.list.Click.Connect([this](int row) { OnListClick(row); });
    c.list.DoubleClick.Connect([this](int row) { OnListDoubleClick(row); });
    // Passes the button number on without testing it; a handler that wants the left button alone
    // tests for it itself.
    const auto left = [this](CNiButton& b, void (CDaxPlayList::*handler)(int)) {
        b.MouseDown.Connect([this, handler](int button, int, int, int) { (this->*handler)(button); });
    };
    left(c.openList, &CDaxPlayList::OnOpenListMouseDown);
    left(c.addFile, &CDaxPlayList::OnAddFileMouseDown);
    left(c.addFolder, &CDaxPlayList::OnAddFolderMouseDown);
    left(c.addList, &CDaxPlayList::OnAddListMouseDown);
    left(c.saveListAs, &CDaxPlayList::OnSaveListAsMouseDown);
    left(c.saveList, &CDaxPlayList::OnSaveListMouseDown);
    left(c.searchButton, &CDaxPlayList::OnSearchMouseDown);
    left(c.selectNone, &CDaxPlayList::OnSelectNoneMouseDown);
    left(c.textMode, &CDaxPlayList::OnNameTagPathMouseDown);
    c.deleteButton.MouseDown.Connect([this](int button, int shift, int, int) { OnDeleteMouseDown(button, shift); });
    c.moveUp.ValueChanged.Connect([this](bool on) { OnMoveUpValueChanged(on); });
    c.moveDown.ValueChanged.Connect([this](bool on) { OnMoveDownValueChanged(on); });
}

// ---------------------------------------------------------------- set-up

void CDaxPlayList::SetUpWindow(platform::HWND deckWindow, std::int32_t deck)
{
    m_deckWindow = deckWindow;
    // A deck number other than 1 counts as deck 0, so m_deck can index the per-deck globals
    // without further checks.
    m_deck = deck == 1 ? 1 : 0;
    platform::InterlockedExchange(g_lengthReady[m_deck], 0);
    m_folderInsertStart = 0;
    Controls& c = *m_controls;
    c.search.SetNotifyWindow(Handle());
    m_deckLetter = m_deck == 0 ? 'A' : 'B';
    m_listPath.clear();
    // The columns are added once, so a repeated set-up does not double them.
    if (c.list.GetColumnCount() == 0) {
        c.list.InsertColumn(0, "Files", 100);
        c.list.InsertColumn(1, "Time", 46);
    }
    c.list.SetColumnWidth(1, 46);
    m_rememberedSelection = -1;
    m_loadedIndex = -1;
    m_playing = false;
    SetUpLayout();
    RepositionAll();

    // Comes before m_requestEvent is replaced, because stopping wakes the thread through the event
    // it waits on.
    StopLengthThread();
    m_requestEvent = LengthRequestEvent[m_deck] ? LengthRequestEvent[m_deck].get() : &m_ownRequestEvent;
    m_lengthThread = std::make_unique<platform::Thread>();
    platform::Event* event = m_requestEvent;
    const int d = m_deck;
    LengthProbe probe = m_probe;
    // The lambda takes copies and an event pointer, not this, so the thread does not touch the
    // list or its controls. Answers come back through the mailbox.
    m_lengthThread->Start([d, event, probe](platform::ThreadContext&) { PlayListLengthThreadProc(d, *event, probe); },
                          platform::ThreadPriority::BelowNormal, &g_trackLengthRunFlag[m_deck]);
    SetTimer(kLengthTimer, 500);
    m_layout.ToolTips().Activate(true);
    m_setUpDone = true;
}

void CDaxPlayList::StopLengthThread(std::chrono::milliseconds bound)
{
    if (!m_lengthThread)
        return;
    // The flag goes down before the event is set: a thread woken the other way round could still
    // see it up and wait again.
    platform::InterlockedExchange(g_trackLengthRunFlag[m_deck], 0);
    m_requestEvent->Set();
    // A measurement in progress finishes first; a stuck one is waited out
    // by the thread object's own join.
    m_lengthThread->Join(bound);
    m_lengthThread.reset();
}

bool CDaxPlayList::IsLengthThreadRunning() const { return m_lengthThread && m_lengthThread->Running(); }

void CDaxPlayList::KillAllTimers()
{
    // Covers timer ids 0 to 8. A timer added with a higher id would go on running after this.
    for (platform::UINT id = 0; id <= 8; ++id)
        KillTimer(id);
}

// ---------------------------------------------------------------- layout

void CDaxPlayList::SetUpLayout()
{
    // The constructor and SetUpWindow both come here, so the components of an earlier run are
    // dropped before they are added again.
    m_layout.ResetComponents();
    m_layout.UseSmallCaption();
    std::vector<platform::Control*> all = m_controls->All();
    platform::Control* group[6] = {};
    int members = 0;
    for (int i = 0; i < resources::kPlayListComponentCount; ++i) {
        const resources::PlayListComponent& row = resources::kPlayListComponents[i];
        platform::Control& control = *all[static_cast<std::size_t>(i)];
        m_layout.SetComponentTitle(i, row.title);
        m_layout.SetComponentDescription(i, row.description);
        m_layout.SetComponentName(i, row.name);
        m_layout.ToolTips().AddTool(control, row.name);
        if (row.inGroup) {
            // Grouped controls are collected and added together when the sixth arrives, not one by
            // one. The table must mark exactly six rows: with fewer the group is not added, and
            // the array has no room for more.
            group[members++] = &control;
            if (members == 6) {
                const double* g = resources::kPlayListGroupRect;
                m_layout.AddComponentGroup(group, members, static_cast<float>(g[0]), static_cast<float>(g[1]),
                                           static_cast<float>(g[2]), static_cast<float>(g[3]), true, false);
            }
            continue;
        }
        m_layout.AddComponent(&control, static_cast<float>(row.x), static_cast<float>(row.y),
                              static_cast<float>(row.width), static_cast<float>(row.height));
    }
    m_layout.CalculateLayout(kDialogId);
    // The progress bar and the search controls share one place; this is the resting state, which
    // ShowProgressLayout swaps.
    m_layout.SetComponentVisible(kProgressComponent, false);
    m_layout.SetComponentVisible(kSearchButtonComponent, true);
    m_layout.SetComponentVisible(kSearchEditComponent, true);
}

bool CDaxPlayList::IsComponentVisible(int index) const
{
    return index >= 0 && index < m_layout.Count() && m_layout.ComponentAt(index).shown;
}

LayoutRect CDaxPlayList::GetWindowRect() const
{
    if (m_view)
        return ui::GetViewWindowRect(m_view.get(), m_layout);
    // Without a window, the last rectangle given to SetWindowRect counts, provided it is not
    // empty.
    if (m_windowRect.Width() > 0 && m_windowRect.Height() > 0)
        return m_windowRect;
    // Its default place on the reference screen.
    return m_layout.ReferenceRect();
}

void CDaxPlayList::SetWindowRect(const LayoutRect& r)
{
    // Kept even when no window exists yet, so that GetWindowRect and the layout can use it until
    // then.
    m_windowRect = r;
    if (m_view)
        ui::SetViewWindowRect(m_view.get(), m_layout, r);
    OnSize(ui::kSizeRestored);
}

void CDaxPlayList::ShowToolWindow(bool on)
{
    // Hiding a window that was not made yet needs nothing; going on would make it through View()
    // just to hide it.
    if (!on && !m_view)
        return;
    ui::ShowLayoutView(View(), on);
}

WindowRect CDaxPlayList::GetToolWindowRect() const
{
    const LayoutRect r = GetWindowRect();
    return WindowRect{r.left, r.top, r.right, r.bottom};
}

void CDaxPlayList::PlaceToolWindow(const WindowRect& r)
{
    // Called for its effect: the window must exist before SetWindowRect, which otherwise just
    // stores the rectangle, and before m_view is shown and raised.
    View();
    SetWindowRect(LayoutRect{r.left, r.top, r.right, r.bottom});
    ui::ShowLayoutView(m_view.get(), true);
    ui::RaiseLayoutView(m_view.get());
}

void CDaxPlayList::RepositionAll() { m_layout.RepositionAll(GetWindowRect()); }

void CDaxPlayList::ShowProgressLayout(bool show)
{
    m_layout.SetComponentVisible(kProgressComponent, show);
    m_layout.SetComponentVisible(kSearchButtonComponent, !show);
    m_layout.SetComponentVisible(kSearchEditComponent, !show);
    RepositionAll();
}

void CDaxPlayList::OnSize(int sizeType)
{
    if (sizeType == ui::kSizeMinimized)
        return;
    RepositionAll();
    if (m_setUpDone) {
        // The component's width is a fraction of the window: 500 pixels at 0.82 give 410, less 88
        // for the time column and the rest, so 322 for the names. A narrow window stops at 0.
        const float width = static_cast<float>(GetWindowRect().Width()) * m_layout.ComponentAt(kListComponent).w;
        m_controls->list.SetColumnWidth(0, std::max(0, static_cast<int>(width) - 88));
    }
}

// ---------------------------------------------------------------- modes

void CDaxPlayList::SetMode(std::int32_t mode)
{
    Controls& c = *m_controls;
    std::string title;
    const auto showFileButtons = [this](bool on) {
        for (int i = kButtonGroupFirst; i < kButtonGroupFirst + 6; ++i)
            m_layout.SetComponentVisible(i, on);
    };
    if (mode == 0) {
        // A folder add must not go on into the CD list.
        CancelFolderAdd();
        // Must run while m_mode is still 1 and the entries are still there: SaveDefaultList does
        // nothing in CD mode, and after Clear it would write an empty list.
        SaveDefaultList();
        m_mode = 0;
        Clear();
        title = std::string("Deck ") + m_deckLetter + " Play List (CD Mode)";
        showFileButtons(false);
        m_layout.SetComponentRect(kSearchButtonComponent, 0.0f, 0.0f, 0.12f, 0.18f);
        m_layout.SetComponentRect(kSearchEditComponent, 0.12f, 0.0f, 0.74f, 0.18f);
        m_layout.SetComponentRect(kListComponent, 0.0f, 0.18f, 0.92f, 0.82f);
        c.textMode.SetStateTexts("");
        c.textMode.SetEnabled(false);
    } else if (mode == 1) {
        m_mode = 1;
        title = std::string("Deck ") + m_deckLetter + " Play List (File Mode)";
        showFileButtons(true);
        m_layout.SetComponentRect(kSearchButtonComponent, 0.10f, 0.0f, 0.12f, 0.18f);
        m_layout.SetComponentRect(kSearchEditComponent, 0.22f, 0.0f, 0.64f, 0.18f);
        m_layout.SetComponentRect(kListComponent, 0.10f, 0.18f, 0.82f, 0.82f);
        c.textMode.SetStateTexts("Name");
        c.textMode.SetEnabled(true);
        // Needs m_mode to be 1 already, since LoadDefaultList returns at once otherwise.
        LoadDefaultList();
    }
    // Set last because reading or writing a list file puts that file's path in the title.
    SetTitle(title);
    OnSize(ui::kSizeRestored);
}

// ---------------------------------------------------------------- questions

std::string CDaxPlayList::GetCurrentPath() const { return m_trackList.GetPath(m_loadedIndex); }

std::string CDaxPlayList::GetCurrentFileName() const
{
    return m_loadedIndex < 0 ? std::string() : m_trackList.GetFileName(m_loadedIndex);
}

float CDaxPlayList::GetCurrentLength() const
{
    return m_loadedIndex < 0 || m_loadedIndex >= GetCount() ? -1.0f : m_trackList.GetLength(m_loadedIndex);
}

std::int32_t CDaxPlayList::GetCurrentData() const
{
    // Nothing loaded gives 0, while an index past the end gives -1, the same as an entry stored
    // with kNoData.
    if (m_loadedIndex == -1)
        return 0;
    if (m_loadedIndex >= GetCount())
        return -1;
    return static_cast<std::int32_t>(m_trackList.GetData(m_loadedIndex));
}

std::string CDaxPlayList::GetNextPath() const
{
    // With nothing loaded the index is -1, so the next entry is the first one.
    return m_loadedIndex + 1 >= GetCount() ? std::string() : m_trackList.GetPath(m_loadedIndex + 1);
}

int CDaxPlayList::GetLengthBefore(int n) const
{
    long long sum = 0;
    for (int i = 0; i < std::min(n, GetCount()); ++i) {
        // Lengths are cut to whole seconds before they are added: 200.7 and 100.9 give 300, not
        // 301. NaN fails the comparison with itself and counts as -1.
        const float length = m_trackList.GetLength(i);
        // Truncated towards zero; a wild length saturates.
        sum += length >= 2147483647.0f ? 2147483647LL
               : length <= -2147483648.0f || length != length ? -1LL
                                                              : static_cast<long long>(length);
    }
    // The sum is kept in 64 bits and brought into the int range here, so saturated lengths cannot
    // overflow it.
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

int CDaxPlayList::GetTotalLength() const { return GetLengthBefore(GetCount()); }

bool CDaxPlayList::IsNextConsecutiveTrack() const
{
    if (m_loadedIndex + 1 == GetCount())
        return false;
    // Data of 7 followed by 8 is consecutive. Two entries with kNoData are not: the unsigned sum
    // wraps to 0, which differs from 0xFFFFFFFF. An index outside the list counts as 0.
    const auto data = [this](int i) { return i < 0 || i >= GetCount() ? 0u : m_trackList.GetData(i); };
    return data(m_loadedIndex) + 1 == data(m_loadedIndex + 1);
}

// ---------------------------------------------------------------- loading marks

void CDaxPlayList::FindLoadedIndex()
{
    // The loaded mark travels with its entry in m_trackList while m_loadedIndex is a mere number,
    // so this runs after inserts, moves and removals. When no entry is marked, the old index
    // stays; a caller that removed the loaded entry has to set -1 first.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (m_trackList.IsLoaded(i)) {
            m_loadedIndex = i;
            return;
        }
    }
}

// The result is true when the entry could not be loaded, because it is out of range or unusable,
// and false on success. An unusable entry loses its mark again, but m_loadedIndex still points at
// it, so callers go on or put the old index back.
bool CDaxPlayList::MarkLoaded(int i)
{
    if (i < 0 || i >= GetCount())
        return true;
    platform::ListView& list = m_controls->list;
    if (i == list.GetSelectionMark())
        list.SetItemImage(i, m_playing ? kSelectedLoadedPlaying : kSelectedLoaded);
    else
        list.SetItemImage(i, m_playing ? kLoadedPlaying : kLoadedStopped);
    m_loadedIndex = i;
    m_trackList.SetLoaded(i);
    if (!m_trackList.IsUnusable(i)) {
        list.EnsureVisible(i);
        return false;
    }
    UnmarkLoaded(i);
    return true;
}

void CDaxPlayList::UnmarkLoaded(int i)
{
    // Only -1 is checked, so another index must be in range. m_loadedIndex is not changed here.
    if (i == -1)
        return;
    platform::ListView& list = m_controls->list;
    list.SetItemImage(i, i == list.GetSelectionMark() ? kSelected : kPlain);
    m_trackList.ClearLoaded(i);
}

bool CDaxPlayList::LoadFirst()
{
    FinishViewFill();
    UnmarkLoaded(m_loadedIndex);
    // Passes on MarkLoaded's result, so false means success here, the opposite of LoadNext and
    // LoadPrevious. Just entry 0 is tried.
    return MarkLoaded(0);
}

bool CDaxPlayList::LoadNext()
{
    FinishViewFill();
    const int old = m_loadedIndex;
    // At the end of the list nothing is touched, so the last entry stays loaded.
    if (old + 1 >= GetCount())
        return false;
    UnmarkLoaded(old);
    // Steps over unusable entries: with 3 loaded, 4 unusable and 5 good, entry 5 ends up loaded
    // and the result is true.
    for (int i = old + 1; i < GetCount(); ++i) {
        if (!MarkLoaded(i))
            return true;
        UnmarkLoaded(i);
    }
    // Nothing usable follows: the old entry stays loaded.
    m_loadedIndex = old;
    if (old >= 0)
        MarkLoaded(old);
    return false;
}

bool CDaxPlayList::LoadPrevious()
{
    FinishViewFill();
    const int old = m_loadedIndex;
    // Covers both nothing loaded (-1) and the first entry (0), which has nothing before it.
    if (old < 1)
        return false;
    UnmarkLoaded(old);
    for (int i = old - 1; i >= 0; --i) {
        if (!MarkLoaded(i))
            return true;
        UnmarkLoaded(i);
    }
    // The failed tries moved m_loadedIndex, so the old entry is put back together with its mark
    // and icon.
    m_loadedIndex = old;
    MarkLoaded(old);
    return false;
}

void CDaxPlayList::LoadItemAt(int i)
{
    FinishViewFill();
    if (m_loadedIndex != -1)
        UnmarkLoaded(m_loadedIndex);
    // The entry asked for may be unusable, so the first usable one from there on is taken. A
    // negative i starts at the top.
    for (int k = std::max(i, 0); k < GetCount(); ++k) {
        if (!MarkLoaded(k))
            return;
        UnmarkLoaded(k);
    }
}

void CDaxPlayList::SetPlaying(bool on)
{
    m_playing = on;
    // Marks the same entry again to give its row the icon for the new state; with nothing loaded,
    // MarkLoaded returns without a change.
    MarkLoaded(m_loadedIndex);
}

void CDaxPlayList::SetCurrentLength(float seconds)
{
    if (m_loadedIndex < 0 || m_loadedIndex >= GetCount())
        return;
    m_trackList.SetLength(m_loadedIndex, seconds);
    // The entry has its length in either case. The row is touched only if it has been filled and
    // no folder add has put rows and entries out of step.
    if (m_loadedIndex < Rows() && !m_folderAddRunning)
        m_controls->list.SetItemText(m_loadedIndex, 1, m_trackList.GetTimeText(m_loadedIndex));
}

// ---------------------------------------------------------------- icons and selection

void CDaxPlayList::RefreshIcons()
{
    platform::ListView& list = m_controls->list;
    const int s = list.GetSelectionMark();
    // Works out the icon of the rows filled so far from whether a row is selected, whether it is
    // loaded and whether the deck plays.
    for (int r = 0; r < Rows(); ++r) {
        const bool loaded = m_trackList.IsLoaded(r);
        int icon = kPlain;
        if (r == s)
            icon = loaded ? (m_playing ? kSelectedLoadedPlaying : kSelectedLoaded) : kSelected;
        else if (loaded)
            icon = m_playing ? kLoadedPlaying : kLoadedStopped;
        list.SetItemImage(r, icon);
    }
    if (Rows() > 0)
        list.RedrawItems(0, Rows() - 1);
}

void CDaxPlayList::SetRowIconPlain(int r)
{
    platform::ListView& list = m_controls->list;
    // The unusable icon wins over the loaded one.
    if (m_trackList.IsUnusable(r))
        list.SetItemImage(r, kUnusable);
    else if (r == m_loadedIndex)
        list.SetItemImage(r, m_playing ? kLoadedPlaying : kLoadedStopped);
    else
        list.SetItemImage(r, kPlain);
}

void CDaxPlayList::SetRowIconSelected(int r)
{
    platform::ListView& list = m_controls->list;
    if (r == m_loadedIndex)
        list.SetItemImage(r, m_playing ? kSelectedLoadedPlaying : kSelectedLoaded);
    else
        list.SetItemImage(r, kSelected);
    list.EnsureVisible(list.GetSelectionMark());
}

void CDaxPlayList::SelectItem(int i)
{
    // The mark is set before the icons, because SetRowIconSelected scrolls to the marked row. The
    // old row turns plain before the new one is drawn, so selecting the same row twice leaves it
    // selected.
    m_controls->list.SetSelectionMark(i);
    if (m_rememberedSelection != -1)
        SetRowIconPlain(m_rememberedSelection);
    SetRowIconSelected(i);
    m_rememberedSelection = i;
}

void CDaxPlayList::ReselectSelectedRow()
{
    platform::ListView& list = m_controls->list;
    const int s = list.GetSelectionMark();
    if (s < 0 || s >= Rows())
        return;
    // The row is taken out and put back at the same index, so its texts and data are read first.
    // The entry in m_trackList is not touched.
    const std::string name = list.GetItemText(s, 0);
    const std::string time = list.GetItemText(s, 1);
    const std::intptr_t data = list.GetItemData(s);
    list.DeleteItem(s);
    FindLoadedIndex();
    list.InsertItem(s, name, kPlain);
    list.SetItemText(s, 1, time);
    list.SetItemData(s, data);
    SelectItem(s);
}

void CDaxPlayList::SetTitle(const std::string& text)
{
    m_title = text;
    ApplyTitleToView();
}

// ---------------------------------------------------------------- rows

std::string CDaxPlayList::RowText(int i) const
{
    // The caption of the text mode button is the setting itself; no separate variable holds it. An
    // entry without a title falls back to its file name in Tag mode.
    const std::string& mode = m_controls->textMode.StateTextA();
    if (mode == "Tag") {
        const std::string title = m_trackList.GetTitle(i);
        return title.empty() ? m_trackList.GetFileName(i) : title;
    }
    if (mode == "Name")
        return m_trackList.GetFileName(i);
    if (mode == "Path")
        return m_trackList.GetPath(i);
    // The CD list has no text mode: its rows show the track names.
    if (m_mode == 0)
        return m_trackList.GetFileName(i);
    return std::string();
}

// During a folder add the rows are behind on purpose, so that does not count as a pending fill.
bool CDaxPlayList::ViewFillPending() const { return Rows() < GetCount() && !m_folderAddRunning; }

void CDaxPlayList::FillOneRow()
{
    // The rows are the first entries of the list, so their number is also the index of the next
    // entry to show.
    const int i = Rows();
    platform::ListView& list = m_controls->list;
    list.InsertItem(i, RowText(i), kPlain);
    FindLoadedIndex();
    list.SetItemText(i, 1, m_trackList.GetTimeText(i));
    // The step through a signed 32-bit value turns 0xFFFFFFFF into -1; straight to a 64-bit
    // integer it would become 4294967295.
    list.SetItemData(i, static_cast<std::intptr_t>(static_cast<std::int32_t>(m_trackList.GetData(i))));
}

void CDaxPlayList::FinishViewFill()
{
    if (m_folderAddRunning)
        return;
    // Remembered before the loop so that the icons are redrawn and the timer stopped only when
    // rows were really missing.
    const bool pending = Rows() < GetCount();
    while (Rows() < GetCount())
        FillOneRow();
    if (pending) {
        RefreshIcons();
        KillTimer(kViewFillTimer);
    }
}

void CDaxPlayList::RebuildView()
{
    // Only the rows go; the entries keep their loaded marks, and the timer draws them anew in
    // portions with the current text mode.
    m_controls->list.DeleteAllItems();
    SetTimer(kViewFillTimer, 10);
}

void CDaxPlayList::Clear()
{
    m_trackList.RemoveAll();
    m_controls->list.DeleteAllItems();
    // A fill that was under way has nothing left to show. m_listPath and the title stay as they
    // were.
    KillTimer(kViewFillTimer);
    m_loadedIndex = -1;
    m_rememberedSelection = -1;
}

void CDaxPlayList::AddItem(const std::string& path, float length, const std::string& title, std::uint32_t data)
{
    // The row is made at once only when the view is complete. Otherwise the entry waits its turn
    // for the fill, which keeps the rows in the order of the entries.
    if (Rows() == GetCount() && !m_folderAddRunning)
        AddItemAndShow(path, length, title, data);
    else
        m_trackList.Append(path, length, title, data);
}

void CDaxPlayList::AddItemAndShow(const std::string& path, float length, const std::string& title,
                                  std::uint32_t data)
{
    FinishViewFill();
    const int r = GetCount();
    m_trackList.Append(path, length, title, data);
    if (m_folderAddRunning || Rows() != r)
        return;  // the rows are rebuilt when the folder add ends
    platform::ListView& list = m_controls->list;
    list.InsertItem(r, m_trackList.GetFileName(r), kPlain);
    FindLoadedIndex();
    list.SetItemText(r, 1, m_trackList.GetTimeText(r));
    list.SetItemData(r, static_cast<std::intptr_t>(static_cast<std::int32_t>(data)));
}

void CDaxPlayList::RemoveItem(int s)
{
    // Entry and row go by the same index, so the view must be in step here.
    m_trackList.Remove(s);
    m_controls->list.DeleteItem(s);
    // FindLoadedIndex keeps the old number when it finds no mark, so the index of a removed loaded
    // entry is cleared first.
    if (m_loadedIndex == s)
        m_loadedIndex = -1;
    FindLoadedIndex();
}

// ---------------------------------------------------------------- list events

void CDaxPlayList::OnListClick(int)
{
    if (m_controls->list.GetSelectionMark() >= 0)
        ReselectSelectedRow();
}

void CDaxPlayList::OnListDoubleClick(int row)
{
    if (m_folderAddRunning)
        return;
    FinishViewFill();
    if (row < 0 || row >= Rows())
        return;
    SelectItem(row);
    // A double click on the loaded entry selects it but does not load it again.
    if (row == m_loadedIndex)
        return;
    // May settle on a later entry when this one is unusable; the deck is told after the choice is
    // made.
    LoadItemAt(row);
    PostMessageUntilDone(m_deckWindow, WM_APP_LOAD_SELECTED, 0, 0);
}

void CDaxPlayList::OnSearchMouseDown(int button)
{
    if (button != kMouseLeft)
        return;
    FinishViewFill();
    platform::ListView& list = m_controls->list;
    const std::string text = Lower(m_controls->search.GetText());
    // Starts below the selected row, so pressing again finds the next match: with row 4 selected
    // the search begins at row 5. It stops at the last row without wrapping. An empty search text
    // matches, and so moves down one row.
    for (int i = std::max(list.GetSelectionMark() + 1, 0); i < Rows(); ++i) {
        if (Lower(list.GetItemText(i, 0)).find(text) != std::string::npos) {
            SelectItem(i);
            list.EnsureVisible(i);
            return;
        }
    }
}

void CDaxPlayList::OnMoveUpValueChanged(bool value)
{
    if (!value || m_folderAddRunning)
        return;
    FinishViewFill();
    platform::ListView& list = m_controls->list;
    const int s = list.GetSelectionMark();
    // Nothing selected and the first row both end here.
    if (s - 1 < 0 || s >= Rows())
        return;
    m_trackList.MoveUp(s);
    // A copy goes in above the neighbour, which pushes the old row down: for s = 3 the copy is at
    // 2 and the old row at 4. Time and data are therefore read from s + 1 before that row is
    // deleted.
    list.InsertItem(s - 1, list.GetItemText(s, 0), kPlain);
    const std::string time = list.GetItemText(s + 1, 1);
    const std::intptr_t data = list.GetItemData(s + 1);
    list.DeleteItem(s + 1);
    FindLoadedIndex();
    SelectItem(s - 1);
    list.SetItemText(s - 1, 1, time);
    list.SetItemData(s - 1, data);
    PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
}

void CDaxPlayList::OnMoveDownValueChanged(bool value)
{
    if (!value || m_folderAddRunning)
        return;
    FinishViewFill();
    platform::ListView& list = m_controls->list;
    const int s = list.GetSelectionMark();
    if (s == -1)
        return;
    // The last row cannot move, but the deck is still told. Of 5 rows, row 4 gives 6 > 5 and
    // stays, while row 3 gives 5 and moves.
    if (s + 2 > Rows()) {
        PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
        return;
    }
    m_trackList.MoveDown(s);
    // The copy goes in behind the neighbour while the old row keeps its index: for s = 3 it is put
    // at 5, and deleting row 3 brings it to 4.
    list.InsertItem(s + 2, list.GetItemText(s, 0), kPlain);
    const std::string time = list.GetItemText(s, 1);
    const std::intptr_t data = list.GetItemData(s);
    list.DeleteItem(s);
    FindLoadedIndex();
    SelectItem(s + 1);
    list.SetItemText(s + 1, 1, time);
    list.SetItemData(s + 1, data);
    PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
}

void CDaxPlayList::OnDeleteMouseDown(int, int shift)
{
    if (m_folderAddRunning)
        return;
    FinishViewFill();
    // With a modifier key held the whole list is emptied; without one the selected entry goes.
    if (shift != 0) {
        Clear();
        SetTimer(kViewFillTimer, 10);
        // The deck's track counter follows.
        PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
        return;
    }
    const int s = m_controls->list.GetSelectionMark();
    if (s < 0 || s >= Rows())
        return;
    RemoveItem(s);
    // The selection passes to the entry that moved up into the gap, or to the new last row when
    // the last one was deleted: of 5 rows, deleting row 4 selects row 3.
    SelectItem(std::min(s, Rows() - 1));
    PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
}

void CDaxPlayList::OnSelectNoneMouseDown(int button)
{
    if (button != kMouseLeft)
        return;
    SetRowIconPlain(m_controls->list.GetSelectionMark());
    m_controls->list.SetSelectionMark(-1);
}

void CDaxPlayList::OnNameTagPathMouseDown(int)
{
    CNiButton& b = m_controls->textMode;
    // The caption goes round from Tag to Path to Name and back to Tag. The rows have to be rebuilt
    // because their texts were made with the old caption.
    if (m_mode == 1) {
        const std::string& caption = b.StateTextA();
        if (caption == "Tag")
            b.SetStateTexts("Path");
        else if (caption == "Path")
            b.SetStateTexts("Name");
        else if (caption == "Name")
            b.SetStateTexts("Tag");
    }
    // CD mode: the disc's titles come with the CD reader.
    RebuildView();
}

void CDaxPlayList::OnCancel()
{
    platform::SendMessage(m_deckWindow, WM_APP_WINDOW_CLOSED, kDialogId, 0);
    // Hidden, not destroyed.
    ShowToolWindow(false);
}

// ---------------------------------------------------------------- buttons with dialogs

void CDaxPlayList::LatencyDisplayBefore(bool post)
{
    // The message carries 0 before a dialog and 1 from LatencyDisplayAfter, so each path that
    // calls this must reach the other call too.
    if (post)
        PostMessageUntilDone(m_deckWindow, WM_APP_LATENCY_DISPLAY, 0, 0);
    else
        platform::SendMessage(m_deckWindow, WM_APP_LATENCY_DISPLAY, 0, 0);
}

void CDaxPlayList::LatencyDisplayAfter() { platform::SendMessage(m_deckWindow, WM_APP_LATENCY_DISPLAY, 1, 0); }

void CDaxPlayList::OnOpenListMouseDown(int button)
{
    if (button != kMouseLeft || m_folderAddRunning)
        return;
    OpenListDialog(true);
}

void CDaxPlayList::OnAddFileMouseDown(int button)
{
    if (button != kMouseLeft || m_folderAddRunning)
        return;
    LatencyDisplayBefore(true);
    // The dialog opens from OnTimer after 750 ms, not from the mouse event, so the button and the
    // deck can react first.
    SetTimer(kAddFileTimer, 750);
}

void CDaxPlayList::OnAddFolderMouseDown(int button)
{
    if (button != kMouseLeft || m_folderAddRunning)
        return;
    LatencyDisplayBefore(false);
    SetTimer(kAddFolderTimer, 750);
}

void CDaxPlayList::OnAddListMouseDown(int button)
{
    if (button != kMouseLeft || m_folderAddRunning)
        return;
    LatencyDisplayBefore(false);
    SetTimer(kAddListTimer, 750);
}

// Allowed during a folder add as well, since WriteListFile brings the add to its end before it
// writes.
void CDaxPlayList::OnSaveListAsMouseDown(int button)
{
    if (button != kMouseLeft)
        return;
    LatencyDisplayBefore(false);
    SetTimer(kSaveAsTimer, 750);
}

void CDaxPlayList::OnSaveListMouseDown(int button)
{
    // m_listPath is set by opening a list in place of the old one or by a successful save under a
    // name. Adding a list or loading the default one does not set it, so there is nothing to save
    // to then.
    if (button != kMouseLeft || m_listPath.empty())
        return;
    WriteListFile(m_listPath, listfile::LowerExtension(m_listPath));
}

// ---------------------------------------------------------------- list files

bool CDaxPlayList::WriteListFile(const std::string& path, const std::string& extension)
{
    // Entries, not rows, are written: finish a folder add so that every
    // file it found is in the list.
    FinishFolderAdd();
    // The format follows this argument, not the path's own ending. Another extension is refused
    // before a file is touched.
    const std::string ext = Lower(extension);
    if (ext != ".m3u" && ext != ".pls")
        return false;
    std::vector<listfile::Entry> entries;
    entries.reserve(static_cast<std::size_t>(GetCount()));
    for (int k = 0; k < GetCount(); ++k) {
        listfile::Entry e;
        e.path = m_trackList.GetPath(k);
        e.length = listfile::WholeSeconds(m_trackList.GetLength(k));
        e.title = m_trackList.GetTitleWithTag(k, true);
        entries.push_back(std::move(e));
    }
    const std::string text = ext == ".m3u" ? listfile::WriteM3u(entries) : listfile::WritePls(entries);
    // The title changes only after the file is in place, so a failed save leaves the old title.
    if (!listfile::WriteFileAtomically(path, text))
        return false;
    SetTitle(path);
    return true;
}

bool CDaxPlayList::ReadListFile(const std::string& path)
{
    const listfile::Format format = listfile::FormatOf(path);
    if (format == listfile::Format::None) {
        PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
        return false;
    }
    std::string text;
    std::vector<listfile::Entry> entries;
    // Entries are added only after the whole file has been read and recognised, so a failure
    // leaves the list as it was.
    if (!listfile::ReadRegularFile(path, text))
        return false;
    const bool ok = format == listfile::Format::M3u ? listfile::ReadM3u(text, entries)
                                                    : listfile::ReadPls(text, entries);
    if (!ok)
        return false;
    // Appends to what is there; replacing is up to the caller. Relative paths are taken from the
    // list's own folder, and negative lengths become -1 so that the length is measured later.
    for (const listfile::Entry& e : entries)
        AddItemAndShow(listfile::ResolveAgainstList(path, e.path), e.length < 0 ? -1.0f : static_cast<float>(e.length),
                       e.title, kNoData);
    SetTitle(path);
    // A mark on an empty list would move down with every row added in front
    // of it and end past the last row, where a search finds nothing.
    if (Rows() > 0)
        SelectItem(0);
    RefreshIcons();
    PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
    return true;
}

std::string CDaxPlayList::ChooseListFile()
{
    platform::FileDialogRequest request;
    request.filter = std::string("Files (") + kListPatterns + ")|" + kListPatterns + "|All Files (*.*)|*.*||";
    request.flags = platform::OFN_FILEMUSTEXIST | platform::OFN_PATHMUSTEXIST | platform::OFN_NOCHANGEDIR |
                    platform::OFN_HIDEREADONLY;
    const std::vector<std::string> chosen = platform::FileDialog(Handle(), request);
    // An empty result stands for a cancelled dialog.
    return chosen.empty() ? std::string() : chosen.front();
}

void CDaxPlayList::OpenListDialog(bool replace)
{
    const std::string path = ChooseListFile();
    if (path.empty())
        return;
    if (!replace) {
        ReadListFile(path);
        return;
    }
    // The list goes only once a readable list was chosen.
    std::string text;
    // These entries serve the test alone and are dropped; ReadListFile reads the file again once
    // the old list has been cleared.
    std::vector<listfile::Entry> probe;
    const listfile::Format format = listfile::FormatOf(path);
    const bool readable = format != listfile::Format::None && listfile::ReadRegularFile(path, text) &&
                          (format == listfile::Format::M3u ? listfile::ReadM3u(text, probe)
                                                           : listfile::ReadPls(text, probe));
    if (!readable) {
        platform::MessageBox(Handle(), "The file " + path + " is not a play list that can be read.",
                             "Play List", platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    Clear();
    if (ReadListFile(path))
        m_listPath = path;
}

void CDaxPlayList::SaveListAsDialog()
{
    platform::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = kListPatterns;
    request.filter = "*.M3U(*.m3u)|*.m3u| *.PLS( *.pls)| *.pls|All Files (*.*)|*.*||";
    // A save dialog must accept a name that does not exist yet.
    request.flags = platform::OFN_PATHMUSTEXIST | platform::OFN_NOCHANGEDIR | platform::OFN_HIDEREADONLY;
    const std::vector<std::string> chosen = platform::FileDialog(Handle(), request);
    if (chosen.empty())
        return;
    std::string path = chosen.front();
    std::string ext = listfile::LowerExtension(path);
    // A name typed without an extension is saved as M3U: "party" becomes "party.m3u".
    if (ext.empty()) {
        ext = ".m3u";
        path += ext;
    }
    if (ext != ".m3u" && ext != ".pls") {
        platform::MessageBox(Handle(), "Play lists are saved as .m3u or .pls files; " + path + " was not written.",
                             "Play List", platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    int unwritable = 0;
    for (int k = 0; k < GetCount(); ++k)
        unwritable += listfile::PathIsWritable(m_trackList.GetPath(k)) ? 0 : 1;
    if (!WriteListFile(path, ext)) {
        platform::MessageBox(Handle(), "The play list could not be written to " + path + ".", "Play List",
                             platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // Kept for the save button only after the write succeeded, so a failed save does not change
    // where it writes.
    m_listPath = path;
    if (unwritable > 0)
        platform::MessageBox(Handle(),
                             std::to_string(unwritable) +
                                 " entries were left out of the list: their file names hold a line break.",
                             "Play List", platform::MB_OK | platform::MB_ICONWARNING);
}

std::string CDaxPlayList::DefaultListPath() const { return listfile::DefaultListPath(m_deckLetter); }

bool CDaxPlayList::SaveDefaultList()
{
    // Keeps the tracks of a CD from being written over the list of files.
    if (m_mode != 1)
        return false;
    const std::string path = DefaultListPath();
    if (!listfile::MakeFolders(listfile::DefaultListFolder()))
        return false;
    // A default list that exists but does not read as a list is kept aside
    // rather than overwritten.
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link with a missing target is found too and
    // moved aside rather than replaced.
    if (::lstat(path.c_str(), &info) == 0) {
        std::string text;
        std::vector<listfile::Entry> entries;
        if (!listfile::ReadRegularFile(path, text) || !listfile::ReadM3u(text, entries))
            std::rename(path.c_str(), (path + ".bak").c_str());
    }
    return WriteListFile(path, ".m3u");
}

void CDaxPlayList::LoadDefaultList()
{
    if (m_mode != 1)
        return;
    // The result is not used: without a default list file the list stays as it is.
    ReadListFile(DefaultListPath());
}

// ---------------------------------------------------------------- adding files and folders

void CDaxPlayList::AddFilesDialog()
{
    platform::FileDialogRequest request;
    const std::string patterns = CDaxFolderScan::kAudioPatterns;
    request.filter = "Files (" + patterns + ")|" + patterns + "|All Files (*.*)|*.*||";
    request.flags = platform::OFN_FILEMUSTEXIST | platform::OFN_PATHMUSTEXIST | platform::OFN_ALLOWMULTISELECT |
                    platform::OFN_NOCHANGEDIR;
    const std::vector<std::string> paths = platform::FileDialog(Handle(), request);
    // Called before the early return, so that the deck gets its second message after a cancelled
    // dialog too.
    LatencyDisplayAfter();
    if (paths.empty() || m_folderAddRunning)
        return;
    FinishViewFill();
    platform::ListView& list = m_controls->list;
    // New files go in front of the selected entry, or at the end when no valid row is selected.
    const int k = list.GetSelectionMark() < Rows() ? list.GetSelectionMark() : -1;
    int added = 0;
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        // List files hold one path to a line, so such a name could not be read back. It is kept
        // for the message at the end, and the other files are still added.
        if (HasLineBreak(path)) {
            refused.push_back(path);
            continue;
        }
        if (k < 0) {
            m_trackList.Append(path, -1.0f, std::string(), kNoData);
            const int r = Rows();
            list.InsertItem(r, m_trackList.GetFileName(r), kPlain);
            list.SetItemData(r, -1);
        } else {
            // Every file goes in front of the entry at k, so the chosen files
            // end up in the reverse of the dialog's order.
            m_trackList.Insert(path, -1.0f, std::string(), kNoData, k);
            list.InsertItem(k, m_trackList.GetFileName(k), kPlain);
            list.SetItemData(k, -1);
        }
        // Files put in front of the loaded entry push it down by one each time.
        FindLoadedIndex();
        ++added;
    }
    if (added > 0) {
        m_rememberedSelection = list.GetSelectionMark();
        if (k >= 0) {
            list.SetSelectionMark(k - 1);
            ReselectSelectedRow();
        }
        PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
    }
    if (!refused.empty())
        platform::MessageBox(Handle(),
                             "A file whose name holds a line break cannot be kept in a play list: " + refused.front() +
                                 (refused.size() > 1 ? " (and " + std::to_string(refused.size() - 1) + " more)" : ""),
                             "Play List", platform::MB_OK | platform::MB_ICONWARNING);
}

void CDaxPlayList::AddFolderDialog()
{
    Controls& c = *m_controls;
    FinishViewFill();
    // Stays disabled until EndFolderAdd, which is reached after a finished as well as a cancelled
    // add.
    c.addFolder.SetEnabled(false);
    m_folderQueue.clear();
    m_queuedTotal = 0;
    m_scan.Cancel();
    const std::string folder = platform::BrowseForFolder(Handle(), "Select a folder of tracks.", std::string());
    // From here on the rows no longer follow the entries. It is set even when no folder was
    // chosen: the timers then start with an empty queue, and EndFolderAdd puts the controls back.
    m_folderAddRunning = true;
    if (!folder.empty()) {
        // The place is noted once, at the start, so the files found later are sorted in from the
        // same position.
        m_folderInsertStart = c.list.GetSelectionMark();
        m_scan.Start(folder);
    }
    c.progress.GetAxis().SetMinMax(0.0, 1.0);
    c.progress.SetValue(0.0);
    ShowProgressLayout(true);
    SetTimer(kFolderQueueTimer, 4);
    SetTimer(kProgressTimer, 50);
    LatencyDisplayAfter();
}

void CDaxPlayList::FolderQueueTick()
{
    // A tick may still arrive after the add has ended, and must not end it a second time.
    if (!m_folderAddRunning) {
        KillTimer(kFolderQueueTimer);
        return;
    }
    if (!m_scan.Done()) {
        std::vector<std::string> found;
        // Scanning and inserting are both limited per tick, so that a large folder does not block
        // the window.
        m_scan.Step(found, kScanNamesPerTick);
        m_queuedTotal += static_cast<int>(found.size());
        for (std::string& path : found)
            m_folderQueue.push_back(std::move(path));
    }
    for (int n = 0; n < kQueueFilesPerTick && !m_folderQueue.empty(); ++n) {
        m_trackList.InsertSortedByPath(m_folderQueue.front(), -1.0f, std::string(), kNoData, m_folderInsertStart);
        m_folderQueue.pop_front();
    }
    FindLoadedIndex();
    // Both tests are needed: the queue can run empty while the scan goes on, and the scan can
    // finish with files still waiting.
    if (m_scan.Done() && m_folderQueue.empty())
        EndFolderAdd();
}

void CDaxPlayList::EndFolderAdd()
{
    Controls& c = *m_controls;
    // Cleared first, because the methods that fill rows hold back while it is set.
    m_folderAddRunning = false;
    ShowProgressLayout(false);
    KillTimer(kProgressTimer);
    KillTimer(kFolderQueueTimer);
    // Files were sorted in among the old entries, so the old rows no longer match by index. They
    // are all dropped, and the timer fills them again from the entries.
    c.list.DeleteAllItems();
    m_rememberedSelection = -1;
    SetTimer(kViewFillTimer, 10);
    c.addFolder.SetEnabled(true);
    // The deck's track counter follows the new count.
    PostMessageUntilDone(m_deckWindow, WM_APP_LIST_CHANGED, 0, 0);
    // The message comes last because it waits for the user; by then the list, the timers and the
    // button are in order again.
    const int skipped = m_scan.SkippedLineBreakNames();
    if (skipped > 0)
        platform::MessageBox(Handle(),
                             std::to_string(skipped) +
                                 " files were not added: their names hold a line break, which a play list cannot keep.",
                             "Play List", platform::MB_OK | platform::MB_ICONWARNING);
}

void CDaxPlayList::FinishFolderAdd()
{
    if (!m_folderAddRunning)
        return;
    std::vector<std::string> found;
    // Does without limits what the ticks do in portions. Files already queued keep their place
    // ahead of those found now.
    m_scan.RunToEnd(found);
    for (std::string& path : found)
        m_folderQueue.push_back(std::move(path));
    while (!m_folderQueue.empty()) {
        m_trackList.InsertSortedByPath(m_folderQueue.front(), -1.0f, std::string(), kNoData, m_folderInsertStart);
        m_folderQueue.pop_front();
    }
    FindLoadedIndex();
    EndFolderAdd();
}

void CDaxPlayList::CancelFolderAdd()
{
    if (!m_folderAddRunning)
        return;
    m_scan.Cancel();
    // Files still waiting are dropped, but those already inserted remain in the list.
    m_folderQueue.clear();
    EndFolderAdd();
}

// ---------------------------------------------------------------- length measuring

void CDaxPlayList::PollLength()
{
    // No length is asked for or collected while a playing deck, this one or the other, has fewer
    // blocks read ahead than its setting asks for.
    for (int d = 0; d < 2; ++d)
        if (g_deckPlaying[d].load() != 0 && g_readAheadBlocks[d].load() < g_eqLatencySetting[d].load())
            return;
    if (g_lengthReady[m_deck].load() != 0)
        CollectMeasuredLength();
    for (int i = 0; i < GetCount(); ++i) {
        // Takes the first entry that has no time yet. One that failed is passed over, or it would
        // be asked for again at each tick and hold up those after it.
        if (!m_trackList.GetTimeText(i).empty() || m_trackList.IsLengthFailed(i))
            continue;
        {
            // The lock covers just the exchange of the path and is released before the event is
            // set, so the woken thread need not wait for it.
            std::lock_guard<std::mutex> hold(g_lengthMailbox[m_deck].lock);
            g_lengthMailbox[m_deck].requestPath = m_trackList.GetPath(i);
        }
        m_trackList.SetMeasuring(i);
        m_requestEvent->Set();
        return;
    }
}

void CDaxPlayList::CollectMeasuredLength()
{
    std::string path;
    bool ok = false;
    float seconds = -1.0f;
    {
        CDaxLengthMailbox& box = g_lengthMailbox[m_deck];
        // The answer is copied under the lock, and the entries and rows are updated after it is
        // released, so the thread is not held up by the view.
        std::lock_guard<std::mutex> hold(box.lock);
        path = box.resultPath;
        ok = box.resultOk;
        seconds = box.result;
    }
    platform::InterlockedExchange(g_lengthReady[m_deck], 0);
    // The answer belongs to the entries of the file measured, never to
    // whichever entry asked last.
    const bool rowsInStep = !m_folderAddRunning;
    // A file listed twice gets its length in both places from one measurement. Entries that have a
    // time or have failed are left alone.
    for (int i = 0; i < GetCount(); ++i) {
        if (m_trackList.GetPath(i) != path || !m_trackList.GetTimeText(i).empty() || m_trackList.IsLengthFailed(i))
            continue;
        if (ok)
            m_trackList.SetLength(i, seconds);
        else
            m_trackList.SetLengthFailed(i);
        if (rowsInStep && i < Rows())
            m_controls->list.SetItemText(i, 1, m_trackList.GetTimeText(i));
    }
}

// ---------------------------------------------------------------- messages and timers

platform::LRESULT CDaxPlayList::OnMessage(platform::UINT msg, platform::WPARAM, platform::LPARAM)
{
    if (msg == WM_APP_SEARCH) {
        OnSearchMouseDown(kMouseLeft);
        return 0;
    }
    return 0;
}

void CDaxPlayList::OnTimer(platform::UINT id)
{
    switch (id) {
    case kAddFileTimer:
        // The button timers stop themselves before their dialog opens; otherwise they could fire
        // again while the dialog is waiting for the user.
        KillTimer(id);
        AddFilesDialog();
        break;
    case kAddFolderTimer:
        KillTimer(id);
        AddFolderDialog();
        break;
    case kAddListTimer:
        KillTimer(id);
        // A folder add may have started in the 750 ms since the button was pressed. The deck still
        // gets its closing message.
        if (!m_folderAddRunning)
            OpenListDialog(false);
        LatencyDisplayAfter();
        break;
    case kSaveAsTimer:
        KillTimer(id);
        SaveListAsDialog();
        LatencyDisplayAfter();
        break;
    case kViewFillTimer:
        if (m_folderAddRunning) {
            KillTimer(id);  // the end of the folder add starts it again
            break;
        }
        // A limited number of rows per tick keeps a long list from blocking the window; the icons
        // are set once, after the last row.
        for (int n = 0; n < kFillRowsPerTick && Rows() < GetCount(); ++n)
            FillOneRow();
        if (Rows() >= GetCount()) {
            RefreshIcons();
            KillTimer(id);
        }
        break;
    case kLengthTimer:
        PollLength();
        break;
    case kFolderQueueTimer:
        FolderQueueTick();
        break;
    case kProgressTimer: {
        CNiSlide& progress = m_controls->progress;
        // At least 1, so that the axis has a length before the first file is found.
        const double total = std::max(1, m_queuedTotal);
        progress.GetAxis().SetMinMax(0.0, total);
        // Shows the files already inserted: 120 found with 30 still waiting give 90. The total
        // grows while the scan runs, so the bar may also fall back.
        progress.SetValue(m_queuedTotal - static_cast<double>(m_folderQueue.size()));
        break;
    }
    default:
        break;
    }
}

