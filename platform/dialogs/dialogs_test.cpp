#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/printsetup.h"
#include "platform/dialogs/nextbox_testing.h"
#include "platform/dialogs/scripteddialogs.h"

#include "common/inputgate.h"
#include "common/modal.h"
#include "common/operation.h"
#include "common/testing.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogs;

TEST(Dialogs, QtFilterFromBarSeparated) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "Text Files (*.txt);;All Files (*.*)"},
        {"Screen Files|*.MSF", "Screen Files (*.MSF)"},
        {"Pictures|*.bmp;*.jpg", "Pictures (*.bmp *.jpg)"},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFilter(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Dialogs, ScriptedRecordsAndAnswers) {
    ScopedScriptedDialogs s;
    s.QueueAnswer(vbNo);
    EXPECT_EQ(MsgBox("Do you want to save?", vbYesNo + vbQuestion, "T"), vbNo);
    EXPECT_EQ(MsgBox("Broken!", vbCritical), vbOK);  // unscripted: first button
    s.QueueText("/tmp/x.MSF");
    EXPECT_EQ(OpenFile({}), "/tmp/x.MSF");
    EXPECT_TRUE(SaveFile({}).isEmpty());  // unscripted: cancelled
    ASSERT_EQ(s.Records().size(), 4);
    EXPECT_EQ(s.Records()[0].icon, "question");
    EXPECT_EQ(s.Records()[1].icon, "critical");
    EXPECT_EQ(s.Records()[1].title, AppTitle());
}

// NULs in a box's text (a value read from a zeroed file) show as a mark, in a box waited for and in a
// notice alike; the text around them stays.
TEST(Dialogs, NulsInABoxShowAsAMark) {
    ScopedScriptedDialogs s;
    const QString one = QStringLiteral("Key=") + QChar(0) + QStringLiteral(".");
    const QString many = QStringLiteral("Key=") + QString(198, QChar(0)) + QStringLiteral("1") + QString(2, QChar(0));
    MsgBox(one);
    MsgBox(many);
    const auto notice = ShowNotice(many);
    EXPECT_EQ(s.MessageTexts(), QStringList({"Key=<NUL>.", "Key=<198 NUL bytes>1<2 NUL bytes>", "Key=<198 NUL bytes>1<2 NUL bytes>"}));
}

// Every save dialog refuses a name that is a pattern of names: told, and the save ends as cancelled.
TEST(Dialogs, ASaveRefusesANameHoldingAWildcard) {
    const struct {
        const char* typed;
        bool kept;
    } cases[] = {{"/tmp/*.MOF", false}, {"/tmp/*", false}, {"/tmp/T?.MSF", false}, {"/tmp/Options.MOF", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScopedScriptedDialogs s;
        s.QueueText(QString::fromLatin1(c.typed));
        EXPECT_EQ(SaveFile({}), c.kept ? QString::fromLatin1(c.typed) : QString());
        const QStringList told = s.MessageTexts();
        if (c.kept) {
            EXPECT_TRUE(told.isEmpty());
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains("is a pattern of names")) << told[0].toStdString();
        }
    }
}

TEST(Dialogs, ModalWindowsGoThroughTheScript) {
    ScopedScriptedDialogs s;
    s.QueueModal([](QDialog& d) {
        d.setProperty("seen", true);
        return int(QDialog::Accepted);
    });
    QDialog d;
    d.setWindowTitle("Pause");
    EXPECT_EQ(common::ExecModal(d), QDialog::Accepted);
    EXPECT_TRUE(d.property("seen").toBool());
    QDialog d2;
    EXPECT_EQ(common::ExecModal(d2), QDialog::Rejected);
    ASSERT_EQ(s.Records().size(), 2);
    EXPECT_EQ(s.Records()[0].kind, "modal");
    EXPECT_EQ(s.Records()[0].title, "Pause");
}

