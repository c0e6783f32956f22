/*
 * Drives the page shared by pilot lights, push buttons and toggles through a dialog that the
 * fixture opens on a newly added item. A test sets the page's widgets, then reads the record, the
 * item's container or the preview picture. Saving goes through the dialog's apply, so the page's
 * check, its store into the record and the update of the live item are exercised as one chain.
 * Modal windows and message boxes are answered by the fixture's script, so an answer has to be
 * queued before the action that opens the window.
 */
#include "screens/properties/controlpage.h"
#include "screens/properties/pagekit.h"
#include "screens/properties/propertiestest_util.h"
#include "platform/dialogs/scripteddialogs.h"

#include "screens/pickers.h"
#include "screens/screens_testing.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace screens::properties;
using DialogFixture = DialogFixtureOf<dialogs::ScopedScriptedDialogs>;
using records::ControlInfo;

namespace {
// Pictures are compared by file name alone, so the expected values do not depend on the folder
// they were found in.
QString FileOf(const QString& path) { return QFileInfo(path).fileName(); }
// Palette entry n chosen in the palette window.
void QueuePalette(DialogFixture& f, int n) {
    // The callback runs later, when the window opens modally, so n is captured by value: a
    // reference would dangle once this function has returned.
    f.script.QueueModal([n](QDialog& d) {
        // The cast is unchecked, so the next modal window opened after queueing must be the
        // palette.
        static_cast<screens::frmColorPalette&>(d).SwatchDblClick(n);
        return d.result();
    });
}
}  // namespace

// The signal decides which limits count. An input or output takes only the low value from its box
// and stores 1 for the other three; a channel stores all four. The combo index is stored as the
// signal number: 1 is input 2, 5 is output 3 and 9 is channel 3.
TEST(ControlPage, PilotLightApplyByItsSignal) {
    struct Case {
        const char* name;
        const char* kind;
        // The prefix depends on the kind of light, and the 4 is the palette entry chosen below for
        // the low colour. The same file name is expected in the record and on the live container.
        const char* picture;
        int signal;
        QStringList limits;
        // The four limits after apply, in the order of the boxes. For output 3 the texts -3, x,
        // nothing and y become -3, 1, 1, 1: text in an unused box is neither stored nor refused.
        std::vector<int32_t> stored;
        // A channel's tip spells out its four limits, while an input or output shows just 0.
        QString tip;
    };
    const Case cases[] = {
        {"input 2", "PilotLight", "Lt4.bmp", 1, {"7", "20", "30", "40"}, {7, 1, 1, 1}, "0"},
        {"channel 3", "PilotLightSql", "SqLt4.bmp", 9, {"0", "20", "30", "40"}, {0, 20, 30, 40},
         "Channel: 3 - Low Value: 0 - Low Alarm: 20 - High Alarm: 30 - High Value: 40"},
        {"output 3", "PilotLight3D", "Pl4.bmp", 5, {"-3", "x", "", "y"}, {-3, 1, 1, 1}, "0"},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        const int i = f.Add(QLatin1String(c.kind));
        auto d = f.Open(QLatin1String(c.kind), i);
        auto* p = d->PageAs<ControlPage>();
        p->cmbControlSignal->setCurrentIndex(c.signal);
        const std::array<QLineEdit*, 4> boxes = {p->txtControlLowValue, p->txtControlLowAlarm, p->txtControlHighAlarm,
                                                 p->txtControlHighValue};
        // Setting the text works on a hidden box too, so unusable text gets into boxes that the
        // signal does not use.
        for (size_t k = 0; k < 4; ++k) boxes[k]->setText(c.limits[static_cast<int>(k)]);
        p->cmbBehavior[2]->setCurrentIndex(1);
        // The answer has to be waiting before the double-click, because the palette opens and is
        // answered inside that emit.
        QueuePalette(f, 4);
        emit p->picControlLow->doubleClicked();
        ASSERT_TRUE(d->ApplyChanges()) << c.name;
        const ControlInfo& r = f.Record(i);
        EXPECT_EQ((std::vector<int32_t>{r.LowValue, r.LowAlarm, r.HighAlarm, r.HighValue}), c.stored) << c.name;
        EXPECT_EQ(r.Signal, c.signal) << c.name;
        EXPECT_EQ(r.Behavior2, 1) << c.name;
        // The low colour box feeds the record's normal colour, so palette entry 4 must arrive
        // there unchanged.
        EXPECT_EQ(r.NormalColor, f.items.Env().colorPalette[4]) << c.name;
        EXPECT_EQ(FileOf(r.PictureState1.Trimmed()), QLatin1String(c.picture)) << c.name;
        EXPECT_EQ(f.items.Container(i)->toolTip(), c.tip) << c.name;
        EXPECT_EQ(FileOf(f.items.Container(i)->PictureState1().toString()), QLatin1String(c.picture)) << c.name;
    }
}

