# make deb: the Debian package volstamp_<version>_<arch>.deb, made by CPack
# from the install rules, installed under /usr, its binaries stripped and
# its dependencies worked out from them by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME volstamp)
set(CPACK_PACKAGE_VERSION ${VOLSTAMP_VERSION})
set(CPACK_PACKAGE_VENDOR "The VOLSTAMP developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write sequentially numbered volume labels onto FAT floppy disks")
set(CPACK_PACKAGE_DESCRIPTION [[
VOLSTAMP is a full-screen program for an 80x25 terminal that writes
11-digit, zero-padded volume labels (00000000001, 00000000002, ...) onto
the FAT floppy disks or disk images in drive A or B, one disk at a time,
for cataloguing programs that need distinct, ordered labels. The number
to be applied next is kept in LASTVOL.NUM in the current directory.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOLSTAMP_MAINTAINER}")
# Where dosfstools and mtools are.
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Checked when the package is made: without dpkg-shlibdeps CPack would
# quietly leave the dependencies out.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb_tools.cmake)

# The package is made from what `make deb` builds (the program, its
# commands, the image maker and the manual page), not from every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)
