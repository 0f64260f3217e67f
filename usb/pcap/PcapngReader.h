#pragma once

#include "usb/pcap/UsbPcapHeader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Mirlo::USB::Pcap {

// One USB record of a capture: its pseudo-header and the transfer's data that follows it.
struct CapturedRecord {
    uint64_t timestamp = 0;  // in the interface's units
    UsbPcapHeader header;
    std::vector<uint8_t> data;
    std::string comment;  // the record's comments, one per line
};

struct CaptureContents {
    std::vector<CapturedRecord> records;
    // Not empty: where and why the file stopped making sense; the records before it are kept.
    std::string error;
};

// The USB records of a pcapng file, in file order, from every section and every interface of the
// USB link type; the records of other link types and blocks of other kinds are passed over. Every
// length is checked against the file and the block that holds it; a capture written in the other
// byte order is refused.
CaptureContents ReadCapture(std::span<const uint8_t> file);

}  // namespace Mirlo::USB::Pcap
