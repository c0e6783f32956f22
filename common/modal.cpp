#include "modal.h"

#include <QDialog>

namespace common {

ModalRunner& ModalRunnerSlot() {
    static ModalRunner runner;
    return runner;
}

int ExecModal(QDialog& dialog) {
    ModalRunner& r = ModalRunnerSlot();
    return r ? r(dialog) : dialog.exec();
}

ModalRunner SetModalRunner(ModalRunner runner) {
    ModalRunner old = std::move(ModalRunnerSlot());
    ModalRunnerSlot() = std::move(runner);
    return old;
}

}  // namespace common
