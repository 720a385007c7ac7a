# The folders are layers (see Layout in README.md), and their include paths keep to the table:
# code names a header as "folder/Header.h", and each library target's include path holds its own
# folder alone, so a layer reaches only the headers of itself and of the targets it links.
#
# The include folder of a layer is a folder of the build tree, include/<folder>/, holding one
# link, <folder>, to the layer's source folder: the repository root, which holds every layer, is
# on no include path.
set(PALETTE_INCLUDE_STAGE "${PROJECT_BINARY_DIR}/include")

# layer_headers(<target>): the headers of the current source folder, as "<folder>/Header.h", for
# <target> and for what links it.
function(layer_headers target)
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
  set(stage "${PALETTE_INCLUDE_STAGE}/${folder}")
  file(MAKE_DIRECTORY "${stage}")
  # A link rather than a copy: a copy would go stale with every edit of a header.
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${stage}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${stage}>")
endfunction()
