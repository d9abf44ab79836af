#pragma once
// One deck's play list window: the track list shown in a list view, which
// entry is loaded in the deck and whether the deck plays, searching,
// reordering and deleting, list files (M3U, PLS, the deck's default list),
// adding files and folders, and the deck's track-length thread.
//
// Row i of the list view shows entry i of the track list. Operations that
// insert in the middle empty the rows and let the view fill (timer 4) rebuild
// them; every operation that works on row indices first finishes a pending
// fill, so that rows and entries never disagree.

#include "decks/folder_scan.h"
#include "decks/tool_window.h"
#include "decks/track_length.h"
#include "decks/track_list.h"
#include "platform/controls/ni_controls.h"
#include "platform/thread/thread.h"
#include "platform/window/window.h"
#include "ui/layout.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// The search field: Enter posts WM_APP_SEARCH to its notify window.
class CDaxCEdit : public platform::EditControl {
public:
    explicit CDaxCEdit(int id) : platform::EditControl(id) {}
    void SetNotifyWindow(platform::HWND window) { m_notify = window; }
    // A key-down of Enter (virtual key 13) posts the search once.
    void OnKeyDown(unsigned int virtualKey);
    void UserKeyDown(unsigned int virtualKey) override { OnKeyDown(virtualKey); }

private:
    platform::HWND m_notify = nullptr;
};

class CDaxPlayList : public platform::MessageTarget, public CDaxToolWindow {
public:
    static constexpr int kDialogId = 144;
    // Row icons (image list indices).
    enum Icon { kSelected, kPlain, kLoadedPlaying, kLoadedStopped, kSelectedLoaded,
                kSelectedLoadedPlaying, kUnusable };
    enum Timer : platform::UINT {
        kAddFileTimer = 0, kAddFolderTimer = 1, kAddListTimer = 2, kSaveAsTimer = 3,
        kViewFillTimer = 4, kLengthTimer = 5, kFolderQueueTimer = 6, kProgressTimer = 8,
    };
    // Rows the view fill adds per tick, and names the folder scan looks at
    // per tick of its timer.
    static constexpr int kFillRowsPerTick = 50;
    static constexpr int kScanNamesPerTick = 200;
    static constexpr int kQueueFilesPerTick = 50;

    struct Controls {
        Controls();
        platform::ListView list{1052};
        CDaxCEdit search{1053};
        CNiButton openList{1021}, addFile{1022}, addFolder{1023}, addList{1024}, saveListAs{1025},
            saveList{1026};
        CNiButton moveUp{1036}, moveDown{1037}, searchButton{1054}, deleteButton{1055},
            selectNone{1056}, textMode{1057};
        CNiSlide progress{1058};
        // Every control, in the layout's component order.
        std::vector<platform::Control*> All();
    };
    // Layout component indices.
    enum Component : int {
        kTextModeComponent = 0, kButtonGroupFirst = 4, kListComponent = 10, kSearchButtonComponent = 11,
        kSearchEditComponent = 12, kProgressComponent = 13,
    };

    CDaxPlayList();
    ~CDaxPlayList() override;

