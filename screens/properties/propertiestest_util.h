#pragma once
// Shared by the properties dialog's tests: a design screen with items added as the tool box adds
// them, and the dialog opened on one of them. Script is the tests' scripted dialogs.
#include "screens/properties/frmproperties.h"
#include "screens/properties/previewslider.h"

#include "screens/additem.h"
#include "screens/itemsetup.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include "controls/tessaro/containerdragsize.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace screens::properties {

template <typename Script>
struct DialogFixtureOf {
    DialogFixtureOf() : items(state, &design, &cycle), adder(state, items, paste) {
        design.resize(1200, 900);
        items.Env() = DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data"));
        items.Env().numberOfSteps = 12;
        items.Env().numberOfCycles = 10;
        for (int i = 1; i <= 12; ++i) items.Env().cycleStepRPM.push_back(static_cast<int16_t>(500 * i));
    }
    // Adds an item of the kind; its container index.
    int Add(const QString& kind) {
        EXPECT_TRUE(adder.AddControl(kind, 3000, 2000)) << kind.toStdString();
        return state.ControlCount;
    }
    // A dialog loaded for item i.
    std::unique_ptr<frmProperties> Open(const QString& kind, int i) {
        auto d = std::make_unique<frmProperties>(state, items);
        EXPECT_TRUE(d->LoadItem(kind, i)) << kind.toStdString();
        return d;
    }
    records::ControlInfo& Record(int i) { return state.WorkingControls(i); }
    template <typename T>
    T* Live(records::ControlKind kind, int i) {
        return items.ElementAs<T>(kind, items.Container(i)->ChildIndex());
    }

    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    PasteState paste;
    ItemAdder adder;
    Script script;
};

}  // namespace screens::properties
