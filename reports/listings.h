#pragma once
// The text listings: the settings, check-info and drive-parameter lists (rows as the page's list shows
// them, a page per group of the drive list) and the cycle and valve-train configurations (what the
// options page shows). Each prints one job on the given printer, without a dialog.
#include "core/ports/printing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace print {
class Printer;
}

namespace reports {

// One row of a list: its first column (label) and its second (value).
using ListingRow = QPair<QString, QString>;
using ListingRows = ports::ListRows;

// A tree beside a list: the selected node's text and every node's text in the order added (node 1,
// the root, first).
struct ListingTree {
    QString selected;
    QStringList nodes;
};

inline constexpr const char* kRegistryListingTitle = "Morvanel Registry Information";
inline constexpr const char* kDescriptionColumns = "Description                                        Data       ";
inline constexpr const char* kParameterColumns = "Parameter                                          Description";

// "   " + label in a field of 50 + " " + value. A longer label runs on. A printed value wider than
// the room right of its label wraps there.
QString ListingLine(const QString& label, const QString& value);
// The number of the label's first character, 0 when it is no digit.
int GroupKey(const QString& label);

// The listings of the settings, check-info and drive pages. When the list has no rows, each prints
// nothing, asks for no file, and tells the operator so. Return true when a job was printed.
bool PrintRegFileInfo(print::Printer& p, const ListingRows& rows);
bool PrintCheckInfo(print::Printer& p, const ListingRows& rows, const ListingTree& tree);
bool PrintParameters(print::Printer& p, const ListingRows& rows, const ListingTree& tree);

using ports::CycleConfigurationListing;
using ports::ValveTrainConfigurationListing;

inline constexpr const char* kCycleListingTitle = "Cycle Configuration Information";
inline constexpr const char* kCycleListingColumns = "Cycle Options                                      Data";
inline constexpr const char* kValveTrainListingTitle = "ValveTrain Configuration Information";
inline constexpr const char* kValveTrainListingColumns = "ValveTrain Options                                 Data";
inline constexpr int kCycleStepsPerColumn = 60;
inline constexpr int kValveTrainStepsPerColumn = 53;

// The option rows each listing prints, in order.
ListingRows OptionRows(const CycleConfigurationListing& c);
ListingRows OptionRows(const ValveTrainConfigurationListing& c);

bool PrintCycleConfigurations(print::Printer& p, const CycleConfigurationListing& c);
bool PrintValveTrainConfigurations(print::Printer& p, const ValveTrainConfigurationListing& c);

// The raw samples of a valve-train step: the application title, the options' description and the
// date and time centred at the top, then "Degree:    DATA" and one line per degree ("12" + 11 blanks
// + the sample), running on to further sheets as they fill. Returns true when the job was printed.
bool PrintValveTrainRawData(print::Printer& p, const ports::ValveTrainRawData& d, const QString& appTitle,
                            const QDateTime& now = QDateTime::currentDateTime());
// "Monday December-14-2026     9:05 am" (names in the system's language).
QString RawDataDateText(const QDateTime& now);

}  // namespace reports
