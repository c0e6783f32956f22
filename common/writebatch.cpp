#include "common/writebatch.h"

namespace common {

namespace {
// The outermost open batch of this thread. A plain pointer: nothing to destroy, so it is there for
// the exit handlers too, which find no batch open.
thread_local WriteBatch* tOpen = nullptr;
}  // namespace

WriteBatch::WriteBatch() {
    if (tOpen) joined_ = true;
    else tOpen = this;
}

WriteBatch::~WriteBatch() {
    if (open_) Commit();
}

WriteBatch* WriteBatch::Open() { return tOpen; }

bool WriteBatch::Commit(QString* error) {
    if (!open_) return true;
    open_ = false;
    if (joined_) return true;
    tOpen = nullptr;
    // Taken out first: a save that writes anew (through a layer) writes at once.
    const std::vector<std::unique_ptr<Held>> held = std::move(held_);
    bool ok = true;
    for (const std::unique_ptr<Held>& h : held) {
        QString why;
        if (h->Save(&why)) continue;
        if (error && ok) *error = why;
        ok = false;
    }
    return ok;
}

}  // namespace common
