#pragma once
// The stored settings pass of start-up: every stored value read in a fixed
// order and handed to the window operation that owns it. The operations come
// in as a table of functions, so the order and the values can be checked
// without windows; an operation left empty is skipped (its value is still
// read, which stores its default on a first run).
//
// Values are brought into their control's range before they are passed on:
// a hand-edited or older store never reaches a window out of range.

#include <functional>
#include <string>

struct StoredSettingsTargets {
    template <class... A> using Op = std::function<void(A...)>;

    // Per deck (the first argument).
    Op<int, bool> setDeckMetersEnabled; // do not save
    Op<int, int> setDeckMode;
    Op<int, const std::string&> setBeatFindMode;
    Op<int, bool> setPlotVisible;
    Op<int, int> setGraphChannelCount;
    Op<int, bool> setGraphRangeEnabled;
    Op<int, const std::string&> setDeckGraphType;
    Op<int, bool> setPeakPowerMeterEnabled;
    Op<int, int, bool> setScopeBandButton;
    Op<int, double> setScopeGain;
    Op<int, const std::string&> setTimeDisplayMode;
    Op<int, const std::string&> setTurntable2D3D;
    Op<int, const std::string&> setTurntableMode;
    Op<int, int> setEqBandCount;
    Op<int, const std::string&> setEqFilterType;
    Op<int, bool> setEqAntiClip;
    Op<int, bool> setEqOn;
    Op<int, int> setPlotBandCount;
    Op<int, double> setBeatLedBand;
    Op<int, bool> setMetersButton;

    // Once.
    Op<bool> setMainGraphEnabled;
    Op<int> setMainNumGraphs;
    Op<int, const std::string&> setMainGraphType;
    Op<double> setCurveSelector;
    Op<bool> show3DImage;
    Op<const std::string&> set3DSplitJoin;
    Op<const std::string&> set3DMode;
    Op<bool> setPhonesGraphEnabled;
    Op<int> setPhonesNumGraphs;
    Op<int, const std::string&> setPhonesGraphType;
    Op<bool> setBeatMeterLeds;
    Op<> applyConfiguration;

    // The controls' ranges the values are brought into.
    struct Range {
        double low;
        double high;
    };
    Range scopeGain{0.0, 10.0};
    Range beatLedBand{1.0, 24.0};
    Range curveSelector{-1.0, 1.0};
};

// The rows, deck A then deck B, then the mixers and the configuration.
void ApplyStoredSettingRows(const StoredSettingsTargets& targets);

// The plot's band counts (2, 3, 6, 12, 24): the nearest one.
int NearestPlotBandCount(int bands);
