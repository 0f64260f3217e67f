/*
 * Collects pcapng records into one of two equal buffers under a mutex while a writer thread swaps
 * the buffers and writes the full one without holding the lock. m_filled wakes the writer when a
 * quarter of a buffer is used or at stop, and m_emptied wakes callers that are waiting for room
 * after each swap. A file that cannot be created or written sets m_failed. After that, records are
 * dropped and the first trouble is kept for TakeTrouble.
 */
#include "usb/capture/CaptureWriter.h"

#include "usb/pcap/PcapngBlocks.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Mirlo::USB::Capture {

namespace {

// The writer wakes for a quarter of a buffer, or after this long for whatever there is, so that
// a capture on the disk is never far behind the session.
constexpr std::size_t kWriteAt = CCaptureWriter::kBufferSize / 4;
constexpr std::chrono::milliseconds kWriteEvery{200};
// How long a record waits for room before it is lost: the disk has fallen that far behind.
constexpr std::chrono::seconds kLongestWaitForRoom{1};

}  // namespace

CCaptureWriter::CCaptureWriter(std::filesystem::path file)
    : m_file(std::move(file))
    , m_start(Clock::now())
    , m_filling(kBufferSize)
    , m_writing(kBufferSize)
    , m_stream(std::fopen(m_file.string().c_str(), "wb"))
{
    // Without a file no thread starts, so the destructor joins nothing and every record returns at
    // once.
    if (!m_stream) {
        m_trouble = "the capture file could not be created";
        m_failed = true;
        return;
    }
    // The file's opening blocks lead the first buffer, so the first swap writes them before any
    // record.
    m_fillingUsed = Pcap::EncodeFileStart(m_filling);
    m_thread = std::thread([this] { Run(); });
}

CCaptureWriter::~CCaptureWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the writer's wait cannot miss it; the writer's last pass then
        // writes whatever is filled.
        m_stopping = true;
    }
    m_filled.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CCaptureWriter::Record(const Pcap::UsbPcapHeader& header, std::span<const uint8_t> data)
{
    std::unique_lock lock(m_mutex);
    if (m_failed)
        return;
    if (!Append(header, data, lock))
        Trouble("the capture fell behind the session, and records were lost");
}

bool CCaptureWriter::Append(const Pcap::UsbPcapHeader& header, std::span<const uint8_t> data,
                            std::unique_lock<std::mutex>& lock)
{
    std::array<uint8_t, Pcap::kControlHeaderLength> headerBytes{};
    Pcap::EncodeHeader(header, headerBytes);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
    // The original length counts all the data: 3 MiB of data keeps 1 MiB but still reports the
    // header plus 3 MiB.
    const Pcap::PacketBlock block{static_cast<uint64_t>(micros),
                                  std::span(headerBytes).first(header.Length()),
                                  data.first(std::min(data.size(), kLongestData)),
                                  static_cast<uint32_t>(header.Length() + data.size()), m_notes};
    const std::size_t size = block.Size();
    const auto roomy = [this, size] {
        return m_filling.size() - m_fillingUsed >= size || m_failed;
    };
    // With no room, the writer is woken to swap and the caller waits up to a second; m_failed also
    // ends the wait.
    if (!roomy()) {
        m_filled.notify_one();
        m_emptied.wait_for(lock, kLongestWaitForRoom, roomy);
        if (!roomy())
            return false;
    }
    if (m_failed)
        return true;
    m_fillingUsed +=
        Pcap::EncodePacketBlock(block, std::span(m_filling).subspan(m_fillingUsed, size));
    // Notes go with this one record only; a record lost for lack of room leaves them for the next
    // one.
    m_notes.clear();
    if (m_fillingUsed >= kWriteAt)
        m_filled.notify_one();
    return true;
}

void CCaptureWriter::Note(std::string_view text)
{
    const std::lock_guard lock(m_mutex);
    if (!m_notes.empty())
        m_notes += '\n';
    m_notes += text;
}

std::string CCaptureWriter::TakeTrouble()
{
    const std::lock_guard lock(m_mutex);
    if (m_troubleTold || m_trouble.empty())
        return {};
    m_troubleTold = true;
    return m_trouble;
}

void CCaptureWriter::Trouble(std::string text)
{
    if (m_trouble.empty())
        m_trouble = std::move(text);
}

void CCaptureWriter::Run()
{
    bool last = false;
    while (!last) {
        std::size_t size = 0;
        {
            std::unique_lock lock(m_mutex);
            // Wakes at 2 MiB filled (a quarter of 8 MiB), at stop, or after 200 ms.
            m_filled.wait_for(lock, kWriteEvery,
                              [this] { return m_stopping || m_fillingUsed >= kWriteAt; });
            last = m_stopping;
            std::swap(m_filling, m_writing);
            size = std::exchange(m_fillingUsed, 0);
        }
        m_emptied.notify_all();
        if (size == 0)
            continue;
        if (std::fwrite(m_writing.data(), 1, size, m_stream.get()) != size ||
            std::fflush(m_stream.get()) != 0) {
            {
                const std::lock_guard lock(m_mutex);
                Trouble("the capture file could not be written");
                m_failed = true;
            }
            m_emptied.notify_all();
            last = true;
        }
    }
}

}  // namespace Mirlo::USB::Capture
