// Command-line switches and the splash window.
#include "core/basmorvanel.h"
#include "app/frmsplash.h"
#include "app/startup.h"

#include <gtest/gtest.h>

TEST(StartUp, CommandLineSwitches) {
    struct Case {
        const char* line;
        bool splash;
        int level;
    };
    const Case cases[] = {
        {"", true, 0},          {"/NS", false, 0},        {"/ns", false, 0},        {"  /NS", false, 0},
        {"/NS /X", true, 0},    {"/DEBUG:3", false, 3},   {"/debug:50", false, 50}, {"/DEBUG:", false, 0},
        {"/DEBUG:abc", false, 0}, {"/DEBUG: 2.5", false, 2}, {"/DEBUG:99999", false, 32767}, {"/OTHER", true, 0},
    };
    for (const Case& c : cases) {
        bool splash = true;
        int16_t level = 0;
        basMorvanel::ParseCommandLine(QString::fromLatin1(c.line), splash, level);
        EXPECT_EQ(splash, c.splash) << c.line;
        EXPECT_EQ(level, c.level) << c.line;
    }
}

TEST(StartUp, SplashSpinsElevenFramesOneAtATime) {
    basMorvanel::ShowSplash = true;
    frmSplash splash;
    splash.Form_Load();
    EXPECT_EQ(splash.AnimationFrame(), 0);
    EXPECT_EQ(splash.VisibleFrameCount(), 1);
    for (int i = 1; i <= 10; ++i) splash.tmrSpin_Timer();
    EXPECT_EQ(splash.AnimationFrame(), 10);
    splash.tmrSpin_Timer();
    EXPECT_EQ(splash.AnimationFrame(), 0);
    EXPECT_EQ(splash.VisibleFrameCount(), 1);
    EXPECT_EQ(frmSplash::VersionCaption(3, 3, 6), "Version 3.3.6");
}
