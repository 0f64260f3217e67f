#include <benchmark/benchmark.h>
#include <wx/init.h>

// The update benchmarks run the USB stack, whose timers and queued events need the toolkit's
// console application object; no display is involved.
int main(int argc, char** argv)
{
    const wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
