/*
 * Checks that a section tag holds only printable ASCII, space included.
 */
#include "package/BinSection.h"

#include <algorithm>

bool CBinSection::HasPrintableTag() const
{
    return std::all_of(tag.begin(), tag.end(), [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}
