/*
 * Body codecs for a text request and a progress request. Both always use plain 8-bit fields and
 * ignore the form flag.
 */
#include "protocol/ui/DisplayMessages.h"

#include <algorithm>

namespace Kesta::Protocol::UI {

void CReqText::SetText(std::string_view text)
{
    // Longer text is cut to kMaxSentLength; m_text needs one more byte for the terminator.
    m_length = static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxSentLength));
    std::copy_n(text.data(), m_length, m_text.data());
    m_text[m_length] = '\0';
}

void CReqText::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU8(opaque1);
    stream.WriteU8(opaque2);
    stream.WriteU8(opaque3);
    stream.WriteU32(m_length);
    for (uint32_t i = 0; i < m_length; ++i)
        stream.WriteU8(static_cast<uint8_t>(m_text[i]));
}

void CReqText::ReadBody(CBitStreamI& stream, bool)
{
    opaque1 = stream.ReadU8();
    opaque2 = stream.ReadU8();
    opaque3 = stream.ReadU8();
    const uint32_t received = stream.ReadU32();
    // The stored text is capped; the surplus is still consumed below.
    m_length = std::min(received, kMaxKeptLength);
    for (uint32_t i = 0; i < m_length; ++i)
        m_text[i] = static_cast<char>(stream.ReadU8());
    m_text[m_length] = '\0';
    // Keeps the stream past the whole string: if the received length exceeds the cap by 10, ten
    // bytes are skipped.
    stream.Skip(uint64_t{received - m_length} * 8);
}

void CReqProgress::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU8(opaque1);
    stream.WriteU8(flag);
    stream.WriteU8(opaque3);
    stream.WriteU8(percent);
}

void CReqProgress::ReadBody(CBitStreamI& stream, bool)
{
    opaque1 = stream.ReadU8();
    flag = stream.ReadU8();
    opaque3 = stream.ReadU8();
    percent = stream.ReadU8();
}

}  // namespace Kesta::Protocol::UI
