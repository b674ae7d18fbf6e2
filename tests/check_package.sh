#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder and checks it: the files a desktop
# needs are in it, its dependencies name Debian's runtime packages, its desktop entry and AppStream metainfo
# validate, and the packaged program answers --version.
#   tests/check_package.sh BUILD_DIR [OUTPUT_DIR]   (without OUTPUT_DIR the package goes to a temporary folder)
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
if [ -n "${2:-}" ]; then
  OUT=$(mkdir -p "$2" && cd "$2" && pwd)
else
  OUT=$(mktemp -d /tmp/torvik-package.XXXXXX)
  trap 'rm -rf "$OUT"' EXIT
fi
fail() { echo "package check: $*" >&2; exit 1; }

rm -f "$OUT"/*.deb
if ! cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$OUT" > "$OUT/cpack.log" 2>&1; then
  cat "$OUT/cpack.log" >&2
  fail "cpack failed"
fi
rm -rf "$OUT/_CPack_Packages"
deb=$(ls "$OUT"/torvik-mqtt_*.deb)

id=org.torvik.MqttClient
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/torvik-mqtt ./usr/share/applications/$id.desktop \
            ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/metainfo/$id.metainfo.xml; do
  grep -q " $path\$" <<< "$contents" || fail "$path is missing"
done
! grep -q demo-publisher <<< "$contents" || fail "the demo publisher must not be installed"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6quick6 qml6-module-qtquick-controls qt6-qpa-plugins; do
  grep -q "\b$package\b" <<< "$depends" || fail "Depends lacks $package: $depends"
done

root="$OUT/root"
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo does not validate"
fi
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry does not validate"
fi
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/torvik-mqtt" --version)
[[ "$version" == "TORVIK MQTT Client v"* ]] || fail "the packaged program answered --version with: $version"
rm -rf "$root"
echo "package check: $(basename "$deb") is complete and valid"
