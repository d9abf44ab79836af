/*
 * Sets up the analysis and resynthesis buffers for two channels and draws how successive analysis
 * windows overlap. SetUp sizes the buffers from one transform order, gives the graphs their axes
 * and fills the overlap graph. The graphs belong to the object, not to the dialog, so they can be
 * filled before a window exists. Show builds the dialog around them when it is first switched on
 * and afterwards just shows or hides it.
 */
#include "decks/phase_vocoder.h"

#include "platform/controls/control_view.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <cmath>
#include <numbers>

namespace {

constexpr int kOrder = 10;
constexpr int kHop = 256;
constexpr int kOverlapLength = 2048;

// Dialog units to pixels at the dialog font (about 1.5 x 1.625 on this font).
int DluX(int v) { return v * 3 / 2; }
// Multiplying before dividing keeps the fraction until the end: 7 gives 91 / 8 = 11, while 13 / 8
// taken first would give 7.
int DluY(int v) { return v * 13 / 8; }

struct GraphPlace {
    int id, x, y, w, h;
    double xMax;
};
// The ids must run from 1068 to 1074, because Graph() turns an id into an array index by
// subtraction and does not check it. Places are in dialog units.
constexpr GraphPlace kGraphs[7] = {
    {1068, 7, 51, 101, 73, 513},    {1069, 9, 134, 101, 73, 513},  {1070, 21, 224, 87, 63, 2048},
    {1071, 127, 53, 101, 73, 1176}, {1072, 129, 132, 101, 73, 1024}, {1073, 129, 214, 101, 73, 1176},
    {1074, 241, 53, 101, 73, 1024},
};

} // namespace

// Members are set in the order of their declaration, so fftLength is ready when bins uses it.
// Order 10 gives 1024 points, 513 bins and an offset of 1176 - 1024 = 152.
CDaxPvAnalysis::CDaxPvAnalysis(int order, int hopSize)
    : fftLength(1 << order), hop(hopSize), bins(fftLength / 2 + 1), inputFrame(static_cast<std::size_t>(fftLength)),
      windowedFrame(static_cast<std::size_t>(fftLength)), magnitude(static_cast<std::size_t>(bins)),
      phase(static_cast<std::size_t>(bins)), previousTail(static_cast<std::size_t>(fftLength)),
      spectrum(static_cast<std::size_t>(bins)), frameDisplay(static_cast<std::size_t>(fftLength)),
      blockDisplay(CDaxPvSynthesis::kBlockLength), offset(CDaxPvSynthesis::kBlockLength - fftLength)
{
}

// bins is worked out from orderValue, which must be at least 1 for the shift: order 10 gives 512 +
// 1 = 513. The ring then holds 2 x 1024 + 1293 = 3341 samples.
CDaxPvSynthesis::CDaxPvSynthesis(int orderValue, int hopSize)
    : fftLength(1 << orderValue), bins((1 << (orderValue - 1)) + 1), order(orderValue), hop(hopSize),
      spectrumA(static_cast<std::size_t>(bins)), spectrumB(static_cast<std::size_t>(bins)),
      fullSpectrum(static_cast<std::size_t>(fftLength)), magnitude(static_cast<std::size_t>(bins)),
      phase(static_cast<std::size_t>(bins)), frameA(static_cast<std::size_t>(fftLength)),
      frameB(static_cast<std::size_t>(fftLength)), frameDisplay(static_cast<std::size_t>(fftLength)),
      blockDisplay(kOutputLength), ring(static_cast<std::size_t>(2 * fftLength + kOutputLength)),
      output(kOutputLength)
{
}

CDaxPhaseVocoder::CDaxPhaseVocoder() = default;
// Defined here because the header merely declares QWidget, and deleting m_view needs the whole
// type.
CDaxPhaseVocoder::~CDaxPhaseVocoder() = default;

void CDaxPhaseVocoder::SetUp()
{
    m_fftLength = static_cast<int>(std::trunc(std::pow(2.0, kOrder)));
    m_bins = m_fftLength / 2 + 1;
    m_binVector.assign(static_cast<std::size_t>(m_bins), 0.0);
    m_phaseVector.assign(static_cast<std::size_t>(m_bins), 0.0);
    m_analysis[0] = std::make_unique<CDaxPvAnalysis>(kOrder, kHop);
    m_synthesis[0] = std::make_unique<CDaxPvSynthesis>(kOrder, kHop);
    m_analysis[1] = std::make_unique<CDaxPvAnalysis>(kOrder, kHop);
    m_synthesis[1] = std::make_unique<CDaxPvSynthesis>(kOrder, kHop);
    m_work.assign(static_cast<std::size_t>(m_bins), 0.0f);
    m_thirdVector.assign(static_cast<std::size_t>(m_bins), 0.0);
    for (const GraphPlace& g : kGraphs)
        Graph(g.id).XAxis().SetMinMax(0.0, g.xMax);

    // Hanning window of fftLength points, w[i] = sin^2(pi i / n).
    std::vector<double> window(static_cast<std::size_t>(m_fftLength), 1.0);
    // Rises from 0 at i = 0 through 0.5 at 256 to 1 at 512. The divisor is n and not n - 1, so
    // windows a quarter length apart add up to a constant 2.
    for (int i = 0; i < m_fftLength; ++i) {
        const double s = std::sin(std::numbers::pi * i / m_fftLength);
        window[static_cast<std::size_t>(i)] *= s * s;
    }
    // Plot k shows the window that starts at -1024 + (k - 1) x hop, cut to
    // the graph: the windows at the ends fall outside it and stay empty.
    CNiGraph& overlap = Graph(1070);
    // With 1024 points and a hop of 256, plot 1 covers -1024 to -1 and is empty, plot 5 starts at
    // 0, plot 12 shows its first 256 points, and plots 13 to 15 start at or past 2048.
    for (int k = 1; k <= kOverlapPlots; ++k) {
        const int offset = -m_fftLength + (k - 1) * kHop;
        std::vector<double> plot(kOverlapLength, 0.0);
        bool any = false;
        for (int i = 0; i < m_fftLength; ++i) {
            const int at = offset + i;
            if (at >= 0 && at < kOverlapLength) {
                plot[static_cast<std::size_t>(at)] = window[static_cast<std::size_t>(i)];
                any = any || window[static_cast<std::size_t>(i)] != 0.0;
            }
        }
        if (any)
            overlap.Plot(k).PlotY(plot);
        else
            overlap.Plot(k).ClearData();
    }
}

void CDaxPhaseVocoder::Show(bool on)
{
    // Switching off before the first showing builds nothing. Later calls use the same dialog
    // again.
    if (!m_view && on) {
        auto* dialog = new QDialog;
        dialog->setWindowTitle(QStringLiteral("Dialog"));
        dialog->setObjectName(QStringLiteral("phaseVocoder"));
        dialog->resize(DluX(388), DluY(339));
        for (const GraphPlace& g : kGraphs) {
            Graph(g.id).MoveWindow(DluX(g.x), DluY(g.y), DluX(g.w), DluY(g.h));
            platform::CreateControlView(Graph(g.id), dialog);
        }
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->setGeometry(DluX(331), DluY(7), DluX(50), DluY(14));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
        cancel->setGeometry(DluX(331), DluY(24), DluX(50), DluY(14));
        // Both buttons hide the dialog, so the graphs keep their views and the next Show is cheap.
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::hide);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::hide);
        // m_view owns the dialog; the buttons are its children and go with it.
        m_view.reset(dialog);
    }
    if (m_view)
        m_view->setVisible(on);
}

bool CDaxPhaseVocoder::IsShown() const { return m_view && m_view->isVisible(); }
