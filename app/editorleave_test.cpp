// Leaving the program with an in-place editor open: the step lists of both options pages, Edit Reg,
// the drive page and the check info page, with a value typed or one refused whose box is still open
// when the leave begins, by each way out and by the window's destruction alone. The window goes and
// the subsystems after it, as in the program; nothing the dying window's editors do reaches it.
#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "app/settingspage.h"

#include "checkinfo/checkinfopage.h"
#include "checkinfo/checkinfosubsystem.h"
#include "common/clock.h"
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "drive/page/drivepage.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "testruns/steplistmodel.h"
#include "testruns/steplistview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Save questions answered No; the box of the case's refusal runs `inBox` while it is open.
class Boxes : public dialogs::ScopedScriptedDialogs {
public:
    QString refusal;
    std::function<void()> inBox;
    int refusalsTold = 0;
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        if (prompt.startsWith(QLatin1String("Do you want to save"))) QueueAnswer(dialogs::vbNo);
        if (!refusal.isEmpty() && prompt.contains(refusal)) {
            ++refusalsTold;
            if (inBox) std::exchange(inBox, nullptr)();
        }
        return ScriptedDialogs::MsgBox(prompt, style, title);
    }
};

struct Program {
    QTemporaryDir dir;
    std::unique_ptr<frmMorvanel> f;
    std::unique_ptr<Subsystems> subsystems;

    bool Load() {
        if (!dir.isValid()) return false;
        testing_support::CopyTree(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        basMorvanel::ResetRunState();
        basMorvanel::DriveParamsChanged = false;
        basMorvanel::AppPath = dir.path();
        f = std::make_unique<frmMorvanel>();
        subsystems = std::make_unique<Subsystems>(*f);
        f->resize(1400, 1000);
        f->show();
        f->Form_Load();
        f->activateWindow();
        return f->Fields().LoadCompleted && QTest::qWaitForWindowActive(f.get(), 5000);
    }
    ~Program() {
        f.reset();
        subsystems.reset();
        dialogs::SetSessionEnding(false);
        basMorvanel::ResetRunState();
    }
    void Click(const char* item) { f->Ui().GTList->ClickItem(QString::fromLatin1(item)); }
    void ClickUntil(const char* item, const char* titleEnd) {
        for (int i = 0; i < 3 && !f->windowTitle().endsWith(QLatin1String(titleEnd)); ++i) Click(item);
    }
    // Enter on `list` with the row whose first column begins with `key` current: the editor it opens.
    static QLineEdit* EnterOn(QTreeWidget* list, const QString& key) {
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0).startsWith(key)) {
                list->setFocus();
                list->setCurrentItem(list->topLevelItem(i));
                QTest::keyClick(list, Qt::Key_Return);
                return qobject_cast<QLineEdit*>(QApplication::focusWidget());
            }
        }
        return nullptr;
    }
};

// An editor open on one of the window's pages, with a value it takes and one it refuses (none: every
// text is taken).
struct Editor {
    const char* page;
    std::function<QLineEdit*(Program&)> open;
    const char* refused;
    const char* refusal;  // words of the refusal's text
};

QLineEdit* StepEditor(Program& p, bool cycle) {
    p.ClickUntil("Configuration", cycle ? "Cycle" : "ValveTrain");
    QWidget* host = cycle ? p.f->Ui().picCycleConfiguration : p.f->Ui().picValveTrainConfiguration;
    auto* list = host->findChild<testruns::StepListView*>(QLatin1String(cycle ? "lvCycleRPMSteps" : "lvVTRPMSteps"));
    if (!list) return nullptr;
    list->setFocus();
    list->SetCurrentStep(1);
    return list->EditStep(testruns::StepListModel::RpmColumn) ? list->OpenEditor() : nullptr;
}

