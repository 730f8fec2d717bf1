/*
 * Checks a single curve: the byte layout of its records and chunk, loading of damaged data, and
 * its spans, lists, copies, transforms and boxes. The chunk tests save a curve, read the bytes at
 * fixed offsets or change them, and load the result into a second curve. Load takes a whole chunk,
 * steps over a foreign one, or fails and leaves the target as it was. The length table is not
 * stored, so tests that need lengths call BuildLengthTable once the points are set.
 */
#include "scene/QorCurve.h"

#include "core/ChunkTestSupport.h"
#include "scene/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using curve_test::ExpectNear;
using curve_test::ExpectSameCurve;
using curve_test::MakeCurve;
using curve_test::P;

// The two raw fields are written after the position, because SetPosition zeroes both of them.
QorControlPoint Record(double x, double y, double z, double weight, uint32_t flags, uint32_t reserved) {
    QorControlPoint point;
    point.SetPositionWeight(P(x, y, z), weight);
    point.flags = flags;
    point.reserved = reserved;
    return point;
}

// Three points, four knots and two spans with every field set to something of its own.
std::unique_ptr<QorCurve> ThreePointCurve() {
    // Good for storage only: a clamped curve of degree 2 on three points takes 3 + 2 + 1 = 6
    // knots, and this one has four. Load has to bring it back exactly as stored, without
    // correcting it.
    auto curve = std::make_unique<QorCurve>();
    curve->SetDegree(2);
    curve->SetParametrization(QorCurve::kChordLength);
    curve->SetKnotType(QorCurve::kClampedKnots);
    curve->SetParameterRange(0.25, 2.5);
    curve->AddControlPoint(Record(1, 2, 3, 0.5, 4, 0xA1A2A3A4));
    curve->AddControlPoint(Record(4, 5, 6, 1.0, 0, 0));
    curve->AddControlPoint(Record(7, 8, 9, 2.0, 0x10, 7));
    for (double value : {0.0, 0.5, 1.5, 2.5}) {
        QorControlPoint knot;
        knot.weight = value;
        knot.flags = value > 1.0 ? 8u : 0u;
        curve->AddKnot(knot);
    }
    curve->AddSpan(0, 1, 4);
    curve->AddSpan(1, 2, 0x20);
    curve->SetFlags(0x14);
    return curve;
}

// The same record type serves as point and knot. A knot keeps its parameter value in weight, so a
// fresh record is a knot at 0, while SetPosition makes it a point of weight 1.
TEST(QorControlPoint, SetPositionGivesAUnitPointAndAFreshRecordIsAFreshKnot) {
    QorControlPoint point;
    EXPECT_EQ(point.x, 0.0);
    EXPECT_EQ(point.w, 1.0);
    EXPECT_EQ(point.weight, 0.0);
    EXPECT_EQ(point.flags, 0u);

    point.flags = 4;
    point.reserved = 9;
    point.weight = 3.0;
    // The vector's w of 0 is not taken over. The record's w becomes 1; with 0 a translation matrix
    // would not move the point.
    point.SetPosition(QorVector(1, 2, 3, 0));
    EXPECT_EQ(point.x, 1.0);
    EXPECT_EQ(point.y, 2.0);
    EXPECT_EQ(point.z, 3.0);
    EXPECT_EQ(point.w, 1.0);
    EXPECT_EQ(point.weight, 1.0);
    EXPECT_EQ(point.flags, 0u);
    EXPECT_EQ(point.reserved, 0u);

    point.SetPositionWeight(P(0, 0, 0), 0.25);
    EXPECT_EQ(point.weight, 0.25);
}