    void SetUpWindow(platform::HWND deckWindow, std::int32_t deck);
    // 0 CD mode, 1 file mode. The mode starts as neither.
    void SetMode(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    void KillAllTimers();
    // Ends the length thread (shutdown); waits at most bound for it.
    void StopLengthThread(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
    bool IsLengthThreadRunning() const;
    // The thread's measuring function (tests give a fake); before SetUpWindow.
    void SetLengthProbe(LengthProbe probe) { m_probe = std::move(probe); }

    // Questions the deck asks.
    int GetCount() const { return m_trackList.GetCount(); }
    float GetItemLength(int i) const { return m_trackList.GetLength(i); }
    std::string GetCurrentPath() const;
    std::string GetCurrentFileName() const;
    float GetCurrentLength() const;
    std::int32_t GetCurrentData() const;
    std::string GetNextPath() const;
    int GetTotalLength() const;
    int GetLengthBefore(int n) const;
    bool IsNextConsecutiveTrack() const;

    // Loading marks.
    void FindLoadedIndex();
    bool LoadFirst();
    bool LoadNext();
    bool LoadPrevious();
    void LoadItemAt(int i);
    // true = failed (index out of range or the entry is unusable).
    bool MarkLoaded(int i);
    void UnmarkLoaded(int i);
    void SetPlaying(bool on);
    bool IsPlaying() const { return m_playing; }
    void SetCurrentLength(float seconds);
    int GetLoadedIndex() const { return m_loadedIndex; }

    void SelectItem(int i);
    void SetSelection(int row) { SelectItem(row); }
    int GetSelection() const { return m_controls->list.GetSelectionMark(); }
    void RebuildView();
    void Clear();
    void RefreshIcons();
    void SetTitle(const std::string& text);
    const std::string& Title() const { return m_title; }

    // Appends an entry; while the rows show every entry it also gets its row.
    void AddItem(const std::string& path, float length, const std::string& title,
                 std::uint32_t data = 0xFFFFFFFFu);
    // Appends an entry and its row showing the file name.
    void AddItemAndShow(const std::string& path, float length, const std::string& title,
                        std::uint32_t data);
    int GetRowIcon(int i) const { return m_controls->list.GetItemImage(i); }
    CDaxTrackList& GetTrackList() { return m_trackList; }
    Controls& GetControls() { return *m_controls; }

    // List files. The extension is compared without letter case; false when
    // nothing was written.
    bool WriteListFile(const std::string& path, const std::string& extension);
    // Appends the entries of a list file; false when it cannot be read.
    bool ReadListFile(const std::string& path);
    // replace: Open List (the list is replaced once a readable list was
    // chosen); else Add List (appended).
    void OpenListDialog(bool replace);
    void SaveListAsDialog();
    bool SaveDefaultList();
    void LoadDefaultList();
    std::string DefaultListPath() const;
    const std::string& ListPath() const { return m_listPath; }

    // Adding files and folders.
    void AddFilesDialog();
    void AddFolderDialog();
    bool FolderAddRunning() const { return m_folderAddRunning; }
    // Completes a running folder add at once (before a save).
    void FinishFolderAdd();
    void CancelFolderAdd();
    bool ViewFillPending() const;
    void FinishViewFill();

    // Events, as the controls raise them.
    void OnListClick(int row);
    void OnListDoubleClick(int row);
    void OnOpenListMouseDown(int button);
    void OnAddFileMouseDown(int button);
    void OnAddFolderMouseDown(int button);
    void OnAddListMouseDown(int button);
    void OnSaveListAsMouseDown(int button);
    void OnSaveListMouseDown(int button);
    void OnMoveUpValueChanged(bool value);
    void OnMoveDownValueChanged(bool value);
    void OnSearchMouseDown(int button);
    void OnDeleteMouseDown(int button, int shift);
    void OnSelectNoneMouseDown(int button);
    void OnNameTagPathMouseDown(int button);
    // WM_SIZE: the controls follow the window rectangle (the view's, or the
    // last one given while there is no view).
    void OnSize(int sizeType = 0);
    void OnCancel();

    // One step of the length polling (timer 5) and its collecting step.
    void PollLength();
    void CollectMeasuredLength();

    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void OnTimer(platform::UINT id) override;

    // The window's view (made on first use) and its place; the rectangle
    // counts the frame and the caption, as the stored places do.
    QWidget* View();
    QWidget* ExistingView() const { return m_view.get(); }
    LayoutRect GetWindowRect() const;
    void SetWindowRect(const LayoutRect& r);
    bool IsComponentVisible(int index) const;
    CDaxLayout& Layout() { return m_layout; }

    void ShowToolWindow(bool on) override;
    WindowRect GetToolWindowRect() const override;
    void PlaceToolWindow(const WindowRect& r) override;


private:
    int Rows() const { return m_controls->list.GetItemCount(); }
    std::string RowText(int i) const;
    void FillOneRow();
    void SetRowIconPlain(int r);
    void SetRowIconSelected(int r);
    void ReselectSelectedRow();
    void RemoveItem(int s);
    void ShowProgressLayout(bool show);
    void SetUpLayout();
    void RepositionAll();
    void ConnectControls();
    void LatencyDisplayBefore(bool post);
    void LatencyDisplayAfter();
    void FolderQueueTick();
    void EndFolderAdd();
    void ApplyTitleToView();
    std::string ChooseListFile();

    CDaxLayout m_layout;
    std::int32_t m_loadedIndex = -1;
    bool m_setUpDone = false;
    platform::HWND m_deckWindow = nullptr;
    std::int32_t m_deck = 0;
    char m_deckLetter = 'A';
    std::int32_t m_folderInsertStart = 0;
    bool m_playing = false;
    std::int32_t m_rememberedSelection = -1;
    std::string m_listPath;
    CDaxTrackList m_trackList;
    std::int32_t m_mode = -1;
    std::string m_title;
    std::unique_ptr<Controls> m_controls;
    // Where the window is while it has no view (tests, before the first show).
    LayoutRect m_windowRect;

    // Length measuring.
    LengthProbe m_probe;
    platform::Event m_ownRequestEvent;
    platform::Event* m_requestEvent = &m_ownRequestEvent;
    std::unique_ptr<platform::Thread> m_lengthThread;

    // Folder add.
    bool m_folderAddRunning = false;
    CDaxFolderScan m_scan;
    std::deque<std::string> m_folderQueue;
    int m_queuedTotal = 0;

    // Declared last: destroyed before the controls it shows.
    std::unique_ptr<QWidget> m_view;
};
