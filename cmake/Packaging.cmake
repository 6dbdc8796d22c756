# The release packages, made by `cpack` in a build tree (scripts/package.sh
# makes both): in a native Linux build a .deb with the four programs, the
# udev rule, the desktop entries, the icons, the man pages and the bash
# completions; in the Windows cross build a zip with the four stripped .exe
# files, the README, the licence and the example list.
set(CPACK_PACKAGE_NAME quenlar)
set(CPACK_PACKAGE_VENDOR "The Quenlar developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Barcode price list loader and clock tool for a handheld barcode scanner")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quenlar-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/price-list.txt DESTINATION examples)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quenlar developers <maintainers@quenlar.invalid>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "Quenlar checks a tab-separated barcode price list, converts it into the\n"
         "scanner's flash database and loads it over USB HID; Tessaloom sets the\n"
         "scanner's clock. Both come as Qt dialogs and as command-line tools\n"
         "(quenlar-cli, tessaloom-cli), with a virtual scanner to try them on.")
  # The libraries the programs link (the Qt 6 runtime, libstdc++, libc) come
  # from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so
  # they are named here; recommended are a font with the dialogs' Chinese
  # texts and Qt's own translations (its buttons and file picker).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(QUENLAR_QT)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
  endif()
  # Debian keeps the licence as the package's copyright file.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/quenlar RENAME copyright)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/quenlar)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/price-list.txt DESTINATION share/doc/quenlar/examples)
endif()

include(CPack)
