/*
 * Checks how the control record types build themselves from a column-to-value map through fromMap.
 * It covers which stored types each field accepts, how flags and lot status read loose values, and
 * which malformed rows raise RecordTypeError. The helpers build one complete entry row and one lot
 * row. The with and without helpers copy a row and replace or drop a single column, so each case
 * differs from a valid row in exactly one place.
 */
#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"
#include "features/controls/control_material.h"
#include "features/controls/entry.h"
#include "features/controls/lot_profile.h"
#include "features/controls/row_reader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qc;

namespace {

// Wraps the value as qint64 so the variant carries the integer type an SQLite row would hold,
// rather than int.
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }
QVariant text(const char *s) { return QString::fromUtf8(s); }

// Every entry column is present; the optional ones hold NULL variants.
QVariantMap entryRow()
{
    return {{"id", i64(7)},           {"lot_id", i64(1)},       {"analyte_id", i64(2)}, {"value", 4.25},
            {"entered_at", i64(1000)}, {"operator_id", QVariant()}, {"device_id", QVariant()}, {"comment", QVariant()},
            {"is_rejected", i64(0)},  {"verdict", QVariant()},   {"recorded_by", text("Sara")},
            {"corrective_action", QVariant()}};
}

QVariantMap lotRow()
{
    return {{"id", i64(3)},          {"material_id", i64(1)}, {"lot_number", text("L-1")}, {"start_date", i64(10)},
            {"end_date", QVariant()}, {"expire_date", QVariant()}, {"status", text("active")},
            {"use_reference", i64(0)}, {"created_at", i64(5)}};
}

// The row is taken by value, so the base row stays intact, and insert replaces a column that is
// already there.
QVariantMap with(QVariantMap row, const char *column, QVariant value)
{
    row.insert(QLatin1String(column), value);
    return row;
}

QVariantMap without(QVariantMap row, const char *column)
{
    row.remove(QLatin1String(column));
    return row;
}

} // namespace

TEST(ControlRecords, EntryReadsItsRow)
{
    const Entry e = Entry::fromMap(entryRow());
    EXPECT_EQ(e.id, 7);
    EXPECT_DOUBLE_EQ(e.value, 4.25);
    EXPECT_EQ(e.enteredAt, 1000);
    EXPECT_FALSE(e.isRejected);
    EXPECT_FALSE(e.verdict.has_value());
    EXPECT_EQ(e.recordedBy, QStringLiteral("Sara"));
    EXPECT_FALSE(e.correctiveAction.has_value());

    // An integer is accepted in the real value column and widened: 5 reads as 5.0.
    EXPECT_DOUBLE_EQ(Entry::fromMap(with(entryRow(), "value", i64(5))).value, 5.0);
}

// Only an integer 1 or a real 1.0 reads as true. 2, NULL and the text "1" all read false, and so
// does a missing column.
TEST(ControlRecords, FlagsAreTrueOnlyForOne)
{
    struct Case {
        QVariant stored;
        bool expected;
    } cases[] = {{i64(1), true}, {i64(0), false}, {i64(2), false}, {QVariant(), false}, {1.0, true}, {text("1"), false}};
    for (const Case &c : cases) {
        EXPECT_EQ(Entry::fromMap(with(entryRow(), "is_rejected", c.stored)).isRejected, c.expected) << c.stored.toString().toStdString();
        // A map with only id, name and is_pinned is enough for ControlMaterial, so the flag is
        // read the same way there.
        QVariantMap material{{"id", i64(1)}, {"name", text("M")}, {"is_pinned", c.stored}};
        EXPECT_EQ(ControlMaterial::fromMap(material).isPinned, c.expected);
    }
    EXPECT_FALSE(Entry::fromMap(without(entryRow(), "is_rejected")).isRejected);
    EXPECT_FALSE(ControlMaterial::fromMap({{"id", i64(1)}, {"name", text("M")}}).isPinned);
}

