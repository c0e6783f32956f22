#pragma once
// The step list of an options page as a table model: the page's working steps (the cycle page's RPM,
// seconds and collect flag, the valve-train page's RPM) with the steps held to the working maximum.
// Every edit of the steps goes through it, so the holds follow each step typed, inserted or deleted,
// the count, the defaults and a change of every step in this one place. A page's list and graph show
// each changed step from its dataChanged signal (a hold from outside included); after a change of rows
// the page fills its list again.
//
// Rows are the steps in use (row r is step r + 1); columns the step number (with the collect flag of a
// cycle as its check state), the RPM and, for a cycle, the seconds. The table itself stays in the
// page's working copy (the record a save writes), which only this model changes.
#include "records/cycleinfo.h"
#include "testruns/heldsteps.h"
#include "testruns/steplistedit.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

namespace testruns {

class StepListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StepColumn = 0, RpmColumn = 1, SecondsColumn = 2 };

    // Over a cycle page's steps and count (its info's NumberOfSteps).
    StepListModel(records::CycleSteps* steps, int16_t* count, QObject* parent = nullptr);
    // Over a valve-train page's RPMs (index 0 no step) and count.
    StepListModel(std::vector<int16_t>* rpm, int16_t* count, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The RPM (a speed typed: what was set now), the seconds, or the collect flag (check state).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // One row at a time: inserting at row k puts a copy of step k after it; removing row r deletes
    // step r + 1 (never the last one left).
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // ---- The steps, numbered from 1 ----
    int Count() const { return rowCount(); }
    const std::vector<int16_t>& Rpm() const;
    // Step k's speed typed: what was set now, even when typed as the value it is held to.
    bool SetRpm(int k, int16_t rpm);
    bool SetSeconds(int k, int32_t seconds);
    bool SetCollect(int k, bool on);
    bool InsertAfter(int k) { return insertRows(k, 1); }
    bool Delete(int k) { return removeRows(k - 1, 1); }
    // The count set; growing with copyLast, the new steps copy the last one in use (for a cycle its
    // seconds and collect flag as well), else they keep what the table holds.
    void SetCount(int count, bool copyLast);
    // The default steps: rpm[i] for step i + 1, 1 s each, none collecting, nothing held.
    void SetDefaults(const std::vector<int16_t>& rpm);
    // The table replaced whole (the page filled from the configuration in force), with its holds.
    void Replace(const records::CycleSteps& steps, const StepsHeldToMaximum& held = {});
    void Replace(const std::vector<int16_t>& rpm, const StepsHeldToMaximum& held = {});
    // Every step's RPM changed by one operation (ChangeAllRPMs); a step whose speed changed is what
    // was set now.
    bool ChangeAll(ChangeOp op, float by, int32_t maxRPM, ChangeAllOutcome* outcome);

    // ---- Held to the working maximum ----
    QStringList HoldTo(int32_t maxRPM, const StepsHeldToMaximum::StepName& name);
    QStringList GiveBack(int32_t maxRPM, const StepsHeldToMaximum::StepName& name);
    // The steps as set, for a file: each one still at the value it is held to at the value set.
    std::vector<int16_t> AsSet() const { return held_.AsSet(Rpm()); }
    const StepsHeldToMaximum& Held() const { return held_; }
    void SetHeld(const StepsHeldToMaximum& held) { held_ = held; }

private:
    std::vector<int16_t>& Table();
    // Tells the views that steps first..last (from 1) changed, where they did.
    void StepsChanged(const std::vector<int16_t>& before);
    int MaxSteps() const;

    records::CycleSteps* cycle_ = nullptr;
    std::vector<int16_t>* rpm_ = nullptr;
    int16_t* count_;
    StepsHeldToMaximum held_;
};

}  // namespace testruns
