#include "usb/platform/GuiThreadWake.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Mirlo::USB::Platform {

// A pipe that the toolkit's event loop watches: a ring writes a byte into it, and the loop calls
// back on its own thread when the byte can be read.
class CGuiThreadWake::CImpl final : public wxEventLoopSourceHandler {
public:
    explicit CImpl(std::function<void()> onWake) : m_onWake(std::move(onWake))
    {
        if (pipe(m_pipe) != 0) {
            m_createError = errno;
            return;
        }
        for (const int end : m_pipe) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
        m_source.reset(wxEventLoopBase::AddSourceForFD(m_pipe[0], this, wxEVENT_SOURCE_INPUT));
    }

    ~CImpl() override
    {
        m_source.reset();
        if (m_createError == 0) {
            close(m_pipe[0]);
            close(m_pipe[1]);
        }
    }

    CImpl(const CImpl&) = delete;
    CImpl& operator=(const CImpl&) = delete;

    int32_t Ring()
    {
        if (m_createError != 0)
            return m_createError;
        if (m_rung.exchange(true))
            return 0;
        const char byte = 0;
        while (write(m_pipe[1], &byte, 1) < 0) {
            if (errno != EINTR) {
                m_rung = false;
                return errno;
            }
        }
        return 0;
    }

    void OnReadWaiting() override
    {
        // Emptied before the flag clears: a ring after that writes again, and a ring before it
        // found the flag set and wrote nothing, its news already queued for the call below. The
        // flag lets one byte at a time into the pipe, so one read empties it.
        char bytes[16];
        while (read(m_pipe[0], bytes, sizeof bytes) < 0 && errno == EINTR) {
        }
        m_rung = false;
        m_onWake();  // last: it may destroy this object
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    std::function<void()> m_onWake;
    int m_pipe[2] = {-1, -1};
    int32_t m_createError = 0;
    std::atomic<bool> m_rung{false};
    std::unique_ptr<wxEventLoopSource> m_source;
};

CGuiThreadWake::CGuiThreadWake(std::function<void()> onWake)
    : m_impl(std::make_unique<CImpl>(std::move(onWake)))
{
}

CGuiThreadWake::~CGuiThreadWake() = default;

int32_t CGuiThreadWake::Ring()
{
    return m_impl->Ring();
}

}  // namespace Mirlo::USB::Platform
