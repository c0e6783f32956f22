#pragma once
// The export file of an opened valve-train data file: comma-separated text for a spreadsheet, CRLF
// line ends, Windows-1252. A short header (file name, time and date, comments), the RPM of every
// stored column, one line of lift values per sample index and, when the file holds velocity samples,
// one line of velocity values per sample index.
#include "records/valvetrainfile.h"

#include <QByteArray>
#include <QString>

namespace records {

// The export's text. Lift of sample d of column s: (raw - baselineMinCount) x TotalTravel / Span with
// Span = |maxLiftCount - baselineMinCount| (the sign reversed when InvertSignal is set), rounded to six
// decimals. A zero span cannot scale: the lift lines then hold the raw counts and the empty line after
// the header says so. Velocity: VelLowLimit + raw / 4096 x (VelHighLimit - VelLowLimit).
QByteArray ValveTrainCsv(const QString& fileName, const ValveTrainFile& file, const SampleArray& working,
                         const SampleArray& workingVelocity, const LiftScaling& scaling);

// Writes the export through the atomic writer; false with a message when it could not be written.
bool ExportValveTrain(const QString& path, const QString& fileName, const ValveTrainFile& file,
                      const SampleArray& working, const SampleArray& workingVelocity, const LiftScaling& scaling,
                      QString* error);

}  // namespace records
