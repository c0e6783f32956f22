#pragma once
// Shared by the designer's tests: a design surface of 800 x 600 pixels (12000 x 9000 twips) with its
// items, commands, adder and designer, the dialogs scripted.
#include "screens/additem.h"
#include "screens/designer.h"
#include "screens/screencommands.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QTest>
#include <QWidget>

namespace screens {

struct DesignerFixture {
    DesignerFixture()
        : items(state, &design, &cycle), commands(state, items), adder(state, items, paste),
          designer(state, items, commands, adder, paste) {
        design.resize(800, 600);  // 12000 x 9000 twips
        design.show();
        items.Env() = DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data"));
        designer.SetPageTests([this] { return onDesign; }, [this] { return !onDesign; });
    }
    ContainerDragSize* Box(int i) { return items.Container(i); }
    // Drags the widget from `from` by (dx, dy) pixels with the left button.
    static void Drag(QWidget* w, QPoint from, QPoint by) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, from + by);
        QTest::mouseRelease(w, Qt::LeftButton, {}, from + by);
    }
    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    ScreenCommands commands;
    PasteState paste;
    ItemAdder adder;
    Designer designer;
    bool onDesign = true;
    dialogs::ScopedScriptedDialogs script;
};

}  // namespace screens
