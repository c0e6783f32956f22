// Qt's file dialog, as the program shows it, on a real X server under openbox, the operator's input
// through the X server (XTEST): Delete, Rename and New Folder, each ended by the session's end
// (SIGTERM), Esc and the close box. Nothing is deleted or renamed that the operator did not
// confirm. Then the whole program on the simulated rig: SIGTERM while the save-test dialog's folder
// dialog asks to delete a folder keeps the folder, its files and the finished test.
#include "testrun_rig.h"
#include "xchild_testing.h"
#include "xsteps_testing.h"

#include "app/frmmorvanel.h"
#include "app/startup.h"
#include "checkinfo/frmsavetestinfo.h"
#include "common/modal.h"
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/printsetup.h"
#include "platform/display/gtgrouplist.h"
#include "records/datafolder_fixtures.h"
#include "records/valvetraininfo.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <csignal>
#include <optional>
#include <gtest/gtest.h>

namespace {

constexpr const char* kChildVariable = "MORVANEL_FILEDIALOG_X_CHILD";

bool InChild() { return xchild::InChild(kChildVariable); }
void RunChild(const char* test) { xchild::RunChild(kChildVariable, test); }
using xchild::ClickOn;
using xchild::Exposed;
using xchild::HasKeys;
using xchild::KeysIn;
using xsteps::Steps;

QWidget* Box() {
    QWidget* w = QApplication::activeModalWidget();
    return Exposed(w) ? w : nullptr;
}
QFileDialog* FileDialog() { return qobject_cast<QFileDialog*>(Box()); }
QMessageBox* Question() { return qobject_cast<QMessageBox*>(Box()); }
// The dialog's list as it shows now: its list or its detail view.
QAbstractItemView* List() {
    QFileDialog* d = FileDialog();
    if (!d) return nullptr;
    for (const char* name : {"listView", "treeView"})
        if (auto* v = d->findChild<QAbstractItemView*>(QString::fromLatin1(name)); v && v->isVisible()) return v;
    return nullptr;
}

// The list's row of the entry, once listed.
QModelIndex Row(const QString& path) {
    QAbstractItemView* list = List();
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    const QModelIndex i = model ? model->index(path) : QModelIndex();
    return i.isValid() && list->visualRect(i).isValid() ? i : QModelIndex();
}
QPoint RowCentre(const QString& path) { return List()->visualRect(Row(path)).center(); }

// The list's open item editor (a rename, a new folder's name).
QLineEdit* Editor() {
    QAbstractItemView* list = List();
    QLineEdit* e = list ? list->viewport()->findChild<QLineEdit*>() : nullptr;
    return e && e->isVisible() ? e : nullptr;
}
// The box on top has the keys (none shown: true).
bool BoxHasKeysOrNone() { return !Box() || KeysIn(Box()); }

void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) xinput::PressKey(QByteArray(1, *k).constData());
}
// A name of letters, spaces and points typed as the operator types it.
void TypeName(const QString& name) {
    for (const QChar c : name) {
        if (c == QLatin1Char(' ')) xinput::PressKey("space");
        else if (c == QLatin1Char('.')) xinput::PressKey("period");
        else if (c.isUpper()) xinput::PressKeyWith("Shift_L", QString(c.toLower()).toLatin1().constData());
        else xinput::PressKey(QString(c).toLatin1().constData());
    }
}

// A folder "Tests" with two stored tests.
void MakeTestsFolder(const QString& path) {
    QDir().mkpath(path);
    for (const char* f : {"C1.CYC", "V1.VLT"}) {
        QFile file(QDir(path).filePath(QString::fromLatin1(f)));
        if (file.open(QIODevice::WriteOnly)) file.write("stored");
    }
}
QStringList Entries(const QString& path) { return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }

enum class Action { Delete, Rename, NewFolder };
enum class Ending { SessionEnd, Escape, CloseBox };
const char* Name(Action a) { return a == Action::Delete ? "Delete" : a == Action::Rename ? "Rename" : "New Folder"; }
const char* Name(Ending e) { return e == Ending::SessionEnd ? "SIGTERM" : e == Ending::Escape ? "Esc" : "the close box"; }

