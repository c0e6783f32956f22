#include "screens/properties/gaugepage.h"
#include "screens/properties/pagekit.h"
#include "screens/properties/propertiestest_util.h"
#include "platform/dialogs/scripteddialogs.h"

#include "screens/pickers.h"

#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace screens::properties;
using DialogFixture = DialogFixtureOf<dialogs::ScopedScriptedDialogs>;
using records::ControlInfo;
using records::ControlKind;

namespace {
void SetBands(GaugePage& p, const char* low, const char* lowAlarm, const char* highAlarm, const char* high) {
    p.txtLowValue->setText(QLatin1String(low));
    p.txtLowAlarm->setText(QLatin1String(lowAlarm));
    p.txtHighAlarm->setText(QLatin1String(highAlarm));
    p.txtHighValue->setText(QLatin1String(high));
}
}  // namespace

TEST(GaugePage, ApplyWritesEveryKindsRecordAndLiveItem) {
    struct Case {
        const char* kind;
        std::function<void(DialogFixture&, int)> check;
    };
    const Case cases[] = {
        {"Car",
         [](DialogFixture& f, int i) {
             const auto* car = f.Live<display::Car>(ControlKind::Car, i);
             EXPECT_EQ(car->CaptionAt(0), QStringLiteral("Oil"));
             EXPECT_EQ(car->CaptionAt(1), QStringLiteral("bar"));
             EXPECT_EQ(car->ScaleMin(), -5);
             EXPECT_EQ(car->ScaleMax(), 2500);
             EXPECT_EQ(car->TickStep(), 250);
             EXPECT_EQ(f.Record(i).Delta, 250);
             EXPECT_EQ(f.Record(i).Unit.Trimmed(), QStringLiteral("bar"));
         }},
        {"LCD",
         [](DialogFixture& f, int i) {
             const auto* led = f.Live<display::NumLED>(ControlKind::LCD, i);
             EXPECT_EQ(led->Digits(), 4);  // "2500"
             EXPECT_EQ(led->OnColor(), 0x00FF00u);
             // Fields the kind does not show are stored with the page's initial values.
             EXPECT_EQ(f.Record(i).Unit.Trimmed(), QString());
             EXPECT_EQ(f.Record(i).Delta, 0);
             EXPECT_EQ(f.Record(i).Orientation, 0);
         }},
        {"LED",
         [](DialogFixture& f, int i) {
             const auto* led = f.Live<display::NumLED>(ControlKind::LED, i);
             EXPECT_EQ(led->BackColor(), 0x123456u);
             EXPECT_EQ(led->Digits(), 4);
         }},
        {"Prog2",
         [](DialogFixture& f, int i) {
             const auto* bar = f.Live<display::GTProgress>(ControlKind::Prog2, i);
             EXPECT_EQ(bar->Max(), 2500.0f);
             EXPECT_EQ(bar->Min(), -5.0f);
             EXPECT_EQ(bar->FloodColor(), 0x00FF00u);
             EXPECT_EQ(bar->ForeColor(), 0x123456u);
             EXPECT_EQ(f.Record(i).ForeColor, 0x123456);
             EXPECT_EQ(f.Record(i).BackColor, 0x123456);
         }},
        {"Text",
         [](DialogFixture& f, int i) {
             const auto* label = f.Live<QLabel>(ControlKind::Text, i);
             EXPECT_EQ(label->property("ForeColor").toUInt(), 0x00FF00u);
             EXPECT_EQ(label->property("BackColor").toUInt(), 0x123456u);
         }},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        const int i = f.Add(QLatin1String(c.kind));
        auto d = f.Open(QLatin1String(c.kind), i);
        auto* p = d->PageAs<GaugePage>();
        p->txtDescription->setText(QStringLiteral("Oil"));
        if (p->txtUnit->isVisibleTo(p->picCarGeneral)) {
            p->txtUnit->setText(QStringLiteral("bar"));
            p->txtDelta->setText(QStringLiteral("250"));
        }
        p->cmbSignal->setCurrentIndex(3);
        p->cmbType->setCurrentIndex(1);
        p->cmbLowAlarm->setCurrentIndex(2);
        SetBands(*p, "-5", "100", "2000", "2500");
        p->picLow->SetColor(0x00FF00);
        p->picBackColor->SetColor(0x123456);
        ASSERT_TRUE(d->ApplyChanges()) << c.kind;
        const ControlInfo& r = f.Record(i);
        EXPECT_EQ(r.Description.Trimmed(), QStringLiteral("Oil")) << c.kind;
        EXPECT_EQ(r.Signal, 3) << c.kind;
        EXPECT_EQ(r.Type, 1) << c.kind;
        EXPECT_EQ(r.Voltage, 0) << c.kind;
        EXPECT_EQ(r.LowAlarmAction, 2) << c.kind;
        EXPECT_EQ(std::vector<int32_t>({r.LowValue, r.LowAlarm, r.HighAlarm, r.HighValue}),
                  std::vector<int32_t>({-5, 100, 2000, 2500})) << c.kind;
        EXPECT_EQ(r.NormalColor, 0x00FF00) << c.kind;
        EXPECT_EQ(f.items.Element(records::KindOf(QLatin1String(c.kind)), f.items.Container(i)->ChildIndex())->toolTip(),
                  QStringLiteral("Channel: 3 - Low Value: -5 - Low Alarm: 100 - High Alarm: 2000 - High Value: 2500"))
            << c.kind;
        c.check(f, i);
    }
}

