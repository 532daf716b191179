// The entry point every screen and report benchmark shares: an offscreen application with the
// program's locale, fonts and test installation values, then Google Benchmark.
#pragma once

#include "app/qc_app.h"
#include "core/database/installation.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace qc::bench {

inline int runWithApplication(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installation::overrideForTesting(QStringLiteral("BeNcHsAlT"), QStringLiteral("bench-admin-pw"));
    installLocaleAndFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qc::bench
