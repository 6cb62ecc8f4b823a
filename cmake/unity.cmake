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
# A file that cannot share a batch sets SKIP_UNITY_BUILD_INCLUSION.
option(KAVRA_UNITY "Compile the game, the platform layer and the tests in unity batches" ON)

function(kavra_unity target size)
  if(NOT KAVRA_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC warns of a test fixture in an anonymous namespace once its file is
  # included into a batch; it is not a fault there.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(sources ${ARGN})
  list(SORT sources)
  foreach(src ${sources})
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH rel ${KAVRA_ROOT} ${dir})
    string(MAKE_C_IDENTIFIER "${target}_${rel}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${size}")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${key}_${batch})
    math(EXPR count_${key} "${count_${key}} + 1")
  endforeach()
endfunction()