TEST(GaugePage, AnInvalidValueBlocksApplyWithAMessageAndWritesNothing) {
    struct Case {
        const char* field;
        std::function<QLineEdit*(GaugePage&)> box;
        const char* text;
    };
    const Case cases[] = {
        {"Low Value:", [](GaugePage& p) { return p.txtLowValue; }, "abc"},
        {"Low Alarm:", [](GaugePage& p) { return p.txtLowAlarm; }, "12x"},
        {"High Alarm:", [](GaugePage& p) { return p.txtHighAlarm; }, ""},
        {"High Value:", [](GaugePage& p) { return p.txtHighValue; }, "3000000000"},
        {"Delta:", [](GaugePage& p) { return p.txtDelta; }, "40000"},
        // Letters are no number, not even where a number begins the text or VB would read them as one.
        {"Delta:", [](GaugePage& p) { return p.txtDelta; }, "abc"},
        {"Delta:", [](GaugePage& p) { return p.txtDelta; }, "10x"},
        {"Low Value:", [](GaugePage& p) { return p.txtLowValue; }, "True"},
        {"High Value:", [](GaugePage& p) { return p.txtHighValue; }, "&H10"},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        const int i = f.Add(QStringLiteral("Car"));
        const ControlInfo before = f.Record(i);
        const QString caption = f.Live<display::Car>(ControlKind::Car, i)->CaptionAt(0);
        auto d = f.Open(QStringLiteral("Car"), i);
        auto* p = d->PageAs<GaugePage>();
        p->txtDescription->setText(QStringLiteral("Changed"));
        c.box(*p)->setText(QLatin1String(c.text));
        f.script.Clear();
        f.script.QueueModal([&](QDialog& dialog) {
            static_cast<frmProperties&>(dialog).btnOk->click();
            return dialog.result();
        });
        EXPECT_EQ(d->ShowModal(), QDialog::Rejected) << c.field;  // OK did not close it
        EXPECT_EQ(f.script.MessageTexts(), QStringList{InvalidValueMessage(QLatin1String(c.field), QLatin1String(c.text))});
        EXPECT_TRUE(f.Record(i) == before) << c.field;
        EXPECT_FALSE(f.state.ScreenSetupChanged && f.Record(i).Description.Trimmed() == QStringLiteral("Changed"));
        EXPECT_EQ(f.Live<display::Car>(ControlKind::Car, i)->CaptionAt(0), caption) << c.field;
    }
}

