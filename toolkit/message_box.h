#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// An information box titled "Information" with one OK button.
void MsgInfo(const QString& cText, QWidget* parent = nullptr);

// A question box titled "Select an option" with Yes and No; true for Yes.
// Closing it without an answer counts as No.
bool MsgYesNo(const QString& cText, QWidget* parent = nullptr);

// A question box titled "Select an option" with one button per entry of
// aButtons, in order; the index of the one pressed. Escape and the close box
// give the last one.
int MsgChoice(const QString& cText, const QStringList& aButtons, QWidget* parent = nullptr);
