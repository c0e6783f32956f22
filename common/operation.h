#pragma once
// The operation in hand: one owner knows what the program is doing now (a test with its stop, run-on
// and save; a parameter transfer; the feedback switch; a file read or written while events run; a
// print; the unload) and alone answers whether something else may start. While something is in hand
// the input gate (inputgate.h) lets only the operation's own controls act; every command and timer
// that starts work asks MayStart; the navigation bar shows locked while it says no.
#include <functional>

class QObject;

namespace common {

enum class OperationKind { None, Test, Transfer, Feedback, FileWork, Print, Unload };

// Holds an operation in hand for its lifetime. Nested ones (a file written at a test's end) count
// under the outer one.
class Operation {
public:
    explicit Operation(OperationKind kind);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    // A window or widget of this operation's own (the page it works on): input to it and to what it
    // holds acts while the operation is in hand.
    void Own(QObject* root);

private:
    size_t index_;
};

// The innermost operation in hand owns root from now on (a progress window shown for it); nothing
// when none is in hand.
void OwnByOperationInHand(QObject* root);
// The object is one of the own controls of an operation on the owner's stack, or inside one of them.
bool OwnedByOperation(const QObject* object);

// The test is in hand from Start to the end of its stop sequence, run-on and save: its own flags
// say so, read through this probe (empty: never).
void SetTestInHandProbe(std::function<bool()> inHand);

// The outermost operation in hand (None when nothing is).
OperationKind OperationInHand();
// An operation other than a test is in hand (the test's lock is the test runs' own).
bool WorkInHand();
// No wait (Wait, WaitForEvents, DoEvents, a menu or drag loop) and no box is on the stack.
bool StackFree();
// Something may start now: no operation in hand, nothing on the stack.
bool MayStart();
// A page's command may act now: nothing on the stack and no operation in hand but a test (whose
// page and tool box are its own controls).
bool MayStartPageWork();

// Told each time an operation begins or ends (the bar's lock follows); empty: nobody.
void SetOperationWatcher(std::function<void()> changed);

}  // namespace common
