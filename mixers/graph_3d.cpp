/*
 * Keeps a scrolling history of spectrum rows per deck and draws it as a 3D surface; in its other
 * mode it shows a pad whose cursor follows a game controller. UpdateHistory scales and stores rows
 * while plot mode is on, and Redraw copies them into one surface, arranged by the split/join
 * button's caption. A timer polls the controller and posts the position to the owner window.
 * SetUpWindow has to run first, because it sizes the surface and sets the owner. The controls
 * exist without a window, which Create builds when it is first shown or placed.
 */
#include "mixers/graph_3d.h"

#include "core/messages.h"
#include "core/settings.h"
#include "platform/controls/control_view.h"
#include "platform/controls/graph3d_view.h"
#include "platform/input/game_controller.h"

#include <QCloseEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Positions and sizes are fractions of the window. Entries with the same non-zero group share that
// group's width in table order, so moving a line here moves the button on screen. The plot and the
// pad take the same area, and the mode decides which one is visible.
const std::array<CDax3DGraph::LayoutEntry, 8> CDax3DGraph::kLayout = {{
    {1000, 0, 0, 0, 0.08, 0, "3D Graph Mode:", "3D plot / 3D sound",
     "This button switches between 3D plot and 3D sound mode."},
    {1005, 0, 0, 0, 0.08, 0, "3D Sound On Button:", "3D sound on button", "Press this to turn on 3D sound."},
    {1028, 0, 0, 1.0, 0.08, 1, "Reset 3D Plot:", "reset 3D plot",
     "Press this to turn the view of the 3D plot back to where it started."},
    {1027, 0, 0, 1.0, 0.08, 1, "Split/Join 3D Plot:", "split/join 3D plot",
     "Switches between plotting a sum of Deck A and B or plotting them side by side."},
    {1029, 0, 0, 1.0, 0.08, 1, "Flatten 3D Plot:", "flatten 3D plot",
     "Press this to orient the view so the 3D plot appears flat."},
    {1022, 0, 0.08, 1.0, 0.92, 0, "3D Graph:", "3D graph", "Plots the spectrum in 3 Dimensions."},
    {1001, 0, 0.08, 1.0, 0.92, 0, "3D Sound plot:", "3D sound plot", "Shows the location of the 3D sound"},
    {1026, 0, 0, 0, 0, 0, "", "frames per second", "Graphs and Meters FPS"},
}};

namespace {
constexpr const char* kCaption = "3D Graph";
constexpr const char* kPlot = "3D Plot";
constexpr const char* kSound = "3D Sound";
constexpr const char* kNoController = "No game controller";
} // namespace

// Forwards resizes and the close request to the CDax3DGraph that owns it. It keeps a plain
// reference, so it must not outlive that object.
class Graph3DWindowView : public QWidget {
public:
    explicit Graph3DWindowView(CDax3DGraph& owner) : m_owner(owner) {}
    // Says on the pad's own plot area why the pad stands still.
    QLabel* status = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_owner.RepositionAll(event->size().width(), event->size().height());
    }
    void closeEvent(QCloseEvent* event) override;

private:
    CDax3DGraph& m_owner;
};

void Graph3DWindowView::closeEvent(QCloseEvent* event)
{
    // The close is refused so that the view and its control views survive; OnCancel only hides the
    // window, and Show can bring it back.
    event->ignore();
    m_owner.OnCancel();
}

