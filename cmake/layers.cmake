# The layers of the house, each a library (src/CMakeLists.txt) whose include path holds only
# its own headers and, through what it links, those of the layers below it. The headers are
# named from src/ ("lib/base/text.h", "platform/system/files.h"); each library gets a folder of
# links to just its own parts of src/, so that a file including a header of a layer above
# its own, or beside it, does not compile.

# zanthor_layer(TARGET PATH...): TARGET's headers are the files and folders PATH (relative to
# src/). Its sources include them, and so do the layers that link TARGET.
function(zanthor_layer target)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})  # links only: the sources they point at stay
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${path})
      message(FATAL_ERROR "zanthor_layer(${target}): src/${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PRIVATE zanthor_warnings)
  if(ZANTHOR_DEB)
    # The headers' paths in the program's debugging information are those of the sources.
    target_compile_options(${target} PUBLIC -ffile-prefix-map=${root}=./src)
  endif()
endfunction()