TEST(Dialogs, EndOfTheSessionEndsTheOpenBoxAndAnswersLaterOnesAtOnce) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);  // real boxes, which wait for a button
    const testing_support::RealModalWindows real;
    // A box still up after 10 s is closed, so nothing hangs; the test then fails.
    bool closedByGuard = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                closedByGuard = true;
                box->done(0);
            }
    });
    guard.start(10000);
    QDialog other;
    QTimer::singleShot(0, [&] {
        other.open();  // a modal window up at the same time
        SetSessionEnding(true);
    });
    EXPECT_EQ(MsgBox("The settings file could not be read.", vbYesNo + vbExclamation), vbCancel);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_TRUE(SessionEnding());
    const std::pair<int, int> later[] = {{vbOKOnly + vbCritical, vbOK}, {vbAbortRetryIgnore, vbAbort}, {vbYesNoCancel, vbCancel}};
    for (const auto& [style, answer] : later) EXPECT_EQ(MsgBox("Later", style), answer) << style;
    QDialog laterDialog;  // a modal window asked for later is not shown either
    EXPECT_EQ(common::ExecModal(laterDialog), QDialog::Rejected);
    EXPECT_FALSE(closedByGuard);
    SetSessionEnding(false);
    SetProvider(scripted);
}

// A box opened from a tool window, and a modal dialog opened from one, hand the focus back to the
// tool window's control that had it.
TEST(Dialogs, ABoxFromAToolWindowGivesTheFocusBackToIt) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);
    const common::ModalRunner runner = common::SetModalRunner({});
    qApp->setProperty("realModalWindows", true);
    QMainWindow main;
    main.setCentralWidget(new QLineEdit(&main));
    main.show();
    QWidget tool(&main, Qt::Tool);
    auto* other = new QLineEdit(&tool);
    auto* rpm = new QLineEdit(&tool);
    other->setGeometry(10, 10, 100, 24);
    rpm->setGeometry(10, 40, 100, 24);
    tool.show();
    // Whatever is up is closed at once; a box still up after 10 s fails the test rather than hangs it.
    int closed = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            ++closed;
            d->done(0);
        }
    });
    closer.start(10);
    struct Case {
        const char* what;
        QWidget* window;
        QWidget* control;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a box from the tool window", &tool, rpm, [] { MsgBox(QStringLiteral("RPM must be from 1 to 10000."), vbCritical); }},
        {"a dialog from the tool window", &tool, rpm, [] {
             QDialog d;
             d.resize(200, 100);
             common::ExecModal(d);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.window->activateWindow();
        c.control->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), c.window);
        ASSERT_EQ(QApplication::focusWidget(), c.control);
        const int before = closed;
        c.open();
        QApplication::processEvents();
        EXPECT_EQ(closed, before + 1);
        EXPECT_EQ(QApplication::activeWindow(), c.window);
        EXPECT_EQ(QApplication::focusWidget(), c.control);
    }
    qApp->setProperty("realModalWindows", false);
    common::SetModalRunner(runner);
    SetProvider(scripted);
}

// After the end of the session no modal window of any kind is shown: each request takes its closed
// answer (a cancel) at once, and the provider, which would have answered, is never asked.
TEST(Dialogs, NoModalWindowOfAnyKindOpensAfterTheEndOfTheSession) {
    PrintChoices printer;
    struct Case {
        const char* kind;
        const char* text;  // the scripted text answer (a path, a colour, a font)
        int answer;        // the scripted button answer
        std::function<bool()> answered;  // true when the request was answered as if shown
    };
    const Case cases[] = {
        {"open", "/tmp/a.cyc", vbOK, [] { return !OpenFile({}).isEmpty(); }},
        {"save", "/tmp/a.cyc", vbOK, [] { return !SaveFile({}).isEmpty(); }},
        {"folder", "/tmp", vbOK, [] { return !BrowseFolder(QStringLiteral("Folder")).isEmpty(); }},
        {"color", "255", vbOK, [] { uint32_t ole = 0; return ChooseColor(ole); }},
        {"font", "Arial,10", vbOK, [] { QFont f; return ChooseFont(f); }},
        {"print", "", vbOK, [&printer] { return PrintSetup(printer); }},
        {"msgbox", "", vbYes, [] { return MsgBox(QStringLiteral("Save?"), vbYesNo) == vbYes; }},
        {"modal", "", vbOK, [] { QDialog d; return common::ExecModal(d) == QDialog::Accepted; }},
    };
    for (const bool ending : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + (ending ? " after the end" : " before the end"));
            ScopedScriptedDialogs s;
            SetSessionEnding(ending);
            s.QueueText(QString::fromLatin1(c.text));
            s.QueueAnswer(c.answer);
            s.QueueModal([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
            EXPECT_EQ(c.answered(), !ending);
            ASSERT_EQ(s.Records().size(), ending ? 0 : 1);
            if (!ending) EXPECT_EQ(s.Records().first().kind, QLatin1String(c.kind));
            EXPECT_FALSE(common::ModalOpen());
            SetSessionEnding(false);
        }
    }
}

