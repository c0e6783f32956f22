#pragma once
// One print job of a listing or a report: a second job while one runs is refused, the hourglass shows
// while it runs, and a failed job, one that drew nothing, or one with texts not whole on the paper is
// told to the operator. A job that is not finished is dropped.
#include <QString>

namespace print {
class Printer;
}

namespace reports {

class PrintJob {
public:
    PrintJob(print::Printer& printer, const QString& title);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // True when another job was running: this one does nothing (the operator has been told).
    bool Refused() const { return refused_; }
    // Ends the job (EndDoc). False when it failed or had nothing to print (the operator has been told
    // either), or was cancelled.
    bool Finish();

    // Whether a job of this program runs now.
    static bool Running();
    // When a job runs, tells the operator and returns true (a run that asks something first checks
    // this before it asks).
    static bool RefuseIfRunning(const print::Printer& printer);

private:
    print::Printer& printer_;
    bool refused_ = false;
    bool finished_ = false;
};

// The texts the operator is told.
inline constexpr const char* kPrintBusyText = "A printout is already in progress.";
inline constexpr const char* kNothingToPrintText = "There is nothing to print.";
// The headline of a printout on which some texts could not be laid out whole (the paper's printable
// area too narrow for them even in the least type), then those texts.
inline constexpr const char* kNotWholeText = "These texts do not fit the printable area of the paper and are cut:";
// The headline of a print the printer or the file did not take whole.
inline constexpr const char* kPrintFailedText = "The print was not completed.";

}  // namespace reports
