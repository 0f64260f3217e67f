#pragma once

#include "app/Application.h"

class CImageTransferFrame;

// The updater's application: shows its one window. The toolkit owns and destroys the window; the
// event loop ends when it is gone.
class CImageTransferApp : public Mirlo::CApplication {
public:
    CImageTransferApp();

    bool OnInit() override;

    // The update engine's notice that it has verified a successful update.
    void OnUpdateDone();

private:
    CImageTransferFrame* m_frame = nullptr;
};
