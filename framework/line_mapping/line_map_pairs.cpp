// The eighteen pairs of set-up and transform, and the choice among them.
#include <array>

#include "framework/line_mapping/lm_transmogrifier.h"

namespace imx {

// Turns each plan builder into two plain functions and lists them by resolution and field order.
// FindPair hands out an entry, ChooseLineMapping checks its plan, and DescribeBuffer and
// TransformOutput later call its two functions.
struct CLMTransmogrifier::Pairs {
  // The builder is a template argument, so each instance is an ordinary function that fits an
  // Operation pointer and carries no state of its own.
  template <PlanBuilder kPlan>
  static void Setup(CLMTransmogrifier& self) {
    // The plan is built anew from geometry at each call instead of being stored. Builders depend
    // on nothing else, so this is the same plan that ChooseLineMapping checked and sized the work
    // buffer for, as long as geometry stays as it was.
    self.SetUp(kPlan(self.geometry));
  }

  // For decoding, this runs once the engine has filled the buffer that Setup described. It must
  // use the same builder as that Setup, or rows would be fetched from places where the engine did
  // not put them.
  template <PlanBuilder kPlan>
  static void Transform(CLMTransmogrifier& self) {
    self.Finish(kPlan(self.geometry));
  }

  static constexpr Operation SetupSequentialFieldsPad = Setup<SequentialFieldsPad>;
  static constexpr Operation TransformSequentialFieldsPad = Transform<SequentialFieldsPad>;
  static constexpr Operation SetupInterleavedFieldsPad = Setup<InterleavedFieldsPad>;
  static constexpr Operation TransformInterleavedFieldsPad = Transform<InterleavedFieldsPad>;
  // ProgressivePad is the same pointer as InterleavedFieldsPad, so this is the same function as
  // SetupInterleavedFieldsPad. The crop versions coincide likewise.
  static constexpr Operation SetupProgressivePad = Setup<ProgressivePad>;
  static constexpr Operation TransformProgressivePad = Transform<ProgressivePad>;
  static constexpr Operation SetupStackedFieldsPad = Setup<StackedFieldsPad>;
  static constexpr Operation TransformStackedFieldsPad = Transform<StackedFieldsPad>;
  static constexpr Operation SetupSingleFieldPad = Setup<SingleFieldPad>;
  static constexpr Operation TransformSingleFieldPad = Transform<SingleFieldPad>;
  static constexpr Operation SetupHalfFieldPad = Setup<HalfFieldPad>;
  static constexpr Operation TransformHalfFieldPad = Transform<HalfFieldPad>;
  static constexpr Operation SetupHalfFrameFieldPad = Setup<HalfFrameFieldPad>;
  static constexpr Operation TransformHalfFrameFieldPad = Transform<HalfFrameFieldPad>;
  static constexpr Operation SetupQuarterFieldPad = Setup<QuarterFieldPad>;
  static constexpr Operation TransformQuarterFieldPad = Transform<QuarterFieldPad>;
  static constexpr Operation SetupQuarterFrameFieldPad = Setup<QuarterFrameFieldPad>;
  static constexpr Operation TransformQuarterFrameFieldPad = Transform<QuarterFrameFieldPad>;

  static constexpr Operation SetupSequentialFieldsCrop = Setup<SequentialFieldsCrop>;
  static constexpr Operation TransformSequentialFieldsCrop = Transform<SequentialFieldsCrop>;
  static constexpr Operation SetupInterleavedFieldsCrop = Setup<InterleavedFieldsCrop>;
  static constexpr Operation TransformInterleavedFieldsCrop = Transform<InterleavedFieldsCrop>;
  static constexpr Operation SetupProgressiveCrop = Setup<ProgressiveCrop>;
  static constexpr Operation TransformProgressiveCrop = Transform<ProgressiveCrop>;
  static constexpr Operation SetupStackedFieldsCrop = Setup<StackedFieldsCrop>;
  static constexpr Operation TransformStackedFieldsCrop = Transform<StackedFieldsCrop>;
  static constexpr Operation SetupSingleFieldCrop = Setup<SingleFieldCrop>;
  static constexpr Operation TransformSingleFieldCrop = Transform<SingleFieldCrop>;
  static constexpr Operation SetupHalfFieldCrop = Setup<HalfFieldCrop>;
  static constexpr Operation TransformHalfFieldCrop = Transform<HalfFieldCrop>;
  static constexpr Operation SetupHalfFrameFieldCrop = Setup<HalfFrameFieldCrop>;
  static constexpr Operation TransformHalfFrameFieldCrop = Transform<HalfFrameFieldCrop>;
  static constexpr Operation SetupQuarterFieldCrop = Setup<QuarterFieldCrop>;
  static constexpr Operation TransformQuarterFieldCrop = Transform<QuarterFieldCrop>;
  static constexpr Operation SetupQuarterFrameFieldCrop = Setup<QuarterFrameFieldCrop>;
  static constexpr Operation TransformQuarterFrameFieldCrop = Transform<QuarterFrameFieldCrop>;

