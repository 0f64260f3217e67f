#pragma once

#include "usb/USBCallbacks.h"
#include "usb/platform/USBServices.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Mirlo::Test {

// What the manager told its factory, in order. Any thread may report; read it through Take or
// the queries, which copy under the lock.
class CFactoryRecorder final : public USB::IFactoryCallback {
public:
    enum class Kind {
        Arrived,
        Removed,
        DeviceError,
        USBError
    };
    struct Report {
        Kind kind;
        uint8_t slot;
        USB::USBResult result;

        bool operator==(const Report&) const = default;
    };

    void OnDeviceArrived(uint8_t slot) override { Add({Kind::Arrived, slot, {}}); }
    void OnDeviceRemoved(uint8_t slot) override { Add({Kind::Removed, slot, {}}); }
    void OnDeviceError(uint8_t slot, USB::USBResult result) override
    {
        Add({Kind::DeviceError, slot, result});
    }
    void OnUSBError(USB::USBResult result) override { Add({Kind::USBError, 0xFF, result}); }

    // Everything reported since the last call.
    std::vector<Report> Take()
    {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_reports, {});
    }
    size_t Size() const
    {
        const std::lock_guard lock(m_lock);
        return m_reports.size();
    }
    size_t Count(Kind kind) const
    {
        const std::lock_guard lock(m_lock);
        return static_cast<size_t>(std::ranges::count(m_reports, kind, &Report::kind));
    }

private:
    void Add(const Report& report)
    {
        const std::lock_guard lock(m_lock);
        m_reports.push_back(report);
    }

    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
};

// What the manager told one open slot, from its worker and the GUI thread.
class CStreamRecorder final : public USB::IStreamCallback {
public:
    struct Written {
        USB::USBResult result;
        uint32_t bytes;
        uint64_t tag;
        int32_t sequence;

        bool operator==(const Written&) const = default;
    };

    void OnInterruptData(USB::USBResult result, const uint8_t* bytes, uint32_t count) override
    {
        const std::lock_guard lock(m_lock);
        interrupts.emplace_back(bytes, bytes + count);
        results.push_back(result);
    }
    void OnReadData(USB::USBResult result, const uint8_t* bytes, uint32_t count) override
    {
        const std::lock_guard lock(m_lock);
        frames.emplace_back(bytes, bytes + count);
        results.push_back(result);
    }
    void OnWriteDone(USB::USBResult result, uint32_t bytesWritten, uint64_t tag,
                     int32_t sequence) override
    {
        const std::lock_guard lock(m_lock);
        written.push_back({result, bytesWritten, tag, sequence});
    }
    void OnStreamError(USB::USBResult result) override
    {
        const std::lock_guard lock(m_lock);
        errors.push_back(result);
    }
    void OnStreamClosed() override
    {
        const std::lock_guard lock(m_lock);
        ++closed;
    }

    // Runs fn on the records under the lock.
    template <typename Fn>
    auto With(Fn fn)
    {
        const std::lock_guard lock(m_lock);
        return fn(*this);
    }

    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> interrupts;
    std::vector<USB::USBResult> results;  // of frames and interrupt data
    std::vector<Written> written;
    std::vector<USB::USBResult> errors;
    int closed = 0;

private:
    std::mutex m_lock;
};

// Services that pass every call on to other services: a test overrides what it changes.
class CServicesRelay : public USB::Platform::IUSBServices {
public:
    explicit CServicesRelay(USB::Platform::IUSBServices& services) : m_services(services) {}

    USB::Platform::InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override
    {
        return m_services.EnumerateInterfaces(interfaceClass);
    }
    USB::Platform::OpenResult OpenInterface(const std::string& path) override
    {
        return m_services.OpenInterface(path);
    }
    std::unique_ptr<USB::Platform::IMessageWindow>
    CreateMessageWindow(USB::Platform::IMessageSink& sink) override
    {
        return m_services.CreateMessageWindow(sink);
    }
    USB::Platform::DriverOpenResult OpenDriverDevice(const std::string& path,
                                                     USB::Platform::DriverAccess access) override
    {
        return m_services.OpenDriverDevice(path, access);
    }
    USB::Platform::CompletionQueueResult CreateCompletionQueue() override
    {
        return m_services.CreateCompletionQueue();
    }

private:
    USB::Platform::IUSBServices& m_services;
};

// The bus as the manager sees it, with a note of when each scan listed the instrument's class.
class CScanCounter final : public CServicesRelay {
public:
    using Clock = std::chrono::steady_clock;

    CScanCounter(USB::Platform::IUSBServices& services, std::string_view scannedClass)
        : CServicesRelay(services)
        , m_scannedClass(scannedClass)
    {
    }

    USB::Platform::InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override
    {
        if (interfaceClass == m_scannedClass)
            m_scans.push_back(Clock::now());
        return CServicesRelay::EnumerateInterfaces(interfaceClass);
    }
    USB::Platform::CompletionQueueResult CreateCompletionQueue() override
    {
        USB::Platform::CompletionQueueResult made = CServicesRelay::CreateCompletionQueue();
        m_completions = made.queue.get();
        return made;
    }

    // The manager's completion queue, for completions that no transfer of its own made.
    USB::Platform::ICompletionQueue* Completions() const { return m_completions; }

    // GUI thread only, as the scans.
    const std::vector<Clock::time_point>& Scans() const { return m_scans; }

private:
    std::string_view m_scannedClass;
    std::vector<Clock::time_point> m_scans;
    USB::Platform::ICompletionQueue* m_completions = nullptr;
};

}  // namespace Mirlo::Test
