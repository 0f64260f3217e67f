#pragma once

#include "sim/bus/SimFault.h"
#include "usb/platform/InterfaceHandle.h"
#include "usb/platform/QueuedMessageWindow.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Mirlo::USB::Platform {

class CEventObject;
class ISimDevice;

// The simulated bus's shared state. One lock guards all of it; devices are called on the bus
// thread without the lock, so that they may call back into the bus.
namespace SimDetail {

// One asynchronous transfer record (see CSimTransfer): its completion sets the event, or is handed
// to whoever queues it (the completion queue of a device of the older drivers).
struct Transfer {
    using Notify = std::function<void(const TransferResult&)>;

    explicit Transfer(CEventObject& completion) : event(&completion) {}
    explicit Transfer(Notify completion) : notify(std::move(completion)) {}

    CEventObject* event = nullptr;
    Notify notify;  // called with the bus's lock held
    // Written under the bus's lock; read without it by GetResult once the transfer has completed.
    std::atomic<bool> inFlight{false};
    uint64_t generation = 0;  // tells a queued delivery whether it is still this transfer's
    uint8_t pipe = 0;
    std::span<uint8_t> in;         // a read's buffer
    std::span<const uint8_t> out;  // a write's data
    TransferResult result;
    // When the pipe's time limit ends the transfer in flight; none without a limit.
    std::optional<std::chrono::steady_clock::time_point> timeLimit;
    // A task that ends transfers at their time limit is queued for this record.
    bool timeLimitWatched = false;
    // Not 0: cancelling does not end the transfer; EndIgnoredCancels ends it with this error.
    int32_t ignoredCancelError = 0;
};

// What a device sent on one IN pipe and the host has not read yet.
struct InQueue {
    std::deque<std::vector<uint8_t>> chunks;
    std::size_t consumed = 0;  // of the first chunk
};

// One stay of a device on the bus: handles opened during it die with it.
struct Attachment {
    std::vector<PipeInfo> pipes;
    bool present = true;
    bool open = false;  // an interface handle of ours holds it
    std::map<uint8_t, InQueue> arrived;
    std::map<uint8_t, std::vector<uint8_t>> undelimited;  // OUT packets still waiting for their end
    std::set<uint8_t> terminatedPipes;                    // short-packet-terminate set
    std::map<uint8_t, std::chrono::milliseconds> timeLimits;  // by pipe; none: no time limit
    std::set<uint8_t> refusingPipes;  // OUT pipes on which the device takes no more packets
    std::vector<std::shared_ptr<Transfer>> inFlight;  // in start order
    // The events that a driver was given to signal (CSimLink::SignalEvent), by their token.
    std::map<uint64_t, CEventObject*> driverEvents;

    const PipeInfo* FindPipe(uint8_t id) const;
};

struct Fault {
    SimFault where;
    uint8_t pipe;
    int32_t systemError;
    uint32_t remaining;
};

struct Port {
    uint32_t number = 0;
    std::string interfaceClass;
    std::string path;
    std::shared_ptr<ISimDevice> device;
    std::vector<PipeInfo> pipes;
    std::shared_ptr<Attachment> attachment;  // null while off the bus
    bool plugged = true;
    bool heldElsewhere = false;
    std::vector<Fault> faults;
};

// A failure for every caller that matches, a given number of times.
struct CountedFailure {
    std::string interfaceClass;  // enumeration failures only
    int32_t systemError;
    uint32_t remaining;
};

class CBusState {
public:
    using Clock = std::chrono::steady_clock;

    CBusState();
    // Stops the bus thread; devices on the bus leave it.
    void Stop();

    // Runs fn on the bus thread (at once when called there) and waits. False, without running it,
    // when the bus has stopped. Call without the lock.
    bool RunOnBus(const std::function<void()>& fn);

    // --- with the lock held ---
    void PostLocked(std::chrono::milliseconds delay, std::function<void()> task);
    // As PostLocked, but the bus thread is not woken: the caller calls WakeBus once it has let go
    // of the lock, so that the bus thread does not wake only to wait for it.
    void QueueLocked(std::chrono::milliseconds delay, std::function<void()> task);
    void WakeBus() { changed.notify_all(); }
    void AttachLocked(Port& port);
    void DetachLocked(Port& port, bool announce = true);
    void CompleteLocked(Attachment& attachment, Transfer& transfer, TransferResult result);
    // Ends the transfers in flight on the pipe (any pipe: kAnyPipe) as cancelled, but those that
    // ignore cancel.
    void CancelLocked(Attachment& attachment, uint8_t pipe = kAnyPipe);
    // Hands what arrived on the pipe to the reads waiting there, oldest first.
    void ServeInLocked(Attachment& attachment, uint8_t pipe);
    void BroadcastLocked(Broadcast broadcast);
    // The error of the first matching fault (spending one of its times), or 0.
    static int32_t TakeFaultLocked(Port& port, SimFault where, uint8_t pipe = kAnyPipe);
    static int32_t TakeFailureLocked(std::vector<CountedFailure>& failures,
                                     const std::string& interfaceClass = {});

    std::mutex lock;
    std::condition_variable changed;  // transfers completed, tasks run, the bus stopped
    std::map<uint32_t, std::shared_ptr<Port>> ports;
    std::vector<CQueuedMessageWindow*> windows;
    std::vector<CountedFailure> enumerationFailures;
    std::vector<CountedFailure> postFailures;
    bool stopped = false;

private:
    void Run();

    std::multimap<Clock::time_point, std::function<void()>> m_tasks;  // equal times keep order
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

}  // namespace SimDetail
}  // namespace Mirlo::USB::Platform