CDax3DGraph::CDax3DGraph() : m_controller(std::make_unique<platform::GameController>())
{
    // Without a controller the pad stays at the middle and says so.
    m_controller->Open();
    graph.DblClick.Connect([this] {
        platform::PostMessage(m_owner, WM_APP_GRAPH_DBLCLICK, kDialogId, graph.Id());
    });
    // Button 2 toggles the image; keep is false, so the new state is also stored in the settings.
    graph.MouseUp.Connect([this](int button, int, int, int) {
        if (button == 2)
            ShowImage(!m_imageShown, false);
    });
    splitJoin.MouseDown.Connect([this](int, int, int, int) {
        SetSplitJoin(splitJoin.Caption() == "Join" ? "Split" : "Join");
    });
    resetView.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            ResetView();
    });
    flattenView.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            FlattenView();
    });
    mode.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            SetMode(mode.Caption() == kSound ? kPlot : kSound);
    });
    soundOn.ValueChanged.Connect([this](bool) {
        platform::SendMessage(m_owner, WM_APP_RECREATE_MAIN_OUTPUT, 0, 0);
    });
    soundOn.SetStateTexts("3D Sound On");
    resetView.SetStateTexts("Reset");
    flattenView.SetStateTexts("Flatten");
}

CDax3DGraph::~CDax3DGraph()
{
    // The timer stops first so that no poll comes during teardown, and the view goes while the
    // controls it displays still exist.
    KillTimer(kPadTimer);
    m_view.reset();
    m_controller->Close();
}

void CDax3DGraph::SetUpWindow(platform::HWND owner)
{
    m_owner = owner;
    m_scratch.fill(0.0);
    for (auto& h : m_history)
        h.fill(0.0);
    m_pointCount[0] = m_pointCount[1] = 0;
    m_imageShown = false;
    m_plotModeOn = false;
    // SetSplitJoin overwrites the button's state images, so both originals are saved before its
    // first call: index 0 for Join, 1 for Split.
    m_pictures[0] = splitJoin.StateImageA();
    m_pictures[1] = splitJoin.StateImageB();
    graph.ZAxis().SetMinMax(0.0, 1.0);
    graph.YAxis().SetMinMax(0.0, kRows - 1);
    pad.XAxis().SetMinMax(-1000.0, 1000.0);
    pad.YAxis().SetMinMax(-1000.0, 1000.0);
    pad.Cursor(1).SetPosition(0.0, 0.0);
    // Indexed by column, then row. Join puts two decks side by side, hence twice kMaxBands
    // columns.
    m_surface.assign(2 * kMaxBands, std::vector<double>(kRows, 0.0));
    for (const LayoutEntry& e : kLayout)
        if (platform::Control* c = ControlById(e.id))
            c->SetToolTipText(e.name);
    stackingNumber = -1;
    if (!m_controller->IsOpen())
        m_padStatus = kNoController;
}

// Puts one row at the front of the deck's history, so row 0 is the newest and the oldest drops
// out. Rows that arrive while plot mode is off are discarded, not caught up later.
void CDax3DGraph::UpdateHistory(int deck, const double* values, int count)
{
    if (!m_plotModeOn)
        return;
    deck = Deck(deck);
    // A row never holds more bands than the history has room for.
    const int n = std::clamp(count, 0, kMaxBands);
    if (n > 0 && !values)
        return;
    m_pointCount[deck] = n;
    // With 40 and 30 points the axis ends at 69 for Join and at 39 for Split.
    const int a = m_pointCount[0], b = m_pointCount[1];
    if (splitJoin.Caption() == "Join")
        graph.XAxis().SetMinMax(0.0, a + b - 1);
    else if (splitJoin.Caption() == "Split")
        graph.XAxis().SetMinMax(0.0, std::max(a, b) - 1);
    // Maps the deck's range onto the Z axis of 0 to 1: with a range of -60 to 0, a value of -15
    // becomes 0.75. Values outside the range are not clamped here.
    const double top = m_rangeTop[deck], bottom = m_rangeBottom[deck];
    for (int k = 0; k < n; ++k)
        m_newRow[static_cast<std::size_t>(k)] = (values[k] - bottom) / (top - bottom);
    double* h = m_history[deck].data();
    // Rows are packed n values apart, so this is the size of the newest kRows - 1 rows. They move
    // through the scratch buffer because source and destination overlap, which memcpy does not
    // allow.
    const std::size_t keep = static_cast<std::size_t>((kRows - 1) * n);
    std::memcpy(m_scratch.data(), h, keep * sizeof(double));
    std::memcpy(h + n, m_scratch.data(), keep * sizeof(double));
    std::memcpy(h, m_newRow.data(), static_cast<std::size_t>(n) * sizeof(double));
}

