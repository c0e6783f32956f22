#include "modal.h"

#include <QDialog>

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

ModalScope::ModalScope() { ++ModalDepth(); }
ModalScope::~ModalScope() { --ModalDepth(); }
bool ModalOpen() { return ModalDepth() > 0; }

void RefuseModals(bool refuse) { Refused() = refuse; }
bool ModalsRefused() { return Refused(); }

int ExecModal(QDialog& dialog) {
    return ShowModal(static_cast<int>(QDialog::Rejected), [&dialog] {
        ModalRunner& r = ModalRunnerSlot();
        return r ? r(dialog) : dialog.exec();
    });
}

ModalRunner SetModalRunner(ModalRunner runner) {
    ModalRunner old = std::move(ModalRunnerSlot());
    ModalRunnerSlot() = std::move(runner);
    return old;
}

}  // namespace common
