# The hardening of released builds, each part only where the caller's own
# flags leave it out: fortified functions (unless the compiler or the
# flags define a level already), the strong stack protector, PIE and full
# RELRO.
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}")
check_cxx_source_compiles("
#ifndef _FORTIFY_SOURCE
#error none
#endif
int main() {}" vunda_fortify_set_by_caller)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT vunda_fortify_set_by_caller)
  add_compile_options(-D_FORTIFY_SOURCE=2)
endif()

if(NOT CMAKE_CXX_FLAGS MATCHES "-f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
endif()

# PIE for the executables and the static libraries linked into them; a
# module (the tests' fault shim) is built position-independent as a
# library must be.
set(vunda_not_module "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")
add_compile_options("$<${vunda_not_module}:-fPIE>")
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")

if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "relro")
  add_link_options(-Wl,-z,relro)
endif()
if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "z,(lazy|now)")
  add_link_options(-Wl,-z,now)
endif()