// In Join only the given deck's columns are refreshed, and the other deck's keep what its own last
// call wrote. Split reads both histories whichever deck is passed.
void CDax3DGraph::Redraw(int deck)
{
    if (!m_imageShown)
        return;
    deck = Deck(deck);
    const int a = m_pointCount[0], b = m_pointCount[1];
    const std::string& text = splitJoin.Caption();
    int columns = 0;
    if (text == "Join") {
        const int c = m_pointCount[deck];
        // Deck 1 starts after deck 0's columns: with a = 40, its band 3 lands in column 43.
        for (int t = 0; t < kRows; ++t)
            for (int k = 0; k < c; ++k)
                m_surface[static_cast<std::size_t>(a * deck + k)][static_cast<std::size_t>(t)] =
                    m_history[deck][static_cast<std::size_t>(t * c + k)];
        columns = a + b;
    } else if (text == "Split") {
        // Each history is read with its own row length, so decks with
        // different band counts still line up row by row.
        const int both = std::min(a, b), wider = a >= b ? 0 : 1, most = std::max(a, b);
        // Bands both decks have show the mean, the rest the wider deck alone: with a = 4 and b =
        // 6, columns 0 to 3 are averaged and 4 and 5 come from deck 1.
        for (int t = 0; t < kRows; ++t)
            for (int k = 0; k < most; ++k) {
                const double va = k < a ? m_history[0][static_cast<std::size_t>(t * a + k)] : 0.0;
                const double vb = k < b ? m_history[1][static_cast<std::size_t>(t * b + k)] : 0.0;
                m_surface[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)] =
                    k < both ? (va + vb) * 0.5 : (wider == 0 ? va : vb);
            }
        columns = most;
    } else {
        return;
    }
    // The plot gets the bands its X axis shows.
    graph.PlotSurface(std::vector<std::vector<double>>(m_surface.begin(),
                                                       m_surface.begin() + std::clamp(columns, 0, 2 * kMaxBands)));
}

void CDax3DGraph::ClearChannel(int deck)
{
    m_history[Deck(deck)].fill(0.0);
    Redraw(deck);
}

// The flag also gates UpdateHistory. The plot is visible only if the image is switched on too;
// otherwise the area turns grey.
void CDax3DGraph::SetPlotMode(bool on)
{
    m_plotModeOn = on;
    if (on && m_imageShown) {
        graph.SetPlotAreaColor(CNiColor(0, 0, 0));
        graph.SetPlotVisible(true);
    } else {
        graph.SetPlotAreaColor(CNiColor(128, 128, 128));
        graph.SetPlotVisible(false);
    }
}

// With keep set, m_imageShown and the stored setting stay as they are, and only the split/join
// button follows on.
void CDax3DGraph::ShowImage(bool on, bool keep)
{
    if (!keep) {
        m_imageShown = on;
        CDaxSettings().SetThreeDGraphEnabledState(on);
    }
    // Called with the unchanged flag to bring colour and visibility in line with m_imageShown.
    SetPlotMode(m_plotModeOn);
    splitJoin.SetEnabled(on);
    splitJoin.SetPicturesVisible(on);
}

// UpdateHistory and Redraw read the state back from the button's caption, so the text set here
// decides the column layout. Other texts change and store nothing.
void CDax3DGraph::SetSplitJoin(const std::string& text)
{
    if (text == "Join") {
        splitJoin.SetStateImages(m_pictures[0]);
        splitJoin.SetStateTexts("Join");
    } else if (text == "Split") {
        splitJoin.SetStateImages(m_pictures[1]);
        splitJoin.SetStateTexts("Split");
    } else {
        return;
    }
    CDaxSettings().SetThreeDGraphJoinOrSplit(text);
}

