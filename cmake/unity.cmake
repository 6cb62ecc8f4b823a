# Unity builds: a target's sources compiled a few at a time in one translation
# unit each, so the headers they share are read and their inline functions
# generated once per batch instead of once per file.
#
# kavra_unity(target size sources...) puts the files of each folder, in name
# order, `size` to a batch. A file added to a folder moves only that folder's
# batches. Files in one batch share their file-scope names: helpers in an
# anonymous namespace or declared static need names of their own within the
# folder (a clash is a compile error, never a silent change, except for an
# overload that a neighbour's call would pick: name such helpers apart too).
# A file that cannot share a batch sets SKIP_UNITY_BUILD_INCLUSION; files with
# compile definitions of their own are compiled alone.
#
# The batch files name their sources relative to the source folder (found
# through its include path), not by absolute path as CMake's own unity build
# does: a batch file and its __FILE__ names are then the same in every clone,
# so a build in a fresh clone hits what another clone left in ccache.
option(KAVRA_UNITY "Compile the game, the platform layer and the tests in unity batches" ON)

function(kavra_unity target size)
  if(NOT KAVRA_UNITY)
    return()
  endif()
  # GCC warns of a test fixture in an anonymous namespace once its file is
  # included into a batch; it is not a fault there.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(sources ${ARGN})
  list(SORT sources)
  set(batches "")
  foreach(src ${sources})
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(defs OR skip)
      continue()
    endif()
    file(RELATIVE_PATH rel ${KAVRA_ROOT} ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR n "${count_${key}} / ${size}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set(batch ${key}_${n})
    if(NOT DEFINED text_${batch})
      set(text_${batch} "// Made by cmake/unity.cmake: one batch of ${target}.\n")
      list(APPEND batches ${batch})
    endif()
    string(APPEND text_${batch} "#include \"${rel}\"\n")
    set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  foreach(batch ${batches})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}/${batch}.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT "${text_${batch}}" @ONLY)
    target_sources(${target} PRIVATE ${out})
  endforeach()
endfunction()
