# The release packages, made by `cpack` in a build tree (scripts/package.sh
# makes both): in a native Linux build a .deb with the four programs, the
# udev rule, the desktop entries, the icons, the man pages and the bash
# completions; in the Windows cross build a zip with the four stripped .exe
# files, the README, the licence, the release notes and the example list.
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
  # Text files as Notepad shows them: CR LF line ends, a .txt name. NEWS is
  # the release notes.
  foreach(pair "README.md README.txt" "LICENSE LICENSE.txt" "NEWS NEWS.txt")
    separate_arguments(pair)
    list(GET pair 0 source)
    list(GET pair 1 name)
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/zip/${name} "${text}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    install(FILES ${PROJECT_BINARY_DIR}/zip/${name} DESTINATION .)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/examples/price-list.txt DESTINATION examples)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUENLAR_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUENLAR_HOMEPAGE})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "Quenlar checks a tab-separated barcode price list, converts it into the\n"
         "scanner's flash database and loads it over USB HID; Tessaloom sets the\n"
         "scanner's clock. Both come as Qt dialogs and as command-line tools\n"
         "(quenlar-cli, tessaloom-cli), with a virtual scanner to try them on.")
  # The libraries the programs link (the Qt 6 runtime, libstdc++, libc) come
  # from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so
  # they are named here, and so is a font with the dialogs' Chinese texts:
  # without one every label is boxes. Qt's own translations (its buttons and
  # file picker) are recommended.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${QUENLAR_DEB_SCRIPTS})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  if(QUENLAR_QT)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
  endif()
  # The changelog, the copyright file and the README: packaging/linux.
  # strip leaves the compilers' notes (.comment) in the programs; they tell a
  # user nothing.
  install(CODE "
    file(GLOB programs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/*\")
    foreach(program IN LISTS programs)
      execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment \${program} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy --remove-section=.comment \${program} failed\")
      endif()
    endforeach()")
  install(FILES ${PROJECT_SOURCE_DIR}/examples/price-list.txt DESTINATION share/doc/quenlar/examples)
endif()

include(CPack)
