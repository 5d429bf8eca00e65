# The version lives in project() alone. Every text that names it (the
# README's file names, the manual page's footer, the changelog's newest
# entry, the Windows README and manual, the developers' guide) is checked
# against it here, so that a release cannot name two versions: the
# configure fails and says which file differs.
set(vunda_version_texts
  README.md HACKING.md doc/README-windows.txt doc/vunda-windows.txt
  doc/vunda.1)
foreach(text IN LISTS vunda_version_texts)
  file(READ ${CMAKE_SOURCE_DIR}/${text} content)
  string(REGEX MATCHALL "vunda[-_ ][0-9]+\\.[0-9]+\\.[0-9]+" named "${content}")
  foreach(name IN LISTS named)
    string(REGEX REPLACE "^vunda[-_ ]" "" version "${name}")
    if(NOT version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR
        "${text} names ${name}; the version is ${PROJECT_VERSION}")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/${text})
endforeach()
# The changelog's older entries name older versions; its first line is the
# release being built.
file(STRINGS ${CMAKE_SOURCE_DIR}/doc/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^vunda \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR
    "doc/changelog begins with '${newest}'; the version is ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/doc/changelog)
