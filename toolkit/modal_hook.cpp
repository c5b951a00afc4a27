#include "toolkit/modal_hook.h"

#include <QPointer>
#include <QTimer>

namespace {
ModalHook& currentHook() {
    static ModalHook hook;
    return hook;
}
}  // namespace

ModalHook SetModalHook(ModalHook hook) {
    ModalHook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    return previous;
}

void NotifyModalOpened(QWidget* modal) {
    if (!currentHook()) return;
    // Answer from inside the nested loop, once the widget is shown.
    QPointer<QWidget> guard(modal);
    QTimer::singleShot(0, modal, [guard] {
        if (guard && currentHook()) currentHook()(guard.data());
    });
}
