#pragma once
// The program's version information: its version (the data files it writes carry major.minor) and
// its maker.
namespace common {

constexpr int kProgramMajorVersion = 3;
constexpr int kProgramMinorVersion = 3;
constexpr int kProgramRevision = 0;
constexpr const char* kCompanyName = "Quendo Inc.";

}  // namespace common
