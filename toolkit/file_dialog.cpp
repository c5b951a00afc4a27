/*
 * Wraps Qt's file dialog for opening an existing file or saving under a chosen name. Both paths
 * end in one shared runner, which forces the non-native dialog, reports it to the modal hook and
 * returns the first selected path.
 */
#include "toolkit/file_dialog.h"

#include <QApplication>
#include <QFileDialog>

#include "toolkit/modal_hook.h"

namespace {
std::optional<QString> run(QFileDialog& dlg) {
    // The layer's own chooser, the same everywhere, and answerable by the modal hook.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    NotifyModalOpened(&dlg);
    // Cancel, closing the dialog or an empty selection all give nullopt.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().front();
}
}  // namespace

std::optional<QString> GetFileToOpen(QWidget* parent, const QString& cTitle,
                                     const QString& cFilter) {
    // Without a parent, the active window owns the dialog; the starting directory is left empty.
    QFileDialog dlg(parent ? parent : QApplication::activeWindow(), cTitle, QString(), cFilter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    return run(dlg);
}

std::optional<QString> GetFileToSave(QWidget* parent, const QString& cTitle, const QString& cFilter,
                                     const QString& cName, const QString& cSuffix) {
    QFileDialog dlg(parent ? parent : QApplication::activeWindow(), cTitle, QString(), cFilter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The suffix is appended only when the name the user types has none.
    dlg.setDefaultSuffix(cSuffix);
    dlg.selectFile(cName);
    return run(dlg);
}