// The action brought to where it waits for the operator: the delete question up, or the list's
// editor open with a name typed into it.
void ActionCells(Steps& s, Action action, const QString& tests) {
    const QString what = QString::fromLatin1(Name(action));
    switch (action) {
        case Action::Delete:
            s.Add(what + ": a click on the folder", [tests] { ClickOn(*List()->viewport(), RowCentre(tests)); },
                  [tests] { return List()->currentIndex() == Row(tests) && HasKeys(List()); });
            s.Add(what + ": the Delete key asks", [] { xinput::PressKey("Delete"); }, [] { return KeysIn(Question()); });
            break;
        case Action::Rename:
            s.Add(what + ": a right click on the folder opens the menu",
                  [tests] {
                      const QPoint at = List()->viewport()->mapToGlobal(RowCentre(tests));
                      xinput::RightClickAt(at.x(), at.y());
                  },
                  [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
            s.Add(what + ": a click on Rename opens the editor",
                  [] {
                      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                      for (QAction* a : menu->actions())
                          if (a->objectName() == QLatin1String("qt_rename_action")) ClickOn(*menu, menu->actionGeometry(a).center());
                  },
                  [] { return HasKeys(Editor()); });
            s.Add(what + ": a new name typed", [] { Type("xy"); }, [] { return Editor() && Editor()->text() == QLatin1String("xy"); });
            break;
        case Action::NewFolder:
            s.Add(what + ": a click on New Folder opens the editor",
                  [] { ClickOn(*FileDialog()->findChild<QToolButton*>(QStringLiteral("newFolderButton"))); },
                  [] { return HasKeys(Editor()); });
            s.Add(what + ": a name half typed", [] { Type("ha"); }, [] { return Editor() && Editor()->text() == QLatin1String("ha"); });
            break;
    }
}

// The program's own dialogs, shown for real and answered by the X input.
struct RealDialogs {
    dialogs::Provider* provider;
    common::ModalRunner scripted;
    RealDialogs() : provider(&dialogs::InstalledProvider()), scripted(common::SetModalRunner({})) {
        qApp->setProperty("realModalWindows", true);
        dialogs::SetProvider(nullptr);
    }
    ~RealDialogs() {
        if (QApplication::activeModalWidget()) dialogs::SetSessionEnding(true);
        dialogs::SetSessionEnding(false);
        dialogs::SetProvider(provider);
        common::SetModalRunner(scripted);
        qApp->setProperty("realModalWindows", false);
    }
};

// The folder holds "Tests" with its two stored tests, and the new folder when the action made one:
// nothing was deleted or renamed.
void ExpectFoldersAsTheActionLeftThem(const QString& folder, const QString& tests, Action action) {
    QStringList expected{QStringLiteral("Tests")};
    if (action == Action::NewFolder) expected.prepend(QStringLiteral("New Folder"));
    EXPECT_EQ(Entries(folder), expected) << Entries(folder).join(' ').toStdString();
    EXPECT_EQ(Entries(tests), (QStringList{QStringLiteral("C1.CYC"), QStringLiteral("V1.VLT")}));
}

}  // namespace

// Run only in the child, on the X server. The folder dialog over a folder "Tests" with two stored
// tests: each action crossed with each ending. The session's end is the program's before its window
// is up: SIGTERM ends every open window at once.
TEST(FileDialogX, ChildActionsCrossedWithEndings) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    const RealDialogs real;
    basMorvanel::WatchShutdownSignals([](int signal) {
        if (signal == SIGTERM) dialogs::SetSessionEnding(true);
    });
    const auto unwatch = qScopeGuard([] { basMorvanel::WatchShutdownSignals({}); });
    for (const Action action : {Action::Delete, Action::Rename, Action::NewFolder}) {
        for (const Ending ending : {Ending::SessionEnd, Ending::Escape, Ending::CloseBox}) {
            const std::string cell = std::string(Name(action)) + " ended by " + Name(ending);
            SCOPED_TRACE(cell);
            QTemporaryDir dir;
            const QString tests = dir.filePath(QStringLiteral("Tests"));
            MakeTestsFolder(tests);
            Steps s;
            s.Add("the dialog shows the folder", [] {}, [tests] { return FileDialog() && Row(tests).isValid(); }, 20000);
            ActionCells(s, action, tests);
            const QString end = QString::fromLatin1(Name(ending));
            switch (ending) {
                case Ending::SessionEnd:
                    s.Add(end, [] { ::raise(SIGTERM); }, [] { return !Box(); });
                    break;
                case Ending::Escape:
                    s.Add(end, [] { xinput::PressKey("Escape"); },
                          [] { return FileDialog() && !Question() && !Editor() && KeysIn(FileDialog()); });
                    s.Add(end + " again closes the dialog", [] { xinput::PressKey("Escape"); }, [] { return !Box(); });
                    break;
                case Ending::CloseBox:
                    s.Add(end, [] { xinput::SendClose(Box()->windowHandle()->winId()); },
                          [] { return !Question() && !Editor() && BoxHasKeysOrNone(); });
                    s.Add(end + ": the dialog ends", [] { if (Box()) xinput::PressKey("Escape"); }, [] { return !Box(); });
                    break;
            }
            s.Start();
            const QString chosen = dialogs::BrowseFolder(QStringLiteral("Please select a folder."), dir.path());
            testing_support::RunEvents([&] { return s.Ended(); }, 20000);
            EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
            EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
            ExpectFoldersAsTheActionLeftThem(dir.path(), tests, action);
            dialogs::SetSessionEnding(false);
        }
    }
    xinput::Close();
}

