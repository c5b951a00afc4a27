#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "app/sample_mirel.h"
#include "app/screenshot.h"
#include "app/settings.h"

// No command line: the settings come from the environment.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("mirel-calendar");
    // Dates are shown and entered as MM/DD/YYYY throughout (Date::toText).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    Settings settings;
    try {
        settings = Settings::FromEnvironment();
    } catch (const BadSetting& e) {
        std::fprintf(stderr, "mirel-calendar: %s\n", e.what());
        return EXIT_FAILURE;
    }

    SampleMirel program(settings);
    program.Build();
    program.Show();
    if (const char* shot = std::getenv("MIREL_SCREENSHOT"); shot && *shot) {
        ScheduleScreenshot(program.oWnd.get(), QString::fromLocal8Bit(shot));
    }
    return program.oWnd->Run();
}
