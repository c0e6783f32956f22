// The in-place list editors as an operator meets a refused value, on a real X server under openbox,
// the program in this process on the simulated rig, the keys through the X server (XTEST) and the
// program's own message boxes: a value typed, Enter, the refusal's box answered OK by Enter, and the
// value typed again goes to the same row, on Edit Reg and on the cycle options page's step list.
// Refused edits alone leave Edit Reg without a save question. The test runs this program again as a
// child on the X server.
#include "testrun_rig.h"
#include "xchild_testing.h"
#include "xsteps_testing.h"

#include "app/settingspage.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "testruns/steplistmodel.h"
#include "testruns/steplistview.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

constexpr const char* kChildVariable = "MORVANEL_LISTEDITORS_X_CHILD";
using xchild::Exposed;

void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) xinput::PressKey(QByteArray(1, *k).constData());
}

// The message box up, shown and with the keys; null when none.
QMessageBox* Box() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && Exposed(box) && xchild::KeysIn(box) ? box : nullptr;
}

// The editor open with the keys, shown over row `row` of `list` (from 0).
bool OnRow(const QLineEdit* editor, const QAbstractItemView* list, int row) {
    if (!editor || !editor->isVisible() || !xchild::HasKeys(editor)) return false;
    return list->visualRect(list->model()->index(row, 1)).contains(editor->geometry().center());
}

bool EditorOnRow(TestRunRig& rig, const QLineEdit* editor, const QAbstractItemView* list, int row) {
    return rig.WaitFor([&] { return OnRow(editor, list, row); }, 10000);
}

// `typed` into the editor open on row `row`, then Enter: the refusal's box says `said`, Enter answers
// it OK, and the editor stands on that row again holding what was typed, selected. The steps run from
// a timer, so that they go on inside the box's own loop.
::testing::AssertionResult RefusedAndKept(TestRunRig& rig, const char* typed, const QString& said,
                                          const std::function<QLineEdit*()>& editor, const QAbstractItemView* list, int row) {
    xsteps::Steps s;
    s.Add(QStringLiteral("typed"), [typed] { Type(typed); }, [&] { return editor() && editor()->text() == QLatin1String(typed); });
    s.Add(QStringLiteral("Enter: the refusal's box"), [] { xinput::PressKey("Return"); }, [] { return Box() != nullptr; });
    s.Await(QStringLiteral("the box says why"), [&] { return Box() && Box()->text().contains(said); });
    s.Add(QStringLiteral("Enter answers it OK"), [] { xinput::PressKey("Return"); },
          [] { return QApplication::activeModalWidget() == nullptr; });
    s.Await(QStringLiteral("the editor on its row, what was typed selected"),
            [&] { return OnRow(editor(), list, row) && editor()->selectedText() == QLatin1String(typed); });
    s.Start();
    rig.WaitFor([&] { return s.Ended(); }, 120000);
    dialogs::SetSessionEnding(false);
    if (!s.Failure().isEmpty()) return ::testing::AssertionFailure() << s.Failure().toStdString();
    return ::testing::AssertionSuccess();
}

int RowOf(QTreeWidget* list, const QString& key) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == key) return i;
    return -1;
}

// A double click on the value of the row, through the X server.
void DoubleClickValue(QTreeWidget* list, int row) {
    list->scrollToItem(list->topLevelItem(row));
    const QRect cell = list->visualItemRect(list->topLevelItem(row));
    const QPoint at = list->viewport()->mapToGlobal(QPoint(list->columnViewportPosition(1) + 12, cell.center().y()));
    xinput::ClickAt(at.x(), at.y());
    xinput::ClickAt(at.x(), at.y());
}

}  // namespace

