/*
 * Tests the properties dialog as a whole, across the kinds of item: when it opens, what the
 * buttons write, how tabs and shortcuts move, and how the preview slider sets its range. The
 * fixture holds the screen state and items, so a test can close one dialog and open another on the
 * same record to see what was kept. Some tests only open and read, while others run the dialog
 * modally with a queued callback playing the user. Those that check visibility or send keys show
 * the dialog first.
 */
#include "screens/properties/frmproperties.h"
#include "screens/properties/gaugepage.h"
#include "screens/properties/propertiestest_util.h"
#include "platform/dialogs/scripteddialogs.h"
#include "screens/properties/stripchartpage.h"
#include "screens/properties/controlpage.h"
#include "screens/properties/labelpage.h"
#include "screens/properties/rpmgraphpage.h"
#include "screens/properties/pagekit.h"

#include "platform/display/car.h"
#include "platform/display/strip.h"
#include "screens/stripchartitem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <functional>

using namespace screens::properties;
using DialogFixture = DialogFixtureOf<dialogs::ScopedScriptedDialogs>;
using screens::StripChartFrame;
using records::ControlKind;

// Each refused case fails a different condition: index too low, index too high, unknown kind text,
// a kind that does not match the record, and a missing container. The last two cases show that the
// same screen still opens valid items.
TEST(PropertiesDialog, OpensOnlyForAnItemThatExists) {
    DialogFixture f;
    const int car = f.Add(QStringLiteral("Car"));
    const int light = f.Add(QStringLiteral("PilotLight"));
    const int gone = f.Add(QStringLiteral("LCD"));
    f.items.UnloadItem(gone);
    struct Case {
        const char* name;
        QString kind;
        int index;
        bool opens;
    };
    const Case cases[] = {
        {"index 0", "Car", 0, false},
        {"beyond the records", "Car", 99, false},
        {"a kind text outside the table", "Gauge", car, false},
        {"the kind of another item", "LCD", car, false},
        {"an item whose container is gone", "LCD", gone, false},
        {"a car gauge", "Car", car, true},
        {"a pilot light", "PilotLight", light, true},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, since one that has loaded a page refuses to load again.
        frmProperties d(f.state, f.items);
        EXPECT_EQ(d.LoadItem(c.kind, c.index), c.opens) << c.name;
        // The page exists exactly when loading succeeded, so a refusal must come before anything
        // is built.
        EXPECT_EQ(d.Page() != nullptr, c.opens) << c.name;
    }
    frmProperties d(f.state, f.items);
    ASSERT_TRUE(d.LoadItem(QStringLiteral("Car"), car));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Car Gauge Properties"));
    EXPECT_FALSE(d.btnApply->isEnabled());
    EXPECT_FALSE(d.PropertiesChanged());
    EXPECT_EQ(d.picProperties[0]->x(), 14);  // 210 twips
    // An unselected panel is parked at -20000 twips, which is about -1333 pixels at 15 twips to
    // the pixel.
    EXPECT_LT(d.picProperties[1]->x(), -1000);
    EXPECT_FALSE(d.btnOk->autoDefault() || d.btnCancel->autoDefault() || d.btnApply->autoDefault());
}

TEST(PropertiesDialog, ApplyWritesRecordAndItemWhileCancelAndTheCloseBoxWriteNothing) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("Car"));
    struct Case {
        const char* name;
        // Called from inside the modal run, so each way of closing acts on a dialog that is open
        // and already edited.
        std::function<void(frmProperties&)> close;
        bool written;
    };
    const Case cases[] = {
        {"Cancel", [](frmProperties& d) { d.btnCancel->click(); }, false},
        {"the close box", [](frmProperties& d) { d.close(); }, false},
        {"Esc", [](frmProperties& d) { d.reject(); }, false},
        {"OK", [](frmProperties& d) { d.btnOk->click(); }, true},  // last: the item keeps what it shows
    };
    for (const Case& c : cases) {
        // Reset for each case, so a write left over from another case cannot pass for this one's.
        f.Record(i).Description = QStringLiteral("Before");
        f.state.ScreenSetupChanged = false;
        frmProperties d(f.state, f.items);
        ASSERT_TRUE(d.LoadItem(QStringLiteral("Car"), i));
        // Captures by reference, which works because the callback runs inside ShowModal below,
        // while the case and the fixture still exist.
        f.script.QueueModal([&](QDialog& dialog) {
            auto& p = static_cast<frmProperties&>(dialog);
            p.PageAs<GaugePage>()->txtDescription->setText(QStringLiteral("After"));
            EXPECT_TRUE(p.btnApply->isEnabled()) << c.name;
            c.close(p);
            // Hands back the result that the closing action has just set, which becomes the result
            // of the modal run.
            return p.result();
        });
        d.ShowModal();
        EXPECT_EQ(f.Record(i).Description.Trimmed(), c.written ? QStringLiteral("After") : QStringLiteral("Before")) << c.name;
        EXPECT_EQ(f.state.ScreenSetupChanged, c.written) << c.name;
        // The gauge on the screen must agree with the record: its first caption reads After only
        // when the dialog wrote.
        EXPECT_EQ(f.Live<display::Car>(ControlKind::Car, i)->CaptionAt(0) == QStringLiteral("After"), c.written) << c.name;
        // Both timers must be idle after any of the four endings, including those that never reach
        // apply.
        EXPECT_FALSE(d.tmrFlash->isActive() || d.tmrStripChart->isActive()) << c.name;
    }
}

