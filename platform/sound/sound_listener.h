#pragma once
// The 3D listener of a device whose primary format was set with one. Only its
// position is kept: the two-channel decks are not positioned, so nothing
// audible depends on it.

#include "platform/sound/spin_lock.h"

#include <mutex>

namespace platform {

class SoundListener {
public:
    void SetPosition(float x, float y, float z)
    {
        std::lock_guard<SpinLock> guard(m_lock);
        m_x = x;
        m_y = y;
        m_z = z;
    }
    void GetPosition(float* x, float* y, float* z) const
    {
        std::lock_guard<SpinLock> guard(m_lock);
        *x = m_x;
        *y = m_y;
        *z = m_z;
    }

private:
    mutable SpinLock m_lock;
    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
};

} // namespace platform
