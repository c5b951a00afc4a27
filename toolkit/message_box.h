#pragma once

#include <QString>

class QWidget;

// An information box titled "Information" with one OK button.
void MsgInfo(const QString& cText, QWidget* parent = nullptr);

// A question box titled "Select an option" with Yes and No; true for Yes.
// Closing it without an answer counts as No.
bool MsgYesNo(const QString& cText, QWidget* parent = nullptr);
