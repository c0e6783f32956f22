// The boxes an operation opens, on a real X server under openbox, the program in this process on the
// simulated rig with its real dialogs, the operator's input through the X server (XTEST): every box
// crossed with the popups it opens (a completer's list, a combo's list, a context menu, a nested
// dialog). In each, keys and clicks reach the popup and Esc closes each window in turn, while the
// operation that opened the box is in hand. Each test runs this program again as a child on the X
// server, one program start for several boxes.
#include "testrun_rig.h"
#include "xchild_testing.h"
#include "xsteps_testing.h"

#include "checkinfo/frmsavetestinfo.h"
#include "common/modal.h"
#include "common/operation.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/frmprint.h"
#include "testruns/frmpausetest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace basMorvanel;

namespace {

constexpr const char* kChildVariable = "MORVANEL_OPERATIONBOXES_X_CHILD";

bool InChild() { return xchild::InChild(kChildVariable); }
void RunChild(const char* test) { xchild::RunChild(kChildVariable, test); }
using xchild::ClickOn;
using xchild::Exposed;
using xchild::HasKeys;
using xchild::KeysIn;
using xsteps::Steps;

void RightClickOn(const QWidget* w) {
    const QPoint c = w->mapToGlobal(w->rect().center());
    xinput::RightClickAt(c.x(), c.y());
}

QWidget* Box() {
    QWidget* w = QApplication::activeModalWidget();
    return Exposed(w) ? w : nullptr;
}
template <typename T>
T* BoxOf() {
    return qobject_cast<T*>(Box());
}

// The program's own boxes and common dialogs, shown for real and answered by the X input.
struct RealDialogs {
    TestRunRig& rig;
    common::ModalRunner scripted;
    explicit RealDialogs(TestRunRig& r) : rig(r), scripted(common::SetModalRunner({})) {
        qApp->setProperty("realModalWindows", true);
        dialogs::SetProvider(nullptr);
    }
    ~RealDialogs() {
        if (QApplication::activeModalWidget()) dialogs::SetSessionEnding(true);
        dialogs::SetSessionEnding(false);
        dialogs::SetProvider(&rig.Dialogs());
        common::SetModalRunner(scripted);
        qApp->setProperty("realModalWindows", false);
    }
};

QLineEdit* NameEntry(QFileDialog* d) { return d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr; }

// The cells of a file dialog (the print's, the folder dialog): its entry's completer list takes keys
// and clicks and closes with Esc; its combo's list and its entry's context menu open and close with
// Esc; the dialog stays through all of them. With `replace`, a name that exists and Return bring its
// replace question, which Esc answers. Then "/" and Esc twice close the dialog: `closed` is the
// step of the last Esc, whose time says how long the dialog took to close.
void FileDialogCells(Steps& s, const QString& name, bool replace, const QString& existing, const QString& closed) {
    auto dialog = [] { return BoxOf<QFileDialog>(); };
    auto popup = [] { return QApplication::activePopupWidget(); };
    auto list = [dialog]() -> QAbstractItemView* {
        QLineEdit* e = NameEntry(dialog());
        return e && e->completer() ? e->completer()->popup() : nullptr;
    };
    auto stays = [dialog, popup] { return dialog() && !popup(); };
    // A click on the name entry: the keys are on it.
    auto clickEntry = [dialog] {
        QLineEdit* e = NameEntry(dialog());
        e->clear();
        ClickOn(*e);
    };
    auto entryHasKeys = [dialog] { return HasKeys(NameEntry(dialog())); };
    s.Add(name + ": a click on the name entry", clickEntry, entryHasKeys);
    s.Add(name + ": \"/\" opens the completer's list", [] { xinput::PressKey("slash"); },
          [list, dialog] { return list() && Exposed(list()) && QApplication::activePopupWidget() == list() && KeysIn(dialog()); });
    s.Add(name + ": Down in the completer's list",
          [] { xinput::PressKey("Down"); }, [list] { return list()->currentIndex().isValid(); });
    s.Add(name + ": a click on the list's first entry",
          [list] {
              QAbstractItemView* l = list();
              ClickOn(*l->viewport(), l->visualRect(l->model()->index(0, 0)).center());
          },
          [stays, dialog, entryHasKeys] { return stays() && NameEntry(dialog())->text() != QLatin1String("/") && entryHasKeys(); });
    s.Add(name + ": \"/\" again opens the list",
          [dialog] {
              NameEntry(dialog())->clear();
              xinput::PressKey("slash");
          },
          [list] { return list()->isVisible(); });
    s.Add(name + ": Esc closes the list", [] { xinput::PressKey("Escape"); },
          [stays, list] { return stays() && !list()->isVisible(); });
    s.Add(name + ": a click on a combo box opens its list",
          [dialog] {
              for (QComboBox* c : dialog()->findChildren<QComboBox*>())
                  if (c->isVisible() && c->isEnabled()) return ClickOn(*c);
          },
          [popup, dialog] { return popup() && popup()->findChild<QAbstractItemView*>() && KeysIn(dialog()); });
    s.Add(name + ": Esc closes the combo's list", [] { xinput::PressKey("Escape"); }, stays);
    s.Add(name + ": a right click on the name entry opens its menu", [dialog] { RightClickOn(NameEntry(dialog())); },
          [popup, dialog] { return qobject_cast<QMenu*>(popup()) && KeysIn(dialog()); });
    s.Add(name + ": Esc closes the menu", [] { xinput::PressKey("Escape"); }, stays);
    if (replace) {
        s.Add(name + ": a name that exists, and a click at its end",
              [dialog, existing] {
                  QFileDialog* d = dialog();
                  d->setDirectory(QFileInfo(existing).absolutePath());
                  QLineEdit* e = NameEntry(d);
                  e->setText(QFileInfo(existing).fileName());
                  ClickOn(*e, QPoint(e->width() - 4, e->height() / 2));
              },
              entryHasKeys);
        s.Add(name + ": Return brings the replace question", [] { xinput::PressKey("Return"); },
              [] { return KeysIn(BoxOf<QMessageBox>()); });
        s.Add(name + ": Esc answers the replace question", [] { xinput::PressKey("Escape"); }, stays);
    }
    s.Add(name + ": a click on the name entry again", clickEntry, entryHasKeys);
    s.Add(name + ": \"/\" opens the list", [] { xinput::PressKey("slash"); }, [list] { return list() && list()->isVisible(); });
    s.Add(name + ": Esc closes the list again", [] { xinput::PressKey("Escape"); },
          [stays, list, dialog] { return stays() && !list()->isVisible() && KeysIn(dialog()); }, 5000);
    s.Add(closed, [] { xinput::PressKey("Escape"); }, [dialog] { return !dialog(); }, 5000);
}


// The question with this ending, shown and with the keys.
QMessageBox* Question(const char* ending) {
    QMessageBox* q = BoxOf<QMessageBox>();
    return q && q->text().endsWith(QLatin1String(ending)) && KeysIn(q) ? q : nullptr;
}

// The questions asked inside a real-time test paused with its drive stopped. The pause window's
// Abort Test asks "Abort the test here?" (No by default): Tab moves the focus through its buttons,
// Return on No and Esc each give the pause window back, the test still paused and in hand. The main
// window's close box asks whether to leave (Exit is held while paused): Esc and a click on No keep
// the program, still paused; then Continue resumes the test. The close box asked while it runs, Tab
// and Return on Yes end the program.
void PausedTestQuestionCells(Steps& s, TestRunRig& rig, bool& pausedInHand) {
    auto pause = [&rig] { return rig.Runs().PauseWindow(); };
    auto pauseShown = [pause] {
        return !Box() && TestPaused() && pause() && Exposed(pause()) && pause()->btnAbort->isEnabled();
    };
    auto abortQuestion = [] { return Question("Abort the test here?"); };
    auto leaveQuestion = [] { return Question("Leave now and lose the test?"); };
    s.Add("a real-time test starts",
          [&rig] {
              EnableExtraPauseCycleTest = true;
              auto& c = rig.Runs().Cycle();
              c.info.NumberOfSteps = 3;
              c.info.NumberOfCycles = 1;
              c.info.CycleType = records::RealTime;
              c.info.DelayBeforeRead = 1;
              c.info.RampUpTime = 2;
              c.info.RampDownTime = 2;
              c.steps.Resize(3);
              for (int i = 1; i <= 3; ++i) c.steps.RPM[static_cast<size_t>(i)] = 3000;
              c.CycleInitialRamp = 10;  // paused in a first ramp of some seconds: nothing to store
              SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
              xsteps::WhenReady([&rig] {
                  rig.Click(QStringLiteral("Cycle"));
                  xsteps::WhenReady([&rig] { rig.Click(QStringLiteral("Start")); });
              });
          },
          [&rig] { return TestRunning() && rig.Rig().MotorRPM() > 300; }, 20000);
    s.Add("Pause stops the drive and shows the pause window", [&rig] { rig.Click(QStringLiteral("Pause")); }, pauseShown,
          30000);
    s.Add("Abort Test asks, No by default",
          [pause] { ClickOn(*pause()->btnAbort); },
          [abortQuestion, &pausedInHand] {
              QMessageBox* q = abortQuestion();
              pausedInHand = common::OperationInHand() == common::OperationKind::Test;
              return q && q->defaultButton() == q->button(QMessageBox::No) && q->focusWidget() == q->button(QMessageBox::No);
          });
    auto tabTo = [](std::function<QMessageBox*()> question, QMessageBox::StandardButton b) {
        return [question, b] { return question() && question()->focusWidget() == question()->button(b); };
    };
    s.Add("Tab moves the Abort question's focus to Yes", [] { xinput::PressKey("Tab"); },
          tabTo(abortQuestion, QMessageBox::Yes));
    s.Add("Tab takes it back to No", [] { xinput::PressKey("Tab"); }, tabTo(abortQuestion, QMessageBox::No));
    s.Add("Return on No gives the pause window back", [] { xinput::PressKey("Return"); }, pauseShown, 30000);
    s.Add("Abort Test asks again", [pause] { ClickOn(*pause()->btnAbort); }, [abortQuestion] { return abortQuestion() != nullptr; });
    s.Add("Esc closes the Abort question, the test still paused and in hand", [] { xinput::PressKey("Escape"); },
          [pauseShown] { return pauseShown() && common::OperationInHand() == common::OperationKind::Test; }, 30000);
    s.Add("the main window's close box asks", [&rig] { xinput::SendClose(rig.Window().windowHandle()->winId()); },
          [leaveQuestion] { return leaveQuestion() != nullptr; });
    s.Add("Tab moves the close question's focus to Yes", [] { xinput::PressKey("Tab"); },
          tabTo(leaveQuestion, QMessageBox::Yes));
    s.Add("Esc closes the close question, the program still paused", [] { xinput::PressKey("Escape"); },
          [pauseShown, &rig] { return pauseShown() && !rig.Window().IsUnloaded() && !FormUnloading; });
    s.Add("the close box asks again", [&rig] { xinput::SendClose(rig.Window().windowHandle()->winId()); },
          [leaveQuestion] { return leaveQuestion() != nullptr; });
    s.Add("a click on No keeps the program, still paused",
          [leaveQuestion] { ClickOn(*leaveQuestion()->button(QMessageBox::No)); },
          [pauseShown, &rig] { return pauseShown() && !rig.Window().IsUnloaded() && !FormUnloading; });
    s.Add("the pause window's Continue resumes the test", [pause] { ClickOn(*pause()->btnContinue); },
          [pause] { return TestRunning() && !TestPaused() && !pause()->isVisible(); }, 20000);
    s.Add("the close box asks while the test runs", [&rig] { xinput::SendClose(rig.Window().windowHandle()->winId()); },
          [] { return Question("Leave now, stop the motor and lose the test?") != nullptr; });
    auto runningLeaveQuestion = [] { return Question("Leave now, stop the motor and lose the test?"); };
    s.Add("Tab moves its focus to Yes", [] { xinput::PressKey("Tab"); }, tabTo(runningLeaveQuestion, QMessageBox::Yes));
    s.Add("Return on Yes ends the program", [] { xinput::PressKey("Return"); }, [&rig] { return rig.Window().IsUnloaded(); },
          30000);
}

}  // namespace

