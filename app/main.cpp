#include "app/ImageTransferApp.h"

// The toolkit's entry creates the application and runs it; the command line is handed on unread.
wxIMPLEMENT_APP(CImageTransferApp);
