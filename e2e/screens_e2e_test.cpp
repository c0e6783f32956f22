// The test screens inside the program: a screen file with every kind of item read at start-up, built
// on the design surface and moved to the cycle page, drawn offscreen to pictures.
#include "screens_fixture.h"

#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "controls/tessaro/containerdragsize.h"
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printer.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using records::ControlInfo;
using records::ControlKind;

using screens_e2e::CopyDir;
using screens_e2e::WaitFor;

namespace {

// One item of each of the 15 kinds, four to a row, all on channel 0.
records::ControlArray EveryKind() {
    records::ControlArray a;
    a.Resize(records::kControlKindCount);
    for (int i = 1; i <= records::kControlKindCount; ++i) {
        const auto kind = static_cast<ControlKind>(i - 1);
        ControlInfo& r = a(i);
        r.ContainerInfoGood = true;
        r.ChildType = records::KindText(kind);
        r.ChildIndex = static_cast<int16_t>(records::HasDisplayElement(kind) ? 1 : 0);
        r.ContainerBorderStyle = 2;
        r.Left = static_cast<float>(((i - 1) % 4) * 2500 + 60);
        r.Top = static_cast<float>(((i - 1) / 4) * 2100 + 60);
        r.Width = 2400;
        r.Height = 2000;
        r.Description = records::KindCaption(kind);
        r.Unit = QStringLiteral("x 100");
        r.FontName = QStringLiteral("Liberation Sans");
        r.FontSize = 14;
        r.LowValue = 0;
        r.LowAlarm = 6000;
        r.HighAlarm = 8000;
        r.HighValue = 10000;
        r.NormalColor = 32768;  // green
        r.LowAlarmColor = 65535;
        r.HighAlarmColor = 255;
        r.BackColor = 0;
        r.ForeColor = 0xFFFFFF;
        r.Style = static_cast<int16_t>(i % 3);  // the bars show their three styles
        r.Appearance = 1;
        r.Delta = 1000;
        r.ShowWarning = r.ShowDanger = true;
        r.NumSignals = 2;
        r.NumDataSets = 1;
        r.DataSetColor(1) = 255;
        r.DataSetColor(2) = 65280;
        r.DataSetHigh(1) = 10000;
        r.DataSetHigh(2) = 5000;
        r.DataSetDescription(1) = QStringLiteral("Oil pressure");
        r.TrackBackColor = 0;
        r.XGridColor = 0x808080;
        r.YMax = 10000;
        r.PictureState2 = QStringLiteral("images/pb1d.bmp");
    }
    return a;
}

// Distinct colours inside the rectangle: a drawn instrument has many, an empty frame few.
int DistinctColours(const QImage& img, const QRect& area) {
    QSet<QRgb> seen;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
}

// The item's area on its surface, inside its frame.
QRect Inner(const ControlInfo& r) {
    return QRect(qRound(r.Left / 15) + 8, qRound(r.Top / 15) + 8, qRound(r.Width / 15) - 16, qRound(r.Height / 15) - 16);
}

// The share of the rectangle's pixels in yellow shades (a bright red and green, little blue).
double YellowShare(const QImage& img, const QRect& area) {
    const QRect r = area.intersected(img.rect());
    int n = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 120 && c.green() > 120 && c.blue() < 90 && std::abs(c.red() - c.green()) < 40 ? 1 : 0;
        }
    return all ? static_cast<double>(n) / all : 0;
}

class ScreensInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        basMorvanel::ResetRunState();
        basMorvanel::AppPath = dir.path();
        basMorvanel::SetupColorPalette();
    }
    QTemporaryDir dir;
    dialogs::ScopedScriptedDialogs dialogs;
};

}  // namespace

