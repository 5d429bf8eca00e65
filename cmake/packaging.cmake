# Installation and the Debian package: /usr/bin/vunda and its manual page.
# Windows users get the .exe from scripts/windows.sh instead.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS vunda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vunda.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vunda)
set(CPACK_PACKAGE_CONTACT "vunda maintainers <maintainers@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split and join record lines of fixed-column listings")
set(CPACK_PACKAGE_DESCRIPTION
    "vunda reshapes fixed-column text listings whose record lines start with
Q or R. In one pass it splits every wide record line into a narrow pair,
joins every matching narrow pair back into one wide line, and copies every
other line unchanged, into a named output file or in place. In-place
conversion is atomic: the input always holds its old or its new text.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