// Limits that leave a band the live display can never reach (a low alarm above the high alarm: the high
// band wins at every value; an alarm outside the item's range; alarms on each other while the band
// between them has an action: a value on them falls in the band above) are refused with what is wrong,
// the record and the item left as they were; an item stored so still opens, and Cancel keeps it.
// Alarms on each other without an action between them, alarms on the range's ends, and a counter's
// limits are taken.
TEST(GaugePage, ABandThatCanNeverBeReachedIsRefused) {
    const QString suffix = QStringLiteral("\r\nA band could never be reached, nor its action taken. The alarms must lie from "
                                          "Low Value to High Value, Low Alarm not above High Alarm, and a band with an "
                                          "action must hold a value.");
    const struct {
        const char* kind;
        const char* bands[4];
        int lowAction, highAction;
        int style;          // a car gauge's style
        const char* wrong;  // empty: applied
    } cases[] = {
        {"LCD", {"0", "9500", "9000", "10000"}, 1, 0, 0, "Low Alarm 9500 is above High Alarm 9000."},
        {"Car", {"0", "8000", "12000", "10000"}, 1, 0, 0, "High Alarm 12000 is above High Value 10000."},
        {"Prog1", {"100", "50", "9000", "10000"}, 1, 0, 0, "Low Alarm 50 is below Low Value 100."},
        {"Text", {"10", "5", "6", "0"}, 1, 0, 0, "Low Alarm 5 is below Low Value 10."},
        {"LED", {"0", "11000", "12000", "10000"}, 1, 0, 0, "High Alarm 12000 is above High Value 10000."},
        // Alarms on each other: the band between them holds no value.
        {"LCD", {"0", "2500", "2500", "10000"}, 1, 0, 0,
         "The band from Low Alarm 2500 to High Alarm 2500 holds no value: its action STOP could never be taken."},
        {"LED", {"0", "4", "4", "5"}, 2, 0, 0,
         "The band from Low Alarm 4 to High Alarm 4 holds no value: its action OUTPUT 2 could never be taken."},
        {"Car", {"0", "2500", "2500", "10000"}, 1, 0, 0,
         "The band from Low Alarm 2500 to High Alarm 2500 holds no value: its action STOP could never be taken."},
        {"Prog3", {"0", "7000", "7000", "10000"}, 3, 1, 0,
         "The band from Low Alarm 7000 to High Alarm 7000 holds no value: its action OUTPUT 3 could never be taken."},
        {"Text", {"0", "7000", "7000", "7000"}, 1, 0, 0,
         "The band from Low Alarm 7000 to High Alarm 7000 holds no value: its action STOP could never be taken."},
        {"Prog2", {"-5", "-5", "-5", "-5"}, 1, 1, 0,
         "The band from Low Alarm -5 to High Alarm -5 holds no value: its action STOP could never be taken."},
        // A gauge of style 3 takes the high alarm's action between the alarms, the low alarm's below.
        {"Car", {"0", "2500", "2500", "10000"}, 0, 1, 3,
         "The band from Low Alarm 2500 to High Alarm 2500 holds no value: its action STOP could never be taken."},
        {"Car", {"0", "2500", "2500", "10000"}, 1, 0, 3, ""},
        // A bar shows a value below a tenth of its High Value as its Low Value: a band wholly below it
        // holds none, unless the Low Value lies on the Low Alarm.
        {"Prog1", {"0", "100", "700", "7000"}, 1, 0, 0,
         "The band from a tenth of High Value 700 to High Alarm 700 holds no value: its action STOP could never be taken."},
        {"Prog2", {"0", "100", "701", "7000"}, 1, 0, 0, ""},
        {"Prog3", {"100", "100", "500", "7000"}, 2, 0, 0, ""},
        {"LCD", {"0", "100", "500", "7000"}, 1, 0, 0, ""},
        // No action between the alarms: the item only shows colours.
        {"LCD", {"0", "4", "4", "5"}, 0, 1, 0, ""},
        {"Prog1", {"0", "7000", "7000", "10000"}, 0, 2, 0, ""},
        {"Car", {"0", "0", "10000", "10000"}, 1, 1, 0, ""},
        {"LED", {"0", "2499", "2500", "10000"}, 1, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.bands[1] + " " + c.bands[2] + " actions " + std::to_string(c.lowAction) +
                     "/" + std::to_string(c.highAction) + " style " + std::to_string(c.style));
        DialogFixture f;
        const int i = f.Add(QLatin1String(c.kind));
        const ControlInfo before = f.Record(i);
        auto d = f.Open(QLatin1String(c.kind), i);
        auto* p = d->PageAs<GaugePage>();
        p->cmbLowAlarm->setCurrentIndex(c.lowAction);
        p->cmbHighAlarm->setCurrentIndex(c.highAction);
        p->Car1->setGaugeType(c.style);
        SetBands(*p, c.bands[0], c.bands[1], c.bands[2], c.bands[3]);
        f.script.Clear();
        const bool applied = d->ApplyChanges();
        if (!*c.wrong) {
            EXPECT_TRUE(applied);
            EXPECT_TRUE(f.script.MessageTexts().isEmpty()) << f.script.MessageTexts().join('|').toStdString();
            continue;
        }
        EXPECT_FALSE(applied);
        ASSERT_EQ(f.script.MessageTexts().size(), 1);
        EXPECT_EQ(f.script.MessageTexts()[0], QLatin1String(c.wrong) + suffix);
        EXPECT_TRUE(f.Record(i) == before);
        EXPECT_TRUE(d->btnApply->isEnabled());

        // Stored so (an older screen), the item opens with its limits; Cancel writes nothing.
        ControlInfo stored = before;
        stored.LowValue = WholeLong(QLatin1String(c.bands[0])).value();
        stored.LowAlarm = WholeLong(QLatin1String(c.bands[1])).value();
        stored.HighAlarm = WholeLong(QLatin1String(c.bands[2])).value();
        stored.HighValue = WholeLong(QLatin1String(c.bands[3])).value();
        stored.LowAlarmAction = static_cast<int16_t>(c.lowAction);
        f.Record(i) = stored;
        auto again = f.Open(QLatin1String(c.kind), i);
        EXPECT_EQ(again->PageAs<GaugePage>()->txtLowAlarm->text(), QLatin1String(c.bands[1]));
        again->btnCancel->click();
        EXPECT_TRUE(f.Record(i) == stored);
    }
    // A counter's limits are the program's, its band fields shut and its bands without action: an item
    // stored on a counter with limits out of order is applied as it is.
    DialogFixture f;
    const int i = f.Add(QStringLiteral("LCD"));
    f.Record(i).Signal = 8;
    f.Record(i).LowAlarm = 9;
    f.Record(i).HighAlarm = 8;
    auto d = f.Open(QStringLiteral("LCD"), i);
    ASSERT_FALSE(d->PageAs<GaugePage>()->txtLowAlarm->isEnabled());
    EXPECT_TRUE(d->ApplyChanges()) << f.script.MessageTexts().join('|').toStdString();
}