// Cancel drops only what was typed after the last apply. Applied was stored by the button and
// stays; Dropped never leaves the text box.
TEST(PropertiesDialog, ApplyKeepsTheDialogOpenAndWhatItWroteSurvivesCancel) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("Car"));
    auto d = f.Open(QStringLiteral("Car"), i);
    auto* page = d->PageAs<GaugePage>();
    page->txtDescription->setText(QStringLiteral("Applied"));
    d->btnApply->click();
    EXPECT_FALSE(d->btnApply->isEnabled());
    EXPECT_FALSE(d->PropertiesChanged());
    page->txtDescription->setText(QStringLiteral("Dropped"));
    d->btnCancel->click();
    EXPECT_EQ(f.Record(i).Description.Trimmed(), QStringLiteral("Applied"));
}

// A text box takes no more than its field stores: a long text typed or pasted keeps its front, and
// Apply stores exactly what the box shows.
TEST(PropertiesDialog, TextBoxesTakeNoMoreThanTheirFieldStores) {
    DialogFixture f;
    using records::ControlInfo;
    struct Case {
        QString kind;
        // Finds the text box under test in an open dialog; a function is needed because the page
        // classes differ and each case opens its own dialog.
        std::function<QLineEdit*(frmProperties&)> box;
        std::function<QString(const ControlInfo&)> stored;
    };
    const auto description = [](const ControlInfo& r) { return r.Description.Trimmed(); };
    const Case cases[] = {
        {"Car", [](frmProperties& d) { return d.PageAs<GaugePage>()->txtDescription; }, description},
        {"Car", [](frmProperties& d) { return d.PageAs<GaugePage>()->txtUnit; },
         [](const ControlInfo& r) { return r.Unit.Trimmed(); }},
        {"PilotLight", [](frmProperties& d) { return d.PageAs<ControlPage>()->txtControlDescription; }, description},
        {"Label", [](frmProperties& d) { return d.PageAs<LabelPage>()->txtText; }, description},
        {"RPM Graph", [](frmProperties& d) { return d.PageAs<RPMGraphPage>()->txtRPMDescription; }, description},
        {"StripChart", [](frmProperties& d) { return d.PageAs<StripChartPage>()->txtStripChartDescription; }, description},
    };
    for (const Case& c : cases) {
        const int i = f.Add(c.kind);
        auto d = f.Open(c.kind, i);
        QLineEdit* box = c.box(*d);
        // 35 characters four times over, 140 in all. The words follow a fixed order, so startsWith
        // below can tell a kept front from a kept end.
        const QString typed = QStringLiteral("Exhaust valve lift at the cam nose ").repeated(4);
        box->setFocus();
        // With the old text selected, insert replaces it, as typing or pasting over a selection
        // would.
        box->selectAll();
        box->insert(typed);
        d->btnApply->click();
        EXPECT_TRUE(typed.startsWith(box->text())) << c.kind.toStdString();
        // Both sides are trimmed because the box may cut the text just after a word, leaving a
        // space at the end that the trimmed record does not show.
        EXPECT_EQ(c.stored(f.Record(i)), box->text().trimmed()) << c.kind.toStdString() << ": nothing cut at Apply";
        d->btnCancel->click();
    }
}

