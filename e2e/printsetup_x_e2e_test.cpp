// Print Setup on a real X server under openbox, the program in this process on the simulated rig with
// its real dialogs, the operator's input through the X server (XTEST): A4, landscape and two copies
// chosen there serve the settings listing; a cycle report from the database page is on A4 portrait
// with the copies of its own dialog; Print Setup opened again shows the choices; and every print goes
// to the chosen file without a question. Each PDF is read back. The test runs this program again as
// a child on the X server.
#include "testrun_rig.h"
#include "xchild_testing.h"
#include "xsteps_testing.h"

#include "common/modal.h"
#include "common/operation.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/frmprint.h"
#include "platform/dialogs/printsetup.h"
#include "platform/print/cupsqueue_testing.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printer.h"
#include "records/datafolder_fixtures.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The parent tests hand this name to RunChild and every test asks InChild about it, so both sides
// must go on using the same constant.
constexpr const char* kChildVariable = "MORVANEL_PRINTSETUP_X_CHILD";

using xchild::ClickOn;
using xchild::Exposed;
using xchild::HasKeys;
using xchild::KeysIn;
using xsteps::Steps;

// The topmost modal widget, or null while there is none or while it is not yet exposed. The steps
// poll through this, so nothing is clicked before its window can take the click.
QWidget* Box() {
    QWidget* w = QApplication::activeModalWidget();
    return Exposed(w) ? w : nullptr;
}
// Null while the Properties are open, because they are then the active modal widget. A step can
// therefore wait for SetupBox() to come back as the sign that the Properties have closed.
QPrintDialog* SetupBox() { return qobject_cast<QPrintDialog*>(Box()); }
// The page set-up that Print Setup's Properties opens over it.
QDialog* PropertiesBox() {
    auto* d = qobject_cast<QDialog*>(Box());
    // The page set-up is known by its paper list. findChild searches all descendants, so a
    // QPrintDialog is ruled out first: a page set-up that it owns would otherwise make it match as
    // well.
    return d && !qobject_cast<QPrintDialog*>(d) && d->findChild<QComboBox*>(QStringLiteral("pageSizeCombo")) ? d : nullptr;
}
// Finds a dialog's control by object name. A missing box or control gives null; the steps that
// dereference the result at once rely on an earlier step having waited for that dialog.
template <typename T>
T* In(QWidget* box, const char* name) {
    return box ? box->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}
void ClickOk(QWidget* box) {
    // Only the first button box that has an OK is clicked. With none, nothing happens, and the
    // step that called this waits in vain for its condition.
    for (QDialogButtonBox* b : box->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = b->button(QDialogButtonBox::Ok)) return ClickOn(*ok);
}
// Both halves are needed: a print can be running with no box on screen, and a box can be up with
// no operation in hand.
bool Idle() { return !Box() && common::OperationInHand() == common::OperationKind::None; }

// The action of a page menu (by its object name) with the given text.
QAction* MenuAction(const char* menu, const char* text) {
    // The search covers every widget of the application, so the menu need not be a child of the
    // main window. The text is compared with its ampersand, so "&Print..." matches and "Print..."
    // does not.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(menu))
            for (QAction* a : w->actions())
                if (a->text() == QLatin1String(text)) return a;
    return nullptr;
}
// That action, taken once the page's own work has ended.
void TriggerWhenReady(const char* menu, const char* text) {
    // The action is looked up when the call runs, not when it is queued. The two pointers are
    // captured as they are, so callers must pass strings that live on, such as literals. A missing
    // action does nothing, and the step's condition then stays false.
    xsteps::WhenReady([menu, text] {
        if (QAction* a = MenuAction(menu, text)) a->trigger();
    });
}