TEST(GaugePage, CounterSignalsFixTheScaleAndDisableTheBands) {
    struct Case {
        const char* kind;
        int signal;
        int steps;
        QStringList values;
        const char* description;
    };
    const Case cases[] = {
        {"LCD", 8, 31, {"0", "8", "9", "10"}, "Cycle"},  // 10 cycles
        {"Car", 9, 31, {"0", "24", "27", "31"}, "Step"},
        {"Prog1", 9, 5, {"0", "4", "4", "5"}, "Step"},
        {"Text", 16, 5, {"0", "0", "0", "0"}, "Elapsed Cycle Time"},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        f.items.Env().numberOfSteps = c.steps;
        const int i = f.Add(QLatin1String(c.kind));
        auto d = f.Open(QLatin1String(c.kind), i);
        auto* p = d->PageAs<GaugePage>();
        p->cmbHighAlarm->setCurrentIndex(1);
        p->cmbSignal->setCurrentIndex(c.signal);
        EXPECT_EQ((QStringList{p->txtLowValue->text(), p->txtLowAlarm->text(), p->txtHighAlarm->text(),
                               p->txtHighValue->text()}),
                  c.values) << c.kind;
        EXPECT_EQ(p->txtDescription->text(), QLatin1String(c.description)) << c.kind;
        EXPECT_FALSE(p->txtLowValue->isEnabled()) << c.kind;
        EXPECT_EQ(p->cmbHighAlarm->currentIndex(), 0) << c.kind;
        EXPECT_EQ(p->picHigh->Color(), p->picLow->Color()) << c.kind;
        EXPECT_TRUE(d->btnApply->isEnabled()) << c.kind;
        // A channel enables the fields again and keeps the counter's texts.
        p->cmbSignal->setCurrentIndex(2);
        EXPECT_TRUE(p->txtLowValue->isEnabled()) << c.kind;
        EXPECT_EQ(p->txtHighValue->text(), c.values.last()) << c.kind;
    }
    // A car applied on a counter: falling style without zones, the counter's scale and unit.
    DialogFixture f;
    const int i = f.Add(QStringLiteral("Car"));
    auto d = f.Open(QStringLiteral("Car"), i);
    d->PageAs<GaugePage>()->cmbSignal->setCurrentIndex(8);
    ASSERT_TRUE(d->ApplyChanges());
    const ControlInfo& r = f.Record(i);
    EXPECT_EQ(r.GaugeType, 3);
    EXPECT_FALSE(r.ShowWarning || r.ShowDanger);
    EXPECT_EQ(r.HighValue, 10);
    EXPECT_EQ(r.Unit.Trimmed(), QStringLiteral("Position"));
}

