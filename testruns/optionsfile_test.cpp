/*
 * Writes small files into a temporary folder and asks the kind test about each of them for both
 * pages. The table covers plain markers, quoted and indented ones, content placed before the
 * marker, and near misses that neither page may take.
 */
#include "testruns/optionsfile.h"

#include "common/testing.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testruns;

TEST(OptionsFileKind, FirstItemDecides)
{
    struct Case {
        QByteArray content;
        bool cycle, valveTrain;
    };
    // The length is given because the bytes begin with NUL; built from the bare literal, the array
    // would be empty.
    const QByteArray kBinary("\x00\x01\x02", 3);
    ASSERT_EQ(kBinary.size(), 3);
    // Letter case differs by kind: the lower-case XML root is refused, while the lower-case
    // valve-train header passes through the records check, since the first-item comparison is
    // case-sensitive.
    const Case cases[] = {
        {"<CycleConfigData>\r\n  <CycleConfigurations>\r\n", true, false},
        {"   <CycleConfigData>\n", true, false},
        {"[Cycle Configurations]\r\nRampUpTime=10\r\n", true, false},
        {"[ValveTrain Configurations]\r\n", false, true},
        {"\"[ValveTrain Configurations]\",x\r\n", false, true},
        {"<?xml version=\"1.0\"?>\r\n<CycleConfigData>\r\n", true, false},
        {"<!-- kept by hand -->\r\n<CycleConfigData>\r\n</CycleConfigData>\r\n", true, false},
        {"\r\n; kept by hand\r\n[ValveTrain Configurations]\r\n", false, true},
        {"<CycleConfigData>ValveTrain Configurations</CycleConfigData>\r\n", true, false},
        {"x<CycleConfigData>\r\n", false, false},
        {"<cycleconfigdata>\r\n", false, false},
        {"[valvetrain configurations]\r\n", false, true},
        {"", false, false},
        {kBinary, false, false},
        {QByteArray(1, '\0') + "<CycleConfigData>\r\n", false, false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("f%1.MOF").arg(n++));
        ASSERT_TRUE(testing_support::WriteBytes(file, c.content));
        // Confirms that line ends and NUL bytes reached the disk unaltered before the answers are
        // judged.
        ASSERT_EQ(QFileInfo(file).size(), c.content.size());
        EXPECT_EQ(MorvanelOptionsFile(file, OptionsPage::Cycle), c.cycle) << c.content.constData();
        EXPECT_EQ(MorvanelOptionsFile(file, OptionsPage::ValveTrain), c.valveTrain) << c.content.constData();
    }
    EXPECT_FALSE(MorvanelOptionsFile(dir.filePath("missing.MOF"), OptionsPage::Cycle));
}
