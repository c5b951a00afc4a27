#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "app/error_handler.h"
#include "app/sample_mirel.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "db/platform.h"
#include "toolkit/clipboard.h"

// No command line: the settings come from the environment.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("mirel-calendar");
    app.setDesktopFileName("mirel-calendar");  // ties the windows to the installed entry
    // Dates are shown and entered as MM/DD/YYYY throughout (Date::toText).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    Settings settings;
    try {
        settings = Settings::FromEnvironment();
    } catch (const BadSetting& e) {
        std::fprintf(stderr, "mirel-calendar: %s\n", e.what());
        return EXIT_FAILURE;
    }

    const char* shot = std::getenv("MIREL_SCREENSHOT");
    const QString shotFile = shot ? QString::fromLocal8Bit(shot) : QString();
    if (!shotFile.isEmpty()) ShootModals(shotFile);

    // The library's clipboard calls reach the toolkit's clipboard.
    brovan::SETCLIPBOARDHOOK(SetClipboardText);

    // Before the connection opens, so its failure reaches the error dialog too.
    InstallErrorHandler({});

    SampleMirel program(settings);
    program.Build();
    program.Show();
    if (!shotFile.isEmpty()) ShootWindow(program.oWnd.get(), shotFile);
    return program.oWnd->Run();
}