// The program's own boxes and common dialogs, shown for real and answered by the X input.
struct RealDialogs {
    // Used again in the destructor, so the rig must outlive this object; the test declares it
    // after the rig for that reason.
    TestRunRig& rig;
    // What SetModalRunner returned when the empty runner was put in; the destructor hands it back.
    common::ModalRunner scripted;
    explicit RealDialogs(TestRunRig& r) : rig(r), scripted(common::SetModalRunner({})) {
        qApp->setProperty("realModalWindows", true);
        dialogs::SetProvider(nullptr);
    }
    ~RealDialogs() {
        // A modal window still open here was left by steps that did not finish. The flag is raised
        // only in that case, and the next line lowers it either way so that it does not stay set.
        if (QApplication::activeModalWidget()) dialogs::SetSessionEnding(true);
        dialogs::SetSessionEnding(false);
        dialogs::SetProvider(&rig.Dialogs());
        common::SetModalRunner(scripted);
        qApp->setProperty("realModalWindows", false);
    }
};

// The sheets of a PDF: how many, each of the size given (points, as seen), no word past the
// printable area.
void ExpectSheets(const QString& pdf, int pages, QSizeF size, const char* what) {
    const QList<QSizeF> sizes = print_testing::PdfPageSizes(pdf);
    // A failed ASSERT leaves only this helper, so the caller still goes on to check the other
    // PDFs.
    ASSERT_EQ(sizes.size(), pages) << what;
    const QList<QList<print_testing::PdfWord>> words = print_testing::PdfWordsOfEveryPage(pdf);
    // Twentieths of a point to points: a margin of 720 would give 36.
    const double m = print::kMargin / 20;
    for (int i = 0; i < sizes.size(); ++i) {
        EXPECT_NEAR(sizes.at(i).width(), size.width(), 0.5) << what << " page " << i + 1;
        EXPECT_NEAR(sizes.at(i).height(), size.height(), 0.5) << what << " page " << i + 1;
        // One point of leeway on each side. With a margin of 36 on A4 landscape, a word must lie
        // between 35 and 806.89 across. value(i) gives an empty list for a page without an entry,
        // so a page with no words passes this check.
        for (const print_testing::PdfWord& w : words.value(i))
            EXPECT_TRUE(w.xMin >= m - 1 && w.xMax <= size.width() - m + 1 && w.yMin >= m - 1 && w.yMax <= size.height() - m + 1)
                << what << " page " << i + 1 << ": " << w.text.toStdString();
    }
}

}  // namespace

