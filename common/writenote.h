#pragma once
// What a write of a file is, as its writer hands it to the atomic writer, whose commit tells the one
// who watches commits (the backup keeper). A write with no note is told to no one.

namespace common {

// The kinds of file the program saves whole, each by a save of its own.
enum class FileKind { None, Settings, Screen, DriveParameters, CycleConfiguration, ValveTrainConfiguration };

struct WriteNote {
    enum What { Untold, Part, Whole };
    What what = Untold;
    FileKind by = FileKind::None;  // Whole: the kind whose save wrote it
};

// A part of a file (a section, a key, a group) written over what the file held; the rest is as it was.
inline constexpr WriteNote kPartWritten{WriteNote::Part};
// The whole file, written by its kind's own save from values the operator has seen.
constexpr WriteNote WholeSaveBy(FileKind kind) { return {WriteNote::Whole, kind}; }

}  // namespace common