// Each picture is named after its colour's palette entry. A colour outside the palette has no such
// name, so apply must leave that state's stored picture alone while it still fills in the first
// state's picture.
TEST(ControlPage, ActionListsMarkTheItemChangedAndForeignColoursKeepTheStoredPicture) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("PilotLight3D"));
    // Written before the dialog opens, because the page takes its colours from the record while
    // loading.
    f.Record(i).LowAlarmColor = 0x123456;  // no palette entry
    f.Record(i).PictureState2 = QStringLiteral("Kept.bmp");
    auto d = f.Open(QStringLiteral("PilotLight3D"), i);
    auto* p = d->PageAs<ControlPage>();
    // Index 1 is the low alarm colour; an empty result is how the page reports that no palette
    // entry matches.
    EXPECT_TRUE(p->ParseControlColor(1, false).isEmpty());
    p->cmbControlAction[1]->setCurrentIndex(1);
    // The action list is the only thing touched, so Apply can be enabled here only because that
    // list reports its change to the dialog.
    EXPECT_TRUE(d->btnApply->isEnabled());
    d->btnApply->click();
    EXPECT_EQ(f.Record(i).AlarmAction1, 1);
    EXPECT_EQ(f.Record(i).PictureState2.Trimmed(), QStringLiteral("Kept.bmp"));
    EXPECT_FALSE(f.Record(i).PictureState1.Trimmed().isEmpty());
}

// Takes one open page from a channel to an output, so what the channel layout leaves behind
// (labels, alarm boxes, a slider up to 500) has to be undone by the switch.
TEST(ControlPage, LayoutFollowsTheSignal) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("PilotLight"));
    auto d = f.Open(QStringLiteral("PilotLight"), i);
    auto* p = d->PageAs<ControlPage>();
    EXPECT_EQ(p->cmbControlVoltage->currentText(), QStringLiteral("0-10 Volts"));
    p->cmbControlSignal->setCurrentIndex(8);  // channel 2
    p->txtControlLowValue->setText(QStringLiteral("10"));
    p->txtControlHighValue->setText(QStringLiteral("500"));
    EXPECT_EQ(p->z[22]->text(), QStringLiteral("Low Value:"));
    // isVisibleTo asks whether the box would show if its panel did, so the answer does not depend
    // on the dialog being on the screen.
    EXPECT_TRUE(p->txtControlHighAlarm->isVisibleTo(p->picControlGeneral));
    // The slider's upper end follows the High Value text: 500 typed gives a maximum of 500.
    EXPECT_EQ(d->PreviewValueSlider()->maximum(), 500);
    p->cmbControlSignal->setCurrentIndex(4);  // output 2
    EXPECT_EQ(p->z[22]->text(), QStringLiteral("Off Color:"));
    EXPECT_EQ(p->z[24]->text(), QStringLiteral("On Color:"));
    EXPECT_FALSE(p->txtControlHighAlarm->isVisibleTo(p->picControlGeneral));
    EXPECT_FALSE(p->picControlAlarm->isVisibleTo(p->picControlGeneral));
    // An output is off or on, so the slider shrinks to 0 and 1 although the limit boxes last held
    // 10 and 500.
    EXPECT_EQ(d->PreviewValueSlider()->minimum(), 0);
    EXPECT_EQ(d->PreviewValueSlider()->maximum(), 1);
    // Index 1 of this behaviour list brings up the box for the second colour, and index 0 takes it
    // away again.
    p->cmbBehavior[1]->setCurrentIndex(1);
    EXPECT_TRUE(p->picControlAlarmOff->isVisibleTo(p->picControlGeneral));
    p->cmbBehavior[1]->setCurrentIndex(0);
    EXPECT_FALSE(p->picControlAlarmOff->isVisibleTo(p->picControlGeneral));
}