TEST(QorControlPoint, RecordsAreStoredFieldByField) {
    const QorControlPoint point = Record(1.5, -2, 3, 0.75, 0x14, 0xDEADBEEF);
    // Five doubles and two 32-bit words, 5 * 8 + 2 * 4 = 48 bytes without padding, in the order x,
    // y, z, w, weight, flags, reserved.
    std::vector<uint8_t> bytes(48);
    EXPECT_EQ(point.Save(bytes.data(), 0), 48);
    EXPECT_EQ(F64At(bytes, 0), 1.5);
    EXPECT_EQ(F64At(bytes, 8), -2.0);
    EXPECT_EQ(F64At(bytes, 16), 3.0);
    EXPECT_EQ(F64At(bytes, 24), 1.0);
    EXPECT_EQ(F64At(bytes, 32), 0.75);
    EXPECT_EQ(U32At(bytes, 40), 0x14u);
    EXPECT_EQ(U32At(bytes, 44), 0xDEADBEEFu);

    QorControlPoint read;
    EXPECT_EQ(read.Load(View(bytes), 0), 48);
    EXPECT_TRUE(curve_test::SameRecord(read, point));
    // A cut record fails and leaves the target alone.
    bytes.resize(47);
    QorControlPoint untouched;
    EXPECT_EQ(untouched.Load(View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_TRUE(curve_test::SameRecord(untouched, QorControlPoint()));

    // Three 32-bit words, 12 bytes. The end of -1 shows that the index is stored signed.
    const QorCurveSpan span{3, -1, 0x20};
    std::vector<uint8_t> spanBytes(12);
    EXPECT_EQ(span.Save(spanBytes.data(), 0), 12);
    EXPECT_EQ(I32At(spanBytes, 0), 3);
    EXPECT_EQ(I32At(spanBytes, 4), -1);
    EXPECT_EQ(U32At(spanBytes, 8), 0x20u);
    QorCurveSpan readSpan;
    EXPECT_EQ(readSpan.Load(View(spanBytes), 0), 12);
    EXPECT_EQ(readSpan.end, -1);
    spanBytes.resize(11);
    EXPECT_EQ(readSpan.Load(View(spanBytes), 0), QOR_LOAD_FAILED);
}

TEST(QorCurve, StartsAsAnEmptyClampedLinearCurve) {
    QorCurve curve;
    EXPECT_EQ(curve.GetDegree(), 1);
    EXPECT_EQ(curve.GetParametrization(), QorCurve::kUniform);
    EXPECT_EQ(curve.GetKnotType(), QorCurve::kClampedKnots);
    EXPECT_EQ(curve.GetParameterStart(), 0.0);
    EXPECT_EQ(curve.GetParameterEnd(), 0.0);
    EXPECT_EQ(curve.GetControlPointCount(), 0);
    EXPECT_EQ(curve.GetKnotCount(), 0);
    EXPECT_EQ(curve.GetSpanCount(), 0);
    EXPECT_EQ(curve.GetLengthTableSize(), 0);
    EXPECT_EQ(curve.GetFlags(), 0u);
}

// The fixed part of a chunk: id and length (8), three settings (12), the parameter range as two
// doubles (16), three list counts (12) and the flags (4), 52 bytes in all. Each list follows its
// own count, so these offsets hold only while the lists are empty.
TEST(QorCurveChunk, AnEmptyCurveIs52Bytes) {
    QorCurve curve;
    const std::vector<uint8_t> bytes = SaveBytes(curve);
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(U32At(bytes, 0), 0x3010u);
    EXPECT_EQ(I32At(bytes, 4), 52);
    EXPECT_EQ(I32At(bytes, 8), 1);
    EXPECT_EQ(I32At(bytes, 12), 0);
    EXPECT_EQ(I32At(bytes, 16), 1);
    EXPECT_EQ(I32At(bytes, 36), 0);
    EXPECT_EQ(I32At(bytes, 40), 0);
    EXPECT_EQ(I32At(bytes, 44), 0);
    EXPECT_EQ(U32At(bytes, 48), 0u);

    QorCurve read;
    EXPECT_EQ(read.Load(View(bytes), 0), 52);
    ExpectSameCurve(read, curve);
    EXPECT_EQ(read.GetLengthTableSize(), 0);
}

// The offsets follow from the counts. Points start at 40 and take 3 * 48 = 144 bytes, so the knot
// count is at 184; four knots from 188 take 192, so the span count is at 380; two spans from 384
// take 24, which puts the flags at 408 and the end at 412. Another record size moves everything
// behind it.
TEST(QorCurveChunk, ThreePointsFourKnotsAndTwoSpansAre412BytesInTheirPlaces) {
    const auto curve = ThreePointCurve();
    const std::vector<uint8_t> bytes = SaveBytes(*curve);
    ASSERT_EQ(bytes.size(), 412u);
    EXPECT_EQ(I32At(bytes, 4), 412);
    EXPECT_EQ(I32At(bytes, 8), 2);
    EXPECT_EQ(I32At(bytes, 12), 1);
    EXPECT_EQ(I32At(bytes, 16), 1);
    EXPECT_EQ(F64At(bytes, 20), 0.25);
    EXPECT_EQ(F64At(bytes, 28), 2.5);
    EXPECT_EQ(I32At(bytes, 36), 3);
    EXPECT_EQ(F64At(bytes, 40), 1.0);
    EXPECT_EQ(F64At(bytes, 40 + 32), 0.5);
    EXPECT_EQ(U32At(bytes, 40 + 40), 4u);
    EXPECT_EQ(U32At(bytes, 40 + 44), 0xA1A2A3A4u);
    EXPECT_EQ(F64At(bytes, 40 + 96), 7.0);
    EXPECT_EQ(I32At(bytes, 184), 4);
    // Knot 1 starts at 188 + 48, and its value is the weight, 32 bytes into the record.
    EXPECT_EQ(F64At(bytes, 188 + 48 + 32), 0.5);
    EXPECT_EQ(U32At(bytes, 188 + 3 * 48 + 40), 8u);
    EXPECT_EQ(I32At(bytes, 380), 2);
    EXPECT_EQ(I32At(bytes, 384), 0);
    EXPECT_EQ(I32At(bytes, 388), 1);
    EXPECT_EQ(U32At(bytes, 392), 4u);
    EXPECT_EQ(I32At(bytes, 396), 1);
    EXPECT_EQ(I32At(bytes, 400), 2);
    EXPECT_EQ(U32At(bytes, 404), 0x20u);
    EXPECT_EQ(U32At(bytes, 408), 0x14u);

    QorCurve read;
    EXPECT_EQ(read.Load(View(bytes), 0), 412);
    ExpectSameCurve(read, *curve);
}

TEST(QorCurveChunk, LoadingIntoAUsedCurveReplacesItsContent) {
    const auto stored = ThreePointCurve();
    const std::vector<uint8_t> bytes = SaveBytes(*stored);
    auto used = MakeCurve({P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)}, 3);
    used->RebuildSpans();
    used->BuildLengthTable(1);
    ASSERT_EQ(used->Load(View(bytes), 0), 412);
    ExpectSameCurve(*used, *stored);
    // The table was measured on the old points, so Load has to drop it. A single curve gets a new
    // one only from BuildLengthTable.
    EXPECT_EQ(used->GetLengthTableSize(), 0);
}

TEST(QorCurveChunk, AForeignChunkIsSkippedAndTheCurveKept) {
    auto kept = MakeCurve({P(0, 0), P(1, 0)}, 1);
    const auto copy = std::unique_ptr<QorCurve>(kept->Clone());
    std::vector<uint8_t> bytes = SaveBytes(*ThreePointCurve());
    // The second word has the right id in its low 16 bits and a 1 above them, so the whole word
    // must match. The return value is the length from the header, which lets a reader go on behind
    // the skipped chunk.
    for (uint32_t word : {0x3011u, 0x00013010u}) {
        PutU32(bytes, 0, word);
        EXPECT_EQ(kept->Load(View(bytes), 0), 412);
        ExpectSameCurve(*kept, *copy);
    }
}

// Counts that claim more records than the chunk holds, and chunks cut short.
TEST(QorCurveChunk, DamagedChunksFailAndLeaveTheCurveAlone) {
    const std::vector<uint8_t> good = SaveBytes(*ThreePointCurve());
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // Each case replaces one word of a good chunk. 0xFFFFFFFF is a count of -1. A knot count of
    // 0x40000000 times 48 bytes is 3 * 2^34, which wraps to 0 in 32 bits, so a check on a 32-bit
    // product would let it pass. With four points the knot count would be read at 40 + 192 = 232,
    // inside the first knot.
    const Case cases[] = {{"huge point count", 36, 0x7FFFFFFF}, {"negative point count", 36, 0xFFFFFFFF},
                          {"point count one too many", 36, 4},  {"huge knot count", 184, 0x40000000},
                          {"huge span count", 380, 1000},       {"length beyond the buffer", 4, 413},
                          {"length below the header", 4, 7}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, c.at, c.value);
        // The target differs from the stored curve, so a load that fills it before finding the
        // damage fails the comparison with the clone.
        auto curve = MakeCurve({P(5, 5), P(6, 6)}, 1);
        const auto before = std::unique_ptr<QorCurve>(curve->Clone());
        EXPECT_EQ(curve->Load(View(bytes), 0), QOR_LOAD_FAILED) << c.name;
        ExpectSameCurve(*curve, *before);
    }
    // The cuts leave nothing, part of the header, one byte less than the smallest chunk of 52,
    // part of the first knot, and one byte less than the whole.
    for (size_t cut : {size_t(0), size_t(7), size_t(51), size_t(200), size_t(411)}) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        QorCurve curve;
        EXPECT_EQ(curve.Load(View(bytes), 0), QOR_LOAD_FAILED) << cut;
    }
}

