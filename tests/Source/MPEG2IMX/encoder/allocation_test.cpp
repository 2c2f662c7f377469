// Sharing a frame's bits among its macroblocks: the planner, the rate control that follows its
// plan, and the rate-distortion allocator.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Source/MPEG2IMX/encoder/planner.h"
#include "Source/MPEG2IMX/encoder/rate_control.h"
#include "Source/MPEG2IMX/encoder/rate_distortion.h"
#include "tests/support/random.h"

namespace imx {
namespace {

// Checks the arithmetic and the decisions by which a frame's bits are shared out, mostly against
// results worked out by hand or measured anew. SmallFrame fills a store with 24 macroblocks of
// rising amplitude, on which the planner and the allocator run. The planner models each
// macroblock's bits as a power of its scale, solves for a plan and calibrates the models. Rate
// control then takes the macroblocks in order: it chooses a scale, is told the actual bits and
// corrects the next choice. The allocator instead fills tables of rate and distortion and searches
// them for a lambda.
TEST(Logarithm, AgreesWithTheLibrary) {
  // Covers nearly the whole range in which exp gives an ordinary double; beyond about 709 it
  // overflows.
  for (double x = -699; x < 700; x += 0.137) {
    const double power = std::exp(x);
    EXPECT_DOUBLE_EQ(Exp(x), power);
    EXPECT_DOUBLE_EQ(Log(power), std::log(power));
  }
  EXPECT_EQ(Log(1), 0);
  EXPECT_EQ(Log(0), -HUGE_VAL);
  EXPECT_EQ(Exp(1e9), HUGE_VAL);
  // One expression for two rules: the logarithm of a negative number is NaN, and Exp passes a NaN
  // on.
  EXPECT_TRUE(std::isnan(Exp(Log(-1))));
}

// A small frame whose macroblocks grow busier: 0 is flat, 1 is easy, 2 only just is not.
class SmallFrame : public testing::Test {
 protected:
  static constexpr int kMacroblocks = 24;

  SmallFrame() {
    coder.quantiser.SetMatrix(IntraMatrix50);
    store.Allocate(kMacroblocks);
    test::Random random;
    for (int mb = 0; mb < kMacroblocks; ++mb) {
      // The amplitudes run 0, 1, 2 and then 6, 8 and so on up to 46. Several tests rely on exactly
      // macroblocks 0 and 1 being easy.
      const int amplitude = mb < 3 ? mb : 2 * mb;
      random.Fill(store.Coefficients()[mb], -amplitude, amplitude);
    }
  }

  // Measures with the same coder that the planner and the allocator use, so expected sizes follow
  // the chosen path.
  CodeSize SizeAt(int mb, int scale, CodePath path = CodePath::kSimd) {
    return coder.Measure(path, store.Coefficients()[mb], scale);
  }
  MacroblockRecord& Record(int mb) { return store.Records()[mb]; }

