// The diagnostics' copy for the debugger, as a debug monitor receives it from the system.

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "drivertools/DriverTools.h"
#include "drivertools/inffolder/InfFolder.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using namespace DriverTools;

// A debug monitor: while no debugger is attached, the system hands each text of the debugger
// output to the monitor through a shared buffer (the writer's process id, then the text) that
// two events guard. Another monitor of the same session would see the same objects, so the
// tests run one at a time.
class CDebugMonitor {
public:
    static constexpr DWORD kBufferSize = 4096;

    CDebugMonitor()
        : m_mutex(CreateMutexW(nullptr, FALSE, L"DBWinMutex"))
        , m_bufferReady(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY"))
        , m_dataReady(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY"))
        , m_mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       kBufferSize, L"DBWIN_BUFFER"))
        , m_view(m_mapping != nullptr ? MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0) : nullptr)
    {
    }
    ~CDebugMonitor()
    {
        if (m_view != nullptr) {
            UnmapViewOfFile(m_view);
        }
        for (const HANDLE handle : {m_mapping, m_dataReady, m_bufferReady, m_mutex}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
    CDebugMonitor(const CDebugMonitor&) = delete;
    CDebugMonitor& operator=(const CDebugMonitor&) = delete;

    bool Listening() const
    {
        return m_mutex != nullptr && m_bufferReady != nullptr && m_dataReady != nullptr &&
               m_view != nullptr;
    }

    // The text that write puts out, if it reaches the monitor. One text only: the writer waits
    // for the buffer to be free again before a second.
    std::optional<std::string> Receive(const std::function<void()>& write)
    {
        SetEvent(m_bufferReady);
        write();
        if (WaitForSingleObject(m_dataReady, 5000) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        const auto* buffer = static_cast<const char*>(m_view);
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(buffer), GetCurrentProcessId());
        return std::string(buffer + sizeof(DWORD));
    }

private:
    HANDLE m_mutex;
    HANDLE m_bufferReady;
    HANDLE m_dataReady;
    HANDLE m_mapping;
    void* m_view;
};

TEST(CompareDriverDate, DiagnosticsGoToTheDebuggerOutput)
{
    CDebugMonitor monitor;
    ASSERT_TRUE(monitor.Listening());
    CTempInfFolder folder;
    std::string output;
    const std::optional<std::string> received = monitor.Receive([&] {
        output = StdoutOf([&] { CompareDriverDate("09/03/2024", CInfFolder(folder.Path())); });
    });
    EXPECT_EQ(output,
              "Installed version of tevorawinusb.inf: 01-01-1900, Packaged version: 03-09-2024\n");
    EXPECT_EQ(received, output);
}

}  // namespace
}  // namespace DriverToolsTest