const Editor kEditors[] = {
    {"cycle steps", [](Program& p) { return StepEditor(p, true); }, "0", "RPM"},
    {"valve-train steps", [](Program& p) { return StepEditor(p, false); }, "0", "RPM"},
    {"Edit Reg",
     [](Program& p) -> QLineEdit* {
         p.Click("Edit Reg");
         SettingsPage* page = p.f->Ui().picRegistry;
         const auto sections = page->tvRegistry->findItems(QStringLiteral("Configurations"), Qt::MatchExactly | Qt::MatchRecursive);
         if (sections.isEmpty()) return nullptr;
         page->NodeClick(sections.first());
         return Program::EnterOn(page->lvRegistry, QStringLiteral("CommPort"));
     },
     "x", "is not a valid value for CommPort"},
    {"drive",
     [](Program& p) -> QLineEdit* {
         p.Click("Drive");
         auto* page = dynamic_cast<drivepage::DrivePage*>(p.f->Ports().drivePage);
         if (!page || p.f->Ui().tvDrive->topLevelItemCount() == 0) return nullptr;
         page->tvDrive_NodeClick(p.f->Ui().tvDrive->topLevelItem(0));
         return Program::EnterOn(p.f->Ui().lvDrive, QStringLiteral("110"));
     },
     "40000", "takes values from"},
    {"check info",
     [](Program& p) -> QLineEdit* {
         p.Click("Check Info");
         const auto general = p.f->Ui().tvCheckInfo->findItems(QStringLiteral("General Information"),
                                                               Qt::MatchExactly | Qt::MatchRecursive);
         if (general.isEmpty()) return nullptr;
         p.f->Ui().tvCheckInfo->setCurrentItem(general.first());
         auto& page = dynamic_cast<checkinfo::CheckInfoSubsystem*>(p.f->Ports().checks)->Page();
         page.NodeClick(general.first());
         return Program::EnterOn(page.lvCheckInfo, QString());
     },
     nullptr, nullptr},
};

// A way the window goes: begun (under the refusal's box when `underBox`), then the window destroyed.
struct Way {
    const char* name;
    bool underBox;  // begun while the refusal's box is open
    bool unloads;   // the window unloads before it is destroyed
    std::function<void(Program&)> begin;
};

const Way kWays[] = {
    {"destroyed", false, false, [](Program&) {}},
    {"Exit", false, true, [](Program& p) {
         p.Click("Exit");
         p.f->tmrUnloadForm_Timer();
     }},
    {"close box", true, true, [](Program& p) { QCoreApplication::postEvent(p.f->windowHandle(), new QCloseEvent); }},
    {"the session's end", true, true, [](Program& p) { p.f->EndSession(); }},
};

}  // namespace

TEST(EditorLeave, AnEditorOpenAtAnyWayOutLeavesWithTheWindow) {
    for (const Editor& e : kEditors) {
        for (const bool refused : {false, true}) {
            if (refused && !e.refused) continue;
            for (const Way& w : kWays) {
                SCOPED_TRACE(std::string(e.page) + (refused ? ", refused value, " : ", typed, ") + w.name);
                Boxes boxes;
                Program p;
                ASSERT_TRUE(p.Load());
                QPointer<QLineEdit> editor = e.open(p);
                ASSERT_TRUE(editor);
                ASSERT_TRUE(editor->hasFocus());
                bool begun = false;
                const auto begin = [&] {
                    begun = true;
                    w.begin(p);
                };
                if (refused) {
                    boxes.refusal = QString::fromLatin1(e.refusal);
                    if (w.underBox) boxes.inBox = begin;
                    editor->selectAll();
                    QTest::keyClicks(editor, QString::fromLatin1(e.refused));
                    QTest::keyClick(editor, Qt::Key_Return);
                    EXPECT_EQ(boxes.refusalsTold, 1);
                    ASSERT_TRUE(editor && editor->isVisible()) << "the refused edit stays open";
                } else {
                    editor->selectAll();
                    QTest::keyClicks(editor, QStringLiteral("1234"));
                }
                if (!begun) begin();
                if (w.unloads) {
                    QElapsedTimer waited;
                    waited.start();
                    while (!p.f->IsUnloaded() && waited.elapsed() < 10000) common::MainLoopTurn(20);
                    EXPECT_TRUE(p.f->IsUnloaded());
                    EXPECT_TRUE(!editor || editor->isHidden()) << "the edit ends with the window";
                }
                p.f.reset();
                EXPECT_FALSE(editor);
                p.subsystems.reset();
            }
        }
    }
}
