# What cmake --install puts under the prefix, and the Debian package of it
# (cpack -G DEB). Everything is found from the executable's folder, so the
# prefix can lie anywhere:
#
#   bin/tavro                             RUNPATH $ORIGIN/../lib/tavro
#   lib/tavro/libtavroplatform.so         the runtime           RUNPATH $ORIGIN
#   lib/tavro/libtavroprint.so            printing              RUNPATH $ORIGIN
#   lib/tavro/libtavrowindows.so          the Qt windows        RUNPATH $ORIGIN
#   lib/tavro/libtavroappwindows.so       the application's windows, loaded by
#                                         app/app_windows.cpp when a window is asked for
#   lib/tavro/libtavrohost.so             the host library      RUNPATH $ORIGIN
#   lib/tavro/libtavromail.so             the e-mail formats and protocol (qpdf,
#                                         GMime, libcurl), loaded by
#                                         app/mail_loader.cpp when a statement is mailed
#   lib/tavro/libtavro001.so              the statement module, loaded by
#                                         app/module_loader.cpp from ../lib/tavro
#   share/tavro/translations/*.qm         the catalogues (translations/CMakeLists.txt),
#                                         found at ../share/tavro/translations
#   share/applications, share/icons       the desktop entry and its icon (app/CMakeLists.txt)
#   share/man/man1/tavro.1.gz             the manual page
#   share/bash-completion/completions/tavro
#
# The libraries are the application's own, with no stable interface for
# other programs: they stay in a folder of their own, off the linker's path.
include(GNUInstallDirs)

set_target_properties(tavroplatform tavroprint tavrowindows tavroappwindows tavrohost tavromail tavro001 PROPERTIES
  INSTALL_RPATH "$ORIGIN")
install(TARGETS tavro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS tavroplatform tavroprint tavrowindows tavroappwindows tavrohost tavromail tavro001
  LIBRARY DESTINATION ${TAVRO_PRIVATE_LIBDIR} COMPONENT runtime)

# The manual page, compressed as man-db and Debian expect it.
set(tavro_man_page ${CMAKE_BINARY_DIR}/share/man/man1/tavro.1.gz)
add_custom_command(OUTPUT ${tavro_man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/app/tavro.1 > ${tavro_man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/app/tavro.1 VERBATIM)
add_custom_target(tavro_man_page ALL DEPENDS ${tavro_man_page})
install(FILES ${tavro_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/app/tavro.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tavro COMPONENT runtime)

# cpack -G DEB (in the build folder): tavro_VERSION_ARCH.deb for /usr.
set(TAVRO_PACKAGE_MAINTAINER "Tavro developers <tavro@localhost>" CACHE STRING
  "The Maintainer field of the Debian package: 'Name <address>'")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAVRO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVRO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loan statements of a payroll host")
set(CPACK_PACKAGE_DESCRIPTION "Tavro prints the statement of an employee loan repaid by payroll
deduction: it checks the loan's references, projects the installments
from the ledger, the payroll deductions and the loan's terms, and prints
the pages to a PDF file, to page images or to a printer, in batches of
many loans or from a clerk's window. The host data lie in a SQLite file
or on a PostgreSQL server.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries' packages from dpkg-shlibdeps (which finds our own in
# lib/tavro), and what is loaded at run time and never linked: the SQL
# drivers Qt loads as plugins, the report font "Arial" (Liberation Sans),
# the CUPS client (loaded when a printer is first needed).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${TAVRO_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation, fontconfig, libcups2")
# Qt's own texts (buttons of its dialogs) in Spanish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