TEST(QorCurveChunk, FuzzedChunksFailCleanlyOrLoadWithinTheBuffer) {
    const std::vector<uint8_t> good = SaveBytes(*ThreePointCurve());
    // A fixed seed gives the same numbers in every run, so a failing round can be repeated.
    std::mt19937 random(0x3010u);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = good;
        Damage(bytes, random);
        QorCurve curve;
        const int result = curve.Load(View(bytes), 0);
        if (result < 0)
            continue;
        ++loaded;
        // Loading does not prove that degree, points and knots fit together; even the undamaged
        // curve has too few knots. The calls below have to cope with that.
        ASSERT_LE(result, static_cast<int>(bytes.size()));
        // Whatever was read can be used: evaluated, sampled and saved again.
        curve.BuildLengthTable(1);
        const QorVector point = curve.EvaluatePointNormalized(0.5, true);
        (void)point;
        ASSERT_EQ(static_cast<int>(SaveBytes(curve).size()), curve.GetSaveSize(0));
    }
    // If every damaged chunk were refused, none of the checks in the loop would have run.
    EXPECT_GT(loaded, 0);
}

// A closed curve of n points gets n spans, the last leading back to point 0; other curves get n -
// 1. A single closed point gives 0 to 0, and an empty closed curve has no point to wrap to and
// gives none.
TEST(QorCurveSpans, ClosedCurvesWrapAndOpenOnesJoinNeighbours) {
    struct Case {
        int knotType;
        int points;
        std::vector<std::pair<int, int>> spans;
    };
    const Case cases[] = {
        {QorCurve::kClosedKnots, 3, {{0, 1}, {1, 2}, {2, 0}}},
        {QorCurve::kClosedKnots, 1, {{0, 0}}},
        {QorCurve::kClosedKnots, 0, {}},
        {QorCurve::kClampedKnots, 3, {{0, 1}, {1, 2}}},
        {QorCurve::kOpenKnots, 2, {{0, 1}}},
        {QorCurve::kOpenKnots, 1, {}},
        {QorCurve::kClampedKnots, 0, {}},
    };
    for (const Case& c : cases) {
        QorCurve curve;
        curve.SetKnotType(c.knotType);
        for (int i = 0; i < c.points; ++i)
            curve.AddControlPoint(QorControlPoint());
        // A leftover span with points that do not exist: RebuildSpans must replace it, not add to
        // it.
        curve.AddSpan(9, 9, 4);
        curve.RebuildSpans();
        ASSERT_EQ(curve.GetSpanCount(), static_cast<int>(c.spans.size())) << c.knotType << "/" << c.points;
        for (int s = 0; s < curve.GetSpanCount(); ++s) {
            EXPECT_EQ(curve.GetSpan(s).start, c.spans[static_cast<size_t>(s)].first);
            EXPECT_EQ(curve.GetSpan(s).end, c.spans[static_cast<size_t>(s)].second);
            EXPECT_EQ(curve.GetSpan(s).flags, 0u);
        }
    }
}

