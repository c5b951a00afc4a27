#pragma once

#include <QString>

class QWidget;

// For the headless run. From now on every modal box (the error dialog, say)
// is pictured into cFile and answered, so nothing waits for a person.
void ShootModals(const QString& cFile);

// Once oWindow is shown and painted, writes a picture of it to cFile and
// ends the message loop.
void ShootWindow(QWidget* oWindow, const QString& cFile);
