#pragma once
// The kind test of an options file ("*.MOF"): its first item (the text up to the first comma or line
// end, leading blanks skipped, surrounding double quotes removed) begins with "<CycleConfigData>" or
// "[Cycle Configurations]" for the cycle page, with "[ValveTrain Configurations]" for the valve-train
// page. Letter case counts; a missing or empty file fails.
#include <QString>

namespace testruns {

enum class OptionsPage { Cycle, ValveTrain };

QString FirstItemOfFile(const QString& fileName);
bool MorvanelOptionsFile(const QString& fileName, OptionsPage page);

// The messages of a refused file: the kind it is not, then its name.
QString NotAnOptionsFileMessage(OptionsPage page, const QString& file);

}  // namespace testruns
