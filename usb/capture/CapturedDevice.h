#pragma once

#include "usb/pcap/UsbPcapHeader.h"
#include "usb/platform/InterfaceHandle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Mirlo::USB::Capture {

class CCaptureWriter;

// One opened device as its records name it: its number in the capture, and the kind of each of
// its pipes. The handle and the transfer records of the device share it, and it keeps the capture
// alive for a record that outlives the handle.
//
// Every transfer makes a request record and a completion record with the same request id. A
// control transfer goes as the system's USB stack shows it: the setup stage, the data stage of an
// OUT transfer, and the completion with the data of an IN transfer.
class CCapturedDevice {
public:
    CCapturedDevice(std::shared_ptr<CCaptureWriter> writer, uint16_t number);

    // The kinds of the pipes, from the device's answer to the query.
    void LearnPipes(const std::vector<Platform::PipeInfo>& pipes);

    // A bulk or interrupt transfer: its start, with the data of an OUT transfer; returns its id.
    uint64_t PipeRequest(uint8_t pipeId, std::span<const uint8_t> data);
    // Its end; an IN transfer received as many bytes of the buffer as the result counts.
    void PipeCompletion(uint64_t requestId, uint8_t pipeId, const Platform::TransferResult& result,
                        std::span<const uint8_t> buffer);

    // A control transfer on the default pipe: its start (the data to send of an OUT transfer);
    // returns its id.
    uint64_t ControlRequest(const Platform::SetupPacket& setup, std::span<const uint8_t> data);
    // Its end; the device answered an IN transfer into the buffer, as PipeCompletion.
    void ControlCompletion(uint64_t requestId, const Platform::SetupPacket& setup,
                           const Platform::TransferResult& result, std::span<const uint8_t> buffer);

private:
    Pcap::UsbPcapHeader PipeHeader(uint64_t requestId, uint8_t pipeId) const;
    Pcap::UsbPcapHeader ControlHeader(uint64_t requestId, const Platform::SetupPacket& setup) const;

    const std::shared_ptr<CCaptureWriter> m_writer;
    const uint16_t m_number;
    // By endpoint number, OUT then IN: the pipe's kind; a pipe not yet learnt counts as bulk.
    std::array<std::atomic<Pcap::TransferKind>, 32> m_kinds;
};

}  // namespace Mirlo::USB::Capture
