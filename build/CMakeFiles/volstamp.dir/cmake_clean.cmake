file(REMOVE_RECURSE
  "CMakeFiles/volstamp.dir/src/main.cpp.o"
  "CMakeFiles/volstamp.dir/src/main.cpp.o.d"
  "volstamp"
  "volstamp.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/volstamp.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
