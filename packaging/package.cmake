# The installed tree and the Debian package.
#   bin/lanyi-media
#   share/lanyi-media/corvane.jpg, share/lanyi-media/Help/, share/lanyi-media/fonts/
#   share/applications/lanyi-media.desktop
#   share/icons/hicolor/64x64/apps/lanyi-media.png
#   lib/systemd/system/lanyi-media-web.service (the readers' web catalogue;
#   installed, not enabled)
# The program finds its picture and help pages relative to its own folder,
# so the tree works under any prefix.
install(FILES ${CMAKE_SOURCE_DIR}/resources/corvane.jpg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lanyi-media)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Help
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lanyi-media)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lanyi-media.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/images/program.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME lanyi-media.png)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lanyi-media-web.service
        DESTINATION lib/systemd/system)

# cpack -G DEB: one package a workstation installs with
# "apt install ./lanyi-media_*.deb". The dependencies are Debian 12's
# runtime packages: Qt with its SQL drivers (embedded, PostgreSQL, ODBC),
# libsodium, SQLite, unixODBC, ICU, the fonts the screens and reports use
# (Noto CJK, Hanazono for the characters Noto lacks, and Liberation in place
# of Arial), and pg_dump for backups of a
# PostgreSQL database.
set(CPACK_PACKAGE_NAME lanyi-media)
set(CPACK_PACKAGE_VENDOR "CorvaneSoft")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "澜驿影音资料管理系统: audio-visual catalogue for school libraries")
set(CPACK_PACKAGE_DESCRIPTION
    "Catalogues a school library's audio-visual items with their programmes and prints the\n"
    "inventory list, the book-form catalogue, spine labels, catalogue cards and workload\n"
    "tables. Works on an embedded database or a shared PostgreSQL server.")
set(CPACK_PACKAGE_CONTACT "CorvaneSoft <support@corvanesoft.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), \
libqt6printsupport6 (>= 6.4), libqt6sql6 (>= 6.4), libqt6sql6-sqlite, libqt6sql6-psql, \
libqt6sql6-odbc, libqt6httpserver6, libqt6websockets6, libqt6concurrent6, libqt6network6,\
 libsodium23, libsqlite3-0, libodbc2, libicu72, fonts-noto-cjk, fonts-hanazono, fonts-liberation, \
postgresql-client, qt6-translations-l10n, shared-mime-info, libzint2.11, libcsv3, \
libuchardet0, libminizip1, libxlsxwriter4, libyaz5, libharfbuzz0b, libharfbuzz-subset0, libfontconfig1, zlib1g")
# Opening the help page in the desktop's browser; drivers for other ODBC data sources.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc, tdsodbc")
include(CPack)
