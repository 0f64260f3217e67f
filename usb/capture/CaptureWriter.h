#pragma once

#include "usb/pcap/UsbPcapHeader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Mirlo::USB::Capture {

// A capture file that the session's USB records go into, in pcapng with the USB link type. Records
// are put into a buffer made once, and a thread of its own writes the buffer out, so that
// recording a block costs a copy and no allocation, and a slow disk never holds up a transfer.
//
// A capture that cannot be written never stops what it records: the records are lost and the
// first trouble is kept for whoever asks (TakeTrouble). Times come from a monotonic clock and
// count from the capture's start; the file holds nothing about the computer or its user.
class CCaptureWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Room for this many bytes of records waiting to be written, twice over: one buffer fills
    // while the other is written.
    static constexpr std::size_t kBufferSize = 8 * 1024 * 1024;
    // A record's data beyond this is cut; the record keeps its original length.
    static constexpr std::size_t kLongestData = 1024 * 1024;

    // Creates the file, replacing one of that name.
    explicit CCaptureWriter(std::filesystem::path file);
    // Writes what is left and closes the file.
    ~CCaptureWriter();

    CCaptureWriter(const CCaptureWriter&) = delete;
    CCaptureWriter& operator=(const CCaptureWriter&) = delete;

    const std::filesystem::path& GetFile() const { return m_file; }

    // Any thread. A fresh request id, which a request and its completion share.
    uint64_t NextRequestId() { return m_nextRequestId.fetch_add(1) + 1; }

    // Any thread. One record: the pseudo-header, whose data length names the whole transfer, and
    // the data, of which up to kLongestData is kept.
    void Record(const Pcap::UsbPcapHeader& header, std::span<const uint8_t> data);
    // Any thread. A note that goes with the next record (a device that came or went).
    void Note(std::string_view text);

    // Any thread. What went wrong with the capture, once: empty when nothing did, or when it was
    // told before.
    std::string TakeTrouble();

private:
    void Run();
    // Under the lock: keeps the first trouble only.
    void Trouble(std::string text);
    bool Append(const Pcap::UsbPcapHeader& header, std::span<const uint8_t> data,
                std::unique_lock<std::mutex>& lock);

    struct CloseFile {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    const std::filesystem::path m_file;
    const Clock::time_point m_start;
    std::atomic<uint64_t> m_nextRequestId{0};

    std::mutex m_mutex;
    std::condition_variable m_filled;   // the filling buffer has enough to write, or the end came
    std::condition_variable m_emptied;  // the writer took the filling buffer
    std::vector<uint8_t> m_filling;
    std::size_t m_fillingUsed = 0;
    std::string m_notes;  // for the next record
    std::string m_trouble;
    bool m_troubleTold = false;
    bool m_failed = false;  // records go nowhere
    bool m_stopping = false;

    // The writer thread's own.
    std::vector<uint8_t> m_writing;
    std::unique_ptr<std::FILE, CloseFile> m_stream;
    std::thread m_thread;
};

}  // namespace Mirlo::USB::Capture