// Control point indices wrap in both directions, so code on a closed curve can ask for point i + 1
// without a test at the end: of three points, 4 is point 1 and -1 is point 2. Knot and span
// indices outside the list give null, or a default record by value, and so does an empty curve for
// its points.
TEST(QorCurveLists, ControlPointsWrapWhileKnotsAndSpansDoNot) {
    QorCurve empty;
    EXPECT_EQ(empty.GetControlPointPtr(0), nullptr);
    EXPECT_EQ(empty.GetControlPointPtr(-3), nullptr);
    EXPECT_TRUE(curve_test::SameRecord(empty.GetControlPoint(5), QorControlPoint()));

    auto curve = MakeCurve({P(0, 0), P(1, 0), P(2, 0)}, 2);
    EXPECT_EQ(curve->GetControlPoint(4).x, 1.0);
    EXPECT_EQ(curve->GetControlPoint(-1).x, 2.0);
    EXPECT_EQ(curve->GetControlPointPtr(3), curve->GetControlPointPtr(0));
    curve->GetControlPointPtr(1)->y = 5.0;
    EXPECT_EQ(curve->GetControlPoint(1).y, 5.0);

    EXPECT_EQ(curve->GetKnotPtr(-1), nullptr);
    EXPECT_EQ(curve->GetKnotPtr(curve->GetKnotCount()), nullptr);
    EXPECT_TRUE(curve_test::SameRecord(curve->GetKnot(99), QorControlPoint()));
    EXPECT_EQ(curve->GetSpanPtr(0), nullptr);
    EXPECT_EQ(curve->GetSpan(0).start, 0);
    EXPECT_FALSE(curve->RemoveSpan(0));

    QorControlPoint first;
    first.SetPosition(P(-1, 0));
    curve->PrependControlPoint(first);
    curve->AddControlPoint(new QorControlPoint(first));
    curve->AddControlPoint(nullptr);
    EXPECT_EQ(curve->GetControlPointCount(), 5);
    EXPECT_EQ(curve->GetControlPoint(0).x, -1.0);
    // Removal does not wrap: 5 and -1 are refused, although the getters accept such indices.
    EXPECT_FALSE(curve->RemoveControlPoint(5));
    EXPECT_FALSE(curve->RemoveControlPoint(-1));
    EXPECT_TRUE(curve->RemoveControlPoint(0));
    EXPECT_EQ(curve->GetControlPoint(0).x, 0.0);
    EXPECT_EQ(curve->GetControlPointCount(), 4);
}

