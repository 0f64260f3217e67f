/*
 * Runs the simulated bus: one thread takes tasks from a queue ordered by due time and runs each
 * one without the lock, while the Locked methods change ports, attachments and transfers under the
 * single lock. Completing a transfer stores its result, removes it from the in-flight list, then
 * signals its event or callback and wakes the waiters on changed. Detaching fails every transfer
 * in flight and drops the attachment. Stop joins the thread, then strips every port and releases
 * the devices and dropped tasks after letting go of the lock.
 */
#include "sim/bus/SimBusState.h"

#include "sim/bus/SimDevice.h"
#include "usb/platform/EventObject.h"

#include "sim/bus/SimErrors.h"
#include <algorithm>
#include <cstring>

namespace Mirlo::USB::Platform::SimDetail {

using namespace std::chrono_literals;

const PipeInfo* Attachment::FindPipe(uint8_t id) const
{
    // Linear search; the pointer refers into pipes and is valid until that vector changes.
    const auto found = std::find_if(pipes.begin(), pipes.end(),
                                    [id](const PipeInfo& pipe) { return pipe.id == id; });
    return found != pipes.end() ? &*found : nullptr;
}

CBusState::CBusState()
{
    // Run first takes this lock, so the new thread waits until the constructor has stored its id.
    const std::lock_guard guard(lock);
    m_thread = std::thread([this] { Run(); });
    m_threadId = m_thread.get_id();
}

void CBusState::Stop()
{
    {
        const std::lock_guard guard(lock);
        // Set under the lock so that Run, woken by the notify below, sees it before it waits
        // again.
        m_stopping = true;
    }
    changed.notify_all();
    // After the join, no task runs during the teardown below, and tasks not yet due are never run.
    m_thread.join();

    // Released without the lock: a device's destructor may want the bus.
    std::multimap<Clock::time_point, std::function<void()>> dropped;
    std::vector<std::shared_ptr<ISimDevice>> devices;
    {
        const std::lock_guard guard(lock);
        for (auto& [number, port] : ports) {
            // No DeviceChange broadcast on stop, but transfers in flight still fail with
            // kDeviceGone.
            DetachLocked(*port, false);
            port->plugged = false;
            devices.push_back(std::move(port->device));
        }
        ports.clear();
        // The queue and the devices are destroyed when this function returns, after the lock is
        // released.
        dropped.swap(m_tasks);
        // Lets waiting RunOnBus callers return false.
        stopped = true;
    }
    changed.notify_all();
}

void CBusState::Run()
{
    std::unique_lock guard(lock);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            changed.wait(guard);
            continue;
        }
        // The multimap's first entry is the earliest due task.
        const auto first = m_tasks.begin();
        if (first->first > Clock::now()) {
            // Wakes at the due time or on any notify, such as an earlier task being posted, then
            // checks again.
            changed.wait_until(guard, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        // Unlocked so that the task can call Locked methods after taking the lock itself.
        guard.unlock();
        task();
        task = nullptr;  // what it holds goes without the lock, too
        guard.lock();
    }
}

bool CBusState::RunOnBus(const std::function<void()>& fn)
{
    // On the bus thread, posting and waiting would wait for a task that only this same thread
    // could run.
    if (std::this_thread::get_id() == m_threadId) {
        fn();
        return true;
    }
    std::unique_lock guard(lock);
    if (m_stopping || stopped)
        return false;
    bool done = false;
    // fn and done are captured by reference; the caller waits below until the task has set done or
    // the bus has stopped.
    PostLocked(0ms, [this, &fn, &done] {
        fn();
        {
            const std::lock_guard finished(lock);
            done = true;
        }
        changed.notify_all();
    });
    // stopped ends the wait when Stop dropped the task before it ran.
    changed.wait(guard, [&] { return done || stopped; });
    return done;
}

void CBusState::PostLocked(std::chrono::milliseconds delay, std::function<void()> task)
{
    QueueLocked(delay, std::move(task));
    WakeBus();
}

// Tasks with equal due times keep their posting order, so two zero-delay posts run in the order
// they were made.
void CBusState::QueueLocked(std::chrono::milliseconds delay, std::function<void()> task)
{
    // Kept even once the bus has stopped: what a task holds must not go under the lock.
    m_tasks.emplace(Clock::now() + delay, std::move(task));
}

void CBusState::AttachLocked(Port& port)
{
    // Already attached or unplugged ports are left alone; this is what makes a pending reboot task
    // harmless after an unplug.
    if (port.attachment || !port.plugged)
        return;
    port.attachment = std::make_shared<Attachment>();
    // Each attachment starts with a copy of the port's pipes and empty queues, so data queued
    // before a reboot is lost.
    port.attachment->pipes = port.pipes;
    BroadcastLocked(Broadcast::DeviceChange);
}

void CBusState::DetachLocked(Port& port, bool announce)
{
    if (!port.attachment)
        return;
    Attachment& gone = *port.attachment;
    // Cleared before the transfers complete, so their callbacks see the attachment as gone.
    gone.present = false;
    // Iterates over a copy, because CompleteLocked erases from inFlight.
    for (const std::shared_ptr<Transfer>& transfer : std::vector(gone.inFlight))
        CompleteLocked(gone, *transfer, {0, SimErrors::kDeviceGone});
    // Only the port's reference is dropped; handles that share the attachment keep it alive.
    port.attachment.reset();
    if (announce)
        BroadcastLocked(Broadcast::DeviceChange);
}

void CBusState::CompleteLocked(Attachment& attachment, Transfer& transfer, TransferResult result)
{
    // The result first: GetResult takes it without the lock once the transfer is no longer in
    // flight.
    transfer.result = result;
    transfer.inFlight = false;
    // Matched by identity, not by pipe.
    std::erase_if(attachment.inFlight,
                  [&transfer](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; });
    if (transfer.event != nullptr)
        transfer.event->Set();
    // Each constructor sets only one of event and notify.
    if (transfer.notify)
        transfer.notify(result);
    // Wakes anyone waiting on changed, including RunOnBus callers.
    changed.notify_all();
}

void CBusState::CancelLocked(Attachment& attachment, uint8_t pipe)
{
    for (const std::shared_ptr<Transfer>& transfer : std::vector(attachment.inFlight)) {
        // Transfers with a stored ignoredCancelError stay in flight until EndIgnoredCancels ends
        // them.
        if ((pipe == kAnyPipe || transfer->pipe == pipe) && transfer->ignoredCancelError == 0)
            CompleteLocked(attachment, *transfer, {0, SimErrors::kCancelled});
    }
}

void CBusState::ServeInLocked(Attachment& attachment, uint8_t pipe)
{
    // operator[] creates an empty queue for a pipe that has nothing yet.
    InQueue& queue = attachment.arrived[pipe];
    // Each pass completes the oldest read on the pipe with what fits from the first chunk, and one
    // read never spans two chunks. For a 10-byte chunk and 4-byte reads, the reads get 4, 4 and 2
    // bytes, and the chunk is popped after the third.
    while (!queue.chunks.empty()) {
        const auto reader =
            std::find_if(attachment.inFlight.begin(), attachment.inFlight.end(),
                         [pipe](const std::shared_ptr<Transfer>& t) { return t->pipe == pipe; });
        // With no read waiting, the data stays queued for the next one.
        if (reader == attachment.inFlight.end())
            return;
        Transfer& read = **reader;
        const std::vector<uint8_t>& chunk = queue.chunks.front();
        const std::size_t count = std::min(read.in.size(), chunk.size() - queue.consumed);
        if (count > 0)
            std::memcpy(read.in.data(), chunk.data() + queue.consumed, count);
        queue.consumed += count;
        // An empty chunk is popped at once and completes one read with zero bytes.
        if (queue.consumed == chunk.size()) {
            queue.chunks.pop_front();
            queue.consumed = 0;
        }
        CompleteLocked(attachment, read, {static_cast<uint32_t>(count), 0});
    }
}

void CBusState::BroadcastLocked(Broadcast broadcast)
{
    // Delivered under the lock to every registered window.
    for (CQueuedMessageWindow* window : windows)
        window->Deliver(broadcast);
}

int32_t CBusState::TakeFaultLocked(Port& port, SimFault where, uint8_t pipe)
{
    // Spent faults stay in the vector and are skipped. A call with the default pipe matches only
    // faults stored with kAnyPipe, so port-level checks ignore pipe-specific faults.
    for (Fault& fault : port.faults) {
        if (fault.where == where && fault.remaining > 0 &&
            (fault.pipe == kAnyPipe || fault.pipe == pipe)) {
            --fault.remaining;
            return fault.systemError;
        }
    }
    return 0;
}

int32_t CBusState::TakeFailureLocked(std::vector<CountedFailure>& failures,
                                     const std::string& interfaceClass)
{
    for (CountedFailure& failure : failures) {
        // Exact string match; callers upper-case enumeration classes beforehand.
        if (failure.remaining > 0 && failure.interfaceClass == interfaceClass) {
            --failure.remaining;
            return failure.systemError;
        }
    }
    return 0;
}

}  // namespace Mirlo::USB::Platform::SimDetail
