/*
 * Checks the packed form of a control record, its field table, the lookup of kinds and the rules
 * for fixed texts and subscripts. The layout test sets one record through its members and builds a
 * separate byte image from hand-written offsets, packs the record, compares the two and reads the
 * bytes back into a fresh record. The remaining tests query the table or small local records, so
 * no test depends on another having run.
 */
#include "records/controlinfo.h"

#include "common/testing.h"
#include "common/vberror.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

using namespace records;

namespace {

// The expected packed bytes, built by hand at the offsets of the record's layout.
class Golden {
public:
    // Starts at the full record size with zero bytes, so fields the test leaves unset are checked
    // too: a stray write anywhere breaks the comparison.
    Golden() : bytes_(kControlInfoPackedSize, '\0') {}
    void I16(int at, int16_t v) { qToLittleEndian(v, bytes_.data() + at); }
    void I32(int at, int32_t v) { qToLittleEndian(v, bytes_.data() + at); }
    // Copies the bits instead of converting the value, so the float's own pattern is stored in the
    // same byte order as the integers.
    void F32(int at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        qToLittleEndian(bits, bytes_.data() + at);
    }
    // Pads with blanks and cuts at the width, as an assignment to a FixedField does; the copy
    // therefore has width bytes to read whatever the text's length.
    void Txt(int at, const char* text, int width) {
        const QByteArray t = QByteArray(text).leftJustified(width, ' ', true);
        std::memcpy(bytes_.data() + at, t.constData(), static_cast<size_t>(width));
    }
    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Builds a new record on each call, so the record read back is compared with one that never went
// through packing.
ControlInfo KnownGauge() {
    ControlInfo r;
    r.ContainerBorderStyle = 2;
    r.Left = 1485;
    r.Top = 792.5f;
    r.FontBold = true;
    r.ChildType = QStringLiteral("Car");
    r.ChildIndex = 1;
    r.ContainerIndex = 7;
    r.ContainerInfoGood = true;
    r.Description = QStringLiteral("RPM");
    r.HighValue = 10000;
    // With the top bit set the value is negative as int32_t; all 32 bits must survive the round
    // trip.
    r.NormalColor = static_cast<int32_t>(0x80000004u);
    r.DataSetColor(1) = 255;
    r.DataSetColor(20) = 0x00FF00;
    r.DataSetLineWidth(20) = 3;
    r.DataSetDescription(2) = QStringLiteral("Oil");
    r.DataSetInvert(20) = 1;
    r.TrackYTics = 3;
    r.Unit = QStringLiteral("x 100");
    r.Delta = 5;
    r.ShowDanger = true;
    r.AlarmAction2 = 3;
    return r;
}

}  // namespace

TEST(ControlInfo, PackedRecordMatchesTheLayoutByteForByte) {
    Golden g;
    g.I16(8, 2);
    g.F32(14, 1485);
    g.F32(18, 792.5f);
    // A true Boolean packs as a 16-bit -1, both bytes 0xFF, not as 1.
    g.I16(84, -1);
    g.Txt(88, "Car", 50);
    g.I16(138, 1);
    g.I16(140, 7);
    g.I16(442, -1);
    g.Txt(444, "RPM", 100);
    g.I32(564, 10000);
    g.I32(576, static_cast<int32_t>(0x80000004u));
    g.I32(630, 255);
    // Element k lies at the field's offset plus (k - 1) times its width: element 20 is at 630 + 76
    // = 706, the last four bytes before the line widths at 710.
    g.I32(630 + 19 * 4, 0x00FF00);
    g.I16(710 + 19 * 2, 3);
    g.Txt(990 + 100, "Oil", 100);
    g.I16(3110 + 19 * 2, 1);
    g.I16(3302, 3);
    g.Txt(3304, "x 100", 10);
    g.I16(3314, 5);
    g.I16(3320, -1);
    g.I16(3334, 3);

    RecordWriter w;
    WritePacked(w, KnownGauge());
    ASSERT_EQ(w.Size(), kControlInfoPackedSize);
    EXPECT_EQ(w.Data(), g.Bytes());
    // Never-assigned texts stay zero bytes: data-set description 1 and the reserved tail.
    EXPECT_EQ(w.Data().mid(990, 100), QByteArray(100, '\0'));
    EXPECT_EQ(w.Data().mid(3336), QByteArray(500, '\0'));

    // The end position shows that the reader consumed the whole record. Equality compares raw
    // texts, so blank padding and NULs must both come back unchanged.
    ControlInfo back;
    RecordReader rd(w.Data());
    ReadPacked(rd, back);
    EXPECT_FALSE(rd.Failed());
    EXPECT_EQ(rd.Position(), kControlInfoPackedSize);
    EXPECT_EQ(back, KnownGauge());
}

// Keeps a running end of width times count: each field must start where the one before it stopped,
// so a gap or overlap is reported with the name of the field where it begins.
TEST(ControlInfo, FieldTableIsGaplessAndNamesEveryMember) {
    const auto& fields = ControlInfoFields();
    int next = 0;
    int keyed = 0;
    for (const ControlInfoField& f : fields) {
        EXPECT_EQ(f.offset, next) << f.name;
        next += f.width * f.count;
        if (f.key) ++keyed;
    }
    EXPECT_EQ(next, kControlInfoPackedSize);
    EXPECT_EQ(keyed, 88);  // CurrentValue and Reserved have no screen-file key
    // A missing entry ends the test here, before the next line dereferences the result.
    ASSERT_NE(FindControlInfoField(QStringLiteral("Unit")), nullptr);
    EXPECT_EQ(FindControlInfoField(QStringLiteral("Unit"))->offset, 3304);
    EXPECT_EQ(FindControlInfoField(QStringLiteral("Delta"))->offset, 3314);
    EXPECT_EQ(FindControlInfoField(QStringLiteral("Nope")), nullptr);
}

TEST(ControlInfo, KindTextsMatchTrimmedAndExactly) {
    struct Case {
        const char* text;
        ControlKind kind;
    };
    // Only trailing padding is ignored; letter case and a leading blank both prevent a match.
    const Case cases[] = {
        {"Car", ControlKind::Car},          {"Car      ", ControlKind::Car}, {"RPM Graph", ControlKind::RPMGraph},
        {"car", ControlKind::Unknown},      {" Car", ControlKind::Unknown}, {"PilotLight3D", ControlKind::PilotLight3D},
        {"", ControlKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(KindOf(QString::fromLatin1(c.text)), c.kind) << c.text;
    ControlInfo r;
    EXPECT_EQ(KindOf(r), ControlKind::Unknown);  // never assigned: NULs
    r.ChildType = QStringLiteral("Toggle");
    EXPECT_EQ(KindOf(r), ControlKind::Toggle);
    EXPECT_EQ(r.ChildType.Raw().size(), 50);
    EXPECT_EQ(KindCaption(ControlKind::Prog2), QStringLiteral("Volume Progress Bar"));
}

TEST(ControlInfo, FixedTextsAndSubscripts) {
    ControlInfo r;
    EXPECT_EQ(r.Unit.FileText(), QString());  // never assigned: nothing before the first NUL
    // The field holds 10 characters, so the assignment keeps the first ten and drops " more".
    r.Unit = QStringLiteral("x 1000 and more");
    EXPECT_EQ(r.Unit.Raw(), QStringLiteral("x 1000 and"));
    // A shorter text replaces the whole field: nine blanks follow the V and nothing of the earlier
    // text remains. FileText stops only at a NUL and so keeps those blanks.
    r.Unit = QStringLiteral("V");
    EXPECT_EQ(r.Unit.FileText(), QStringLiteral("V         "));
    EXPECT_EQ(r.Unit.Trimmed(), QStringLiteral("V"));
    EXPECT_EQ(testing_support::ErrorOf([&] { r.DataSetLow(21) = 1; }), common::VbError::SubscriptOutOfRange);
    EXPECT_EQ(testing_support::ErrorOf([&] { r.DataSetLow(0) = 1; }), common::VbError::SubscriptOutOfRange);

    // Growing from 2 to 3 records must keep record 2, and the new upper bound is 3, so subscript 4
    // still raises.
    ControlArray a;
    a.Resize(2);
    a(2).Signal = 4;
    a.Resize(3);
    EXPECT_EQ(a(2).Signal, 4);
    EXPECT_EQ(testing_support::ErrorOf([&] { a(4); }), common::VbError::SubscriptOutOfRange);
}
