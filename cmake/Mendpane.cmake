# Build helpers shared by every folder: editions, IDL compilation, tests under Wine.

# The host versions the library is built for, and the file-name suffix of each edition.
set(MENDPANE_EDITIONS 11 10 8)
function(mendpane_suffix edition out)
  if(edition STREQUAL "11")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "${edition}" PARENT_SCOPE)
  endif()
endfunction()

find_program(WIDL_EXECUTABLE NAMES widl widl-stable REQUIRED)
set(WIDL_SYSTEM_INCLUDE /usr/include/wine/wine/windows CACHE PATH "Folder of the system IDL files")

# mendpane_widl(<idl> <outdir> <basename> [DEFINES d1 d2...] [INCLUDES dir...])
# Produces <outdir>/<basename>.h, <basename>_i.c and (unless NOTLB) <basename>.tlb.
function(mendpane_widl idl outdir base)
  cmake_parse_arguments(W "NOTLB" "" "DEFINES;INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(idl_abs ${idl} ABSOLUTE)
  get_filename_component(idl_dir ${idl_abs} DIRECTORY)
  set(args --win64 -I${WIDL_SYSTEM_INCLUDE} -I${idl_dir})
  foreach(d ${W_DEFINES})
    list(APPEND args -D${d})
  endforeach()
  foreach(i ${W_INCLUDES})
    list(APPEND args -I${i})
  endforeach()
  file(MAKE_DIRECTORY ${outdir})
  set(outputs ${outdir}/${base}.h ${outdir}/${base}_i.c)
  set(tlb_args "")
  if(NOT W_NOTLB)
    list(APPEND outputs ${outdir}/${base}.tlb)
    set(tlb_args -t -T ${outdir}/${base}.tlb)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${WIDL_EXECUTABLE} ${args} -h -H ${outdir}/${base}.h -u -U ${outdir}/${base}_i.c
            ${tlb_args} ${idl_abs}
    DEPENDS ${idl_abs} ${W_DEPENDS}
    COMMENT "widl ${base}"
    VERBATIM)
endfunction()

# Tests run under Wine, one prefix per build folder and edition ("host" for tests that need no edition).
set(MENDPANE_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
set(MENDPANE_WINE_PREFIX ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh)
set_property(GLOBAL PROPERTY MENDPANE_PREFIX_EDITIONS "")

# mendpane_wine_test(<name> <exe-target> <edition|host> [TIMEOUT s] [ARGS ...] [SERIAL])
function(mendpane_wine_test name target edition)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
           COMMAND ${MENDPANE_WINE_RUN} ${CMAKE_BINARY_DIR}/wine/${edition} $<TARGET_FILE:${target}> ${T_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} FIXTURES_REQUIRED wineprefix_${edition}
                       RESOURCE_LOCK "$<IF:$<BOOL:${T_SERIAL}>,wineprefix_${edition},>")
  set_property(GLOBAL APPEND PROPERTY MENDPANE_PREFIX_EDITIONS ${edition})
endfunction()

# DLLs the prefixes register besides the edition's own library (the host stand-ins).
set_property(GLOBAL PROPERTY MENDPANE_HOST_DLLS "")
function(mendpane_register_host_dll target)
  set_property(GLOBAL APPEND PROPERTY MENDPANE_HOST_DLLS ${target})
endfunction()

function(mendpane_add_prefix_fixtures)
  get_property(editions GLOBAL PROPERTY MENDPANE_PREFIX_EDITIONS)
  get_property(hosts GLOBAL PROPERTY MENDPANE_HOST_DLLS)
  list(REMOVE_DUPLICATES editions)
  set(host_files "")
  foreach(h ${hosts})
    list(APPEND host_files $<TARGET_FILE_NAME:${h}>)
  endforeach()
  foreach(ed ${editions})
    set(dlls ${host_files})
    if(NOT ed STREQUAL "host")
      mendpane_suffix(${ed} sfx)
      list(PREPEND dlls Mendpane${sfx}.dll)
    endif()
    add_test(NAME prefix_${ed}
             COMMAND ${MENDPANE_WINE_PREFIX} ${CMAKE_BINARY_DIR}/wine/${ed} ${CMAKE_BINARY_DIR}/bin ${dlls})
    set_tests_properties(prefix_${ed} PROPERTIES FIXTURES_SETUP wineprefix_${ed} TIMEOUT 240)
    add_test(NAME prefix_${ed}_release
             COMMAND ${MENDPANE_WINE_PREFIX} --unregister ${CMAKE_BINARY_DIR}/wine/${ed} ${CMAKE_BINARY_DIR}/bin ${dlls})
    set_tests_properties(prefix_${ed}_release PROPERTIES FIXTURES_CLEANUP wineprefix_${ed} TIMEOUT 120)
  endforeach()
endfunction()

# mendpane_wine_script_test(<name> <script> <edition|host> [TIMEOUT s] [ARGS ...] [SERIAL]): runs a script
# with Wine's own cscript in the edition's prefix, from the output folder (bare DLL names resolve there).
# The script is copied beside the DLLs. Wine's cscript ends with 0 after an unhandled script error, so
# such a test should also set PASS_REGULAR_EXPRESSION to a line the script prints only when it succeeded.
function(mendpane_wine_script_test name script edition)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  get_filename_component(file ${script} NAME)
  configure_file(${script} ${CMAKE_BINARY_DIR}/bin/${file} COPYONLY)
  string(JOIN " " args ${T_ARGS})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine/${edition}
                   bash -c ". '${CMAKE_SOURCE_DIR}/scripts/wine-env.sh' && exec \"$WINE\" cscript //nologo ${file} ${args}"
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} FIXTURES_REQUIRED wineprefix_${edition}
                       RESOURCE_LOCK "$<IF:$<BOOL:${T_SERIAL}>,wineprefix_${edition},>")
  set_property(GLOBAL APPEND PROPERTY MENDPANE_PREFIX_EDITIONS ${edition})
endfunction()

# mendpane_split_debug_info(<target>): what is installed and registered carries no debug information. After
# each link the debug sections and the symbol table move into <file>.debug beside the DLL, which keeps a link
# to it for debuggers.
find_program(MENDPANE_OBJCOPY NAMES ${CMAKE_OBJCOPY} x86_64-w64-mingw32-objcopy objcopy REQUIRED)
function(mendpane_split_debug_info target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${MENDPANE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${MENDPANE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