TEST_F(ScreensInProgram, EveryKindOpensBuildsAndShowsOnBothSurfaces) {
    const records::ControlArray screen = EveryKind();
    ASSERT_TRUE(screens::WriteControlsINI(dir.filePath(QStringLiteral("Morvanel Controls Settings.dat")), screen, screen.Count()));

    frmMorvanel f;
    Subsystems subsystems(f);
    f.resize(1400, 1000);
    f.show();
    f.Form_Load();
    ASSERT_TRUE(f.Fields().LoadCompleted);
    const ports::TestScreens& port = *f.Ports().screens;
    ASSERT_EQ(port.ControlCount(), records::kControlKindCount);
    EXPECT_TRUE(port.StripChartOnScreen());

    const auto grabAndCheck = [&](QWidget* surface, const QString& name, bool live) {
        ASSERT_NE(surface, nullptr);
        QApplication::processEvents();
        const QImage img = surface->grab().toImage();
        img.save(QStringLiteral(MORVANEL_BIN_DIR "/../") + name);
        // The items lie where their records put them; each draws more than an empty frame (the RPM
        // graph has no cycle steps to plot here).
        for (int i = 1; i < screen.Count(); ++i)
            EXPECT_GT(DistinctColours(img, Inner(screen(i))), i >= 6 && i <= 8 ? 0 : 2) << name.toStdString() << " item " << i << " "
                                                                  << screen(i).ChildType.Trimmed().toStdString();
        // Instruments: the readouts, the gauge and the strip chart draw far more than flat fills.
        for (int i : {2, 3, 4, 14}) EXPECT_GT(DistinctColours(img, Inner(screen(i))), 12) << name.toStdString() << " instrument " << i;
        if (!live) return;
        // After the live pass the bars stand at 70 % in the low band's yellow.
        for (int i : {6, 7, 8}) EXPECT_GT(YellowShare(img, Inner(screen(i))), 0.4) << name.toStdString() << " bar " << i;
    };

    f.Ui().GTList->ClickItem(QStringLiteral("Cycle"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Morvanel - Test - Cycle"));
    // One live pass with channel 0 in the low alarm band (7090 of 10000), as the board would give it.
    basMorvanel::AnalogDriversReady = true;
    basAnalogDriver::AnalogValues[0] = 3500;
    f.Ports().screens->UpdateCycleScreen();
    basMorvanel::AnalogDriversReady = false;
    grabAndCheck(f.Ui().picCycle, QStringLiteral("screens-cycle-page.png"), true);

    for (int i = 0; i < 3 && !f.windowTitle().endsWith(QStringLiteral("Screen Setup")); ++i)
        f.Ui().GTList->ClickItem(QStringLiteral("Configuration"));
    ASSERT_TRUE(f.windowTitle().endsWith(QStringLiteral("Screen Setup"))) << f.windowTitle().toStdString();
    grabAndCheck(f.Ui().picScreenConfiguration, QStringLiteral("screens-design-surface.png"), false);
    EXPECT_TRUE(dialogs.MessageBoxes().isEmpty());
}

TEST_F(ScreensInProgram, PrintSetupOfTheScreenMenuServesTheNextPrint) {
    print::Printer& printer = print::ThePrinter();
    const print::PrinterInfo device = printer.Device();
    const QString output = printer.OutputFile();
    const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    {
        frmMorvanel f;
        Subsystems subsystems(f);
        f.Form_Load();
        ASSERT_TRUE(f.Fields().LoadCompleted);
        auto* screens = dynamic_cast<screens::TestScreen*>(f.Ports().screens);
        ASSERT_NE(screens, nullptr);
        print_testing::ChoosePdfInPrintSetup choose(chosen);  // the PDF printer writing to a chosen file
        emit screens->Design().fileCommand(7);  // "Print Set&up..."
        EXPECT_EQ(choose.Records().size(), 1);
        EXPECT_TRUE(printer.Device().pdf);
        EXPECT_EQ(printer.ChosenOutputFile(), chosen);
    }
    printer.SetDevice(device);
    printer.SetOutputFile(output);
    printer.ChooseOutputFile(QString());
}

TEST_F(ScreensInProgram, ToolBoxesOpenBesideTheScreensItems) {
    // A fresh registry store remembers no place: the cycle page's and the designer's tool boxes open
    // inside the window, over none of the screen's items.
    const records::ControlArray screen = EveryKind();
    ASSERT_TRUE(screens::WriteControlsINI(dir.filePath(QStringLiteral("Morvanel Controls Settings.dat")), screen, screen.Count()));
    frmMorvanel f;
    Subsystems subsystems(f);
    f.show();
    f.Form_Load();
    ASSERT_TRUE(f.Fields().LoadCompleted);
    f.resize(1400, 1000);  // room right of the screen's items
    QApplication::processEvents();
    const auto clearOfItems = [&](QWidget* tool, QWidget* surface, const char* what) {
        ASSERT_NE(tool, nullptr) << what;
        ASSERT_TRUE(tool->isVisible()) << what;
        const QRect box = tool->frameGeometry();
        EXPECT_TRUE(f.frameGeometry().contains(box)) << what;
        int items = 0;
        for (QObject* o : surface->children()) {
            auto* item = qobject_cast<QWidget*>(o);
            if (!item || item->isWindow() || !item->isVisible()) continue;
            ++items;
            EXPECT_FALSE(box.intersects(QRect(item->mapToGlobal(QPoint(0, 0)), item->size())))
                << what << " over " << item->metaObject()->className() << " " << item->objectName().toStdString() << " "
                << item->x() << "," << item->y() << " " << item->width() << "x" << item->height();
        }
        EXPECT_GE(items, records::kControlKindCount) << what;
    };
    f.Ui().GTList->ClickItem(QStringLiteral("Cycle"));
    QApplication::processEvents();
    clearOfItems(f.Ports().runs->CycleToolbox(), f.Ui().picCycle, "Cycle Tool Box");
    for (int i = 0; i < 3 && !f.windowTitle().endsWith(QStringLiteral("Screen Setup")); ++i)
        f.Ui().GTList->ClickItem(QStringLiteral("Configuration"));
    QApplication::processEvents();
    clearOfItems(f.Ports().screens->ToolBox(), f.Ui().picScreenConfiguration, "Tool box");
}

// The designer by keys inside the program: F6 on the design surface puts the keys on the tool box,
// the arrows choose a kind and Enter adds it where it covers no item; the arrows then move and size it
// and Save Screen writes it where it was put.
TEST_F(ScreensInProgram, TheDesignerByKeys) {
    records::ControlArray screen = EveryKind();
    screen.Resize(4);  // one row of items along the top
    ASSERT_TRUE(screens::WriteControlsINI(dir.filePath(QStringLiteral("Morvanel Controls Settings.dat")), screen, screen.Count()));
    frmMorvanel f;
    Subsystems subsystems(f);
    f.show();
    f.Form_Load();
    ASSERT_TRUE(f.Fields().LoadCompleted);
    f.resize(1400, 1000);
    for (int i = 0; i < 3 && !f.windowTitle().endsWith(QStringLiteral("Screen Setup")); ++i)
        f.Ui().GTList->ClickItem(QStringLiteral("Configuration"));
    QApplication::processEvents();
    auto& screens = *dynamic_cast<screens::TestScreen*>(f.Ports().screens);
    QWidget* toolBox = screens.ToolBox();
    ASSERT_NE(toolBox, nullptr);
    const auto press = [](QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(to, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, mods), up(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(to, &down);
        QCoreApplication::sendEvent(to, &up);
    };
    press(f.Ui().picScreenConfiguration, Qt::Key_F6);
    ASSERT_TRUE(WaitFor([&] { return toolBox->focusWidget() && toolBox->focusWidget()->property("Tag").isValid(); }, 5000));
    press(toolBox->focusWidget(), Qt::Key_Right);
    press(toolBox->focusWidget(), Qt::Key_Right);  // the RPM graph
    press(toolBox->focusWidget(), Qt::Key_Return);
    screens::ScreenState& state = screens.State();
    ASSERT_EQ(state.ControlCount, 5);
    ContainerDragSize* graph = screens.Items().Container(5);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->property("Tag").toString(), QStringLiteral("RPM Graph"));
    const QRectF placed(graph->Left(), graph->Top(), graph->Width(), graph->Height());
    for (int i = 1; i <= 4; ++i) {
        const ContainerDragSize* other = screens.Items().Container(i);
        EXPECT_FALSE(placed.intersects(QRectF(other->Left(), other->Top(), other->Width(), other->Height()))) << i;
    }
    EXPECT_EQ(f.focusWidget(), graph) << "the keys on the new item";
    press(f.focusWidget(), Qt::Key_Down);
    press(f.focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    const QRectF moved(graph->Left(), graph->Top(), graph->Width(), graph->Height());
    EXPECT_EQ(moved, placed.adjusted(0, 120, 120, 120));
    EXPECT_TRUE(state.ScreenSetupChanged);
    emit screens.Design().fileCommand(3);  // Save Screen
    records::ControlArray read;
    int count = 0;
    screens::ReadControlsINI(dir.filePath(QStringLiteral("Morvanel Controls Settings.dat")), read, count);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(QRectF(read(5).Left, read(5).Top, read(5).Width, read(5).Height), moved);
    // F6 on the tool box gives the keys back to the marked item (a click on the bare surface took them).
    press(f.focusWidget(), Qt::Key_F6);
    f.Ui().picScreenConfiguration->setFocus(Qt::MouseFocusReason);
    press(toolBox->focusWidget(), Qt::Key_F6);
    EXPECT_EQ(f.focusWidget(), screens.Items().Container(5));
}
