#include "app/ImageTransferApp.h"

#include "app/Identity.h"
#include "app/ImageTransferFrame.h"

namespace {

wxString Title()
{
    return wxString::Format(kTitleFormat, kModelName);
}

} // namespace

CImageTransferApp::CImageTransferApp() : Mirlo::CApplication(Title(), kReleaseNumber, kBuildNumber, 0)
{
}

bool CImageTransferApp::OnInit()
{
    Mirlo::CApplication::OnInit();

    m_frame = new CImageTransferFrame(Title(), wxDefaultPosition, wxDefaultSize);
    SetTopWindow(m_frame);
    m_frame->Show();
    m_frame->Raise();
    return true;
}

void CImageTransferApp::OnUpdateDone()
{
    m_frame->OnUpdateDone();
}