// Plot and pad exclude each other, and the controller is polled only in sound mode. An unknown
// text keeps the current mode.
void CDax3DGraph::SetMode(const std::string& text)
{
    if (text == kPlot) {
        KillTimer(kPadTimer);
        mode.SetStateTexts(kPlot);
        m_graphShown = true;
        m_padShown = false;
        CDaxSettings().SetThreeDGraphMode(text);
    } else if (text == kSound) {
        mode.SetStateTexts(kSound);
        m_graphShown = false;
        m_padShown = true;
        SetTimer(kPadTimer, kPadPeriodMs);
        CDaxSettings().SetThreeDGraphMode(text);
    }
    // RepositionAll also applies the visibility; without a window there is nothing to lay out, so
    // the flags go straight to the controls.
    if (m_view)
        RepositionAll(m_view->width(), m_view->height());
    else {
        graph.SetVisible(m_graphShown);
        pad.SetVisible(m_padShown);
    }
}

void CDax3DGraph::SetFramesPerSecond(double fps)
{
    char text[64];
    // %g drops trailing zeros: 60.0 reads "60" and 59.5 reads "59.5".
    std::snprintf(text, sizeof text, "%g", fps);
    m_fpsText = text;
}

void CDax3DGraph::OnCancel()
{
    platform::SendMessage(m_owner, WM_APP_WINDOW_CLOSED, kDialogId, 0);
    Show(false);
}

void CDax3DGraph::OnTimer(platform::UINT id)
{
    if (id == kPadTimer)
        PollPad();
}

// Runs on each pad timer tick. A poll function set by SetControllerForTest takes precedence over
// the real controller.
void CDax3DGraph::PollPad()
{
    int x = 0, y = 0;
    int px = 0, py = 0;
    bool read = false;
    if (m_poll)
        read = m_poll(px, py);
    else if (m_controller->IsOpen())
        read = m_controller->Poll(px, py);
    if (read) {
        x = std::clamp(px, -1000, 1000);
        y = std::clamp(py, -1000, 1000);
        m_padStatus.clear();
    } else {
        // None attached, or unplugged: the pad rests at the middle.
        m_padStatus = kNoController;
    }
    pad.Cursor(1).SetPosition(x, y);
    ShowPadStatus();
    // Posted on every tick, even if nothing moved; a failed read sends 0, 0, so the sound position
    // returns to the middle too.
    platform::PostMessage(m_owner, WM_APP_3D_SOUND_POSITION, FloatToParam(static_cast<float>(x)),
                          FloatToLParam(static_cast<float>(y)));
}

// An empty function hands polling back to the real controller.
void CDax3DGraph::SetControllerForTest(ControllerPoll poll)
{
    m_poll = std::move(poll);
    m_padStatus = (m_poll || m_controller->IsOpen()) ? "" : kNoController;
}

void CDax3DGraph::ResetView()
{
    graph.ResetView();
}

void CDax3DGraph::FlattenView()
{
    // From the front, just above the floor: the surface reads as a spectrum
    // over time, one band behind the other.
    ResetView();
    platform::Graph3DControl::View v = graph.GetView();
    v.latitude -= 25.0;
    v.longitude -= 45.0;
    graph.SetView(v);
}

// Gives nullptr for an id that none of these controls has; callers skip such table entries.
platform::Control* CDax3DGraph::ControlById(int id)
{
    for (platform::Control* c : std::initializer_list<platform::Control*>{&graph, &pad, &mode, &soundOn, &splitJoin,
                                                                        &resetView, &flattenView})
        if (c->Id() == id)
            return c;
    return nullptr;
}

bool CDax3DGraph::Shown(int id) const
{
    if (id == graph.Id())
        return m_graphShown;
    if (id == pad.Id())
        return m_padShown;
    return true;
}

