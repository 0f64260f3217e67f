/*
 * Bridges a message-mode named pipe to a simulated driver device, so the product does its I/O on a
 * real system handle. Open makes the pipe and the product's end, and the constructor starts two
 * carrier threads. CarryToProduct drains the device's completion queue: it forwards read frames
 * into the pipe and hands each write's result to CarryToDevice through m_writeResult under m_lock.
 * CarryToDevice turns each pipe message into one device write and waits for that result. IoControl
 * forwards requests, swapping any event the product registers for a relayed one, and the
 * destructor stops and joins every thread before releasing the device.
 */
#include "tests/usbwin32/StandInDriverFile.h"

#include "tests/usbwin32/StandInErrors.h"
#include "tests/usbwin32/StandInFile.h"
#include "usb/ids/DriverCodes.h"
#include "usb/platform/win32/EventHandle.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace Mirlo::Test {

namespace {

using namespace StandIn;
using USB::Platform::TransferResult;
namespace Codes = USB::Ids::DriverCodes;

// Room for the largest frame either way, so that a message always arrives whole.
constexpr DWORD kMessageRoom = 64 * 1024;

std::wstring NewPipeName()
{
    // The process id and this counter make each name distinct across processes and across files of
    // one process; the counter is atomic so concurrent Opens get different numbers.
    static std::atomic<unsigned> made{0};
    return L"\\\\.\\pipe\\lumaro-standin-driver-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(made++);
}

// One overlapped transfer on the carrier's end, waited for: the bytes moved, or none when the
// pipe failed (the product closed its end, or the device went and the pipe was cut).
template <typename Call>
std::optional<DWORD> Carry(HANDLE carrier, const Call& call)
{
    USB::Platform::CEventObject done(USB::Platform::CEventObject::ResetMode::Manual);
    OVERLAPPED overlapped{};
    overlapped.hEvent = USB::Platform::SystemHandle(done);
    DWORD bytes = 0;
    if (!call(&overlapped) && GetLastError() != ERROR_IO_PENDING)
        return std::nullopt;
    if (!GetOverlappedResult(carrier, &overlapped, &bytes, TRUE))
        return std::nullopt;
    return bytes;
}

}  // namespace

std::unique_ptr<CStandInDriverFile>
CStandInDriverFile::Open(std::unique_ptr<USB::Platform::IDriverHandle> device, DWORD flags)
{
    const std::wstring name = NewPipeName();
    // One instance with FILE_FLAG_FIRST_PIPE_INSTANCE: if the name already exists, creation fails
    // instead of joining another pipe.
    const HANDLE carrier = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kMessageRoom, kMessageRoom, 0,
        nullptr);
    if (carrier == INVALID_HANDLE_VALUE)
        return nullptr;
    const HANDLE product =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | (flags & FILE_FLAG_OVERLAPPED), nullptr);
    // The client end opens in byte read mode; switching it to message mode keeps each frame whole
    // on the product's reads.
    DWORD messages = PIPE_READMODE_MESSAGE;
    if (product == INVALID_HANDLE_VALUE ||
        !SetNamedPipeHandleState(product, &messages, nullptr, nullptr)) {
        // The error is saved before CloseHandle can overwrite it, so the caller sees the failure
        // that ended Open.
        const DWORD error = GetLastError();
        if (product != INVALID_HANDLE_VALUE)
            CloseHandle(product);
        CloseHandle(carrier);
        SetLastError(error);
        return nullptr;
    }
    return std::unique_ptr<CStandInDriverFile>(
        new CStandInDriverFile(std::move(device), carrier, product));
}

CStandInDriverFile::CStandInDriverFile(std::unique_ptr<USB::Platform::IDriverHandle> device,
                                       HANDLE carrier, HANDLE product)
    : m_device(std::move(device))
    , m_carrier(carrier)
    , m_product(product)
    , m_read(m_device->CreateTransfer())
    , m_write(m_device->CreateTransfer())
{
    // Both transfers complete into m_completions, which is attached before the threads start, so
    // the first read's completion has a queue to land in.
    m_device->AttachTo(m_completions, 0);
    m_toProduct = std::thread([this] { CarryToProduct(); });
    m_toDevice = std::thread([this] { CarryToDevice(); });
}

