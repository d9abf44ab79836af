#pragma once
// Hands parameter blocks from the user-interface thread to the audio thread
// without a lock: a triple buffer. The writer fills its own slot and swaps it
// into the middle; the reader swaps the middle out only when it is newer, so
// neither side ever waits or sees a half-written block.

#include <atomic>

namespace platform {

template <class T>
class ParameterMailbox {
public:
    explicit ParameterMailbox(const T& initial) noexcept
        : slots_{initial, initial, initial}, accepted_(initial)
    {
    }

    // Writer side (one thread).
    void Publish(const T& value) noexcept
    {
        slots_[back_] = value;
        accepted_ = value;
        const unsigned old = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel);
        back_ = old & kIndexMask;
    }
    const T& Accepted() const noexcept { return accepted_; }

    // Reader side (one thread): copies the newest block into `out` and
    // returns true when one was published since the last fetch.
    bool Fetch(T& out) noexcept
    {
        if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return false;
        const unsigned old = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = old & kIndexMask;
        out = slots_[front_];
        return true;
    }

private:
    static constexpr unsigned kIndexMask = 3;
    static constexpr unsigned kFresh = 4;

    T slots_[3];
    std::atomic<unsigned> middle_{0};
    unsigned back_ = 1;  // writer's slot
    unsigned front_ = 2; // reader's slot
    T accepted_;
};

} // namespace platform
