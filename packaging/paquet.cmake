# The Debian package lumivane-led-badge, made by CPack (the `paquet` presets): the two
# programs, their catalogues (po/), the desktop entry and the AppStream metadata with their
# translations merged in (po/), the icons drawn by the icon generator, the manual pages in
# French and English, the udev rule, the copyright file and the changelog; then the checks
# of the package, run by `ctest --preset paquet`.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(PAQUET_NOM lumivane-led-badge)
set(PAQUET_IDENTIFIANT com.lumivane.ledbadge)
set(PAQUET_SOURCES ${PROJECT_SOURCE_DIR}/packaging)
set(PAQUET_GENERES ${CMAKE_CURRENT_BINARY_DIR}/paquet-fichiers)
set(PAQUET_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PAQUET_NOM})

# The hicolor theme's usual sizes, each drawn at its size rather than scaled.
set(PAQUET_TAILLES_ICONE 16 22 24 32 48 64 128 256 512)
set(paquet_generes)
foreach(taille IN LISTS PAQUET_TAILLES_ICONE)
  set(icone ${PAQUET_GENERES}/icones/${taille}x${taille}/${PAQUET_IDENTIFIANT}.png)
  add_custom_command(OUTPUT ${icone}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAQUET_GENERES}/icones/${taille}x${taille}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/generer_icone.py ${icone} --taille ${taille}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/generer_icone.py
    COMMENT "Icône ${taille} × ${taille}"
    VERBATIM)
  list(APPEND paquet_generes ${icone})
  install(FILES ${icone} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${taille}x${taille}/apps)
endforeach()

# Debian wants manual pages and the changelog compressed at the highest level, without the
# time stamp that would make each build differ.
function(paquet_gzip source sortie)
  get_filename_component(dossier ${sortie} DIRECTORY)
  add_custom_command(OUTPUT ${sortie}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dossier}
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip ${source} ${sortie}
    DEPENDS ${source}
    VERBATIM)
  set(paquet_generes ${paquet_generes} ${sortie} PARENT_SCOPE)
endfunction()
# The manual pages, one folder per language under packaging/man: French, the reference
# language, in Debian's folder for French (man/fr/man1), and English in man/man1, the pages
# man shows to every other language.
foreach(langue_dossier IN ITEMS "fr;fr/man1" "en;man1")
  list(GET langue_dossier 0 langue)
  list(GET langue_dossier 1 dossier)
  foreach(programme lumivane-led-badge lumivane-badge)
    set(page ${PAQUET_GENERES}/man/${langue}/${programme}.1.gz)
    paquet_gzip(${PAQUET_SOURCES}/man/${langue}/${programme}.1 ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${dossier})
  endforeach()
endforeach()
paquet_gzip(${PAQUET_SOURCES}/changelog ${PAQUET_GENERES}/changelog.gz)

add_custom_target(paquet-fichiers ALL DEPENDS ${paquet_generes})
# The desktop entry and the metadata are merged with the catalogues in po/.
add_dependencies(paquet-fichiers entrees-traduites)

install(FILES ${LUMIVANE_ENTREES_TRADUITES}/${PAQUET_IDENTIFIANT}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${LUMIVANE_ENTREES_TRADUITES}/${PAQUET_IDENTIFIANT}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${PAQUET_SOURCES}/copyright ${PAQUET_GENERES}/changelog.gz DESTINATION ${PAQUET_DOC})

# --- CPack: one Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PAQUET_NOM})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Lumivane)
set(CPACK_PACKAGE_CONTACT "Lumivane <support@lumivane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program a USB LED name badge")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumivane LED Badge composes the eight messages of the Mini LED Display name
badge (11 x 44 LEDs, USB 0483:5750) and writes them to it: text in nine pixel
fonts or drawings, eight effects, speed, blinking and border, an animated
preview of each message, a gauge of the badge memory and named programmes.
The window and its command-line tool lumivane-badge speak French or English,
following the user's language settings.

A udev rule gives the user logged in at the seat access to the badge.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumivane <support@lumivane.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://lumivane.example)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the programs link come from dpkg-shlibdeps (the web engine's library
# brings its helper process, QtWebEngineProcess, along); no link reveals the web engine's
# resources (the .pak files and locales), without which the page never shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own translations give the file chooser the window opens without a portal the
# user's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webengine6-data, qt6-translations-l10n")
# Qt's Wayland plugin: with it the window runs natively in a Wayland session (sharp at any
# scale, raised with the desktop's activation token); without it, it still runs there
# through XWayland, and an X11 session or a machine that only uses lumivane-badge has no
# use for it. So recommended (apt installs it by default), not required. Debian 13's Qt
# recommends it already; Debian 12's does not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PAQUET_SOURCES}/postinst ${PAQUET_SOURCES}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# cpack installs what the `paquet` build preset built, without building the whole tree
# (tests included) again first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# --- Checks of the package ---
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/paquet ${CMAKE_BINARY_DIR}/tests/paquet)
