// Benchmark main: a Qt application first, so that Qt finds its SQL drivers,
// then Google Benchmark's own flags and runs. A core application, as a
// statement to a file has: the text metrics and the PDF writer read the
// font files themselves.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
