#pragma once
// The mark "the program is filling these controls": handlers of the operator's edits read it and let
// the program's own writes pass. Only a Scope sets it, and the scope's end gives back what it found,
// however the scope is left (a return, an exception) and however deep fills nest.

namespace common {

class Filling {
public:
    class Scope {
    public:
        explicit Scope(Filling& filling) : filling_(filling), outer_(filling.on_) { filling_.on_ = true; }
        ~Scope() { filling_.on_ = outer_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Filling& filling_;
        bool outer_;
    };

    explicit operator bool() const { return on_; }

private:
    bool on_ = false;
};

}  // namespace common
