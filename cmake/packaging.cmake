# Installation (`cmake --install`) and the Debian package (`cpack -G DEB`, see scripts/package-deb):
# the executable, its desktop entry, its icon and its AppStream metainfo, all under one application id.
include(GNUInstallDirs)

set(TORVIK_APP_ID org.torvik.MqttClient)
set(TORVIK_RELEASE_DATE 2026-12-15)

configure_file(${CMAKE_SOURCE_DIR}/packaging/${TORVIK_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${TORVIK_APP_ID}.metainfo.xml @ONLY)

install(TARGETS torvik-mqtt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TORVIK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TORVIK_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TORVIK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvik-mqtt)
set(CPACK_PACKAGE_VENDOR TORVIK)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for MQTT brokers")
set(CPACK_PACKAGE_DESCRIPTION "Watches and publishes messages on MQTT brokers (3.1.1 and 5.0, over TCP, TLS or
WebSocket) and shows what arrives live as a flashing topic tree or as message cards.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TORVIK MQTT Client developers <packages@torvik.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Shared libraries are found by dpkg-shlibdeps; what the program loads at run time (QML modules, platform
# and image plug-ins, fonts) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-controls, \
qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, \
qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qt6-qpa-plugins, libqt6svg6, \
fonts-material-design-icons-iconfont, fonts-roboto, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-translations-l10n, qt6-wayland")
include(CPack)
