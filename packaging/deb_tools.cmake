# Read by cpack before it makes a package: the Debian package needs
# dpkg-shlibdeps (for its dependencies) and file (to find the binaries).
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool_and_package "dpkg-shlibdeps;dpkg-dev" "file;file")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(VOLSTAMP_FOUND_${package} ${tool})
    if(NOT VOLSTAMP_FOUND_${package})
      message(FATAL_ERROR "The Debian package needs ${tool}, which is not installed: apt-get install ${package}")
    endif()
  endforeach()
endif()
