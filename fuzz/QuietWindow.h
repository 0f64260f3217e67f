#pragma once

#include "update/ITFinish.h"
#include "update/Progress.h"
#include "update/UpdateDoneSink.h"

#include <cstdint>

namespace Fuzz {

// The window, the application object and the creator of an image-transfer client, as far as the
// update machinery sees them: they hear everything and keep only the count of verified updates.
class CQuietWindow final : public IProgress, public IUpdateDoneSink, public IITFinish {
public:
    void SetProgress(int) override {}
    void ShowMessage(const wxString&) override {}
    void SetStatusText(const wxString&) override {}
    void SetOSText(const wxString&) override {}
    void EnableUpdate(bool) override {}
    void SetInstrumentInfo(const wxString&) override {}

    void OnUpdateDone() override { ++updatesDone; }

    void ITProtocolFinished(bool) override {}
    void ITProtocolFinishedBoot(unsigned) override {}
    void GetInstrumentInfo(int& productId, uint16_t& bootVersion, uint16_t& bootBuild) override
    {
        productId = 0;
        bootVersion = 0;
        bootBuild = 0;
    }

    int updatesDone = 0;
};

}  // namespace Fuzz
