/*
 * Sets the toolkit's vendor and application names and registers the image decoders and
 * layout-resource handlers at start-up; the release, build and flags are stored here but not read.
 */
#include "app/Application.h"

#include "app/Identity.h"

#include <wx/image.h>
#include <wx/xrc/xmlres.h>

namespace Mirlo {

CApplication::CApplication(const wxString& name, int release, int build, int flags)
    : m_name(name)
    , m_release(release)
    , m_build(build)
    , m_flags(flags)
{
}

bool CApplication::OnInit()
{
    SetVendorName(kVendorName);
    SetAppName(m_name);

    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);

    wxXmlResource::Get()->InitAllHandlers();
    return true;
}

}  // namespace Mirlo