TEST(FileDialogX, ActionsCrossedWithEndings) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("FileDialogX.ChildActionsCrossedWithEndings");
}

// Run only in the child, on the X server. Print Setup on the PDF file printer: its "..." opens Qt's
// own file dialog inside the print dialog, whose Rename and New Folder are crossed with each ending.
// No name half typed there is given to the folder, whichever way the dialogs end.
TEST(FileDialogX, ChildPrintToFileBrowserCrossedWithEndings) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    const RealDialogs real;
    basMorvanel::WatchShutdownSignals([](int signal) {
        if (signal == SIGTERM) dialogs::SetSessionEnding(true);
    });
    const auto unwatch = qScopeGuard([] { basMorvanel::WatchShutdownSignals({}); });
    auto print = [] { return qobject_cast<QPrintDialog*>(Box()); };
    for (const Action action : {Action::Rename, Action::NewFolder}) {
        for (const Ending ending : {Ending::SessionEnd, Ending::Escape, Ending::CloseBox}) {
            const std::string cell = std::string(Name(action)) + " ended by " + Name(ending);
            SCOPED_TRACE(cell);
            QTemporaryDir dir;
            const QString tests = dir.filePath(QStringLiteral("Tests"));
            MakeTestsFolder(tests);
            dialogs::PrintChoices printer;
            printer.pdf = true;
            printer.file = dir.filePath(QStringLiteral("out.pdf"));
            Steps s;
            s.Await("the print dialog shows", [print] { return print() != nullptr; }, 20000);
            s.Add("... opens the file dialog",
                  [print] {
                      QToolButton* browse = nullptr;
                      for (QToolButton* b : print()->findChildren<QToolButton*>())
                          if (b->isVisible() && b->isEnabled() && b->text() == QLatin1String("...")) browse = b;
                      if (browse) ClickOn(*browse);
                  },
                  [tests] { return FileDialog() && Row(tests).isValid(); }, 20000);
            ActionCells(s, action, tests);
            const QString end = QString::fromLatin1(Name(ending));
            switch (ending) {
                case Ending::SessionEnd:
                    s.Add(end, [] { ::raise(SIGTERM); }, [] { return !Box(); });
                    break;
                case Ending::Escape:
                    s.Add(end, [] { xinput::PressKey("Escape"); },
                          [] { return FileDialog() && !Question() && !Editor() && KeysIn(FileDialog()); });
                    s.Add(end + " again closes the file dialog", [] { xinput::PressKey("Escape"); },
                          [print] { return KeysIn(print()); });
                    break;
                case Ending::CloseBox:
                    s.Add(end, [] { xinput::SendClose(Box()->windowHandle()->winId()); },
                          [print] { return KeysIn(print()); });
                    break;
            }
            if (ending != Ending::SessionEnd)
                s.Add("Esc ends the print dialog", [] { xinput::PressKey("Escape"); }, [] { return !Box(); });
            s.Start();
            const bool accepted = dialogs::PrintSetup(printer);
            testing_support::RunEvents([&] { return s.Ended(); }, 20000);
            EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
            EXPECT_FALSE(accepted);
            ExpectFoldersAsTheActionLeftThem(dir.path(), tests, action);
            dialogs::SetSessionEnding(false);
        }
    }
    xinput::Close();
}