// Resolves the table into final fractions. The three buttons of group 1 share a width of 1.0, so
// each gets a third and they start at 0, 1/3 and 2/3.
std::vector<CDax3DGraph::PlacedCell> CDax3DGraph::PlacedCells() const
{
    std::vector<PlacedCell> cells;
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const LayoutEntry& e = kLayout[i];
        PlacedCell cell{&e, e.x, e.y, e.w, e.h, Shown(e.id)};
        if (e.group) {
            int members = 0, index = 0;
            for (std::size_t j = 0; j < kLayout.size(); ++j)
                if (kLayout[j].group == e.group) {
                    if (j < i)
                        ++index;
                    ++members;
                }
            cell.w = e.w / members;
            cell.x = e.x + cell.w * index;
        }
        // Checked after the group split, so a cell without area is hidden whatever the mode says.
        if (cell.w == 0.0 || cell.h == 0.0)
            cell.shown = false;
        cells.push_back(cell);
    }
    return cells;
}

void CDax3DGraph::RepositionAll(int width, int height)
{
    for (const PlacedCell& cell : PlacedCells()) {
        platform::Control* c = ControlById(cell.entry->id);
        if (!c)
            continue;
        // Fractions are cut to whole pixels: in a 400 pixel wide window the second group button
        // starts at 133 and is 133 wide.
        c->MoveWindow(static_cast<int>(width * cell.x), static_cast<int>(height * cell.y),
                      static_cast<int>(width * cell.w), static_cast<int>(height * cell.h));
        c->SetVisible(cell.shown);
    }
    ShowPadStatus();
}

void CDax3DGraph::ShowPadStatus()
{
    // The cast holds because Create stores no other type in m_view.
    auto* view = static_cast<Graph3DWindowView*>(m_view.get());
    if (!view || !view->status)
        return;
    // In the upper left quarter of the pad's black plot area, clear of the
    // stick's cross, which rests at the middle without a controller.
    const platform::Rect r = pad.Geometry();
    // (The scale on the left puts the cross right of the pad's middle.)
    const int left = r.width * 3 / 16;
    // For a pad 320 wide, left is 60 and the label 96 wide; the max keeps a very narrow pad from
    // giving a negative width.
    view->status->setGeometry(r.x + left, r.y + r.height / 8, std::max(0, r.width / 2 - 4 - left), r.height / 4);
    view->status->setText(QString::fromStdString(m_padStatus));
    view->status->setVisible(m_padShown && !m_padStatus.empty());
    view->status->raise();
}

// An empty size is ignored and does not create the window.
void CDax3DGraph::Place(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    Create();
    m_view->setGeometry(x, y, width, height);
}

void CDax3DGraph::Create()
{
    if (!m_view) {
        auto view = std::make_unique<Graph3DWindowView>(*this);
        view->setWindowTitle(QString::fromLatin1(kCaption));
        view->setObjectName(QStringLiteral("graph3D"));
        for (platform::Control* c : std::initializer_list<platform::Control*>{&mode, &soundOn, &resetView,
                                                                            &splitJoin, &flattenView, &graph, &pad})
            platform::CreateControlView(*c, view.get());
        view->status = new QLabel(view.get());
        view->status->setObjectName(QStringLiteral("padStatus"));
        view->status->setAlignment(Qt::AlignCenter);
        view->status->setWordWrap(true);
        // Clicks on the label pass through to the pad beneath it.
        view->status->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->status->setAutoFillBackground(true);
        QPalette colours = view->status->palette();
        colours.setColor(QPalette::Window, Qt::black);
        colours.setColor(QPalette::WindowText, Qt::white);
        view->status->setPalette(colours);
        QFont font = view->status->font();
        font.setBold(true);
        view->status->setFont(font);
        view->resize(400, 320);
        m_view = std::move(view);
        // Qt delays the resize event of a hidden widget until it is shown, so the first layout is
        // done here. It has to follow the move into m_view, which ShowPadStatus reads.
        RepositionAll(m_view->width(), m_view->height());
        for (platform::Graph3DView* v : platform::Graph3DView::ViewsIn(m_view.get()))
            v->Prepare();
    }
}

// Hiding a window that was never made does not create it.
void CDax3DGraph::Show(bool on)
{
    if (on)
        Create();
    if (m_view)
        m_view->setVisible(on);
}