TEST(PrintSetupDialog, ConfirmsWithOKAndPrintsNothing) {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    MakePrintSetup(dialog);
    dialog.show();  // as exec shows it, without waiting
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Setup"));
    QStringList confirms;
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) confirms << ok->text();
    EXPECT_EQ(confirms, QStringList{QStringLiteral("OK")});
    // The queue's "Pages" field, which refuses every range typed into it, is not offered.
    for (const char* name : {"pagesRadioButton", "pagesLineEdit"})
        if (QWidget* w = dialog.findChild<QWidget*>(QLatin1String(name))) {
            EXPECT_FALSE(w->isEnabled()) << name;
            EXPECT_TRUE(w->isHidden()) << name;  // itself, not only inside the folded options
        }
    dialog.hide();
}

// An existing file chosen in Print Setup is asked about by the first print into it, so the dialog's
// own question as it closes on OK is answered Yes and the file is left as it is. Qt's box is real:
// one still up after 5 s is answered No (the dialog then stays open), so the test never waits on it.
TEST(PrintSetupDialog, DoesNotAskItselfAboutAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QPrintDialog dialog(&printer);
    MakePrintSetup(dialog);
    const testing_support::RealModalWindows real;
    QStringList leftUp;
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || ++ticks < 100) return;
        leftUp << box->text();
        box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
    });
    poll.start(50);
    for (int round = 0; round < 2; ++round) {  // and again on reopening on the same file
        SCOPED_TRACE(round);
        ticks = 0;
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QCoreApplication::processEvents();
        // Its OK button, as the operator's click (the dialog asks on it, not on accept()).
        QPushButton* ok = nullptr;
        for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
            if (QPushButton* b = buttons->button(QDialogButtonBox::Ok); b && b->window() == &dialog) ok = b;
        ASSERT_TRUE(ok);
        ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        dialog.hide();
    }
    poll.stop();
    EXPECT_TRUE(leftUp.isEmpty()) << leftUp.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(printer.outputFileName(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
}

TEST(Dialogs, EscapeAndTheCloseButtonTakeNeitherAnswerOfAYesNoBox) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);  // real boxes
    const testing_support::RealModalWindows real;
    struct Case {
        const char* way;
        int style;
        std::function<void(QMessageBox&)> act;
        int answer;
    };
    auto key = [](int k) {
        return [k](QMessageBox& b) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(&b, &press);
        };
    };
    auto button = [](QMessageBox::StandardButton which) { return [which](QMessageBox& b) { b.button(which)->click(); }; };
    const Case cases[] = {
        {"Esc", vbYesNo + vbQuestion, key(Qt::Key_Escape), vbCancel},
        {"close button", vbYesNo + vbQuestion, [](QMessageBox& b) { b.close(); }, vbCancel},
        {"No", vbYesNo + vbQuestion, button(QMessageBox::No), vbNo},
        {"Yes", vbYesNo + vbQuestion, button(QMessageBox::Yes), vbYes},
        {"Esc, Yes/No/Cancel", vbYesNoCancel, key(Qt::Key_Escape), vbCancel},
        {"close button, OK only", vbOKOnly, [](QMessageBox& b) { b.close(); }, vbOK},
    };
    for (const Case& c : cases) {
        NextBoxAction action(c.act);
        EXPECT_EQ(MsgBox("Do you want to save the changes you\r\nmade to the screen?", c.style), c.answer) << c.way;
        EXPECT_TRUE(action.Seen()) << c.way;
    }
    SetProvider(scripted);
}

