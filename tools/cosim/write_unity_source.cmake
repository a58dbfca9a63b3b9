# Writes DIR/PREFIX__all.cpp, one source that includes every C++ file the verilator
# compiler generated in DIR (its classes and support code; the runtime comes from the
# project's verilated_runtime library). The file list depends on the RTL, so it is read
# after each verilation rather than fixed when the build is configured.
#
#   cmake -DDIR=<Mdir> -DPREFIX=<prefix> -P write_unity_source.cmake
if(NOT DIR OR NOT PREFIX)
  message(FATAL_ERROR "write_unity_source.cmake needs -DDIR=... and -DPREFIX=...")
endif()
file(GLOB generated RELATIVE "${DIR}" "${DIR}/${PREFIX}*.cpp")
list(REMOVE_ITEM generated "${PREFIX}__all.cpp")
list(SORT generated)
if(NOT generated)
  message(FATAL_ERROR "no generated sources ${PREFIX}*.cpp in ${DIR}")
endif()
set(text "// Every source the verilator compiler generated for ${PREFIX}, compiled as one unit.\n")
foreach(source IN LISTS generated)
  string(APPEND text "#include \"${source}\"\n")
endforeach()
file(WRITE "${DIR}/${PREFIX}__all.cpp" "${text}")
