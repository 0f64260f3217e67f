#include "app/demo/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

bool SaveScreenshot(const wxWindow& window, const wxString& path)
{
    const wxRect area = window.GetScreenRect();
    wxBitmap shot(area.GetSize());
    {
        wxScreenDC screen;
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    return shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}
