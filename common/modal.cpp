#include "modal.h"

#include "common/clock.h"
#include "common/heldinput.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace common {

ModalRunner& ModalRunnerSlot() {
    static ModalRunner runner;
    return runner;
}

namespace {
int& ModalDepth() {
    static int depth = 0;
    return depth;
}
bool& Refused() {
    static bool refused = false;
    return refused;
}
}  // namespace

ModalScope::ModalScope() {
    heldinput::HandOutBeforeBox();
    ++ModalDepth();
}
ModalScope::~ModalScope() {
    --ModalDepth();
    RunAfterWaitsIfFree();
}
bool ModalOpen() { return ModalDepth() > 0; }

void RefuseModals(bool refuse) { Refused() = refuse; }
bool ModalsRefused() { return Refused(); }

int ExecModal(QDialog& dialog) {
    const QPointer<QDialog> alive(&dialog);
    return ShowModal(static_cast<int>(QDialog::Rejected), [&dialog, &alive] {
        if (!alive) return static_cast<int>(QDialog::Rejected);  // closed by input that came before it
        ModalRunner& r = ModalRunnerSlot();
        return r ? r(dialog) : ShowAbove(dialog);
    });
}

int ShowAbove(QDialog& dialog) {
    // A box opened from a tool window hands the focus back to it when it closes, to the control that
    // had it: the window system would give it to the main window the tool window serves.
    const QPointer<QWidget> from = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // The tool boxes are topmost: the box shares their layer and, shown after them, stands over them.
    if (!dialog.isVisible()) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int result = dialog.exec();
    if (from && from != &dialog && from->windowType() == Qt::Tool && from->isVisible() && from->isEnabled() &&
        !QApplication::activeModalWidget()) {
        from->activateWindow();
        if (focus && focus->window() == from && focus->isVisible() && focus->isEnabled()) focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}

ModalRunner SetModalRunner(ModalRunner runner) {
    ModalRunner old = std::move(ModalRunnerSlot());
    ModalRunnerSlot() = std::move(runner);
    return old;
}

}  // namespace common
