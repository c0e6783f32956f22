#include "e2e/windowtour.h"

#include "e2e/screens_fixture.h"

#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "app/frmsplash.h"
#include "checkinfo/checkinfopage.h"
#include "checkinfo/checkinfosubsystem.h"
#include "checkinfo/frmsavetestinfo.h"
#include "common/aboutdialog.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "core/frmsplashmessage.h"
#include "core/registrysettings.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "database/frmdynamicdurationsetup.h"
#include "platform/dialogs/frmprint.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "records/datafolder_fixtures.h"
#include "screens/additem.h"
#include "screens/pickers.h"
#include "screens/properties/frmproperties.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"
#include "testruns/frmpausetest.h"
#include "testruns/testrunsubsystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace tour {

namespace {

// The tour stands where the program's own event loop stands, so it pumps as that loop does: not a
// counted wait (a counted one would hold back the work queued for a free stack, the unload among it).
void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The visible tool windows: every shown top-level window but the main window. The designer's
// read-outs show the widest reading of an item on a large screen.
QList<QWidget*> ShownToolWindows(const QWidget* main) {
    QList<QWidget*> tools;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
        if (auto* size = w->findChild<QLabel*>(QStringLiteral("lblToolSize"))) size->setText(QStringLiteral("12000 x 12000"));
        if (auto* at = w->findChild<QLabel*>(QStringLiteral("lblToolLocation"))) at->setText(QStringLiteral("12000, 12000"));
        tools.append(w);
    }
    return tools;
}

// A dialog or tool window shown on its own, not modal, visited and then closed.
void VisitAlone(QWidget* w, const QString& name, const std::function<void(const Stop&)>& visit) {
    std::unique_ptr<QWidget> owned(w);
    w->setWindowModality(Qt::NonModal);
    w->show();
    Settle();
    visit(Stop{name, w, {}, {}});
    w->hide();
}

void VisitDialogs(frmMorvanel& main, const QString& dataDir, const std::function<void(const Stop&)>& visit) {
    using namespace basMorvanel;
    {
        checkinfo::SaveTestContext ctx;
        records::CheckInfo record;
        ctx.configRecord = &record;
        QString folder = dataDir;
        ctx.dataDirectory = &folder;
        ctx.configFile = dataDir + QStringLiteral("/Configurations/none.xml");
        VisitAlone(new checkinfo::frmSaveTestInfo(ctx, &main), QStringLiteral("Save Test Information"), visit);
    }
    for (bool valveTrain : {false, true}) {
        dialogs::PrintDialogRequest r;
        r.printers = {{QStringLiteral("PDF"), QStringLiteral("FILE:")}};
        r.currentPrinter = QStringLiteral("PDF");
        r.itemLabels = {0, 1000, 1500, 2000, 2500};
        r.valveTrain = valveTrain;
        r.includesBaseline = valveTrain;
        VisitAlone(new dialogs::frmPrint(r, &main), valveTrain ? QStringLiteral("Print - ValveTrain") : QStringLiteral("Print - Cycle"),
                   visit);
    }
    VisitAlone(new testruns::frmPauseTest(&main), QStringLiteral("Pause Test Options"), visit);
    frmDynamicDurationSetup::Levels levels{};
    for (size_t k = 0; k < levels.size(); ++k) levels[k] = 0.05f * static_cast<float>(k + 1);
    VisitAlone(new frmDynamicDurationSetup(levels, &main), QStringLiteral("Dynamic Duration Setup"), visit);
    VisitAlone(new common::AboutQuendoInc(QStringLiteral("Graph "), 1, 0, &main), QStringLiteral("About"), visit);
    VisitAlone(new frmSplash, QStringLiteral("Splash"), visit);
    VisitAlone(new frmSplashMessage, QStringLiteral("Splash Message"), visit);
    const screens::ScreenEnv env = screens::DefaultPaletteEnv(dataDir);
    VisitAlone(new screens::frmColorPalette(env, &main), QStringLiteral("Color Palette"), visit);
    VisitAlone(new screens::frmCarGauges(&main), QStringLiteral("Car Gauges"), visit);
    // The item properties dialog for each kind, on an item added as the tool box adds one.
    screens::ScreenState state;
    QWidget design, cycle;
    design.resize(1200, 900);
    screens::ScreenItems items(state, &design, &cycle);
    items.Env() = env;
    screens::PasteState paste;
    screens::ItemAdder adder(state, items, paste);
    for (int i = 0; i < records::kControlKindCount; ++i) {
        const QString kind = records::KindText(static_cast<records::ControlKind>(i));
        if (!adder.AddControl(kind, 3000, 2000)) continue;
        auto* d = new screens::properties::frmProperties(state, items, &main);
        if (!d->LoadItem(kind, state.ControlCount)) {
            delete d;
            continue;
        }
        VisitAlone(d, QStringLiteral("Properties - ") + kind, visit);
    }
}

}  // namespace

