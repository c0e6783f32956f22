/*
 * Operations in hand sit on one shared stack, pushed and popped by the lifetime of Operation
 * objects. Queries read the kind from the bottom entry, after asking the test probe, and combine
 * it with the open waits and modal windows. Each push or pop is followed by Tell, so listeners see
 * the new state.
 */
#include "common/operation.h"

#include "common/clock.h"
#include "common/inputgate.h"
#include "common/modal.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace common {
namespace {

struct InHand {
    OperationKind kind;
    // A destroyed root turns null here and is passed over by OwnedByOperation.
    std::vector<QPointer<QObject>> own;
};

struct Owner {
    std::vector<InHand> stack;
    std::function<bool()> testInHand;
    std::function<void()> watcher;
};

Owner& TheOwner() {
    static Owner o;
    return o;
}

void Tell() {
    RefreshBusyPointer();
    // The call runs on a copy, so a watcher may replace itself through SetOperationWatcher while
    // it runs.
    if (auto w = TheOwner().watcher) w();
}

// The parent chain, across windows (a menu or a dialog has the widget it was opened for as parent).
bool Inside(const QObject* object, const QObject* root) {
    for (const QObject* o = object; o; o = o->parent())
        if (o == root) return true;
    return false;
}

}  // namespace

// The size before the push is this operation's own position, which Own uses even when others are
// nested above it.
Operation::Operation(OperationKind kind) : index_(TheOwner().stack.size()) {
    InstallInputGate();
    TheOwner().stack.push_back({kind, {}});
    Tell();
}

Operation::~Operation() {
    // This removes the top entry, so operations must end in the reverse order of their start, as
    // scoped objects do.
    TheOwner().stack.pop_back();
    Tell();
}

void Operation::Own(QObject* root) {
    if (root && index_ < TheOwner().stack.size()) TheOwner().stack[index_].own.emplace_back(root);
}

void OwnByOperationInHand(QObject* root) {
    Owner& o = TheOwner();
    if (root && !o.stack.empty()) o.stack.back().own.emplace_back(root);
}

bool OwnedByOperation(const QObject* object) {
    if (!object) return false;
    for (const InHand& h : TheOwner().stack)
        for (const QPointer<QObject>& root : h.own)
            if (root && Inside(object, root)) return true;
    return false;
}

void SetTestInHandProbe(std::function<bool()> inHand) { TheOwner().testInHand = std::move(inHand); }

OperationKind OperationInHand() {
    const Owner& o = TheOwner();
    // The probe goes before the stack: while it says yes, a FileWork entry is still reported as
    // Test, and WorkInHand is false. Otherwise the outermost counts: FileWork inside Print gives
    // Print.
    if (o.testInHand && o.testInHand()) return OperationKind::Test;
    return o.stack.empty() ? OperationKind::None : o.stack.front().kind;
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
