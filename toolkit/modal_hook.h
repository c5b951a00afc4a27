#pragma once

#include <QWidget>
#include <functional>

// Modal boxes, dialogs and menus run a nested event loop. A test (or the
// headless run) can install a hook that receives each one right after it has
// opened and answers it, so nothing ever waits for a person.
using ModalHook = std::function<void(QWidget* modal)>;

// Installs the hook and returns the previous one; an empty hook restores the
// normal interactive behaviour.
ModalHook SetModalHook(ModalHook hook);

// Called by the modal widgets of the layer once they are up.
void NotifyModalOpened(QWidget* modal);

// Installs a hook for the lifetime of the guard.
class ScopedModalHook {
public:
    explicit ScopedModalHook(ModalHook hook) : previous_(SetModalHook(std::move(hook))) {}
    ~ScopedModalHook() { SetModalHook(std::move(previous_)); }
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;

private:
    ModalHook previous_;
};
