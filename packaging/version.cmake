# The version the program, the package and the manual page carry, and the
# date of the manual page and the changelog. A release is the project's
# version; a build from a git checkout gets one that grows with every
# commit, 1.0.0+git20261226.073501.4e48dcf (the commit's UTC time and
# hash), unless the commit is tagged v1.0.0. A tree without git keeps the
# release version, dated VOLSTAMP_RELEASE_DATE (or SOURCE_DATE_EPOCH).
set(VOLSTAMP_RELEASE_DATE 2026-12-26)
set(VOLSTAMP_VERSION ${PROJECT_VERSION})
set(VOLSTAMP_DATE ${VOLSTAMP_RELEASE_DATE})
set(VOLSTAMP_GIT_CHECKOUT OFF)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP VOLSTAMP_DATE "%Y-%m-%d" UTC)
endif()

find_program(VOLSTAMP_GIT git)
if(VOLSTAMP_GIT)
  execute_process(COMMAND ${VOLSTAMP_GIT} -C ${CMAKE_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  # Only this tree's own history: a tree unpacked inside another checkout
  # is not that checkout.
  if(status EQUAL 0 AND top)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${CMAKE_SOURCE_DIR}" source)
    if(top STREQUAL source)
      set(VOLSTAMP_GIT_CHECKOUT ON)
    endif()
  endif()
endif()

if(VOLSTAMP_GIT_CHECKOUT)
  set(git ${CMAKE_COMMAND} -E env TZ=UTC ${VOLSTAMP_GIT} -C ${CMAKE_SOURCE_DIR})
  execute_process(COMMAND ${git} log -1 --format=%cd|%h --date=format-local:%Y%m%d.%H%M%S
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  execute_process(COMMAND ${git} describe --tags --exact-match --match v${PROJECT_VERSION}
    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE tagged)
  if(status EQUAL 0 AND head MATCHES "^(([0-9][0-9][0-9][0-9])([0-9][0-9])([0-9][0-9])\\.[0-9]+)\\|([0-9a-f]+)$")
    set(VOLSTAMP_DATE ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4})
    if(NOT tagged EQUAL 0)
      set(VOLSTAMP_VERSION ${PROJECT_VERSION}+git${CMAKE_MATCH_1}.${CMAKE_MATCH_5})
    endif()
  endif()
  # A new commit, checkout or rebase moves HEAD: configure again.
  execute_process(COMMAND ${VOLSTAMP_GIT} -C ${CMAKE_SOURCE_DIR} rev-parse --path-format=absolute
    --git-path logs/HEAD --git-path HEAD
    OUTPUT_VARIABLE heads OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" heads "${heads}")
  foreach(file ${heads})
    if(EXISTS ${file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
  endforeach()
endif()
message(STATUS "volstamp version ${VOLSTAMP_VERSION} (${VOLSTAMP_DATE})")
