# What an installation holds beside the two programs (installed by their own
# folders: bin/kelvix, bin/kelvix-cli, and the help collection):
#   share/kelvix/               the program folder of the installed program
#                               (help collection, window icons, templates)
#   share/applications/         the desktop entry
#   share/metainfo/             the AppStream description
#   share/mime/packages/        the file types of Kelvix and of the acquisition
#                               program, with magic from their headers
#   share/icons/hicolor/        the icon, scalable and 16 to 256 pixels
#   share/man/man1/             kelvix.1.gz, kelvix-cli.1.gz
# The installed program finds its program folder as ../share/kelvix from its
# own folder (AppFolders.cpp), so the layout must keep bin and share siblings.
# Also the .deb package (CPack, scripts/package.sh).

set(KELVIX_APP_ID com.kardal.Kelvix)
set(KELVIX_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(KELVIX_DATA_DEST ${CMAKE_INSTALL_DATADIR}/kelvix)
get_target_property(KELVIX_PROGRAM_DIR kelvix BINARY_DIR)
set(KELVIX_GENERATED ${PROJECT_BINARY_DIR}/packaging)

# Desktop entry, AppStream description, file types.
install(FILES ${KELVIX_PACKAGING}/${KELVIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${KELVIX_PACKAGING}/${KELVIX_APP_ID}.metainfo.xml.in ${KELVIX_GENERATED}/${KELVIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KELVIX_GENERATED}/${KELVIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KELVIX_PACKAGING}/kelvix-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kelvix.xml)

# Plot templates and default settings that the program copies into the
# user's data folder at its first start, when the program folder has them.
file(GLOB KELVIX_DEFAULT_FILES CONFIGURE_DEPENDS ${KELVIX_PACKAGING}/defaults/*.kps ${KELVIX_PACKAGING}/defaults/*.kpt
     ${KELVIX_PACKAGING}/defaults/*.kms)
if(KELVIX_DEFAULT_FILES)
  install(FILES ${KELVIX_DEFAULT_FILES} DESTINATION ${KELVIX_DATA_DEST})
endif()

# The icon: the SVG as drawn, PNGs rendered from it at build time. The
# windowed program takes its window icon from the PNGs in its program folder
# (next to it in the build tree, share/kelvix/icons when installed).
set(KELVIX_ICON_SVG ${KELVIX_PACKAGING}/icons/kelvix.svg)
set(KELVIX_ICON_SIZES 16 22 24 32 48 64 128 256)
install(FILES ${KELVIX_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(KELVIX_RSVG_CONVERT rsvg-convert)
if(KELVIX_RSVG_CONVERT)
  set(pngs "")
  foreach(size IN LISTS KELVIX_ICON_SIZES)
    set(png ${KELVIX_PROGRAM_DIR}/icons/kelvix-${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVIX_PROGRAM_DIR}/icons
      COMMAND ${KELVIX_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${KELVIX_ICON_SVG}
      DEPENDS ${KELVIX_ICON_SVG}
      VERBATIM)
    list(APPEND pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelvix.png)
  endforeach()
  install(FILES ${pngs} DESTINATION ${KELVIX_DATA_DEST}/icons)
  add_custom_target(kelvix_icons ALL DEPENDS ${pngs})
  add_dependencies(kelvix kelvix_icons)
else()
  message(STATUS "rsvg-convert not found: Kelvix is built and installed without its PNG icons")
endif()

# Man pages from the programs' own --help (and, for kelvix-cli, each
# command's --help), so that they cannot drift from the programs.
find_program(KELVIX_HELP2MAN help2man)
find_program(KELVIX_GZIP gzip)
if(KELVIX_HELP2MAN AND KELVIX_GZIP)
  set(man ${KELVIX_GENERATED}/man)
  add_custom_command(
    OUTPUT ${man}/kelvix-cli.h2m
    COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:kelvix-cli> -DOUT=${man}/kelvix-cli.h2m
            -DEXTRA=${KELVIX_PACKAGING}/man/kelvix-cli.h2m -P ${PROJECT_SOURCE_DIR}/cmake/KelvixCliManInclude.cmake
    DEPENDS kelvix-cli ${PROJECT_SOURCE_DIR}/cmake/KelvixCliManInclude.cmake ${KELVIX_PACKAGING}/man/kelvix-cli.h2m
    VERBATIM)
  set(pages "")
  foreach(program IN ITEMS kelvix kelvix-cli)
    if(program STREQUAL "kelvix")
      set(include ${KELVIX_PACKAGING}/man/kelvix.h2m)
      set(summary "analyse quartz-crystal-microbalance measurements with dissipation")
    else()
      set(include ${man}/kelvix-cli.h2m)
      set(summary "convert, inspect, compute and fit QCM-D measurements without windows")
    endif()
    add_custom_command(
      OUTPUT ${man}/${program}.1.gz
      COMMAND ${KELVIX_HELP2MAN} --no-info --section 1 --name ${summary} --include ${include}
              --version-string "${program} ${PROJECT_VERSION}"
              --output ${man}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND ${KELVIX_GZIP} -9nf ${man}/${program}.1
      DEPENDS ${program} ${include}
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND pages ${man}/${program}.1.gz)
  endforeach()
  add_custom_target(kelvix_man ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: Kelvix is built without its man pages")
endif()

# The .deb: shared-library dependencies found by dpkg-shlibdeps, plus what
# Qt loads at run time and no library link shows (the platform plugins, the
# SQLite driver the help engine opens its collection with).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvix)
set(CPACK_PACKAGE_VENDOR Kardal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analysis of quartz-crystal-microbalance measurements with dissipation")
set(CPACK_PACKAGE_DESCRIPTION "Kelvix opens QCM-D recordings, shows them as editable spreadsheets with
formulas and undo, plots any columns, fits viscoelastic, kinetic and
user-formula models row by row and computes Sauerbrey masses and Langmuir
affinities. kelvix-cli does the same from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kardal <kelvix@kardal.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils")
include(CPack)
