# The Debian packages, one per component, made by CPack (scripts/package).
# Library dependencies come from dpkg-shlibdeps; the packages of this project
# depend on each other by exact version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "KORVEL")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${packaged_components})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps reads this project's own libraries from the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/korvel ${PROJECT_BINARY_DIR}/jsonmap)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# A package's own control files (maintainer scripts, triggers) from
# debian/FOLDER/.
macro(korvel_control_files component folder)
    set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${ARGN})
    list(TRANSFORM CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/debian/${folder}/)
endmacro()

foreach(component IN LISTS packaged_components)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${KORVEL_PACKAGE_${component}})
endforeach()

set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "library that manages fleets of TALVO network display receivers
KORVEL holds all knowledge of TALVO network display receivers (the boxes in
meeting rooms that show what laptops and phones cast to them) behind a flat
C interface: multicast discovery, an HTTP and TCP client per receiver,
registries, groups, operator accounts, JSON store files, background state
refresh and a batch engine.
.
This package holds the shared library and its JSON mapping component.")
# ldconfig runs through the dpkg trigger, not from maintainer scripts.
korvel_control_files(LIBRARY library triggers postinst postrm)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the KORVEL receiver fleet library
KORVEL holds all knowledge of TALVO network display receivers behind a flat
C interface of ZR_QM_* functions.
.
This package holds what a program that calls the library needs: the header
korvel.h, the link name, the pkg-config file korvel.pc and the CMake package
(find_package(korvel) gives the target korvel::korvel).")

set(CPACK_DEBIAN_CONTROLLER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_CONTROLLER_DEPENDS library)
set(CPACK_DEBIAN_CONTROLLER_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_CONTROLLER_DESCRIPTION "desktop program that manages fleets of TALVO display receivers
TALVO controller is the operator's desktop program for TALVO network display
receivers: find them on the LAN, group them, watch their state, configure
them one by one, and run reboots, resets, password changes, screen images and
firmware updates over many at once. Its user interface is in Chinese.
.
Started from the desktop menu, it works in the operator's data folder
(~/.local/share/talvo-controller), where the library keeps its store files.")

set(CPACK_DEBIAN_CLI_PACKAGE_SECTION net)
set(CPACK_COMPONENT_CLI_DEPENDS library)
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line tool that manages fleets of TALVO display receivers
talvoctl is a command-line front end of the KORVEL library for scripted fleet
work and machines without a desktop: search and adopt receivers, list them
with their live states, groups, settings, host mode, reboots, resets,
passwords, screen images, firmware updates and operator accounts, with
tables or JSON output. It shares the library's store files in the current
folder with the desktop program.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVICE_DEPENDS library)
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVICE_DESCRIPTION "fleet service that watches TALVO display receivers
talvod keeps watching a fleet of TALVO network display receivers when no
window is open: it refreshes their states, keeps a history of events and
availability, and offers an HTTP API and Prometheus metrics.
.
It runs as the system user talvod with its data in /var/lib/talvod; the
service is not started until the administrator enables it.")
korvel_control_files(SERVICE service postinst prerm postrm)

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SUGGESTS iproute2)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION "simulated fleet of TALVO display receivers, for tests
talvo-receiver-sim serves a whole fleet of simulated TALVO receivers from one
process, each on its own 127.x.y.z address with its web service, reboot
command and discovery answers, for tests, benchmarks and demonstrations of
the KORVEL library and its front ends. It runs only inside a private network
namespace that holds nothing but the loopback interface.")

include(CPack)
