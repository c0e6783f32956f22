/*
 * Checks what the two pickers return, mark and look like, where they open, and the tool box's
 * read-outs and pictures. A picker case queues a callback, and Pick then runs the dialog with that
 * callback playing the user and ending it. The callback therefore has to be queued before Pick is
 * called. One dialog serves a whole table of cases, so the order of the cases also tests that
 * nothing is left over from the opening before.
 */
#include "screens/pickers.h"
#include "screens/toolbox.h"

#include "common/aboutdialog.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/car.h"

#include <QFrame>
#include <QImage>
#include <QScreen>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using namespace screens;

TEST(Pickers, PaletteGivesThePositionChosen) {
    dialogs::ScopedScriptedDialogs script;
    frmColorPalette palette(DefaultPaletteEnv(QString()));
    // The swatches four to a row (the window is wider than they for its title, they in its middle).
    const QPoint first = palette.picColor(1)->geometry().topLeft();
    // The top margin of 30 twips comes to 2 pixels, at 15 twips to the pixel.
    EXPECT_EQ(first.y(), 2);
    // Swatch 14 is in column 1 and row 3, so it lies 540 and 1620 twips from the first: 36 and 108
    // pixels.
    EXPECT_EQ(palette.picColor(14)->geometry().topLeft() - first, QPoint(36, 108));  // 570, 1650 twips
    EXPECT_EQ(palette.picColor(13)->geometry().topLeft() - first, QPoint(0, 108));   // 30, 1650
    struct Case {
        const char* name;
        std::function<void(frmColorPalette&)> act;
        int expected;
    };
    // The third case follows one that chose 7 on the same dialog, so its 0 shows that Pick forgets
    // the earlier click.
    const Case cases[] = {
        {"OK without a click", [](frmColorPalette& p) { p.btnOk->click(); }, 0},
        {"3, then 7, then OK", [](frmColorPalette& p) { p.SwatchClick(3); p.SwatchClick(7); p.btnOk->click(); }, 7},
        {"a later OK without a click", [](frmColorPalette& p) { p.btnOk->click(); }, 0},
        {"double-click on 12", [](frmColorPalette& p) { p.SwatchDblClick(12); }, 12},
        {"click, then Cancel", [](frmColorPalette& p) { p.SwatchClick(2); p.btnCancel->click(); }, 0},
    };
    for (const Case& c : cases) {
        script.QueueModal([&](QDialog& d) {
            c.act(static_cast<frmColorPalette&>(d));
            return d.result();
        });
        EXPECT_EQ(palette.Pick(), c.expected) << c.name;
    }
    // These clicks come after the last Pick, so no opening clears the marks: the click on 7 must
    // itself unmark 3.
    palette.SwatchClick(3);
    palette.SwatchClick(7);
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(palette.picColor(n)->frameShadow() == QFrame::Raised, n == 7) << n;
}

TEST(Pickers, GaugePickerMarksOneSample) {
    dialogs::ScopedScriptedDialogs script;
    frmCarGauges picker;
    struct Case {
        const char* name;
        std::function<void(frmCarGauges&)> act;
        int expected;
    };
    // Cancel must give -1 though the click on 5 was already stored, while the close box keeps its
    // 2.
    const Case cases[] = {
        {"Ok without a click", [](frmCarGauges& p) { p.btnOk->click(); }, -1},
        {"0, then 4, then Ok", [](frmCarGauges& p) { p.SampleClick(0); p.SampleClick(4); p.btnOk->click(); }, 4},
        {"2, then the close box", [](frmCarGauges& p) { p.SampleClick(2); p.close(); }, 2},
        {"5, then Cancel", [](frmCarGauges& p) { p.SampleClick(5); p.btnCancel->click(); }, -1},
        {"double-click on 1", [](frmCarGauges& p) { p.SampleDblClick(1); }, 1},
    };
    for (const Case& c : cases) {
        script.QueueModal([&](QDialog& d) {
            c.act(static_cast<frmCarGauges&>(d));
            return d.result();
        });
        EXPECT_EQ(picker.Pick(), c.expected) << c.name;
    }
    picker.SampleClick(0);
    picker.SampleClick(4);
    // Sample 0 was clicked first, so this also shows that its mark went when 4 was clicked.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(picker.Car(k)->MarkStyle() != 0, k == 4) << k;
    EXPECT_EQ(picker.Car(3)->CaptionAt(0), QString());
    // Each sample shows the style and zones that its entry gives the caller.
    const std::array<std::array<int, 3>, 6> looks = {{{0, 1, 1}, {3, 0, 1}, {0, 0, 1}, {0, 0, 0}, {3, 1, 1}, {0, 1, 1}}};
    // The looks are written out here and not read from kGaugeSamples, so a change to that table
    // has to be made in both places. The two flags compare as 0 or 1.
    for (int k = 0; k < 6; ++k) {
        const display::Car& car = *picker.Car(k);
        EXPECT_EQ((std::array<int, 3>{car.GaugeType(), car.ShowWarning(), car.ShowDanger()}), looks[static_cast<size_t>(k)]) << k;
    }
}

