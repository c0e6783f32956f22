#pragma once
// The configuration side of the test runs: the cycle and valve-train configurations in force, read at
// start-up and written by the options pages; the two options pages; the options menu with its options
// files ("*.MOF") and the unsaved-change checks the navigation bar runs.
#include "core/ports/testruns.h"
#include "core/savequestion.h"
#include "records/cycleinfo.h"
#include "records/valvetraininfo.h"
#include "testruns/heldsteps.h"
#include "testruns/optionsfile.h"
#include "testruns/rampcalculation.h"
#include "testruns/steplistedit.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <functional>
#include <map>
#include <memory>

class QMenu;
class QAction;
class QWidget;

namespace core {
class Shell;
}
namespace drive {
class DriveLink;
}
namespace ports {
class CheckInfo;
class Printing;
class TestScreens;
}

namespace testruns {

class CycleOptionsPage;
class ValveTrainOptionsPage;
struct CycleFileContext;

struct ConfigurationsContext {
    core::Shell* shell = nullptr;
    QWidget* cycleHost = nullptr;       // picCycleConfiguration
    QWidget* valveTrainHost = nullptr;  // picValveTrainConfiguration
    // The neighbours; each may be absent (nullptr), and is then left out.
    // The drive: whether it is connected, and the parameters the ramp numbers read.
    drive::DriveLink* drive = nullptr;
    // After the cycle options were saved, the test screen follows the configuration in force.
    ports::TestScreens* screens = nullptr;
    // "Print..." of what the pages show, and "Print Setup...".
    ports::Printing* printing = nullptr;
    // The valve-train check info, the [Check Info] of a valve-train options file.
    ports::CheckInfo* checks = nullptr;
};

class Configurations : public QObject, public ports::TestRuns {
    Q_OBJECT
public:
    explicit Configurations(ConfigurationsContext ctx, QObject* parent = nullptr);
    ~Configurations() override;

    // ---- ports::TestRuns (the configuration members) ----
    bool ReadCycleInfo(const QString& path) override;
    bool ReadValveTrainInformation(const QString& path) override;
    int CycleType() const override { return cycle_.info.CycleType; }
    int NumberToAverage() const override { return cycle_.info.NumberToAverage; }
    float TotalTravel() const override { return valveTrain_.info.TotalTravel; }
    void SetupCycleConfigurations(bool clearList) override;
    void SetupValveTrainConfigurations(bool clearList) override;
    bool CheckChangesCycleOptions() override;
    bool CheckChangesValveTrainOptions() override;

    // The configurations in force.
    records::CycleConfiguration& Cycle() { return cycle_; }
    records::ValveTrainConfiguration& ValveTrain() { return valveTrain_; }
    CycleOptionsPage& CyclePage() { return *cyclePage_; }
    ValveTrainOptionsPage& ValveTrainPage() { return *vtPage_; }
    RampCalculator& Ramps() { return ramps_; }

    // The options menu.
    QMenu* mnuOption;
    QList<QAction*> mnuOptionFile;  // by index 0..13
    void ShowOptionsFileMenu(QWidget* ctrl, const QPoint& pos);
    void mnuOptionFile_Click(int index);
    void FileOpenOptions();
    bool GetOptionsFileToSave(QString& fileName);
    // Valve-train "Save Options" (the page's save).
    core::WriteResult SaveValveTrainOptions();

    // The working maximum fell to maxRPM: every step above it, in the configurations in force and in
    // the pages' working copies, is held to it at once, as a read holds a file's steps, and told.
    void HoldStepsToMaximum(int32_t maxRPM);
    // The working maximum rose to maxRPM: every step held below what was set takes back what was set,
    // up to maxRPM, in force and on the pages, told.
    void GiveBackSteps(int32_t maxRPM);

    CycleFileContext FileContext() const;
    std::vector<int16_t> DefaultValveTrainRpm() const;
    // The configurations a file not read leaves in force: what the readers give a new file, steps as set.
    records::CycleConfiguration CycleDefaults() const;
    records::ValveTrainConfiguration ValveTrainDefaults() const;

private:
    bool CyclePageShown() const;
    OptionsPage PageShown() const { return CyclePageShown() ? OptionsPage::Cycle : OptionsPage::ValveTrain; }
    // Offers to convert an older cycle options file in place; true when it was converted.
    bool ConvertOldCycleConfigFile(const QString& file);
    // The save question of the page's edits; false when the action that asked stops.
    bool CheckChangesOfPage(OptionsPage page);
    void Report(const QString& error);
    // Both pages' notes of a configuration file not read, after a save that may have ended it.
    void ShowFileNotes();
    // Tells the values of a configuration file in use that are not used as they stand.
    void ReportAdjusted(const QString& path, const QStringList& adjusted, const QStringList& held = {});
    // ReportAdjusted's text, and after it the unsaved page steps held (either may be empty).
    // and the steps held to the working maximum before both.
    static QString AdjustedText(const QString& path, const QStringList& adjusted, const QStringList& unsaved = {},
                                const QStringList& held = {});
    // The options' save question: save() on Yes, reread() on No; false when the save failed.
    bool CheckChangesOptions(bool& changed, const std::function<core::WriteResult()>& save, const std::function<void()>& reread);

    // What one pass over every step list changed: in force, and on a page with edits of its own (a
    // page without them shows the configuration in force).
    struct StepLines {
        QStringList cycle, valveTrain, cyclePage, valveTrainPage;
    };
    enum class StepPass { Hold, GiveBack };
    StepLines PassSteps(StepPass pass, int32_t maxRPM);
    static QString CycleStepName(int n);
    static QString ValveTrainStepName(int n);
    // The readers take steps as set up to what a step holds; the working maximum holds them after.
    static constexpr int kUnheld = 32767;
    // A configuration read whole: its steps in use are held anew to the working maximum; the lines told.
    static QStringList HoldRead(std::vector<int16_t>& rpm, int count, StepsHeldToMaximum& held,
                                const StepsHeldToMaximum::StepName& name);
    // The steps of the configurations in force held to the working maximum; a page is filled with them
    // and its save gives them back (the pages' models hold their own).
    StepsHeldToMaximum cycleHeld_, valveTrainHeld_;
    // What ReportAdjusted last told of each file; a re-read that drops a page's edits tells only news.
    QHash<QString, QString> told_;
    bool rereading_ = false;

    ConfigurationsContext ctx_;
    // The valve-train check info of the check-info port; empty without one.
    records::CheckInfo ValveTrainCheckInfo() const;
    records::CycleConfiguration cycle_;
    records::ValveTrainConfiguration valveTrain_;
    RampCalculator ramps_;
    std::unique_ptr<CycleOptionsPage> cyclePage_;
    std::unique_ptr<ValveTrainOptionsPage> vtPage_;
};

}  // namespace testruns
