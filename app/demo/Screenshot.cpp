#include "app/demo/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

bool SaveScreenshot(wxWindow& window, const wxString& path)
{
    const wxSize size = window.GetSize();
    wxBitmap shot(size);
    {
        wxWindowDC source(&window);
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}