// Run only in the child, on the X server. A finished automatic test's save dialog: its entry's
// context menu, Tab out of its comment, then its "Directory >>" folder dialog with every popup; "/" and Esc twice close the
// folder dialog; the message of a folder that is gone closes with Esc, and OK then saves the test. The saved test then opened on the database page and
// printed to PDF: the print dialog's combo list, then the print's file dialog with every popup and
// its replace question; "/" and Esc twice close it within 5 s, the print writing nothing.
TEST(OperationBoxesX, ChildSaveDialogAndTheDatabasesPrint) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    rig.OneStepToStore(600);
    const QString folder = LastCycleDataDirectory;
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()); }, 10000));
    const RealDialogs real(rig);
    auto* db = dynamic_cast<DatabasePort*>(rig.Window().Ports().db);
    ASSERT_NE(db, nullptr);
    QFile existing(rig.DataPath(QStringLiteral("exists.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    Steps s;
    auto save = [] { return BoxOf<checkinfo::frmSaveTestInfo>(); };
    auto saved = [&] { return QDir(folder).entryList({QStringLiteral("*.CYC")}, QDir::Files); };
    bool testInHand = false, printInHand = false;
    s.Add("Start, the test ends and asks to be saved",
          [&] { xsteps::WhenReady([&] { rig.Click(QStringLiteral("Start")); }); },
          [&] { return save() != nullptr; }, 60000);
    s.Add("a right click on the test name opens its menu",
          [&] {
              testInHand = common::OperationInHand() == common::OperationKind::Test;
              RightClickOn(save()->txtTestName);
          },
          [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) && KeysIn(save()); });
    s.Add("Esc closes the menu", [] { xinput::PressKey("Escape"); },
          [&] { return save() && !QApplication::activePopupWidget(); });
    // Tab in the comment moves the focus on, as everywhere else, and types nothing into it.
    qsizetype commentLength = -1;
    s.Add("a click in the comment",
          [&] {
              commentLength = save()->txtComments->toPlainText().size();
              ClickOn(*save()->txtComments);
          },
          [&] { return save() && HasKeys(save()->txtComments); });
    s.Add("\"a\" typed into it", [] { xinput::PressKey("a"); },
          [&] { return save() && save()->txtComments->toPlainText().size() == commentLength + 1; });
    s.Add("Tab moves the focus on", [] { xinput::PressKey("Tab"); },
          [&] {
              const QString text = save() ? save()->txtComments->toPlainText() : QString();
              return save() && text.size() == commentLength + 1 && !text.contains(QLatin1Char('\t')) &&
                     save()->focusWidget() && save()->focusWidget() != save()->txtComments;
          });
    s.Add("Directory >> opens the folder dialog", [&] { ClickOn(*save()->btnChangeDir); },
          [] { return BoxOf<QFileDialog>() != nullptr; });
    FileDialogCells(s, QStringLiteral("folder dialog"), false, QString(), QStringLiteral("folder dialog closed"));
    s.Await("the save dialog stays", [&] { return save() != nullptr; }, 2000);
    // A message the test's save gives: Esc closes it, the save dialog stays.
    s.Add("OK with a folder that is gone tells so",
          [&] {
              save()->txtDirectory->setText(folder + QStringLiteral("/gone"));
              ClickOn(*save()->btnOk);
          },
          [] { return KeysIn(BoxOf<QMessageBox>()); });
    s.Add("Esc closes the message", [] { xinput::PressKey("Escape"); }, [&] { return save() != nullptr; });
    s.Add("OK saves the test",
          [&] {
              save()->txtDirectory->setText(folder);
              ClickOn(*save()->btnOk);
          },
          [&] { return !Box() && saved().size() == 1; }, 20000);
    s.Await("the test ends", [] { return TestStopped() && !TestRunning(); }, 20000);
    // The database page with the saved test open; its graph's menu prints it.
    s.Add("the saved test opened on the database page",
          [&] {
              xsteps::WhenReady([&] {
                  rig.Click(QStringLiteral("Database"));
                  db->Page().OpenCycleFile(QDir(folder).filePath(saved().value(0)));
              });
          },
          [&] { return db->Page().Cycledb->isVisible(); });
    s.Add("the graph's Print opens the print dialog",
          [&] {
              db->Page().popupHook = [](QMenu* menu) {
                  for (QAction* a : menu->actions())
                      if (a->text() == QLatin1String("&Print...")) QTimer::singleShot(0, a, &QAction::trigger);
              };
              db->Page().ShowCycleMenu(db->Page().Cycledb, QPoint(40, 40));
          },
          [] { return BoxOf<dialogs::frmPrint>() != nullptr; });
    s.Add("a click on the printers' combo opens its list",
          [&] {
              printInHand = common::OperationInHand() == common::OperationKind::Print;
              ClickOn(*BoxOf<dialogs::frmPrint>()->cmbPrinters);
          },
          [] { return QApplication::activePopupWidget() && KeysIn(BoxOf<dialogs::frmPrint>()); });
    s.Add("Esc closes the combo's list", [] { xinput::PressKey("Escape"); },
          [] { return BoxOf<dialogs::frmPrint>() && !QApplication::activePopupWidget(); });
    s.Add("OK brings the print's file dialog", [] { ClickOn(*BoxOf<dialogs::frmPrint>()->btnOk); },
          [] { return BoxOf<QFileDialog>() != nullptr; });
    FileDialogCells(s, QStringLiteral("database's Print to PDF"), true, existing.fileName(),
                    QStringLiteral("database's Print to PDF closed"));
    s.Await("the print ends", [] { return !Box() && common::OperationInHand() == common::OperationKind::None; });
    s.Start();
    ASSERT_TRUE(rig.WaitFor([&] { return s.Ended(); }, 80000)) << "the steps did not end";
    rig.WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    db->Page().popupHook = {};
    EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
    EXPECT_TRUE(testInHand) << "the save dialog was not inside the test";
    EXPECT_TRUE(printInHand) << "the print dialog was not inside the print";
    EXPECT_EQ(saved().size(), 1) << "the test was not saved";
    EXPECT_LE(s.Took(QStringLiteral("folder dialog closed")), 5000);
    EXPECT_LE(s.Took(QStringLiteral("database's Print to PDF closed")), 5000);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("kept")) << "the answered replace question replaced the file";
    xinput::Close();
}

