/*
 * Runs each fill twice on a Filling: once unmarked, once under a live outer Scope. Each fill opens
 * its own Scope, so a mark that was off must end off, and one that was on must stay on.
 */
#include "common/filling.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using common::Filling;

// A fill that leaves by each way out: the mark holds inside it, and after it is what it was before,
// whether the fill ran alone or inside another one.
TEST(Filling, EveryWayOutGivesBackTheMarkItFound)
{
    struct Way {
        const char* name;
        std::function<void(Filling&)> fill;
    };
    const auto plain = [](Filling& f) {
        const Filling::Scope scope(f);
        EXPECT_TRUE(f);
    };
    const auto early = [](Filling& f) {
        const Filling::Scope scope(f);
        // Returns only when the mark is set, so reaching the failure below means the Scope did not
        // set it.
        if (f)
            return;
        ADD_FAILURE() << "not marked inside";
    };
    const auto throwing = [](Filling& f) {
        try {
            // Declared inside the try, so unwinding destroys it before the handler runs.
            const Filling::Scope scope(f);
            throw std::runtime_error("a fill that fails half way");
        } catch (const std::runtime_error&) {
        }
    };
    const auto nested = [](Filling& f) {
        const Filling::Scope outer(f);
        {
            // Finds the mark already true and writes true back; a destructor that simply cleared
            // it would fail the check below.
            const Filling::Scope inner(f);
        }
        EXPECT_TRUE(f) << "the inner fill ended the outer one";
    };
    const Way ways[] = {{"to its end", plain}, {"by an early return", early}, {"by an exception", throwing},
                        {"with a fill inside", nested}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Filling alone;
        way.fill(alone);
        EXPECT_FALSE(alone) << "the operator's edits would be ignored from now on";

        Filling outer;
        {
            const Filling::Scope scope(outer);
            way.fill(outer);
            EXPECT_TRUE(outer) << "the program's own writes would be taken as the operator's";
        }
        EXPECT_FALSE(outer);
    }
}

}  // namespace
