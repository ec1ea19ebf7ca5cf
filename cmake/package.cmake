# The Debian package: `cpack` in the build folder makes VANTOREL_DEB_FILE there (scripts/package.sh).
# The programs keep their translations and dashboard beside them, as in the build's bin/.
set(VANTOREL_INSTALL_DIR lib/vantorel)
# What the package holds, built by scripts/package.sh and before the package test; cpack packs
# what is built, without building the tests too.
add_custom_target(packaged_programs)
add_dependencies(packaged_programs Vantorel Pontaray)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Vantorel developers")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Live RTMP streams as NDI sources
Vantorel takes live RTMP streams from encoders and streaming applications
and turns each publisher into an NDI source on the local network, with its
audio in sync. Its companion program, Pontaray, makes the server reachable
from the internet through a public relay.
It runs as a desktop program, or headless as the vantorel service, which
is installed but not enabled: systemctl enable --now vantorel.
Install the NDI runtime from its maker as well: without it nothing is sent
to the network.")

# Library packages from what the programs link; SVG support is loaded as a plug-in, and the
# NDI runtime, loaded at run time too, needs Avahi's client.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt5svg5)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libavahi-client3)

set(debian_dir ${PROJECT_SOURCE_DIR}/server/resources/linux/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/conffiles ${debian_dir}/postinst ${debian_dir}/prerm
  ${debian_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(VANTOREL_DEB_FILE ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_FILE_NAME ${VANTOREL_DEB_FILE})
include(CPack)
