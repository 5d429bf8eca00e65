# Installation and the Debian package: /usr/bin/vunda and its manual page.
# Windows users get the .exe from scripts/windows.sh instead.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS vunda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vunda.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/doc/vunda.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vunda)

# The package's copyright file in Debian's machine-readable form, with the
# licence text of LICENSE, and its changelog, compressed as Debian's are.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vunda)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_terms
       "${license_text}")
string(REGEX REPLACE "\n+$" "" license_terms "${license_terms}")
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REGEX REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vunda

Files: *
Copyright: 2026 the vunda authors
License: Expat
 ${license_terms}
")
add_custom_command(
  OUTPUT changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/doc/changelog > changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright
              ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})

# The package strips the binary it ships, down to what lintian expects;
# a developer's build keeps its symbols.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
      \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vunda)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vunda)
# The project has no mailing list; the address says so rather than
# pretending to reach anyone.
set(CPACK_PACKAGE_CONTACT "the vunda authors <vunda@vunda.invalid>")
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
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_prerequisites.cmake)
set(CPACK_STRIP_FILES ON)
include(CPack)
