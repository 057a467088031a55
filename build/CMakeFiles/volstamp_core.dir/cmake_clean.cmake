file(REMOVE_RECURSE
  "CMakeFiles/volstamp_core.dir/src/flow/step_runner.cpp.o"
  "CMakeFiles/volstamp_core.dir/src/flow/step_runner.cpp.o.d"
  "CMakeFiles/volstamp_core.dir/src/platform/clock.cpp.o"
  "CMakeFiles/volstamp_core.dir/src/platform/clock.cpp.o.d"
  "CMakeFiles/volstamp_core.dir/src/platform/console.cpp.o"
  "CMakeFiles/volstamp_core.dir/src/platform/console.cpp.o.d"
  "CMakeFiles/volstamp_core.dir/src/platform/error_trap.cpp.o"
  "CMakeFiles/volstamp_core.dir/src/platform/error_trap.cpp.o.d"
  "CMakeFiles/volstamp_core.dir/src/platform/signals.cpp.o"
  "CMakeFiles/volstamp_core.dir/src/platform/signals.cpp.o.d"
  "libvolstamp_core.a"
  "libvolstamp_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/volstamp_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
