#pragma once

#include <QString>
#include <optional>

class QWidget;

// The file chooser of the layer, modal over its parent; nothing when the user
// cancels. cFilter as "iCalendar files (*.ics)".
std::optional<QString> GetFileToOpen(QWidget* parent, const QString& cTitle,
                                     const QString& cFilter);
// Asks before replacing a file; cName is the name offered, cSuffix added when
// the user types none.
std::optional<QString> GetFileToSave(QWidget* parent, const QString& cTitle, const QString& cFilter,
                                     const QString& cName, const QString& cSuffix);
