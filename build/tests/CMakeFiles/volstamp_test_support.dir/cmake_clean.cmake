file(REMOVE_RECURSE
  "CMakeFiles/volstamp_test_support.dir/support/placeholder.cpp.o"
  "CMakeFiles/volstamp_test_support.dir/support/placeholder.cpp.o.d"
  "libvolstamp_test_support.a"
  "libvolstamp_test_support.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/volstamp_test_support.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
