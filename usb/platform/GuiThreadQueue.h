#pragma once

#include "usb/platform/GuiThreadWake.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Mirlo::USB::Platform {

// Items queued from any thread and handed one by one, in order, to a function on the GUI thread.
// The queue's slots are reused with whatever their items own: a delivered item goes back into its
// slot, so that once the queue has held as many items at a time as it will, queueing an item
// allocates nothing.
//
// Made and destroyed on the GUI thread; nothing may be queued once destruction has begun, and the
// items still queued then are dropped. The function may destroy the queue.
template <typename T>
class CGuiThreadQueue {
public:
    explicit CGuiThreadQueue(std::function<void(T&)> deliver)
        : m_deliver(std::move(deliver))
        , m_wake([this] { DeliverQueued(); })
    {
    }

    ~CGuiThreadQueue()
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

    CGuiThreadQueue(const CGuiThreadQueue&) = delete;
    CGuiThreadQueue& operator=(const CGuiThreadQueue&) = delete;

    // Any thread. fill(T&) makes the next item, under the queue's lock, in a slot that may still
    // hold what an earlier item left there. Returns 0, or the system's error number when the GUI
    // thread could not be woken; the item stays queued for the next wake.
    template <typename Fill>
    int32_t Queue(Fill&& fill)
    {
        Put(std::forward<Fill>(fill));
        return Wake();
    }

    // Queue in two steps, for a caller that holds a lock of its own while it queues: the GUI
    // thread, woken, would only wait for that lock.
    template <typename Fill>
    void Put(Fill&& fill)
    {
        const std::lock_guard lock(m_lock);
        if (m_count == m_slots.size())
            Grow();
        fill(m_slots[(m_head + m_count) % m_slots.size()]);
        ++m_count;
    }
    int32_t Wake() { return m_wake.Ring(); }

private:
    void Grow()
    {
        std::vector<T> grown(std::max<std::size_t>(4, m_slots.size() * 2));
        for (std::size_t i = 0; i < m_count; ++i)
            std::swap(grown[i], m_slots[(m_head + i) % m_slots.size()]);
        m_slots.swap(grown);
        m_head = 0;
        ++m_growths;
    }

    bool IsQueued(std::size_t index) const
    {
        return (index + m_slots.size() - m_head) % m_slots.size() < m_count;
    }

    // Delivers the items queued by the time of the wake. Those queued meanwhile have rung for a
    // wake of their own: the event loop's other news (timers, input, paints) comes in between,
    // however fast a device answers.
    void DeliverQueued()
    {
        // A delivery may run a nested event loop, which delivers what follows, or destroy the
        // queue.
        bool destroyed = false;
        bool* const outer = m_destroyed;
        m_destroyed = &destroyed;
        std::size_t batch = 0;
        {
            const std::lock_guard lock(m_lock);
            batch = m_count;
        }
        for (; batch > 0; --batch) {
            T item;
            std::size_t index = 0;
            uint64_t growths = 0;
            {
                const std::lock_guard lock(m_lock);
                if (m_count == 0)
                    break;
                index = m_head;
                growths = m_growths;
                std::swap(item, m_slots[index]);
                m_head = (m_head + 1) % m_slots.size();
                --m_count;
            }
            m_deliver(item);
            if (destroyed) {
                if (outer != nullptr)
                    *outer = true;
                return;
            }
            const std::lock_guard lock(m_lock);
            if (m_growths == growths && !IsQueued(index))
                std::swap(item, m_slots[index]);
        }
        m_destroyed = outer;
    }

    const std::function<void(T&)> m_deliver;
    std::mutex m_lock;
    std::vector<T> m_slots;  // a ring: m_count items from m_head on
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    uint64_t m_growths = 0;
    bool* m_destroyed = nullptr;  // set while items are delivered
    CGuiThreadWake m_wake;        // last: no call comes once it has gone
};

}  // namespace Mirlo::USB::Platform