TEST(ListEditorsX, ChildARefusedValueKeepsTheEditorOnItsRow) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& w = rig.Window();
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&w); }, 10000));

    SettingsPage* page = w.Ui().picRegistry;
    QTreeWidget* list = page->lvRegistry;
    rig.Click(QStringLiteral("Edit Reg"));
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&w) && page->tvRegistry->isVisible(); }, 10000));
    const auto sections = page->tvRegistry->findItems(QStringLiteral("Configurations"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(sections.size(), 1);
    const QRect node = page->tvRegistry->visualItemRect(sections.first());
    xchild::ClickOn(*page->tvRegistry->viewport(), QPoint(node.left() + 20, node.center().y()));
    ASSERT_TRUE(rig.WaitFor([&] { return list->topLevelItemCount() == 28; }, 10000));
    const int driveType = RowOf(list, QStringLiteral("DriveType"));
    const int commPort = RowOf(list, QStringLiteral("CommPort"));
    ASSERT_GE(driveType, 0);
    ASSERT_GE(commPort, 0);
    ASSERT_LT(driveType + 1, list->topLevelItemCount());
    const QString nextShown = list->topLevelItem(driveType + 1)->text(1);
    const RegistryInfo before = EditRegistryInfo;
    {
        SCOPED_TRACE("refused edits alone");
        const RealDialogsOnRig real(rig);
        DoubleClickValue(list, commPort);
        ASSERT_TRUE(EditorOnRow(rig, page->txtRegEdit, list, commPort)) << "no editor opened on CommPort";
        ASSERT_TRUE(RefusedAndKept(rig, "x", QStringLiteral("\"x\" is not a valid value for CommPort."),
                                   [page] { return page->txtRegEdit; }, list, commPort));
        xinput::PressKey("Escape");
        ASSERT_TRUE(rig.WaitFor([&] { return !page->txtRegEdit->isVisible(); }, 10000));
        EXPECT_FALSE(page->RegInfoChanged);
    }
    // Leaving asks nothing.
    rig.Dialogs().Clear();
    rig.Click(QStringLiteral("Drive"));
    ASSERT_TRUE(rig.WaitFor([&] { return w.windowTitle().endsWith(QStringLiteral("Drive")); }, 10000)) << w.windowTitle().toStdString();
    EXPECT_TRUE(rig.Dialogs().MessageTexts().isEmpty()) << rig.Dialogs().MessageTexts().join('|').toStdString();

    {
        SCOPED_TRACE("retyped after the refusal");
        rig.Click(QStringLiteral("Edit Reg"));
        ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&w) && list->isVisible(); }, 10000));
        const RealDialogsOnRig real(rig);
        DoubleClickValue(list, driveType);
        ASSERT_TRUE(EditorOnRow(rig, page->txtRegEdit, list, driveType)) << "no editor opened on DriveType";
        ASSERT_TRUE(RefusedAndKept(rig, "123", QStringLiteral("DriveType takes a whole number from 0 to 99."),
                                   [page] { return page->txtRegEdit; }, list, driveType));
        Type("7");
        xinput::PressKey("Return");
        ASSERT_TRUE(rig.WaitFor([] { return EditRegistryInfo.DriveType == QStringLiteral("7 "); }, 10000))
            << EditRegistryInfo.DriveType.toStdString();
        EXPECT_EQ(EditRegistryInfo.CommPort, before.CommPort);
        EXPECT_EQ(EditRegistryInfo.MaxRPM, before.MaxRPM);
        EXPECT_TRUE(EditorOnRow(rig, page->txtRegEdit, list, driveType + 1)) << "moved on to the next row";
        EXPECT_EQ(list->topLevelItem(driveType + 1)->text(1), nextShown);
        xinput::PressKey("Escape");
        ASSERT_TRUE(rig.WaitFor([&] { return !page->txtRegEdit->isVisible(); }, 10000));
    }

    {
        SCOPED_TRACE("the cycle options page's step list");
        rig.Dialogs().QueueAnswer(dialogs::vbNo);  // the settings' save question on leaving
        auto* steps = w.findChild<testruns::StepListView*>(QStringLiteral("lvCycleRPMSteps"));
        ASSERT_NE(steps, nullptr);
        // Configuration goes through its pages: clicked until the cycle page shows.
        for (int i = 0; i < 3 && !steps->isVisible(); ++i) {
            rig.Click(QStringLiteral("Configuration"));
            rig.WaitFor([&] { return Exposed(&w) && steps->isVisible(); }, 3000);
        }
        ASSERT_TRUE(steps->isVisible()) << w.windowTitle().toStdString();
        const int16_t second = steps->Steps()->Rpm()[2];
        const RealDialogsOnRig real(rig);
        xchild::ClickOn(*steps->viewport(), steps->visualRect(steps->model()->index(0, 0)).center());
        ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(steps) && steps->CurrentStep() == 1; }, 10000));
        xinput::PressKey("Return");
        ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(steps->OpenEditor()); }, 10000));
        ASSERT_TRUE(RefusedAndKept(rig, "0", QStringLiteral("The RPM of a step must be a number from 1 to"),
                                   [steps] { return steps->OpenEditor(); }, steps, 0));
        Type("1500");
        xinput::PressKey("Return");
        ASSERT_TRUE(rig.WaitFor([&] { return steps->Steps()->Rpm()[1] == 1500; }, 10000));
        EXPECT_EQ(steps->Steps()->Rpm()[2], second);
        xinput::PressKey("Escape");
        ASSERT_TRUE(rig.WaitFor([&] { return steps->OpenEditor() == nullptr; }, 10000));
    }
    xinput::Close();
}

TEST(ListEditorsX, ARefusedValueKeepsTheEditorOnItsRow) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the child runs the test above";
    xchild::RunChild(kChildVariable, "ListEditorsX.ChildARefusedValueKeepsTheEditorOnItsRow");
}