TEST(OperationBoxesX, SaveDialogAndTheDatabasesPrint) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("OperationBoxesX.ChildSaveDialogAndTheDatabasesPrint");
}

// Run only in the child, on the X server. The options page's Print to PDF: its file dialog with
// every popup and its replace question, "/" and Esc twice close it within 5 s; then its Print Setup:
// the printers' combo list, Esc closes it and then the dialog. Then the Print to PDF of the check
// info, drive and settings pages, each with every popup. Then the questions of a paused test and
// the close question, the last of which ends the program.
TEST(OperationBoxesX, ChildOptionsPagesPrint) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    rig.Click(QStringLiteral("Configuration"));
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()); }, 10000));
    QMenu* options = rig.Window().Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"));
    ASSERT_NE(options, nullptr);
    QAction* print = options->actions().value(6);
    QAction* setup = options->actions().value(7);
    ASSERT_TRUE(print && setup);
    ASSERT_EQ(print->text(), QStringLiteral("&Print..."));
    const RealDialogs real(rig);
    QFile existing(rig.DataPath(QStringLiteral("exists.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    Steps s;
    bool printInHand = false;
    s.Add("Print brings the print's file dialog", [&] { xsteps::WhenReady([print] { print->trigger(); }); },
          [&] {
              printInHand = common::OperationInHand() == common::OperationKind::Print;
              return BoxOf<QFileDialog>() != nullptr;
          });
    FileDialogCells(s, QStringLiteral("options' Print to PDF"), true, existing.fileName(),
                    QStringLiteral("options' Print to PDF closed"));
    s.Await("the print ends", [] { return !Box() && common::OperationInHand() == common::OperationKind::None; });
    auto setupBox = [] { return BoxOf<QPrintDialog>(); };
    s.Add("Print Setup brings its dialog", [&] { xsteps::WhenReady([setup] { setup->trigger(); }); },
          [&] { return setupBox() != nullptr; });
    s.Add("a click on the printers' combo opens its list",
          [&] {
              for (QComboBox* c : setupBox()->findChildren<QComboBox*>())
                  if (c->isVisible() && c->isEnabled()) return ClickOn(*c);
          },
          [&] { return QApplication::activePopupWidget() && KeysIn(setupBox()); });
    s.Add("Esc closes the combo's list", [] { xinput::PressKey("Escape"); },
          [&] { return setupBox() && !QApplication::activePopupWidget(); });
    s.Add("Esc closes Print Setup", [] { xinput::PressKey("Escape"); },
          [] { return !Box() && common::OperationInHand() == common::OperationKind::None; });
    // The other pages' Print to PDF, each from its page's menu.
    struct PagePrint {
        const char* page;
        const char* menu;
        const char* list;  // shown with the page
        bool groups;       // the list's first group is clicked first, for the page's list to show it
    };
    for (const PagePrint& p : {PagePrint{"Check Info", "mnuCheckInfo", "tvCheckInfo", true},
                               PagePrint{"Drive", "mnuDriveInfo", "lvDrive", false},
                               PagePrint{"Edit Reg", "mnuRegInfo", "tvRegistry", true}}) {
        const QString name = QString::fromLatin1(p.page) + QStringLiteral("'s Print to PDF");
        const QString page = QString::fromLatin1(p.page), menu = QString::fromLatin1(p.menu), list = QString::fromLatin1(p.list);
        const auto shown = [&rig, list]() -> QTreeWidget* {
            auto* t = rig.Window().findChild<QTreeWidget*>(list);
            return t && t->isVisible() && Exposed(t->window()) ? t : nullptr;
        };
        // The page shown and drawn, its own work (a drive page reads the drive) ended.
        s.Add(page + " shows", [&rig, page] { xsteps::WhenReady([&rig, page] { rig.Click(page); }); },
              [shown] { return shown() && common::MayStart(); }, 30000);
        // The click's outcome: the tree tells it clicked (on the release; the page's list then shows
        // the group), not merely the group current (on the press).
        auto clicked = std::make_shared<bool>(false);
        if (p.groups)
            s.Add(page + "'s first group is clicked",
                  [shown, clicked] {
                      QTreeWidget* t = shown();
                      if (!t || !t->topLevelItem(0) || !t->topLevelItem(0)->child(0)) return;
                      t->expandAll();
                      QObject::connect(t, &QTreeWidget::itemClicked, t, [clicked](QTreeWidgetItem*) { *clicked = true; });
                      ClickOn(*t->viewport(), t->visualItemRect(t->topLevelItem(0)->child(0)).center());
                  },
                  [shown, clicked] {
                      QTreeWidget* t = shown();
                      return *clicked && t && t->topLevelItem(0) && t->currentItem() == t->topLevelItem(0)->child(0) &&
                             common::MayStart();
                  },
                  30000);
        s.Add(name + " opens",
              [menu] {
                  for (QWidget* w : QApplication::allWidgets())
                      if (w->objectName() == menu)
                          for (QAction* a : w->actions())
                              if (a->text() == QLatin1String("&Print...")) xsteps::WhenReady([a = QPointer<QAction>(a)] { if (a) a->trigger(); });
              },
              [] { return BoxOf<QFileDialog>() != nullptr; }, 30000);
        FileDialogCells(s, name, false, QString(), name + QStringLiteral(" closed"));
        s.Await(name + ": the print ends", [] { return !Box() && common::OperationInHand() == common::OperationKind::None; });
    }
    bool pausedInHand = false;
    PausedTestQuestionCells(s, rig, pausedInHand);
    s.Start();
    ASSERT_TRUE(rig.WaitFor([&] { return s.Ended(); }, 230000)) << "the steps did not end";
    rig.WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
    EXPECT_TRUE(printInHand) << "the file dialog was not inside the print";
    EXPECT_TRUE(pausedInHand) << "the Abort question was not inside the paused test";
    EXPECT_TRUE(rig.Window().IsUnloaded()) << "Yes to the close question did not end the program";
    for (const char* page : {"options'", "Check Info's", "Drive's", "Edit Reg's"})
        EXPECT_LE(s.Took(QString::fromLatin1(page) + QStringLiteral(" Print to PDF closed")), 5000) << page;
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("kept")) << "the answered replace question replaced the file";
    xinput::Close();
}

TEST(OperationBoxesX, OptionsPagesPrint) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("OperationBoxesX.ChildOptionsPagesPrint");
}
