#pragma once

#include <QString>

class QWidget;

// The error box of the global error handler: the message and one button,
// "Quit". Returns when the user has answered (or closed it).
void ShowErrorDialog(const QString& cMessage, const QString& cLogFile, QWidget* parent = nullptr);
