#include "testruns/captionwords.h"

#include "testruns/runs_testing.h"

#include <gtest/gtest.h>

namespace testruns {
namespace {

using Part = CaptionWords::Part;
using testing::FakeShell;

struct Step {
    Part part;
    const char* words;
    const char* caption;  // the caption after the step
};

// The parts in their places whatever order they come in, each removed alone, and each change one write.
TEST(CaptionWords, ComposesThePartsInTheirPlacesWhateverTheOrder) {
    const std::vector<Step> steps = {
        {Part::Stop, " - Stopping the drive...", "Morvanel - Cycle - Stopping the drive..."},
        {Part::Paused, " - Paused", "Morvanel - Cycle - Paused - Stopping the drive..."},
        {Part::Silence, "The drive does not answer: speed unknown - ",
         "The drive does not answer: speed unknown - Morvanel - Cycle - Paused - Stopping the drive..."},
        {Part::Stop, "", "The drive does not answer: speed unknown - Morvanel - Cycle - Paused"},
        {Part::RunOn, " - Oil pump running on for 3 s...",
         "The drive does not answer: speed unknown - Morvanel - Cycle - Paused - Oil pump running on for 3 s..."},
        {Part::Silence, "", "Morvanel - Cycle - Paused - Oil pump running on for 3 s..."},
        {Part::Paused, "", "Morvanel - Cycle - Oil pump running on for 3 s..."},
        {Part::RunOn, "", "Morvanel - Cycle"},
    };
    FakeShell shell;
    shell.caption = QStringLiteral("Morvanel - Cycle");
    CaptionWords words(shell);
    for (const Step& s : steps) {
        const auto writes = shell.captions.size();
        words.Set(s.part, QString::fromUtf8(s.words));
        EXPECT_EQ(shell.caption.toStdString(), s.caption);
        EXPECT_EQ(shell.captions.size(), writes + 1) << s.caption;
        words.Set(s.part, QString::fromUtf8(s.words));
        EXPECT_EQ(shell.captions.size(), writes + 1) << "written again unchanged: " << s.caption;
    }
}

// A caption another rewrote (a page switch) is the new base: the words go on it again and none is
// said twice, also where the rewrite kept some of them.
TEST(CaptionWords, ACaptionRewrittenMeanwhileGetsTheWordsOnceAgain) {
    FakeShell shell;
    shell.caption = QStringLiteral("Morvanel - Cycle");
    CaptionWords words(shell);
    words.Set({{Part::Silence, QStringLiteral("Silent - ")}, {Part::Stop, QStringLiteral(" - Stopping")}});
    EXPECT_EQ(shell.captions.size(), 1u);
    EXPECT_TRUE(words.Says(Part::Stop));

    shell.SetCaption(QStringLiteral("Morvanel - Valve Train"));
    EXPECT_FALSE(words.Says(Part::Stop));
    words.Renew();
    EXPECT_EQ(shell.caption, QStringLiteral("Silent - Morvanel - Valve Train - Stopping"));

    shell.SetCaption(QStringLiteral("Silent - Morvanel - Database - Stopping"));
    words.Set(Part::Paused, QStringLiteral(" - Paused"));
    EXPECT_EQ(shell.caption, QStringLiteral("Silent - Morvanel - Database - Paused - Stopping"));
    words.Set(Part::Silence, QString());
    EXPECT_EQ(shell.caption, QStringLiteral("Morvanel - Database - Paused - Stopping"));
}

}  // namespace
}  // namespace testruns