TEST(QorCurveCopy, ACopyHoldsEverythingIncludingTheLengthTable) {
    auto source = MakeCurve({P(0, 0), P(1, 2), P(3, 1), P(4, 4)}, 3, QorCurve::kClampedKnots, QorCurve::kCentripetal);
    source->RebuildSpans();
    source->BuildLengthTable(2);
    source->SetFlags(4);
    auto target = MakeCurve({P(9, 9)}, 1);
    target->CopyFrom(*source);
    ExpectSameCurve(*target, *source);
    EXPECT_EQ(target->GetLengthTableParameters(), source->GetLengthTableParameters());
    EXPECT_EQ(target->GetLengthTableLengths(), source->GetLengthTableLengths());
    // The table sizes asserted in these tests fit (points - 1) * 4 * 2^n, with n the argument of
    // BuildLengthTable: here 3 * 16 = 48.
    EXPECT_EQ(target->GetLengthTableSize(), 48);

    const std::unique_ptr<QorCurve> clone(source->Clone());
    ExpectSameCurve(*clone, *source);
    // Copies are deep.
    clone->GetControlPointPtr(0)->x = 100.0;
    EXPECT_EQ(source->GetControlPoint(0).x, 0.0);
    // Copying a curve onto itself must not empty its lists before they are read.
    target->CopyFrom(*target);
    EXPECT_EQ(target->GetControlPointCount(), 4);
}

// A straight clamped line whose control points crowd at its start: by length the middle of the
// table is the middle of the line, whatever the spacing.
std::unique_ptr<QorCurve> CrowdedLine() {
    // With equal parameter steps for the three legs, the middle would fall at x = 1 + 0.5 * 3 =
    // 2.5; by length it is at 2.
    auto line = MakeCurve({P(0, 0), P(0.5, 0), P(1, 0), P(4, 0)}, 1);
    line->BuildLengthTable(2);
    return line;
}

