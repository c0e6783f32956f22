/*
 * Exercises the typed reads and writes through the in-memory bag. The read test stores raw texts
 * directly, so it covers forms the writers do not produce, such as "&HFF" or "12.6" for a Long.
 * The write test checks how many keys remain, the exact stored text and the value read back.
 */
#include "common/propertybag.h"

#include "common/olecolor.h"

#include <gtest/gtest.h>

using namespace common;

TEST(PropertyBag, TypedReadsFallBackToTheirDefaults) {
    MemoryPropertyBag bag;
    const std::pair<const char*, const char*> raw[] = {
        {"Long", "12.6"}, {"Big", "40000"}, {"Text", "abc"}, {"Hex", "&HFF"}, {"Single", "0.45"},
        {"Bool", "True"}, {"BoolNum", "-1"}, {"Sys", "-2147483643"}, {"SysHex", "&H8000000F"}, {"Plain", "255"}};
    for (const auto& [k, v] : raw) bag.SetRawValue(k, v);
    EXPECT_EQ(bag.ReadLong("long", 0), 13);  // keys without regard to case
    EXPECT_EQ(bag.ReadLong("Text", 7), 7);
    EXPECT_EQ(bag.ReadLong("Hex", 0), 255);
    EXPECT_EQ(bag.ReadLong("Missing", -3), -3);
    EXPECT_EQ(bag.ReadInt("Big", 5), 5);  // outside 16 bits
    EXPECT_EQ(bag.ReadLong("Big", 5), 40000);
    EXPECT_FLOAT_EQ(bag.ReadSingle("Single", 0), 0.45f);
    EXPECT_FLOAT_EQ(bag.ReadSingle("Text", 1.5f), 1.5f);
    EXPECT_DOUBLE_EQ(bag.ReadDouble("Single", 0), 0.45);
    EXPECT_TRUE(bag.ReadBool("Bool", false));
    EXPECT_TRUE(bag.ReadBool("BoolNum", false));
    // The default is true here, so the result shows the fallback and not a conversion to false.
    EXPECT_TRUE(bag.ReadBool("Text", true));
    // The signed text stands for 0x80000005; the next line reads its colour from the "&H" form.
    EXPECT_EQ(bag.ReadColor("Sys", 0), SysWindowBackground);
    EXPECT_EQ(bag.ReadColor("SysHex", 0), SysButtonFace);
    EXPECT_EQ(bag.ReadColor("Plain", 0), 255u);
    EXPECT_EQ(bag.ReadColor("Text", 9), 9u);
    EXPECT_EQ(bag.ReadString("Missing", "def"), "def");
    EXPECT_EQ(bag.ReadString("TEXT", "def"), "abc");
}

TEST(PropertyBag, WritesOmitValuesEqualToTheirDefaults) {
    MemoryPropertyBag bag;
    // The bag is still empty, so these writes also show that removing a missing key does no harm.
    bag.WriteString("S", "x", "x");
    bag.WriteBool("B", false, false);
    bag.WriteLong("L", 3, 3);
    bag.WriteSingle("F", 1.5f, 1.5f);
    bag.WriteDouble("D", 0, 0);
    bag.WriteColor("C", SysButtonFace, SysButtonFace);
    EXPECT_EQ(bag.Count(), 0);

    bag.WriteString("S", "y", "x");
    bag.WriteBool("B", true, false);
    bag.WriteInt("I", -2, 0);
    // 0.45f is about 0.44999999 as a double; the text must be made at Single precision to give
    // "0.45".
    bag.WriteSingle("F", 0.45f, 1.5f);
    // The product falls just under 108.9 in binary (108.89999999999999), so the expected text
    // shows that the digits are rounded.
    bag.WriteDouble("D", 33 * 3.3, 0);
    bag.WriteColor("C", SysWindowBackground, SysButtonFace);
    EXPECT_EQ(bag.Count(), 6);
    EXPECT_EQ(bag.RawValue("B"), "True");
    EXPECT_EQ(bag.RawValue("F"), "0.45");
    EXPECT_EQ(bag.RawValue("D"), "108.9");
    EXPECT_EQ(bag.ReadInt("I", 0), -2);
    EXPECT_FLOAT_EQ(bag.ReadSingle("F", 0), 0.45f);
    EXPECT_EQ(bag.ReadColor("C", 0), SysWindowBackground);

    bag.WriteString("S", "x", "x");  // back to the default: removed
    EXPECT_FALSE(bag.Contains("S"));
    EXPECT_EQ(bag.ReadString("S", "x"), "x");
}
