#include "app/AccessibleText.h"

#include <gtk/gtk.h>
#include <wx/window.h>

// The toolkit has no accessibility objects of its own on GTK: the names go straight to the ATK
// object of the control's widget, which GTK hands on to the AT-SPI bus.
namespace AccessibleText {

namespace {

AtkObject* AccessibleOf(wxWindow& control)
{
    return gtk_widget_get_accessible(static_cast<GtkWidget*>(control.GetHandle()));
}

}  // namespace

void SetName(wxWindow& control, const wxString& name)
{
    atk_object_set_name(AccessibleOf(control), name.utf8_str());
}

void SetDescription(wxWindow& control, const wxString& description)
{
    // ATK tells the bus of the change itself.
    atk_object_set_description(AccessibleOf(control), description.utf8_str());
}

void SetDescribedBy(wxWindow& control, wxWindow& description)
{
    AtkObject* described = AccessibleOf(control);
    AtkObject* describing = AccessibleOf(description);
    atk_object_add_relationship(described, ATK_RELATION_DESCRIBED_BY, describing);
    atk_object_add_relationship(describing, ATK_RELATION_DESCRIPTION_FOR, described);
}

}  // namespace AccessibleText