CStandInDriverFile::~CStandInDriverFile()
{
    // The product closes its end once its transfers have ended, or once it has given up on one
    // that ignored its cancel; closing its end fails the carrier's transfers on the pipe.
    CloseHandle(m_product);
    {
        const std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_written.notify_all();
    m_stop.Set();
    m_device->CancelIo();
    m_completions.Wake();
    m_toProduct.join();
    m_toDevice.join();
    for (auto& [productEvent, relay] : m_relays)
        relay->thread.join();
    // Transfers go before the device that made them, and the carrier is closed last, after every
    // thread that used it has been joined.
    m_read.reset();
    m_write.reset();
    m_device.reset();
    CloseHandle(m_carrier);
}

void CStandInDriverFile::CarryToProduct()
{
    std::vector<uint8_t> frame(kMessageRoom);
    // reading is true only while a device read is outstanding; once it is false, read completions
    // are ignored but write completions are still served.
    bool reading = m_read->Read(frame) == 0;
    for (;;) {
        const std::optional<USB::Platform::Completion> completion = m_completions.Dequeue();
        if (!completion || completion->record == nullptr)
            return;
        // Only this thread drains the queue, so the write's outcome is passed to CarryToDevice
        // under the lock.
        if (completion->record == m_write->Record()) {
            {
                const std::lock_guard guard(m_lock);
                m_writeResult = completion->result;
            }
            m_written.notify_all();
            continue;
        }
        if (!reading || completion->record != m_read->Record())
            continue;
        const TransferResult read = completion->result;
        // A device that has gone cuts the pipe: the product's reads fail as they do when its
        // device is pulled.
        if (!read.Succeeded()) {
            // Disconnecting makes the product's pipe operations fail, and no further device read
            // is started.
            DisconnectNamedPipe(m_carrier);
            reading = false;
            continue;
        }
        // Forwards exactly the bytes read as one message, then starts the next read; a failed pipe
        // write or a refused read stops reading.
        reading =
            Carry(m_carrier,
                  [&](OVERLAPPED* overlapped) {
                      return WriteFile(m_carrier, frame.data(), read.bytes, nullptr, overlapped);
                  })
                .has_value() &&
            m_read->Read(frame) == 0;
    }
}

void CStandInDriverFile::CarryToDevice()
{
    std::vector<uint8_t> frame(kMessageRoom);
    for (;;) {
        // A pipe failure, because the product closed its end or the pipe was disconnected, ends
        // this thread.
        const std::optional<DWORD> got = Carry(m_carrier, [&](OVERLAPPED* overlapped) {
            return ReadFile(m_carrier, frame.data(), kMessageRoom, nullptr, overlapped);
        });
        if (!got)
            return;
        std::unique_lock guard(m_lock);
        // The lock is held from this reset through Write into the wait, so CarryToProduct cannot
        // store this write's result before the wait can see it; resetting first keeps the previous
        // result from ending the wait.
        m_writeResult.reset();
        // A device that has gone takes nothing: the frame is lost, as on the wire.
        if (m_write->Write({frame.data(), *got}) != 0)
            continue;
        // With one write transfer, only one frame is in flight at a time.
        m_written.wait(guard, [this] { return m_writeResult || m_stopping; });
        if (m_stopping)
            return;
    }
}

USB::Platform::CEventObject& CStandInDriverFile::RelayFor(HANDLE productEvent)
{
    const std::lock_guard guard(m_lock);
    // The first registration of a product event makes its relay and thread; later ones reuse them.
    std::unique_ptr<Relay>& relay = m_relays[productEvent];
    if (!relay) {
        relay = std::make_unique<Relay>();
        // The array is captured by copy. m_stop comes first, so a stop returns WAIT_OBJECT_0 and
        // ends the loop; only the relay event at index 1 sets the product's event, and a failed
        // wait also ends the thread.
        const HANDLE waits[] = {USB::Platform::SystemHandle(m_stop),
                                USB::Platform::SystemHandle(relay->driverEvent)};
        relay->thread = std::thread([waits, productEvent] {
            while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
                SetEvent(productEvent);
        });
    }
    return relay->driverEvent;
}

BOOL CStandInDriverFile::IoControl(DWORD code, const void* in, DWORD inSize, void* out,
                                   DWORD outSize, DWORD* bytes)
{
    // Mirrors DeviceIoControl's check: a null buffer is allowed only with a size of zero.
    if ((in == nullptr && inSize != 0) || (out == nullptr && outSize != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    TransferResult result;
    if (code == Codes::kRegisterEvent || code == Codes::kUnregisterEvent) {
        // The input is the product's event, by its system handle.
        HANDLE productEvent = nullptr;
        // The input must be exactly one HANDLE: 8 bytes in a 64-bit build, 4 in a 32-bit one.
        if (inSize != sizeof productEvent)
            return Fail(ERROR_INVALID_PARAMETER);
        std::memcpy(&productEvent, in, sizeof productEvent);
        result = m_device->IoControlWithEvent(code, RelayFor(productEvent));
    } else {
        result = m_device->IoControl(code, {static_cast<const uint8_t*>(in), inSize},
                                     {static_cast<uint8_t*>(out), outSize});
    }
    // The byte count is reported even when the request fails.
    if (bytes != nullptr)
        *bytes = result.bytes;
    if (!result.Succeeded())
        return Fail(WindowsError(result.systemError, Moment::Call));
    return TRUE;
}

}  // namespace Mirlo::Test
