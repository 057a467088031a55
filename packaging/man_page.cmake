# cmake -DIN=doc/volstamp.1 -DOUT=build/volstamp.1 -DVERSION_FILE=... -P man_page.cmake
# The manual page with the version and date of this build in its .TH line,
# and beside it the page gzipped as Debian ships it (OUT.gz).
file(STRINGS ${VERSION_FILE} lines)
list(GET lines 0 version)
list(GET lines 1 date)
file(READ ${IN} page)
string(REGEX REPLACE "^\\.TH VOLSTAMP 1 [^\n]*" ".TH VOLSTAMP 1 ${date} \"volstamp ${version}\" \"User Commands\""
  page "${page}")
file(WRITE ${OUT} "${page}")
execute_process(COMMAND gzip -9n -c ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT}: ${status}")
endif()
