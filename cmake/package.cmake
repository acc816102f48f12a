# What `cmake --install` puts under the prefix, and the Debian package CPack
# makes of it (`cmake --build BUILD --target package`).
#
# The folders are fixed, not GNUInstallDirs': the program finds its layouts
# at ../share/vorentia/layouts from its own folder.
foreach(program vorentia vorentia-setup xbase_tool)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/layouts/ DESTINATION share/vorentia/layouts)
# The README links its docs as docs/NAME.md, so they keep that place beside it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/vorentia)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/vorentia/docs FILES_MATCHING PATTERN "*.md")

set(VORENTIA_PACKAGE_CONTACT "VORENTIA maintainers <maintainers@vorentia.invalid>"
    CACHE STRING "The maintainer the Debian package names")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorentia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VORENTIA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gatehouse deliveries over the xBase tables of a sales system")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "VORENTIA 2010 takes the invoices and orders of a distribution firm's sales system over"
    "as pending orders, records deliveries line by line, prints delivery vouchers and keeps"
    "the fleet's trips, the shipping schedule, requests, transfers, returns and a small"
    "inventory. Several workstations work on the same DBF/CDX/FPT tables in shared folders."
    "With vorentia-setup, which makes an installation, and the table tool vorentia-xbase.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link come from dpkg-shlibdeps; the fonts are what
# Qt draws every text with, the translations what makes Qt's own buttons Spanish.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-translations-l10n")
# lp hands the printouts of a print queue to CUPS.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
include(CPack)