// Palette entries 2, 5 and 6 go into the low, high and high-off boxes, so the digit in the
// preview's file name tells which box the picture came from.
TEST(ControlPage, PreviewFollowsTheSliderAndFlashes) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("PilotLight"));
    auto d = f.Open(QStringLiteral("PilotLight"), i);
    auto* p = d->PageAs<ControlPage>();
    p->cmbControlSignal->setCurrentIndex(0);  // input 1
    p->picControlLow->SetColor(static_cast<uint32_t>(f.items.Env().colorPalette[2]));
    p->picControlHigh->SetColor(static_cast<uint32_t>(f.items.Env().colorPalette[5]));
    p->picControlHighOff->SetColor(static_cast<uint32_t>(f.items.Env().colorPalette[6]));
    // Index 1 makes the high state flash between the high colour and the high-off colour.
    p->cmbBehavior[2]->setCurrentIndex(1);
    d->PreviewValueSlider()->setValue(1);
    EXPECT_EQ(FileOf(p->PreviewPicture()), QStringLiteral("Lt5.bmp"));
    QStringList flashes;
    for (int t = 0; t < 3; ++t) {
        // The tick is called by hand, so the test need not wait for the dialog's 500 ms timer.
        p->FlashTick();
        flashes << FileOf(p->PreviewPicture());
    }
    // Either starting phase is accepted; what matters is that the picture changes at each tick and
    // uses only entries 5 and 6.
    EXPECT_TRUE(flashes == (QStringList{"Lt6.bmp", "Lt5.bmp", "Lt6.bmp"}) || flashes == (QStringList{"Lt5.bmp", "Lt6.bmp", "Lt5.bmp"}))
        << flashes.join(QLatin1Char(' ')).toStdString();
    d->PreviewValueSlider()->setValue(0);
    EXPECT_EQ(FileOf(p->PreviewPicture()), QStringLiteral("Lt2.bmp"));
    // A channel-bound light below its low value shows no change.
    p->cmbControlSignal->setCurrentIndex(6);
    p->txtControlLowValue->setText(QStringLiteral("5"));
    p->txtControlHighValue->setText(QStringLiteral("50"));
    // The value goes straight to the page's handler, so the slider's own range cannot alter it.
    // With limits of 5 and 50, a value of 2 is below the low value and the picture stays at Lt2.
    p->SliderScrolled(2);
    EXPECT_EQ(FileOf(p->PreviewPicture()), QStringLiteral("Lt2.bmp"));
}

