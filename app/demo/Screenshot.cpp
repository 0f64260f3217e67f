#include "app/demo/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

bool SaveScreenshot(wxWindow& window, const wxString& path)
{
    // The client area: what is around it is the window manager's, if there is one.
    const wxSize size = window.GetClientSize();
    // Without an alpha channel: Windows leaves the copy's alpha at zero where nothing blended,
    // and the picture would come out transparent.
    wxBitmap shot(size, 24);
    {
        wxClientDC source(&window);
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}
