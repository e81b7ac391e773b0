// The members of TCustomVeltGrid for controls, OLE objects and charts anchored to cells.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- Controls anchored to cells (objects/AnchoredControls.cpp) ----
  // Makes the grid the parent of a control it made for itself (a pooled
  // rich edit), which is then not anchored.
  void ParentOwnPart(plat::TWinControl* Control);
  // A windowed control the host places on the grid at run time is anchored
  // to the cell under its top-left corner and follows that cell through
  // every layout change. Lookups search from the end of their list.
  //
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
  // for a control without an anchor or an index outside the list.
  void FixUserControl(plat::TWinControl* Control, bool Fix);
  void FixUserControl(int Index, bool Fix);
  // Frees every anchor, the last first.
  void ClearUserControl();
  // The first anchored control (from the start) that has the focus, and its
  // index; nil and -1 when none.
  plat::TWinControl* ActivedUserControl() const;
  int ActivedUserControl2() const;
  // Repaints the anchored controls and charts over the current cell.
  void UpdateUserControl();
  // Turns redrawing on for every anchored control and invalidates it.
  void EndUpdateUserControl();
  // Brings the heading panels to the front, above the anchored controls.
  void ControlChange();
  // Anchors a control where it stands (chart controls never).
  void AddControl(plat::TWinControl* Control);
  // True when a component named Name is owned by Component or by one of its
  // owners, up the chain (names compare without regard to case).
  static bool ValidateName(plat::TComponent* Component, const plat::UnicodeString& Name);
  // The cell under a grid client point (the owner of a merged area) with its
  // row and column; nil and -1, -1 over no cell (margins and heading bands
  // included).
  TCellInfo* AnchorCellFromPoint(const plat::TPoint& P, int& ARow, int& ACol);

  // ---- OLE objects in cells (objects/CellObjects.cpp) ----
  // Creates a container anchored to (ARow, ACol) at offset (0, 0), named
  // Name when it is not empty. A name that a component up the grid's owner
  // chain or one of the grid's charts already bears (in any case) shows
  // "名为 %s 的组件已经存在" and gives nil; a name that is no valid component
  // name raises EComponentError; with ShowDialog the insert-object dialog
  // runs and a cancel gives nil. Nothing is left behind on any failure.
  TVeltOleContainer* InsertOleObject(int ARow, int ACol, const plat::UnicodeString& Name, bool ShowDialog);
  // The same anchored to the cell under the grid client point (X, Y) with
  // the point's offset, or to no cell.
  TVeltOleContainer* InsertOleObjectByPos(int X, int Y, const plat::UnicodeString& Name, bool ShowDialog);
  TVeltOleContainer* GetOleObject(int Index) const;
  // The last container whose name equals Name without regard to case.
  TVeltOleContainer* GetOleObject(const plat::UnicodeString& Name) const;
  int GetOleObjectCount() const;
  // Removes and frees a container (the grid takes the focus when it had
  // it); a bad index or an unknown name does nothing.
  void DeleteOleObject(int Index);
  void DeleteOleObject(const plat::UnicodeString& Name);
  int FindOleObject(plat::TWinControl* Control) const;
  void ClearOleObject();
  TVeltOleContainer* ActivedOleObject() const;
  int ActivedOleObject2() const;
  void UpdateOle();
  void EndUpdateOle();

  // ---- Charts in cells (objects/CellObjects.cpp) ----
  // Creates a chart whose control is anchored to (ARow, ACol) at offset
  // (0, 0), named Name when it is not empty; the name rules of
  // InsertOleObject apply. The grid owns the chart until DeleteChart.
  TVeltChart* InsertChart(const plat::UnicodeString& Name, int ARow, int ACol, bool FixPosSize);
  TVeltChart* InsertChartByPos(const plat::UnicodeString& Name, int X, int Y, bool FixPosSize);
  TVeltChart* GetChart(int Index) const;
  // The last chart whose control's name equals Name without regard to case.
  TVeltChart* GetChart(const plat::UnicodeString& Name) const;
  int GetVeltChartCount() const;
  // The anchor of the chart at Index; nil outside the list.
  TInnerControl* GetChartAnchor(int Index) const;
  int FindChart(TVeltChart* Chart) const;
  int FindChart(const plat::UnicodeString& Name) const;
  // Index of the entry whose chart control is Control; -1 when none.
  int FindVeltChart(plat::TControl* Control) const;
  // Moves the chart's control to (X, Y), keeping its size, and re-anchors it
  // to the cell under that point; nothing for an unknown chart.
  void SetChartPos(TVeltChart* Chart, int X, int Y);
  void SetChartPos(const plat::UnicodeString& Name, int X, int Y);
  void SetChartPos(int Index, int X, int Y);
  void FixChart(TVeltChart* Chart, bool Fix);
  void FixChart(const plat::UnicodeString& Name, bool Fix);
  void FixChart(int Index, bool Fix);
  // Removes the entry and frees its anchor and the chart with its control
  // (the grid takes the focus when the control had it).
  void DeleteChart(TVeltChart* Chart);
  void DeleteChart(const plat::UnicodeString& Name);
  void DeleteChart(int Index);
  void ClearChart();
  TVeltChart* ActivedChart() const;
  int ActivedChart2() const;
  void UpdateChart();
  void EndUpdateChart();

 protected:
  friend class TInnerControl;
  friend class TVeltOleContainer;
  // Set while the grid parents a control itself: automatic anchoring stays
  // out.
  bool FInserting = false;
  // The grid's own parts, never anchored: the heading panels, the in-place
  // editors with their popups, and charts (which anchor themselves).
  bool IsOwnPart(plat::TControl* Control) const;
  // Automatic anchoring of inserted controls, and the bookkeeping of removed
  // ones (CM_CONTROLCHANGE).
  void CMControlChange(plat::TMessage& Message);
  // The removal notification's share: anchored objects, and the blob
  // viewer's links to a data source or field that goes away.
  void AnchoredObjectRemoved(plat::TComponent* AComponent);
  // A press on an inactive anchored object: the current cell goes, the
  // heading panels come to the front.
  void ObjectPressed();
  // The grid takes the focus from Control when it had it.
  void TakeFocusFrom(plat::TWinControl* Control);
  // Re-places the anchored objects and ends their update blocks (the end of
  // the grid's update block).
  void EndUpdateObjects(bool EndObjects);
  // Checks a new object's name; true (after the message) when taken.
  bool DuplicateObjectName(const plat::UnicodeString& Name);
  TVeltOleContainer* NewOleObject(int ARow, int ACol, int X, int Y, const plat::UnicodeString& Name, bool ShowDialog);
  TVeltChart* NewChart(const plat::UnicodeString& Name, const plat::TPoint* P, int ARow, int ACol, bool FixPosSize);