// A notice that comes while a box asks (a start-up question, the save question) shows at once, leaves
// the keys to the box (Esc still answers it), and stays up after the box has gone, until its own OK.
TEST(Dialogs, ANoticeUnderABoxLeavesItTheKeysAndOutlivesIt) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);  // real boxes
    const testing_support::RealModalWindows real;
    QMainWindow main;
    main.show();
    std::shared_ptr<Notice> notice;
    bool shownAtOnce = false;
    bool boxKeepsTheKeys = false;
    bool boxActive = false;
    NextBoxAction action([&](QMessageBox& box) {
        // The box in front has taken the keys when the notice comes.
        for (int turn = 0; turn < 1000 && QApplication::activeWindow() != &box; ++turn) QApplication::processEvents();
        boxActive = QApplication::activeWindow() == &box;
        notice = ShowNotice(QStringLiteral("The drive reports the motor turning."), vbExclamation);
        shownAtOnce = notice && notice->IsOpen();
        QApplication::processEvents();
        QWidget* keysTo = QApplication::focusWidget();
        boxKeepsTheKeys = keysTo && keysTo->window() == &box;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(keysTo ? keysTo : static_cast<QWidget*>(&box), &press);
    });
    EXPECT_EQ(MsgBox(QStringLiteral("The settings file could not be read. Use the defaults?"), vbYesNo + vbQuestion), vbCancel);
    EXPECT_TRUE(action.Seen());
    EXPECT_TRUE(boxActive);
    EXPECT_TRUE(shownAtOnce);
    EXPECT_TRUE(boxKeepsTheKeys) << "the notice took the box's keys";
    QApplication::processEvents();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->IsOpen()) << "the notice went with the box";
    notice->Close();
    SetProvider(scripted);
}

namespace {
// The notices shown now.
QList<QMessageBox*> ShownNotices() {
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->windowModality() == Qt::NonModal) out << b;
    return out;
}
}  // namespace

// A notice asked by a periodic duty (a beat of the motor's reading) opens once the duty's handler has
// returned, never inside it; until then it counts as open, takes its owner's new text, and a close
// keeps it from opening at all.
TEST(Dialogs, ANoticeOpensOnceTheHandlerThatAskedItHasReturned) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);  // real boxes
    QMainWindow main;
    main.show();
    const struct {
        const char* what;
        bool newText;  // its owner changes its text before it opens
        bool closed;   // its owner closes it before it opens
    } cases[] = {{"as asked", false, false}, {"its text changed", true, false}, {"closed", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Notice> notice;
        bool shownInHandler = true;
        bool openInHandler = false;
        QTimer duty;
        duty.setSingleShot(true);
        QObject::connect(&duty, &QTimer::timeout, [&] {
            notice = ShowNotice(QStringLiteral("The drive reports the motor turning."), vbExclamation);
            openInHandler = notice && notice->IsOpen();
            if (c.newText) notice->SetText(QStringLiteral("The drive confirmed the stop."));
            if (c.closed) notice->Close();
            shownInHandler = !ShownNotices().isEmpty();
        });
        duty.start(0);
        for (int turn = 0; turn < 200 && (!notice || (ShownNotices().isEmpty() && !c.closed)); ++turn)
            QApplication::processEvents();
        ASSERT_TRUE(notice);
        EXPECT_TRUE(openInHandler);
        EXPECT_FALSE(shownInHandler) << "the notice opened inside the duty's handler";
        for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
        const QList<QMessageBox*> shown = ShownNotices();
        ASSERT_EQ(shown.size(), c.closed ? 0 : 1);
        EXPECT_EQ(notice->IsOpen(), !c.closed);
        if (!c.closed)
            EXPECT_EQ(shown.first()->text(), c.newText ? QStringLiteral("The drive confirmed the stop.")
                                                       : QStringLiteral("The drive reports the motor turning."));
        notice->Close();
        for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
    }
    SetProvider(scripted);
}

// A notice is closed by a click on its OK or by Enter while a test is in hand, which gates
// every other window's input.
TEST(Dialogs, ANoticeIsClosedByTheOperatorWhileATestIsInHand) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);  // real boxes
    QMainWindow main;
    main.show();
    common::InstallInputGate();
    common::SetTestInHandProbe([] { return true; });
    for (const bool click : {true, false}) {
        const std::shared_ptr<Notice> notice = ShowNotice(QStringLiteral("The drive reports the motor turning."), vbExclamation);
        ASSERT_TRUE(notice && notice->IsOpen());
        QMessageBox* box = nullptr;
        for (int turn = 0; turn < 200 && !box; ++turn) {
            QApplication::processEvents();  // it opens from the event loop
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        }
        ASSERT_TRUE(box && box->windowHandle());
        QApplication::processEvents();
        QWindow* window = box->windowHandle();
        if (click) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            const QPointF at = ok->mapTo(box, ok->rect().center());
            for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(window, new QMouseEvent(type, at, at, box->mapToGlobal(at), Qt::LeftButton,
                                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                    Qt::NoModifier));
        } else {
            box->activateWindow();
            box->button(QMessageBox::Ok)->setFocus();
            for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(window, new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier));
        }
        for (int turn = 0; turn < 200 && notice->IsOpen(); ++turn) QApplication::processEvents();
        EXPECT_FALSE(notice->IsOpen()) << (click ? "click on OK" : "Enter");
        notice->Close();
    }
    common::SetTestInHandProbe({});
    SetProvider(scripted);
}

