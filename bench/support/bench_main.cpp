#include <QApplication>

#include <benchmark/benchmark.h>

// The one entry point of every benchmark program: the repositories and clients
// under measurement need a Qt application for their event loop and folders.
int main(int argc, char** argv)
{
    // A QApplication, so that screens can be measured too: offscreen unless
    // the caller names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KestroBench"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
