#pragma once
// The composition root: creates every subsystem for the main window and hands each its ports and the
// shell. The window calls the subsystems only through the ports it was handed (core/ports/).
#include <memory>
#include <utility>
#include <vector>

class frmMorvanel;

class Subsystems {
public:
    // Made after the window and before its Form_Load; destroyed after the window.
    explicit Subsystems(frmMorvanel& window);
    ~Subsystems();
    Subsystems(const Subsystems&) = delete;
    Subsystems& operator=(const Subsystems&) = delete;

private:
    // Keeps a subsystem object alive as long as the composition.
    template <class T, class... Args>
    T& Make(Args&&... args) {
        auto p = std::make_shared<T>(std::forward<Args>(args)...);
        owned_.push_back(p);
        return *p;
    }
    std::vector<std::shared_ptr<void>> owned_;
};
