#pragma once
// The valve-train data file (".VLT"): the ValveTrainInfo header, the check info, the RPM list and the
// samples, packed little-endian with no counts stored. With T = NumberOfSteps, K = NumberStepsComplete
// (the last stored column) and N = EncoderResolution from the header:
//   672 + 1724 + 2 (T + 1) + 2 N (K + 1) bytes, and 2 N (K + 1) more when DoVelocity is set.
#include "records/checkinfo.h"
#include "records/valvetrainanalysis.h"
#include "records/valvetraininfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <vector>

namespace records {

struct ValveTrainFile {
    ValveTrainInfo info;
    CheckInfo checkInfo;
    std::vector<int16_t> rpm;  // T + 1 entries: the RPM of column c at c, then the closing 0
    SampleArray data;          // columns 0..K, rows 0..N-1
    SampleArray velocity;      // the same, when DoVelocity is set

    bool operator==(const ValveTrainFile&) const = default;
};

// The size a file with this header has.
qint64 ValveTrainFileSize(const ValveTrainInfo& info);

// The file's bytes from the header's counts (missing RPM entries written as 0).
QByteArray EncodeValveTrainFile(const ValveTrainFile& file);

// Reads a current-format file's bytes. The counts are checked before anything is read: a negative
// count, more columns than the arrays hold (K above 80), more than 720 samples per revolution, or a
// file shorter than the blocks its header names gives false with a message and leaves out as it was.
// Bytes past the last block are ignored.
bool DecodeValveTrainFile(const QByteArray& bytes, ValveTrainFile& out, QString* error);

bool WriteValveTrainFile(const QString& path, const ValveTrainFile& file, QString* error);
// The open file rewritten from its records: the bytes past the last block stay (RewriteDataFile).
bool RewriteValveTrainFile(const QString& path, const ValveTrainFile& file, QString* error);
// Reads a file from in (open for reading): the header first, then only the blocks it names, so bytes
// past the last block are never read. Checked as DecodeValveTrainFile.
bool ReadValveTrainFile(QIODevice& in, ValveTrainFile& out, QString* error);
bool ReadValveTrainFile(const QString& path, ValveTrainFile& out, QString* error);

// Sets what a writer stamps into the header: FileID, Version, Date and Time.
void StampValveTrainHeader(ValveTrainInfo& info, const QDateTime& when);

// The file of a valve-train test that has just stopped: stamps current and decreases its
// NumberStepsComplete by one (the run keeps both), takes the RPM list from stepRPM (steps 1..T at
// indexes 1..T) followed by 0, and the samples of both arrays.
ValveTrainFile ValveTrainFileOfTest(ValveTrainInfo& current, const CheckInfo& checkInfo,
                                    const std::vector<int16_t>& stepRPM, const SampleArray& data,
                                    const SampleArray& velocity, const QDateTime& when);

}  // namespace records
