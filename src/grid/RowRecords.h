#pragma once
// The rows of a grid seen as records of fields: FRowAxis->Height(R) reads
// row R's height from the grid's row axis, and assigning it goes through the
// axis, which keeps its totals. For code written against row records; the
// grid's own code asks the axis (TRowAxis) directly.

#include <cstddef>
#include <memory>

#include "grid/GridTypes.h"

namespace velt {

class TRowAxis;

// One field of one row. Reads give the axis's value; writes go through
// the axis (a write to the running total is ignored).
class TRowField {
 public:
  enum TWhich {
    fHeight, fTotalHeight, fCloneHeight, fDBRecNo, fRowType, fGroupedCol, fState, fReserved,
    fVisible, fPhyHeight, fPhyCloneHeight
  };
  TRowField(TRowAxis* Axis, int Row, TWhich Which) : FAxis(Axis), FRow(Row), FWhich(Which) {}
  TRowField(const TRowField&) = default;

 protected:
  double Read() const;
  void Write(double Value) const;

 private:
  TRowAxis* FAxis;
  int FRow;
  TWhich FWhich;
};

// A field read and written as T.
template <class T>
class TRowFieldOf : public TRowField {
 public:
  using TRowField::TRowField;
  operator T() const { return static_cast<T>(Read()); }
  const TRowFieldOf& operator=(T Value) const {
    Write(static_cast<double>(Value));
    return *this;
  }
  const TRowFieldOf& operator=(const TRowFieldOf& Other) const { return *this = static_cast<T>(Other); }
};

// The fields of one row, named as in TRowInfo.
struct TRowFields {
  TRowFields(TRowAxis* A, int R)
      : Height(A, R, TRowField::fHeight), TotalHeight(A, R, TRowField::fTotalHeight),
        CloneHeight(A, R, TRowField::fCloneHeight), Visible(A, R, TRowField::fVisible),
        DBRecNo(A, R, TRowField::fDBRecNo), RowType(A, R, TRowField::fRowType),
        GroupedCol(A, R, TRowField::fGroupedCol), State(A, R, TRowField::fState),
        Reserved(A, R, TRowField::fReserved), PhyHeight(A, R, TRowField::fPhyHeight),
        PhyCloneHeight(A, R, TRowField::fPhyCloneHeight), FAxis(A), FRow(R) {}
  // The whole record, its running total included.
  operator TRowInfo() const;
  TRowFieldOf<int> Height, TotalHeight, CloneHeight;
  TRowFieldOf<bool> Visible;
  TRowFieldOf<int> DBRecNo, RowType, GroupedCol, State, Reserved;
  TRowFieldOf<double> PhyHeight, PhyCloneHeight;

 private:
  TRowAxis* FAxis;
  int FRow;
};

// The rows of the axis an owner holds, by index.
class TRowRecords {
 public:
  explicit TRowRecords(const std::unique_ptr<TRowAxis>& Axis) : FAxis(Axis) {}
  TRowFields operator[](std::size_t Row) const { return TRowFields(FAxis.get(), static_cast<int>(Row)); }
  std::size_t size() const;

 private:
  const std::unique_ptr<TRowAxis>& FAxis;
};

}  // namespace velt