bool Run(const QString& sourceDataDir, const QString& dataDir, const std::function<void(const Stop&)>& visit) {
    using namespace basMorvanel;
    screens_e2e::CopyDir(sourceDataDir, dataDir);
    // With velocity samples: every row of the valve-train graph properties shows.
    records::fixtures::WriteFile(dataDir + QStringLiteral("/C1460809.VLT"),
                        records::fixtures::ValveTrainFile(4, 3, 720, true, [](int c, int d) { return 2000 + (c + 1) * (d % 360); }));
    records::fixtures::WriteFile(dataDir + QStringLiteral("/C1461015.CYC"), records::fixtures::CycleFile(1, 4, 3, "3.3", "12-14-2026"));
    qputenv("XDG_CONFIG_HOME", dataDir.toUtf8() + "/.config");
    ResetRunState();
    AppPath = dataDir;
    SetupColorPalette();
    // Questions take their first button (Yes, OK); file dialogs are cancelled.
    dialogs::ScopedScriptedDialogs answers;

    frmMorvanel main;
    Subsystems subsystems(main);
    // At the size and place the settings give (the defaults: 12000 x 9000 twips at the screen's top left).
    main.show();
    main.Form_Load();
    if (!main.Fields().LoadCompleted) return false;
    // Every tool window on: the valve-train data window and the dynamic durations open with a file,
    // the valve-train tool box gets its raw-data and velocity buttons.
    ShowValveTrainExtraInfo = true;
    EnableLaserVelocityFeatures = true;
    EnableValveTrainDynamicDuration = true;
    ShowingDynamicDurationBox = true;
    Settle();

    // A page's stop is named by the window's caption without "Morvanel - Test - " or "Morvanel - Options - ".
    const auto pageName = [&] { return main.windowTitle().section(QStringLiteral(" - "), 2); };
    const auto page = [&](const QString& item, const std::function<void()>& before = {}) {
        main.Ui().GTList->ClickItem(item);
        if (before) before();
        Settle();
        visit(Stop{pageName(), &main, ShownToolWindows(&main), main.NavigationBarRect()});
    };
    page(QStringLiteral("Cycle"));
    // The valve-train page with its tool box's raw-data window open, as the box's button opens it during a
    // test; hidden after the stop, so that it keeps no place of its own for the database's window of the
    // same name.
    auto* runs = dynamic_cast<testruns::TestRunSubsystem*>(main.Ports().runs);
    page(QStringLiteral("Valve Train"), [&] {
        if (!runs || !runs->ValveTrainToolboxWindow()) return;
        QToolButton* rawData = runs->ValveTrainToolboxWindow()->btnPrintRawData;
        rawData->setEnabled(true);
        rawData->click();
        rawData->setEnabled(false);
    });
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("ValveTrain File Data")) w->hide();
    for (int i = 0; i < 3; ++i) page(QStringLiteral("Configuration"));
    page(QStringLiteral("Check Info"), [&] {
        QTreeWidget* tree = main.Ui().tvCheckInfo;
        tree->expandAll();
    });
    page(QStringLiteral("Check Info"), [&] { main.Ui().tvCheckInfo->expandAll(); });
    // Each group of the check information with its rows.
    if (auto* checks = dynamic_cast<checkinfo::CheckInfoSubsystem*>(main.Ports().checks)) {
        QTreeWidget* tree = main.Ui().tvCheckInfo;
        QTreeWidgetItem* root = tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
        for (int i = 0; root && i < root->childCount(); ++i) {
            tree->setCurrentItem(root->child(i));
            checks->Page().NodeClick(root->child(i));
            Settle();
            visit(Stop{pageName() + QStringLiteral(" - ") + root->child(i)->text(0), &main, ShownToolWindows(&main),
                       main.NavigationBarRect()});
        }
    }
    auto* db = dynamic_cast<DatabasePort*>(main.Ports().db);
    page(QStringLiteral("Database"), [&] {
        if (!db) return;
        db->Page().LoadDatabaseInfo(dataDir);
    });
    if (db) {
        QTreeWidget* list = db->Page().lvDatabase;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            const QString kind = row->text(4);
            db->Page().lvDatabaseItemClick(row);
            Settle();
            visit(Stop{QStringLiteral("Database - ") + kind + QStringLiteral(" file"), &main,
                       ShownToolWindows(&main), main.NavigationBarRect()});
        }
    }
    page(QStringLiteral("Edit Reg"));
    page(QStringLiteral("Drive"));
    VisitDialogs(main, dataDir, visit);
    main.Ui().GTList->ClickItem(QStringLiteral("Exit"));
    screens_e2e::WaitFor([&main] { return main.IsUnloaded(); }, 10000);
    return true;
}

}  // namespace tour
