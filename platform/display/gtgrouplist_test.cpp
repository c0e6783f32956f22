#include "platform/display/gtgrouplist.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using display::GTGroupList;

TEST(GTGroupList, ItemsByCaptionAndTestLock) {
    GTGroupList bar;
    bar.AddGroup("Test");
    for (const char* c : {"Cycle", "Start", "Pause", "Stop", "Exit"}) bar.AddItem(c, 0, 1);
    QSignalSpy spy(&bar, &GTGroupList::ItemClick);
    EXPECT_TRUE(bar.ClickItem("Cycle"));
    EXPECT_FALSE(bar.ClickItem("Nope"));
    bar.SetTestLock(true);
    EXPECT_FALSE(bar.ClickItem("Cycle"));
    EXPECT_FALSE(bar.ClickItem("Start"));
    EXPECT_TRUE(bar.ClickItem("Pause"));
    EXPECT_TRUE(bar.ClickItem("Stop"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toString(), "Stop");
    bar.RemoveGroup(0);
    EXPECT_TRUE(bar.ItemCaptions().isEmpty());
}

TEST(GTGroupList, MissingPictureIsRefused) {
    GTGroupList bar;
    EXPECT_FALSE(bar.AddPicture("/nonexistent/cycle.bmp"));
    EXPECT_EQ(bar.PictureCount(), 0);
}
