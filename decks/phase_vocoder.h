#pragma once
// CDaxPhaseVocoder: a deck's tool window with a short-time Fourier analysis
// and resynthesis set-up for its two channels and seven graphs to look at it.
// The deck's audio does not pass through it; after set-up it shows how the
// analysis windows overlap, and the axes of the other graphs.

#include "platform/controls/ni_controls.h"
#include "platform/dsp/vector_ops.h"

#include <array>
#include <memory>
#include <vector>

class QWidget;

// Analysis of one channel: frames of N = 2^order samples at a hop.
struct CDaxPvAnalysis {
    CDaxPvAnalysis(int order, int hop);
    int fftLength, hop, bins;
    std::vector<float> inputFrame, windowedFrame, magnitude, phase, previousTail;
    std::vector<platform::ComplexF> spectrum;
    std::vector<double> frameDisplay, blockDisplay;
    int offset;
};

// Resynthesis of one channel by overlap-add into a ring.
struct CDaxPvSynthesis {
    static constexpr int kBlockLength = 1176;
    static constexpr int kOutputLength = 1293;
    CDaxPvSynthesis(int order, int hop);
    int fftLength, bins, order, hop;
    std::vector<platform::ComplexF> spectrumA, spectrumB, fullSpectrum;
    std::vector<float> magnitude, phase, frameA, frameB;
    std::vector<double> frameDisplay, blockDisplay;
    std::vector<float> ring, output;
    int ready = 0;
};

class CDaxPhaseVocoder {
public:
    static constexpr int kDialogId = 142;
    static constexpr int kOverlapPlots = 15;

    CDaxPhaseVocoder();
    ~CDaxPhaseVocoder();

    void SetUp();

    void Show(bool on);
    bool IsShown() const;
    QWidget* View() const { return m_view.get(); }

    int Bins() const { return m_bins; }
    int FftLength() const { return m_fftLength; }
    const CDaxPvAnalysis* Analysis(int channel) const { return m_analysis[channel == 1 ? 1 : 0].get(); }
    const CDaxPvSynthesis* Synthesis(int channel) const { return m_synthesis[channel == 1 ? 1 : 0].get(); }

    // Graphs 1068 to 1074 in that order.
    std::array<CNiGraph, 7> graphs = {CNiGraph(1068), CNiGraph(1069), CNiGraph(1070), CNiGraph(1071),
                                      CNiGraph(1072), CNiGraph(1073), CNiGraph(1074)};
    CNiGraph& Graph(int id) { return graphs[static_cast<std::size_t>(id - 1068)]; }

private:
    int m_fftLength = 1024;
    int m_bins = 513;
    std::vector<double> m_binVector, m_phaseVector, m_thirdVector;
    std::vector<float> m_work;
    std::unique_ptr<CDaxPvAnalysis> m_analysis[2];
    std::unique_ptr<CDaxPvSynthesis> m_synthesis[2];
    std::unique_ptr<QWidget> m_view;
};
