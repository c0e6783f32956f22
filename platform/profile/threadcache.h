#pragma once
// Storage a thread keeps for speed only (the files and names it met last). The thread's storage is
// destroyed before the program's exit handlers run, and they may still read and write settings: once
// it is gone the cache is nullptr, and the caller goes without it.
namespace profile {

template <typename T>
T* ThreadCache() {
    thread_local bool gone = false;  // nothing to destroy: still there once the cache is gone
    struct Holder {
        T value;
        ~Holder() { gone = true; }
    };
    if (gone) return nullptr;
    thread_local Holder holder;
    return &holder.value;
}

}  // namespace profile
