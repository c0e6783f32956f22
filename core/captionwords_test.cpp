#include "core/captionwords.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

using Part = CaptionPart;

struct Step {
    Part part;
    const char* words;
    const char* caption;  // the caption after the step
};

// The parts in their places whatever order they come in, each removed alone; a page's new words
// keep the run's words around them, none said twice; a part set to the words it holds changes nothing.
TEST(CaptionWords, ComposesThePartsInTheirPlacesWhateverTheOrder) {
    const std::vector<Step> steps = {
        {Part::Page, "Morvanel - Cycle", "Morvanel - Cycle"},
        {Part::Stop, " - Stopping the drive...", "Morvanel - Cycle - Stopping the drive..."},
        {Part::Paused, " - Paused", "Morvanel - Cycle - Paused - Stopping the drive..."},
        {Part::Silence, "The drive does not answer: speed unknown - ",
         "The drive does not answer: speed unknown - Morvanel - Cycle - Paused - Stopping the drive..."},
        {Part::Page, "Morvanel - Test - Database",
         "The drive does not answer: speed unknown - Morvanel - Test - Database - Paused - Stopping the drive..."},
        {Part::Stop, "", "The drive does not answer: speed unknown - Morvanel - Test - Database - Paused"},
        {Part::RunOn, " - Oil pump running on for 3 s...",
         "The drive does not answer: speed unknown - Morvanel - Test - Database - Paused - Oil pump running on for 3 s..."},
        {Part::Silence, "", "Morvanel - Test - Database - Paused - Oil pump running on for 3 s..."},
        {Part::Paused, "", "Morvanel - Test - Database - Oil pump running on for 3 s..."},
        {Part::RunOn, "", "Morvanel - Test - Database"},
    };
    CaptionWords words;
    for (const Step& s : steps) {
        EXPECT_TRUE(words.Set(s.part, QString::fromUtf8(s.words))) << s.caption;
        EXPECT_EQ(words.Text().toStdString(), s.caption);
        EXPECT_FALSE(words.Set(s.part, QString::fromUtf8(s.words))) << "set again unchanged: " << s.caption;
        EXPECT_EQ(words.Words(s.part), QString::fromUtf8(s.words));
    }
}

}  // namespace
}  // namespace core