TEST(FileDialogX, PrintToFileBrowserCrossedWithEndings) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("FileDialogX.ChildPrintToFileBrowserCrossedWithEndings");
}

// Run only in the child, on the X server. A finished automatic test asks to be saved; the save
// dialog's Directory >> opens the folder dialog, a click on a folder of stored tests and the Delete
// key ask to delete it, and SIGTERM comes: the program ends, the folder and its files are still
// there, and the test is stored.
TEST(FileDialogX, ChildSessionEndWhileTheFolderDialogAsksToDelete) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    rig.OneStepToStore(600);
    const QString folder = basMorvanel::LastCycleDataDirectory;
    const QString old = QDir(folder).filePath(QStringLiteral("Old Tests"));
    MakeTestsFolder(old);
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()); }, 10000));
    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    basMorvanel::WatchShutdownSignals([&window](int signal) {
        if (signal == SIGTERM) window.EndSession();
    });
    const auto unwatch = qScopeGuard([] { basMorvanel::WatchShutdownSignals({}); });
    const RealDialogs real;
    auto save = [] { return qobject_cast<checkinfo::frmSaveTestInfo*>(Box()); };
    Steps s;
    s.Add("Start, the test ends and asks to be saved", [&] { xsteps::WhenReady([&] { rig.Click(QStringLiteral("Start")); }); },
          [&] { return save() != nullptr; }, 60000);
    s.Add("Directory >> opens the folder dialog", [&] { ClickOn(*save()->btnChangeDir); },
          [old] { return FileDialog() && Row(old).isValid(); }, 20000);
    s.Add("a click on the folder", [old] { ClickOn(*List()->viewport(), RowCentre(old)); },
          [old] { return List()->currentIndex() == Row(old) && HasKeys(List()); });
    s.Add("the Delete key asks", [] { xinput::PressKey("Delete"); }, [] { return Question() != nullptr; });
    s.Add("SIGTERM ends the program", [] { ::raise(SIGTERM); }, [&] { return unloaded; }, 20000);
    s.Start();
    ASSERT_TRUE(rig.WaitFor([&] { return s.Ended(); }, 120000)) << "the steps did not end";
    EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(Entries(old), (QStringList{QStringLiteral("C1.CYC"), QStringLiteral("V1.VLT")}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.CYC")}, QDir::Files).size(), 1) << "the test was not stored";
    xinput::Close();
}

TEST(FileDialogX, SessionEndWhileTheFolderDialogAsksToDelete) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("FileDialogX.ChildSessionEndWhileTheFolderDialogAsksToDelete");
}

