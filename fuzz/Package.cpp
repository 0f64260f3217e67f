// The readers of a firmware package: the container, the image of every entry that lies inside
// the package, and the update engine's validation of the package that it carries.

#include "fuzz/FuzzPort.h"
#include "fuzz/QuietWindow.h"
#include "package/BinFile.h"
#include "package/CabFile.h"
#include "update/UpdateEngine.h"

#include <wx/init.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's reply time-out is the toolkit's timer.
    static const wxInitializer toolkit;
    return toolkit.IsOk() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = static_cast<int>(std::min<size_t>(size, INT_MAX));
    const CCabFile package(data, length);
    if (package.IsValid()) {
        for (int entry = 0; entry < CCabFile::kEntryCount; ++entry) {
            const uint8_t* image = package.GetEntryData(entry);
            if (image == nullptr)
                continue;
            const CBinFile bin(image, static_cast<int>(package.GetSize(entry)));
            bin.IsValid();
            bin.GetCodeAddress();
        }
    }

    Fuzz::CFuzzPort port(false);
    Fuzz::CQuietWindow window;
    CUpdateEngine engine(window, port, window);
    engine.ValidatePackage(data, length);
    return 0;
}