// Follows a switch's two pictures through the preview, the record, the live item and a screen
// built again from that record. The low colour gives the released picture and the high colour the
// pressed one.
TEST(ControlPage, SwitchesStoreTheirPicture) {
    struct Case {
        const char* kind;
        // May differ from the released picture's name in letter case, which is why both sides are
        // lowered before comparing.
        const char* applied;
        const char* shownAt0;
        const char* shownAt1;
        const char* pressed;  // the second picture: stored, live, and built again from the record
    };
    const Case cases[] = {
        {"PushButton", "pb4u.bmp", "pb4u.bmp", "pb7d.bmp", "pb7d.bmp"},
        {"Toggle", "Togglel.bmp", "ToggleL.bmp", "ToggleR.bmp", "ToggleR.bmp"},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        const int i = f.Add(QLatin1String(c.kind));
        auto d = f.Open(QLatin1String(c.kind), i);
        auto* p = d->PageAs<ControlPage>();
        // A switch offers three signals, while the lights above are set to indexes as high as 9 in
        // the same list.
        EXPECT_EQ(p->cmbControlSignal->count(), 3) << c.kind;
        p->picControlLow->SetColor(static_cast<uint32_t>(f.items.Env().colorPalette[4]));
        p->picControlHigh->SetColor(static_cast<uint32_t>(f.items.Env().colorPalette[7]));
        p->cmbControlSignal->setCurrentIndex(2);
        p->cmbBehavior[0]->setCurrentIndex(1);
        d->PreviewValueSlider()->setValue(1);
        // Picture names are found without regard to letter case.
        EXPECT_EQ(FileOf(p->PreviewPicture()).toLower(), QString::fromLatin1(c.shownAt1).toLower()) << c.kind;
        d->PreviewValueSlider()->setValue(0);
        EXPECT_EQ(FileOf(p->PreviewPicture()).toLower(), QString::fromLatin1(c.shownAt0).toLower()) << c.kind;
        ASSERT_TRUE(d->ApplyChanges());
        const ControlInfo& r = f.Record(i);
        EXPECT_EQ(FileOf(r.PictureState1.Trimmed()).toLower(), QString::fromLatin1(c.applied).toLower()) << c.kind;
        EXPECT_EQ(r.Signal, 2) << c.kind;
        EXPECT_EQ(r.Behavior0, 1) << c.kind;
        EXPECT_EQ(r.ButtonColor, f.items.Env().colorPalette[4]) << c.kind;
        EXPECT_EQ(r.OnColor, f.items.Env().colorPalette[7]) << c.kind;
        // Takes a QVariant so that one helper serves both the record's text and the path held by
        // the container.
        const auto lower = [](const QVariant& path) { return FileOf(path.toString().trimmed()).toLower(); };
        const QString pressed = QString::fromLatin1(c.pressed).toLower();
        EXPECT_EQ(lower(r.PictureState2.Trimmed()), pressed) << c.kind;
        EXPECT_EQ(lower(f.items.Container(i)->PictureState2()), pressed) << c.kind;
        // The screen read again: released in the Off colour, pressed in the On colour.
        DialogFixture again;
        // The new screen gets nothing but the record, so a picture that was right only on the live
        // item would show up here. It holds one item, hence container 1.
        screens::BuildScreen(again.state, again.items, {r});
        EXPECT_EQ(lower(again.items.Container(1)->PictureState1()), QString::fromLatin1(c.shownAt0).toLower()) << c.kind;
        EXPECT_EQ(lower(again.items.Container(1)->PictureState2()), pressed) << c.kind;
    }
}

// A refusal must leave no trace: one message, the record unchanged, the screen not marked as
// changed, and Apply still enabled so the user can correct the field and try again.
TEST(ControlPage, AnInvalidLimitBlocksApply) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("PilotLightSql"));
    auto d = f.Open(QStringLiteral("PilotLightSql"), i);
    auto* p = d->PageAs<ControlPage>();
    p->cmbControlSignal->setCurrentIndex(7);
    p->txtControlHighValue->setText(QStringLiteral("ten"));
    // A copy, since Record gives a reference and the comparison below would otherwise set the
    // record against itself.
    const ControlInfo before = f.Record(i);
    // Cleared here so that a true value below could only come from the refused apply.
    f.state.ScreenSetupChanged = false;
    EXPECT_FALSE(d->ApplyChanges());
    EXPECT_EQ(f.script.MessageTexts(), QStringList{InvalidValueMessage(QStringLiteral("High Value:"), QStringLiteral("ten"))});
    EXPECT_TRUE(f.Record(i) == before);
    EXPECT_FALSE(f.state.ScreenSetupChanged);
    EXPECT_TRUE(d->btnApply->isEnabled());

    // A channel's band that can never be reached is refused too; an input keeps only its low value.
    f.script.Clear();
    p->txtControlLowValue->setText(QStringLiteral("0"));
    p->txtControlLowAlarm->setText(QStringLiteral("60"));
    p->txtControlHighAlarm->setText(QStringLiteral("50"));
    p->txtControlHighValue->setText(QStringLiteral("100"));
    EXPECT_FALSE(d->ApplyChanges());
    ASSERT_EQ(f.script.MessageTexts().size(), 1);
    EXPECT_TRUE(f.script.MessageTexts()[0].startsWith(QStringLiteral("Low Alarm 60 is above High Alarm 50.\r\n")));
    EXPECT_TRUE(f.Record(i) == before);
    // With input 2 the same four texts are accepted, because the crossed alarms 60 and 50 are no
    // longer used.
    p->cmbControlSignal->setCurrentIndex(1);
    EXPECT_TRUE(d->ApplyChanges());
}

