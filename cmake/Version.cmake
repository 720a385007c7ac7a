# "version/Version.h", with the version of project(), for the targets that link project_version:
# the programs' --version, the window's About box and their tests. The package takes
# PROJECT_VERSION too (packaging/), so the version is written in project() alone.
configure_file("${CMAKE_CURRENT_LIST_DIR}/Version.h.in"
  "${PALETTE_INCLUDE_STAGE}/version/version/Version.h" @ONLY)
add_library(project_version INTERFACE)
target_include_directories(project_version INTERFACE
  "$<BUILD_INTERFACE:${PALETTE_INCLUDE_STAGE}/version>")
