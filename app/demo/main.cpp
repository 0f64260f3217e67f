#include "app/demo/DemoApp.h"
#include "app/demo/DemoOptions.h"

#include <wx/init.h>
#include <wx/translation.h>

#include <iostream>
#include <memory>
#include <span>

// The demo reads its own options; the toolkit's entry then runs the application as the product's
// entry does.
int main(int argc, char** argv)
{
    const char* const* arguments = argv;
    const DemoCommandLine line =
        ParseDemoCommandLine(std::span(arguments + 1, static_cast<size_t>(argc - 1)));
    if (line.helpWanted) {
        std::cout << DemoUsage(argv[0]);
        return 0;
    }
    if (!line.error.empty()) {
        std::cerr << argv[0] << ": " << line.error << "\n\n" << DemoUsage(argv[0]);
        return 2;
    }
    auto app = std::make_unique<CDemoApp>(line.options);
    if (!line.options.packageFile.empty() && !app->UsePackageFile(line.options.packageFile))
        return 1;
#ifdef LUMARO_CATALOG_FOLDER
    // The catalogs as the build made them, wherever the demo runs from.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(LUMARO_CATALOG_FOLDER);
#endif
    wxApp::SetInstance(app.release());
    int toolkitArgc = 1;
    return wxEntry(toolkitArgc, argv);
}