TEST(PropertiesDialog, TabsMovePanelsAndCtrlTabCycles) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("PilotLight"));
    auto d = f.Open(QStringLiteral("PilotLight"), i);
    // The light's page asks for the flash timer, and loading starts it before the dialog is shown.
    EXPECT_TRUE(d->tmrFlash->isActive());
    // Starts at 2 because the dialog opens on 0, and setting a tab bar to the index it already has
    // sends no signal.
    for (int tab : {2, 1, 0}) {
        d->tabsProperties->setCurrentIndex(tab);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(d->picProperties[static_cast<size_t>(p)]->isEnabled(), p == tab);
            // 14 pixels is the in-place position, so exactly the selected panel may be there.
            EXPECT_EQ(d->picProperties[static_cast<size_t>(p)]->x() == 14, p == tab);
        }
        EXPECT_TRUE(d->tmrFlash->isActive());  // switching tabs leaves the timer running
    }
    // Ctrl+Tab steps to the next tab, from the last to the first; Ctrl+Shift+Tab does nothing.
    d->show();
    // The shortcut works in window context, so it needs the dialog to be the active window before
    // keys are sent.
    QApplication::setActiveWindow(d.get());
    d->tabsProperties->setCurrentIndex(2);
    QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
    // From the last tab, (2 + 1) % 3 is 0, so the step wraps round to General.
    EXPECT_EQ(d->tabsProperties->currentIndex(), 0);
    QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(d->tabsProperties->currentIndex(), 0);
    // Only the strip chart has a Special page.
    EXPECT_TRUE(d->picProperties[1]->findChildren<QWidget*>().isEmpty());
}

// A tab with nothing on it is not offered, and Ctrl+Tab steps over it.
TEST(PropertiesDialog, OnlyATabWithSomethingOnItIsShown) {
    // The flag says whether the kind puts anything on its Special tab, which decides whether that
    // tab is visible.
    const std::pair<const char*, bool> kinds[] = {{"Car", false},        {"Label", false},     {"PilotLight", false},
                                                  {"RPM Graph", false}, {"StripChart", true}};
    for (const auto& [kind, special] : kinds) {
        SCOPED_TRACE(kind);
        DialogFixture f;
        const int i = f.Add(QLatin1String(kind));
        auto d = f.Open(QLatin1String(kind), i);
        EXPECT_TRUE(d->tabsProperties->isTabVisible(0));
        EXPECT_EQ(d->tabsProperties->isTabVisible(1), special);
        EXPECT_TRUE(d->tabsProperties->isTabVisible(2));
        d->show();
        QApplication::setActiveWindow(d.get());
        QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
        // From General, a kind with a Special tab goes to 1. For the others tab 1 is hidden, so
        // the same key goes on to Preview at 2.
        EXPECT_EQ(d->tabsProperties->currentIndex(), special ? 1 : 2);
    }
}

TEST(PropertiesDialog, EveryOpeningStartsAfresh) {
    // The strip chart's scale labels stepped to data set 2 in one opening start on data set 1 in the next.
    DialogFixture f;
    const int i = f.Add(QStringLiteral("StripChart"));
    // Two data sets are needed, otherwise the double-click below would have no second one to step
    // to.
    f.Record(i).NumSignals = 2;
    f.Record(i).DataSetDescription(2) = QStringLiteral("Second");
    // The first pass moves the label and the time on before it cancels; the second finds out
    // whether any of that was carried over into a new dialog.
    for (int opening = 0; opening < 2; ++opening) {
        auto d = f.Open(QStringLiteral("StripChart"), i);
        auto* page = d->PageAs<StripChartPage>();
        EXPECT_EQ(page->StripLabelIndex, 1) << opening;
        EXPECT_EQ(page->StripChartTime, 0) << opening;
        // Steps the scale labels from data set 1 to data set 2, whose description then shows as
        // the caption.
        emit page->picStripChart->DblClick();
        EXPECT_EQ(page->StripChart()->Caption(), QStringLiteral("Second"));
        // Calls by hand what the strip timer would call, so the page has run for a step before it
        // is closed.
        page->StripTick();
        d->btnCancel->click();
    }
}

TEST(PreviewSlider, RangeNeverHasItsMinimumAboveItsMaximum) {
    PreviewSlider s;
    QList<QPair<int, int>> steps;
    // The hook reports each range the slider passes through, so a passing disorder is caught as
    // well as a wrong final range.
    s.onRangeStep = [&](int lo, int hi) { steps << qMakePair(lo, hi); };
    s.SetupSliderMinMax(20, 50);
    // Going from 0 to 10 up to 20 to 50, the maximum first rises to 21, one above the new minimum.
    // Only then does the minimum move to 20, and the maximum goes to 50 last, so the lower end
    // stays below the upper throughout.
    EXPECT_EQ(steps, (QList<QPair<int, int>>{{0, 10}, {0, 10}, {0, 21}, {20, 21}, {20, 50}}));
    steps.clear();
    s.SetupSliderMinMax(50, 50);
    // Equal ends give no range to slide over, so the slider keeps the one it had and reports no
    // step.
    EXPECT_TRUE(steps.isEmpty());
    s.SetupSliderMinMax(-5.5, 2.5);  // halves go to the even neighbour
    // -5.5 lies between -6 and -5 and goes to -6; 2.5 lies between 2 and 3 and goes to 2.
    EXPECT_EQ(s.minimum(), -6);
    EXPECT_EQ(s.maximum(), 2);
}

