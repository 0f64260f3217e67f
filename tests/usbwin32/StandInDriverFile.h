#pragma once

#include "usb/platform/CompletionQueue.h"
#include "usb/platform/DriverDevice.h"
#include "usb/platform/EventObject.h"

#include <windows.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Mirlo::Test {

// A file of a device of the older drivers as the stand-in gives it out. The product gets one end
// of a named pipe in message mode: its reads, writes, cancels and completion port are the
// system's own. The stand-in carries the pipe's other end to and from the simulated device's data
// channel, a message per frame, and answers the product's requests with the simulated driver's
// answers. An event that the product gives the driver is relayed: the simulated driver signals an
// event of the stand-in, which sets the product's.
class CStandInDriverFile {
public:
    // The product's end, opened with the flags it asked for (overlapped or not); none, with the
    // system's error as the calling thread's last error, when the pipe cannot be made.
    static std::unique_ptr<CStandInDriverFile>
    Open(std::unique_ptr<USB::Platform::IDriverHandle> device, DWORD flags);
    // Closes the product's end, ends the carrying and lets the simulated device go.
    ~CStandInDriverFile();

    CStandInDriverFile(const CStandInDriverFile&) = delete;
    CStandInDriverFile& operator=(const CStandInDriverFile&) = delete;

    HANDLE File() const { return m_product; }

    // DeviceIoControl on the product's end.
    BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* bytes);

private:
    CStandInDriverFile(std::unique_ptr<USB::Platform::IDriverHandle> device, HANDLE carrier,
                       HANDLE product);

    void CarryToProduct();  // the device's frames into the pipe
    void CarryToDevice();   // the pipe's messages to the device
    // The stand-in's event that the driver is given in place of the product's.
    USB::Platform::CEventObject& RelayFor(HANDLE productEvent);

    struct Relay {
        USB::Platform::CEventObject driverEvent{USB::Platform::CEventObject::ResetMode::Auto};
        std::thread thread;
    };

    std::unique_ptr<USB::Platform::IDriverHandle> m_device;
    const HANDLE m_carrier;  // the pipe's end that the stand-in carries
    const HANDLE m_product;
    USB::Platform::CCompletionQueue m_completions;  // of the device's transfers
    std::unique_ptr<USB::Platform::IFileTransfer> m_read;
    std::unique_ptr<USB::Platform::IFileTransfer> m_write;
    USB::Platform::CEventObject m_stop{USB::Platform::CEventObject::ResetMode::Manual};

    std::mutex m_lock;
    std::condition_variable m_written;
    std::optional<USB::Platform::TransferResult> m_writeResult;  // of the write in flight
    bool m_stopping = false;
    std::map<HANDLE, std::unique_ptr<Relay>> m_relays;  // by the product's event

    std::thread m_toProduct;
    std::thread m_toDevice;
};

}  // namespace Mirlo::Test
