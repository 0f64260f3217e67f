#pragma once

#include <windows.h>

#include <setupapi.h>

namespace DriverTools {

// The Setup API's INF functions that CSetupApiInfServices calls. The product calls the system's
// own (SystemSetupApi()); a test puts a stand-in of its own in place of one of them for an
// answer that it cannot have the system give.
struct SetupApiFunctions {
    decltype(&SetupGetInfFileListW) getInfFileList;
    decltype(&SetupOpenInfFileW) openInfFile;
    decltype(&SetupGetInfInformationW) getInfInformation;
    decltype(&SetupQueryInfOriginalFileInformationW) queryInfOriginalFileInformation;
    decltype(&SetupQueryInfVersionInformationW) queryInfVersionInformation;
    decltype(&SetupEnumInfSectionsW) enumInfSections;
    decltype(&SetupGetLineCountW) getLineCount;
    decltype(&SetupGetLineByIndexW) getLineByIndex;
    decltype(&SetupGetLineTextW) getLineText;
    decltype(&SetupCloseInfFile) closeInfFile;
};

// The system's own functions.
const SetupApiFunctions& SystemSetupApi();

}  // namespace DriverTools
