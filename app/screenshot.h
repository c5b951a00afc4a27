#pragma once

#include <QString>

class QWidget;

// For the headless run: once oWindow is shown and painted, writes a picture
// of it to cFile and ends the message loop. A modal box that opens meanwhile
// (the error dialog, say) is pictured instead and answered.
void ScheduleScreenshot(QWidget* oWindow, const QString& cFile);
