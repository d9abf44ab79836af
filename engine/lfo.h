#pragma once
// Sine oscillator behind auto-pan. Next() is called once per period, so the
// oscillator runs at rate Hz. The saved value is a slot its owner uses (the
// balance that auto-pan replaced); the oscillator never reads it.

class CDaxLfo {
public:
    void SetRate(float hz) { rate_ = hz; }
    void SetPeriodMs(float ms) { period_ = ms * 0.001f; }
    float Next();

    float GetSavedValue() const { return saved_; }
    void SetSavedValue(float value) { saved_ = value; }
    float GetRate() const { return rate_; }
    float GetPeriod() const { return period_; }
    float GetPhase() const { return phase_; }

private:
    float saved_ = 0.0f;
    float phase_ = 0.0f;
    float step_ = 0.25f;
    float rate_ = 1.0f;
    float period_ = 0.1f;
};