// Run only in the child, on the X server. A stored valve-train test exported as comma delimited data
// over the valve-train configuration file: a right click on its row, Export Data..., the file's name
// typed in the save dialog (it opens in the Configurations folder), Enter, and Yes to Qt's replace
// question; then the bar's Exit. The export was written, and the configuration's good copy stays its
// backup.
TEST(OperatorInputBackupExport, ChildAnExportOverTheValveTrainConfigurationKeepsItsGoodCopy) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    const QString name = QStringLiteral("ValveTrain Configurations.dat");
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [&](const QString& folder) {
        // The configuration as the program writes it, and the good copy a run before left.
        records::ValveTrainConfiguration configuration;
        for (const records::ValveTrainValue& v : records::kValveTrainValues) v.store(configuration.info, QString::fromLatin1(v.def));
        configuration.stepRPM.assign(static_cast<size_t>(configuration.info.NumberOfSteps) + 1, 1500);
        records::WriteValveTrainInformation(folder + QStringLiteral("/Configurations/") + name, configuration,
                                            records::CheckInfo(), nullptr);
        QDir().mkpath(folder + QStringLiteral("/Morvanel Backup"));
        QFile::copy(folder + QStringLiteral("/Configurations/") + name, folder + QStringLiteral("/Morvanel Backup/") + name);
        QDir().mkpath(folder + QStringLiteral("/tests"));
        records::fixtures::WriteFile(folder + QStringLiteral("/tests/V.VLT"),
                                     records::fixtures::ValveTrainFile(4, 3, 720, false, [](int c, int d) {
                                         return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c;
                                     }));
    })) << error.toStdString();
    const QString file = rig.DataPath(QStringLiteral("Configurations/") + name);
    const QString backup = rig.DataPath(QStringLiteral("Morvanel Backup/") + name);
    const QByteArray good = testing_support::ReadBytes(backup);
    ASSERT_FALSE(good.isEmpty());
    frmMorvanel& window = rig.Window();
    display::GTGroupList* bar = window.Ui().GTList;
    auto barButton = [bar](const QString& caption) -> QToolButton* {
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->isVisible() && bar->CaptionOf(b) == caption) return b;
        return nullptr;
    };
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&window) && barButton(QStringLiteral("Database")); }, 30000));
    ClickOn(*barButton(QStringLiteral("Database")));
    ASSERT_TRUE(rig.WaitFor([&] { return window.CurrentPage() == QLatin1String("Database"); }, 30000));
    // The folder shown as when a test is saved into it.
    dynamic_cast<DatabasePort*>(window.Ports().db)->ShowDataFolder(rig.DataPath(QStringLiteral("tests")));
    QTreeWidget* list = dynamic_cast<DatabasePort*>(window.Ports().db)->Page().lvDatabase;
    auto row = [list]() -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(5) == QLatin1String("V.VLT")) return list->topLevelItem(i);
        return nullptr;
    };
    ASSERT_TRUE(rig.WaitFor([&] { return row() && list->isVisible() && Exposed(&window); }, 30000));
    std::optional<RealDialogs> real(std::in_place);
    auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    auto nameTyped = [name] {
        QLineEdit* edit = FileDialog() ? FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        return edit && edit->text() == name;
    };
    Steps s;
    s.Add("a right click on the stored test opens its menu",
          [&] {
              const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(row()).center());
              xinput::RightClickAt(at.x(), at.y());
          },
          [&] { return menu() != nullptr; }, 20000);
    s.Add("Export Data... opens the save dialog",
          [&] {
              for (QAction* a : menu()->actions())
                  if (a->text() == QLatin1String("Export Data...")) ClickOn(*menu(), menu()->actionGeometry(a).center());
          },
          [] { return FileDialog() && HasKeys(FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))); }, 20000);
    s.Add("the configuration file's name typed", [name] { TypeName(name); }, nameTyped);
    s.Add("Enter asks whether to replace it", [] { xinput::PressKey("Return"); }, [] { return Question() != nullptr; });
    s.Add("Yes replaces it",
          [] {
              if (QAbstractButton* yes = Question()->button(QMessageBox::Yes)) ClickOn(*yes);
          },
          [&] { return !Box() && testing_support::ReadBytes(file).contains(","); }, 20000);
    s.Start();
    ASSERT_TRUE(rig.WaitFor([&] { return s.Ended(); }, 120000)) << "the steps did not end";
    EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
    real.reset();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    ASSERT_TRUE(rig.WaitFor([&] { return barButton(QStringLiteral("Exit")) != nullptr; }, 30000));
    ClickOn(*barButton(QStringLiteral("Exit")));
    ASSERT_TRUE(rig.WaitFor([&] { return unloaded; }, 60000)) << rig.Dialogs().MessageTexts().join('|').toStdString();
    EXPECT_FALSE(testing_support::ReadBytes(file).contains("[ValveTrain")) << "the export was not written over the file";
    EXPECT_EQ(testing_support::ReadBytes(backup), good);
    EXPECT_TRUE(rig.Dialogs().MessageTexts().isEmpty()) << rig.Dialogs().MessageTexts().join('|').toStdString();
    xinput::Close();
}

TEST(OperatorInputBackupExport, AnExportOverTheValveTrainConfigurationKeepsItsGoodCopy) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("OperatorInputBackupExport.ChildAnExportOverTheValveTrainConfigurationKeepsItsGoodCopy");
}