// Run only in the child, on the X server.
TEST(PrintSetupX, ChildChoicesServeEveryLaterPrint) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()); }, 10000));
    // The rig hands out the port by its general type; the steps need the concrete one to reach the
    // page itself.
    auto* db = dynamic_cast<DatabasePort*>(rig.Window().Ports().db);
    ASSERT_NE(db, nullptr);
    // Every print in this test goes to this one path. Each result is therefore copied away, and
    // the file removed before the next print, or an old PDF would pass for a new one.
    const QString chosen = rig.DataPath(QStringLiteral("setup.pdf"));
    const QString cycles = rig.DataPath(QStringLiteral("three.CYC"));
    {
        // The inner scope closes the file, and so writes it out in full, before the program opens
        // it.
        QFile f(cycles);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(records::fixtures::CycleFile(1, 8, 3));
    }
    // The printer starts on Letter, as where that is the default paper, so that choosing A4 shows.
    ASSERT_TRUE(print::ThePrinter().SetSetup(print::SetupOn(QPageSize(QPageSize::Letter))));
    const RealDialogs real(rig);
    // What the prints left, kept before the next print replaces the file.
    const auto keep = [&](const QString& name) {
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(rig.DataPath(name));
        return QFile::copy(chosen, rig.DataPath(name));
    };
    bool asked = false;  // a file dialog or a question came up during a print

    // Each step has a name, an action, a condition that is polled until it holds and, for some, a
    // time limit in milliseconds. Nothing runs before Start(). The lambdas hold references to this
    // function's locals, which must live until the steps have ended.
    Steps s;
    s.Add("Edit Reg shows a section",
          [&] {
              xsteps::WhenReady([&] {
                  rig.Click(QStringLiteral("Edit Reg"));
                  auto* groups = rig.Window().findChild<QTreeWidget*>(QStringLiteral("tvRegistry"));
                  if (groups && groups->topLevelItem(0) && groups->topLevelItem(0)->childCount() > 0) {
                      // The branches are opened first because an item under a closed branch has no
                      // rectangle to click. The rectangle is in the viewport's coordinates, hence
                      // the click on the viewport and not on the tree.
                      groups->expandAll();
                      ClickOn(*groups->viewport(), groups->visualItemRect(groups->topLevelItem(0)->child(0)).center());
                  }
              });
          },
          [&] {
              auto* list = rig.Window().findChild<QAbstractItemView*>(QStringLiteral("lvRegistry"));
              return list && list->model() && list->model()->rowCount() > 0;
          });
    s.Add("Print Setup opens",
          [] { TriggerWhenReady("mnuRegInfo", "Print Set&up..."); },
          [] { return SetupBox() != nullptr; });
    s.Add("the PDF file printer writes the chosen file",
          [&] { In<QLineEdit>(SetupBox(), "filename")->setText(chosen); },
          [&] {
              auto* printers = In<QComboBox>(SetupBox(), "printers");
              return printers && printers->currentText() == QLatin1String(print::kPdfPrinterName);
          });
    // The button's text is matched without its ampersand and by its beginning only, so the arrows
    // after the word do not matter.
    s.Add("Options >> shows the copies",
          [] {
              for (QPushButton* b : SetupBox()->findChildren<QPushButton*>())
                  if (b->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Options"))) return ClickOn(*b);
          },
          [] { return In<QSpinBox>(SetupBox(), "copies")->isVisible(); });
    // Up goes to whichever widget has the keyboard, so this step ends only when the copies box has
    // it.
    s.Add("copies: a click in the box", [] { ClickOn(*In<QSpinBox>(SetupBox(), "copies")); },
          [] { return HasKeys(In<QSpinBox>(SetupBox(), "copies")); });
    s.Add("copies: Up", [] { xinput::PressKey("Up"); }, [] { return In<QSpinBox>(SetupBox(), "copies")->value() == 2; });
    s.Add("Properties opens the page set-up", [] { ClickOn(*In<QPushButton>(SetupBox(), "properties")); },
          [] { return PropertiesBox() != nullptr; });
    s.Add("a click on the paper list opens it", [] { ClickOn(*In<QComboBox>(PropertiesBox(), "pageSizeCombo")); },
          [] { return QApplication::activePopupWidget() != nullptr; });
    s.Add("a click on A4",
          [] {
              QComboBox* paper = In<QComboBox>(PropertiesBox(), "pageSizeCombo");
              QAbstractItemView* view = paper->view();
              // The paper is looked up by its value first and by its text if that finds nothing:
              // with -1 from findData and 5 from findText, row 5 is clicked. The combo's index
              // serves as the row in its list.
              const int a4 = paper->findData(QVariant::fromValue(QPageSize(QPageSize::A4)));
              const int row = a4 >= 0 ? a4 : paper->findText(QStringLiteral("A4"), Qt::MatchStartsWith);
              const QModelIndex index = view->model()->index(row, 0);
              // Scrolling comes before visualRect, since the rectangle depends on the scroll
              // position and A4 may lie outside the visible part of the list.
              view->scrollTo(index);
              ClickOn(*view->viewport(), view->visualRect(index).center());
          },
          [] {
              QComboBox* paper = In<QComboBox>(PropertiesBox(), "pageSizeCombo");
              return !QApplication::activePopupWidget() && paper->currentText().startsWith(QLatin1String("A4"));
          });
    s.Add("a click on Landscape",
          [] {
              QRadioButton* landscape = In<QRadioButton>(PropertiesBox(), "landscape");
              ClickOn(*landscape, QPoint(8, landscape->height() / 2));  // on its mark: the button is wider than its text
          },
          [] { return In<QRadioButton>(PropertiesBox(), "landscape")->isChecked(); });
    s.Add("OK closes the page set-up", [] { ClickOk(PropertiesBox()); }, [] { return SetupBox() != nullptr; });
    s.Add("OK closes Print Setup", [] { ClickOk(SetupBox()); }, Idle);
    s.Add("the settings listing prints",
          [] { TriggerWhenReady("mnuRegInfo", "&Print..."); },
          [&] {
              // The poll only notes the question. A box left open also keeps Idle() false, so the
              // step cannot succeed behind it.
              if (qobject_cast<QFileDialog*>(Box()) || qobject_cast<QMessageBox*>(Box())) asked = true;
              // The order matters: the copy is made only when the operation has ended and the file
              // is there, so a half-written PDF is not kept.
              return Idle() && QFile::exists(chosen) && keep(QStringLiteral("listing.pdf"));
          });
    s.Add("the cycle file opened on the database page",
          [&] {
              // Without this the listing's PDF would satisfy the exists check of the report's step
              // before the report was written.
              QFile::remove(chosen);
              xsteps::WhenReady([&] {
                  rig.Click(QStringLiteral("Database"));
                  db->Page().OpenCycleFile(cycles);
              });
          },
          [&] { return db->Page().Cycledb->isVisible(); });
    s.Add("the graph's Print opens the print dialog",
          [&] {
              db->Page().popupHook = [](QMenu* menu) {
                  // The hook picks the menu entry in place of a click. The zero timer puts the
                  // trigger off until control is back in the event loop, so the modal print dialog
                  // does not open from inside the hook.
                  for (QAction* a : menu->actions())
                      if (a->text() == QLatin1String("&Print...")) QTimer::singleShot(0, a, &QAction::trigger);
              };
              db->Page().ShowCycleMenu(db->Page().Cycledb, QPoint(40, 40));
          },
          [] { return qobject_cast<dialogs::frmPrint*>(Box()) != nullptr; });
    // The copies' list open: the row it stands on.
    const auto copiesRow = [] {
        // -1 stands for "list not open", so a row of 0 or more also proves that the list is up.
        auto* f = qobject_cast<dialogs::frmPrint*>(Box());
        return f && QApplication::activePopupWidget() && f->cmbNumCopies->view()->isVisible()
                   ? f->cmbNumCopies->view()->currentIndex().row()
                   : -1;
    };
    // The key steps count from the row the list opened on, not from a fixed one: opened on row 0,
    // the two Downs must reach rows 1 and 2. The text "3" is checked after Return.
    int openedOn = -1;
    s.Add("a click on the copies opens their list",
          [] { ClickOn(*qobject_cast<dialogs::frmPrint*>(Box())->cmbNumCopies); },
          [&openedOn, copiesRow] {
              openedOn = copiesRow();
              return openedOn >= 0 && KeysIn(Box());
          });
    s.Add("Down", [] { xinput::PressKey("Down"); }, [&openedOn, copiesRow] { return copiesRow() == openedOn + 1; });
    s.Add("Down again", [] { xinput::PressKey("Down"); }, [&openedOn, copiesRow] { return copiesRow() == openedOn + 2; });
    s.Add("Return chooses 3", [] { xinput::PressKey("Return"); },
          [] {
              // Return must close the list alone; the dialog has to be still there for the next
              // step's OK.
              auto* f = qobject_cast<dialogs::frmPrint*>(Box());
              return f && !QApplication::activePopupWidget() && f->cmbNumCopies->currentText() == QLatin1String("3");
          });
    s.Add("OK prints the report",
          [] { ClickOn(*qobject_cast<dialogs::frmPrint*>(Box())->btnOk); },
          [&] {
              if (qobject_cast<QFileDialog*>(Box()) || qobject_cast<QMessageBox*>(Box())) asked = true;
              return Idle() && QFile::exists(chosen) && keep(QStringLiteral("report.pdf"));
          },
          30000);
    // Filled in by the steps while the dialogs are open and compared after the run, when the
    // dialogs are gone.
    int copiesShown = 0;
    QString fileShown, paperShown;
    bool landscapeShown = false;
    s.Add("Print Setup opens again",
          [] { TriggerWhenReady("mnuRegInfo", "Print Set&up..."); },
          [&] {
              if (!SetupBox()) return false;
              copiesShown = In<QSpinBox>(SetupBox(), "copies")->value();
              fileShown = In<QLineEdit>(SetupBox(), "filename")->text();
              return true;
          });
    s.Add("its Properties show the paper and orientation", [] { ClickOn(*In<QPushButton>(SetupBox(), "properties")); },
          [&] {
              if (!PropertiesBox()) return false;
              paperShown = In<QComboBox>(PropertiesBox(), "pageSizeCombo")->currentText();
              landscapeShown = In<QRadioButton>(PropertiesBox(), "landscape")->isChecked();
              // The next step presses Escape, so the page set-up must have the keyboard first.
              return KeysIn(PropertiesBox());
          });
    s.Add("Esc closes the page set-up", [] { xinput::PressKey("Escape"); }, [] { return KeysIn(SetupBox()); });
    s.Add("Esc closes Print Setup", [] { xinput::PressKey("Escape"); }, Idle);
    s.Add("the next listing prints",
          [&] {
              QFile::remove(chosen);
              xsteps::WhenReady([&] {
                  // The database page is showing at this point. The print is queued separately
                  // after the page change, so it waits for readiness once more.
                  rig.Click(QStringLiteral("Edit Reg"));
                  TriggerWhenReady("mnuRegInfo", "&Print...");
              });
          },
          [&] {
              if (qobject_cast<QFileDialog*>(Box()) || qobject_cast<QMessageBox*>(Box())) asked = true;
              return Idle() && QFile::exists(chosen) && keep(QStringLiteral("listing2.pdf"));
          });
    s.Start();
    // The limit for all steps together, on top of their own limits.
    ASSERT_TRUE(rig.WaitFor([&] { return s.Ended(); }, 230000)) << "the steps did not end";
    // The result is ignored on purpose: this only gives a last box time to close, and RealDialogs'
    // destructor deals with one that stays.
    rig.WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    db->Page().popupHook = {};
    EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
    EXPECT_FALSE(asked) << "a print asked for its file";
    // 210 x 297 mm in points: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72 = 841.89. Transposed,
    // it is the landscape sheet.
    const QSizeF a4(595.276, 841.89);
    // The copies appear as pages in the PDF: 2 for the listing and 3 for the report. The second
    // listing must have 2 again, which shows that the report's 3 copies and portrait paper did not
    // replace the choices of Print Setup.
    ExpectSheets(rig.DataPath(QStringLiteral("listing.pdf")), 2, a4.transposed(), "settings listing");
    ExpectSheets(rig.DataPath(QStringLiteral("report.pdf")), 3, a4, "cycle report");
    ExpectSheets(rig.DataPath(QStringLiteral("listing2.pdf")), 2, a4.transposed(), "next listing");
    EXPECT_TRUE(print_testing::PdfText(rig.DataPath(QStringLiteral("report.pdf")), 3).contains(QStringLiteral("Cycle Analysis")));
    EXPECT_EQ(copiesShown, 2);
    EXPECT_EQ(fileShown, chosen);
    EXPECT_TRUE(paperShown.startsWith(QLatin1String("A4"))) << paperShown.toStdString();
    EXPECT_TRUE(landscapeShown);
    xinput::Close();
}