  // Serves one resolution and a set of field orders, with a pair for each direction in which the
  // coded frame can differ from the picture.
  struct Row {
    DF_Resolution_t resolution;
    DF_BufferFieldOrder_t fieldOrders;  // a set
    // The plan and both operations of a pair must come from one builder. Otherwise the plan that
    // was checked would not be the one carried out.
    Pair pad;
    Pair crop;
  };

  static constexpr auto Table() {
    using enum DF_Resolution_t;
    using enum DF_BufferFieldOrder_t;
    // No field order is named twice for the same resolution, so the sequence of rows does not
    // affect the choice. At full size the four single-field orders share a row because their
    // builders tell fields from frame lines themselves; at half and quarter size these have
    // separate rows and builders.
    return std::to_array<Row>({
        {kFull,
         AnyOf(kFirstThenSecond, kSecondThenFirst),
         {SequentialFieldsPad, SetupSequentialFieldsPad, TransformSequentialFieldsPad},
         {SequentialFieldsCrop, SetupSequentialFieldsCrop, TransformSequentialFieldsCrop}},
        {kFull,
         AnyOf(kInterleaved, kInterleavedMapped),
         {InterleavedFieldsPad, SetupInterleavedFieldsPad, TransformInterleavedFieldsPad},
         {InterleavedFieldsCrop, SetupInterleavedFieldsCrop, TransformInterleavedFieldsCrop}},
        {kFull,
         AnyOf(kFrame),
         {ProgressivePad, SetupProgressivePad, TransformProgressivePad},
         {ProgressiveCrop, SetupProgressiveCrop, TransformProgressiveCrop}},
        {kFull,
         AnyOf(kFrameEvenThenOdd, kFrameOddThenEven),
         {StackedFieldsPad, SetupStackedFieldsPad, TransformStackedFieldsPad},
         {StackedFieldsCrop, SetupStackedFieldsCrop, TransformStackedFieldsCrop}},
        {kFull,
         AnyOf(kFirstFieldOnly, kSecondFieldOnly, kFrameEvenOnly, kFrameOddOnly),
         {SingleFieldPad, SetupSingleFieldPad, TransformSingleFieldPad},
         {SingleFieldCrop, SetupSingleFieldCrop, TransformSingleFieldCrop}},
        {kHalf,
         AnyOf(kFirstFieldOnly, kSecondFieldOnly),
         {HalfFieldPad, SetupHalfFieldPad, TransformHalfFieldPad},
         {HalfFieldCrop, SetupHalfFieldCrop, TransformHalfFieldCrop}},
        {kHalf,
         AnyOf(kFrameEvenOnly, kFrameOddOnly),
         {HalfFrameFieldPad, SetupHalfFrameFieldPad, TransformHalfFrameFieldPad},
         {HalfFrameFieldCrop, SetupHalfFrameFieldCrop, TransformHalfFrameFieldCrop}},
        {kQuarter,
         AnyOf(kFirstFieldOnly, kSecondFieldOnly),
         {QuarterFieldPad, SetupQuarterFieldPad, TransformQuarterFieldPad},
         {QuarterFieldCrop, SetupQuarterFieldCrop, TransformQuarterFieldCrop}},
        {kQuarter,
         AnyOf(kFrameEvenOnly, kFrameOddOnly),
         {QuarterFrameFieldPad, SetupQuarterFrameFieldPad, TransformQuarterFrameFieldPad},
         {QuarterFrameFieldCrop, SetupQuarterFrameFieldCrop, TransformQuarterFrameFieldCrop}},
    });
  }
};

// The caller passes pad as true when the coded lines above both fields add up to more than 0, so a
// sum of 0 means crop. For example, kHalf with kFrameOddOnly and pad false reaches the seventh row
// and yields the HalfFrameFieldCrop pair.
const CLMTransmogrifier::Pair* CLMTransmogrifier::FindPair(DF_Resolution_t resolution,
                                                           DF_BufferFieldOrder_t order, bool pad) {
  // Static, because the caller keeps a pointer into this table long after the call returns.
  static constexpr auto PairTable = Pairs::Table();
  // The set test below only asks whether the order adds anything to a row's set, which an empty
  // order would pass too. Unknown orders therefore have to leave first.
  if (LayoutOf(order) == FieldLayout::kUnknown) return nullptr;
  for (const Pairs::Row& row : PairTable) {
    // Joining an order to a set that already has it leaves the set unchanged. kFrame changes the
    // set of kInterleaved and kInterleavedMapped, so it does not match there.
    const bool hasOrder = AnyOf(row.fieldOrders, order) == row.fieldOrders;
    if (row.resolution == resolution && hasOrder) return pad ? &row.pad : &row.crop;
  }
  // Reached, for example, by interleaved fields at half size, since the reduced sizes list
  // single-field orders alone. The caller reports this as an unsupported field order.
  return nullptr;
}

}  // namespace imx
