# Delay-loaded system libraries for the 64-bit Windows programs.
#
# A program that imports a DLL has it mapped and initialised before main runs,
# whether the action asked for needs it or not: under wine, user32 alone costs
# more than the rest of a short run. A delay-import library resolves the same
# functions on their first call instead, through the loader helper of
# mingw-w64's runtime; nothing in the calling code changes.
#
# qv_delay_load_library(<var> <dll>) builds lib<dll>_delay.a from the toolchain's
# import library (every function it exports, so a new call needs no list kept
# here) and sets <var> to what a target links: the delay-import library for a
# target whose property QV_DELAY_LOAD is on, the ordinary import otherwise (and
# on 32-bit and native builds). Only programs opt in: a DLL must not load
# libraries while the loader lock is held.

function(qv_delay_load_library var dll)
  if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(${var} ${dll} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(compiler_dir ${CMAKE_C_COMPILER} DIRECTORY)
  string(REGEX REPLACE "-gcc(-posix)?$" "" prefix ${CMAKE_C_COMPILER})
  find_program(QV_DLLTOOL NAMES ${prefix}-dlltool x86_64-w64-mingw32-dlltool HINTS ${compiler_dir} REQUIRED)
  find_program(QV_NM NAMES ${prefix}-nm x86_64-w64-mingw32-nm HINTS ${compiler_dir} REQUIRED)
  find_library(QV_IMPORT_${dll} NAMES lib${dll}.a ${dll} REQUIRED)

  set(out_dir ${CMAKE_BINARY_DIR}/delay_load)
  set(def ${out_dir}/${dll}.def)
  set(lib ${out_dir}/lib${dll}_delay.a)
  file(MAKE_DIRECTORY ${out_dir})
  if(NOT EXISTS ${lib} OR ${QV_IMPORT_${dll}} IS_NEWER_THAN ${lib})
    execute_process(COMMAND ${QV_NM} ${QV_IMPORT_${dll}} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(failed)
      message(FATAL_ERROR "${QV_NM} could not list ${QV_IMPORT_${dll}}")
    endif()
    string(REGEX MATCHALL " I __imp_[A-Za-z0-9_]+" imports "${symbols}")
    list(REMOVE_DUPLICATES imports)
    list(TRANSFORM imports REPLACE " I __imp_" "  ")
    string(TOUPPER ${dll} upper)
    list(JOIN imports "\n" exports)
    file(WRITE ${def} "LIBRARY ${upper}.dll\nEXPORTS\n${exports}\n")
    execute_process(COMMAND ${QV_DLLTOOL} --input-def ${def} --dllname ${upper}.dll --output-delaylib ${lib}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${QV_DLLTOOL} could not make the delay-import library of ${dll}")
    endif()
  endif()
  set(${var} "$<IF:$<BOOL:$<TARGET_PROPERTY:QV_DELAY_LOAD>>,${lib},${dll}>" PARENT_SCOPE)
endfunction()