TEST(Pickers, BothOpenCentredInTheWorkArea) {
    dialogs::ScopedScriptedDialogs script;
    QWidget owner;
    // The owner lies in the top left corner, so a dialog centred on its parent would miss the
    // place expected.
    owner.setGeometry(0, 0, 200, 100);
    frmColorPalette palette(DefaultPaletteEnv(QString()), &owner);
    frmCarGauges picker(&owner);
    for (QDialog* d : std::initializer_list<QDialog*>{&palette, &picker}) {
        // The two start out different, so the comparison below fails if the callback never runs.
        QPoint at(-1, -1), centred;
        script.QueueModal([&](QDialog& shown) {
            // The place is read inside the callback, while Pick has the dialog open and after it
            // was centred.
            at = shown.pos();
            const QRect area = shown.screen()->availableGeometry();
            centred = common::CenteredPosition(area, shown.frameGeometry().width(), shown.frameGeometry().height());
            return int(QDialog::Rejected);
        });
        // Pick belongs to each picker and not to QDialog, hence the choice by address.
        if (d == &palette) palette.Pick();
        else picker.Pick();
        EXPECT_EQ(at, centred) << d->windowTitle().toStdString();
        EXPECT_NE(at, QPoint(0, 0));
    }
}

TEST(ToolBox, ReadOutsAndPictures) {
    frmToolBox box(DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data")));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Tool box"));
    EXPECT_EQ(box.lblToolLocation->text(), QStringLiteral("0, 0"));
    EXPECT_EQ(box.lblToolSize->text(), QStringLiteral("0 x 0"));
    QWidget surface;
    ContainerDragSize c(&surface);
    // The read-outs show these four numbers unchanged: left and top, then width and height.
    c.Move(1485, 795, 3030, 2415);
    box.UpdateControlInfo(c);
    EXPECT_EQ(box.lblToolLocation->text(), QStringLiteral("1485, 795"));
    EXPECT_EQ(box.lblToolSize->text(), QStringLiteral("3030 x 2415"));
    // The decimal point is the locale's, so the expected text is built with it and not with a
    // fixed point.
    EXPECT_EQ(frmToolBox::ReadOutNumber(792.5f), QStringLiteral("792") + QLocale().decimalPoint() + QStringLiteral("5"));
    QStringList tags;
    for (int i = 0; i < frmToolBox::kKinds; ++i) {
        tags << box.picControl(i)->property("Tag").toString();
        EXPECT_FALSE(box.picControl(i)->pixmap().isNull()) << i;
    }
    EXPECT_EQ(tags, (QStringList{"Label", "LCD", "LED", "Car", "Text", "Prog3", "Prog1", "Prog2", "PilotLight",
                                 "PilotLightSql", "PilotLight3D", "PushButton", "Toggle", "StripChart", "RPM Graph"}));
    EXPECT_EQ(box.picControl(3)->toolTip(), QStringLiteral("Car Gauge"));
    float left = -1, top = -1;
    QObject::connect(&box, &frmToolBox::unloaded, [&](float l, float t) { left = l; top = t; });
    box.move(40, 60);
    box.show();
    box.close();
    // The signal carries twips: 40 and 60 pixels, at 15 twips each, are 600 and 900.
    EXPECT_FLOAT_EQ(left, 600);
    EXPECT_FLOAT_EQ(top, 900);
}

// The label's picture shows its "10000" whole: no glyph reaches the picture's right edge.
TEST(ToolBox, TheLabelPictureShowsItsTextWhole) {
    frmToolBox box(DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data")));
    const QImage picture = box.picControl(0)->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    // Dark pixels are counted first, since a blank picture would pass the edge check below.
    int dark = 0;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y) dark += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(dark, 10);  // the text is there
    // Only the last two columns are checked, and each pixel there must be light: a grey of 160 or
    // more.
    for (int x = picture.width() - 2; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            EXPECT_GE(qGray(picture.pixel(x, y)), 160) << x << ", " << y;
}
