
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/flow/drive_selection.cpp" "CMakeFiles/volstamp_core.dir/src/flow/drive_selection.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/drive_selection.cpp.o.d"
  "/work/main/src/flow/main_menu.cpp" "CMakeFiles/volstamp_core.dir/src/flow/main_menu.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/main_menu.cpp.o.d"
  "/work/main/src/flow/program.cpp" "CMakeFiles/volstamp_core.dir/src/flow/program.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/program.cpp.o.d"
  "/work/main/src/flow/screens.cpp" "CMakeFiles/volstamp_core.dir/src/flow/screens.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/screens.cpp.o.d"
  "/work/main/src/flow/startup.cpp" "CMakeFiles/volstamp_core.dir/src/flow/startup.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/startup.cpp.o.d"
  "/work/main/src/flow/step_runner.cpp" "CMakeFiles/volstamp_core.dir/src/flow/step_runner.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/step_runner.cpp.o.d"
  "/work/main/src/inspect/disk_view.cpp" "CMakeFiles/volstamp_core.dir/src/inspect/disk_view.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/inspect/disk_view.cpp.o.d"
  "/work/main/src/labeling/label_engine.cpp" "CMakeFiles/volstamp_core.dir/src/labeling/label_engine.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/labeling/label_engine.cpp.o.d"
  "/work/main/src/labeling/number_entry.cpp" "CMakeFiles/volstamp_core.dir/src/labeling/number_entry.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/labeling/number_entry.cpp.o.d"
  "/work/main/src/labeling/retrieval.cpp" "CMakeFiles/volstamp_core.dir/src/labeling/retrieval.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/labeling/retrieval.cpp.o.d"
  "/work/main/src/labeling/stored_number_check.cpp" "CMakeFiles/volstamp_core.dir/src/labeling/stored_number_check.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/labeling/stored_number_check.cpp.o.d"
  "/work/main/src/platform/clock.cpp" "CMakeFiles/volstamp_core.dir/src/platform/clock.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/clock.cpp.o.d"
  "/work/main/src/platform/console.cpp" "CMakeFiles/volstamp_core.dir/src/platform/console.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/console.cpp.o.d"
  "/work/main/src/platform/error_trap.cpp" "CMakeFiles/volstamp_core.dir/src/platform/error_trap.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/error_trap.cpp.o.d"
  "/work/main/src/platform/signals.cpp" "CMakeFiles/volstamp_core.dir/src/platform/signals.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/signals.cpp.o.d"
  "/work/main/src/prompts/error_prompt.cpp" "CMakeFiles/volstamp_core.dir/src/prompts/error_prompt.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/prompts/error_prompt.cpp.o.d"
  "/work/main/src/prompts/terminate_dialog.cpp" "CMakeFiles/volstamp_core.dir/src/prompts/terminate_dialog.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/prompts/terminate_dialog.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
