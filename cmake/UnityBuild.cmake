# Sources that compile alone in a unity build: each defines file-local names
# (in an anonymous namespace or static) that another source of its batch
# defines too. A clash shows as a compile error in the batch; add the file
# named in the error here.
set(velt_own_units
  src/designer/DesignButtonArt.cpp
  src/designer/DesignColumnPage.cpp
  src/designer/DesignCompoundRows.cpp
  src/designer/DesignContext.cpp
  src/designer/EntityStyleDraw.cpp
  src/designer/GraphiEdit.cpp
  src/designer/ItemsEdit.cpp
  src/foundation/FatExpFunctions.cpp
  src/grid/CellPool.cpp
  src/grid/input/ScrollMessages.cpp
  src/platform/gdi/GdiRegion.cpp
  src/platform/gdi/GdiText.cpp
  src/platform/gdi/GdiTextRuns.cpp
  src/platform/graphics/DibImage.cpp
  src/platform/spreadsheet/SpreadsheetRange.cpp
  src/platform/spreadsheet/XlsxPackage.cpp
  src/platform/spreadsheet/XlsxSheetReader.cpp
  src/platform/stdctrls/EditControl.cpp
  src/platform/stdctrls/ListBoxControl.cpp
  tests/controls/VeltFlatEditTest.cpp
  tests/controls/VeltFlatComboTest.cpp
  tests/controls/ZodiHintScreenTest.cpp
  tests/designer/InspectorEditTest.cpp
  tests/designer/InspectorHostileTest.cpp
  tests/foundation/GridRoutinesTest.cpp
  tests/foundation/ObjListTest.cpp
  tests/foundation/ZlibStreamsTest.cpp
  tests/grid_events/OperationTableEditorTest.cpp
  tests/grid_events/OperationTableFilesTest.cpp
  tests/grid_events/OperationTablePaintTest.cpp
  tests/grid_events/OperationTablePasteTest.cpp
  tests/grid_events/OperationTableSizesTest.cpp
  tests/grid_events/ScreenClickTest.cpp
  tests/grid_events/GroupedScreenClickTest.cpp
  tests/grid_events/WholeOperationTest.cpp
  tests/grid_events/PickSortAttackTest.cpp
  tests/designgrid/DesignToolWindowOnScreenTest.cpp
  tests/platform/classes/InterfacesTest.cpp
  tests/platform/gdi/MetafileRecordsTest.cpp
  tests/platform/gdi/TextRunsTest.cpp
  tests/platform/gdi/VectorBrushTest.cpp
  tests/platform/graphics/MetafileStreamTest.cpp
  tests/platform/richedit/RichStreamTest.cpp
  tests/platform/windows/WinApiTest.cpp
)
list(TRANSFORM velt_own_units PREPEND ${PROJECT_SOURCE_DIR}/)
set(velt_unity_dirs ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/examples)
foreach(part TESTS BENCH FUZZ)
  if(VELT_BUILD_${part})
    string(TOLOWER ${part} dir)
    list(APPEND velt_unity_dirs ${PROJECT_SOURCE_DIR}/${dir})
  endif()
endforeach()
set_source_files_properties(${velt_own_units} DIRECTORY ${velt_unity_dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
