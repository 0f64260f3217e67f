#pragma once

#include "update/UpdateDoneSink.h"

#include <wx/app.h>

#include <memory>

namespace Mirlo::Test {

// Stands in for the application object while it lives: the toolkit's application pointer points
// at a console application, and this counts the update engine's notices. Make it before anything
// that queues events and let it go after them: the toolkit keeps its queue of pending handlers per
// application.
class CUpdateDoneApp : public IUpdateDoneSink {
public:
    CUpdateDoneApp() : m_previous(wxApp::GetInstance()), m_app(std::make_unique<wxAppConsole>())
    {
        wxApp::SetInstance(m_app.get());
    }
    // The toolkit's application goes back to the one before, after the stand-in's own teardown
    // has let go of the pointer.
    ~CUpdateDoneApp()
    {
        m_app.reset();
        wxApp::SetInstance(m_previous);
    }

    CUpdateDoneApp(const CUpdateDoneApp&) = delete;
    CUpdateDoneApp& operator=(const CUpdateDoneApp&) = delete;

    void OnUpdateDone() override { ++m_updatesDone; }
    int UpdatesDone() const { return m_updatesDone; }

private:
    wxAppConsole* m_previous;
    std::unique_ptr<wxAppConsole> m_app;
    int m_updatesDone = 0;
};

}  // namespace Mirlo::Test