// A channel's band with an action holds a value, or the light is refused: a value on a band's lower
// edge falls in that band, so a band whose edges meet is never lit and its action never taken. An
// input or output is off or on, with no band between.
TEST(ControlPage, ABandWithAnActionAndNoWidthIsRefused) {
    const struct {
        int signal;
        // Four limits bound the bands: action 0 belongs to Low Value up to Low Alarm, action 1 to
        // Low Alarm up to High Alarm, and action 2 to the values from High Alarm up. That last
        // band is not empty when High Alarm equals High Value, so 0, 1, 2, 2 with three actions is
        // applied.
        const char* limits[4];
        // 0 is no action, 1 is STOP, and 2 and 3 are OUTPUT 2 and OUTPUT 3. With limits of 7
        // throughout and actions 3, 1, 1, the message names the first empty band, whose action is
        // OUTPUT 3.
        int actions[3];
        const char* wrong;  // the first line of the refusal; empty: applied
    } cases[] = {
        {8, {"0", "2500", "2500", "10000"}, {0, 1, 0},
         "The band from Low Alarm 2500 to High Alarm 2500 holds no value: its action STOP could never be taken."},
        {8, {"100", "100", "2500", "10000"}, {2, 0, 0},
         "The band from Low Value 100 to Low Alarm 100 holds no value: its action OUTPUT 2 could never be taken."},
        {13, {"7", "7", "7", "7"}, {3, 1, 1},
         "The band from Low Value 7 to Low Alarm 7 holds no value: its action OUTPUT 3 could never be taken."},
        {8, {"0", "2500", "2500", "10000"}, {1, 0, 1}, ""},
        {8, {"100", "100", "2500", "10000"}, {0, 3, 0}, ""},
        {8, {"0", "1", "2", "2"}, {1, 1, 1}, ""},
        {1, {"0", "1", "1", "1"}, {1, 1, 1}, ""},  // input 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + " " + c.limits[0] + " " + c.limits[1] + " " + c.limits[2]);
        DialogFixture f;
        const int i = f.Add(QStringLiteral("PilotLight"));
        auto d = f.Open(QStringLiteral("PilotLight"), i);
        auto* p = d->PageAs<ControlPage>();
        p->cmbControlSignal->setCurrentIndex(c.signal);
        const std::array<QLineEdit*, 4> boxes = {p->txtControlLowValue, p->txtControlLowAlarm, p->txtControlHighAlarm,
                                                 p->txtControlHighValue};
        for (size_t k = 0; k < 4; ++k) boxes[k]->setText(QLatin1String(c.limits[k]));
        for (size_t k = 0; k < 3; ++k) p->cmbControlAction[k]->setCurrentIndex(c.actions[k]);
        const ControlInfo before = f.Record(i);
        // Emptied so that the messages counted below come from this apply alone.
        f.script.Clear();
        const bool applied = d->ApplyChanges();
        EXPECT_EQ(applied, !*c.wrong);
        if (applied) {
            EXPECT_TRUE(f.script.MessageTexts().isEmpty()) << f.script.MessageTexts().join('|').toStdString();
            EXPECT_EQ(f.Record(i).AlarmAction1, c.actions[1]);
            continue;
        }
        ASSERT_EQ(f.script.MessageTexts().size(), 1);
        // The message goes on after its first line, so only the text before the first line break
        // is compared.
        EXPECT_EQ(f.script.MessageTexts()[0].section(QStringLiteral("\r\n"), 0, 0), QLatin1String(c.wrong));
        EXPECT_TRUE(f.Record(i) == before);
    }
}
