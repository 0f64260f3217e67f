#pragma once

#include "fuzz/FrameInput.h"
#include "update/UpdateEngine.h"

namespace Fuzz {

struct FrameOutcome {
    CUpdateEngine::State engineState = CUpdateEngine::kIdle;
    int updatesDone = 0;
};

// Plays the input to the computer's side of the instrument's port, as during an update: the
// update engine (Ctrl) with SmallPackage() validated, the instrument connected, and beside the
// engine an image-transfer client (IT, of the input's version) that has started to send
// SmallPackage(), with its display client (UI) when the input says so. Every frame of the three
// protocols thus reaches a message reader, and a run of replies can walk the clients' states;
// Update starts an update of SmallPackage(), whose image-transfer client takes the IT slot.
FrameOutcome PlayFrames(const FrameInput& input);

}  // namespace Fuzz