TEST(GaugePreview, TheSliderColoursReadoutsBarsAndLabelsByBand) {
    DialogFixture f;
    for (const char* kind : {"LCD", "Prog3", "Text"}) {
        const int i = f.Add(QLatin1String(kind));
        auto d = f.Open(QLatin1String(kind), i);
        auto* p = d->PageAs<GaugePage>();
        SetBands(*p, "5", "20", "80", "100");
        p->picLow->SetColor(0x000001);
        p->picAlarm->SetColor(0x000002);
        p->picHigh->SetColor(0x000003);
        const auto shown = [&]() -> uint32_t {
            if (p->picLCD->isVisibleTo(p->picLCD->parentWidget())) return p->LCD->OnColor();
            if (p->lblText->isVisibleTo(p->lblText->parentWidget())) return p->lblText->property("ForeColor").toUInt();
            return p->Prog->FloodColor();
        };
        const struct {
            int v;
            uint32_t colour;
        } steps[] = {{10, 1}, {20, 2}, {80, 3}, {3, 3}};  // below the low value: no change
        const bool changed = d->PropertiesChanged();
        for (const auto& s : steps) {
            // The slider reports the operator's moves; 3 lies below its range, as when the limits were
            // typed after it moved.
            if (s.v >= d->PreviewValueSlider()->minimum()) d->PreviewValueSlider()->setValue(s.v);
            else p->SliderScrolled(s.v);
            EXPECT_EQ(shown(), s.colour) << kind << " " << s.v;
        }
        EXPECT_EQ(d->PropertiesChanged(), changed) << kind;  // moving the slider is no edit
        if (QLatin1String(kind) == QLatin1String("Prog3")) {
            d->PreviewValueSlider()->setValue(50);
            EXPECT_EQ(p->Prog->Caption(), QStringLiteral("50%"));
            p->cmbOrientation->setCurrentIndex(1);
            EXPECT_EQ(p->picProg->geometry(), QRect(153, 7, 41, 233));  // 2300, 100, 615 x 3500 twips
        }
        if (QLatin1String(kind) == QLatin1String("Text")) EXPECT_EQ(p->lblText->text(), QStringLiteral("3"));  // the number, in the colour it had
        EXPECT_EQ(d->PreviewValueSlider()->minimum(), 5) << kind;
        EXPECT_EQ(d->PreviewValueSlider()->maximum(), 100) << kind;
    }
}

