#pragma once
// TAnchoredObjects: the controls, OLE objects and charts a grid carries over
// its cells. It owns the three lists of anchors and the flag that holds the
// grid's automatic anchoring off while the grid parents a control itself.
// The grid owns it and forwards its public object members here.
//
// A windowed control the host places on the grid at run time is anchored to
// the cell under its top-left corner and follows that cell through every
// layout change. Lookups search from the end of their list. The user
// controls and charts are tied to their cells by a TInnerControl
// (objects/InnerControl.h); an OLE container carries its anchor itself.
//
// Freeing an object sends the grid its removal messages: every list entry is
// taken out before the object goes, so what those messages run finds the
// lists already without it.

#include <memory>

#include "platform/windows/Controls.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;
class TInnerControl;
class TObjList;
class TVeltChart;
class TVeltOleContainer;

class TAnchoredObjects {
 public:
  explicit TAnchoredObjects(TCustomVeltGrid& Grid);
  // Frees what is still anchored (Clear).
  ~TAnchoredObjects();
  TAnchoredObjects(const TAnchoredObjects&) = delete;
  TAnchoredObjects& operator=(const TAnchoredObjects&) = delete;

  // Holds the grid's automatic anchoring off for its lifetime (the grid is
  // parenting a control itself), restoring the earlier state after.
  class THoldAnchoring {
   public:
    explicit THoldAnchoring(TAnchoredObjects& Objects) : FObjects(Objects), FWas(Objects.FInserting) {
      Objects.FInserting = true;
    }
    ~THoldAnchoring() { FObjects.FInserting = FWas; }
    THoldAnchoring(const THoldAnchoring&) = delete;
    THoldAnchoring& operator=(const THoldAnchoring&) = delete;

   private:
    TAnchoredObjects& FObjects;
    bool FWas;
  };

  // ---- Controls anchored to cells ----
  // Makes the grid the parent of a control it made for itself (a pooled
  // rich edit), which is then not anchored.
  void ParentOwnPart(plat::TWinControl* Control);
  // Anchors Control to (ARow, ACol) at offset (0, 0); a control already
  // anchored moves there (to (0, 0) for a cell outside the grid) and takes
  // the new FixPosSize. Nothing for a nil control.
  void InsertUserControl(plat::TWinControl* Control, int ARow, int ACol, bool FixPosSize);
  // The same by a grid client point: anchored to the cell under it with the
  // point's offset; a control already anchored moves to the point.
  void InsertUserControlByPos(plat::TWinControl* Control, int X, int Y, bool FixPosSize);
  // Moves an anchored control to (X, Y), keeping its size, and re-anchors it
  // to the cell under that point; nothing for a control without an anchor.
  void SetUserControlPos(plat::TWinControl* Control, int X, int Y);
  // Frees the control's anchor (the control stays where it is, with its own
  // window procedure); the grid takes the focus when the control had it.
  void RemoveUserControl(plat::TWinControl* Control);
  // Index of the control's anchor, -1 when it has none.
  int FindUserControl(plat::TWinControl* Control) const;
  // The control at Index; nil outside 0 .. count - 1.
  plat::TWinControl* GetUserControl(int Index) const;
  int GetUserControlCount() const;
  // The anchor at Index (cell, offset, fixed flag); nil outside the list.
  TInnerControl* GetUserControlAnchor(int Index) const;
  // Whether the user may move and size the control with the mouse; nothing
  // for an index outside the list.
  void FixUserControl(int Index, bool Fix);
  // Frees every anchor, the last first.
  void ClearUserControl();
  // The first anchored control (from the start) that has the focus; -1 when
  // none.
  int ActivedUserControl() const;
  // Repaints the anchored controls and charts over the current cell.
  void UpdateUserControl();
  // Turns redrawing on for every anchored control and invalidates it.
  void EndUpdateUserControl();
  // Anchors a control where it stands (chart controls never).
  void AddControl(plat::TWinControl* Control);
  // True when a component named Name is owned by Component or by one of its
  // owners, up the chain (names compare without regard to case).
  static bool ValidateName(plat::TComponent* Component, const plat::UnicodeString& Name);
  // Re-places every anchored object over its cell (nothing while the grid
  // is loading).
  void UpdateControlPos();

