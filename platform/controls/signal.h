#pragma once
// A small synchronous signal: m_slots run in connection order on the emitting
// thread. Slots may connect or disconnect (themselves or others) while the
// signal is being emitted; a slot disconnected during an emission is not
// called afterwards.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace signal_detail {
struct SlotBase {
    bool connected = true;
    virtual ~SlotBase() = default;
};
struct StateBase {
    std::vector<std::shared_ptr<SlotBase>> m_slots;
    void Remove(const SlotBase* slot)
    {
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if (it->get() == slot) {
                (*it)->connected = false;
                m_slots.erase(it);
                return;
            }
        }
    }
};
} // namespace signal_detail

// Handle of one connection; copying it does not duplicate the connection and
// dropping it does not end it (see ScopedConnection).
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<signal_detail::StateBase> state, std::weak_ptr<signal_detail::SlotBase> slot)
        : m_state(std::move(state)), m_slot(std::move(slot)) {}
    void Disconnect()
    {
        auto state = m_state.lock();
        auto slot = m_slot.lock();
        if (state && slot)
            state->Remove(slot.get());
        m_state.reset();
        m_slot.reset();
    }
    bool Connected() const
    {
        auto slot = m_slot.lock();
        return !m_state.expired() && slot && slot->connected;
    }

private:
    std::weak_ptr<signal_detail::StateBase> m_state;
    std::weak_ptr<signal_detail::SlotBase> m_slot;
};

// Ends its connection when it goes away; safe when the signal went first.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : m_c(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : m_c(std::move(o.m_c)) { o.m_c = Connection(); }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept
    {
        if (this != &o) {
            m_c.Disconnect();
            m_c = std::move(o.m_c);
            o.m_c = Connection();
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { m_c.Disconnect(); }
    void Disconnect() { m_c.Disconnect(); }

private:
    Connection m_c;
};

template <class... Args>
class Signal {
public:
    using Function = std::function<void(Args...)>;

    Signal() : m_state(std::make_shared<signal_detail::StateBase>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection Connect(Function f)
    {
        auto slot = std::make_shared<Slot>();
        slot->f = std::move(f);
        m_state->m_slots.push_back(slot);
        return Connection(m_state, slot);
    }

    void operator()(Args... args) const
    {
        if (m_state->m_slots.empty())
            return;
        // A snapshot keeps the iteration valid while m_slots change the list;
        // the state itself is kept alive in case a slot destroys the owner.
        auto state = m_state;
        const auto snapshot = state->m_slots;
        for (const auto& base : snapshot) {
            if (base->connected)
                static_cast<Slot&>(*base).f(args...);
        }
    }

    bool Empty() const { return m_state->m_slots.empty(); }
    void DisconnectAll()
    {
        for (auto& s : m_state->m_slots)
            s->connected = false;
        m_state->m_slots.clear();
    }

private:
    struct Slot : signal_detail::SlotBase {
        Function f;
    };
    std::shared_ptr<signal_detail::StateBase> m_state;
};

} // namespace platform
