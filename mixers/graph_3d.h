#pragma once
// CDax3DGraph: the recent spectrum history of the decks as a 3D surface (band
// across, the last 80 updates in depth, the level scaled into the deck graph's
// range as the height), both decks averaged into one surface or side by side.
// Its second mode, "3D Sound", shows the game controller's stick on a pad and
// sends the position to the main mixer for the main output's 3D listener.

#include "platform/controls/ni_controls.h"
#include "platform/window/window.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
namespace platform { class GameController; }

class CDax3DGraph : public platform::MessageTarget {
public:
    static constexpr int kDialogId = 129;
    static constexpr int kRows = 80;
    static constexpr int kMaxBands = 24;
    static constexpr int kHistorySize = kRows * kMaxBands;
    static constexpr platform::UINT kPadTimer = 1;
    static constexpr platform::UINT kPadPeriodMs = 50;

    // One entry of the window's layout: the cell as fractions of the client
    // area. Members of a group share their cell side by side.
    struct LayoutEntry {
        int id;
        double x, y, w, h;
        int group;  // members of one group share a number; 0 = none
        const char* title;
        const char* name;
        const char* description;
    };
    static const std::array<LayoutEntry, 8> kLayout;

    // Reads the stick: true with x and y in -1000..1000, false without one.
    using ControllerPoll = std::function<bool(int& x, int& y)>;

    CDax3DGraph();
    ~CDax3DGraph() override;

    void SetUpWindow(platform::HWND owner);

    void UpdateHistory(int deck, const double* values, int count);
    void Redraw(int deck);
    void ClearChannel(int deck);
    void SetAxisValueA(int deck, double value) { m_rangeTop[Deck(deck)] = value; }
    void SetAxisValueB(int deck, double value) { m_rangeBottom[Deck(deck)] = value; }
    void SetPlotMode(bool on);
    void ShowImage(bool on, bool keep);
    void SetSplitJoin(const std::string& text);
    void SetMode(const std::string& text);
    bool Is3DSoundSelected() const { return soundOn.Value(); }
    void SetFramesPerSecond(double fps);

    // The window's close box: tells the main mixer, which hides the window.
    void OnCancel();
    void OnTimer(platform::UINT id) override;

    // The window itself, made hidden with its surface drawn once offscreen
    // (a no-op once made); placed by the caller.
    void Create();
    void Show(bool on);
    // Moves the window (made hidden if need be) to that place and size.
    void Place(int x, int y, int width, int height);
    QWidget* View() const { return m_view.get(); }
    // Lays the controls out on a client area of that size.
    void RepositionAll(int width, int height);

    // A test puts its own stick in; null returns to the real controller.
    void SetControllerForTest(ControllerPoll poll);
    // What the pad says about the controller ("" while one is read).
    const std::string& PadStatus() const { return m_padStatus; }

    // What tests and the help pages look at.
    const std::vector<std::vector<double>>& Surface() const { return m_surface; }
    const double* History(int deck) const { return m_history[Deck(deck)].data(); }
    int PointCount(int deck) const { return m_pointCount[Deck(deck)]; }
    bool ImageShown() const { return m_imageShown; }
    bool PlotModeOn() const { return m_plotModeOn; }
    platform::HWND Owner() const { return m_owner; }
    int stackingNumber = -1;
    const std::string& FpsText() const { return m_fpsText; }
    // Cells as the layout placed them (x, y, w, h fractions), in layout order,
    // with whether the control is shown.
    struct PlacedCell {
        const LayoutEntry* entry;
        double x, y, w, h;
        bool shown;
    };
    std::vector<PlacedCell> PlacedCells() const;

    CNiGraph3D graph{1022};
    CNiGraph pad{1001};
    CNiButton mode{1000};
    CNiButton soundOn{1005};
    CNiButton splitJoin{1027};
    CNiButton resetView{1028};
    CNiButton flattenView{1029};

private:
    static int Deck(int deck) { return deck == 1 ? 1 : 0; }
    platform::Control* ControlById(int id);
    bool Shown(int id) const;
    void ResetView();
    void FlattenView();
    void PollPad();
    void ShowPadStatus();

    platform::HWND m_owner = nullptr;
    std::array<std::array<double, kHistorySize>, 2> m_history{};
    int m_pointCount[2] = {0, 0};
    std::array<double, kHistorySize> m_scratch{};
    std::array<double, kMaxBands> m_newRow{};
    std::vector<std::vector<double>> m_surface;
    double m_rangeTop[2] = {280000.0, 280000.0};
    double m_rangeBottom[2] = {0.0, 0.0};
    bool m_imageShown = false;
    bool m_plotModeOn = false;
    CNiPicture m_pictures[2];
    std::string m_fpsText = "FPS:";
    std::string m_padStatus;
    std::unique_ptr<platform::GameController> m_controller;
    ControllerPoll m_poll;
    bool m_graphShown = true;
    bool m_padShown = false;
    std::unique_ptr<QWidget> m_view;
};
