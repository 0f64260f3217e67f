#pragma once

#include "protocol/port/BitStream.h"
#include "protocol/port/PortError.h"

namespace Kesta::Port {

// The step that every endpoint's Dispatch takes once it knows a frame's message: construct the
// message on the stack, let it read itself, hand it to the endpoint's handler slot.
//
// A message that its frame could not carry whole never reaches the handler: a body that ended
// early, or content that the message itself found out of step (it then marks the stream
// overrun). The endpoint hears of it through its own OnError as a "Buffer size error", like a
// frame whose length field is wrong, so that its client fails at once with its usual error text
// instead of waiting out its reply time-out.
template <typename Endpoint, typename Message>
void DispatchMessage(Endpoint& endpoint, void (Endpoint::*handler)(const Message&),
                     CBitStreamI& stream)
{
    Message message(endpoint);
    message.Read(stream);
    if (stream.HasOverrun()) {
        endpoint.OnError(PortError{kPortBufferSizeError, 0});
        return;
    }
    (endpoint.*handler)(message);
}

}  // namespace Kesta::Port