TEST(GaugePreview, TheGaugeChooserSetsStyleZonesAndEntryZeroItsScale) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("Car"));
    auto d = f.Open(QStringLiteral("Car"), i);
    auto* p = d->PageAs<GaugePage>();
    SetBands(*p, "10", "20", "30", "40");
    d->btnApply->click();
    const auto choose = [&](int entry) {
        f.script.QueueModal([entry](QDialog& chooser) {
            if (entry >= 0) static_cast<screens::frmCarGauges&>(chooser).SampleDblClick(entry);
            else chooser.reject();
            return chooser.result();
        });
        emit p->Car1->DblClick();
    };
    choose(-1);
    EXPECT_FALSE(d->PropertiesChanged());
    choose(4);
    EXPECT_EQ(p->Car1->GaugeType(), 3);
    EXPECT_EQ(p->txtHighValue->text(), QStringLiteral("40"));
    EXPECT_TRUE(d->PropertiesChanged());
    choose(0);
    EXPECT_EQ(p->Car1->GaugeType(), 0);
    EXPECT_EQ((std::vector<int>{p->Car1->ScaleMin(), p->Car1->WarningLimit(), p->Car1->DangerLimit(), p->Car1->ScaleMax()}),
              (std::vector<int>{0, 80, 90, 100}));
    EXPECT_EQ(p->Car1->TickStep(), 10);
    choose(3);
    EXPECT_TRUE(p->txtDescription->text().isEmpty());
    EXPECT_FALSE(p->picLow->isVisibleTo(p->picCarGeneral) || p->picHigh->isVisibleTo(p->picCarGeneral));
}

// A read-out's cells come from its high value, whichever way the number was typed: the preview as it
// is typed, the item on Apply, and the item rebuilt from the record alike. An emptied box keeps the
// preview's cells.
TEST(GaugePage, AReadoutIsSizedFromItsHighValueNotItsText) {
    const struct {
        const char* typed;
        int digits;
    } cases[] = {{"1e4", 5}, {"2500", 4}, {" 100 ", 3}, {"-500", 4}, {"1.5E+3", 4}, {"3000.4", 4}};
    for (const char* kind : {"LCD", "LED"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind) + " \"" + c.typed + "\"");
            DialogFixture f;
            const int i = f.Add(QLatin1String(kind));
            auto d = f.Open(QLatin1String(kind), i);
            auto* p = d->PageAs<GaugePage>();
            display::NumLED* preview = QLatin1String(kind) == QLatin1String("LCD") ? p->LCD : p->LED;
            SetBands(*p, "-1000", "-900", "-800", c.typed);
            EXPECT_EQ(preview->Digits(), c.digits);
            ASSERT_TRUE(d->ApplyChanges()) << f.script.MessageTexts().join('|').toStdString();
            const ControlKind k = records::KindOf(QLatin1String(kind));
            EXPECT_EQ(f.Live<display::NumLED>(k, i)->Digits(), c.digits);
            EXPECT_EQ(f.Live<display::NumLED>(k, i)->Digits(), screens::ReadoutDigits(f.Record(i).HighValue));
            p->txtHighValue->clear();
            EXPECT_EQ(preview->Digits(), c.digits);
        }
    }
}

// A number field's text is a number as typed, blanks around it allowed, or it is refused: no word, no
// infinity, no full-width digits, no comma for the point, nothing beyond the field's type; a whole
// field rounds a point half to even.
TEST(PageKit, ANumberFieldTakesANumberAsTypedOrNothing) {
    const struct {
        const char* typed;
        std::optional<int32_t> asLong;
        std::optional<int16_t> asInteger;
        std::optional<float> asSingle;
    } cases[] = {
        {" 12 ", 12, 12, 12.0f},
        {"-0", 0, 0, 0.0f},
        {"1.5", 2, 2, 1.5f},
        {"2.5", 2, 2, 2.5f},
        {"1e4", 10000, 10000, 10000.0f},
        {"40000", 40000, std::nullopt, 40000.0f},
        {"3000000000", std::nullopt, std::nullopt, 3e9f},
        {"99999999999999999999999999999999999999999", std::nullopt, std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt},
        {"-infinity", std::nullopt, std::nullopt, std::nullopt},
        {"\xef\xbc\x91\xef\xbc\x92", std::nullopt, std::nullopt, std::nullopt},  // full-width 12
        {"1,5", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt, std::nullopt},
        {"12 3", std::nullopt, std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        const QString text = QString::fromUtf8(c.typed);
        EXPECT_EQ(WholeLong(text), c.asLong);
        EXPECT_EQ(WholeInteger(text), c.asInteger);
        EXPECT_EQ(WholeSingle(text), c.asSingle);
    }
}