TEST(QorCurveTransform, ATranslationMovesPointsKnotsAndSamplesButNotTheLengths) {
    auto curve = MakeCurve({P(0, 0), P(1, 2), P(3, 1), P(4, 4)}, 3);
    curve->BuildLengthTable(1);
    const auto before = std::unique_ptr<QorCurve>(curve->Clone());
    curve->Transform(MatrixTranslation(QorVector(10, -5, 2)));
    for (int i = 0; i < curve->GetControlPointCount(); ++i) {
        ExpectNear(curve->GetControlPoint(i).GetPosition(),
                   QorVector::Add(before->GetControlPoint(i).GetPosition(), QorVector(10, -5, 2)));
        // The matrix applies to the position only. Weight holds a point's weight or a knot's value
        // and must not change.
        EXPECT_EQ(curve->GetControlPoint(i).weight, before->GetControlPoint(i).weight);
        EXPECT_EQ(curve->GetControlPoint(i).w, 1.0);
    }
    for (int j = 0; j < curve->GetKnotCount(); ++j) {
        ExpectNear(curve->GetKnot(j).GetPosition(),
                   QorVector::Add(before->GetKnot(j).GetPosition(), QorVector(10, -5, 2)));
        EXPECT_EQ(curve->GetKnot(j).weight, before->GetKnot(j).weight);
    }
    for (int i = 0; i < curve->GetLengthTableSize(); ++i)
        ExpectNear(curve->GetLengthTablePoints()[static_cast<size_t>(i)],
                   QorVector::Add(before->GetLengthTablePoints()[static_cast<size_t>(i)], QorVector(10, -5, 2)));
    // Compared without a tolerance: measuring again at shifted coordinates could change the last
    // bits, so a rigid move has to leave the stored lengths alone.
    EXPECT_EQ(curve->GetLengthTableLengths(), before->GetLengthTableLengths());
    EXPECT_EQ(curve->GetLengthTableParameters(), before->GetLengthTableParameters());

    // A rotation keeps the lengths as well.
    curve->Transform(MatrixRotationZ(30.0));
    EXPECT_EQ(curve->GetLengthTableLengths(), before->GetLengthTableLengths());
}

// The table is measured again after a scale, so it agrees with a table built afresh.
TEST(QorCurveTransform, AfterAScaleTheLengthsAreThoseOfTheScaledCurve) {
    auto line = CrowdedLine();
    EXPECT_NEAR(line->GetLength(), 4.0, 1e-12);
    ExpectNear(line->EvaluatePointNormalized(0.5, true), P(2, 0), 1e-9);
    line->Transform(MatrixScaling(2.0, 2.0, 2.0));
    EXPECT_NEAR(line->GetLength(), 8.0, 1e-12);
    ExpectNear(line->EvaluatePointNormalized(0.5, true), P(4, 0), 1e-9);

    // An L-shaped path scaled unevenly: its legs change their share of the length.
    auto path = MakeCurve({P(0, 0), P(1, 0), P(1, 1)}, 1);
    path->BuildLengthTable(1);
    // The legs go from 1 and 1 to 3 and 1, so the corner moves from half of the length to about
    // three quarters. One common factor on the old lengths could not give that.
    path->Transform(MatrixScaling(3.0, 1.0, 1.0));
    auto fresh = std::unique_ptr<QorCurve>(path->Clone());
    fresh->BuildLengthTable(1);
    // Chords cut the corner, so the legs of 3 and 1 measure a little under 4.
    EXPECT_GT(path->GetLength(), 3.9);
    EXPECT_NEAR(path->GetLength(), fresh->GetLength(), 1e-12);
    for (size_t i = 0; i < fresh->GetLengthTableLengths().size(); ++i)
        EXPECT_NEAR(path->GetLengthTableLengths()[i], fresh->GetLengthTableLengths()[i], 1e-12);
    for (double u : {0.1, 0.5, 0.7, 0.9})
        ExpectNear(path->EvaluatePointNormalized(u, true), fresh->EvaluatePointNormalized(u, true), 1e-12);
}

// The points reach from (0, 0, -1) to (3, 2, 0), and the translation adds 1 on each axis. An empty
// curve gives an invalid box, not a box at the origin.
TEST(QorCurveBox, TheBoxHoldsTheControlPointsUnderTheMatrix) {
    QorCurve empty;
    EXPECT_FALSE(empty.GetBoundingBox(MatrixIdentity()).IsValid());

    auto curve = MakeCurve({P(0, 0), P(1, 2, -1), P(3, 1)}, 2);
    curve->BuildLengthTable(1);
    const QorBoundingBox box = curve->GetBoundingBox(MatrixTranslation(QorVector(1, 1, 1)));
    ASSERT_TRUE(box.IsValid());
    ExpectNear(box.GetMinimum(), P(1, 1, 0));
    ExpectNear(box.GetMaximum(), P(4, 3, 1));
}

} // namespace
