/*
 * Builds the table of the system's Setup API functions once, on the first call, in the struct's
 * field order, and returns it for the services to copy.
 */
#include "drivertools/windows/SetupApiFunctions.h"

namespace DriverTools {

const SetupApiFunctions& SystemSetupApi()
{
    static const SetupApiFunctions functions = {
        SetupGetInfFileListW,
        SetupOpenInfFileW,
        SetupGetInfInformationW,
        SetupQueryInfOriginalFileInformationW,
        SetupQueryInfVersionInformationW,
        SetupEnumInfSectionsW,
        SetupGetLineCountW,
        SetupGetLineByIndexW,
        SetupGetLineTextW,
        SetupCloseInfFile,
    };
    return functions;
}

}  // namespace DriverTools
