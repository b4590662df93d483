# One generated header holds the project's version for every program
# (--version); programs link korvel_version to include it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvel_version.h.in
               ${PROJECT_BINARY_DIR}/generated/korvel_version.h @ONLY)
add_library(korvel_version INTERFACE)
target_include_directories(korvel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
