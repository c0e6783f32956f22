#pragma once
// Valve-train data files of the older format: the 836-byte OldValveTrainInfo header (the check info
// kept as a few texts and numbers inside it) followed by the samples of columns 0..LastStep, no
// velocity. Opening one converts it into a current-format file under the same path.
#include "records/valvetrainfile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace records {

constexpr int kOldValveTrainInfoPackedSize = 836;
constexpr int kOldStepRpmEntries = 51;
constexpr int kOldCheckValues = 27;
constexpr int kOldFileVersionIndex = 24;

struct OldValveTrainInfo {
    QString FileID;  // 30
    int16_t PointsPerRevolution = 0;
    QString Date;  // 12
    QString Time;  // 8
    int16_t NumberOfSteps = 0;
    float TotalTravel = 0;
    int16_t InvertSignal = 0;
    QString TestNumber, ObjectOfTest, CamshaftNumber, ValveSpringNumber, RockerArms, CylinderHead, PushRods,
        Retainers, Locks;  // 20 each
    QString Comments;      // 234
    std::array<float, kOldCheckValues> CheckValues{};  // entry 24 is FileVersion
    int16_t SmoothingNumber = 0;
    float InstalledHeightInt = 0;
    float InstalledHeightExh = 0;
    int16_t LastStep = 0;
    std::array<int16_t, kOldStepRpmEntries> StepRPM{};

    float FileVersion() const { return CheckValues[kOldFileVersionIndex]; }
};

void ReadPacked(RecordReader& r, OldValveTrainInfo& info);

// The first 20 characters of a header, trimmed, read "Valve Train".
bool IsOldValveTrainHeader(const QByteArray& head);

// Reads an older file's header and samples (columns 0..LastStep of PointsPerRevolution rows). A
// negative or too large LastStep (above 50) or PointsPerRevolution (above 720), or a file shorter
// than its samples, gives false with a message.
bool DecodeOldValveTrainFile(const QByteArray& bytes, OldValveTrainInfo& info, SampleArray& samples, QString* error);

// The current-format file of an older one. Every stored column is kept: NumberStepsComplete is
// LastStep, and NumberOfSteps the larger of the older NumberOfSteps and LastStep, so the RPM list
// covers every column.
ValveTrainFile AssignOldValuesToNewVariables(const OldValveTrainInfo& old, const SampleArray& samples);

// Converts the older file at path in place: the new file is written beside it and renamed over it only
// when complete, so a failure leaves the older file whole. False with a message on failure.
bool ConvertOldValveTrainFile(const QString& path, QString* error);

}  // namespace records
