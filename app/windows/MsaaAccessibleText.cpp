#include "app/AccessibleText.h"

#include <wx/access.h>
#include <wx/window.h>

// Each named control gets an accessibility object of the toolkit's that answers its name and
// description; everything else (role, state, value, location) it leaves to the system's own
// object for the native control.
namespace AccessibleText {

namespace {

class CNamedAccessible : public wxAccessible {
public:
    using wxAccessible::wxAccessible;

    wxString name;
    wxString description;

    wxAccStatus GetName(int childId, wxString* text) override
    {
        return Answer(childId, name, text);
    }
    wxAccStatus GetDescription(int childId, wxString* text) override
    {
        return Answer(childId, description, text);
    }

private:
    static wxAccStatus Answer(int childId, const wxString& what, wxString* text)
    {
        if (childId != wxACC_SELF || what.empty())
            return wxACC_NOT_IMPLEMENTED;
        *text = what;
        return wxACC_OK;
    }
};

CNamedAccessible& AccessibleOf(wxWindow& control)
{
    if (auto* named = dynamic_cast<CNamedAccessible*>(control.GetAccessible()))
        return *named;
    auto* named = new CNamedAccessible(&control);
    control.SetAccessible(named);  // the window owns it
    return *named;
}

}  // namespace

void SetName(wxWindow& control, const wxString& name)
{
    AccessibleOf(control).name = name;
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_NAMECHANGE, &control, wxOBJID_CLIENT, wxACC_SELF);
}

void SetDescription(wxWindow& control, const wxString& description)
{
    AccessibleOf(control).description = description;
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_DESCRIPTIONCHANGE, &control, wxOBJID_CLIENT,
                              wxACC_SELF);
}

// MSAA relates no controls: the description that the window gives the control carries the
// describing text itself.
void SetDescribedBy(wxWindow&, wxWindow&) {}

}  // namespace AccessibleText