  // ---- OLE objects in cells ----
  // Creates a container anchored to (ARow, ACol) at offset (X, Y), named
  // Name when it is not empty. A name that a component up the grid's owner
  // chain or one of the grid's charts already bears (in any case) shows
  // "名为 %s 的组件已经存在" and gives nil; a name that is no valid component
  // name raises EComponentError; with ShowDialog the insert-object dialog
  // runs and a cancel gives nil. Nothing is left behind on any failure.
  TVeltOleContainer* InsertOleObject(int ARow, int ACol, int X, int Y, const plat::UnicodeString& Name,
                                     bool ShowDialog);
  // The same anchored to the cell under the grid client point (X, Y) with
  // the point's offset, or to no cell.
  TVeltOleContainer* InsertOleObjectByPos(int X, int Y, const plat::UnicodeString& Name, bool ShowDialog);
  // The container at Index; nil outside the list.
  TVeltOleContainer* GetOleObject(int Index) const;
  // The last container whose name equals Name without regard to case.
  TVeltOleContainer* GetOleObject(const plat::UnicodeString& Name) const;
  int GetOleObjectCount() const;
  // Removes and frees a container (the grid takes the focus when it had
  // it); a bad index does nothing.
  void DeleteOleObject(int Index);
  int FindOleObject(plat::TWinControl* Control) const;
  void ClearOleObject();
  int ActivedOleObject() const;
  void UpdateOle();
  void EndUpdateOle();

  // ---- Charts in cells ----
  // Creates a chart whose control is anchored to (ARow, ACol) at offset
  // (0, 0), or to the cell under the grid client point P when P is given;
  // named Name when it is not empty, under the name rules of OLE objects.
  // The grid owns the chart until DeleteChart.
  TVeltChart* InsertChart(const plat::UnicodeString& Name, const plat::TPoint* P, int ARow, int ACol,
                          bool FixPosSize);
  TVeltChart* GetChart(int Index) const;
  int GetVeltChartCount() const;
  // The anchor of the chart at Index; nil outside the list.
  TInnerControl* GetChartAnchor(int Index) const;
  int FindChart(TVeltChart* Chart) const;
  int FindChart(const plat::UnicodeString& Name) const;
  // Index of the entry whose chart control is Control; -1 when none.
  int FindVeltChart(plat::TControl* Control) const;
  // Moves the chart's control to (X, Y), keeping its size, and re-anchors it
  // to the cell under that point; nothing for an index outside the list.
  void SetChartPos(int Index, int X, int Y);
  void FixChart(int Index, bool Fix);
  // Removes the entry and frees its anchor and the chart with its control
  // (the grid takes the focus when the control had it).
  void DeleteChart(int Index);
  void ClearChart();
  int ActivedChart() const;
  void UpdateChart();
  void EndUpdateChart();

  // ---- What the grid's messages and notifications hand over ----
  // Frees every anchored object: the user controls, the charts, the OLE
  // containers.
  void Clear();
  // True when any object is anchored.
  bool Any() const;
  // CM_CONTROLCHANGE after the grid's own handling: an inserted windowed
  // control that is not one of the grid's own parts is anchored; a control
  // that leaves gives the focus back and loses its anchor.
  void ControlChanged(plat::TControl* Control, bool Inserted);
  // The removal notification's share: an anchored object that goes, and the
  // blob viewer's links to a data source or field that goes away.
  void ObjectRemoved(plat::TComponent* AComponent);
  // A press on an inactive anchored object: the current cell goes, the
  // heading panels come to the front.
  void ObjectPressed();
  // Re-places the anchored objects and, with EndObjects, ends their update
  // blocks (the end of the grid's update block).
  void EndUpdate(bool EndObjects);
  // The lists as documents store them.
  TObjList* OleList() const { return FOleObjects.get(); }
  TObjList* ChartList() const { return FCharts.get(); }

 private:
  // The grid's own parts, never anchored: the heading panels, the in-place
  // editors with their popups, and charts (which anchor themselves).
  bool IsOwnPart(plat::TControl* Control) const;
  // The grid takes the focus from Control when it had it.
  void TakeFocusFrom(plat::TWinControl* Control);
  // Checks a new object's name; true (after the message) when taken.
  bool DuplicateObjectName(const plat::UnicodeString& Name);

  TCustomVeltGrid& FGrid;
  std::unique_ptr<TObjList> FOleObjects, FControls, FCharts;
  // Set while the grid parents a control itself: automatic anchoring stays
  // out.
  bool FInserting = false;
};

}  // namespace velt
