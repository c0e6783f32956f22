#pragma once
// The drive's parameter set: one table row per parameter (number, group, file key, field name, type,
// factory default) and the record that holds one value per row. The two instances the program keeps
// live in basMorvanel.
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class Cordalis;

namespace drive {

enum class ParType { Integer, Single, Long };  // 16-bit, 32-bit float, 32-bit

struct DriveParameterInfo {
    int16_t number;          // 1 .. 514
    int16_t group;           // 0 .. 5
    const char* key;         // the file key, exactly as stored ("113 Load Compenstation at low speed")
    const char* field;       // the record's field name ("Par113LoadCompenstationAtLowSpeed")
    ParType type;
    const char* defaultText; // written for a missing or empty key
};

inline constexpr int kDriveParameterCount = 176;
inline constexpr int kDriveGroupCount = 6;

extern const std::array<DriveParameterInfo, kDriveParameterCount> kDriveParameterTable;

// Row of a parameter number or a field name; -1 when there is none.
int RowOfNumber(int number);
int RowOfField(std::string_view field);
// Rows of one group in table order (rising number). Subscript error outside 0 .. 5.
const std::vector<int>& GroupRows(int group);
// "Group 0" .. "Group 5" (Subscript error outside 0 .. 5).
const QString& GroupSection(int group);
// The group's caption in the drive page's tree ("Group 0 Operation & Display" ..); empty outside 0 .. 5.
QString GroupCaption(int group);
// Three digits with leading zeros: "001", "514".
QString NumberText(int number);
// The file key and the default of a row, made once.
const QString& KeyText(int row);
const QString& DefaultText(int row);
// A number as the field of that type holds it: Integer and Long rounded half to even (Overflow error
// outside the type), Single in single precision (Overflow beyond its range).
double FieldNumber(ParType type, double number);

}  // namespace drive

class DriveParameters;
namespace drive {
// Every parameter at its factory default.
DriveParameters FactoryDefaults();
}  // namespace drive

// One value per parameter, indexed by table row. Copied whole; never written as bytes.
class DriveParameters {
public:
    double Value(int row) const { return values_.at(static_cast<size_t>(row)); }
    int16_t Integer(int row) const { return static_cast<int16_t>(Value(row)); }
    int32_t Long(int row) const { return static_cast<int32_t>(Value(row)); }
    float Single(int row) const { return static_cast<float>(Value(row)); }

    // Stores a number by the field's type (see drive::FieldNumber). Throws common::VbError.
    void Store(int row, double number);
    // The leading number of a text (vb::Val), stored as above.
    void StoreText(int row, const QString& text);
    // The value as the parameter file holds it: whole numbers plain, Single with at most seven
    // significant digits, "." as the decimal point, "-" for negatives, no blank.
    QString ValueText(int row) const;

    // Access by parameter number (Subscript error for a number without a field).
    double ByNumber(int number) const;
    void SetByNumber(int number, double value);

    bool operator==(const DriveParameters&) const = default;

private:
    std::array<double, drive::kDriveParameterCount> values_{};
};

namespace basMorvanel {

// The values as they stand in the parameter file, and the working values of the drive page.
inline DriveParameters SavedDriveParameters;
inline DriveParameters WorkingDriveParameters;
// The working values differ from what was last saved or settled.
inline bool DriveParamsChanged = false;
// Rows of the set in use that hold factory values filled in for a damaged parameter file at start-up:
// a download sends none of them (while it still holds its factory value) without asking.
inline QList<int> DriveParamsRefilled;
// Rows an upload asked the drive for and got no value: the page marks them until a read or a
// confirmed write of the row settles them, or another parameter set is put in use.
inline QList<int> DriveParamsNotRead;
// The main window's INI control, through which the parameter files are read and written.
inline Cordalis* DriveParamsIniControl = nullptr;

}  // namespace basMorvanel
