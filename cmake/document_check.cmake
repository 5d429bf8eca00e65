# The texts that users read name the version and the record layout, which
# live in one place each: the version in project(), the layout in the
# table of src/reshape/record_layout.h. Every text that names them is
# checked against them here, so that no release says two things: the
# configure fails and names every file that differs, and how.
#
# Included by the configure; also run as a script on a copy of the tree,
# by the test that breaks each text in turn:
#   cmake -DVUNDA_DOCUMENTS_DIR=DIR -DVUNDA_VERSION=X.Y.Z \
#     -P cmake/document_check.cmake
if(NOT DEFINED VUNDA_DOCUMENTS_DIR)
  set(VUNDA_DOCUMENTS_DIR ${CMAKE_SOURCE_DIR})
endif()
if(NOT DEFINED VUNDA_VERSION)
  set(VUNDA_VERSION ${PROJECT_VERSION})
endif()

# `text`'s content, its runs of white space made single spaces, so that a
# phrase is found whatever its line breaks and a table whatever its tabs.
function(read_text text out)
  file(READ ${VUNDA_DOCUMENTS_DIR}/${text} content)
  string(REGEX REPLACE "[ \t\r\n]+" " " content "${content}")
  set(${out} "${content}" PARENT_SCOPE)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${VUNDA_DOCUMENTS_DIR}/${text})
  endif()
endfunction()

# Notes how a text differs, to be told with every other at the end.
function(disagree what)
  set_property(GLOBAL APPEND PROPERTY vunda_disagreements "${what}")
endfunction()

# Notes every phrase after `text` that it does not say.
function(require_phrases text)
  read_text(${text} content)
  foreach(phrase IN LISTS ARGN)
    string(FIND "${content}" "${phrase}" at)
    if(at EQUAL -1)
      disagree("${text} does not say \"${phrase}\", which the record "
               "layout (src/reshape/record_layout.h) makes it")
    endif()
  endforeach()
endfunction()

# The version: every name of it in these texts, and the changelog's newest
# entry (its older ones name older versions).
foreach(text README.md HACKING.md doc/README-windows.txt
        doc/vunda-windows.txt doc/vunda.1)
  read_text(${text} content)
  string(REGEX MATCHALL "vunda[-_ ][0-9]+\\.[0-9]+\\.[0-9]+" named
         "${content}")
  foreach(name IN LISTS named)
    string(REGEX REPLACE "^vunda[-_ ]" "" version "${name}")
    if(NOT version STREQUAL VUNDA_VERSION)
      disagree("${text} names ${name}; the version is ${VUNDA_VERSION}")
    endif()
  endforeach()
endforeach()
file(STRINGS ${VUNDA_DOCUMENTS_DIR}/doc/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^vunda \\(${VUNDA_VERSION}\\) ")
  disagree("doc/changelog begins with '${newest}'; the version is "
           "${VUNDA_VERSION}")
endif()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${VUNDA_DOCUMENTS_DIR}/doc/changelog)
endif()

# The layout, as its table gives it.
file(READ ${VUNDA_DOCUMENTS_DIR}/src/reshape/record_layout.h table)
foreach(entry key_width field_width fields narrow_wide_boundary)
  if(NOT table MATCHES "\\.${entry} = ([0-9]+)")
    message(FATAL_ERROR "src/reshape/record_layout.h gives no ${entry}")
  endif()
  set(${entry} ${CMAKE_MATCH_1})
endforeach()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${VUNDA_DOCUMENTS_DIR}/src/reshape/record_layout.h)
endif()
math(EXPR key_last "1 + ${key_width}")
math(EXPR first_field "${key_last} + 1")
math(EXPR last_field "${key_last} + ${fields} * ${field_width}")
math(EXPR tail_first "${last_field} + 1")
math(EXPR longest_narrow "${narrow_wide_boundary} - 1")
math(EXPR shortest_wide "${narrow_wide_boundary} + 1")
set(number_words one two three four five six seven eight)
math(EXPR word "${fields} - 1")
list(GET number_words ${word} fields_word)

# Each text's column table: a row a field, with `dash` between the
# columns, as the text writes it.
function(layout_rows dash out)
  set(rows "1 1 letter" "2${dash}${key_last} ${key_width} key")
  foreach(field RANGE 1 ${fields})
    math(EXPR first "${key_last} + 1 + (${field} - 1) * ${field_width}")
    math(EXPR last "${first} + ${field_width} - 1")
    list(APPEND rows "${first}${dash}${last} ${field_width} field ${field}")
  endforeach()
  list(APPEND rows "${tail_first}${dash} any tail")
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# Every length a text gives a line class, wherever it gives it.
function(check_class_lengths text)
  read_text(${text} content)
  foreach(form "([0-9]+) bytes or (more|longer)=${shortest_wide}"
          "([0-9]+) bytes or shorter=${longest_narrow}"
          "(under|exactly) ([0-9]+) bytes=${narrow_wide_boundary}")
    string(REGEX REPLACE "=[0-9]+$" "" pattern "${form}")
    string(REGEX REPLACE "^.*=" "" right "${form}")
    string(REGEX MATCHALL "${pattern}" said "${content}")
    foreach(phrase IN LISTS said)
      string(REGEX MATCH "[0-9]+" length "${phrase}")
      if(NOT length EQUAL right)
        disagree("${text} says \"${phrase}\"; the record layout "
                 "(src/reshape/record_layout.h) makes it ${right}")
      endif()
    endforeach()
  endforeach()
endfunction()

foreach(text README.md HACKING.md doc/README-windows.txt doc/vunda.1
        doc/vunda-windows.txt)
  check_class_lengths(${text})
endforeach()
foreach(text README.md doc/README-windows.txt)
  set(dash "-")
  if(text STREQUAL "README.md")
    set(dash "–")
  endif()
  require_phrases(${text}
    "a ${key_width}-byte key in columns 2${dash}${key_last}"
    "${fields_word} ${field_width}-byte fields in columns ${first_field}${dash}${last_field}"
    "${shortest_wide} bytes or more"
    "under ${narrow_wide_boundary} bytes")
endforeach()
foreach(text doc/vunda.1 doc/vunda-windows.txt)
  set(dash "-")
  if(text STREQUAL "doc/vunda.1")
    set(dash "\\(en")
  endif()
  layout_rows("${dash}" rows)
  require_phrases(${text} ${rows}
    "${shortest_wide} bytes or longer"
    "${longest_narrow} bytes or shorter"
    "exactly ${narrow_wide_boundary} bytes")
endforeach()

get_property(disagreements GLOBAL PROPERTY vunda_disagreements)
if(disagreements)
  list(JOIN disagreements "\n" told)
  message(FATAL_ERROR "${told}")
endif()
