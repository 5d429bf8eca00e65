# Run by cpack before it builds the package: without dpkg-shlibdeps (from
# dpkg-dev) the package would name no dependencies, and without file
# CPack cannot tell which files to strip. Either is a failure, said as
# what to install.
foreach(tool IN ITEMS dpkg-shlibdeps file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR
      "cpack: ${tool} is missing; install dpkg-dev and file "
      "(scripts/prerequisites.sh deb) and run cpack again")
  endif()
endforeach()
