
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/flow/step_runner.cpp" "CMakeFiles/volstamp_core.dir/src/flow/step_runner.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/flow/step_runner.cpp.o.d"
  "/work/main/src/platform/clock.cpp" "CMakeFiles/volstamp_core.dir/src/platform/clock.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/clock.cpp.o.d"
  "/work/main/src/platform/console.cpp" "CMakeFiles/volstamp_core.dir/src/platform/console.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/console.cpp.o.d"
  "/work/main/src/platform/error_trap.cpp" "CMakeFiles/volstamp_core.dir/src/platform/error_trap.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/error_trap.cpp.o.d"
  "/work/main/src/platform/signals.cpp" "CMakeFiles/volstamp_core.dir/src/platform/signals.cpp.o" "gcc" "CMakeFiles/volstamp_core.dir/src/platform/signals.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