// The small step is near a tenth of the maximum, taken up to a round figure. For 100 a tenth is
// exactly 10 and stays 10; for 104 it is 10.4, already past 10, and becomes 20. In the same way
// 1050 gives 105 and then 110.
TEST(PreviewSlider, BestChangeSizes) {
    struct Case {
        int32_t max;
        int32_t small, large;
    };
    // The quotient is compared unrounded, so a maximum just past a round figure takes the next step.
    for (const Case& c : {Case{100, 10, 20}, Case{1000, 100, 200}, Case{15, 10, 10}, Case{8, 1, 5}, Case{20000, 2000, 4000},
                          Case{104, 20, 30}, Case{1050, 110, 210}, Case{1150, 120, 230}}) {
        const ChangeSizes s = BestChangeSizes(c.max);
        EXPECT_EQ(s.small, c.small) << c.max;
        EXPECT_EQ(s.large, c.large) << c.max;
    }
    PreviewSlider s;
    s.SetupSliderMinMax(0, 20000);
    s.FindBestChangeSize(s.maximum());
    EXPECT_EQ(s.singleStep(), 2000);
    // The page step is not the large size: BestChangeSizes gives 4000 for 20000, while the slider
    // ends up with 10000.
    EXPECT_EQ(s.pageStep(), 10000);
}

// Where an item's alarm actions are set, a line says that they leave valve-train tests alone; items
// without alarm actions show none.
TEST(PropertiesDialog, TheAlarmActionsSayTheyLeaveValveTrainTestsAlone) {
    for (int k = 0; k < records::kControlKindCount; ++k) {
        const auto kind = static_cast<ControlKind>(k);
        const QString text = records::KindText(kind);
        SCOPED_TRACE(text.toStdString());
        DialogFixture f;
        const int i = f.Add(text);
        auto d = f.Open(text, i);
        // isVisible is true only for widgets of a shown dialog, so without this the note would
        // count as missing everywhere.
        d->show();
        QLabel* note = d->findChild<QLabel*>(QStringLiteral("lblAlarmNote"));
        // Push buttons and toggles use the same page as the pilot lights but have no alarm
        // actions, so the page has to tell them apart when it offers the note.
        const bool actions = kind != ControlKind::Label && kind != ControlKind::StripChart && kind != ControlKind::RPMGraph &&
                             kind != ControlKind::PushButton && kind != ControlKind::Toggle;
        // findChild gives null where a page has no such label, and a label that exists but is
        // hidden counts the same as none.
        EXPECT_EQ(note && note->isVisible(), actions);
        if (note && actions) EXPECT_EQ(note->text(), QStringLiteral("Alarm actions do not act during a valve-train test."));
    }
}

// A colour dialog cancelled, or answered with the box's own colour, changes nothing: no colour, no
// Apply, no question. Every colour box of every kind's pages.
TEST(PropertiesDialog, AColourDialogThatGivesNothingNewChangesNothing) {
    for (int k = 0; k < records::kControlKindCount; ++k) {
        const QString kind = records::KindText(static_cast<ControlKind>(k));
        // The number of colour boxes is known only once a dialog is open, so boxes starts at 1 to
        // let the first pass run and is corrected inside. A kind with none leaves at once through
        // the break below.
        for (int b = 0, boxes = 1; b < boxes; ++b) {
            for (const bool cancel : {true, false}) {
                // A new screen and dialog for each box and each answer, so a change caused by one
                // box cannot hide behind another.
                DialogFixture f;
                const int i = f.Add(kind);
                auto d = f.Open(kind, i);
                d->show();
                const QList<ColorBox*> all = d->findChildren<ColorBox*>();
                boxes = static_cast<int>(all.size());
                // Leaves only the loop over the two answers; the loop over boxes then ends by
                // itself, since boxes now holds the true count.
                if (b >= boxes) break;
                ColorBox* box = all[b];
                SCOPED_TRACE(kind.toStdString() + " box " + std::to_string(b) + (cancel ? " cancelled" : " its own colour"));
                const uint32_t before = box->Color();
                // The box's own colour is queued several times because more than one question may
                // be asked. In the cancelled case nothing is queued, and the script then has no
                // colour to give.
                if (!cancel)
                    for (int n = 0; n < 3; ++n) f.script.QueueText(QString::number(before));
                // Both a click and a double-click are sent, so the test need not know which of
                // them opens the colour dialog for a given box.
                QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
                QTest::mouseDClick(box, Qt::LeftButton, {}, box->rect().center());
                EXPECT_EQ(box->Color(), before);
                EXPECT_FALSE(d->PropertiesChanged());
                EXPECT_FALSE(d->btnApply->isEnabled());
            }
        }
    }
}
