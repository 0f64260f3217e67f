#pragma once

#include "usb/pcap/PcapngReader.h"
#include "usb/platform/InterfaceHandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Mirlo::USB::Platform {

// What the device sent on an IN pipe, as the host received it.
struct ReplayIn {
    uint8_t pipeId = 0;
    std::vector<uint8_t> data;
};

// One control transfer as the capture holds it: the setup, the data sent, and the device's answer
// or its refusal.
struct ReplayControl {
    std::array<uint8_t, 8> setup{};
    bool stalled = false;
    std::vector<uint8_t> answer;
};

// One frame that the host wrote, and what the device did about it: the IN transfers that followed
// it until the host's next frame, then whether it left the bus (a reboot).
struct ReplayStep {
    std::size_t record = 0;  // the host frame's record in the capture, from 1 as analysers count
    uint8_t pipeId = 0;
    std::vector<uint8_t> frame;
    std::vector<ReplayIn> replies;
    bool leavesBus = false;
};

// One device's side of a capture, as a device can play it back: its pipes, its answers to control
// transfers in order, what it sent before the host's first frame, and one step per host frame.
// The device is the one that the capture's first bulk OUT transfer went to.
struct ReplayScript {
    std::vector<PipeInfo> pipes;
    std::vector<ReplayControl> controls;
    std::vector<ReplayIn> opening;
    std::vector<ReplayStep> steps;
    std::string error;  // not empty: the capture cannot be played
};

ReplayScript MakeReplayScript(const Pcap::CaptureContents& capture);

}  // namespace Mirlo::USB::Platform