  FrameStore store;
  MacroblockCoder coder;
};

using Planner = SmallFrame;

TEST_F(Planner, FirstPassFitsALineThroughTwoPoints) {
  for (const CodePath path : {CodePath::kPortable, CodePath::kSimd}) {
    int32_t frameBits = 0;
    for (int mb = 0; mb < kMacroblocks; ++mb) frameBits += SizeAt(mb, 1, path).totalBits;
    // The frame counts as fitting if it stays below the budget; one that meets it exactly does
    // not.
    for (const int spare : {0, 1}) {
      QuantiserPlanner planner(store, coder, {.bitBudget = frameBits + spare});
      path == CodePath::kSimd ? planner.FirstPassAnalysisSimd() : planner.FirstPassAnalysis();
      EXPECT_EQ(planner.fitsAtScaleOne, spare == 1);
      // 52 bits is the flat macroblock 0: four luma blocks of 7 bits and four chroma blocks of 6.
      // Macroblock 1 is entered at its floor, not at its size at scale 1.
      EXPECT_EQ(planner.easyBitsTotal, 52 + SizeAt(1, 1, path).FloorBits());
    }
    for (int mb = 0; mb < kMacroblocks; ++mb) {
      const CodeSize size = SizeAt(mb, 1, path);
      EXPECT_EQ(Record(mb).easyMacroblock, mb < 2);
      EXPECT_EQ(Record(mb).zeroQuantiser, 2 * size.maxLevel + 1);
      // BitsAt takes the logarithm of the scale, so 0 stands for scale 1, the first point of the
      // line.
      EXPECT_NEAR(Record(mb).model.BitsAt(0), size.totalBits, 0.01);
      if (mb < 2) continue;
      // The second point: at a scale equal to the largest level the model has come down to the
      // floor.
      EXPECT_NEAR(Record(mb).model.BitsAt(std::log(size.maxLevel)), size.FloorBits(), 0.01);
    }
  }
}

TEST_F(Planner, SolutionHasOneMarginalCostAndIsScaledToTheTarget) {
  QuantiserPlanner planner(store, coder, {.bitBudget = 20'000, .targetBits = 19'800});
  planner.FirstPassAnalysisSimd();
  // Leaves out macroblocks 0 and 1, whose bits are already in easyBitsTotal.
  const auto plannedBits = [&] {
    double bits = 0;
    for (int mb = 2; mb < kMacroblocks; ++mb) bits += Record(mb).plannedBits;
    return bits;
  };
  const double available = 19'800 - planner.easyBitsTotal;

  // At the optimum, d(scale^2) / d(bits) is the same everywhere.
  planner.SolveQuantiserPlan(true);
  const auto marginal = [](const MacroblockRecord& r) {
    // With bits = e^intercept * scale^slope, d(bits) / d(scale) is slope * bits / scale. Dividing
    // 2 * scale by that gives this quotient.
    return 2 * r.plannedQuantiser * r.plannedQuantiser / (r.model.modelSlope * r.plannedBits);
  };
  for (int mb = 3; mb < kMacroblocks; ++mb) {
    EXPECT_NEAR(marginal(Record(mb)) / marginal(Record(2)), 1, 1e-9);
  }
  EXPECT_NEAR(plannedBits() / available, 1, 0.02);

  const double unscaled = plannedBits();
  planner.SolveQuantiserPlan(false);
  // The second call scales the plan down to the target less 0.4 %, but does not raise a plan that
  // is already below it.
  EXPECT_NEAR(plannedBits(), std::min(unscaled, available / 1.004), 1e-6);

  // Rounding goes up to the next scale that exists, so 4.3 becomes 5 although 4 is nearer. An
  // infinite scale stays above 112, and the easy macroblock 0 is set to 2.
  Record(2).plannedQuantiser = 4.3;
  Record(3).plannedQuantiser = HUGE_VAL;
  planner.RoundPlannedQuantisers();
  EXPECT_EQ(Record(0).plannedQuantiser, 2);
  EXPECT_EQ(Record(2).plannedQuantiser, 5);
  EXPECT_GT(Record(3).plannedQuantiser, 112);
}

TEST_F(Planner, CalibrationBendsAModelThatMissesByMoreThan25Bits) {
  for (const CodePath path : {CodePath::kPortable, CodePath::kSimd}) {
    QuantiserPlanner planner(store, coder, {});
    planner.FirstPassAnalysis();
    const auto plan = [&](int mb, double scale, double bits) {
      Record(mb).plannedQuantiser = scale;
      Record(mb).plannedBits = bits;
    };
    // A planned scale of 9.5 is measured at 10, the next one up. 26 bits off is enough to bend the
    // model, while the 25 of macroblock 11 are not.
    plan(10, 9.5, SizeAt(10, 10, path).totalBits + 26);
    plan(11, 9.5, SizeAt(11, 10, path).totalBits - 25);
    plan(12, 0.7, SizeAt(12, 2, path).totalBits);  // measured at 2, against the model
    plan(13, 4, 0);
    // The line would then start at e^1, less than 3 bits, and have to climb to the measured size
    // at scale 4. Such a model is left as it was.
    Record(13).model.modelIntercept = 1;  // a slope through the measurement would rise
    // Copied after the edits above and before the calibration, so that the check for unchanged
    // slopes has something to compare with.
    const std::vector before(store.Records().begin(), store.Records().end());

    path == CodePath::kSimd ? planner.CalibrateQuantiserModelSimd()
                            : planner.CalibrateQuantiserModel();
    // A bent model passes through the measurement at the scale where it was taken, not at the
    // scale planned.
    EXPECT_NEAR(Record(10).model.BitsAt(std::log(10)), SizeAt(10, 10, path).totalBits, 0.01);
    EXPECT_NEAR(Record(12).model.BitsAt(std::log(2)), SizeAt(12, 2, path).totalBits, 0.01);
    for (const int mb : {11, 13}) {
      EXPECT_EQ(Record(mb).model.modelSlope, before[mb].model.modelSlope);
    }
  }
}

// A macroblock that takes size / scale bits.
MacroblockRecord Planned(double size, double scale, double bits) {
  MacroblockRecord record{};
  // A slope of -1 makes the model e^(ln size - ln scale) = size / scale, which keeps the sums in
  // the tests below simple.
  record.model = {std::log(size), -1};
  record.plannedQuantiser = scale;
  record.plannedBits = bits;
  record.zeroQuantiser = 13;
  return record;
}

TEST(RateControl, ChoosesTheScaleWhoseBitsAreNearest) {
  // Scales 1 and 2 take 12,000 and 6000 bits, so the choice changes at 9000. Between scales 8 and
  // 10, at 1500 and 1200 bits, it changes at 1350. A negative target gets the coarsest scale.
  const BitModel model{std::log(12'000), -1};
  for (const auto& [target, scale] :
       {std::pair{20'000, 1}, {8999, 2}, {9001, 1}, {1340, 10}, {1360, 8}, {115, 112}, {-5, 112}}) {
    EXPECT_EQ(ChooseQuantiserFromModel(model, target), scale) << target;
  }
}

TEST(RateControl, CorrectsTheDeviationWithinLimits) {
  // In the second case 1000 + 2000 / 10 = 1200 bits is just what 6000 / 5 gives. In the fourth, 15
  // % off leaves 850 bits, nearer to 8000 / 10 than to 8000 / 8.
  const struct {
    MacroblockRecord record;
    int deviation;
    int scale;
  } cases[] = {
      {Planned(6000, 9, 1000), 0, 8},      // on plan: the nearest scale
      {Planned(6000, 7, 1000), -2000, 5},  // a tenth of an underrun is spent
      {Planned(8000, 7, 1000), 400, 8},    // a tenth of a small overrun is saved
      {Planned(8000, 7, 1000), 500, 10},   // 15 % for a large one
      {Planned(6000, 7, 1000), 10, 7},     // never finer than planned
      {Planned(6000, 9, 1000), 10, 8},     // unless no slice can signal that
      {Planned(6000, 500, 1000), 10, 112},
      {Planned(60'000, 8, 1000), 10, 12},  // nor more than 4 coarser
      {Planned(6000, 7, 0), 10, 10},       // nothing planned: halfway to zeroQuantiser
      {Planned(6000, 2, 0), 10, 6},
      {Planned(6000, 4, std::nan("")), 10, 8},
  };
  for (const auto& [record, deviation, scale] : cases) {
    MacroblockRecord before = Planned(1, 1, 2000);
    RateControl control({&before, 1}, 2000, false);
    // The plan counts 0.4 % above its figure, so 2008 bits for a planned 2000 are no deviation at
    // all.
    before.actualBits = 2008 + deviation;
    control.Account(before);
    EXPECT_EQ(control.ChooseQuantiser(record), scale) << deviation;
  }
}

TEST(RateControl, MovesAReserveFromLargeMacroblocksToSmallOnes) {
  // The average is 1000, so the small class is lifted to 700: a reserve of 2 x 700 - 600 bits.
  std::vector plan = {Planned(6000, 4, 1600), Planned(2000, 7, 290), Planned(7000, 4, 1800),
                      Planned(2000, 7, 310)};
  RateControl control(plan, 4000, false);
  const struct {
    int scale;
    int32_t actualBits;
  } steps[] = {
      {5, 1200},  // the target is 1600 - 800 / 2
      {3, 1100},  // 290 + 800 / 2; this takes the whole reserve
      {5, 700},   // 1800 - (800 - 400)
      {2, 0},     // 310 and the frame's underrun of 704
  };
  // The order matters: a scale is chosen from what came before, then the actual bits are entered
  // and accounted for. At the last step the underrun is 1.004 * 3690 - 3000 = 704 bits, so 1014
  // are aimed at and 2000 / 2 is nearest.
  for (size_t mb = 0; mb < plan.size(); ++mb) {
    EXPECT_EQ(control.ChooseQuantiser(plan[mb]), steps[mb].scale) << mb;
    plan[mb].actualBits = steps[mb].actualBits;
    control.Account(plan[mb]);
  }
}

TEST(RateControl, SmallMacroblocksNearTheAverageGainATwentieth) {
  // 800 is within 300 bits of the average, so the reserve is 2 x 40 bits. A target of 840
  // lies halfway between scales 1 and 2 of a macroblock of size 1120.
  MacroblockRecord easy = Planned(52, 2, 52);
  easy.easyMacroblock = true;
  easy.actualBits = 52;
  // Halfway between the sizes at scales 1 and 2 is three quarters of the size: 839.25 for 1119 and
  // 840.75 for 1121. They lie on either side of 840, so an error of a single bit in the share
  // would show.
  for (const auto& [size, scale] : {std::pair{1119, 1}, {1121, 2}}) {
    const std::vector plan = {easy, Planned(size, 7, 800), Planned(size, 7, 800),
                              Planned(6000, 4, 1600), Planned(6000, 4, 1610)};
    RateControl control(plan, 5000, false);
    control.Account(easy);  // belongs to neither class
    EXPECT_EQ(control.ChooseQuantiser(plan[1]), scale);
  }
}

class Allocator : public SmallFrame {
 protected:
  RateDistortionRow& Row(int mb) { return store.Analysis()[mb]; }
  // Adds up the table's rates at the chosen indices, not measured sizes, and checks on the way
  // that each record's scale agrees with its index.
  int32_t AssignedBits() {
    int32_t bits = 0;
    for (int mb = 0; mb < kMacroblocks; ++mb) {
      EXPECT_EQ(Record(mb).quantiserScale, kScales[Row(mb).chosenIndex]);
      bits += Row(mb).rate[Row(mb).chosenIndex];
    }
    return bits;
  }

  StreamSettings settings{&kStandard625, &kBitRate50, {}};
  RateDistortionState state;
  // Declared last because it is built from the members above. It works on them, not on copies: the
  // tests change the budget and the sums afterwards and expect it to notice.
  RateDistortionAllocator allocator{settings, store, coder, state};
};

TEST(QuantiserSquares, WeighEachScaleAndStandGuardBehindTheLast) {
  const int scales[] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22, 24,
                        28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};
  // The 31 squares fill entries 0 to 30. Entry 31 and those after the guard at 32 stay zero.
  std::array<int32_t, 36> expected{};
  for (size_t i = 0; i < std::size(scales); ++i) expected[i] = scales[i] * scales[i];
  expected[32] = 0x0FFFFFFF;
  EXPECT_EQ(quantiserSquares, expected);
  EXPECT_EQ(quantiserSquares[30], 12544);
}

TEST_F(Allocator, TablesFollowTheModelDownToTheFloor) {
  store.Coefficients()[3].fill(0);
  // Gives macroblock 3 a single coefficient in the last position of each block, so that its
  // distortion can be worked out by hand.
  for (int block = 0; block < 8; ++block) store.Coefficients()[3][block * 64 + 63] = 100;
  for (const CodePath path : {CodePath::kSimd, CodePath::kPortable}) {
    path == CodePath::kSimd ? allocator.BuildRateModelTables() : allocator.MeasureRateDistortion();
    for (int mb = 0; mb < kMacroblocks; ++mb) {
      const CodeSize size = SizeAt(mb, 1, path);
      // The two paths store different limits here, so a record filled on one must not be read by
      // the other's rule.
      EXPECT_EQ(Record(mb).zeroQuantiser,
                path == CodePath::kSimd ? size.maxLevel : 2 * size.maxLevel + 1);
      EXPECT_EQ(Row(mb).rate[0], size.totalBits);
      for (int index = 1; index < kScaleCount; ++index) {
        // How far the scale has come from 1 to the largest level, measured in logarithms. With a
        // largest level of 16, scale 4 is halfway, and the rate is the geometric mean of size and
        // floor. Beyond that level it stays at the floor, which also avoids a logarithm of 0 for
        // the flat macroblock.
        const double way =
            kScales[index] < size.maxLevel ? std::log(kScales[index]) / std::log(size.maxLevel) : 1;
        EXPECT_NEAR(Row(mb).rate[index],
                    std::pow(size.totalBits, 1 - way) * std::pow(size.FloorBits(), way), 1.01);
      }
    }
  }
  // Eight lone coefficients of weight 45: a quarter step each, and in the end too much for 16 bits.
  EXPECT_EQ(Row(3).distortion[7], 8 * 64 * (45 * 8 / 64));
  // At scale 112 the same formula gives 8 * 64 * 78 = 39,936, so the entry stops at the largest
  // 16-bit value.
  EXPECT_EQ(Row(3).distortion[30], 32767);
}

TEST_F(Allocator, SearchesLandJustUnderTheTarget) {
  allocator.BuildRateModelTables();
  for (const bool targeted : {true, false}) {
    const auto search = [&](int32_t targetBits) {
      settings.budget.targetBits = targetBits;
      // The cast gives both branches the type void, since one of the calls returns a count.
      targeted ? allocator.SearchLambda() : void(allocator.AllocateQuantisersRdFromTables());
      return AssignedBits();
    };
    for (const int32_t target : {10'000, 25'000}) {
      // The result has to lie between 99 % and 100 % of the target, never above it.
      EXPECT_NEAR(search(target), target * 0.995, target * 0.005);
    }
    // With room for everything at scale 1 the search spends no more than that takes.
    EXPECT_EQ(search(state.finestScaleBits + 1), state.finestScaleBits);
    // The flat macroblock alone takes 52 bits, so 24 of them cannot fit in 100. The search then
    // settles for the coarsest scale throughout.
    search(100);
    for (int mb = 0; mb < kMacroblocks; ++mb) EXPECT_EQ(Record(mb).quantiserScale, 112);
  }

  settings.budget.targetBits = 25'000;
  // The 5 here and the one below are leftovers of an earlier frame, which must be gone once the
  // allocation is done.
  state.plannedBitsSum = 5;
  allocator.AnalyseRateDistortion();
  EXPECT_NEAR(AssignedBits(), 24'875, 125);
  state.actualBitsSum = 5;
  EXPECT_EQ(allocator.AllocateQuantisersRd(), kMacroblocks);
  EXPECT_EQ(state.plannedBitsSum + state.actualBitsSum, 0);
}

TEST_F(Allocator, SearchesEndWhenNoLambdaMeetsTheTarget) {
  // Every macroblock steps from 1000 bits to 100 at the same lambda.
  for (int mb = 0; mb < kMacroblocks; ++mb) {
    Row(mb).rate.fill(100);
    Row(mb).rate[0] = 1000;
  }
  // The frame can take 24,000 bits or 2400 and nothing between, so a search that waited to come
  // close to 12,000 would not return.
  settings.budget.targetBits = 500 * kMacroblocks;
  allocator.SearchLambda();
  EXPECT_EQ(AssignedBits(), 100 * kMacroblocks);
  allocator.AllocateQuantisersRdFromTables();
  EXPECT_EQ(AssignedBits(), 100 * kMacroblocks);
}

TEST_F(Allocator, ChoosersTakeTheCheapestScaleAndTheFinerOfEquals) {
  for (int index = 0; index < kScaleCount; ++index) {
    Row(0).rate[index] = 3100 - 100 * index;
    Row(0).distortion[index] = 10 * index * index;
  }
  // Both come to 1490: 40 + 0.5 * 2900 and 90 + 0.5 * 2800.
  const auto measured = allocator.ChooseQuantiserRd(0, 0.5);  // indices 2 and 3 cost the same
  EXPECT_EQ(std::tuple(measured.index, measured.bits, measured.distortion),
            std::tuple(2, 2900, 40));
  // Here the square of the scale stands in for the table's distortion. Index 4 is scale 5 and
  // costs 25 + 0.1 * 2700 = 295, against 296 on either side.
  const auto weighted = allocator.ChooseQuantiserByWeight(0, 0.1);
  EXPECT_EQ(std::tuple(weighted.index, weighted.distortion), std::tuple(4, 25));
  const auto targeted =
      allocator.ChooseQuantiserRdTargeted(0, 0, -2e6);  // 4 more for each 100 bits
  EXPECT_EQ(targeted.index, 1);
  // The square of scale 2 plus a penalty for the squared distance of 3000 bits from the target of
  // -2,000,000. Indices 0 and 2 come out about 1 dearer.
  EXPECT_NEAR(targeted.distortion, 4 + 1e-8 * 2'003'000.0 * 2'003'000, 0.01);
}

TEST_F(Allocator, AdjustersAnswerTheDeviation) {
  // The model gives 8000 / scale, so the assigned scale 8 takes 1000 bits. An underrun of 1000
  // lets the signed adjuster go to 8000 / 4, while the plain one stays. An overrun of 200 leaves
  // 800 bits, which is scale 10. With nothing left, the scale goes halfway to zeroQuantiser, (8 +
  // 2) / 2 = 5, but to 12 at most.
  Record(0) = Planned(8000, 0, 0);
  Row(0).chosenIndex = 7;
  Row(0).rate[0] = 8000;
  Row(0).rate[7] = 1000;
  const struct {
    int32_t finestScaleBits;
    int32_t overrun;
    int zeroQuantiser;
    std::array<int, 3> scales;  // plain, signed, and refitted to 2000 bits
  } cases[] = {
      {0, 0, 0, {8, 8, 12}},
      {0, -1000, 0, {8, 4, 12}},
      {0, 200, 0, {10, 10, 12}},
      {4'600'000, 800, 0, {12, 12, 40}},  // dense for 525 lines alone
      {4'900'000, 800, 0, {28, 28, 40}},
      {0, 2000, 2, {5, 5, 5}},
      {0, 2000, 99, {12, 12, 12}},
  };
  for (const auto& [finestScaleBits, overrun, zeroQuantiser, scales] : cases) {
    state.finestScaleBits = finestScaleBits;
    state.actualBitsSum = overrun;
    Record(0).zeroQuantiser = zeroQuantiser;
    // The elements of a braced list are evaluated from left to right, so the refitting call comes
    // last and its scale is the one found in the record below.
    EXPECT_EQ((std::array{allocator.AdjustMacroblockQuantiser(0),
                          allocator.AdjustMacroblockQuantiserSigned(0),
                          allocator.AdjustMacroblockQuantiserFromTable(0, 2000)}),
              scales)
        << overrun;
    EXPECT_EQ(Record(0).quantiserScale, scales[2]);
  }
}

}  // namespace
}  // namespace imx
