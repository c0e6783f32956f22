#include "common/operation.h"

#include "common/clock.h"
#include "common/modal.h"

#include <utility>
#include <vector>

namespace common {
namespace {

struct Owner {
    std::vector<OperationKind> stack;
    std::function<bool()> testInHand;
    std::function<void()> watcher;
};

Owner& TheOwner() {
    static Owner o;
    return o;
}

void Tell() {
    if (auto w = TheOwner().watcher) w();
}

}  // namespace

Operation::Operation(OperationKind kind) {
    TheOwner().stack.push_back(kind);
    Tell();
}

Operation::~Operation() {
    TheOwner().stack.pop_back();
    Tell();
}

void SetTestInHandProbe(std::function<bool()> inHand) { TheOwner().testInHand = std::move(inHand); }

OperationKind OperationInHand() {
    const Owner& o = TheOwner();
    if (o.testInHand && o.testInHand()) return OperationKind::Test;
    return o.stack.empty() ? OperationKind::None : o.stack.front();
}

bool WorkInHand() {
    const OperationKind k = OperationInHand();
    return k != OperationKind::None && k != OperationKind::Test;
}

bool StackFree() { return !WaitOnStack() && !ModalOpen(); }

bool MayStart() { return OperationInHand() == OperationKind::None && StackFree(); }

bool MayStartPageWork() { return !WorkInHand() && StackFree(); }

void SetOperationWatcher(std::function<void()> changed) { TheOwner().watcher = std::move(changed); }

}  // namespace common