TEST(PrintSetupX, ChoicesServeEveryLaterPrint) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the child runs the test above";
    // The name must match the child test's suite and name exactly, so rename the two together. The
    // skip above keeps a child from starting children of its own.
    xchild::RunChild(kChildVariable, "PrintSetupX.ChildChoicesServeEveryLaterPrint");
}

// Run only in the child, on the X server: on a private queue with 2 pages a sheet in force, Alt+R
// opens the Properties, the list's keys choose 1 (1x1) and Return is their OK; Print Setup's OK then
// takes one page a sheet, and the queue prints 4 sheets for 4 pages.
TEST(PrintSetupX, ChildPropertiesWorkedByKeysOnAQueue) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    print_testing::PrivateQueue queue;
    // A machine that cannot run a private queue skips the test instead of failing it.
    if (!queue.Started()) GTEST_SKIP() << "No private print queue: " << queue.WhyNot().toStdString();
    ASSERT_TRUE(xinput::Open());
    qApp->setProperty("realModalWindows", true);
    print::Printer printer;
    dialogs::PrintChoices choices = printer.Choices();
    // The rest needs a real queue; this stops the test if the PDF file printer is the current one.
    ASSERT_FALSE(choices.pdf);
    choices.layout = print::SetupOn(QPageSize(QPageSize::A4)).layout;
    // Starts at 2 so that the choice of 1 is a visible change.
    choices.queueOptions.insert(QStringLiteral("number-up"), QStringLiteral("2"));
    Steps s;
    // A step without an action: the dialog is opened by RunPrintSetup further down, after the
    // steps have been started.
    s.Await("Print Setup shows", [] { return KeysIn(SetupBox()); }, 20000);
    s.Add("Alt+R opens the Properties", [] { xinput::PressKeyWith("Alt_L", "r"); }, [] { return PropertiesBox() != nullptr; });
    // The list open: the row it stands on.
    const auto sheetsRow = [] {
        QComboBox* c = In<QComboBox>(PropertiesBox(), "pagesPerSheetCombo");
        return c && QApplication::activePopupWidget() && c->view()->isVisible() ? c->view()->currentIndex().row() : -1;
    };
    int openedOn = -1;
    s.Add("a click on the pages per sheet opens their list",
          [] { ClickOn(*In<QComboBox>(PropertiesBox(), "pagesPerSheetCombo")); },
          [&openedOn, sheetsRow] {
              openedOn = sheetsRow();
              return openedOn >= 0 && KeysIn(PropertiesBox());
          });
    // One row above the one the list opened on: from row 1, for example, to row 0.
    s.Add("Up", [] { xinput::PressKey("Up"); }, [&openedOn, sheetsRow] { return sheetsRow() == openedOn - 1; });
    s.Add("Return chooses 1 (1x1)", [] { xinput::PressKey("Return"); },
          [] {
              return !QApplication::activePopupWidget() &&
                     In<QComboBox>(PropertiesBox(), "pagesPerSheetCombo")->currentText() == QLatin1String("1 (1x1)") &&
                     KeysIn(PropertiesBox());
          });
    s.Add("Return is the Properties' OK", [] { xinput::PressKey("Return"); }, [] { return !PropertiesBox() && SetupBox(); });
    s.Add("OK closes Print Setup", [] { ClickOk(SetupBox()); }, [] { return !Box(); });
    // Must come before RunPrintSetup, which blocks in the dialog's exec(); the steps run from that
    // event loop.
    s.Start();
    const bool ok = dialogs::RunPrintSetup(choices, nullptr, [&](QPrintDialog& d) {
        QTimer end;  // the steps' time-out ends the dialog
        QObject::connect(&end, &QTimer::timeout, &d, [&] {
            if (!s.Ended()) return;
            // If the steps stopped with the Properties open, those are rejected first, because
            // their window lies over the print dialog; then the print dialog itself is rejected
            // and exec() returns.
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()); w && w != &d) w->reject();
            d.reject();
        });
        end.start(200);
        return d.exec();
    });
    EXPECT_TRUE(s.Failure().isEmpty()) << s.Failure().toStdString();
    EXPECT_TRUE(ok);
    // One page a sheet is expressed by the option being absent, not by a value of "1".
    EXPECT_FALSE(choices.queueOptions.contains(QStringLiteral("number-up"))) << choices.queueOptions.value(QStringLiteral("number-up")).toStdString();
    ASSERT_TRUE(printer.SetChoices(choices));
    // Four pages tell the two settings apart: 4 sheets at one page a sheet, but 2 if two a sheet
    // were still in force. NewPage also follows the last page, and the count of 4 shows that it
    // adds no blank sheet.
    for (int i = 1; i <= 4; ++i) {
        printer.Print(QStringLiteral("Sheet %1").arg(i));
        printer.NewPage();
    }
    ASSERT_TRUE(printer.EndDoc()) << printer.LastError().toStdString();
    // The queue works on its own after EndDoc, so its output is read only once the jobs are done.
    ASSERT_TRUE(queue.WaitForJobs());
    EXPECT_EQ(print_testing::PdfPages(queue.Output()), 4);
    qApp->setProperty("realModalWindows", false);
    xinput::Close();
}

TEST(PrintSetupX, PropertiesWorkedByKeysOnAQueue) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the child runs the test above";
    xchild::RunChild(kChildVariable, "PrintSetupX.ChildPropertiesWorkedByKeysOnAQueue");
}