// A modal dialog whose own close asks a question first (refused at the end of the session, so it
// would stay) ends all the same, and so does a pop-up menu.
TEST(Dialogs, EndOfTheSessionEndsADialogWhoseCloseWouldAsk) {
    class Asking : public QDialog {
    public:
        void reject() override {
            if (MsgBox(QStringLiteral("Discard?"), vbYesNo) == vbYes) QDialog::reject();
        }
    };
    ScopedScriptedDialogs s;
    Asking d;
    int result = -1;
    QTimer::singleShot(0, [&] { SetSessionEnding(true); });
    QTimer::singleShot(5000, &d, [&] { d.done(99); });  // a dialog still up then fails the test, not hangs it
    result = d.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(s.Records().isEmpty()) << "a question was shown";
    SetSessionEnding(false);
}

// The font dialog changes nothing the operator did not change: a size it cannot show (15.75) stays as
// it was, a font that is not installed opens on a stand-in of its kind (a monospaced one on a
// monospaced font), the title names it, and OK keeps its name unless another family was picked.
TEST(Dialogs, TheFontDialogKeepsWhatTheOperatorDidNotChange) {
    if (!qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) GTEST_SKIP() << "boxes are scripted here";
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Liberation Serif")));
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")));
    const QString missing = QStringLiteral("Nowhere Sans Qz");
    const QString courier = QStringLiteral("Courier New");
    ASSERT_FALSE(QFontDatabase::hasFamily(missing));
    ASSERT_FALSE(QFontDatabase::hasFamily(courier));
    struct Case {
        const char* what;
        QString family;                              // the label's font
        double size;
        std::function<void(QFontDialog&)> operate;  // what the operator does before OK
        QString family_after;
        double size_after;
        bool titled;     // the title names the font as not installed
        QString offered;  // the family the dialog opens on, when it matters
    };
    const auto none = [](QFontDialog&) {};
    const auto sized = [](double size) {
        return [size](QFontDialog& d) {
            QFont f = d.currentFont();
            f.setPointSizeF(size);
            d.setCurrentFont(f);
        };
    };
    const Case cases[] = {
        {"missing, OK", missing, 11, none, missing, 11, true, {}},
        {"missing, a size", missing, 11, sized(14), missing, 14, true, {}},
        {"missing, another family", missing, 11,
         [](QFontDialog& d) {
             QFont f = d.currentFont();
             f.setFamily(QStringLiteral("Liberation Serif"));
             d.setCurrentFont(f);
         },
         QStringLiteral("Liberation Serif"), 11, true, {}},
        {"installed, OK", QStringLiteral("Liberation Sans"), 11, none, QStringLiteral("Liberation Sans"), 11, false, {}},
        {"installed, a quarter size, OK", QStringLiteral("Liberation Mono"), 15.75, none, QStringLiteral("Liberation Mono"),
         15.75, false, {}},
        {"installed, a quarter size, another size", QStringLiteral("Liberation Mono"), 15.75, sized(12),
         QStringLiteral("Liberation Mono"), 12, false, {}},
        {"monospaced missing, OK", courier, 15.75, none, courier, 15.75, true, QStringLiteral("Liberation Mono")},
    };
    Provider* const scripted = &InstalledProvider();
    SetProvider(nullptr);  // the program's own dialogs
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString title, offered;
        const common::ModalRunner previous = common::SetModalRunner([&](QDialog& d) {
            auto* dialog = qobject_cast<QFontDialog*>(&d);
            if (!dialog) return static_cast<int>(QDialog::Rejected);
            title = d.windowTitle();
            offered = dialog->currentFont().family();
            c.operate(*dialog);
            d.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        QFont font(c.family);
        font.setPointSizeF(c.size);
        ASSERT_TRUE(ChooseFont(font));
        common::SetModalRunner(previous);
        EXPECT_EQ(font.family(), c.family_after);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.size_after);
        EXPECT_EQ(title == FontNotInstalledTitle(c.family), c.titled) << title.toStdString();
        EXPECT_TRUE(title.contains(c.family) == c.titled);
        if (!c.offered.isEmpty()) {
            EXPECT_EQ(offered, c.offered);
        }
    }
    SetProvider(scripted);
}
