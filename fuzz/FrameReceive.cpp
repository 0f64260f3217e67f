// The receive path of the instrument's frames: the port's length, CRC and protocol checks, the
// dispatch by protocol id, and the message readers of the Ctrl, IT and UI endpoints behind it in
// both body forms, with the update engine and the image-transfer and display clients that handle
// what the readers read (FramePlay.h, FrameInput.h).

#include "fuzz/FrameInput.h"
#include "fuzz/FramePlay.h"

#include <wx/init.h>
#include <wx/utils.h>

#include <cstddef>
#include <cstdint>

// The image-transfer client lets the instrument settle for 50 ms of real time after its last
// erase; the fuzzer has no time to spare for it.
void wxMilliSleep(unsigned long) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The clients' reply time-outs are the toolkit's timers.
    static const wxInitializer toolkit;
    return toolkit.IsOk() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::PlayFrames(Fuzz::FrameInput::Read({data, size}));
    return 0;
}