// Each row differs from a valid one in one column, and each must throw RecordTypeError. Text where
// a number belongs, a number where text belongs and a real where an integer belongs (entered_at
// 1000.0) all throw. A missing required column also throws, while a missing is_rejected does not.
TEST(ControlRecords, BadRowsRaiseTypeErrors)
{
    struct Case {
        const char *what;
        std::function<void()> read;
    } cases[] = {
        {"entry without value", [] { Entry::fromMap(without(entryRow(), "value")); }},
        {"entry with NULL value", [] { Entry::fromMap(with(entryRow(), "value", QVariant())); }},
        {"entry with text value", [] { Entry::fromMap(with(entryRow(), "value", text("4.2"))); }},
        {"entry with real entered_at", [] { Entry::fromMap(with(entryRow(), "entered_at", 1000.0)); }},
        {"entry with numeric verdict", [] { Entry::fromMap(with(entryRow(), "verdict", i64(1))); }},
        {"entry without lot_id", [] { Entry::fromMap(without(entryRow(), "lot_id")); }},
        {"entry with text comment", [] { Entry::fromMap(with(entryRow(), "comment", i64(3))); }},
        {"lot with numeric lot number", [] { ControlLot::fromMap(with(lotRow(), "lot_number", i64(12))); }},
        {"lot without material", [] { ControlLot::fromMap(without(lotRow(), "material_id")); }},
        {"lot with numeric status", [] { ControlLot::fromMap(with(lotRow(), "status", i64(1))); }},
        {"material without name", [] { ControlMaterial::fromMap({{"id", i64(1)}}); }},
        {"analyte with text tea", [] {
             Analyte::fromMap({{"id", i64(1)}, {"material_id", i64(1)}, {"name", text("Glu")}, {"tea", text("x")}});
         }},
        {"profile without id", [] {
             // Every other column is valid, so the missing id alone must raise the error.
             LotProfile::fromMap({{"lot_id", i64(1)}, {"analyte_id", i64(1)}, {"mean", 1.0}});
         }},
    };
    for (const Case &c : cases)
        EXPECT_THROW(c.read(), RecordTypeError) << c.what;
}

// Only exact lowercase names map to their status. NULL, empty text, "Archived" and unknown words
// all fall back to building.
TEST(ControlRecords, LotStatusFallsBackToBuilding)
{
    struct Case {
        QVariant stored;
        LotStatus expected;
    } cases[] = {{QVariant(), LotStatus::building},     {text(""), LotStatus::building},
                 {text("Archived"), LotStatus::building}, {text("nonsense"), LotStatus::building},
                 {text("archived"), LotStatus::archived}, {text("expired"), LotStatus::expired}};
    for (const Case &c : cases)
        EXPECT_EQ(ControlLot::fromMap(with(lotRow(), "status", c.stored)).status, c.expected) << c.stored.toString().toStdString();
    // The unmodified lot row reads back its plain fields, with a NULL expire_date becoming an
    // empty optional.
    const ControlLot lot = ControlLot::fromMap(lotRow());
    EXPECT_EQ(lot.lotNumber, QStringLiteral("L-1"));
    EXPECT_EQ(lot.startDate, 10);
    EXPECT_FALSE(lot.expireDate.has_value());
    EXPECT_EQ(lot.createdAt, 5);
}

// Whitespace-only text or NULL means no corrective action, while " x " counts, so the check
// ignores surrounding blanks.
TEST(ControlRecords, CorrectiveActionNeedsMoreThanBlanks)
{
    EXPECT_FALSE(Entry::fromMap(with(entryRow(), "corrective_action", text("   "))).hasCorrectiveAction());
    EXPECT_FALSE(Entry::fromMap(entryRow()).hasCorrectiveAction());
    EXPECT_TRUE(Entry::fromMap(with(entryRow(), "corrective_action", text(" x "))).hasCorrectiveAction());
}

TEST(ControlRecords, ProfileAndAnalyteKeepOptionalNumbers)
{
    // target is stored as the integer 98 and reads as 98.0; a NULL sd becomes an empty optional
    // rather than zero.
    const LotProfile p = LotProfile::fromMap({{"id", i64(4)}, {"lot_id", i64(1)}, {"analyte_id", i64(2)},
                                              {"mean", 100.0}, {"sd", QVariant()}, {"target", i64(98)},
                                              {"is_manual", i64(1)}, {"cv", QVariant()}, {"n", i64(0)}});
    EXPECT_EQ(p.mean, 100.0);
    EXPECT_FALSE(p.sd.has_value());
    EXPECT_EQ(p.target, 98.0);
    EXPECT_TRUE(p.isManual);

    // There is no unit column at all, and it reads as empty, so an absent optional column is not
    // an error.
    const Analyte a = Analyte::fromMap({{"id", i64(1)}, {"material_id", i64(1)}, {"name", text("Glu")},
                                        {"tea", i64(10)}, {"acceptable_cv", QVariant()}, {"decimals", i64(2)}});
    EXPECT_EQ(a.tea, 10.0);
    EXPECT_FALSE(a.acceptableCv.has_value());
    EXPECT_FALSE(a.unit.has_value());
}
